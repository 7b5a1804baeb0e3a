// The status request of a state served by SVRS, routed through the
// simulator's address table and posted with the security facade, comes back
// 107 from the simulated authority.

#include "security/frame/orvo_dfe.h"
#include "security/ssl_facade.h"
#include "support/security/security_test_support.h"
#include "support/simulator_fixture.h"
#include "support/test_certificates.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace orvo {
namespace {

// Status request for cUF 12 in tpAmb 2; the tests post it as is or with tpAmb changed.
const char *const kEnvelope =
    "<soap12:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body>"
    "<nfeDadosMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4\">"
    "<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb>"
    "<cUF>12</cUF><xServ>STATUS</xServ></consStatServ></nfeDadosMsg></soap12:Body>"
    "</soap12:Envelope>";

// Returns the text of the first <name>…</name> element, or an empty string if none; name goes into
// the pattern unescaped and a start tag with attributes does not match.
std::string field(const std::string &xml, const std::string &name) {
    std::smatch m;
    if (std::regex_search(xml, m, std::regex("<" + name + ">([^<]*)</" + name + ">")))
        return m[1];
    return {};
}

class StatusAgainstSimulator : public ::testing::Test {
protected:
    // Each facade uses OpenSSL for crypto and HTTP, the taxpayer PFX, and the test root CA as its
    // trust file so the simulator's server is accepted.
    std::unique_ptr<TDFeSSL> facade() {
        auto ssl = std::make_unique<TDFeSSL>();
        ssl->SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
        ssl->SetSSLHttpLib(TSSLHttpLib::httpOpenSSL);
        testing::usePfxFile(*ssl, testing::testTaxpayerCertificate());
        ssl->ArquivoCA = testing::testRootCa().certPem.string();
        ssl->TimeOut = 20000;
        return ssl;
    }

    // The address is resolved the way the component resolves it: a TOrvoDFe reads the simulator's
    // services table and looks up the AC homologação status service, version 4.0.
    std::string statusUrl(const testing::AuthoritySimulator &sim) {
        TOrvoDFe dfe;
        dfe.Configuracoes().Arquivos().SetIniServicos(sim.tablePath().string());
        return dfe.LerURLDeParams("NFe", "AC", TpcnTipoAmbiente::taHomologacao, "NfeStatusServico",
                                  4.0);
    }
};

TEST_F(StatusAgainstSimulator, AnswersInOperationThroughTheRoutedAddress) {
    testing::AuthoritySimulator sim;
    const std::string url = statusUrl(sim);
    // AC is expected to resolve to the NFe_SVRS_H entry of the simulator.
    EXPECT_EQ(url, sim.url("NFe_SVRS_H", "NfeStatusServico_4.00"));

    auto ssl = facade();
    const std::string reply =
        ssl->Enviar(kEnvelope, url,
                    "http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4/nfeStatusServicoNF",
                    "", "", true);
    EXPECT_EQ(ssl->HTTPResultCode(), 200);
    EXPECT_NE(reply.find("<soap:Envelope"), std::string::npos) << reply;
    EXPECT_NE(reply.find("<nfeResultMsg"), std::string::npos) << reply;
    EXPECT_EQ(field(reply, "cStat"), "107") << reply;
    EXPECT_EQ(field(reply, "cUF"), "12");
    // dhRecbto must be a local time with the -03:00 offset.
    EXPECT_TRUE(std::regex_match(field(reply, "dhRecbto"),
                                 std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d-03:00)")));
}

TEST_F(StatusAgainstSimulator, ProductionIsNeverServedAndAFaultReachesTheCaller) {
    testing::AuthoritySimulator sim;
    const std::string url = statusUrl(sim);
    auto ssl = facade();

    std::string production = kEnvelope;
    // Swaps "<tpAmb>2", 8 characters, for "<tpAmb>1", turning the request into a production one.
    production.replace(production.find("<tpAmb>2"), 8, "<tpAmb>1");
    // The simulator is expected to answer production with cStat 252 instead of serving it.
    EXPECT_EQ(field(ssl->Enviar(production, url, "", "", "", true), "cStat"), "252");

    // A fault armed for one call: that call answers 109, and the next one, with the fault used up,
    // answers 107 again.
    sim.fault("NfeStatusServico", "cstat", 1, "before", "\"cStat\":109");
    EXPECT_EQ(field(ssl->Enviar(kEnvelope, url, "", "", "", true), "cStat"), "109");
    EXPECT_EQ(field(ssl->Enviar(kEnvelope, url, "", "", "", true), "cStat"), "107");
}

TEST_F(StatusAgainstSimulator, SeedsSurviveARestartAndTheTableFollowsThePort) {
    testing::AuthoritySimulator sim;
    const std::string key = "43261211222333000181550010000000071123456783";
    // The seeds are checked after the restart below, in the simulator's state text.
    sim.seedInvoice(key, 100, "143260000000077", "dGVzdGU=");
    sim.seedCsc("11222333", 2, "CSC \"COM\" ASPAS");
    // A three-character key is rejected with std::runtime_error.
    EXPECT_THROW(sim.seedInvoice("123"), std::runtime_error);

    sim.restart();
    const std::string state = sim.state();
    EXPECT_NE(state.find("\"143260000000077\""), std::string::npos) << state;
    // The quotes of the seeded CSC show up escaped in the state text.
    EXPECT_NE(state.find(R"(CSC \"COM\" ASPAS)"), std::string::npos) << state;
    // After the restart the table is read again and must match the simulator's current address, so
    // a changed port follows.
    EXPECT_EQ(statusUrl(sim), sim.url("NFe_SVRS_H", "NfeStatusServico_4.00"));
    auto ssl = facade();
    EXPECT_EQ(field(ssl->Enviar(kEnvelope, statusUrl(sim), "", "", "", true), "cStat"), "107");
}

} // namespace
} // namespace orvo
