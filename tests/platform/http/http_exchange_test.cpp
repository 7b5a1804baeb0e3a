#include "platform/http/http_exchange.h"

#include "platform/util/scope_exit.h"
#include "support/loopback_https_server.h"
#include "support/run_command.h"
#include "support/test_certificates.h"

#include <curl/curl.h>
#include <openssl/x509_vfy.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

namespace orvo::http {
namespace {

using testing::LoopbackHttpsServer;
using testing::LoopbackServerOptions;
using testing::readTestFile;
using testing::testRootCa;
using testing::testServerCertificate;
using testing::testTaxpayerCertificate;
using Clock = std::chrono::steady_clock;

long long msSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

TEST(HttpExchangeErrors, CurlResultsMapToPlatformCodes) {
    struct Case {
        CURLcode curl;
        long verify;
        int expected;
    };
    const Case cases[] = {
        {CURLE_OK, 0, 0},
        {CURLE_OPERATION_TIMEDOUT, 0, 12002},
        {CURLE_COULDNT_RESOLVE_HOST, 0, 12007},
        {CURLE_COULDNT_RESOLVE_PROXY, 0, 12007},
        {CURLE_COULDNT_CONNECT, 0, 12029},
        {CURLE_RECV_ERROR, 0, 12030},
        {CURLE_SEND_ERROR, 0, 12030},
        {CURLE_GOT_NOTHING, 0, 12030},
        {CURLE_SSL_CONNECT_ERROR, 0, 12157},
        {CURLE_SSL_CERTPROBLEM, 0, 12186},
        {CURLE_PEER_FAILED_VERIFICATION, X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY, 12045},
        {CURLE_PEER_FAILED_VERIFICATION, X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT, 12045},
        {CURLE_PEER_FAILED_VERIFICATION, X509_V_ERR_CERT_HAS_EXPIRED, 12037},
        {CURLE_PEER_FAILED_VERIFICATION, X509_V_OK, 12038},
        {CURLE_PEER_FAILED_VERIFICATION, X509_V_ERR_UNSPECIFIED, 12038},
        {CURLE_PEER_FAILED_VERIFICATION, X509_V_ERR_CERT_REVOKED, 12175},
        {CURLE_UNSUPPORTED_PROTOCOL, 0, 12006},
        {CURLE_URL_MALFORMAT, 0, 12005},
    };
    for (const auto &c : cases)
        EXPECT_EQ(platformErrorFromCurl(c.curl, c.verify), c.expected)
            << "curl " << c.curl << " verify " << c.verify;
}

TEST(HttpExchangeErrors, PlatformTextsOnlyForCodesOutsideTheEngineTables) {
    EXPECT_EQ(platformErrorText(12017), "A operação foi cancelada");
    EXPECT_EQ(platformErrorText(12038),
              "O nome do certificado do servidor não confere com o nome do servidor");
    for (int code : {0, 12002, 12007, 12029, 12030, 12045, 12157, 12175, 12186, 99999})
        EXPECT_EQ(platformErrorText(code), "") << code;
}

std::map<std::string, std::string> *fakeEnv = nullptr;
std::string readFakeEnv(const char *name) {
    auto it = fakeEnv->find(name);
    return it == fakeEnv->end() ? std::string() : it->second;
}

TEST(HttpExchangeProxy, SystemProxyFromTheEnvironment) {
    struct Case {
        std::map<std::string, std::string> env;
        std::string url, hostAndPort, user, password;
    };
    const Case cases[] = {
        {{}, "https://sefaz.example/ws", "", "", ""},
        {{{"https_proxy", "http://proxy.lan:3128"}},
         "https://sefaz.example/ws",
         "proxy.lan:3128",
         "",
         ""},
        {{{"HTTPS_PROXY", "proxy.lan:8080/"}},
         "https://sefaz.example/ws",
         "proxy.lan:8080",
         "",
         ""},
        {{{"https_proxy", "http://ana:p%40ss@proxy.lan:3128"}},
         "https://sefaz.example",
         "proxy.lan:3128",
         "ana",
         "p@ss"},
        // http_proxy is not used for https, and https_proxy not for http
        {{{"http_proxy", "http://p1:1"}}, "https://sefaz.example", "", "", ""},
        {{{"https_proxy", "http://p1:1"}}, "http://sefaz.example", "", "", ""},
        {{{"http_proxy", "http://p1:1"}}, "http://sefaz.example", "p1:1", "", ""},
        {{{"all_proxy", "p2:2"}}, "https://sefaz.example", "p2:2", "", ""},
        // no_proxy: exact host, domain suffix, leading dot, wildcard
        {{{"https_proxy", "p:1"}, {"no_proxy", "127.0.0.1,localhost"}},
         "https://127.0.0.1:8443/x",
         "",
         "",
         ""},
        {{{"https_proxy", "p:1"}, {"no_proxy", "example"}}, "https://sefaz.example/x", "", "", ""},
        {{{"https_proxy", "p:1"}, {"NO_PROXY", ".example"}}, "https://sefaz.example/x", "", "", ""},
        {{{"https_proxy", "p:1"}, {"no_proxy", "ample"}}, "https://sefaz.example/x", "p:1", "", ""},
        {{{"https_proxy", "p:1"}, {"no_proxy", "*"}}, "https://sefaz.example/x", "", "", ""},
    };
    for (const auto &c : cases) {
        auto env = c.env;
        fakeEnv = &env;
        const auto got = systemProxyFor(c.url, readFakeEnv);
        EXPECT_EQ(got.hostAndPort, c.hostAndPort) << c.url;
        EXPECT_EQ(got.user, c.user) << c.url;
        EXPECT_EQ(got.password, c.password) << c.url;
    }
    fakeEnv = nullptr;
}

TEST(HttpExchangeTrust, ReadsTheCertificateFolderAndPemBundles) {
    const std::string folder = ORVO_SOURCE_DIR "/certs";
    // The ICP-Brasil folder installed by scripts/setup holds hundreds of
    // certificates, PEM and DER mixed.
    EXPECT_GT(trustCertificateCount(folder), 100u);
    EXPECT_EQ(trustCertificateCount(testRootCa().certPem.string()), 1u);
    EXPECT_EQ(trustCertificateCount("/nonexistent/orvo"), 0u);
}

TEST(HttpExchangeTrust, TheBundleBesideTheExecutableIsFoundByDefault) {
    // The build copies certs/ beside the executables.
    const auto beside = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "certs";
    const auto folders = defaultTrustFolders();
    EXPECT_NE(std::find(folders.begin(), folders.end(), beside.string()), folders.end());
}

class HttpExchangeLoopback : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        LoopbackServerOptions options;
        options.certFile = testServerCertificate().certPem.string();
        options.keyFile = testServerCertificate().keyPem.string();
        options.caFile = testRootCa().certPem.string();
        options.proxyAuth = "ana:s3nha";
        try {
            server_ = new LoopbackHttpsServer(options);
        } catch (const std::exception &e) {
            startError_ = e.what();
        }
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        // A server that does not start fails every test (never a silent skip).
        ASSERT_NE(server_, nullptr) << startError_;
        for (const char *v : {"https_proxy", "HTTPS_PROXY", "http_proxy", "all_proxy", "ALL_PROXY",
                              "no_proxy", "NO_PROXY"})
            unsetenv(v);
    }

    HttpRequest request(const std::string &path) const {
        HttpRequest r;
        r.url = server_->url(path);
        r.caFile = testRootCa().certPem.string();
        r.clientCertificate.certificatePem = readTestFile(testTaxpayerCertificate().certPem);
        r.clientCertificate.privateKeyPem = readTestFile(testTaxpayerCertificate().keyPem);
        r.timeOuts = {0, 8000, 8000, 8000};
        return r;
    }

    static LoopbackHttpsServer *server_;
    static std::string startError_;
};
LoopbackHttpsServer *HttpExchangeLoopback::server_ = nullptr;
std::string HttpExchangeLoopback::startError_;

TEST_F(HttpExchangeLoopback, PostSendsExactlyTheComposedHeadersAndBody) {
    HttpExchange ex;
    auto r = request("/echo/ws");
    r.method = "POST";
    r.body = "<env>á</env>";
    r.userAgent = "Teste Orvo/1.0";
    r.headerLines = {"Host: 127.0.0.1:" + std::to_string(server_->port()),
                     "Content-Type: application/soap+xml; charset=utf-8",
                     "SOAPAction: \"urn:acao\""};
    const auto resp = ex.perform(r);
    ASSERT_TRUE(resp.ok()) << resp.errorCode << " " << resp.errorDetail;
    EXPECT_EQ(resp.status, 200);
    EXPECT_EQ(resp.statusText, "OK");
    ASSERT_FALSE(resp.headerLines.empty());
    EXPECT_EQ(resp.headerLines[0], "HTTP/1.1 200 OK");
    EXPECT_NE(std::find(resp.headerLines.begin(), resp.headerLines.end(), "Connection: close"),
              resp.headerLines.end());
    const auto &body = resp.body;
    EXPECT_EQ(body.rfind("POST /echo/ws\n", 0), 0u) << body;
    EXPECT_NE(body.find("Content-Type: application/soap+xml; charset=utf-8\n"), std::string::npos);
    EXPECT_NE(body.find("SOAPAction: \"urn:acao\"\n"), std::string::npos);
    EXPECT_NE(body.find("User-Agent: Teste Orvo/1.0\n"), std::string::npos);
    EXPECT_NE(body.find("Content-Length: 13\n"), std::string::npos);
    EXPECT_EQ(body.find("Accept:"), std::string::npos);
    EXPECT_EQ(body.find("Expect:"), std::string::npos);
    EXPECT_EQ(body.substr(body.size() - 13), "<env>á</env>");
}

TEST_F(HttpExchangeLoopback, GetWithoutContentTypeSendsNone) {
    HttpExchange ex;
    const auto resp = ex.perform(request("/echo"));
    ASSERT_TRUE(resp.ok()) << resp.errorDetail;
    EXPECT_EQ(resp.body.rfind("GET /echo\n", 0), 0u);
    EXPECT_EQ(resp.body.find("Content-Type"), std::string::npos);
}

TEST_F(HttpExchangeLoopback, ClientCertificatePemOrPkcs12IsPresentedAndRequired) {
    const auto &taxpayer = testTaxpayerCertificate();
    HttpExchange ex;
    auto pem = ex.perform(request("/peer"));
    ASSERT_TRUE(pem.ok()) << pem.errorDetail;
    EXPECT_NE(pem.body.find("commonName=EMPRESA TESTE LTDA:11222333000181\n"), std::string::npos)
        << pem.body;

    auto r = request("/peer");
    r.clientCertificate = {};
    r.clientCertificate.pkcs12 = taxpayer.pfxBytes();
    r.clientCertificate.pkcs12Password = taxpayer.password;
    const auto p12 = ex.perform(r);
    ASSERT_TRUE(p12.ok()) << p12.errorDetail;
    EXPECT_NE(p12.body.find("commonName=EMPRESA TESTE LTDA:11222333000181\n"), std::string::npos);

    r.clientCertificate.pkcs12Password = "errada";
    const auto wrongPassword = ex.perform(r);
    EXPECT_EQ(wrongPassword.errorCode, 12186) << wrongPassword.errorDetail;

    // The same engine presents whichever container it is given next.
    const auto &person = testing::testPersonCertificate();
    r.clientCertificate.pkcs12 = person.pfxBytes();
    r.clientCertificate.pkcs12Password = person.password;
    const auto other = ex.perform(r);
    ASSERT_TRUE(other.ok()) << other.errorDetail;
    EXPECT_NE(other.body.find("commonName=FULANO DE TAL:52998224725\n"), std::string::npos)
        << other.body;
    r.clientCertificate.pkcs12 = taxpayer.pfxBytes();
    r.clientCertificate.pkcs12Password = taxpayer.password;
    const auto back = ex.perform(r);
    ASSERT_TRUE(back.ok()) << back.errorDetail;
    EXPECT_NE(back.body.find("commonName=EMPRESA TESTE LTDA:11222333000181\n"), std::string::npos);

    r.clientCertificate = {};
    const auto none = ex.perform(r);
    EXPECT_FALSE(none.ok());
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.body, "");
}

TEST_F(HttpExchangeLoopback, ServerIsVerifiedAgainstTheConfiguredTrust) {
    HttpExchange ex;
    auto r = request("/echo");
    r.caFile.clear(); // the test CA is in no trust store: an untrusted server
    const auto refused = ex.perform(r);
    EXPECT_EQ(refused.errorCode, 12045) << refused.errorDetail;
    EXPECT_EQ(refused.status, 0);
    EXPECT_EQ(refused.body, "");

    const std::string folder = (testing::testCertificatesDir() / "trust").string();
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(testRootCa().certPem, folder + "/test-ca.crt",
                               std::filesystem::copy_options::overwrite_existing);
    r.trustFolders = {ORVO_SOURCE_DIR "/certs", folder};
    // The source tree's certs/ carries no index and is read whole: slow
    // under the sanitizers on a busy machine, which is not what this checks.
    r.timeOuts = {0, 60000, 60000, 60000};
    const auto trusted = ex.perform(r);
    EXPECT_TRUE(trusted.ok()) << trusted.errorCode << " " << trusted.errorDetail;
}

TEST_F(HttpExchangeLoopback, ACaInCertsOfTheWorkingDirectoryIsNotTrusted) {
    // Whoever can write into the folder the program runs from must not be
    // able to make it trust a server of theirs.
    const auto here = testing::testCertificatesDir() / "pasta-de-trabalho";
    std::filesystem::create_directories(here / "certs");
    std::filesystem::copy_file(testRootCa().certPem, here / "certs" / "test-ca.crt",
                               std::filesystem::copy_options::overwrite_existing);
    const auto before = std::filesystem::current_path();
    std::filesystem::current_path(here);
    const auto back = scopeExit([&before] { std::filesystem::current_path(before); });

    const auto folders = defaultTrustFolders();
    for (const auto &folder : folders)
        EXPECT_NE(std::filesystem::weakly_canonical(folder),
                  std::filesystem::weakly_canonical(here / "certs"));
    HttpExchange ex;
    auto r = request("/echo");
    r.caFile.clear();
    r.trustFolders = folders;
    const auto refused = ex.perform(r);
    EXPECT_EQ(refused.errorCode, 12045) << refused.errorDetail;
    // The same CA named as the CA file is trusted.
    r.caFile = (here / "certs" / "test-ca.crt").string();
    EXPECT_TRUE(ex.perform(r).ok());
}

// A self-signed CA that signed nothing the loopback server presents.
std::string foreignCaPem() {
    const auto dir = testing::testCertificatesDir() / "foreign-ca";
    const auto crt = dir / "ca.crt";
    if (!std::filesystem::exists(crt)) {
        std::filesystem::create_directories(dir);
        const auto result = testing::runCommand(
            {"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
             (dir / "ca.key").string(), "-out", crt.string(), "-days", "2", "-subj",
             "/CN=AC ESTRANHA QUE NAO EMITIU O SERVIDOR DE TESTE"});
        EXPECT_EQ(result.exitCode, 0);
    }
    return readTestFile(crt);
}

TEST_F(HttpExchangeLoopback, AChangedCaSettingIsHonouredByTheSameEngine) {
    const std::string foreign = (testing::testCertificatesDir() / "foreign-ca" / "ca.crt").string();
    foreignCaPem();
    HttpExchange ex;
    auto r = request("/echo");
    // Another CA file: the server is no longer trusted; back again: it is.
    const std::pair<std::string, int> settings[] = {
        {testRootCa().certPem.string(), 0},
        {foreign, 12045},
        {testRootCa().certPem.string(), 0},
        {"", 12045},
    };
    for (const auto &[caFile, expected] : settings) {
        r.caFile = caFile;
        const auto resp = ex.perform(r);
        EXPECT_EQ(resp.errorCode, expected) << caFile << ": " << resp.errorDetail;
        EXPECT_EQ(resp.status, expected == 0 ? 200 : 0) << caFile;
    }
}

TEST_F(HttpExchangeLoopback, ACaFileRewrittenInPlaceIsReadAgain) {
    const std::string foreign = foreignCaPem();
    const std::string trusted = readTestFile(testRootCa().certPem);
    const auto path = testing::testCertificatesDir() / "rewritten-ca" / "ca.pem";
    std::filesystem::create_directories(path.parent_path());
    auto write = [&path](const std::string &pem) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << pem;
    };
    HttpExchange ex;
    auto r = request("/echo");
    r.caFile = path.string();
    write(trusted);
    EXPECT_TRUE(ex.perform(r).ok());
    write(foreign);
    const auto refused = ex.perform(r);
    EXPECT_EQ(refused.errorCode, 12045) << refused.errorDetail;
    write(trusted);
    const auto again = ex.perform(r);
    EXPECT_TRUE(again.ok()) << again.errorDetail;
}

TEST_F(HttpExchangeLoopback, HostNameIsVerified) {
    // A certificate from the trusted CA, but for another host name.
    const auto dir = testing::testCertificatesDir() / "othername";
    std::filesystem::create_directories(dir);
    const auto key = (dir / "server.key").string(), csr = (dir / "server.csr").string(),
               crt = (dir / "server.crt").string(), ext = (dir / "server.ext").string();
    std::ofstream(ext) << "subjectAltName=DNS:sefaz.example\nextendedKeyUsage=serverAuth\n";
    ASSERT_EQ(testing::runCommand({"openssl", "req", "-newkey", "rsa:2048", "-nodes", "-keyout",
                                   key, "-out", csr, "-subj", "/CN=sefaz.example"})
                  .exitCode,
              0);
    ASSERT_EQ(
        testing::runCommand({"openssl", "x509", "-req", "-in", csr, "-CA",
                             testRootCa().certPem.string(), "-CAkey", testRootCa().keyPem.string(),
                             "-set_serial", "4242", "-out", crt, "-days", "2", "-extfile", ext})
            .exitCode,
        0);
    LoopbackServerOptions options;
    options.certFile = crt;
    options.keyFile = key;
    options.caFile = testRootCa().certPem.string();
    LoopbackHttpsServer other(options);
    HttpExchange ex;
    auto r = request("/echo");
    r.url = other.url("/echo");
    const auto resp = ex.perform(r);
    EXPECT_EQ(resp.errorCode, 12038) << resp.errorDetail;
    EXPECT_EQ(resp.status, 0);
}

TEST_F(HttpExchangeLoopback, TlsRangeChoosesTheProtocol) {
    HttpExchange ex;
    const std::pair<TlsRange, std::string> cases[] = {
        {TlsRange::Tls12Only, "TLSv1.2"},
        {TlsRange::Tls13Only, "TLSv1.3"},
        {TlsRange::Tls12To13, "TLSv1.3"},
    };
    for (const auto &[range, version] : cases) {
        auto r = request("/peer");
        r.tls = range;
        const auto resp = ex.perform(r);
        ASSERT_TRUE(resp.ok()) << resp.errorDetail;
        EXPECT_EQ(resp.body.substr(resp.body.find('\n') + 1), version);
    }
}

TEST_F(HttpExchangeLoopback, RedirectsAreReportedNotFollowed) {
    HttpExchange ex;
    const auto resp = ex.perform(request("/r/302/1"));
    ASSERT_TRUE(resp.ok());
    EXPECT_EQ(resp.status, 302);
    EXPECT_EQ(resp.statusText, "Found");
    EXPECT_NE(std::find(resp.headerLines.begin(), resp.headerLines.end(), "Location: /r/302/0"),
              resp.headerLines.end());
    EXPECT_EQ(resp.body, "hop 1");
}

// A reply past the limit is not read on: announced by its length, nothing of
// its body is read; sent without one, reading stops at the limit. Either way
// the request counts as sent, nothing of the body is kept, and the server
// is left with most of its body unsent. A reply within the limit is read
// whole.
TEST_F(HttpExchangeLoopback, AReplyPastTheLimitStopsBeingRead) {
    constexpr std::size_t kTotal = 4 * kMaxResponseBody;
    // What the server managed to send of its last large body, once it stops
    // changing.
    auto sentByServer = [this] {
        HttpExchange ex;
        long long last = -1;
        for (int i = 0; i < 50; ++i) {
            const auto stats = ex.perform(request("/stats"));
            const long long now = std::stoll(stats.body.substr(stats.body.find("grande=") + 7));
            if (now == last)
                return now;
            last = now;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return last;
    };
    for (const bool announced : {true, false}) {
        SCOPED_TRACE(announced ? "Content-Length" : "sem Content-Length");
        HttpExchange ex;
        auto r = request("/grande/" + std::to_string(kTotal) + (announced ? "/tamanho" : ""));
        r.method = "POST";
        r.body = "<consStatServ/>";
        const auto resp = ex.perform(r);
        EXPECT_EQ(resp.errorCode, errors::kResponseTooLarge) << resp.errorDetail;
        EXPECT_TRUE(resp.sent);
        EXPECT_EQ(resp.status, 200);
        EXPECT_TRUE(resp.body.empty());
        EXPECT_LT(sentByServer(), static_cast<long long>(kTotal / 2));
    }
    HttpExchange ex;
    const auto within = ex.perform(request("/grande/1000000"));
    ASSERT_TRUE(within.ok()) << within.errorCode << " " << within.errorDetail;
    EXPECT_EQ(within.body.size(), 1000000u);
}

TEST_F(HttpExchangeLoopback, SilentServerTripsTheReceiveTimeOut) {
    HttpExchange ex;
    auto r = request("/silent");
    // Connect and send time-outs generous enough for a loaded machine; the
    // receive time-out is the one under test.
    r.timeOuts = {0, 60000, 60000, 400};
    const auto start = Clock::now();
    const auto resp = ex.perform(r);
    const auto elapsed = msSince(start);
    EXPECT_EQ(resp.errorCode, 12002);
    EXPECT_TRUE(resp.sent); // the request went out; the reply never came
    EXPECT_GE(elapsed, 400);
    EXPECT_LT(elapsed, 30000); // the server stays silent for a minute
}

TEST_F(HttpExchangeLoopback, StalledUploadTripsTheSendTimeOut) {
    HttpExchange ex;
    auto r = request("/noread");
    r.method = "POST";
    r.body.assign(32 * 1024 * 1024, 'x'); // far more than the socket buffers hold
    r.timeOuts = {0, 60000, 400, 60000};
    const auto start = Clock::now();
    const auto resp = ex.perform(r);
    EXPECT_EQ(resp.errorCode, 12002) << resp.errorDetail;
    EXPECT_FALSE(resp.sent);
    EXPECT_LT(msSince(start), 30000); // the server never reads for a minute
}

TEST_F(HttpExchangeLoopback, SilentListenerTripsTheConnectTimeOut) {
    testing::SilentListener listener;
    HttpExchange ex;
    auto r = request("/echo");
    r.url = "https://127.0.0.1:" + std::to_string(listener.port()) + "/echo";
    r.timeOuts = {0, 300, 3000, 3000};
    const auto start = Clock::now();
    const auto resp = ex.perform(r);
    EXPECT_EQ(resp.errorCode, 12002);
    EXPECT_FALSE(resp.sent);
    EXPECT_LT(msSince(start), 30000); // the listener never speaks
}

TEST_F(HttpExchangeLoopback, AbortFromAnotherThreadEndsABlockedExchange) {
    HttpExchange ex;
    auto r = request("/silent");
    r.timeOuts = {0, 0, 0, 0}; // nothing but the abort can end it
    const auto start = Clock::now();
    std::thread aborter([&ex] {
        while (!ex.running())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ex.abort();
    });
    const auto resp = ex.perform(r);
    aborter.join();
    EXPECT_EQ(resp.errorCode, 12017);
    EXPECT_LT(msSince(start), 30000); // the server stays silent for a minute
    // The abort holds until it is cleared; then the engine works again.
    EXPECT_EQ(ex.perform(request("/echo")).errorCode, 12017);
    ex.clearAbort();
    EXPECT_TRUE(ex.perform(request("/echo")).ok());
}

TEST_F(HttpExchangeLoopback, NamedProxyWithCredentials) {
    HttpExchange ex;
    auto r = request("/stats");
    r.proxy.host = "127.0.0.1";
    r.proxy.port = std::to_string(server_->proxyPort());
    r.proxy.user = "ana";
    r.proxy.password = "s3nha";
    const auto resp = ex.perform(r);
    ASSERT_TRUE(resp.ok()) << resp.errorDetail;
    EXPECT_EQ(resp.status, 200);
    // "ana:s3nha" in Base64
    EXPECT_NE(resp.body.find("auth=Basic YW5hOnMzbmhh"), std::string::npos) << resp.body;

    r.proxy.password = "errada";
    const auto refused = ex.perform(r);
    EXPECT_FALSE(refused.ok() && refused.status == 200);

    // The bypass list sends the host straight to the server.
    r.proxy.bypass = "127.0.0.1";
    const auto direct = ex.perform(r);
    ASSERT_TRUE(direct.ok()) << direct.errorDetail;
    EXPECT_EQ(direct.status, 200);
}

TEST_F(HttpExchangeLoopback, SystemProxyFromTheEnvironmentIsUsed) {
    HttpExchange ex;
    const std::string proxy = "http://ana:s3nha@127.0.0.1:" + std::to_string(server_->proxyPort());
    setenv("https_proxy", proxy.c_str(), 1);
    const auto via = ex.perform(request("/stats"));
    ASSERT_TRUE(via.ok()) << via.errorDetail;
    EXPECT_NE(via.body.find("auth=Basic YW5hOnMzbmhh"), std::string::npos) << via.body;

    setenv("https_proxy", "http://127.0.0.1:1", 1); // nothing listens there
    EXPECT_EQ(ex.perform(request("/echo")).errorCode, 12029);
    setenv("no_proxy", "127.0.0.1", 1);
    EXPECT_TRUE(ex.perform(request("/echo")).ok());
    unsetenv("https_proxy");
    unsetenv("no_proxy");
}

TEST_F(HttpExchangeLoopback, HeaderLinesWithLineBreaksAreRefused) {
    HttpExchange ex;
    auto r = request("/echo");
    r.headerLines = {"SOAPAction: \"a\"\r\nX-Injected: 1"};
    const auto resp = ex.perform(r);
    EXPECT_FALSE(resp.ok());
    EXPECT_EQ(resp.status, 0);
}

} // namespace
} // namespace orvo::http
