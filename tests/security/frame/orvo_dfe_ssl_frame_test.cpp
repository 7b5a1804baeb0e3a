/*
 * Runs the component over the real security facade it creates itself, rather than over a fake.
 * ComponenteReal passes no facade, so the base builds one. The tests check that settings made
 * through the configuration tree reach that facade, that a back-end the facade refuses leaves tree
 * and facade unchanged, and that the user-interface certificate picker comes and goes with the
 * interface. Further tests load test certificates: the save path gains the certificate's CNPJ, an
 * expired certificate stops Executar before any transmission, and a signed event is posted over
 * HTTPS to a shared loopback server that echoes the request back.
 */
#include "security/frame/frame_fakes.h"

#include "platform/exceptions.h"
#include "security/config/configuracoes_nfe.h"
#include "security/frame/dfe_webservice.h"
#include "security/frame/orvo_dfe.h"
#include "security/ssl_facade.h"
#include "support/loopback_https_server.h"
#include "support/test_certificates.h"

#include <cstdlib>

#include <gtest/gtest.h>

namespace orvo {
namespace {

using testing::PastaTemporaria;

// A component over the real facade it creates itself.
class ComponenteReal : public TOrvoDFe {
public:
    // A null facade makes the base create its own, which Fachada reaches through SSL().
    ComponenteReal()
        : TOrvoDFe([](TOrvoDFe &d) { return std::make_unique<TConfiguracoesNFe>(&d); },
                   "http://www.portalfiscal.inf.br/nfe", nullptr) {}
    TConfiguracoesNFe &ConfNFe() { return static_cast<TConfiguracoesNFe &>(Configuracoes()); }
    TDFeSSL &Fachada() { return *SSL().Fachada(); }
    std::string GetNomeModeloDFe() override { return "NFe"; }
};

TEST(OrvoDFeSSLFrame, TreeSettingsReachTheComponentsFacade) {
    ComponenteReal dfe;
    ASSERT_NE(dfe.SSL().Fachada(), nullptr);
    EXPECT_EQ(dfe.Fachada().NameSpaceURI, "http://www.portalfiscal.inf.br/nfe");
    auto &c = dfe.ConfNFe();
    // The serial number reaches the facade with its spaces removed and its letters in upper case.
    c.Certificados().SetNumeroSerie(" 9f 2b ");
    EXPECT_EQ(dfe.Fachada().NumeroSerie(), "9F2B");
    c.WebServices().SetProxyHost("proxy.local");
    c.WebServices().SetTimeOut(12000);
    c.WebServices().SetSSLType(TSSLType::LT_TLSv1_3);
    EXPECT_EQ(dfe.Fachada().ProxyHost, "proxy.local");
    EXPECT_EQ(dfe.Fachada().TimeOut, 12000);
    EXPECT_EQ(dfe.Fachada().SSLType, TSSLType::LT_TLSv1_3);
    c.WebServices().SetArquivoCA("/etc/orvo-nfe/ca-extra.pem");
    EXPECT_EQ(dfe.Fachada().ArquivoCA, "/etc/orvo-nfe/ca-extra.pem");

    // Choosing the library sets the crypto back-end on both the tree and the facade.
    c.Geral().SetSSLLib(TSSLLib::libOpenSSL);
    EXPECT_EQ(dfe.Fachada().SSLCryptLib(), TSSLCryptLib::cryOpenSSL);
    // The facade refuses the CAPICOM back-end: tree and facade keep theirs.
    EXPECT_THROW(c.Geral().SetSSLLib(TSSLLib::libCapicom), EOrvoDFeException);
    EXPECT_EQ(c.Geral().SSLLib(), TSSLLib::libOpenSSL);
    EXPECT_EQ(c.Geral().SSLCryptLib(), TSSLCryptLib::cryOpenSSL);
    EXPECT_EQ(dfe.Fachada().SSLCryptLib(), TSSLCryptLib::cryOpenSSL);
}

TEST(OrvoDFeSSLFrame, CertificatePickerGoesThroughTheUserInterface) {
    struct Interface : DFeUserInterface {
        std::string titulo;
        void ExibirMensagem(const std::string &) override {}
        std::optional<std::size_t>
        SelecionarCertificado(const certstore::CertificatePickerRequest &pedido) override {
            titulo = pedido.title;
            return 0;
        }
    } ui;
    ComponenteReal dfe;
    // There is no picker before an interface is set.
    EXPECT_FALSE(dfe.Fachada().certificatePicker());
    // Setting the interface installs a picker that forwards the request to SelecionarCertificado
    // and returns its choice; setting null removes it again.
    dfe.SetInterfaceUsuario(&ui);
    ASSERT_TRUE(dfe.Fachada().certificatePicker());
    certstore::CertificatePickerRequest pedido;
    pedido.title = "Selecione o certificado";
    // The test interface chooses index 0 and records the title it was shown.
    EXPECT_EQ(dfe.Fachada().certificatePicker()(pedido), std::optional<std::size_t>(0));
    EXPECT_EQ(ui.titulo, "Selecione o certificado");
    dfe.SetInterfaceUsuario(nullptr);
    EXPECT_FALSE(dfe.Fachada().certificatePicker());
}

TEST(OrvoDFeSSLFrame, PathLevelTakesTheLoadedCertificatesCNPJ) {
    const auto &cert = testing::testTaxpayerCertificate();
    ComponenteReal dfe;
    PastaTemporaria pasta;
    auto &c = dfe.ConfNFe();
    c.Geral().SetSSLLib(TSSLLib::libOpenSSL);
    c.Certificados().SetArquivoPFX(cert.pfx.string());
    c.Certificados().SetSenha(cert.password);
    // With separation by CNPJ on, GetPath appends the loaded certificate's CNPJ as a subfolder of
    // the given base.
    c.Arquivos().SepararPorCNPJ = true;
    EXPECT_EQ(c.Arquivos().GetPath(pasta.texto() + "base", ""),
              pasta.texto() + "base/11222333000181");
}

TEST(OrvoDFeSSLFrame, ExpiredCertificateOfTheFacadeStopsTheCall) {
    const auto &cert = testing::testExpiredCertificate();
    ComponenteReal dfe;
    auto &c = dfe.ConfNFe();
    c.Geral().SetSSLLib(TSSLLib::libOpenSSL);
    // The certificate is given as raw PFX bytes instead of a file.
    c.Certificados().SetDadosPFX(cert.pfxBytes());
    c.Certificados().SetSenha(cert.password);
    // Counts transmissions; it must stay at zero, because the expiry check stops the call first.
    int enviados = 0;
    dfe.OnTransmit = [&](const std::string &, const std::string &, const std::string &,
                         const std::string &, std::string &, int &, int &) { ++enviados; };

    // Minimal service; the test expects Executar to throw the expiry message and OnTransmit never
    // to run.
    struct Servico : TDFeWebService {
        using TDFeWebService::TDFeWebService;
        void DefinirURL() override { FPURL = "https://127.0.0.1/ws"; }
        void DefinirServicoEAction() override {
            FPServico = "urn:s";
            FPSoapAction = "*";
        }
        void DefinirDadosMsg() override { FPDadosMsg = "<a/>"; }
        std::string GerarVersaoDadosSoap() override { return {}; }
        bool TratarResposta() override { return true; }
    } ws(dfe);
    try {
        ws.Executar();
        FAIL();
    } catch (const EOrvoDFeException &e) {
        EXPECT_EQ(std::string(e.what()).rfind("Data de Validade do Certificado já expirou: ", 0),
                  0u)
            << e.what();
    }
    EXPECT_EQ(enviados, 0);
}

// The call of the frame over the component's own facade: the message signed
// by the XML-signature back-end and the envelope posted by the HTTPS one.
TEST(OrvoDFeSSLFrame, SignedMessageIsPostedThroughTheFacade) {
    // Proxy variables are removed from the environment so the loopback request goes straight to
    // the local server, not through a proxy the machine might define.
    for (const char *v : {"https_proxy", "HTTPS_PROXY", "http_proxy", "all_proxy", "ALL_PROXY",
                          "no_proxy", "NO_PROXY"})
        unsetenv(v);
    auto &servidor = testing::sharedLoopbackServer();
    const auto &cert = testing::testTaxpayerCertificate();
    ComponenteReal dfe;
    auto &c = dfe.ConfNFe();
    // This library choice selects the HTTP and XML-signature back-ends checked next. A signature
    // back-end the facade refuses throws and leaves the tree's choices as they were.
    c.Geral().SetSSLLib(TSSLLib::libWinCrypt);
    EXPECT_EQ(dfe.Fachada().SSLHttpLib(), TSSLHttpLib::httpWinHttp);
    EXPECT_EQ(dfe.Fachada().SSLXmlSignLib(), TSSLXmlSignLib::xsLibXml2);
    EXPECT_THROW(c.Geral().SetSSLXmlSignLib(TSSLXmlSignLib::xsXmlSec), EOrvoDFeException);
    EXPECT_EQ(c.Geral().SSLXmlSignLib(), TSSLXmlSignLib::xsLibXml2);
    EXPECT_EQ(c.Geral().SSLLib(), TSSLLib::libWinCrypt);

    c.Certificados().SetArquivoPFX(cert.pfx.string());
    c.Certificados().SetSenha(cert.password);
    c.WebServices().SetTimeOut(3000);
    // Set on the facade directly, so the client accepts the loopback server under the test root
    // CA.
    dfe.Fachada().ArquivoCA = testing::testRootCa().certPem.string();
    std::vector<std::string> antes;
    // Records the document name passed to the hook; the test expects exactly one call, for evento.
    dfe.SetOnAntesDeAssinar([&](std::string &, const std::string &doc, const std::string &,
                                const std::string &, const std::string &,
                                const std::string &) { antes.push_back(doc); });

    struct Servico : TDFeWebService {
        Servico(TOrvoDFe &dono, std::string url) : TDFeWebService(dono), url_(std::move(url)) {}
        void DefinirURL() override { FPURL = url_; }
        void DefinirServicoEAction() override {
            FPServico = "http://www.portalfiscal.inf.br/nfe/wsdl/NFeRecepcaoEvento4";
            FPSoapAction = FPServico + "/nfeRecepcaoEvento";
        }
        // The message is signed before sending; the last argument is the error text used if
        // signing fails.
        void DefinirDadosMsg() override {
            AssinarDadosMsg("<envEvento><evento><infEvento Id=\"ID1\">x</infEvento></evento>"
                            "</envEvento>",
                            "evento", "infEvento", "Falha na assinatura do evento");
        }
        std::string GerarVersaoDadosSoap() override { return "<versaoDados>1.00</versaoDados>"; }
        bool TratarResposta() override {
            FPRetWS = FPRetornoWS;
            return true;
        }
        std::string url_;
    } ws(dfe, servidor.url("/echo/ws"));

    EXPECT_TRUE(ws.Executar());
    EXPECT_EQ(antes, (std::vector<std::string>{"evento"}));
    // The signed message carries a signature value, which the facade then verifies against
    // infEvento.
    EXPECT_NE(ws.DadosMsg().find("<SignatureValue>"), std::string::npos);
    std::string erro;
    EXPECT_TRUE(dfe.Fachada().VerificarAssinatura(ws.DadosMsg(), erro, "infEvento")) << erro;
    // The echo holds the request as it arrived: the action and the envelope.
    EXPECT_EQ(ws.RetornoWS().rfind("POST /echo/ws\n", 0), 0u) << ws.RetornoWS();
    EXPECT_NE(ws.RetornoWS().find("nfeRecepcaoEvento"), std::string::npos);
    // The body is the last part of the echo, so the reply's tail must equal the envelope byte for
    // byte.
    EXPECT_EQ(ws.RetornoWS().substr(ws.RetornoWS().size() - ws.EnvelopeSoap().size()),
              ws.EnvelopeSoap());
    EXPECT_EQ(ws.EnvelopeSoap().rfind("<soap12:Envelope ", 0), 0u); // signed: no declaration
}

} // namespace
} // namespace orvo
