// Every HTTPS engine the settings can choose tells alike what became of a
// request: answered, never sent, or possibly delivered with its answer
// missing. The authority simulator plays the server and its faults; the
// loopback server sends an answer larger than any authority's.

#include "platform/http/http_exchange.h"
#include "security/ssl_facade.h"
#include "support/loopback_https_server.h"
#include "support/security/security_test_support.h"
#include "support/simulator_fixture.h"
#include "support/test_certificates.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <functional>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace orvo {
namespace {

// Same status request as in the simulator test, for cUF 43.
const char *const kEnvelope =
    "<soap12:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body>"
    "<nfeDadosMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4\">"
    "<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb>"
    "<cUF>43</cUF><xServ>STATUS</xServ></consStatServ></nfeDadosMsg></soap12:Body>"
    "</soap12:Envelope>";
const char *const kAction =
    "http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4/nfeStatusServicoNF";

// A loopback port nobody listens on.
int closedPort() {
    // Binding to port 0 lets the kernel pick a free loopback port; getsockname reads it back, and
    // closing the socket leaves nothing listening there.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

// Outcomes are compared by name so a failing EXPECT prints a readable word; values outside the
// enum give "?".
const char *nome(ResultadoTransporte r) {
    switch (r) {
    case ResultadoTransporte::Respondido:
        return "Respondido";
    case ResultadoTransporte::NaoEnviado:
        return "NaoEnviado";
    case ResultadoTransporte::SemResposta:
        return "SemResposta";
    }
    return "?";
}

// Parametrised by HTTP engine; all tests of the suite share one simulator, so every test clears
// its faults before arming new ones.
class TransportOutcome : public ::testing::TestWithParam<TSSLHttpLib> {
protected:
    static void SetUpTestSuite() { sim_ = new testing::AuthoritySimulator(); }
    static void TearDownTestSuite() {
        delete sim_;
        sim_ = nullptr;
    }

    std::unique_ptr<TDFeSSL> facade() const {
        auto ssl = std::make_unique<TDFeSSL>();
        // Crypto stays fixed while the engine under test comes from the parameter.
        ssl->SetSSLCryptLib(TSSLCryptLib::cryWinCrypt);
        ssl->SetSSLHttpLib(GetParam());
        testing::usePfxFile(*ssl, testing::testTaxpayerCertificate());
        ssl->ArquivoCA = testing::testRootCa().certPem.string();
        ssl->TimeOut = 20000;
        return ssl;
    }

    static std::string statusUrl() { return sim_->url("NFe_SVRS_H", "NfeStatusServico_4.00"); }

    // The outcome of one status post; `falhou` tells whether it raised.
    static ResultadoTransporte postar(TDFeSSL &ssl, const std::string &url, bool &falhou) {
        // Resultado is read even after an exception, so a failing send still reports what became
        // of it.
        falhou = false;
        try {
            ssl.Enviar(kEnvelope, url, kAction, "", "", true);
        } catch (const std::exception &) {
            falhou = true;
        }
        return ssl.Resultado();
    }

    static testing::AuthoritySimulator *sim_;
};

// Null outside the suite; SetUpTestSuite creates it and TearDownTestSuite deletes it.
testing::AuthoritySimulator *TransportOutcome::sim_ = nullptr;

TEST_P(TransportOutcome, EachFailureIsToldAsNotSentOrPossiblyDelivered) {
    using R = ResultadoTransporte;
    // Each case arms its faults and settings through preparar, posts to url and names the outcome
    // it expects.
    const struct {
        const char *caso;
        std::function<void(TDFeSSL &)> preparar; // faults and settings
        std::string url;
        R esperado;
    } casos[] = {
        {"answered", [](TDFeSSL &) {}, statusUrl(), R::Respondido},
        {"nobody listening", [](TDFeSSL &) {},
         "https://127.0.0.1:" + std::to_string(closedPort()) + "/NFe_SVRS_H/x", R::NaoEnviado},
        {"name not resolved", [](TDFeSSL &) {}, "https://nao-existe.invalid/ws", R::NaoEnviado},
        {"server not trusted", [](TDFeSSL &ssl) { ssl.ArquivoCA.clear(); }, statusUrl(),
         R::NaoEnviado},
        {"reset after processing",
         [](TDFeSSL &) { sim_->fault("NfeStatusServico", "reset", 1, "after"); }, statusUrl(),
         R::SemResposta},
        {"reset before processing",
         [](TDFeSSL &) { sim_->fault("NfeStatusServico", "reset", 1, "before"); }, statusUrl(),
         R::SemResposta},
        {"closed after processing",
         [](TDFeSSL &) { sim_->fault("NfeStatusServico", "drop", 1, "after"); }, statusUrl(),
         R::SemResposta},
        {"HTTP 500", [](TDFeSSL &) { sim_->fault("NfeStatusServico", "http500"); }, statusUrl(),
         R::SemResposta},
        {"answer later than the time-out",
         [](TDFeSSL &ssl) {
             // The 3000 time-out is shorter than the 6-second delay armed for the answer, so the
             // answer arrives too late.
             ssl.TimeOut = 3000;
             sim_->fault("NfeStatusServico", "delay", 1, "after", "\"seconds\":6");
         },
         statusUrl(), R::SemResposta},
        {"given up by the send thread",
         [](TDFeSSL &ssl) {
             // Same delay, but the send runs on a thread that gives up at the time-out.
             ssl.TimeOut = 3000;
             ssl.TimeOutPorThread = true;
             sim_->fault("NfeStatusServico", "delay", 1, "after", "\"seconds\":6");
         },
         statusUrl(), R::SemResposta},
        {"answer past the largest an authority sends", [](TDFeSSL &) {},
         testing::sharedLoopbackServer().url("/grande/" +
                                             std::to_string(4 * http::kMaxResponseBody)),
         R::SemResposta},
    };
    for (const auto &c : casos) {
        // Faults are cleared first so one case's fault cannot reach the next, and each case gets a
        // fresh facade.
        sim_->clearFaults();
        auto ssl = facade();
        c.preparar(*ssl);
        bool falhou = false;
        const R obtido = postar(*ssl, c.url, falhou);
        EXPECT_EQ(nome(obtido), std::string(nome(c.esperado))) << c.caso;
        // The SOAP-object transport hands any body over as the reply, a
        // fault of status 500 included; the outcome still tells.
        const bool corpoEntregue =
            GetParam() == TSSLHttpLib::httpIndy && std::string(c.caso) == "HTTP 500";
        // Every outcome other than Respondido must raise, except the Indy engine on HTTP 500,
        // which delivers the body as the reply.
        EXPECT_EQ(falhou, c.esperado != R::Respondido && !corpoEntregue) << c.caso;
    }
}

TEST_P(TransportOutcome, AnEmptyOrCutAnswerIsAnAnswerForTheTransport) {
    // The transport got a 200; judging the content is the service's part.
    for (const char *falha : {"empty", "truncated", "not-xml"}) {
        sim_->clearFaults();
        // Each fault yields a 200 answer whose body is empty, cut short or not XML.
        sim_->fault("NfeStatusServico", falha);
        auto ssl = facade();
        const std::string resposta = ssl->Enviar(kEnvelope, statusUrl(), kAction, "", "", false);
        EXPECT_EQ(nome(ssl->Resultado()), std::string("Respondido")) << falha;
        // No closing envelope in the reply, yet the outcome is still Respondido.
        EXPECT_EQ(resposta.find("</soap:Envelope>"), std::string::npos) << falha;
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, TransportOutcome,
                         ::testing::Values(TSSLHttpLib::httpWinHttp, TSSLHttpLib::httpWinINet,
                                           TSSLHttpLib::httpOpenSSL, TSSLHttpLib::httpIndy),
                         [](const ::testing::TestParamInfo<TSSLHttpLib> &info) {
                             // These names become the test name suffixes; any other value is named
                             // Outro.
                             switch (info.param) {
                             case TSSLHttpLib::httpWinHttp:
                                 return std::string("WinHttp");
                             case TSSLHttpLib::httpWinINet:
                                 return std::string("WinINet");
                             case TSSLHttpLib::httpOpenSSL:
                                 return std::string("OpenSSL");
                             case TSSLHttpLib::httpIndy:
                                 return std::string("Indy");
                             default:
                                 return std::string("Outro");
                             }
                         });

} // namespace
} // namespace orvo
