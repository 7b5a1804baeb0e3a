/*
 * Tests the web-service call sequence of TDFeWebService, driven through the subclass ServicoTeste,
 * which supplies URL, service, SOAP action and message body and records whether TratarResposta and
 * EncerrarServico ran. The fixture wires a fixed clock, a temporary folder and a test component
 * whose OnTransmit hook captures every outgoing envelope and replies with cStat 107, or fails a
 * set number of times with an internal code. OnGerarLog collects log lines and can mark "ERRO: "
 * lines as handled. The tests cover envelope layout and the XML declaration, saved file names,
 * preparation errors, retry and time-out handling, how clean-up and other failures are reported,
 * certificate expiry, UI display, signing and option copying.
 */
#include "security/frame/frame_fakes.h"

#include "platform/exceptions.h"
#include "platform/util/files.h"
#include "security/frame/dfe_webservice.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace orvo {
namespace {

using testing::ComponenteTeste;
using testing::PastaTemporaria;
namespace fs = std::filesystem;

// The namespace serves both as the service name and as the xmlns of nfeDadosMsg and nfeCabecMsg in
// the expected envelopes; the action appends the operation to it.
const std::string kNs = "http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4";
const std::string kAction = kNs + "/nfeStatusServicoNF";
const std::string kDados = "<consStatServ versao=\"4.00\"><tpAmb>2</tpAmb></consStatServ>";
// Expected in front of the envelope when the frame prepares it as UTF-8; the tests expect it to be
// absent when the body carries a Signature or the mime type is application/octet-stream.
const std::string kDeclaracao = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// Test service whose public fields are read by the Definir overrides on every Executar, so a test
// can change them between calls on the same object.
class ServicoTeste : public TDFeWebService {
public:
    using TDFeWebService::TDFeWebService;

    std::string url = "https://127.0.0.1:8443/ws/NfeStatusServico4";
    std::string servico = kNs;
    std::string action = kAction;
    std::string dados = kDados;
    std::string mensagemLog;
    std::string mensagemErro;
    // When set, these make TratarResposta or EncerrarServico throw std::runtime_error, so the
    // tests can see which error Executar reports.
    bool falharEmTratar = false;
    bool falharEmEncerrar = false;
    // Order of the overridden steps that actually ran; preparation failures leave it empty.
    std::vector<std::string> passos;

    std::string NomeClasse() const override { return "TNFeStatusServicoTeste"; }
    // These setters expose the protected FP fields so tests can set the file names, SOAP header
    // element and content type.
    void SetArqEnv(const std::string &v) { FPArqEnv = v; }
    void SetArqResp(const std::string &v) { FPArqResp = v; }
    void SetHeaderElement(const std::string &v) { FPHeaderElement = v; }
    void SetMimeType(const std::string &v) { FPMimeType = v; }
    using TDFeWebService::AssinarDadosMsg;
    using TDFeWebService::ChecarRespostaVazia;

protected:
    void DefinirURL() override {
        FPURL = url;
        FPVersaoServico = "4.00";
    }
    void DefinirServicoEAction() override {
        FPServico = servico;
        FPSoapAction = action;
    }
    void DefinirDadosMsg() override { FPDadosMsg = dados; }
    std::string GerarVersaoDadosSoap() override { return "<versaoDados>4.00</versaoDados>"; }
    // Copies the raw reply into FPRetWS and returns true only if it contains cStat 107; Executar's
    // result follows it, so an empty reply yields false.
    bool TratarResposta() override {
        passos.push_back("TratarResposta");
        if (falharEmTratar)
            throw std::runtime_error("resposta ilegível");
        FPRetWS = FPRetornoWS;
        return FPRetornoWS.find("<cStat>107</cStat>") != std::string::npos;
    }
    void EncerrarServico() override {
        passos.push_back("EncerrarServico");
        if (falharEmEncerrar)
            throw std::runtime_error("falha ao encerrar");
    }
    std::string MontarMensagemLog() override { return mensagemLog; }
    // The tests expect this text, when non-empty, to be put in front of the exception message with
    // "\r\n"; when it is empty, only the exception message remains.
    std::string MontarMensagemErro(const std::exception &) override { return mensagemErro; }
};

// Captures what the frame shows to the user, in order.
class InterfaceGravada : public DFeUserInterface {
public:
    std::vector<std::string> mensagens;
    void ExibirMensagem(const std::string &texto) override { mensagens.push_back(texto); }
};

// One record per OnTransmit call, holding exactly the arguments the frame passed.
struct Transmissao {
    std::string dados, url, action, mime;
};

class WebServiceFrame : public ::testing::Test {
protected:
    WebServiceFrame() {
        dfe.SetRelogio(relogio);
        dfe.Configuracoes().Arquivos().SetPathSalvar(pasta.caminho().string());
        // General saving is off by default, so no files are written unless a test switches it on.
        dfe.Configuracoes().Geral().Salvar = false;
        // Every log line is kept; a line counts as handled only when tratarErros is set and it
        // begins with "ERRO: " (rfind at position 0 tests the prefix), which the tests expect to
        // turn a throw into a false return.
        dfe.OnGerarLog = [this](const std::string &linha, bool &tratado) {
            log.push_back(linha);
            tratado = tratarErros && linha.rfind("ERRO: ", 0) == 0;
        };
        dfe.OnTransmit = [this](const std::string &dados, const std::string &url,
                                const std::string &action, const std::string &mime,
                                std::string &resposta, int &http, int &interno) {
            enviados.push_back({dados, url, action, mime});
            // Each call consumes one pending failure: it sets the internal code and HTTP 0 and
            // leaves the reply untouched. For example, falhas = 2 makes the first two sends fail
            // and a third succeed.
            if (falhas > 0) {
                --falhas;
                interno = codigoFalha;
                http = 0;
                return;
            }
            resposta = "<retConsStatServ><cStat>107</cStat></retConsStatServ>";
            http = 200;
        };
    }

    // Builds the SOAP 1.2 envelope the frame should produce; an empty header argument yields an
    // envelope without soap12:Header.
    std::string envelope(const std::string &cabecalho, const std::string &dados) const {
        return "<soap12:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
               "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
               "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\">" +
               cabecalho + "<soap12:Body><nfeDadosMsg xmlns=\"" + kNs + "\">" + dados +
               "</nfeDadosMsg></soap12:Body></soap12:Envelope>";
    }
    // Header with cUF 35 and the versaoDados element that ServicoTeste's GerarVersaoDadosSoap
    // returns.
    std::string cabecalhoPadrao() const {
        return "<soap12:Header><nfeCabecMsg xmlns=\"" + kNs +
               "\"><cUF>35</cUF><versaoDados>4.00</versaoDados></nfeCabecMsg></soap12:Header>";
    }

    // The fixed time becomes the saved-file prefix "20250307102030-" and is the reference date for
    // the certificate expiry check.
    FixedClock relogio{EncodeDateTime(2025, 3, 7, 10, 20, 30)};
    PastaTemporaria pasta;
    ComponenteTeste dfe;
    ServicoTeste ws{dfe};
    std::vector<std::string> log;
    std::vector<Transmissao> enviados;
    bool tratarErros = false;
    // Number of transmissions that fail before the hook starts replying; codigoFalha is the
    // internal code reported for each of them, and the time-out test switches it to 10060.
    int falhas = 0;
    int codigoFalha = 12002;
};

// No mime type set means an empty one is passed to the transport; the first log line is "Inicio "
// followed by NomeClasse.
TEST_F(WebServiceFrame, EnvelopeWithHeaderIsSentAsUtf8) {
    EXPECT_TRUE(ws.Executar());
    ASSERT_EQ(enviados.size(), 1u);
    EXPECT_EQ(ws.EnvelopeSoap(), kDeclaracao + envelope(cabecalhoPadrao(), kDados));
    EXPECT_EQ(enviados[0].dados, kDeclaracao + envelope(cabecalhoPadrao(), kDados));
    EXPECT_EQ(enviados[0].url, "https://127.0.0.1:8443/ws/NfeStatusServico4");
    EXPECT_EQ(enviados[0].action, kAction);
    EXPECT_EQ(enviados[0].mime, "");
    EXPECT_EQ(ws.RetWS(), "<retConsStatServ><cStat>107</cStat></retConsStatServ>");
    EXPECT_EQ(ws.DadosMsg(), kDados);
    EXPECT_EQ(ws.passos, (std::vector<std::string>{"TratarResposta", "EncerrarServico"}));
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "Inicio TNFeStatusServicoTeste");
}

// An empty header element drops the header entirely, and an action of "*" is passed to the
// transport as an empty action.
TEST_F(WebServiceFrame, EnvelopeWithoutHeaderAndStarAction) {
    ws.SetHeaderElement("");
    ws.action = "*";
    ws.Executar();
    ASSERT_EQ(enviados.size(), 1u);
    EXPECT_EQ(enviados[0].dados, kDeclaracao + envelope("", kDados));
    EXPECT_EQ(enviados[0].action, "");
}

// Three runs on one object: a body with a Signature gets no declaration, soap+xml gets one, and
// octet-stream again gets none.
TEST_F(WebServiceFrame, Utf8PreparationDependsOnSignatureAndContentType) {
    ws.dados = "<envEvento><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"/></envEvento>";
    ws.Executar();
    EXPECT_EQ(enviados.back().dados, envelope(cabecalhoPadrao(), ws.dados));

    ws.dados = kDados;
    ws.SetMimeType("application/soap+xml");
    ws.Executar();
    EXPECT_EQ(enviados.back().dados, kDeclaracao + envelope(cabecalhoPadrao(), kDados));
    EXPECT_EQ(enviados.back().mime, "application/soap+xml");

    ws.SetMimeType("application/octet-stream");
    ws.Executar();
    EXPECT_EQ(enviados.back().dados, envelope(cabecalhoPadrao(), kDados));
}

// With both Salvar switches on, four files are written: the request body, the request envelope
// with a "-soap" suffix, and the same pair for the reply, each with the declaration added.
TEST_F(WebServiceFrame, RequestAndAnswerFilesFollowThePattern) {
    dfe.Configuracoes().Geral().Salvar = true;
    dfe.Configuracoes().WebServices().Salvar = true;
    ws.SetArqEnv("ped-sta");
    ws.SetArqResp("sta");
    ws.Executar();
    const std::string p = pasta.texto() + "20250307102030-";
    EXPECT_EQ(readFile(p + "ped-sta.xml"), kDeclaracao + kDados);
    EXPECT_EQ(readFile(p + "ped-sta-soap.xml"), kDeclaracao + envelope(cabecalhoPadrao(), kDados));
    EXPECT_EQ(readFile(p + "sta.xml"),
              kDeclaracao + "<retConsStatServ><cStat>107</cStat></retConsStatServ>");
    EXPECT_EQ(readFile(p + "sta-soap.xml"),
              kDeclaracao + "<retConsStatServ><cStat>107</cStat></retConsStatServ>");
}

// With only the general switch on, just the request body file appears; the envelope and reply
// files need WebServices().Salvar as well.
TEST_F(WebServiceFrame, OnlyTheSwitchedOnFilesAreWritten) {
    dfe.Configuracoes().Geral().Salvar = true;
    ws.SetArqEnv("ped-sta");
    ws.Executar();
    std::vector<std::string> nomes;
    for (const auto &e : fs::directory_iterator(pasta.caminho()))
        nomes.push_back(e.path().filename().string());
    EXPECT_EQ(nomes, (std::vector<std::string>{"20250307102030-ped-sta.xml"}));
}

// Each missing definition raises EOrvoDFeException naming the class; nothing is sent and neither
// TratarResposta nor EncerrarServico runs.
TEST_F(WebServiceFrame, PreparationMessages) {
    ws.action = "";
    try {
        ws.Executar();
        FAIL();
    } catch (const EOrvoDFeException &e) {
        EXPECT_STREQ(e.what(), "SoapAction não definido para: TNFeStatusServicoTeste");
    }
    EXPECT_TRUE(enviados.empty());
    EXPECT_TRUE(ws.passos.empty()); // no clean-up when preparation fails

    ws.action = kAction;
    ws.url = "";
    EXPECT_THROW(
        {
            try {
                ws.Executar();
            } catch (const EOrvoDFeException &e) {
                EXPECT_STREQ(e.what(), "URL não definida para: TNFeStatusServicoTeste");
                throw;
            }
        },
        EOrvoDFeException);
    ws.url = "https://x";
    ws.servico = "";
    EXPECT_THROW(
        {
            try {
                ws.Executar();
            } catch (const EOrvoDFeException &e) {
                EXPECT_STREQ(e.what(), "Servico não definido para: TNFeStatusServicoTeste");
                throw;
            }
        },
        EOrvoDFeException);

    // The bare base class has no DefinirURL, so Executar fails at once; the error is also logged
    // with the "ERRO: " prefix.
    TDFeWebService base(dfe);
    try {
        base.Executar();
        FAIL();
    } catch (const EOrvoDFeException &e) {
        EXPECT_STREQ(e.what(), "DefinirURL não implementado para: TDFeWebService");
    }
    EXPECT_EQ(log.back(), "ERRO: DefinirURL não implementado para: TDFeWebService");
}

// OnTransmitError is called once per failed send and asks for a retry only the first time, so
// there are two sends; the second failure surfaces as a plain "Erro ao Transmitir".
// EncerrarServico still runs, but TratarResposta does not.
TEST_F(WebServiceFrame, RetryWhileTheHookAsksThenTheSecondFailurePasses) {
    falhas = 2;
    int chamadas = 0;
    dfe.OnTransmitError = [&](int, int interno, const std::string &url, const std::string &,
                              const std::string &, bool &retentar, bool &) {
        EXPECT_EQ(interno, 12002);
        EXPECT_EQ(url, ws.url);
        retentar = ++chamadas == 1;
    };
    try {
        ws.Executar();
        FAIL();
    } catch (const EOrvoDFeExceptionTimeOut &) {
        FAIL() << "not a time-out";
    } catch (const EOrvoDFeException &e) {
        EXPECT_STREQ(e.what(), "Erro ao Transmitir");
    }
    EXPECT_EQ(enviados.size(), 2u);
    EXPECT_EQ(chamadas, 2);
    EXPECT_EQ(log.back(), "ERRO: Erro ao Transmitir");
    EXPECT_EQ(ws.passos, (std::vector<std::string>{"EncerrarServico"}));
}

// With code 10060 the frame raises EOrvoDFeExceptionTimeOut after the first send, even though the
// hook asks for a retry every time.
TEST_F(WebServiceFrame, SocketTimeOutBecomesTimeOutEvenWhenRetryIsAsked) {
    falhas = 5;
    codigoFalha = 10060;
    dfe.OnTransmitError = [](int, int, const std::string &, const std::string &,
                             const std::string &, bool &retentar, bool &) { retentar = true; };
    try {
        ws.Executar();
        FAIL();
    } catch (const EOrvoDFeExceptionTimeOut &e) {
        EXPECT_STREQ(e.what(), "Connection Time Out");
    }
    EXPECT_EQ(enviados.size(), 1u);
}

// Marking the transmit error as handled lets the call go on with an empty reply: TratarResposta
// runs and returns false, and ChecarRespostaVazia then rejects the empty RetornoWS.
TEST_F(WebServiceFrame, HandledTransmitErrorGoesOnWithAnEmptyReply) {
    falhas = 1;
    dfe.OnTransmitError = [](int, int, const std::string &, const std::string &,
                             const std::string &, bool &, bool &tratado) { tratado = true; };
    EXPECT_FALSE(ws.Executar());
    EXPECT_EQ(ws.RetornoWS(), "");
    EXPECT_EQ(ws.passos, (std::vector<std::string>{"TratarResposta", "EncerrarServico"}));
    EXPECT_THROW(
        {
            try {
                ws.ChecarRespostaVazia();
            } catch (const EOrvoDFeException &e) {
                EXPECT_STREQ(e.what(), "Erro ao obter resposta do webservice.");
                throw;
            }
        },
        EOrvoDFeException);
}

// The log hook handles the error, so Executar returns false instead of throwing.
TEST_F(WebServiceFrame, LogHookThatHandlesTheErrorMakesTheCallReturnFalse) {
    dfe.Configuracoes().Geral().Salvar = true;
    ws.SetArqEnv("ped-sta");
    ws.SetArqResp("sta");
    falhas = 1;
    tratarErros = true;
    EXPECT_FALSE(ws.Executar());
    EXPECT_EQ(log.back(), "ERRO: Erro ao Transmitir");
    // A failed transmission writes the request but no reply file.
    EXPECT_TRUE(fs::exists(pasta.texto() + "20250307102030-ped-sta.xml"));
    EXPECT_FALSE(fs::exists(pasta.texto() + "20250307102030-sta.xml"));
}

// A failing clean-up step is the call's error only when nothing else failed.
TEST_F(WebServiceFrame, CleanUpFailureNeverHidesTheErrorOnItsWay) {
    // The clean-up failure alone is the call's error and comes out as the original runtime_error.
    ws.falharEmEncerrar = true;
    try {
        ws.Executar();
        FAIL() << "the clean-up failure was lost";
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "falha ao encerrar");
    }

    // Once TratarResposta has failed, its wrapped error wins over the clean-up failure, yet
    // EncerrarServico is still called.
    ws.passos.clear();
    ws.falharEmTratar = true;
    ws.mensagemErro = "Falha no serviço";
    try {
        ws.Executar();
        FAIL();
    } catch (const EOrvoDFeException &e) {
        EXPECT_STREQ(e.what(), "Falha no serviço\r\nresposta ilegível");
    }
    EXPECT_EQ(ws.passos, (std::vector<std::string>{"TratarResposta", "EncerrarServico"}));
}

// A non-DFe exception from TratarResposta is rethrown as EOrvoDFeException, with the
// MontarMensagemErro text put in front and "\r\n" between the two.
TEST_F(WebServiceFrame, OtherExceptionsBecomeDFeExceptionsWithTheServiceText) {
    dfe.Configuracoes().Geral().Salvar = true;
    ws.SetArqResp("sta");
    ws.falharEmTratar = true;
    ws.mensagemErro = "Falha no serviço";
    try {
        ws.Executar();
        FAIL();
    } catch (const EOrvoDFeException &e) {
        EXPECT_STREQ(e.what(), "Falha no serviço\r\nresposta ilegível");
    }
    EXPECT_EQ(log.back(), "ERRO: Falha no serviço\r\nresposta ilegível");
    // The reply is still saved after a failing TratarResposta.
    EXPECT_TRUE(fs::exists(pasta.texto() + "20250307102030-sta.xml"));

    // With an empty service text only the original message is logged, and a handling log hook
    // again turns the throw into false.
    ws.mensagemErro = "";
    tratarErros = true;
    EXPECT_FALSE(ws.Executar());
    EXPECT_EQ(log.back(), "ERRO: resposta ilegível");
}

// The serial number is set and the expiry falls one day before the fixed clock date, so the call
// stops before sending and the message shows the date as dd/mm/yyyy.
TEST_F(WebServiceFrame, ExpiredCertificateStopsTheCallBeforeSending) {
    auto &cert = dfe.ConfNFe().Certificados();
    cert.SetNumeroSerie("1A2B");
    dfe.Fake().dataVenc = EncodeDateTime(2025, 3, 6, 23, 59, 59);
    try {
        ws.Executar();
        FAIL();
    } catch (const EOrvoDFeException &e) {
        EXPECT_STREQ(e.what(), "Data de Validade do Certificado já expirou: 06/03/2025");
    }
    EXPECT_TRUE(enviados.empty());

    // Turning off VerificarValidade skips the check, and an expiry after the clock date passes it.
    cert.VerificarValidade = false;
    EXPECT_TRUE(ws.Executar());
    EXPECT_EQ(enviados.size(), 1u);

    dfe.Fake().dataVenc = EncodeDate(2026, 1, 1);
    cert.VerificarValidade = true;
    EXPECT_TRUE(ws.Executar());
}

// With only a PFX URL configured, the certificate is never read (certLido stays 0), so even an
// expiry in 2020 does not block the call.
TEST_F(WebServiceFrame, CertificateFromUrlAloneIsNotChecked) {
    dfe.ConfNFe().Certificados().SetURLPFX("https://certs.example/c.pfx");
    dfe.Fake().dataVenc = EncodeDate(2020, 1, 1);
    EXPECT_TRUE(ws.Executar());
    EXPECT_EQ(dfe.Fake().certLido, 0);
}

// The reply message needs both a user interface and Visualizar: the first two runs show nothing,
// while the log receives the message on every run.
TEST_F(WebServiceFrame, ReplyLogIsShownOnlyWithVisualizarAndAUserInterface) {
    InterfaceGravada ui;
    ws.mensagemLog = "Status: 107";
    ws.Executar();
    dfe.SetInterfaceUsuario(&ui);
    ws.Executar();
    EXPECT_TRUE(ui.mensagens.empty());
    dfe.Configuracoes().WebServices().Visualizar = true;
    ws.Executar();
    EXPECT_EQ(ui.mensagens, (std::vector<std::string>{"Status: 107"}));
    EXPECT_EQ(log.back(), "Status: 107");
}

// Signing goes through the fake component and replaces DadosMsg with the signed result. A given
// error text is put in front of the signing error with "\r\n"; without one, only the signing error
// is logged.
TEST_F(WebServiceFrame, SigningGoesThroughTheFacade) {
    ws.AssinarDadosMsg("<evento/>", "evento", "infEvento");
    EXPECT_EQ(ws.DadosMsg(), "<assinado><evento/></assinado>");
    dfe.Fake().erroAssinar = "Certificado sem chave privada";
    try {
        ws.AssinarDadosMsg("<evento/>", "evento", "infEvento", "Erro ao assinar o evento");
        FAIL();
    } catch (const EOrvoDFeException &e) {
        EXPECT_STREQ(e.what(), "Erro ao assinar o evento\r\nCertificado sem chave privada");
    }
    EXPECT_THROW(ws.AssinarDadosMsg("<evento/>", "evento", "infEvento"), EOrvoDFeException);
    EXPECT_EQ(log.back(), "ERRO: Certificado sem chave privada");
}

// The writer options are taken from the NFe general settings, and the line break from the
// web-service settings.
TEST_F(WebServiceFrame, WriterOptionsAreCopiedFromTheConfiguration) {
    auto &geral = dfe.ConfNFe().Geral();
    geral.SetFormatoAlerta("%MSG%");
    geral.RetirarAcentos = false;
    geral.IdentarXML = true;
    dfe.Configuracoes().WebServices().QuebradeLinha = "#";
    TGeradorOpcoes gerador;
    ws.CopiarOpcoesParaGerador(gerador);
    EXPECT_EQ(gerador.FormatoAlerta, "%MSG%");
    EXPECT_FALSE(gerador.RetirarAcentos);
    EXPECT_TRUE(gerador.IdentarXML);
    EXPECT_EQ(gerador.QuebraLinha, "#");
    TOrvoXmlWriterOptions escritor;
    ws.CopiarOpcoesParaEscritorXml(escritor);
    EXPECT_EQ(escritor.FormatoAlerta, "%MSG%");
    EXPECT_EQ(escritor.QuebraLinha, "#");
    // Resets the process-wide time-zone setting to a default-constructed one so that later tests
    // start from it.
    setProcessTimeZoneConf(TTimeZoneConf{});
}

} // namespace
} // namespace orvo
