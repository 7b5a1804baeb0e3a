// Cancellation and correction letter on their failure branches, issuing
// from an XML file and importing one, over a scripted authority.

#include "app/engine/engine_test_support.h"

#include "platform/types/profile_file.h"
#include "platform/util/encoding.h"
#include "platform/util/files.h"
#include "platform/util/timezone.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace orvo {
namespace {

namespace fs = std::filesystem;
using teste_motor::AutoridadeRoteirizada;
using teste_motor::Ler;
using teste_motor::MotorDeTeste;
using teste_motor::RespostaAutorizacao;
using teste_motor::RespostaConsultaDesconhecida;

// The same key goes into the request texts and into the scripted event answer's chNFe, so the
// engine's key and the answer's key always match; it also builds the archive file names that the
// tests expect.
const std::string kChave = "43240311222333000181550010000001011123456789";

// A copy of a fixture in the test's own folder: issuing from a file stores
// the signed document under that file's name.
std::string Fixture(MotorDeTeste &t, const std::string &caminho) {
    // The copy sits in the request folder under the fixture's bare file name, and
    // overwrite_existing lets a second copy of the same fixture replace the first instead of
    // throwing.
    const fs::path copia = t.pedidos() / fs::path(caminho).filename();
    fs::copy_file(fs::path(ORVO_FIXTURES_DIR) / caminho, copia,
                  fs::copy_options::overwrite_existing);
    return copia.string();
}

// The event service's answer: batch processed (128) with one event status.
std::string RespostaEvento(int cStat, const std::string &xMotivo, int nSeqEvento) {
    // Only cStat, xMotivo and nSeqEvento vary. The protocol 143240000000555 and the registration
    // time are fixed, so tests can look for that protocol in what the engine stores. xMotivo is
    // pasted in unescaped, so it must hold no markup.
    return "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>"
           "<nfeResultMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeRecepcaoEvento4\">"
           "<retEnvEvento versao=\"1.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
           "<idLote>1</idLote><tpAmb>2</tpAmb><verAplic>RS-TESTE</verAplic><cOrgao>43</cOrgao>"
           "<cStat>128</cStat><xMotivo>Lote de Evento Processado</xMotivo>"
           "<retEvento versao=\"1.00\"><infEvento><tpAmb>2</tpAmb><verAplic>RS-TESTE</verAplic>"
           "<cOrgao>43</cOrgao><cStat>" +
           std::to_string(cStat) + "</cStat><xMotivo>" + xMotivo + "</xMotivo><chNFe>" + kChave +
           "</chNFe><tpEvento>110110</tpEvento><xEvento>Carta de Correção</xEvento>"
           "<nSeqEvento>" +
           std::to_string(nSeqEvento) +
           "</nSeqEvento><dhRegEvento>2024-03-15T15:42:20-03:00</dhRegEvento>"
           "<nProt>143240000000555</nProt></infEvento></retEvento></retEnvEvento>"
           "</nfeResultMsg></soap:Body></soap:Envelope>";
}

// The request is CRLF-separated INI text with one [cce] section, and seq lets a test match the
// sequence the scripted answer reports.
std::string PedidoCCe(int seq) {
    // The literal "cceUF=43" here is the exact 8-character substring the time-zone test replaces,
    // so changing it breaks that test's find/replace.
    return "[cce]\r\ncceNumNF=101\r\ncceAmb=2\r\ncceChave=" + kChave +
           "\r\ncceUF=43\r\ncceCNPJ=11222333000181\r\ncceSeqEvento=" + std::to_string(seq) +
           "\r\ncceCorrecao=Corrige o endereco do destinatario\r\n";
}

// The processed event is filed as tpEvento + key + two-digit sequence, so seq 2 gives the "02"
// suffix. A stale file of that name is planted in temp first to prove it gets replaced by the one
// built from this answer.
TEST(GerarCCE, Aceita136ArquivaPeloNomeDoEventoComSequenciaEmDoisDigitos) {
    MotorDeTeste t;
    AutoridadeRoteirizada autoridade(t.motor->OrvoNFePrincipal());
    autoridade.responder = [](const std::string &, const std::string &) {
        return RespostaEvento(136, "Evento registrado, mas não vinculado a NF-e", 2);
    };
    const std::string nome = "110110" + kChave + "02-procEventoNFe.xml";
    writeFile(t.temp() / nome, "<procEventoNFe/>");
    const std::string pedido = t.PedidoDeTexto("cce.ini", PedidoCCe(2));

    // Status 136 counts as success here, just as an accepted event would.
    EXPECT_EQ(t.motor->GerarCCE(pedido), OperationResult::Sucesso);

    // The protocol from the answer is written into the request INI after it moves to the sent
    // folder, under [protocoloCCE] nProt.
    EXPECT_EQ(ProfileFile(t.enviados() / "cce.ini").ReadString("protocoloCCE", "nProt", ""),
              "143240000000555");
    // The processed event of this answer, not what an earlier run left behind.
    const std::string processado = Ler(t.enviados() / nome);
    EXPECT_NE(processado.find("<procEventoNFe versao=\"1.00\""), std::string::npos) << processado;
    EXPECT_NE(processado.find("<nSeqEvento>2</nSeqEvento>"), std::string::npos) << processado;
    EXPECT_NE(processado.find("<nProt>143240000000555</nProt>"), std::string::npos) << processado;
    // The stale file is gone from temp, no not-sent folder was created, and the host got no
    // message of any kind.
    EXPECT_FALSE(fs::exists(t.temp() / nome));
    EXPECT_FALSE(fs::exists(t.naoEnviados()));
    EXPECT_TRUE(t.host.memoRespostas.empty());
    EXPECT_TRUE(t.host.erros.empty() && t.host.infos.empty() && t.host.simples.empty());
}

// A rejected event whose key query finds nothing ends in failure, with the request and leftovers
// filed in the not-sent folder.
TEST(GerarCCE, RecusadaGravaOMotivoEArquivaEmNaoEnviados) {
    MotorDeTeste t;
    AutoridadeRoteirizada autoridade(t.motor->OrvoNFePrincipal());
    // A duplicate the query by key does not find among the invoice's events.
    autoridade.responder = [](const std::string &acao, const std::string &) {
        // Answers are routed by action name: any action containing "Consulta" gets the
        // unknown-query answer, and every other action gets the rejection.
        if (acao.find("Consulta") != std::string::npos)
            return RespostaConsultaDesconhecida();
        return RespostaEvento(573, "Rejeição: Duplicidade de Evento", 1);
    };
    // This leftover processed-event file has no tpEvento prefix or sequence; it is expected to
    // move to the not-sent folder along with the request.
    writeFile(t.temp() / (kChave + "-procEventoNFe.xml"), "<procEventoNFe/>");
    const std::string pedido = t.PedidoDeTexto("cce.ini", PedidoCCe(1));

    EXPECT_EQ(t.motor->GerarCCE(pedido), OperationResult::Falha);

    // The status with its reason.
    EXPECT_EQ(Ler(t.naoEnviados() / "ErroCCE101.txt"),
              utf8ToWin1252("573 - Rejeição: Duplicidade de Evento\r\n"));
    EXPECT_TRUE(fs::exists(t.naoEnviados() / "cce.ini"));
    EXPECT_TRUE(fs::exists(t.naoEnviados() / (kChave + "-procEventoNFe.xml")));
    EXPECT_EQ(t.host.memoRespostas, "573 - Rejeição: Duplicidade de Evento");
    // Exactly two calls reach the authority: the event send, then the query by key.
    EXPECT_EQ(autoridade.acoes.size(), 2u);
    EXPECT_FALSE(t.host.statusVisivel);
}

// On a machine whose clock runs in UTC, the event time of a cancellation and
// of a correction letter is the time of the zone that the time-zone setting
// gives the state of the event's authority, the zone whose offset the
// event carries: the state's own under the state setting, the fixed one
// under the manual setting.
TEST(PedidosDeEvento, HoraDoEventoNoFusoConfigurado) {
    // The cancellation request has number, key, receipt protocol and issuer CNPJ; its event time
    // is the only thing checked.
    const std::string cancelamento = "[ide]\r\nnNF=101\r\n[CHAVEACESSO]\r\nID=" + kChave +
                                     "\r\n[ProtocoloRecebimento]\r\nnProt=143240000000001\r\n"
                                     "[emit]\r\nCNPJ=11222333000181\r\n";
    // cce picks the letter over the cancellation, cceUF is the authority's state code for letters,
    // and modo/manual set the time-zone setting. dhEvento is the exact tag expected in the first
    // envelope sent.
    struct Caso {
        const char *nome;
        bool cce;
        const char *cceUF;
        TTimeZoneModoDeteccao modo;
        const char *manual;
        const char *dhEvento;
    };
    // Every expected time is the same UTC instant of 15:42:17. Under -03:00 that is 12:42:17,
    // under manual +01:00 it is 16:42:17, and for state 12 at -05:00 it is 10:42:17. Code 91 still
    // yields -03:00.
    const Caso casos[] = {
        {"cancelamento, fuso do estado", false, "", TTimeZoneModoDeteccao::tzPCN, "",
         "<dhEvento>2024-03-15T12:42:17-03:00</dhEvento>"},
        {"cancelamento, fuso manual", false, "", TTimeZoneModoDeteccao::tzManual, "+01:00",
         "<dhEvento>2024-03-15T16:42:17+01:00</dhEvento>"},
        {"carta, fuso do estado", true, "43", TTimeZoneModoDeteccao::tzPCN, "",
         "<dhEvento>2024-03-15T12:42:17-03:00</dhEvento>"},
        {"carta ao órgão do Acre", true, "12", TTimeZoneModoDeteccao::tzPCN, "",
         "<dhEvento>2024-03-15T10:42:17-05:00</dhEvento>"},
        {"carta ao ambiente nacional", true, "91", TTimeZoneModoDeteccao::tzPCN, "",
         "<dhEvento>2024-03-15T12:42:17-03:00</dhEvento>"},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        // A fresh engine per case keeps folders, clock and time-zone settings from leaking between
        // cases.
        MotorDeTeste t;
        // The clock is made to run in UTC so that any offset in dhEvento comes from the time-zone
        // setting, not from the machine.
        t.RelogioEmUtcComFuso(caso.modo, caso.manual);
        AutoridadeRoteirizada autoridade(t.motor->OrvoNFePrincipal());
        // The answer does not matter, since only the outgoing envelope is checked, so every case
        // takes the rejection path.
        autoridade.responder = [](const std::string &acao, const std::string &) {
            if (acao.find("Consulta") != std::string::npos)
                return RespostaConsultaDesconhecida();
            return RespostaEvento(573, "Rejeição: Duplicidade de Evento", 1);
        };
        if (caso.cce) {
            std::string texto = PedidoCCe(1);
            // This swaps the state code only in the letter request, keeping every other line as
            // PedidoCCe builds it.
            texto.replace(texto.find("cceUF=43"), 8, std::string("cceUF=") + caso.cceUF);
            t.motor->GerarCCE(t.PedidoDeTexto("cce.ini", texto));
        } else {
            t.motor->CancelarNFe(t.PedidoDeTexto("cancelamento.ini", cancelamento));
        }
        // An ASSERT inside the loop returns from the whole test, so later cases are skipped once
        // one sends nothing.
        ASSERT_FALSE(autoridade.envelopes.empty());
        // The first envelope is the event request itself; a later one would be the query by key.
        EXPECT_NE(autoridade.envelopes.front().find(caso.dhEvento), std::string::npos)
            << autoridade.envelopes.front();
    }
}

// One table drives both operations through operacao. mensagem is ignored when texto is empty,
// because the expected text is then built from the missing path.
struct CasoDeFalhaDoPedido {
    std::string nome;
    std::function<OperationResult(TProcessoNFe &, const std::string &)> operacao;
    std::string texto; // the request; empty: no request file
    std::string mensagem;
    std::string arquivoDeErro;
    bool pedidoArquivado;
};

TEST(PedidosDeEvento, PedidoAusenteOuComNomeRecusadoVaiAoCaminhoDeErro) {
    const auto cancelar = [](TProcessoNFe &m, const std::string &p) { return m.CancelarNFe(p); };
    const auto cce = [](TProcessoNFe &m, const std::string &p) { return m.GerarCCE(p); };
    // The error file gets the number only when nNF was read cleanly: a bad key with nNF=101 gives
    // Canc-ErroNota101.txt. Refused letter requests move to the not-sent folder, while
    // cancellation requests stay where they are.
    const std::vector<CasoDeFalhaDoPedido> casos = {
        {"cancelamento sem pedido", cancelar, "", "", "Canc-ErroNota.txt", false},
        {"carta sem pedido", cce, "", "", "ErroCCE.txt", false},
        {"cancelamento com nNF que sobe", cancelar,
         "[ide]\r\nnNF=../../x\r\n[CHAVEACESSO]\r\nID=" + kChave + "\r\n",
         "Nome de arquivo inválido: ../../x", "Canc-ErroNota.txt", false},
        {"cancelamento com chave que sobe", cancelar,
         "[ide]\r\nnNF=101\r\n[CHAVEACESSO]\r\nID=../" + kChave + "\r\n",
         "Nome de arquivo inválido: ../" + kChave, "Canc-ErroNota101.txt", false},
        {"carta com número com barra", cce, "[cce]\r\ncceNumNF=1/2\r\n",
         "Nome de arquivo inválido: 1/2", "ErroCCE.txt", true},
        {"carta com chave com barra invertida", cce,
         "[cce]\r\ncceNumNF=101\r\ncceChave=..\\" + kChave + "\r\n",
         "Nome de arquivo inválido: ..\\" + kChave, "ErroCCE101.txt", true},
    };
    for (const CasoDeFalhaDoPedido &caso : casos) {
        SCOPED_TRACE(caso.nome);
        MotorDeTeste t;
        AutoridadeRoteirizada autoridade(t.motor->OrvoNFePrincipal());
        // The path names a file that is never created, to exercise the missing-request branch.
        const std::string pedido = caso.texto.empty() ? (t.pedidos() / "sumiu.ini").string()
                                                      : t.PedidoDeTexto("pedido.ini", caso.texto);
        // The missing-file message ends with CRLF followed by the path that was asked for.
        const std::string mensagem =
            caso.texto.empty() ? "Arquivo de configuração da NF-e não encontrado.\r\n" + pedido
                               : caso.mensagem;

        EXPECT_EQ(caso.operacao(*t.motor, pedido), OperationResult::Falha);

        // A refusal happens before any call to the authority.
        EXPECT_TRUE(autoridade.acoes.empty());
        EXPECT_EQ(t.host.memoRespostas, mensagem);
        // The error file holds the same message plus CRLF, stored as Windows-1252, so it is
        // converted back before comparing.
        EXPECT_EQ(win1252ToUtf8(Ler(t.naoEnviados() / caso.arquivoDeErro)), mensagem + "\r\n");
        if (!caso.texto.empty()) {
            // Exactly one of these holds: the request was either moved to the not-sent folder or
            // left in place.
            EXPECT_EQ(fs::exists(t.naoEnviados() / "pedido.ini"), caso.pedidoArquivado);
            EXPECT_EQ(fs::exists(pedido), !caso.pedidoArquivado);
        }
        EXPECT_TRUE(t.host.erros.empty() && t.host.infos.empty() && t.host.simples.empty());
        EXPECT_FALSE(t.host.statusVisivel);
    }
}

// Members are built in declaration order, so t exists before autoridade is built from its engine.
// Declaring autoridade first would read t before it is constructed.
class GerarNFePorXMLRoteirizado : public ::testing::Test {
protected:
    GerarNFePorXMLRoteirizado() : autoridade(t.motor->OrvoNFePrincipal()) {
        // The fixture was issued in production; the configuration must agree.
        t.motor->OrvoNFePrincipal().Configuracoes().WebServices().Ambiente =
            TpcnTipoAmbiente::taProducao;
    }

    // The CSC reaches the component only through AplicarConfiguracao; setting t.settings alone
    // changes nothing in the engine.
    void ConfigurarCSC() {
        t.settings.CSC = "ABCDEF0123456789ABCDEF0123456789";
        t.settings.IdCSC = "000002";
        t.motor->AplicarConfiguracao(t.settings);
    }

    MotorDeTeste t;
    AutoridadeRoteirizada autoridade;
};

// Without a CSC the NFC-e fails before sending, and nothing stays loaded in the component.
TEST_F(GerarNFePorXMLRoteirizado, NFCeSemCSCConfiguradoNaoEnvia) {
    EXPECT_EQ(t.motor->GerarNFePorXML(Fixture(t, "nfe/nfce_65_autorizada.xml")),
              OperationResult::Falha);
    EXPECT_EQ(t.host.simples, std::vector<std::string>{"Falha ao processar a nfe, falha: CSC "
                                                       "(token) da NFC-e não configurado."});
    EXPECT_EQ(t.host.memoRespostas, t.host.simples.at(0));
    EXPECT_TRUE(autoridade.acoes.empty());
    EXPECT_EQ(t.motor->OrvoNFePrincipal().NotasFiscais().Count(), 0);
    EXPECT_FALSE(t.host.statusVisivel);
}

TEST_F(GerarNFePorXMLRoteirizado, NFCeComOCSCDasConfiguracoesAutorizaEImprime) {
    ConfigurarCSC();
    // Only the batch authorization gets an authorized answer, built from the sent envelope; any
    // other action gets the unknown-query answer.
    autoridade.responder = [](const std::string &acao, const std::string &envelope) {
        return acao.find("nfeAutorizacaoLote") != std::string::npos
                   ? RespostaAutorizacao(envelope, 100, "Autorizado o uso da NF-e",
                                         "135240000000001")
                   : RespostaConsultaDesconhecida();
    };

    // On failure, the host's simple messages are printed to show why.
    EXPECT_EQ(t.motor->GerarNFePorXML(Fixture(t, "nfe/nfce_65_autorizada.xml")),
              OperationResult::Sucesso)
        << ::testing::PrintToString(t.host.simples);

    const auto &geral = t.motor->OrvoNFePrincipal().Configuracoes().Geral();
    EXPECT_EQ(geral.ModeloDF(), TpcnModeloDF::moNFCe);
    EXPECT_EQ(geral.VersaoDF, TpcnVersaoDF::ve400);
    EXPECT_EQ(geral.IdCSC(), "000002");
    EXPECT_EQ(geral.CSC(), "ABCDEF0123456789ABCDEF0123456789");
    ASSERT_FALSE(autoridade.envelopes.empty());
    // A QR code in the sent envelope shows the configured CSC was used to sign the NFC-e.
    EXPECT_NE(autoridade.envelopes[0].find("<qrCode>"), std::string::npos);
    EXPECT_EQ(t.host.simples, std::vector<std::string>{"Processou a nfc com sucesso!!!!!"});
    EXPECT_NE(t.host.memoRespostas.find("<retEnviNFe"), std::string::npos);
    EXPECT_EQ(t.impressoraNFCe->impressos.size(), 1u);
    // The note is not left loaded after printing.
    EXPECT_EQ(t.motor->OrvoNFePrincipal().NotasFiscais().Count(), 0);
    // Nothing is written back or filed.
    EXPECT_FALSE(fs::exists(t.enviados()));
    EXPECT_FALSE(fs::exists(t.naoEnviados()));
}

// A rejection (225, no protocol) reaches the host as a single simple-box message carrying the
// reason.
TEST_F(GerarNFePorXMLRoteirizado, RejeicaoVaiParaACaixaSimples) {
    ConfigurarCSC();
    autoridade.responder = [](const std::string &acao, const std::string &envelope) {
        return acao.find("nfeAutorizacaoLote") != std::string::npos
                   ? RespostaAutorizacao(envelope, 225, "Rejeição: Falha no Schema XML", "")
                   : RespostaConsultaDesconhecida();
    };
    EXPECT_EQ(t.motor->GerarNFePorXML(Fixture(t, "nfe/nfce_65_autorizada.xml")),
              OperationResult::Falha);
    ASSERT_EQ(t.host.simples.size(), 1u);
    // rfind from position 0 returning 0 is a starts-with check.
    EXPECT_EQ(t.host.simples[0].rfind("Falha ao processar a nfe, falha: ", 0), 0u);
    EXPECT_NE(t.host.simples[0].find("Falha no Schema XML"), std::string::npos)
        << t.host.simples[0];
    EXPECT_EQ(t.host.memoRespostas, t.host.simples[0]);
    EXPECT_TRUE(t.impressoraNFCe->impressos.empty());
}

// The two angle-bracket names are markers the loop replaces with paths it makes: a missing file
// and a non-invoice XML.
struct CasoDeImportacao {
    std::string nome;
    std::string arquivo; // under tests/fixtures; "<ausente>" and "<outro>" are made by the test
    std::string erro;    // empty: imported
};

TEST(ImportarXml, CarregaOuRelataNoLogENaCaixa) {
    const std::vector<CasoDeImportacao> casos = {
        {"NF-e processada", "reader/nfe55_proc_ns.xml", ""},
        {"NFC-e", "nfe/nfce_65_autorizada.xml", ""},
        {"arquivo ausente", "<ausente>", "Erro importando XML. Arquivo não encontrado. \n\r"},
        {"XML que não é nota", "<outro>", "O XML informado não é de nota fiscal eletrônica."},
    };
    for (const CasoDeImportacao &caso : casos) {
        SCOPED_TRACE(caso.nome);
        MotorDeTeste t;
        // UF and environment are set before importing so the test can show the import leaves both
        // as they were.
        auto &ws = t.motor->OrvoNFePrincipal().Configuracoes().WebServices();
        ws.SetUF("SC");
        ws.Ambiente = TpcnTipoAmbiente::taProducao;
        // A marker INI in temp: a successful import keeps it and writes no log, while a failed one
        // deletes it and writes ImpXML.log.
        writeFile(t.temp() / "ImpXML.ini", "[x]\r\n");
        std::string arquivo = caso.arquivo;
        if (arquivo == "<ausente>")
            arquivo = (t.pedidos() / "sumiu.xml").string();
        else if (arquivo == "<outro>")
            arquivo =
                t.PedidoDeTexto("outro.xml", "<?xml version=\"1.0\"?><pedido><item/></pedido>");
        else
            arquivo = Fixture(t, arquivo);

        const OperationResult r = t.motor->ImportarXml(arquivo);

        EXPECT_EQ(ws.UF(), "SC");
        EXPECT_EQ(ws.Ambiente, TpcnTipoAmbiente::taProducao);
        EXPECT_FALSE(t.host.statusVisivel);
        if (caso.erro.empty()) {
            EXPECT_EQ(r, OperationResult::Sucesso);
            EXPECT_EQ(t.motor->OrvoNFePrincipal().NotasFiscais().Count(), 1);
            EXPECT_TRUE(t.host.erros.empty());
            EXPECT_FALSE(fs::exists(t.temp() / "ImpXML.log"));
            EXPECT_TRUE(fs::exists(t.temp() / "ImpXML.ini"));
            continue;
        }
        // Only the missing-file message has the path appended, right after its "\n\r" ending as
        // written.
        const std::string mensagem = caso.arquivo == "<ausente>" ? caso.erro + arquivo : caso.erro;
        EXPECT_EQ(r, OperationResult::Falha);
        EXPECT_EQ(t.host.erros, std::vector<std::string>{mensagem});
        EXPECT_EQ(t.host.memoRespostas, mensagem);
        EXPECT_FALSE(Ler(t.temp() / "ImpXML.log").empty());
        EXPECT_FALSE(fs::exists(t.temp() / "ImpXML.ini"));
    }
}

} // namespace
} // namespace orvo
