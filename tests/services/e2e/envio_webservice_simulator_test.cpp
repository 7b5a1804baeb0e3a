// The free-form send against the simulator's echo over TLS with the client
// certificate: the body comes back as sent whatever prefix the reply's
// envelope uses, an empty body is an error that shows the raw reply, and a
// missing address or action stops the call before anything is sent.

#include "platform/exceptions.h"
#include "services/orvo_nfe.h"
#include "services/webservices/web_services.h"
#include "support/services/services_support.h"
#include "support/simulator_fixture.h"
#include "support/test_certificates.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace orvo {
namespace {

namespace fs = std::filesystem;

// Serves as the SOAP action, and the first test also expects it as the xmlns of the nfeDadosMsg
// wrapper in RetWS() and as the value Servico() reports after the call.
constexpr const char *kAcao = "http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4";
// A status query whose versao attribute matches the "4.00" the first test expects from Versao()
// after the send.
const std::string kMensagem = "<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" "
                              "versao=\"4.00\"><tpAmb>2</tpAmb><cUF>35</cUF><xServ>STATUS"
                              "</xServ></consStatServ>";

class EnvioLivreNoSimulador : public ::testing::Test {
protected:
    // Uses OpenSSL for HTTP, trusts the test root CA so the simulator's certificate is accepted,
    // and targets homologation; each test then sets address, action and message itself.
    EnvioLivreNoSimulador() {
        auto &cfg = c.nfe.Configuracoes();
        cfg.Geral().SetSSLHttpLib(TSSLHttpLib::httpOpenSSL);
        cfg.WebServices().SetArquivoCA(testing::testRootCa().certPem.string());
        cfg.WebServices().SetTimeOut(20000);
        cfg.WebServices().Ambiente = TpcnTipoAmbiente::taHomologacao;
        // Saving on: this service has no file kinds, so nothing is written.
        cfg.Geral().Salvar = true;
        cfg.WebServices().Salvar = true;
        // Records every status the component reports, in order, so a test can compare the whole
        // sequence of one send; tests clear the vector before each send.
        c.nfe.OnStatusChange = [this] { estados.push_back(c.nfe.Status()); };
    }

    std::string Eco(const std::string &tipo) const {
        return "https://127.0.0.1:" + std::to_string(sim.port()) + "/_eco/" + tipo;
    }
    // The same service object is reused across loop iterations, so every case sets URL, action and
    // message again rather than relying on an earlier one.
    TNFeEnvioWebService &Servico() { return c.nfe.WebServices().EnvioWebService(); }

    testing::AuthoritySimulator sim;
    teste_servicos::ComponenteDeTeste c;
    std::vector<TStatusOrvoNFe> estados;
};

TEST_F(EnvioLivreNoSimulador, CorpoVoltaComoFoiComQualquerPrefixo) {
    for (const char *prefixo : {"soap", "env"}) {
        SCOPED_TRACE(prefixo);
        estados.clear();
        Servico().SetURLEnvio(Eco(prefixo));
        Servico().SetSoapActionEnvio(kAcao);
        Servico().SetXMLEnvio(kMensagem);
        // RetWS() holds only the body's content, the message wrapped in nfeDadosMsg, while
        // RetornoWS() keeps the raw envelope with whatever prefix the reply used.
        ASSERT_TRUE(Servico().Executar());
        EXPECT_EQ(Servico().RetWS(), std::string("<nfeDadosMsg xmlns=\"") + kAcao + "\">" +
                                         kMensagem + "</nfeDadosMsg>");
        EXPECT_NE(Servico().RetornoWS().find(std::string("<") + prefixo + ":Body>"),
                  std::string::npos);
        EXPECT_EQ(Servico().Versao(), "4.00");
        EXPECT_EQ(Servico().Servico(), kAcao);
        EXPECT_EQ(Servico().DadosMsg(), kMensagem);
        // Exactly one change into the sending state and one back to idle per send, nothing else.
        EXPECT_EQ(estados, (std::vector<TStatusOrvoNFe>{TStatusOrvoNFe::stEnvioWebService,
                                                        TStatusOrvoNFe::stIdle}));
    }
    // With saving switched on in the fixture, two sends still leave the save folder absent or
    // empty.
    const fs::path salvar = c.nfe.Configuracoes().Arquivos().PathSalvar();
    EXPECT_TRUE(!fs::exists(salvar) || fs::is_empty(salvar));
}

TEST_F(EnvioLivreNoSimulador, CorpoVazioMostraARespostaBruta) {
    Servico().SetURLEnvio(Eco("vazio"));
    Servico().SetSoapActionEnvio(kAcao);
    Servico().SetXMLEnvio(kMensagem);
    try {
        Servico().Executar();
        ADD_FAILURE() << "sem exceção";
    } catch (const EOrvoDFeException &e) {
        const std::string mensagem = e.what();
        // rfind with position 0 only matches at the start, so this checks that the message begins
        // with the fixed text and its CRLF, with the raw reply following.
        EXPECT_EQ(mensagem.rfind("Erro ao obter resposta do webservice.\r\n", 0), 0u) << mensagem;
        EXPECT_NE(mensagem.find("<soap:Body></soap:Body>"), std::string::npos) << mensagem;
    }
    // The status returns to idle even though the call ended in an exception.
    EXPECT_EQ(c.nfe.Status(), TStatusOrvoNFe::stIdle);
}

TEST_F(EnvioLivreNoSimulador, SemEnderecoOuAcaoNadaEEnviado) {
    struct Caso {
        bool comURL;
        bool comAcao;
        const char *mensagem;
    };
    // Each case leaves out exactly one of address and action; the expected message names the
    // service class.
    const Caso casos[] = {
        {false, true, "URL não definida para: TNFeEnvioWebService"},
        {true, false, "Servico não definido para: TNFeEnvioWebService"},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.mensagem);
        estados.clear();
        // An empty string also clears whatever the previous case set.
        Servico().SetURLEnvio(caso.comURL ? Eco("soap") : "");
        Servico().SetSoapActionEnvio(caso.comAcao ? kAcao : "");
        Servico().SetXMLEnvio(kMensagem);
        try {
            Servico().Executar();
            ADD_FAILURE() << "sem exceção";
        } catch (const EOrvoDFeException &e) {
            EXPECT_EQ(std::string(e.what()), caso.mensagem);
        }
        // Nothing was sent: no raw reply is stored and no status change was reported.
        EXPECT_TRUE(Servico().RetornoWS().empty());
        EXPECT_TRUE(estados.empty());
    }
}

} // namespace
} // namespace orvo
