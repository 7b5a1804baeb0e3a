#include "security/http/req_resp.h"

#include "support/loopback_https_server.h"
#include "support/test_certificates.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace orvo {
namespace {

using testing::readTestFile;
using Clock = std::chrono::steady_clock;

TEST(ReqRespUrl, SplitTable) {
    struct Case {
        std::string url, prot, host, port, uri;
        int portNumber;
    };
    const Case cases[] = {
        {"https://nfe.sefaz.rs.gov.br/ws/NfeStatusServico/NfeStatusServico4.asmx", "https",
         "nfe.sefaz.rs.gov.br", "443", "/ws/NfeStatusServico/NfeStatusServico4.asmx", 443},
        {"http://host", "http", "host", "80", "/", 80},
        {"HTTPS://host:8443/a/b?x=1&y=2", "HTTPS", "host", "8443", "/a/b?x=1&y=2", 8443},
        {"https://user:senha@host:444/p", "https", "host", "444", "/p", 444},
        {"https://[::1]:8443/ws", "https", "[::1]", "8443", "/ws", 8443},
        {"https://[fe80::1]/ws", "https", "[fe80::1]", "443", "/ws", 443},
        {"host.example/x", "http", "host.example", "80", "/x", 80},
        {"https://host?wsdl", "https", "host", "443", "/?wsdl", 443},
        {"https://host:abc/x", "https", "host", "abc", "/x", 443},
    };
    for (const auto &c : cases) {
        TOrvoWinHTTPReqResp e;
        e.SetURL(c.url);
        EXPECT_EQ(e.Prot(), c.prot) << c.url;
        EXPECT_EQ(e.Host(), c.host) << c.url;
        EXPECT_EQ(e.Port(), c.port) << c.url;
        EXPECT_EQ(e.URI(), c.uri) << c.url;
        EXPECT_EQ(e.PortNumber(), c.portNumber) << c.url;
    }
}

TEST(ReqRespUrl, RedirectTargetTable) {
    const std::string base = "https://h.example/ws/antigo.asmx";
    const std::pair<std::string, std::string> cases[] = {
        {"novo.asmx", "https://h.example/ws/novo.asmx"},
        {" novo.asmx ; charset=x", "https://h.example/ws/novo.asmx"},
        {"https://outro.example/a", "https://outro.example/a"},
        {"/raiz.asmx", "https://h.example/raiz.asmx"},
        {"ftp://x/y", "ftp://x/y"},
        {"www.outro.example/a", "www.outro.example/a"},
        {"//outro.example/a", "https://outro.example/a"},
    };
    EXPECT_EQ(RedirectTarget("https://h.example:8443", "/a"), "https://h.example:8443/a");
    for (const auto &[location, expected] : cases)
        EXPECT_EQ(RedirectTarget(base, location), expected) << location;
}

TEST(ReqRespHeaders, HeaderListRule) {
    HeaderList h;
    h.AddHeader("Content-Type", "text/html");
    h.AddHeader("Authorization", "Bearer x");
    h.AddHeader("Content-Type", "text/xml");
    ASSERT_EQ(h.Count(), 2u);
    EXPECT_EQ(h[0], "Content-Type: text/xml");
    EXPECT_EQ(h.GetHeaderValue("Authorization:"), "Bearer x");
    EXPECT_EQ(h.GetHeaderValue("content-type:"), ""); // exact case
    h.Add("Location:   novo.asmx  ");
    EXPECT_EQ(h.GetHeaderValue("Location:"), "novo.asmx");
    h.Add("Proxy-Authorization: Basic YW5h");
    EXPECT_EQ(h.TextForLog(), "Content-Type: text/xml\r\nAuthorization: ********\r\n"
                              "Location:   novo.asmx  \r\nProxy-Authorization: ********\r\n");
}

TEST(ReqRespHeaders, HeaderTextTable) {
    struct Case {
        std::string url, mime, charsets, action, authorization, expected;
    };
    const Case cases[] = {
        {"https://h/ws", "text/html", "utf-8", "", "",
         "Host: h\r\nContent-Type: text/html; charset=utf-8\r\nAccept-Charset: utf-8\r\n"},
        {"https://h:8443/ws", "", "", "", "", "Host: h:8443\r\n"},
        {"http://h:80/ws", "", "", "", "", "Host: h\r\n"},
        {"http://h:443/ws", "", "", "", "", "Host: h:443\r\n"},
        {"https://h:80/ws", "", "", "", "", "Host: h:80\r\n"},
        // the live SOAP call: the charset parameter goes twice
        {"https://h/ws", "application/soap+xml; charset=utf-8", "utf-8",
         "http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4", "",
         "Host: h\r\nContent-Type: application/soap+xml; charset=utf-8; charset=utf-8\r\n"
         "Accept-Charset: utf-8\r\n"
         "SOAPAction: \"http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4\"\r\n"},
        {"https://h/ws", "", "", "a\"b", "", "Host: h\r\nSOAPAction: \"a\"\"b\"\r\n"},
        {"https://h/ws", "text/xml", "", "", "Bearer t",
         "Host: h\r\nAuthorization: Bearer t\r\nContent-Type: text/xml\r\n"},
    };
    for (const auto &c : cases) {
        TOrvoWinHTTPReqResp e;
        e.SetURL(c.url);
        e.MimeType = c.mime;
        e.Charsets = c.charsets;
        e.SOAPAction = c.action;
        if (!c.authorization.empty())
            e.HeaderReq.AddHeader("Authorization", c.authorization);
        EXPECT_EQ(e.MontarCabecalhoRequisicao(), c.expected) << c.url;
    }
}

TEST(ReqRespProperties, ClearMethodAndProxyText) {
    TOrvoWinINetReqResp e;
    e.SetMethod("post");
    EXPECT_EQ(e.Method(), "POST");
    e.ProxyHost = "proxy";
    e.ProxyPort = "";
    EXPECT_EQ(e.ProxyHostAndPort(), "proxy");
    e.ProxyPort = "0";
    EXPECT_EQ(e.ProxyHostAndPort(), "proxy");
    e.ProxyPort = "3128";
    EXPECT_EQ(e.ProxyHostAndPort(), "proxy:3128");
    e.SetURL("https://h/x");
    e.TimeOut = 1;
    e.SOAPAction = "a";
    e.Clear();
    EXPECT_EQ(e.Method(), "GET");
    EXPECT_EQ(e.MimeType, "text/html");
    EXPECT_EQ(e.Charsets, "utf-8");
    EXPECT_EQ(e.SOAPAction, "");
    EXPECT_EQ(e.TimeOut, 10000);
    EXPECT_EQ(e.SSLType, TSSLType::LT_all);
    EXPECT_EQ(e.URL(), "https://h/x");             // kept
    EXPECT_EQ(e.ProxyHostAndPort(), "proxy:3128"); // kept
}

TEST(ReqRespErrors, ErrorTextTable) {
    TOrvoWinHTTPReqResp e;
    const std::pair<int, std::string> cases[] = {
        {0, ""},
        {12002, "Erro: 12002 - TimeOut de Requisição"},
        {12007, "Erro: 12007 - O nome do servidor não pode ser resolvido"},
        {12029, "Erro: 12029 - Conexão com o Servidor falhou"},
        {12031, "Erro: 12031 - A conexão com o servidor foi redefinida"},
        {12045, "Erro: 12045 - Certificado raiz não é confiável pelo provedor de confiança"},
        {12157, "Erro: 12157 - Erro relacionado ao Canal Seguro"},
        {12186, "Erro: 12186 - Falha ao obter a Chave Privada do Certificado para comunicação "
                "segura"},
        {99, "Erro: 99 - "},
        {12017, "Erro: 12017 - A operação foi cancelada"}, // a text of the platform
    };
    for (const auto &[code, text] : cases)
        EXPECT_EQ(e.GetWinInetError(code), text) << code;
    EXPECT_EQ(WinInetErrorText(12002, "  texto da plataforma  "),
              "Erro: 12002 - texto da plataforma");
}

TEST(ReqRespTls, OldProtocolsAreRefused) {
    for (auto t :
         {TSSLType::LT_SSLv2, TSSLType::LT_SSLv3, TSSLType::LT_TLSv1, TSSLType::LT_TLSv1_1}) {
        try {
            TlsRangeFor(t);
            ADD_FAILURE() << enumName(t);
        } catch (const EOrvoDFeException &e) {
            EXPECT_EQ(std::string(e.what()),
                      TlsLibraryVersion() + ", não suporta " + std::string(enumName(t)));
        }
    }
    EXPECT_EQ(TlsRangeFor(TSSLType::LT_TLSv1_2), http::TlsRange::Tls12Only);
    EXPECT_EQ(TlsRangeFor(TSSLType::LT_TLSv1_3), http::TlsRange::Tls13Only);
    EXPECT_EQ(TlsRangeFor(TSSLType::LT_all), http::TlsRange::Tls12To13);
    EXPECT_EQ(TlsRangeFor(TSSLType::LT_SSHv2), http::TlsRange::Tls12To13);
    EXPECT_EQ(TlsLibraryVersion().rfind("OpenSSL ", 0), 0u);
}

// --- against the loopback server -------------------------------------------

class ReqRespLoopback : public ::testing::Test {
public:
    void SetUp() override {
        for (const char *v : {"https_proxy", "HTTPS_PROXY", "http_proxy", "all_proxy", "ALL_PROXY",
                              "no_proxy", "NO_PROXY"})
            unsetenv(v);
        server_ = &testing::sharedLoopbackServer();
    }
    template <class Engine> void Prepare(Engine &e, const std::string &path) {
        e.SetURL(server_->url(path));
        e.CAFile = testing::testRootCa().certPem.string();
        http::ClientCertificate cc;
        cc.certificatePem = readTestFile(testing::testTaxpayerCertificate().certPem);
        cc.privateKeyPem = readTestFile(testing::testTaxpayerCertificate().keyPem);
        e.CertContext = cc;
        e.TimeOut = 60000; // only bounds a hang
    }
    std::string HostLine() const { return "Host: 127.0.0.1:" + std::to_string(server_->port()); }
    testing::LoopbackHttpsServer *server_ = nullptr;
};

TEST_F(ReqRespLoopback, SoapPostWithTheComposedHeaders) {
    TOrvoWinHTTPReqResp e;
    Prepare(e, "/echo/ws");
    e.MimeType = "application/soap+xml; charset=utf-8";
    e.SOAPAction = "urn:Status";
    e.HeaderReq.AddHeader("Authorization", "Bearer segredo");
    std::string resp;
    e.Execute("<env/>", resp);
    EXPECT_EQ(e.HttpResultCode(), 200);
    EXPECT_EQ(e.InternalErrorCode(), 0);
    ASSERT_GT(e.HeaderResp.Count(), 0u);
    EXPECT_EQ(e.HeaderResp[0], "HTTP/1.1 200 OK");
    EXPECT_EQ(resp.rfind("POST /echo/ws\n" + HostLine() + "\n", 0), 0u) << resp;
    EXPECT_NE(resp.find("User-Agent: WinHTTP Orvo/1.0\n"), std::string::npos);
    EXPECT_NE(resp.find("Authorization: Bearer segredo\n"), std::string::npos);
    EXPECT_NE(resp.find("Content-Type: application/soap+xml; charset=utf-8; charset=utf-8\n"),
              std::string::npos);
    EXPECT_NE(resp.find("Accept-Charset: utf-8\n"), std::string::npos);
    EXPECT_NE(resp.find("SOAPAction: \"urn:Status\"\n"), std::string::npos);
    EXPECT_EQ(resp.substr(resp.size() - 6), "<env/>");
    EXPECT_EQ(e.HeaderReq.Count(), 0u); // emptied after the send
}

TEST_F(ReqRespLoopback, EncodeDataToUtf8ConvertsOnlyWhatIsNotUtf8) {
    TOrvoWinHTTPReqResp e;
    Prepare(e, "/echo");
    e.EncodeDataToUTF8 = true;
    std::string resp;
    e.Execute(std::string("a\xE7\xE3o"), resp); // Windows-1252
    EXPECT_EQ(resp.substr(resp.find("\n\n") + 2), "ação");
    e.SetURL(server_->url("/echo"));
    e.Execute(std::string("ação"), resp); // already UTF-8: left alone
    EXPECT_EQ(resp.substr(resp.find("\n\n") + 2), "ação");
}

TEST_F(ReqRespLoopback, FlavoursDifferInUserAgentAndTls) {
    TOrvoWinINetReqResp inet;
    Prepare(inet, "/echo");
    inet.SSLType = TSSLType::LT_SSLv3; // no effect with this engine
    std::string resp;
    inet.Execute(resp);
    EXPECT_NE(resp.find("User-Agent: WinINet Orvo/1.0\n"), std::string::npos) << resp;

    TOrvoWinHTTPReqResp http;
    Prepare(http, "/echo");
    http.SSLType = TSSLType::LT_SSLv3;
    try {
        http.Execute(resp);
        FAIL() << "SSL 3 accepted";
    } catch (const EOrvoWinReqResp &ex) {
        EXPECT_EQ(std::string(ex.what()),
                  "Falha ajustando SSL. " + TlsLibraryVersion() + ", não suporta LT_SSLv3");
    }
    http.SSLType = TSSLType::LT_TLSv1_2;
    http.SetURL(server_->url("/peer"));
    http.Execute(resp);
    EXPECT_EQ(resp.substr(resp.find('\n') + 1), "TLSv1.2");
}

struct RedirectCase {
    std::string path, method, body;
    std::string expectedStart; // of the final reply
    std::string expectedBody;  // "" = none
};

void CheckRedirects(ReqRespLoopback &fixture, std::initializer_list<RedirectCase> cases);

TEST_F(ReqRespLoopback, RedirectsTurnPostIntoGet) {
    CheckRedirects(*this, {
                              {"/r/302/1", "POST", "<x/>", "GET /echo (after redirects)\n", ""},
                              {"/r/301/1", "POST", "<x/>", "GET /echo (after redirects)\n", ""},
                              {"/r/303/1", "PUT", "<x/>", "GET /echo (after redirects)\n", ""},
                              {"/r/302/1", "PUT", "<x/>", "PUT /echo (after redirects)\n", ""},
                          });
}

TEST_F(ReqRespLoopback, Redirect307RepeatsTheRequestAndRelativeLocations) {
    CheckRedirects(*this,
                   {
                       // the same method and the same body, hop after hop
                       {"/r/307/2", "POST", "<x/>", "POST /echo (after redirects)\n", "<x/>"},
                       {"/ws/antigo.asmx", "POST", "<y/>", "novo GET\n", ""},
                   });
}

void CheckRedirects(ReqRespLoopback &fixture, std::initializer_list<RedirectCase> cases) {
    for (const auto &c : cases) {
        TOrvoWinHTTPReqResp e;
        fixture.Prepare(e, c.path);
        e.SetMethod(c.method);
        e.Data = c.body;
        e.MimeType = "text/xml";
        std::string resp;
        e.Execute(resp);
        EXPECT_EQ(e.HttpResultCode(), 200) << c.path;
        EXPECT_EQ(resp.rfind(c.expectedStart, 0), 0u) << c.path << "\n" << resp;
        const auto blank = resp.find("\n\n");
        ASSERT_NE(blank, std::string::npos);
        EXPECT_EQ(resp.substr(blank + 2), c.expectedBody) << c.path;
        if (!c.expectedBody.empty()) {
            EXPECT_NE(resp.find("Content-Type: text/xml"), std::string::npos) << resp;
        }
    }
}

TEST_F(ReqRespLoopback, EleventhRedirectIsNotFollowed) {
    TOrvoWinHTTPReqResp e;
    Prepare(e, "/r/302/11");
    std::string resp;
    e.Execute(resp);
    EXPECT_EQ(e.HttpResultCode(), 302);
    EXPECT_EQ(resp, "hop 1"); // only the last reply
    EXPECT_EQ(e.HeaderResp.GetHeaderValue("Location:"), "/r/302/0");
}

TEST_F(ReqRespLoopback, AbsoluteLocationIsFollowed) {
    TOrvoWinHTTPReqResp e;
    Prepare(e, "/abs");
    std::string resp;
    e.Execute(resp);
    EXPECT_EQ(e.HttpResultCode(), 200);
    EXPECT_EQ(resp.rfind("GET /echo\n", 0), 0u);
    EXPECT_EQ(e.URL(), server_->url("/echo"));
}

TEST_F(ReqRespLoopback, FailuresCarryTheMappedText) {
    {
        TOrvoWinHTTPReqResp e;
        Prepare(e, "/silent");
        // One time-out for every phase: long enough for the handshake on a
        // loaded machine, so that it is the reply that times out.
        e.TimeOut = 4000;
        const auto start = Clock::now();
        std::string resp;
        try {
            e.Execute(resp);
            FAIL() << "no time-out";
        } catch (const EOrvoWinReqResp &ex) {
            EXPECT_EQ(std::string(ex.what()),
                      "Falha ao Receber Resposta. Erro: 12002 - TimeOut de Requisição");
        }
        EXPECT_EQ(e.InternalErrorCode(), 12002);
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(30)); // the server: silent a minute
    }
    {
        TOrvoWinHTTPReqResp e;
        Prepare(e, "/echo");
        e.CAFile.clear();
        std::string resp;
        try {
            e.Execute(resp);
            FAIL() << "untrusted server accepted";
        } catch (const EOrvoWinReqResp &ex) {
            EXPECT_EQ(std::string(ex.what()),
                      "Falha Enviando a Requisição. Erro: 12045 - Certificado raiz não é "
                      "confiável pelo provedor de confiança");
        }
    }
}

TEST_F(ReqRespLoopback, AbortFromAnotherThread) {
    TOrvoWinHTTPReqResp e;
    Prepare(e, "/silent");
    e.TimeOut = 0; // platform defaults: 30 s receive
    std::thread aborter([&e] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        e.Abortar();
    });
    const auto start = Clock::now();
    std::string resp;
    EXPECT_THROW(e.Execute(resp), EOrvoWinReqResp);
    aborter.join();
    EXPECT_EQ(e.InternalErrorCode(), 12017);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(20)); // before the 30 s receive time-out
    // The next exchange starts afresh.
    e.SetURL(server_->url("/echo"));
    e.TimeOut = 8000;
    e.Execute(resp);
    EXPECT_EQ(e.HttpResultCode(), 200);
    // An abort before an exchange cancels that exchange, and only that one.
    e.Abortar();
    try {
        e.Execute(resp);
        FAIL() << "the abort was lost";
    } catch (const EOrvoWinReqResp &ex) {
        EXPECT_EQ(std::string(ex.what()),
                  "Falha abrindo Sessão HTTP. Erro: 12017 - A operação foi cancelada");
    }
    e.Execute(resp);
    EXPECT_EQ(e.HttpResultCode(), 200);
}

TEST_F(ReqRespLoopback, ProxyWithCredentialsAndNothingSecretInTheLog) {
    const auto log = (testing::testCertificatesDir() / "engine.log").string();
    std::filesystem::remove(log);
    TOrvoWinHTTPReqResp e;
    Prepare(e, "/stats");
    e.ProxyHost = "127.0.0.1";
    e.ProxyPort = std::to_string(server_->proxyPort());
    e.ProxyUser = "ana";
    e.ProxyPass = "s3nha";
    e.LogFile = log;
    e.HeaderReq.AddHeader("Authorization", "Bearer segredo");
    std::string resp;
    e.Execute(resp);
    EXPECT_EQ(e.HttpResultCode(), 200);
    EXPECT_NE(resp.find("auth=Basic YW5hOnMzbmhh"), std::string::npos) << resp;

    const auto text = readTestFile(log);
    EXPECT_NE(text.find(" - OpenSession, URL: " + server_->url("/stats") +
                        ", Proxy: 127.0.0.1:" + e.ProxyPort + "\r\n"),
              std::string::npos);
    EXPECT_NE(text.find("  SetProxyUser, User: ana\r\n"), std::string::npos);
    EXPECT_NE(text.find("Authorization: ********\r\n"), std::string::npos);
    EXPECT_EQ(text.find("segredo"), std::string::npos);
    EXPECT_EQ(text.find("s3nha"), std::string::npos);
    EXPECT_NE(text.find("  Response Data: "), std::string::npos);
}

TEST_F(ReqRespLoopback, SystemProxyIsFoundAndLogged) {
    const auto log = (testing::testCertificatesDir() / "engine-system.log").string();
    std::filesystem::remove(log);
    const std::string proxy = "127.0.0.1:" + std::to_string(server_->proxyPort());
    setenv("https_proxy", ("http://ana:s3nha@" + proxy).c_str(), 1);
    TOrvoWinINetReqResp e;
    Prepare(e, "/stats");
    e.LogFile = log;
    std::string resp;
    e.Execute(resp);
    unsetenv("https_proxy");
    EXPECT_NE(resp.find("auth=Basic YW5hOnMzbmhh"), std::string::npos) << resp;
    EXPECT_EQ(e.ProxyHost, "127.0.0.1");
    const auto text = readTestFile(log);
    EXPECT_NE(text.find("  FindIEProxy: " + proxy + "\r\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("s3nha"), std::string::npos);
}

} // namespace
} // namespace orvo
