#include "security/http/http_indy.h"
#include "security/http/http_open_ssl.h"
#include "security/http/http_settings.h"
#include "security/http/http_win_http.h"
#include "security/http/send_thread.h"
#include "security/ssl_facade.h"

#include "support/loopback_https_server.h"
#include "support/security/security_test_support.h"
#include "support/test_certificates.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

namespace orvo {
namespace {

using testing::dfeMessage;
using SteadyClock = std::chrono::steady_clock;

const std::string kSoapFault =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\">"
    "<soap:Body><soap:Fault><soap:Code><soap:Value>soap:Receiver</soap:Value></soap:Code>"
    "<soap:Reason><soap:Text xml:lang=\"pt\">Falha simulada</soap:Text></soap:Reason>"
    "</soap:Fault></soap:Body></soap:Envelope>";

// Polls a condition until it holds or a generous bound passes; the bound
// only turns a hang into a failure.
bool waitUntil(const std::function<bool()> &condition,
               std::chrono::seconds bound = std::chrono::seconds(30)) {
    const auto until = SteadyClock::now() + bound;
    while (!condition()) {
        if (SteadyClock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

template <typename T> bool isReady(std::future<T> &f) {
    return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// A clock whose monotonic reading moves only when the test sets it, and that
// counts how often it was read, so a test knows the code under test has seen
// a new reading.
class SteppedClock final : public Clock {
public:
    TDateTime Now() const override { return DefaultClock().Now(); }
    TDateTime UtcNow() const override { return DefaultClock().UtcNow(); }
    std::chrono::steady_clock::time_point SteadyNow() const override {
        std::lock_guard guard(mutex_);
        ++reads_;
        return start_ + offset_;
    }
    // Moves to `offset` past the start; returns the reads made until then.
    int Set(std::chrono::milliseconds offset) {
        std::lock_guard guard(mutex_);
        offset_ = offset;
        return reads_;
    }
    int Reads() const {
        std::lock_guard guard(mutex_);
        return reads_;
    }

private:
    mutable std::mutex mutex_;
    mutable int reads_ = 0;
    const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::chrono::milliseconds offset_{0};
};

// What a test sees of the exchanges of HeldBackend.
struct HeldExchanges {
    std::mutex mutex;
    std::condition_variable changed;
    int started = 0;
    int finished = 0;
    bool aborted = false;

    int Started() {
        std::lock_guard guard(mutex);
        return started;
    }
    int Finished() {
        std::lock_guard guard(mutex);
        return finished;
    }
    bool Aborted() {
        std::lock_guard guard(mutex);
        return aborted;
    }
};

// A back-end whose exchange holds until it is aborted; an abort that comes
// first cancels it as it starts, as the engines do. The hold is bounded only
// so that an abort that never arrives fails the test instead of hanging it.
class HeldBackend final : public TDFeSSLHttpClass {
public:
    HeldBackend(TDFeSSL &ssl, std::shared_ptr<HeldExchanges> exchanges)
        : TDFeSSLHttpClass(ssl), exchanges_(std::move(exchanges)) {}

    void Execute() override {
        PrepararRequisicao();
        std::unique_lock guard(exchanges_->mutex);
        ++exchanges_->started;
        exchanges_->changed.notify_all();
        exchanges_->changed.wait_for(guard, std::chrono::seconds(60),
                                     [this] { return exchanges_->aborted; });
        ++exchanges_->finished;
        FpInternalErrorCode = http::errors::kCancelled;
    }
    void Abortar() override {
        std::lock_guard guard(exchanges_->mutex);
        exchanges_->aborted = true;
        exchanges_->changed.notify_all();
    }
    std::unique_ptr<TDFeSSLHttpClass> NovaInstancia(TDFeSSL &ssl) const override {
        return std::make_unique<HeldBackend>(ssl, exchanges_);
    }

private:
    std::shared_ptr<HeldExchanges> exchanges_;
};

const std::string kTimeOutMessage = "Timeout - Não foi possível obter a resposta do servidor";

class HttpBackends : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char *v : {"https_proxy", "HTTPS_PROXY", "http_proxy", "all_proxy", "ALL_PROXY",
                              "no_proxy", "NO_PROXY"})
            unsetenv(v);
        server_ = &testing::sharedLoopbackServer();
    }

    // A facade as the live configuration sets it up, trusting the test CA.
    std::unique_ptr<TDFeSSL> Facade(TSSLHttpLib lib = TSSLHttpLib::httpWinHttp,
                                    const Clock &clock = DefaultClock()) {
        auto ssl = std::make_unique<TDFeSSL>(clock);
        ssl->SetSSLCryptLib(TSSLCryptLib::cryWinCrypt);
        ssl->SetSSLHttpLib(lib);
        testing::usePfxFile(*ssl, testing::testTaxpayerCertificate());
        ssl->ArquivoCA = testing::testRootCa().certPem.string();
        ssl->TimeOut = 60000; // only bounds a hang
        return ssl;
    }

    std::string Url(const std::string &path) const { return server_->url(path); }
    std::string HostLine() const { return "Host: 127.0.0.1:" + std::to_string(server_->port()); }

    testing::LoopbackHttpsServer *server_ = nullptr;
};

TEST_F(HttpBackends, LiveBackendPostsTheEnvelopeWithTheCallersHeaders) {
    auto ssl = Facade();
    const std::string envelope = "<soap12:Envelope>ç</soap12:Envelope>";
    const std::string reply =
        ssl->Enviar(envelope, Url("/echo/ws"), "urn:NfeStatusServico4", "", "Bearer abc", true);
    EXPECT_EQ(ssl->HTTPResultCode(), 200);
    EXPECT_EQ(ssl->InternalErrorCode(), 0);
    EXPECT_EQ(reply.rfind("POST /echo/ws\n" + HostLine() + "\n", 0), 0u) << reply;
    EXPECT_NE(reply.find("Authorization: Bearer abc\n"), std::string::npos);
    EXPECT_NE(reply.find("Content-Type: application/soap+xml; charset=utf-8; charset=utf-8\n"),
              std::string::npos);
    EXPECT_NE(reply.find("SOAPAction: \"urn:NfeStatusServico4\"\n"), std::string::npos);
    EXPECT_NE(reply.find("User-Agent: WinHTTP Orvo/1.0\n"), std::string::npos);
    EXPECT_EQ(reply.substr(reply.size() - envelope.size()), envelope);

    // The certificate went as client certificate.
    const std::string peer = ssl->Enviar("<x/>", Url("/peer"), "", "", "", true);
    EXPECT_NE(peer.find("EMPRESA TESTE LTDA:11222333000181"), std::string::npos) << peer;
}

TEST_F(HttpBackends, ClientCertificateGoesWithItsChain) {
    // A taxpayer certificate issued by an intermediate CA; the server trusts
    // the root only, so it needs the intermediate from the client.
    using testing::runCommand;
    const auto dir = testing::testCertificatesDir() / "chain";
    std::filesystem::create_directories(dir);
    const auto f = [&](const char *name) { return (dir / name).string(); };
    const auto root = testing::testRootCa();
    std::ofstream(f("ca.ext")) << "basicConstraints=critical,CA:TRUE\n"
                                  "keyUsage=critical,keyCertSign,cRLSign\n";
    std::ofstream(f("leaf.ext")) << "extendedKeyUsage=clientAuth\n";
    const std::vector<std::vector<std::string>> steps = {
        {"openssl", "req", "-newkey", "rsa:2048", "-nodes", "-keyout", f("inter.key"), "-out",
         f("inter.csr"), "-subj", "/CN=AC INTERMEDIARIA TESTE"},
        {"openssl", "x509", "-req", "-in", f("inter.csr"), "-CA", root.certPem.string(), "-CAkey",
         root.keyPem.string(), "-set_serial", "7001", "-days", "2", "-extfile", f("ca.ext"), "-out",
         f("inter.crt")},
        {"openssl", "req", "-newkey", "rsa:2048", "-nodes", "-keyout", f("leaf.key"), "-out",
         f("leaf.csr"), "-subj", "/CN=EMPRESA CADEIA LTDA:11222333000181"},
        {"openssl", "x509", "-req", "-in", f("leaf.csr"), "-CA", f("inter.crt"), "-CAkey",
         f("inter.key"), "-set_serial", "7002", "-days", "2", "-extfile", f("leaf.ext"), "-out",
         f("leaf.crt")},
        {"openssl", "pkcs12", "-export", "-in", f("leaf.crt"), "-inkey", f("leaf.key"), "-certfile",
         f("inter.crt"), "-out", f("leaf.pfx"), "-passout", "pass:1234"},
    };
    for (const auto &step : steps)
        ASSERT_EQ(runCommand(step).exitCode, 0) << step[1];

    // The leaf alone is refused...
    http::HttpExchange ex;
    http::HttpRequest alone;
    alone.url = Url("/peer");
    alone.caFile = root.certPem.string();
    alone.clientCertificate.certificatePem = testing::readTestFile(f("leaf.crt"));
    alone.clientCertificate.privateKeyPem = testing::readTestFile(f("leaf.key"));
    EXPECT_FALSE(ex.perform(alone).ok());

    // ...the facade sends it with its chain from the PKCS#12 data, also right
    // after another certificate went with its own, over either back-end.
    for (const TSSLHttpLib lib : {TSSLHttpLib::httpWinHttp, TSSLHttpLib::httpOpenSSL}) {
        auto ssl = Facade(lib);
        EXPECT_NE(ssl->Enviar("<x/>", Url("/peer"), "", "", "", true)
                      .find("EMPRESA TESTE LTDA:11222333000181"),
                  std::string::npos);
        ssl->SetArquivoPFX(f("leaf.pfx"));
        ssl->SetSenha("1234");
        EXPECT_NE(ssl->Enviar("<x/>", Url("/peer"), "", "", "", true)
                      .find("EMPRESA CADEIA LTDA:11222333000181"),
                  std::string::npos)
            << static_cast<int>(lib);
    }
}

TEST_F(HttpBackends, ServerErrorGivesTheInternalErrorMessage) {
    auto ssl = Facade();
    const std::string url = Url("/status/500");
    EXPECT_EQ(dfeMessage([&] { ssl->Enviar("<x/>", url, "urn:a", "", "", true); }),
              "Erro Interno: 0\r\nErro HTTP: 500\r\nURL: " + url + "\r\n\r\n" + kSoapFault);
    EXPECT_EQ(ssl->HTTPResultCode(), 500);
    // Without the status check the fault is the reply.
    EXPECT_EQ(ssl->Enviar("<x/>", url, "urn:a", "", "", false), kSoapFault);
}

TEST_F(HttpBackends, TransportFailuresCarryCodeAndText) {
    auto ssl = Facade();
    ssl->ArquivoCA.clear(); // the test CA is trusted nowhere else
    const std::string url = Url("/echo");
    EXPECT_EQ(dfeMessage([&] { ssl->Enviar("<x/>", url, "", "", "", true); }),
              "Erro Interno: 12045\r\nErro HTTP: 0\r\nURL: " + url +
                  "\r\nErro: 12045 - Certificado raiz não é confiável pelo provedor de "
                  "confiança\r\n");

    ssl->ArquivoCA = testing::testRootCa().certPem.string();
    ssl->SSLType = TSSLType::LT_TLSv1;
    EXPECT_EQ(dfeMessage([&] { ssl->Enviar("<x/>", url, "", "", "", true); }),
              "Erro Interno: 0\r\nErro HTTP: 0\r\nURL: " + url + "\r\nFalha ajustando SSL. " +
                  TlsLibraryVersion() + ", não suporta LT_TLSv1\r\n");

    // Without the client certificate the server refuses the handshake.
    ssl->SSLType = TSSLType::LT_TLSv1_2;
    ssl->UseCertificateHTTP = false;
    EXPECT_EQ(dfeMessage([&] { ssl->Enviar("<x/>", url, "", "", "", true); }),
              "Erro Interno: 12157\r\nErro HTTP: 0\r\nURL: " + url +
                  "\r\nErro: 12157 - Erro relacionado ao Canal Seguro\r\n");
}

TEST_F(HttpBackends, WinINetFlavourIgnoresTheTlsChoice) {
    auto ssl = Facade(TSSLHttpLib::httpWinINet);
    ssl->SSLType = TSSLType::LT_SSLv3;
    const std::string reply = ssl->Enviar("<x/>", Url("/echo"), "", "", "", true);
    EXPECT_NE(reply.find("User-Agent: WinINet Orvo/1.0\n"), std::string::npos) << reply;
    auto &backend = dynamic_cast<TDFeHttpWinHttp &>(ssl->SSLHttpClass());
    EXPECT_TRUE(backend.UsaWinINet());
}

TEST_F(HttpBackends, HttpGetLetsTheEngineMessagePass) {
    auto ssl = Facade();
    EXPECT_EQ(ssl->HTTPGet(Url("/echo/get")).rfind("GET /echo/get\n", 0), 0u);
    // One time-out for every phase: long enough for the handshake on a loaded
    // machine, so that it is the reply that times out.
    ssl->TimeOut = 4000;
    try {
        ssl->HTTPGet(Url("/silent"));
        FAIL() << "no time-out";
    } catch (const EOrvoWinReqResp &e) {
        EXPECT_EQ(std::string(e.what()),
                  "Falha ao Receber Resposta. Erro: 12002 - TimeOut de Requisição");
    }
    EXPECT_EQ(ssl->InternalErrorCode(), 12002);
}

TEST_F(HttpBackends, OpenSslTransportComposesItsOwnRequest) {
    auto ssl = Facade(TSSLHttpLib::httpOpenSSL);
    const std::string reply =
        ssl->Enviar("<x/>", Url("/echo/ws"), "urn:\"a\"", "text/xml", "Bearer z", true);
    // No port in the Host line, the action unescaped, no charset added.
    EXPECT_EQ(reply.rfind("POST /echo/ws\nHost: 127.0.0.1\n", 0), 0u) << reply;
    EXPECT_NE(reply.find("SOAPAction: \"urn:\"a\"\"\n"), std::string::npos);
    EXPECT_NE(reply.find("Content-Type: text/xml\n"), std::string::npos);
    EXPECT_NE(reply.find("Authorization: Bearer z\n"), std::string::npos);
    EXPECT_NE(reply.find("User-Agent: Synapse OpenSSL Orvo/1.0\n"), std::string::npos);

    // The PKCS#12 certificate is presented.
    EXPECT_NE(ssl->Enviar("<x/>", Url("/peer"), "", "", "", true)
                  .find("EMPRESA TESTE LTDA:11222333000181"),
              std::string::npos);

    // Without a SOAP action no SOAPAction line.
    EXPECT_EQ(ssl->Enviar("<x/>", Url("/echo"), "", "", "", true).find("SOAPAction"),
              std::string::npos);
}

TEST_F(HttpBackends, OpenSslTransportRefusesOldProtocolsAndReportsSocketCodes) {
    auto ssl = Facade(TSSLHttpLib::httpOpenSSL);
    ssl->SSLType = TSSLType::LT_SSLv2;
    const std::string url = Url("/echo");
    const std::string refusal = TlsLibraryVersion() + ", não suporta LT_SSLv2";
    EXPECT_EQ(dfeMessage([&] { ssl->HTTPGet(url); }), refusal);
    EXPECT_EQ(dfeMessage([&] { ssl->Enviar("<x/>", url, "", "", "", true); }),
              "Erro Interno: 0\r\nErro HTTP: 0\r\nURL: " + url + "\r\n" + refusal + "\r\n");

    ssl->SSLType = TSSLType::LT_all;
    ssl->TimeOut = 300;
    const auto start = SteadyClock::now();
    EXPECT_EQ(dfeMessage([&] {
                  ssl->Enviar("<x/>", Url("/silent"), "", "", "", true);
              }).rfind("Erro Interno: 10060\r\nErro HTTP: 0\r\n", 0),
              0u);
    EXPECT_EQ(ssl->InternalErrorCode(), 10060);
    // The server stays silent for a minute: the 300 ms time-out ended it.
    EXPECT_LT(SteadyClock::now() - start, std::chrono::seconds(30));
}

TEST_F(HttpBackends, SoapObjectTransportCountsAnyBodyAsSuccess) {
    auto ssl = Facade(TSSLHttpLib::httpIndy);
    EXPECT_EQ(ssl->Enviar("<x/>", Url("/status/500"), "urn:a", "", "", true), kSoapFault);
    EXPECT_EQ(ssl->HTTPResultCode(), 200);

    // A proxy host with an empty port goes to the transport followed by a colon.
    TDFeSSL plain;
    plain.UseCertificateHTTP = false;
    plain.ProxyHost = "proxy.lan";
    TDFeHttpIndy indy(plain);
    indy.URL = "https://h/ws";
    indy.PrepararRequisicao();
    EXPECT_EQ(indy.ProxyTransporte(), "proxy.lan:");
    plain.ProxyPort = "3128";
    indy.PrepararRequisicao();
    EXPECT_EQ(indy.ProxyTransporte(), "proxy.lan:3128");
}

TEST_F(HttpBackends, ProxySettingsReachTheEngine) {
    auto ssl = Facade();
    ssl->ProxyHost = "127.0.0.1";
    ssl->ProxyPort = std::to_string(server_->proxyPort());
    ssl->ProxyUser = "ana";
    ssl->ProxyPass = "s3nha";
    EXPECT_NE(ssl->Enviar("<x/>", Url("/stats"), "", "", "", true).find("auth=Basic YW5hOnMzbmhh"),
              std::string::npos);
    ssl->ProxyPass = "errada";
    EXPECT_NE(dfeMessage([&] {
                  ssl->Enviar("<x/>", Url("/stats"), "", "", "", true);
              }).rfind("Erro Interno: ", 0),
              std::string::npos);
}

// --- the send thread --------------------------------------------------------

TEST_F(HttpBackends, ThreadedSendCarriesTheCallersHeadersAndChoice) {
    auto ssl = Facade();
    ssl->TimeOutPorThread = true;
    ssl->TimeOut = 60000; // only bounds a hang: these exchanges all end
    const std::string reply = ssl->Enviar("<x/>", Url("/echo"), "urn:a", "", "Bearer t", true);
    EXPECT_NE(reply.find("Authorization: Bearer t\n"), std::string::npos) << reply;
    EXPECT_EQ(ssl->HTTPResultCode(), 200);
    // The caller's choice about the status check holds in the thread too.
    EXPECT_EQ(ssl->Enviar("<x/>", Url("/status/500"), "", "", "", false), kSoapFault);
    EXPECT_EQ(ssl->HTTPResultCode(), 500);
    EXPECT_EQ(dfeMessage([&] {
                  ssl->Enviar("<x/>", Url("/status/500"), "", "", "", true);
              }).rfind("Erro na thread de envio: Erro Interno: 0\r\nErro HTTP: 500\r\n", 0),
              0u);
}

// The facade waits for the thread whole seconds of TimeOut on its clock:
// still waiting just before the deadline, given up just after it; below one
// second it gives up as soon as the clock moves at all.
TEST(ThreadedSendDeadline, CountsWholeSecondsOfTheFacadeClock) {
    using std::chrono::milliseconds;
    struct Case {
        int timeOut;
        std::optional<milliseconds> stillWaitingAt;
        milliseconds givenUpAt;
    };
    for (const Case &c : {Case{60500, milliseconds(59999), milliseconds(60001)},
                          Case{800, std::nullopt, milliseconds(1)}}) {
        SCOPED_TRACE(c.timeOut);
        SteppedClock clock;
        TDFeSSL ssl(clock);
        ssl.UseCertificateHTTP = false;
        ssl.TimeOutPorThread = true;
        ssl.TimeOut = c.timeOut;
        auto held = std::make_shared<HeldExchanges>();
        ssl.replaceHttpBackend(std::make_unique<HeldBackend>(ssl, held));
        auto sending = std::async(std::launch::async, [&] {
            return dfeMessage(
                [&] { ssl.Enviar("<x/>", "https://127.0.0.1:1/ws", "", "", "", true); });
        });
        ASSERT_TRUE(waitUntil([&] { return held->Started() == 1; }));

        if (c.stillWaitingAt) {
            // Two reads after the move: the facade saw it and went on waiting.
            const int reads = clock.Set(*c.stillWaitingAt);
            ASSERT_TRUE(waitUntil([&] { return clock.Reads() >= reads + 2 || isReady(sending); }));
            ASSERT_FALSE(isReady(sending)) << "gave up before the deadline: " << sending.get();
        }

        clock.Set(c.givenUpAt);
        ASSERT_EQ(sending.wait_for(std::chrono::seconds(30)), std::future_status::ready)
            << "still waiting after the deadline";
        EXPECT_EQ(sending.get(), kTimeOutMessage);
        EXPECT_EQ(ssl.InternalErrorCode(), 12002);
        // The abandoned exchange was closed.
        EXPECT_TRUE(waitUntil([&] { return held->Finished() == 1; }));
        EXPECT_TRUE(held->Aborted());
    }
}

TEST_F(HttpBackends, GivenUpExchangeIsClosedAndTheNextSendGetsThrough) {
    SteppedClock clock;
    auto ssl = Facade(TSSLHttpLib::httpWinHttp, clock);
    ssl->TimeOutPorThread = true;
    ssl->TimeOut = 60000; // the server stays silent; only the facade's deadline ends it
    auto sending = std::async(std::launch::async, [&] {
        return dfeMessage([&] { ssl->Enviar("<x/>", Url("/silent"), "", "", "", true); });
    });
    ASSERT_TRUE(waitUntil([&] { return clock.Reads() >= 2; })); // the facade is waiting
    clock.Set(std::chrono::milliseconds(60001));
    ASSERT_EQ(sending.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(sending.get(), kTimeOutMessage);
    EXPECT_EQ(ssl->InternalErrorCode(), 12002);

    // The next send waits for the abandoned thread's lock: the closed
    // exchange frees it long before the server's silence ends.
    ssl->TimeOutPorThread = false;
    const auto start = SteadyClock::now();
    EXPECT_EQ(ssl->Enviar("<x/>", Url("/echo"), "", "", "", true).rfind("POST /echo\n", 0), 0u);
    EXPECT_LT(SteadyClock::now() - start, std::chrono::seconds(30));
}

TEST_F(HttpBackends, AbortedThreadFreesTheLockAtOnce) {
    TDFeSSL ssl;
    auto lock = std::make_shared<std::mutex>();
    auto backend = std::make_unique<TDFeHttpWinHttp>(ssl, TSSLHttpLib::httpWinHttp);
    HttpSettings s = HttpSettingsFrom(*Facade());
    s.TimeOut = 0; // platform defaults: only the abort ends it early
    backend->Configuracoes = s;
    TDFeSendThread t(lock, std::move(backend), {"<x/>", Url("/silent"), "", "", "", true});
    // Running: the thread holds the lock.
    ASSERT_TRUE(waitUntil([&] {
        if (!lock->try_lock())
            return true;
        lock->unlock();
        return false;
    })) << "the exchange never started";
    EXPECT_FALSE(t.Done());
    t.Abort();
    EXPECT_TRUE(t.Done());
    // The closed exchange ends the thread and frees the lock long before
    // the 30 s receive time-out, whether the exchange was under way or just
    // starting when the abort came.
    const bool freed = waitUntil([&] { return lock->try_lock(); }, std::chrono::seconds(20));
    EXPECT_TRUE(freed);
    if (freed)
        lock->unlock();
}

// An abort that comes while the thread is starting its exchange still closes
// it: repeated, so that some aborts land in that moment.
TEST(SendThreadAbort, AbortAsTheExchangeStartsStillClosesIt) {
    TDFeSSL ssl;
    for (int i = 0; i < 50; ++i) {
        auto lock = std::make_shared<std::mutex>();
        auto held = std::make_shared<HeldExchanges>();
        TDFeSendThread t(lock, std::make_unique<HeldBackend>(ssl, held),
                         {"<x/>", "https://127.0.0.1:1/", "", "", "", true});
        t.Abort();
        // Either the thread never started the exchange, or the abort closed it.
        ASSERT_TRUE(waitUntil(
            [&] {
                if (!lock->try_lock())
                    return false;
                lock->unlock();
                return held->Started() == held->Finished();
            },
            std::chrono::seconds(20)))
            << "round " << i << ": the exchange went on after the abort";
    }
}

TEST_F(HttpBackends, ThreadedEmptyReplyCountsAsTimeOut) {
    TDFeSSL ssl; // base HTTPS back-end: no exchange, empty reply
    ssl.UseCertificateHTTP = false;
    ssl.TimeOutPorThread = true;
    ssl.TimeOut = 2000;
    EXPECT_EQ(dfeMessage([&] { ssl.Enviar("<x/>", "https://127.0.0.1:1/", "", "", "", false); }),
              kTimeOutMessage);
}

TEST_F(HttpBackends, AbandonedThreadOutlivesItsFacadeSafely) {
    {
        auto ssl = Facade();
        ssl->TimeOutPorThread = true;
        ssl->TimeOut = 900; // below one second: given up at once
        EXPECT_EQ(dfeMessage([&] { ssl->Enviar("<x/>", Url("/silent"), "", "", "", true); }),
                  kTimeOutMessage);
    } // the facade goes while its abandoned thread may still be ending
    // Not a wait for a result: time for the abandoned thread to end after its
    // facade while the sanitizers watch.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

TEST_F(HttpBackends, SendThreadRefusesMissingParameters) {
    TDFeSSL ssl;
    auto lock = std::make_shared<std::mutex>();
    auto backend = [&] { return std::make_unique<TDFeSSLHttpClass>(ssl); };
    const std::string msg = "TDFeSendThread, parâmetros inválidos";
    EXPECT_EQ(dfeMessage([&] {
                  TDFeSendThread(lock, backend(), {"", "https://h/", "", "", "", true});
              }),
              msg);
    EXPECT_EQ(dfeMessage([&] {
                  TDFeSendThread(lock, backend(), {"<x/>", "", "", "", "", true});
              }),
              msg);
    EXPECT_EQ(dfeMessage([&] {
                  TDFeSendThread(lock, nullptr, {"<x/>", "https://h/", "", "", "", true});
              }),
              msg);
    EXPECT_EQ(dfeMessage([&] {
                  TDFeSendThread(nullptr, backend(), {"<x/>", "https://h/", "", "", "", true});
              }),
              msg);
}

TEST(SendThreadAbort, ThreadWaitingForTheLockNeverSends) {
    TDFeSSL ssl;
    auto lock = std::make_shared<std::mutex>();
    auto held = std::make_shared<HeldExchanges>();
    lock->lock(); // someone else is sending
    {
        TDFeSendThread t(lock, std::make_unique<HeldBackend>(ssl, held),
                         {"<x/>", "https://127.0.0.1:1/", "", "", "", true});
        EXPECT_FALSE(t.Done());
        t.Abort();
        EXPECT_TRUE(t.Done());
    }
    lock->unlock();
    // The abandoned thread decides under the lock: once the lock is ours
    // again, it has either ended or can only end without sending.
    const bool free = waitUntil([&] { return lock->try_lock(); });
    EXPECT_TRUE(free);
    EXPECT_EQ(held->Started(), 0);
    if (free)
        lock->unlock();
}

// --- certificate download ---------------------------------------------------

TEST_F(HttpBackends, CertificateIsDownloadedOverTheEngine) {
    // The download goes without client certificate: a server that does not
    // ask for one.
    testing::LoopbackServerOptions options;
    options.certFile = testing::testServerCertificate().certPem.string();
    options.keyFile = testing::testServerCertificate().keyPem.string();
    options.caFile = testing::testRootCa().certPem.string();
    options.clientOptional = true;
    options.filesDir = testing::testCertificatesDir().string();
    testing::LoopbackHttpsServer files(options);

    const auto &cert = testing::testTaxpayerCertificate();
    TDFeSSL ssl;
    ssl.SetSSLCryptLib(TSSLCryptLib::cryWinCrypt);
    ssl.SetSSLHttpLib(TSSLHttpLib::httpWinHttp);
    ssl.ArquivoCA = testing::testRootCa().certPem.string();
    const auto cache = testing::testCertificatesDir() / "download" / "cache.pfx";
    std::filesystem::remove(cache);
    ssl.SetURLPFX(files.url("/files/" + cert.pfx.filename().string()));
    ssl.SetArquivoPFX(cache.string());
    ssl.SetSenha(cert.password);
    ssl.CarregarCertificado();
    EXPECT_EQ(ssl.CertCNPJ(), "11222333000181");
    EXPECT_TRUE(std::filesystem::exists(cache));
    EXPECT_TRUE(ssl.UseCertificateHTTP); // restored after the download

    TDFeSSL missing;
    missing.SetSSLHttpLib(TSSLHttpLib::httpWinHttp);
    missing.ArquivoCA = testing::testRootCa().certPem.string();
    const std::string url = files.url("/files/nao-existe.pfx");
    missing.SetURLPFX(url);
    EXPECT_EQ(dfeMessage([&] { missing.CarregarCertificado(); }),
              "Http erro 404, baixando Certificado de " + url);
}

} // namespace
} // namespace orvo
