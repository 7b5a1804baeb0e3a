#include "security/frame/frame_fakes.h"

#include "platform/exceptions.h"
#include "security/configuracoes_nfe.h"
#include "security/dfe_webservice.h"
#include "security/orvo_dfe.h"
#include "security/ssl_facade.h"
#include "support/test_certificates.h"

#include <gtest/gtest.h>

namespace orvo {
namespace {

using testing_frame::PastaTemporaria;

// A component over the real facade it creates itself.
class ComponenteReal : public TOrvoDFe {
public:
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
    c.Certificados().SetNumeroSerie(" 9f 2b ");
    EXPECT_EQ(dfe.Fachada().NumeroSerie(), "9F2B");
    c.WebServices().SetProxyHost("proxy.local");
    c.WebServices().SetTimeOut(12000);
    c.WebServices().SetSSLType(TSSLType::LT_TLSv1_3);
    EXPECT_EQ(dfe.Fachada().ProxyHost, "proxy.local");
    EXPECT_EQ(dfe.Fachada().TimeOut, 12000);
    EXPECT_EQ(dfe.Fachada().SSLType, TSSLType::LT_TLSv1_3);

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
    EXPECT_FALSE(dfe.Fachada().certificatePicker());
    dfe.SetInterfaceUsuario(&ui);
    ASSERT_TRUE(dfe.Fachada().certificatePicker());
    certstore::CertificatePickerRequest pedido;
    pedido.title = "Selecione o certificado";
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
    c.Arquivos().SepararPorCNPJ = true;
    EXPECT_EQ(c.Arquivos().GetPath(pasta.texto() + "base", ""),
              pasta.texto() + "base/11222333000181");
}

TEST(OrvoDFeSSLFrame, ExpiredCertificateOfTheFacadeStopsTheCall) {
    const auto &cert = testing::testExpiredCertificate();
    ComponenteReal dfe;
    auto &c = dfe.ConfNFe();
    c.Geral().SetSSLLib(TSSLLib::libOpenSSL);
    c.Certificados().SetDadosPFX(cert.pfxBytes());
    c.Certificados().SetSenha(cert.password);
    int enviados = 0;
    dfe.OnTransmit = [&](const std::string &, const std::string &, const std::string &,
                         const std::string &, std::string &, int &, int &) { ++enviados; };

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

} // namespace
} // namespace orvo
