// The operations engine against the authority simulator over TLS with the
// taxpayer test certificate, in a private data folder: issuing an NF-e and
// an NFC-e, rejection, late authorisation, denial, a printer that fails after
// authorisation, a dropped connection, cancellation, correction letter and
// service status.

#include "app/engine/engine_test_support.h"

#include "model/validation/access_key.h"
#include "platform/types/profile_file.h"
#include "platform/util/encoding.h"
#include "platform/util/files.h"
#include "services/webservices/web_services.h"
#include "support/run_command.h"
#include "support/simulator_fixture.h"
#include "support/test_certificates.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace orvo {
namespace {

namespace fs = std::filesystem;
using teste_motor::Ler;
using teste_motor::MotorDeTeste;

constexpr const char *kCsc = "0123456789ABCDEF0123456789ABCDEF"; // the fixtures' Token

// Reads one key of an INI file and returns "<ausente>" when the key is missing, which the tests
// compare against to prove a value was never written.
std::string Valor(const fs::path &pedido, const std::string &secao, const std::string &chave) {
    return ProfileFile(pedido).ReadString(secao, chave, "<ausente>");
}

class MotorNoSimulador : public ::testing::Test {
protected:
    // sim is declared before t, so the simulator exists before the engine is built. The engine is
    // then pointed at the simulator's service table over OpenSSL, trusting the test root CA. It
    // gets a 20 s timeout and 2 attempts, and a no-op wait so that retries do not sleep. seedCsc
    // registers kCsc with the simulator under id 1, so NFC-e QR codes the engine builds match what
    // the simulator expects.
    explicit MotorNoSimulador(bool impressorasReais = false) : t(impressorasReais) {
        sim.seedCsc("11222333", 1, kCsc);
        auto &componente = t.motor->OrvoNFePrincipal();
        auto &cfg = componente.Configuracoes();
        cfg.Arquivos().SetIniServicos(sim.tablePath().string());
        cfg.Geral().SetSSLHttpLib(TSSLHttpLib::httpOpenSSL);
        cfg.WebServices().SetArquivoCA(testing::testRootCa().certPem.string());
        cfg.WebServices().SetTimeOut(20000);
        cfg.WebServices().SetTentativas(2);
        componente.WebServices().SetEsperar([](unsigned) {});
        writeFile(t.instalacao() / "orvo-danfe", "");
    }

    // The request issued and accepted; its filed path.
    fs::path EmitirNFe() {
        // Copies the nfe_rs.ini fixture into the request folder as nota.ini. On success the engine
        // moves it to the sent folder, which is the path returned. EXPECT rather than ASSERT lets
        // the caller go on and report its own checks.
        const std::string pedido = t.Pedido("nfe_rs.ini", "nota.ini");
        EXPECT_EQ(t.motor->GerarNFe(pedido), OperationResult::Sucesso) << t.host.memoRespostas;
        return t.enviados() / "nota.ini";
    }

    testing::AuthoritySimulator sim;
    MotorDeTeste t;
};

TEST_F(MotorNoSimulador, NFeAutorizadaGuardaONfeProcValidoEAssinado) {
    const fs::path arquivado = EmitirNFe();

    const std::string nProt = Valor(arquivado, "ProtocoloRecebimento", "nProt");
    EXPECT_EQ(nProt.size(), 15u);
    // The receipt number is expected to equal the protocol, and DataHora is written as dd/mm/yyyy
    // - hh:mm.
    EXPECT_EQ(Valor(arquivado, "recibo", "nRec"), nProt);
    EXPECT_EQ(Valor(arquivado, "ProtocoloRecebimento", "DataHora"), "15/03/2024 - 15:42");
    EXPECT_EQ(Valor(arquivado, "ProtocoloRecebimento", "NotaDenegada"), "Não");
    const std::string chave = Valor(arquivado, "ChaveAcesso", "id");
    ASSERT_TRUE(ChaveAcessoValida(chave)) << chave;

    const fs::path xml = t.enviados() / (chave + "-nfe.xml");
    ASSERT_TRUE(fs::exists(xml));
    EXPECT_NE(Ler(xml).find("<nProt>" + nProt + "</nProt>"), std::string::npos);
    // The filed nfeProc must pass the procNFe 4.00 schema, and its signature must verify against
    // the test root CA, with the Id attribute of infNFe declared as the reference target.
    const auto schema = testing::runCommand(
        {"xmllint", "--noout", "--schema", ORVO_SCHEMAS_DIR "/procNFe_v4.00.xsd", xml.string()});
    EXPECT_EQ(schema.exitCode, 0) << schema.err;
    const auto assinatura = testing::runCommand({"xmlsec1", "--verify", "--trusted-pem",
                                                 testing::testRootCa().certPem.string(),
                                                 "--id-attr:Id", "infNFe", xml.string()});
    EXPECT_EQ(assinatura.exitCode, 0) << assinatura.out << assinatura.err;

    // The host's viewer is called once, with the filed request's path. The failed folder is never
    // created.
    ASSERT_EQ(t.host.visualizador.size(), 1u);
    EXPECT_EQ(t.host.visualizador[0].argumento, arquivado.string());
    EXPECT_FALSE(fs::exists(t.naoEnviados()));
}

// The print components of the program itself, writing PDF files.
class MotorComImpressorasNoSimulador : public MotorNoSimulador {
protected:
    MotorComImpressorasNoSimulador() : MotorNoSimulador(true) {}
};

// Returns the text between the first `antes` and the next `depois` at or after it, or "" when
// either is missing. For example, Entre("a<q>x</q>", "<q>", "</q>") finds ini=1 and fim=5 and
// returns substr(4, 1) = "x".
std::string Entre(const std::string &texto, const std::string &antes, const std::string &depois) {
    const std::size_t ini = texto.find(antes);
    const std::size_t fim = ini == std::string::npos ? ini : texto.find(depois, ini);
    if (fim == std::string::npos)
        return "";
    return texto.substr(ini + antes.size(), fim - ini - antes.size());
}

TEST_F(MotorComImpressorasNoSimulador, NFCeAutorizadaImprimeOCupomComOQRCodeDaNota) {
    const std::string pedido = t.Pedido("nfce_rs.ini", "cupom.ini");
    EXPECT_EQ(t.motor->GerarNFe(pedido), OperationResult::Sucesso) << t.host.memoRespostas;
    const fs::path arquivado = t.enviados() / "cupom.ini";
    EXPECT_EQ(Valor(arquivado, "ProtocoloRecebimento", "nProt").size(), 15u);
    const std::string chave = Valor(arquivado, "ChaveAcesso", "id");
    const std::string qrCode =
        Entre(Ler(t.enviados() / (chave + "-nfe.xml")), "<qrCode>", "</qrCode>");
    ASSERT_FALSE(qrCode.empty());
    // With the program's own print components the host viewer is not used, and the receipt goes to
    // a PDF in the data folder instead.
    EXPECT_TRUE(t.host.visualizador.empty());

    // Printed as PDF into the data folder; its QR code reads back as the invoice's.
    const fs::path pdf = t.dados() / (chave + "-nfe.pdf");
    ASSERT_TRUE(fs::exists(pdf));
    teste_motor::Pasta imagens("orvo-cupom");
    const std::string prefixo = (imagens.caminho() / "pagina").string();
    // Renders only page 1 at 300 dpi in gray to <prefixo>.png. zbarimg then decodes with every
    // symbology off except QR, and prints the raw payload followed by a newline.
    const auto imagem =
        testing::runCommand({"pdftoppm", "-r", "300", "-gray", "-png", "-singlefile", "-f", "1",
                             "-l", "1", pdf.string(), prefixo});
    ASSERT_EQ(imagem.exitCode, 0) << imagem.err;
    const auto lido = testing::runCommand(
        {"zbarimg", "--quiet", "--raw", "-Sdisable", "-Sqrcode.enable", prefixo + ".png"});
    EXPECT_EQ(lido.out, qrCode + "\n") << lido.err;
}

TEST_F(MotorNoSimulador, Rejeicao539VaiParaNaoEnviadosComArquivoDeErro) {
    // The same number already authorised under another key.
    const std::string pedido = t.Pedido("nfe_rs.ini", "nota.ini");
    // The two keys differ only in the random code (12345678 against 12345679). The simulator holds
    // the second as authorised, and the request is forced to the first, so the same number arrives
    // under another key.
    const std::string dada =
        MontarChaveAcesso(43, EncodeDate(2024, 3, 15), "11222333000181", 1, 101, 1, 12345678, 55);
    const std::string outra =
        MontarChaveAcesso(43, EncodeDate(2024, 3, 15), "11222333000181", 1, 101, 1, 12345679, 55);
    sim.seedInvoice(outra, 100, "143240000009999");
    ProfileFile(pedido).WriteString("CHAVEACESSO", "ID", dada);

    EXPECT_EQ(t.motor->GerarNFe(pedido), OperationResult::Falha);

    // A UTF-8 request, answered in UTF-8.
    const std::string erro = Ler(t.naoEnviados() / "ErroNota101-1.txt");
    // rfind(..., 0) == 0 checks that the error file starts with the rejection text. The whole file
    // must equal the host memo plus CRLF.
    EXPECT_EQ(
        erro.rfind("539 - Rejeição: Duplicidade de NF-e, com diferença na Chave de Acesso", 0), 0u)
        << erro;
    EXPECT_NE(erro.find(outra), std::string::npos) << erro;
    EXPECT_EQ(erro, t.host.memoRespostas + "\r\n");
    // The request and its signed XML move to the failed folder without a protocol, and the sent
    // folder is never created.
    EXPECT_TRUE(fs::exists(t.naoEnviados() / "nota.ini"));
    EXPECT_TRUE(fs::exists(t.naoEnviados() / (dada + "-nfe.xml")));
    EXPECT_EQ(Valor(t.naoEnviados() / "nota.ini", "ProtocoloRecebimento", "nProt"), "<ausente>");
    EXPECT_FALSE(fs::exists(t.enviados()));
}

TEST_F(MotorNoSimulador, AutorizadaForaDePrazo150EhAceita) {
    // Fault on the first authorisation call, applied after the simulator handles it: the
    // protocol's status is rewritten to 150. The invoice must still count as authorised and not
    // denied.
    sim.fault("NfeAutorizacao", "cstat", 1, "after",
              R"("cStat":150,"xMotivo":"Autorizado o uso da NF-e, autorizacao fora de prazo",)"
              R"("target":"protocol")");
    const fs::path arquivado = EmitirNFe();
    EXPECT_EQ(Valor(arquivado, "ProtocoloRecebimento", "NotaDenegada"), "Não");
    EXPECT_EQ(Valor(arquivado, "ProtocoloRecebimento", "nProt").size(), 15u);
    EXPECT_FALSE(fs::exists(t.naoEnviados()));
}

TEST_F(MotorNoSimulador, Denegada302EscritaEArquivadaEmEnviados) {
    sim.fault("NfeAutorizacao", "cstat", 1, "after",
              R"("cStat":302,"xMotivo":"Uso Denegado: Irregularidade fiscal do destinatario",)"
              R"("target":"protocol")");
    const std::string pedido = t.Pedido("nfe_rs.ini", "nota.ini");

    // A denial is still a success. The request is filed in sent with NotaDenegada=Sim and the
    // reason as "cStat-xMotivo", and the viewer is not opened.
    EXPECT_EQ(t.motor->GerarNFe(pedido), OperationResult::Sucesso) << t.host.memoRespostas;

    const fs::path arquivado = t.enviados() / "nota.ini";
    EXPECT_EQ(Valor(arquivado, "ProtocoloRecebimento", "NotaDenegada"), "Sim");
    EXPECT_EQ(Valor(arquivado, "ProtocoloRecebimento", "MotivoDenegada"),
              "302-Uso Denegado: Irregularidade fiscal do destinatario");
    EXPECT_EQ(Valor(arquivado, "ProtocoloRecebimento", "nProt").size(), 15u);
    EXPECT_FALSE(fs::exists(t.naoEnviados()));
    EXPECT_TRUE(t.host.visualizador.empty());
}

TEST_F(MotorNoSimulador, ImpressoraQueFalhaDepoisDaAutorizacao) {
    t.impressoraNFCe->falha = "Impressora sem papel";
    const std::string pedido = t.Pedido("nfce_rs.ini", "cupom.ini");

    // The print failure does not undo the authorisation. The request is filed in sent, and the
    // error file, which names the key and protocol, is written beside it rather than in the failed
    // folder.
    EXPECT_EQ(t.motor->GerarNFe(pedido), OperationResult::SucessoImpressaoFalhou);

    const fs::path arquivado = t.enviados() / "cupom.ini";
    EXPECT_EQ(Valor(arquivado, "ProtocoloRecebimento", "nProt").size(), 15u);
    const std::string chave = Valor(arquivado, "ChaveAcesso", "id");
    const std::string nProt = Valor(arquivado, "ProtocoloRecebimento", "nProt");
    EXPECT_EQ(Ler(t.enviados() / "ErroImpressao77-1.txt"),
              "O DANFE da NFC-e " + chave + " (protocolo " + nProt +
                  ") não foi impresso: Impressora sem papel\r\n");
    EXPECT_FALSE(fs::exists(t.naoEnviados()));
}

TEST_F(MotorNoSimulador, ConexaoDerrubadaNaoPerdeNadaEOPedidoServeDeNovo) {
    // The first authorisation call drops the connection before the simulator handles it, so
    // nothing is authorised and the engine reports failure.
    sim.fault("NfeAutorizacao", "drop", 1, "before");
    const std::string pedido = t.Pedido("nfe_rs.ini", "nota.ini");

    EXPECT_EQ(t.motor->GerarNFe(pedido), OperationResult::Falha);

    const fs::path falhou = t.naoEnviados() / "nota.ini";
    ASSERT_TRUE(fs::exists(falhou));
    const std::string chave = Valor(falhou, "ChaveAcesso", "id");
    // The key the engine generated is written into the failed request. Sending that same file
    // again reuses the key, and this time it is authorised under it.
    ASSERT_EQ(chave.size(), 44u);
    EXPECT_TRUE(fs::exists(t.naoEnviados() / (chave + "-nfe.xml")));
    const std::string erro = Ler(t.naoEnviados() / "ErroNota101-1.txt");
    EXPECT_NE(erro.find(chave), std::string::npos) << erro;

    // The host sends the same request again: same key, now authorised.
    const fs::path pedidoDeNovo = t.pedidos() / "nota.ini";
    fs::copy_file(falhou, pedidoDeNovo);
    EXPECT_EQ(t.motor->GerarNFe(pedidoDeNovo.string()), OperationResult::Sucesso)
        << t.host.memoRespostas;
    EXPECT_EQ(Valor(t.enviados() / "nota.ini", "ChaveAcesso", "id"), chave);
    EXPECT_EQ(Valor(t.enviados() / "nota.ini", "ProtocoloRecebimento", "nProt").size(), 15u);
}

TEST_F(MotorNoSimulador, CancelamentoAceito135) {
    const fs::path arquivado = EmitirNFe();
    const std::string chave = Valor(arquivado, "ChaveAcesso", "id");
    // Writes the cancellation reason into the filed request. Clearing infos keeps only the
    // messages this cancellation produces.
    ProfileFile(arquivado).WriteString("Motivo", "Msg", "Cliente desistiu da compra no balcao");
    t.host.infos.clear();

    EXPECT_EQ(t.motor->CancelarNFe(arquivado.string()), OperationResult::Sucesso)
        << t.host.memoRespostas;

    EXPECT_EQ(Valor(arquivado, "protocoloCancelamento", "nProt").size(), 15u);
    // The request stays where the host put it.
    EXPECT_TRUE(fs::exists(arquivado));
    const std::string can = Ler(t.enviados() / (chave + "-can.xml"));
    EXPECT_NE(can.find("<cStat>135</cStat>"), std::string::npos) << can;
    // The fake A4 printer first prints the event and then writes its PDF into the sent folder, a
    // path given with a trailing slash. Afterwards the preview is on and the component's DANFE is
    // still the A4 printer.
    EXPECT_EQ(t.impressoraA4->impressos,
              (std::vector<std::string>{"EVENTO", "EVENTOPDF " + t.enviados().string() + "/"}));
    EXPECT_TRUE(t.impressoraA4->MostraPreview);
    EXPECT_EQ(t.motor->OrvoNFePrincipal().DANFE(), t.impressoraA4);
    EXPECT_EQ(t.host.infos,
              std::vector<std::string>{"Nota Fiscal Eletrônica cancelada com sucesso."});
    EXPECT_FALSE(t.host.memoRespostas.empty());
    // After a cancellation the memo holds plain text with no XML, and the web-service memo shows
    // the same text.
    EXPECT_EQ(t.host.memoRespostas.find('<'), std::string::npos) << t.host.memoRespostas;
    EXPECT_EQ(t.host.memoRespostaWS, t.host.memoRespostas);
    EXPECT_FALSE(fs::exists(t.naoEnviados()));
}

TEST_F(MotorNoSimulador, CancelamentoRecusadoVaiParaNaoEnviados) {
    const fs::path arquivado = EmitirNFe();
    const std::string chave = Valor(arquivado, "ChaveAcesso", "id");
    // A protocol that is not the invoice's.
    ProfileFile(arquivado).WriteString("ProtocoloRecebimento", "nProt", "143249999999999");

    // The changed protocol makes the simulator refuse the event. The request stays in place, no
    // -can.xml is filed and nothing is printed.
    EXPECT_EQ(t.motor->CancelarNFe(arquivado.string()), OperationResult::Falha);

    // A UTF-8 request, answered in UTF-8.
    const std::string erro = Ler(t.naoEnviados() / "Canc-ErroNota101.txt");
    // The status with its reason; the memo shows the reason.
    EXPECT_FALSE(t.host.memoRespostas.empty());
    // The error file holds the status code, " - ", the reason shown in the memo and CRLF.
    EXPECT_EQ(erro, "222 - " + t.host.memoRespostas + "\r\n");
    EXPECT_TRUE(fs::exists(arquivado));
    EXPECT_FALSE(fs::exists(t.enviados() / (chave + "-can.xml")));
    EXPECT_TRUE(t.impressoraA4->impressos.empty());
}

TEST_F(MotorNoSimulador, CartaDeCorrecaoSequencia2) {
    const fs::path arquivado = EmitirNFe();
    const std::string chave = Valor(arquivado, "ChaveAcesso", "id");
    // The request is written as text with CRLF line ends, and sequence 2 appears in the filed
    // event's name as "02".
    const std::string pedido =
        t.PedidoDeTexto("cce.ini", "[cce]\r\ncceNumNF=101\r\ncceAmb=2\r\ncceChave=" + chave +
                                       "\r\ncceUF=43\r\ncceCNPJ=11222333000181\r\n"
                                       "cceSeqEvento=2\r\n"
                                       "cceCorrecao=Corrige o endereco do destinatario\r\n");

    EXPECT_EQ(t.motor->GerarCCE(pedido), OperationResult::Sucesso) << t.host.memoRespostas;

    const fs::path cce = t.enviados() / "cce.ini";
    ASSERT_TRUE(fs::exists(cce));
    EXPECT_EQ(Valor(cce, "protocoloCCE", "nProt").size(), 15u);
    // The processed event is filed under the event's name.
    const std::string processado = Ler(t.enviados() / ("110110" + chave + "02-procEventoNFe.xml"));
    EXPECT_NE(processado.find("<nProt>" + Valor(cce, "protocoloCCE", "nProt") + "</nProt>"),
              std::string::npos)
        << processado;
    // On success the CCe request leaves the request folder for sent. The status bar ends hidden,
    // with its last text still recorded.
    EXPECT_FALSE(fs::exists(pedido));
    EXPECT_FALSE(fs::exists(t.naoEnviados()));
    EXPECT_FALSE(t.host.statusVisivel);
    EXPECT_EQ(t.host.status.back(), "Gerando XML (CCE)...");
}

// The answer lost after the authority registered the event: filed as if it
// had come.
TEST_F(MotorNoSimulador, EventoComRespostaPerdidaDepoisDoRegistroEhArquivado) {
    const fs::path arquivado = EmitirNFe();
    const std::string chave = Valor(arquivado, "ChaveAcesso", "id");
    // The response to the first event call is cut short after the simulator has registered the
    // cancellation. The engine must still file the protocol, and the later HTTP 500 on the
    // correction letter must do the same.
    sim.fault("RecepcaoEvento", "truncated", 1, "after");
    EXPECT_EQ(t.motor->CancelarNFe(arquivado.string()), OperationResult::Sucesso)
        << t.host.memoRespostas;
    const std::string nProt = Valor(arquivado, "protocoloCancelamento", "nProt");
    EXPECT_EQ(nProt.size(), 15u);
    const std::string can = Ler(t.enviados() / (chave + "-can.xml"));
    EXPECT_NE(can.find("<nProt>" + nProt + "</nProt>"), std::string::npos) << can;
    EXPECT_FALSE(fs::exists(t.naoEnviados()));

    const std::string pedido = t.PedidoDeTexto(
        "cce.ini", "[cce]\r\ncceNumNF=101\r\ncceAmb=2\r\ncceChave=" + chave +
                       "\r\ncceUF=43\r\ncceCNPJ=11222333000181\r\ncceSeqEvento=1\r\n"
                       "cceCorrecao=Corrige o endereco do destinatario\r\n");
    sim.fault("RecepcaoEvento", "http500", 1, "after");
    EXPECT_EQ(t.motor->GerarCCE(pedido), OperationResult::Sucesso) << t.host.memoRespostas;
    EXPECT_EQ(Valor(t.enviados() / "cce.ini", "protocoloCCE", "nProt").size(), 15u);
    EXPECT_TRUE(fs::exists(t.enviados() / ("110110" + chave + "01-procEventoNFe.xml")));
}

// Once the authority cancelled or registered, nothing local turns the
// outcome into a failure: what was accepted is filed (or left for the next
// start-up) and the error file beside it says what failed.
TEST_F(MotorNoSimulador, FalhaLocalDepoisDoRegistroNaoViraFalha) {
    const fs::path emitido = EmitirNFe();
    const std::string chave = Valor(emitido, "ChaveAcesso", "id");
    const fs::path pedidoCancelamento = t.pedidos() / "cancelamento.ini";
    // A copy of the filed request in the request folder serves as the cancellation request, so its
    // folder can be swapped out.
    fs::copy_file(emitido, pedidoCancelamento);

    // The request's folder gives way to a plain file once the authority has
    // registered the cancellation, while its answer is still on the way: the
    // request cannot be rewritten.
    sim.fault("RecepcaoEvento", "delay", 1, "after", "\"seconds\":3");
    auto cancelamento = std::async(
        std::launch::async, [&] { return t.motor->CancelarNFe(pedidoCancelamento.string()); });
    bool registrado = false;
    for (int i = 0; i < 600 && !registrado; ++i) {
        registrado = sim.state().find("\"tpEvento\":") != std::string::npos;
        if (!registrado)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const fs::path fora = t.pedidos().string() + "-fora";
    if (registrado) {
        fs::rename(t.pedidos(), fora);
        writeFile(t.pedidos(), "no lugar da pasta");
    }
    // get() joins the async task before ASSERT can end the test. The folder is then restored so
    // the checks below can read the request.
    EXPECT_EQ(cancelamento.get(), OperationResult::SucessoFalhaLocal);
    ASSERT_TRUE(registrado);
    fs::remove(t.pedidos());
    fs::rename(fora, t.pedidos());

    EXPECT_EQ(Valor(pedidoCancelamento, "protocoloCancelamento", "nProt"), "<ausente>");
    EXPECT_TRUE(fs::exists(t.enviados() / (chave + "-can.xml")));
    // The error file is read as Windows-1252 and converted to UTF-8 before it is searched.
    const std::string erro = win1252ToUtf8(Ler(t.enviados() / "Canc-ErroNota101.txt"));
    EXPECT_NE(erro.find("Cancelamento homologado (protocolo "), std::string::npos) << erro;
    EXPECT_NE(erro.find("Falha ao gravar o protocolo do cancelamento no pedido"), std::string::npos)
        << erro;
    EXPECT_FALSE(fs::exists(t.naoEnviados()));

    // The processed letter cannot be filed: it stays in the working folder,
    // where the next start-up recovers it.
    const std::string nome = "110110" + chave + "01-procEventoNFe.xml";
    // A non-empty directory at the processed letter's filed name makes filing it fail. The letter
    // is left as a regular file in the working folder instead.
    fs::create_directories(t.enviados() / nome / "ocupado");
    const std::string pedido = t.PedidoDeTexto(
        "cce.ini", "[cce]\r\ncceNumNF=101\r\ncceAmb=2\r\ncceChave=" + chave +
                       "\r\ncceUF=43\r\ncceCNPJ=11222333000181\r\ncceSeqEvento=1\r\n"
                       "cceCorrecao=Corrige o endereco do destinatario\r\n");
    EXPECT_EQ(t.motor->GerarCCE(pedido), OperationResult::SucessoFalhaLocal);
    EXPECT_EQ(Valor(t.enviados() / "cce.ini", "protocoloCCE", "nProt").size(), 15u);
    EXPECT_TRUE(fs::is_regular_file(t.temp() / nome));
    const std::string erroCCe = win1252ToUtf8(Ler(t.enviados() / "ErroCCE101.txt"));
    EXPECT_NE(erroCCe.find("Carta de correção registrada (protocolo "), std::string::npos)
        << erroCCe;
    EXPECT_NE(erroCCe.find("não foi arquivado"), std::string::npos) << erroCCe;
    EXPECT_FALSE(fs::exists(t.naoEnviados()));
}

TEST_F(MotorNoSimulador, StatusDoServico107) {
    // The service status puts the raw XML answer, with status 107, in the memo, unlike the plain
    // text a cancellation leaves, and shows the XML once.
    t.motor->StatusServico();
    EXPECT_NE(t.host.memoRespostas.find("<cStat>107</cStat>"), std::string::npos)
        << t.host.memoRespostas;
    EXPECT_FALSE(t.host.memoRespostaWS.empty());
    EXPECT_EQ(t.host.xmlMostrado, 1);
}

TEST_F(MotorComImpressorasNoSimulador, CancelamentoGravaORelatorioDoEventoEmEnviados) {
    const fs::path arquivado = EmitirNFe();
    const std::string chave = Valor(arquivado, "ChaveAcesso", "id");

    EXPECT_EQ(t.motor->CancelarNFe(arquivado.string()), OperationResult::Sucesso)
        << t.host.memoRespostas;

    // The cancellation's PDF report is named with its prefix, the key and sequence "01". It must
    // be written to sent and go through the preview only, leaving the A4 port without jobs.
    const fs::path pdf = t.enviados() / ("110111" + chave + "01-procEventoNFe.pdf");
    ASSERT_TRUE(fs::exists(pdf)) << t.host.memoRespostas;
    const auto texto = testing::runCommand({"pdftotext", "-layout", pdf.string(), "-"});
    EXPECT_EQ(texto.exitCode, 0) << texto.err;
    EXPECT_NE(texto.out.find("CANCELAMENTO"), std::string::npos) << texto.out;
    // Shown in the preview the component was given, never on the printer.
    EXPECT_EQ(t.previewA4.mostrados.size(), 1u);
    EXPECT_TRUE(t.portaA4.trabalhos.empty());
}

} // namespace
} // namespace orvo
