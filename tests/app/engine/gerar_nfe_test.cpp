// Issuing from a request INI over a scripted authority: the key written back
// before the send and reused on the next attempt, the outcome written back
// and filed, denial, rejection, printing after filing, the viewer, error
// files and names from the request that would leave their folder.

#include "app/engine/engine_test_support.h"

#include "model/validation/access_key.h"
#include "platform/types/profile_file.h"
#include "platform/util/encoding.h"
#include "platform/util/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace orvo {
namespace {

namespace fs = std::filesystem;
using teste_motor::AutoridadeRoteirizada;
using teste_motor::Execucao;
using teste_motor::Ler;
using teste_motor::MotorDeTeste;
using teste_motor::RespostaAutorizacao;
using teste_motor::RespostaConsultaDesconhecida;

// Any SOAP action containing "nfeAutorizacaoLote" counts as the batch authorisation. Every other
// action, such as a query by key, gets the answer that finds nothing.
bool EhAutorizacao(const std::string &acao) {
    return acao.find("nfeAutorizacaoLote") != std::string::npos;
}

// "<ausente>" is the default so a missing key can be told from an empty one; for example, a
// rejected invoice is expected to have no ProtocoloRecebimento/nProt at all. The tests write
// CHAVEACESSO/ID and read ChaveAcesso/id, and expect the two spellings to reach the same entry.
std::string Valor(const std::string &pedido, const std::string &secao, const std::string &chave) {
    return ProfileFile(pedido).ReadString(secao, chave, "<ausente>");
}

// Every authorisation answered with this protocol status; queries find nothing.
std::function<std::string(const std::string &, const std::string &)>
Autorizando(int cStat, const std::string &xMotivo, const std::string &nProt) {
    // The lambda captures cStat, xMotivo and nProt by value, so the returned responder stays valid
    // after Autorizando returns and the fixture keeps it in `autoridade.responder`.
    return [=](const std::string &acao, const std::string &envelope) {
        return EhAutorizacao(acao) ? RespostaAutorizacao(envelope, cStat, xMotivo, nProt)
                                   : RespostaConsultaDesconhecida();
    };
}

class GerarNFeRoteirizado : public ::testing::Test {
protected:
    // `t` is declared before `autoridade`, so the engine exists by the time its main component is
    // handed to the scripted authority. Swapping the two members would pass a null `motor`.
    GerarNFeRoteirizado() : autoridade(t.motor->OrvoNFePrincipal()) {}

    // Every authorisation answered with this protocol status; queries find nothing.
    void Responder(int cStat, const std::string &xMotivo,
                   const std::string &nProt = "143240000000001") {
        // Replaces any earlier script. With the default nProt, every authorised test expects
        // "143240000000001" in ProtocoloRecebimento.
        autoridade.responder = Autorizando(cStat, xMotivo, nProt);
    }

    MotorDeTeste t;
    AutoridadeRoteirizada autoridade;
};

TEST_F(GerarNFeRoteirizado, ChaveGravadaAntesDoEnvioEReusadaComOMesmoCodigo) {
    // The key is given in the request, and its numeric code 12345678 must come back as <cNF> in
    // the envelope. This shows the engine reuses the key it was given instead of drawing a new
    // code.
    const std::string dada =
        MontarChaveAcesso(43, EncodeDate(2024, 3, 15), "11222333000181", 1, 101, 1, 12345678, 55);
    std::string pedido = t.Pedido("nfe_rs.ini", "nota.ini");
    ProfileFile(pedido).WriteString("CHAVEACESSO", "ID", dada);
    std::string chaveDuranteOEnvio;
    autoridade.responder = [&](const std::string &acao, const std::string &envelope) {
        // Reading the request at the moment of the send captures what is on disk before any answer
        // arrives. This proves the key was written back before the authority was called, not only
        // when the request was filed.
        chaveDuranteOEnvio = Valor(pedido, "ChaveAcesso", "id");
        return EhAutorizacao(acao) ? RespostaAutorizacao(envelope, 100, "Autorizado o uso da NF-e",
                                                         "143240000000001")
                                   : RespostaConsultaDesconhecida();
    };

    t.motor->GerarNFe(pedido);

    EXPECT_EQ(chaveDuranteOEnvio, dada);
    const std::string arquivado = (t.enviados() / "nota.ini").string();
    EXPECT_EQ(Valor(arquivado, "ChaveAcesso", "id"), dada);
    // The XML beside the filed request is named "<44-digit key>-nfe.xml".
    EXPECT_TRUE(fs::exists(t.enviados() / (dada + "-nfe.xml")));
    EXPECT_NE(autoridade.envelopes.at(0).find("<cNF>12345678</cNF>"), std::string::npos);
}

TEST(GerarNFCe, HoraDaEmissaoNoFusoConfigurado) {
    // The request gives the date; the time of day is the clock's, read in the
    // zone whose offset dhEmi carries, on a machine whose clock runs in UTC.
    struct Caso {
        const char *nome;
        TTimeZoneModoDeteccao modo;
        const char *manual;
        const char *dhEmi;
    };
    // The clock reads 15:42:17 UTC. With the state's zone (-03:00) the emission time is expected
    // to be 12:42:17-03:00, and with the manual +01:00 it is 16:42:17+01:00. The date always comes
    // from the request.
    const Caso casos[] = {
        {"fuso do estado", TTimeZoneModoDeteccao::tzPCN, "",
         "<dhEmi>2024-03-15T12:42:17-03:00</dhEmi>"},
        {"fuso manual", TTimeZoneModoDeteccao::tzManual, "+01:00",
         "<dhEmi>2024-03-15T16:42:17+01:00</dhEmi>"},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        // A fresh engine, folder and clock for each case, so the first case's filed request and
        // settings cannot leak into the second.
        MotorDeTeste t;
        t.RelogioEmUtcComFuso(caso.modo, caso.manual);
        AutoridadeRoteirizada autoridade(t.motor->OrvoNFePrincipal());
        autoridade.responder = Autorizando(100, "Autorizado o uso da NF-e", "143240000000001");
        t.motor->GerarNFe(t.Pedido("nfce_rs.ini", "nfce.ini"));
        // Stops the case here, so `.at(0)` below never throws on an empty list.
        ASSERT_FALSE(autoridade.envelopes.empty());
        // On failure, prints the first 2000 characters of the envelope to show which dhEmi was
        // sent.
        EXPECT_NE(autoridade.envelopes.at(0).find(caso.dhEmi), std::string::npos)
            << autoridade.envelopes.at(0).substr(0, 2000);
    }
}

// No key is given in the request, so the engine draws the numeric code itself and writes back a
// 44-digit key that must pass the check digit.
TEST_F(GerarNFeRoteirizado, SemChaveDadaSorteiaUmCodigoPermitido) {
    Responder(100, "Autorizado o uso da NF-e");
    const std::string pedido = t.Pedido("nfe_rs.ini", "nota.ini");
    t.motor->GerarNFe(pedido);
    const std::string chave = Valor((t.enviados() / "nota.ini").string(), "ChaveAcesso", "id");
    ASSERT_EQ(chave.size(), 44u);
    EXPECT_TRUE(ChaveAcessoValida(chave));
    // The key's fields are cUF 2, AAMM 4, CNPJ 14, model 2, series 3, number 9 and emission type
    // 1, which add up to 35. Offset 35 is therefore the 8-digit cNF, which must be one of the
    // codes allowed together with 101.
    EXPECT_TRUE(CodigoNumericoPermitido(std::stoi(chave.substr(35, 8)), 101));
}

TEST_F(GerarNFeRoteirizado, AutorizadaEscreveORetornoArquivaEAbreOVisualizador) {
    Responder(100, "Autorizado o uso da NF-e", "143240000000077");
    // An empty file is enough for the engine to find the viewer. HostFalso only records
    // IniciarVisualizador, so nothing is executed.
    writeFile(t.instalacao() / "orvo-danfe", "");
    const std::string pedido = t.Pedido("nfe_rs.ini", "nota.ini");

    EXPECT_EQ(t.motor->GerarNFe(pedido), OperationResult::Sucesso);

    const std::string arquivado = (t.enviados() / "nota.ini").string();
    // On success the request is moved, not copied: it is gone from the requests folder.
    EXPECT_FALSE(fs::exists(pedido));
    // The test expects the receipt number and the protocol number written back to both carry the
    // scripted nProt.
    EXPECT_EQ(Valor(arquivado, "recibo", "nRec"), "143240000000077");
    EXPECT_EQ(Valor(arquivado, "ProtocoloRecebimento", "nProt"), "143240000000077");
    // DataHora is the fixed test clock's time, to the minute, in "dd/mm/yyyy - hh:mm" form.
    EXPECT_EQ(Valor(arquivado, "ProtocoloRecebimento", "DataHora"), "15/03/2024 - 15:42");
    EXPECT_EQ(Valor(arquivado, "ProtocoloRecebimento", "NotaDenegada"), "Não");
    const std::string chave = Valor(arquivado, "ChaveAcesso", "id");
    EXPECT_NE(Ler(t.enviados() / (chave + "-nfe.xml")).find("<nfeProc"), std::string::npos);
    ASSERT_EQ(t.host.visualizador.size(), 1u);
    EXPECT_EQ(t.host.visualizador[0].programa, t.instalacao() / "orvo-danfe");
    // The viewer is started with the path of the filed request in Enviados, not the original path,
    // which no longer exists.
    EXPECT_EQ(t.host.visualizador[0].argumento, arquivado);
    EXPECT_NE(t.host.memoRespostas.find("<retEnviNFe"), std::string::npos);
    EXPECT_NE(t.host.memoRespostaWS.find("nfeResultMsg"), std::string::npos);
    EXPECT_EQ(t.host.xmlMostrado, 1);
    EXPECT_TRUE(t.host.infos.empty());
    EXPECT_FALSE(t.host.statusVisivel);
    // Exactly one status was shown during the whole operation, and it was hidden again at the end.
    EXPECT_EQ(t.host.status, std::vector<std::string>{"Gerando XML..."});
    EXPECT_TRUE(t.impressoraNFCe->impressos.empty());
    // The main component's invoice list is emptied after the operation, so a later request starts
    // with no invoices.
    EXPECT_EQ(t.motor->OrvoNFePrincipal().NotasFiscais().Count(), 0);
}

// Without the viewer the box says so, and the print failure is told as any
// other: the log, and ErroImpressao naming the key and the protocol.
TEST(GerarNFeVisualizador, AusenteAvisaEArquivaAFalhaComChaveEProtocolo) {
    // No orvo-danfe is written to the install folder, so the viewer is missing both with and
    // without a screen. The invoice is still authorised and filed, but the result reports the
    // failed print.
    for (const bool tela : {true, false}) {
        SCOPED_TRACE(tela ? "com tela" : "sem tela");
        MotorDeTeste m;
        AutoridadeRoteirizada a(m.motor->OrvoNFePrincipal());
        a.responder = Autorizando(100, "Autorizado o uso da NF-e", "143240000000077");
        m.host.telaParaOVisualizador = tela;
        const std::string pedido = m.Pedido("nfe_rs.ini", "nota.ini");
        EXPECT_EQ(m.motor->GerarNFe(pedido), OperationResult::SucessoImpressaoFalhou);
        const std::string visualizador = (m.instalacao() / "orvo-danfe").string();
        ASSERT_EQ(m.host.infos.size(), 1u);
        // The information box is the only one shown; its text puts "\r\n" between the path and the
        // purpose.
        EXPECT_EQ(m.host.infos[0],
                  "Não foi encontrado o arquivo: " + visualizador + "\r\npara imprimir o DANFE");
        const std::string arquivado = (m.enviados() / "nota.ini").string();
        EXPECT_EQ(Valor(arquivado, "ProtocoloRecebimento", "nProt"), "143240000000077");
        const std::string chave = Valor(arquivado, "ChaveAcesso", "id");
        // The wording depends on the case: with a screen the DANFE "was not opened", and without
        // one the PDF "was not generated". Both name the 44-digit key, the protocol and the
        // missing viewer's path.
        const std::string texto = (tela ? "O DANFE da NF-e " : "O DANFE em PDF da NF-e ") + chave +
                                  " (protocolo 143240000000077) " +
                                  (tela ? "não foi aberto" : "não foi gerado") +
                                  ": não foi encontrado o arquivo " + visualizador + ".";
        // The error file sits beside the filed request in Enviados, named
        // ErroImpressao<number>-<series>, and holds the text followed by CRLF.
        EXPECT_EQ(Ler(m.enviados() / "ErroImpressao101-1.txt"), texto + "\r\n");
        ASSERT_FALSE(m.host.log.empty());
        EXPECT_EQ(m.host.log.back(), "Falha na impressão: " + texto);
        EXPECT_EQ(m.host.falhasDeImpressao, std::vector<std::string>{texto});
        EXPECT_TRUE(m.host.visualizadorEsperado.empty());
        // Only the authorisation was sent; no query followed the print failure.
        EXPECT_EQ(a.acoes.size(), 1u);
    }
}

// Where nobody looks at a preview (the PDF asked for, or no screen for the
// viewer), the viewer is waited for, and a PDF it did not write is a print
// that failed: told in ErroImpressao beside the filed request, with the key
// and the protocol, and the invoice stays authorised and filed.
TEST(GerarNFeVisualizador, PdfNaoGravadoEhImpressaoQueFalhou) {
    // Only falhaAoIniciar is set, so the start failure's own text becomes the reason.
    ExecucaoDoVisualizador naoIniciou;
    naoIniciou.falhaAoIniciar = "Não foi possível iniciar orvo-danfe: Permission denied";
    ExecucaoDoVisualizador semTempo;
    // Left at its defaults apart from stderr, this run is expected to read as one that did not
    // finish in time; its stderr is quoted after a CRLF.
    semTempo.erros = "Gerando a página 1\n";
    // The run ended by signal 11, which the message is expected to name as SIGSEGV; the -1 exit
    // code is not reported.
    const ExecucaoDoVisualizador porSinal = Execucao(true, -1, "", "", 11);
    // "@PDF@" stands for a PDF that is there.
    const struct {
        const char *descricao;
        ExecucaoDoVisualizador execucao;
        // What follows "O DANFE em PDF da NF-e <chave> (protocolo <nProt>)";
        // empty when the DANFE was written.
        std::string falha;
    } casos[] = {
        {"gravou", Execucao(true, 0, "@PDF@\n"), ""},
        {"disse que gravou, mas não está lá", Execucao(true, 0, "/dados/pdf/x-nfe.pdf\n"),
         " não foi gerado: o visualizador disse ter gravado /dados/pdf/x-nfe.pdf, que não existe."},
        {"terminou bem sem dizer onde", Execucao(true, 0),
         " não foi gerado: o visualizador não disse onde gravou o PDF."},
        {"recusou",
         Execucao(true, 1, "",
                  "Erro ao gerar PDF: /dados/pdf: Not a directory\n==12==ERROR: LeakSanitizer: "
                  "leaks\n"),
         " não foi gerado: Erro ao gerar PDF: /dados/pdf: Not a directory."},
        {"recusou depois de uma linha com ==",
         Execucao(true, 1, "", "== Aviso ==\nSem espaço no disco\n"),
         " não foi gerado: == Aviso ==\r\nSem espaço no disco."},
        {"não iniciou", naoIniciou,
         " não foi gerado: Não foi possível iniciar orvo-danfe: Permission denied."},
        {"sem tempo", semTempo,
         " não foi gerado: o visualizador não terminou a tempo:\r\nGerando a página 1."},
        {"sinal", porSinal,
         " não foi gerado: o visualizador foi encerrado pelo sinal 11 (SIGSEGV)."},
        {"código", Execucao(true, 2),
         " não foi gerado: o visualizador terminou de forma inesperada (código 2)."},
    };
    // The PDF asked for at a screen, and no screen for the viewer.
    for (const bool pdfPedido : {true, false}) {
        // pdfPedido=true asks for a PDF at a screen; false leaves the PDF unasked but takes the
        // screen away. In both cases nobody sees a preview, so the viewer is run and waited for.
        for (const auto &caso : casos) {
            SCOPED_TRACE(std::string(caso.descricao) +
                         (pdfPedido ? " (PDF pedido)" : " (sem tela)"));
            MotorDeTeste m;
            AutoridadeRoteirizada a(m.motor->OrvoNFePrincipal());
            a.responder = Autorizando(100, "Autorizado o uso da NF-e", "143240000000077");
            m.settings.ImprimirEmPDF = pdfPedido;
            // The limit of the settings, whatever it is, is the one the wait gets.
            m.settings.limiteDoVisualizador = std::chrono::seconds(7);
            // Settings changed after the engine was built have no effect until they are applied
            // again.
            m.motor->AplicarConfiguracao(m.settings);
            m.host.telaParaOVisualizador = pdfPedido;
            m.host.execucaoDoVisualizador = caso.execucao;
            const fs::path pdf = m.settings.pastas.dados / "x-nfe.pdf";
            writeFile(pdf, "%PDF-1.4\n");
            // This is a reference into the optional the host will return, so the replacement below
            // changes what the scripted run prints.
            std::string &saida = m.host.execucaoDoVisualizador->saida;
            // "@PDF@" is 5 characters long and is replaced by the path of the PDF just written, so
            // the "gravou" case names a file that exists. The other cases name
            // /dados/pdf/x-nfe.pdf, which is expected not to exist.
            if (const auto marca = saida.find("@PDF@"); marca != std::string::npos)
                saida.replace(marca, 5, pdf.string());
            writeFile(m.instalacao() / "orvo-danfe", "");
            const std::string pedido = m.Pedido("nfe_rs.ini", "nota.ini");

            const OperationResult r = m.motor->GerarNFe(pedido);

            const std::string arquivado = (m.enviados() / "nota.ini").string();
            const std::string chave = Valor(arquivado, "ChaveAcesso", "id");
            EXPECT_EQ(Valor(arquivado, "ProtocoloRecebimento", "nProt"), "143240000000077");
            EXPECT_NE(Ler(m.enviados() / (chave + "-nfe.xml")).find("<nfeProc"), std::string::npos);
            // A failed print never sends the invoice to Não Enviados; that folder is not even
            // created.
            EXPECT_FALSE(fs::exists(m.naoEnviados()));
            // Nothing went through the start-and-forget path: the only viewer call is the waited
            // one.
            EXPECT_TRUE(m.host.visualizador.empty());
            ASSERT_EQ(m.host.visualizadorEsperado.size(), 1u);
            EXPECT_EQ(m.host.visualizadorEsperado[0].programa, m.instalacao() / "orvo-danfe");
            EXPECT_EQ(m.host.visualizadorEsperado[0].argumento, arquivado);
            // The 7 seconds from the settings must reach the wait unchanged.
            EXPECT_EQ(m.host.visualizadorEsperado[0].limite, std::chrono::seconds(7));
            EXPECT_EQ(m.host.status.back(), "Gerando o DANFE em PDF...");
            EXPECT_FALSE(m.host.statusVisivel);
            // One authorisation sent, nothing sent again.
            EXPECT_EQ(a.acoes.size(), 1u);
            const fs::path erro = m.enviados() / "ErroImpressao101-1.txt";
            // An empty expected failure means the PDF was written: full success, no error file,
            // and the remaining checks are skipped.
            if (caso.falha.empty()) {
                EXPECT_EQ(r, OperationResult::Sucesso);
                EXPECT_FALSE(fs::exists(erro));
                continue;
            }
            // For example, for "recusou" only stderr's first line is kept, ending in a period,
            // while the LeakSanitizer line beginning "==12==" is dropped. In the case after it, a
            // line "== Aviso ==" is kept and its LF becomes CRLF.
            const std::string texto =
                "O DANFE em PDF da NF-e " + chave + " (protocolo 143240000000077)" + caso.falha;
            EXPECT_EQ(r, OperationResult::SucessoImpressaoFalhou);
            EXPECT_EQ(Ler(erro), texto + "\r\n");
            ASSERT_FALSE(m.host.log.empty());
            EXPECT_EQ(m.host.log.back(), "Falha na impressão: " + texto);
            EXPECT_EQ(m.host.falhasDeImpressao, std::vector<std::string>{texto});
        }
    }
}

TEST(GerarNFeVisualizador, PdfComAssinaturaQueNaoConfereEhImpressaoQueFalhou) {
    MotorDeTeste m;
    AutoridadeRoteirizada a(m.motor->OrvoNFePrincipal());
    a.responder = Autorizando(100, "Autorizado o uso da NF-e", "143240000000077");
    // With no screen, the viewer is waited for, so its exit code is read.
    m.host.telaParaOVisualizador = false;
    const fs::path pdf = m.settings.pastas.dados / "x-nfe.pdf";
    writeFile(pdf, "%PDF-1.4\n");
    // The viewer wrote the PDF, which exists, yet exits with the invalid-signature code. That
    // still counts as a failed print, with its own sentence followed by stderr converted to CRLF.
    m.host.execucaoDoVisualizador = Execucao(true, kVisualizadorAssinaturaInvalida,
                                             pdf.string() + "\n", "Digest não confere\n");
    writeFile(m.instalacao() / "orvo-danfe", "");
    const std::string pedido = m.Pedido("nfe_rs.ini", "nota.ini");
    EXPECT_EQ(m.motor->GerarNFe(pedido), OperationResult::SucessoImpressaoFalhou);
    const std::string chave = Valor((m.enviados() / "nota.ini").string(), "ChaveAcesso", "id");
    EXPECT_EQ(Ler(m.enviados() / "ErroImpressao101-1.txt"),
              "A assinatura do XML da NF-e " + chave +
                  " (protocolo 143240000000077) não confere: o DANFE foi gravado com a marca "
                  "\"DOCUMENTO COM ASSINATURA INVÁLIDA\".\r\nDigest não confere\r\n");
}

TEST_F(GerarNFeRoteirizado, AutorizadaForaDePrazo150EhAceita) {
    // Status 150, authorised late, is handled like 100: filed in Enviados, not denied, and nothing
    // goes to Não Enviados.
    Responder(150, "Autorizado o uso da NF-e, autorização fora de prazo");
    writeFile(t.instalacao() / "orvo-danfe", "");
    const std::string pedido = t.Pedido("nfe_rs.ini", "nota.ini");
    EXPECT_EQ(t.motor->GerarNFe(pedido), OperationResult::Sucesso);
    const std::string arquivado = (t.enviados() / "nota.ini").string();
    EXPECT_EQ(Valor(arquivado, "ProtocoloRecebimento", "nProt"), "143240000000001");
    EXPECT_EQ(Valor(arquivado, "ProtocoloRecebimento", "NotaDenegada"), "Não");
    EXPECT_FALSE(fs::exists(t.naoEnviados()));
}

TEST_F(GerarNFeRoteirizado, DenegadaEscreveADenegacaoEArquivaEmEnviadosSemErro) {
    // Each of these five statuses is expected to be a denial that still counts as success: filed
    // in Enviados with NotaDenegada=Sim and no error file.
    for (const int cStat : {110, 205, 234, 301, 302}) {
        SCOPED_TRACE(cStat);
        // A fresh engine for each status, so the five filed requests do not overwrite one another.
        MotorDeTeste m;
        AutoridadeRoteirizada a(m.motor->OrvoNFePrincipal());
        a.responder = Autorizando(cStat, "Uso Denegado: Irregularidade fiscal", "143240000000302");
        writeFile(m.instalacao() / "orvo-danfe", "");
        const std::string pedido = m.Pedido("nfe_rs.ini", "nota.ini");

        EXPECT_EQ(m.motor->GerarNFe(pedido), OperationResult::Sucesso);

        const std::string arquivado = (m.enviados() / "nota.ini").string();
        EXPECT_EQ(Valor(arquivado, "recibo", "nRec"), "143240000000302");
        EXPECT_EQ(Valor(arquivado, "ProtocoloRecebimento", "nProt"), "143240000000302");
        EXPECT_EQ(Valor(arquivado, "ProtocoloRecebimento", "NotaDenegada"), "Sim");
        // MotivoDenegada is "<cStat>-<xMotivo>", for example "302-Uso Denegado: Irregularidade
        // fiscal".
        EXPECT_EQ(Valor(arquivado, "ProtocoloRecebimento", "MotivoDenegada"),
                  std::to_string(cStat) + "-Uso Denegado: Irregularidade fiscal");
        EXPECT_FALSE(fs::exists(m.enviados() / "ErroNota101-1.txt"));
        EXPECT_FALSE(fs::exists(m.naoEnviados()));
        // A denied invoice has no DANFE.
        EXPECT_TRUE(m.host.visualizador.empty());
    }
}

// A request with a byte-order mark: the error file has one too, once, also
// when a failed move is told after the reason.
TEST_F(GerarNFeRoteirizado, ArquivoDeErroComAMarcaDoPedidoUmaSoVez) {
    // A rejection with an empty protocol number. The request goes to Não Enviados with an ErroNota
    // file.
    Responder(539, "Rejeição: Duplicidade de NF-e, com diferença na Chave de Acesso", "");
    const std::string pedido = t.Pedido("nfe_rs.ini", "nota.ini");
    // Prepends the UTF-8 byte-order mark (EF BB BF) to the request's own bytes.
    writeFile(pedido, "\xEF\xBB\xBF" + Ler(pedido));
    // A folder where the request should be filed: its move fails.
    fs::create_directories(t.naoEnviados() / "nota.ini" / "ocupado");

    // The move into Não Enviados fails because a non-empty folder named nota.ini already stands
    // there. That failure is appended to the error file after the rejection reason.
    EXPECT_EQ(t.motor->GerarNFe(pedido), OperationResult::Falha);

    const std::string erro = Ler(t.naoEnviados() / "ErroNota101-1.txt");
    // rfind with position 0 is a starts-with test: the error file opens with the mark followed by
    // "539 - ".
    EXPECT_EQ(erro.rfind("\xEF\xBB\xBF"
                         "539 - Rejeição: Duplicidade de NF-e",
                         0),
              0u)
        << erro;
    // Searching from offset 3, past the leading mark, no second mark may appear, not even before
    // the appended move failure.
    EXPECT_EQ(erro.find("\xEF\xBB\xBF", 3), std::string::npos) << erro;
    EXPECT_NE(erro.find("\r\nNão foi possível mover o arquivo " + pedido), std::string::npos)
        << erro;
}

TEST_F(GerarNFeRoteirizado, RejeitadaVaiParaNaoEnviadosComOMotivo) {
    // The same rejection, this time with a request that can be moved.
    Responder(539, "Rejeição: Duplicidade de NF-e, com diferença na Chave de Acesso", "");
    const std::string pedido = t.Pedido("nfe_rs.ini", "nota.ini");

    EXPECT_EQ(t.motor->GerarNFe(pedido), OperationResult::Falha);

    // The request is UTF-8, and so is the error file that answers it.
    const std::string erro = Ler(t.naoEnviados() / "ErroNota101-1.txt");
    EXPECT_NE(erro.find("Duplicidade de NF-e"), std::string::npos) << erro;
    // The error file is the answer shown in the memo, followed by CRLF.
    EXPECT_EQ(t.host.memoRespostas + "\r\n", erro);
    const std::string arquivado = (t.naoEnviados() / "nota.ini").string();
    EXPECT_TRUE(fs::exists(arquivado));
    // A rejected invoice gets no protocol written back.
    EXPECT_EQ(Valor(arquivado, "ProtocoloRecebimento", "nProt"), "<ausente>");
    const std::string chave = Valor(arquivado, "ChaveAcesso", "id");
    // The signed XML is still kept, beside the request in Não Enviados.
    EXPECT_TRUE(fs::exists(t.naoEnviados() / (chave + "-nfe.xml")));
    // With nothing authorised, Enviados is never created.
    EXPECT_FALSE(fs::exists(t.enviados()));
    EXPECT_FALSE(t.host.statusVisivel);
}

TEST_F(GerarNFeRoteirizado, NFCeImprimeDepoisDeArquivarNaImpressoraDoPedido) {
    Responder(100, "Autorizado o uso da NF-e");
    const std::string pedido = t.Pedido("nfce_rs.ini", "cupom.ini");
    // The printer named in the request's DIVERSOS/impressoranfce is expected to end up in the
    // NFC-e print component's Impressora.
    ProfileFile(pedido).WriteString("DIVERSOS", "impressoranfce", "Caixa 2");
    // This callback runs when the print starts, before the print is recorded. Reading the filed
    // request from it proves the outcome was written and filed before printing.
    t.impressoraNFCe->aoImprimir = [&] {
        // By the time the receipt prints, the outcome is written and filed.
        EXPECT_EQ(Valor((t.enviados() / "cupom.ini").string(), "ProtocoloRecebimento", "nProt"),
                  "143240000000001");
    };

    EXPECT_EQ(t.motor->GerarNFe(pedido), OperationResult::Sucesso);

    const std::string chave = Valor((t.enviados() / "cupom.ini").string(), "ChaveAcesso", "id");
    // One print is recorded, as "DANFE NFe" followed directly by the 44 digits held in
    // ChaveAcesso/id.
    EXPECT_EQ(t.impressoraNFCe->impressos, std::vector<std::string>{"DANFE NFe" + chave});
    EXPECT_EQ(t.impressoraNFCe->Impressora, "Caixa 2");
    EXPECT_EQ(t.impressoraNFCe->TipoDANFE(), TpcnTipoImpressao::tiNFCe);
    // For an NFC-e, the main component's DANFE is the NFC-e print component, set to the NFC-e
    // print type.
    EXPECT_EQ(t.motor->OrvoNFePrincipal().DANFE(), t.impressoraNFCe);
    EXPECT_TRUE(t.motor->HeNFCe);
    // An NFC-e is printed by the component, so no viewer is started and no box is shown.
    EXPECT_TRUE(t.host.visualizador.empty());
    EXPECT_TRUE(t.host.infos.empty());
}

TEST_F(GerarNFeRoteirizado, ImpressoraQueFalhaDepoisDaAutorizacaoNaoPerdeORegistro) {
    Responder(100, "Autorizado o uso da NF-e");
    // A non-empty `falha` makes the print component raise with this text when asked to print.
    t.impressoraNFCe->falha = "Impressora Caixa 2 fora de linha";
    const std::string pedido = t.Pedido("nfce_rs.ini", "cupom.ini");

    // The invoice stays authorised and filed; only the result reports the failed print.
    EXPECT_EQ(t.motor->GerarNFe(pedido), OperationResult::SucessoImpressaoFalhou);

    const std::string arquivado = (t.enviados() / "cupom.ini").string();
    EXPECT_EQ(Valor(arquivado, "ProtocoloRecebimento", "nProt"), "143240000000001");
    EXPECT_EQ(Valor(arquivado, "ProtocoloRecebimento", "NotaDenegada"), "Não");
    const std::string chave = Valor(arquivado, "ChaveAcesso", "id");
    EXPECT_TRUE(fs::exists(t.enviados() / (chave + "-nfe.xml")));
    // The error file's numbers come from the NFC-e fixture, not the 101-1 of nfe_rs.ini. The
    // sentence says "não foi impresso" and ends with the component's own text.
    EXPECT_EQ(Ler(t.enviados() / "ErroImpressao77-1.txt"),
              "O DANFE da NFC-e " + chave +
                  " (protocolo 143240000000001) não foi impresso: Impressora Caixa 2 fora de "
                  "linha\r\n");
    EXPECT_FALSE(fs::exists(t.naoEnviados()));
    ASSERT_FALSE(t.host.log.empty());
    EXPECT_NE(t.host.log.back().find("Impressora Caixa 2 fora de linha"), std::string::npos);
}

TEST_F(GerarNFeRoteirizado, CFOP5929VendaInternaPresencialSemFrete) {
    Responder(100, "Autorizado o uso da NF-e");
    const std::string pedido = t.Pedido("nfe_rs.ini", "nota.ini");
    {
        // The block ends `ini`'s life before GerarNFe reads the request.
        ProfileFile ini(pedido);
        ini.WriteString("det nItem=1", "CFOP", "5929");
        ini.WriteString("transporta", "CNPJ", "87958674000181");
        ini.WriteString("transporta", "xNome", "TRANSPORTADORA QUE NAO VAI");
        ini.WriteString("transp", "modFrete", "0");
        // An interstate recipient: 5929 makes the sale internal all the same.
        ini.WriteString("enderDest", "UF", "SC");
        ini.WriteString("enderDest", "cMun", "4205407");
    }

    // Only the envelope sent is checked; the outcome is not.
    t.motor->GerarNFe(pedido);

    EXPECT_TRUE(t.motor->TemCFOP5929);
    ASSERT_FALSE(autoridade.envelopes.empty());
    const std::string &enviado = autoridade.envelopes[0];
    // With CFOP 5929 the sale is sent as internal, to a final consumer, in person, with no freight
    // (modFrete 9), although the request gave modFrete 0 and a recipient in SC.
    for (const char *trecho : {"<idDest>1</idDest>", "<indFinal>1</indFinal>",
                               "<indPres>1</indPres>", "<modFrete>9</modFrete>"})
        EXPECT_NE(enviado.find(trecho), std::string::npos) << trecho;
    // The carrier written in the request is left out of the envelope.
    EXPECT_EQ(enviado.find("<transporta>"), std::string::npos);
}

struct CasoDeArquivoDeErro {
    std::string nome;
    std::string texto; // the request; empty: no request file
    std::string esperado;
};

TEST(GerarNFeArquivoDeErro, NomePelaVersaoENumero) {
    // verProc 5.10.11c drops the series from the name (ErroNota123). Any other version keeps it
    // (ErroNota123-2). Missing fields give 0 and 1 (ErroNota0-1). A missing request leaves only
    // the stem (ErroNota).
    const std::vector<CasoDeArquivoDeErro> casos = {
        {"verProc 5.10.11c", "[ide]\r\nverProc=5.10.11c\r\nnNF=123\r\nserie=2\r\n",
         "ErroNota123.txt"},
        {"outra versão com série", "[ide]\r\nverProc=5.10.11\r\nnNF=123\r\nserie=2\r\n",
         "ErroNota123-2.txt"},
        {"padrões", "[ide]\r\nnatOp=VENDA\r\n", "ErroNota0-1.txt"},
        {"pedido ausente", "", "ErroNota.txt"},
    };
    for (const CasoDeArquivoDeErro &caso : casos) {
        SCOPED_TRACE(caso.nome);
        MotorDeTeste t;
        AutoridadeRoteirizada autoridade(t.motor->OrvoNFePrincipal());
        // For the missing case, a path in the requests folder that is never written.
        const std::string pedido = caso.texto.empty() ? (t.pedidos() / "sumiu.ini").string()
                                                      : t.PedidoDeTexto("nota.ini", caso.texto);

        EXPECT_EQ(t.motor->GerarNFe(pedido), OperationResult::Falha);

        // Each case fails before anything is sent to the authority.
        EXPECT_TRUE(autoridade.acoes.empty());
        const fs::path erro = t.naoEnviados() / caso.esperado;
        ASSERT_TRUE(fs::exists(erro));
        // The error file is read as Windows-1252 and converted before being compared with the memo
        // plus CRLF.
        EXPECT_EQ(win1252ToUtf8(Ler(erro)), t.host.memoRespostas + "\r\n");
        if (caso.texto.empty()) {
            EXPECT_EQ(t.host.memoRespostas,
                      "Arquivo de configuração da NF-e não encontrado.\r\n" + pedido);
        } else {
            // A request that exists is filed in Não Enviados beside its error file.
            EXPECT_TRUE(fs::exists(t.naoEnviados() / "nota.ini"));
        }
        // Failures here are told only through the memo and the error file, never through a box.
        EXPECT_TRUE(t.host.erros.empty());
        EXPECT_TRUE(t.host.infos.empty());
    }
}

struct CasoDeNomeRecusado {
    std::string nome;
    std::string secao;
    std::string chave;
    std::string valor;
    std::string arquivoDeErro;
};

// A number or series containing "..", "/", "\\" or a tab is refused. A key containing ".." is
// refused too, but the number and series still name its error file ErroNota101-1.
TEST(NomesDoPedido, NomeQueSairiaDaPastaEncerraAOperacao) {
    const std::vector<CasoDeNomeRecusado> casos = {
        // A refused number or series leaves only the stem for the error file.
        {"nNF com subida", "ide", "nNF", "../../../tmp/x", "ErroNota.txt"},
        {"série com barra", "ide", "serie", "1/2", "ErroNota.txt"},
        {"série com barra invertida", "ide", "serie", "..\\x", "ErroNota.txt"},
        {"nNF com tabulação", "ide", "nNF", "12\t3", "ErroNota.txt"},
        {"chave com subida", "CHAVEACESSO", "ID", "../43240311222333000181550010000001011",
         "ErroNota101-1.txt"},
    };
    for (const CasoDeNomeRecusado &caso : casos) {
        SCOPED_TRACE(caso.nome);
        MotorDeTeste t;
        AutoridadeRoteirizada autoridade(t.motor->OrvoNFePrincipal());
        const std::string pedido = t.Pedido("nfe_rs.ini", "nota.ini");
        // Only one field of the fixture is overwritten, so every other name stays valid.
        ProfileFile(pedido).WriteString(caso.secao, caso.chave, caso.valor);

        EXPECT_EQ(t.motor->GerarNFe(pedido), OperationResult::Falha);

        // The memo names the refused value exactly as it was written in the request.
        EXPECT_EQ(t.host.memoRespostas, "Nome de arquivo inválido: " + caso.valor);
        EXPECT_TRUE(fs::exists(t.naoEnviados() / caso.arquivoDeErro));
        EXPECT_TRUE(fs::exists(t.naoEnviados() / "nota.ini"));
        // Nothing is sent. The count of 3 entries under the root below is expected to be the data,
        // install and request folders that the accessors name.
        EXPECT_TRUE(autoridade.acoes.empty());
        // Nothing was written beside the data folder.
        EXPECT_EQ(
            std::distance(fs::directory_iterator(t.raiz_.caminho()), fs::directory_iterator()), 3);
    }
}

} // namespace
} // namespace orvo
