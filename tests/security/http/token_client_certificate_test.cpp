#include "platform/certstore/token_store.h"
#include "security/http/http_settings.h"
#include "security/http/req_resp.h"
#include "security/ssl_facade.h"

#include "support/loopback_https_server.h"
#include "support/security/security_test_support.h"
#include "support/test_token.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace orvo {
namespace {

// The TLS client certificate whose key stays on the token.
class TokenClientCertificate : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char *v : {"https_proxy", "HTTPS_PROXY", "http_proxy", "all_proxy", "ALL_PROXY",
                              "no_proxy", "NO_PROXY"})
            unsetenv(v);
        server_ = &testing::sharedLoopbackServer();
        ssl.SetSSLCryptLib(TSSLCryptLib::cryWinCrypt);
        ssl.SetSSLHttpLib(TSSLHttpLib::httpWinHttp);
        ssl.ArquivoCA = testing::testRootCa().certPem.string();
        ssl.TimeOut = 8000;
        ssl.SetNumeroSerie(serie);
    }

    testing::TemporaryCertStore store;
    const testing::TestToken &token = testing::testToken();
    testing::UseTestTokenModule modulo;
    std::string serie = testing::opensslSerial(token.certificate->certPem.string());
    testing::LoopbackHttpsServer *server_ = nullptr;
    TDFeSSL ssl;
};

TEST_F(TokenClientCertificate, AcceptedAtTls12AndTls13AlsoOnTheSendThread) {
    struct Case {
        TSSLType tipo;
        bool porThread;
        const char *versao;
    };
    const Case cases[] = {
        {TSSLType::LT_TLSv1_2, false, "TLSv1.2"},
        {TSSLType::LT_TLSv1_3, false, "TLSv1.3"},
        {TSSLType::LT_TLSv1_2, true, "TLSv1.2"},
        {TSSLType::LT_TLSv1_3, true, "TLSv1.3"},
    };
    ssl.SetSenha(token.pin);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.versao + std::string(c.porThread ? " por thread" : ""));
        ssl.SSLType = c.tipo;
        ssl.TimeOutPorThread = c.porThread;
        const std::string peer = ssl.Enviar("<x/>", server_->url("/peer"), "", "", "", true);
        EXPECT_NE(peer.find(token.certificate->commonName), std::string::npos) << peer;
        EXPECT_NE(peer.find(c.versao), std::string::npos) << peer;
        EXPECT_EQ(ssl.CertTipo(), TSSLTipoCertificado::tpcA3);
    }
}

TEST_F(TokenClientCertificate, PinIsInNoLogLine) {
    ssl.SetSenha(token.pin);
    const auto log = testing::testCertificatesDir() / "token-engine.log";
    std::filesystem::remove(log);
    TOrvoWinHTTPReqResp e;
    e.SetURL(server_->url("/peer"));
    e.CAFile = testing::testRootCa().certPem.string();
    e.CertContext = HttpSettingsFrom(ssl).Certificado;
    e.TimeOut = 8000;
    e.LogFile = log.string();
    std::string resp;
    e.Execute("<x/>", resp);
    EXPECT_NE(resp.find(token.certificate->commonName), std::string::npos) << resp;
    const std::string linhas = testing::readTestFile(log);
    EXPECT_NE(linhas.find("SetConnectionCertificate"), std::string::npos) << linhas;
    EXPECT_EQ(linhas.find(token.pin), std::string::npos);
}

TEST_F(TokenClientCertificate, WrongPinSendsNothing) {
    if (auto c = certstore::TokenStore::findBySerialNumber(serie))
        certstore::TokenStore::logout(c->certificate);
    ssl.SetSenha("11111111x");
    EXPECT_EQ(
        testing::dfeMessage([&] { ssl.Enviar("<x/>", server_->url("/peer"), "", "", "", true); }),
        "O cartão não pode ser acessado porque o PIN errado foi apresentado.");
    EXPECT_EQ(ssl.HTTPResultCode(), 0);
    EXPECT_TRUE(ssl.Senha().empty());
}

TEST_F(TokenClientCertificate, CardWithoutRsaPssAuthenticatesAtTls12WithPkcs1) {
    // Neither card can give the key object a PSS signature: it pads PSS itself
    // and needs raw RSA on the token.
    for (const char *mecanismos :
         {"CKM_RSA_PKCS,CKM_SHA256_RSA_PKCS", "CKM_RSA_PKCS,CKM_RSA_PKCS_PSS"}) {
        SCOPED_TRACE(mecanismos);
        testing::OwnTestToken cartao("cartao-sem-pss", mecanismos);
        ssl.SetSenha(cartao.token().pin);
        struct Case {
            TSSLType tipo;
            bool porThread;
        };
        // Offered both versions, the handshake settles on TLS 1.2.
        for (const Case c : {Case{TSSLType::LT_TLSv1_2, false}, Case{TSSLType::LT_all, false},
                             Case{TSSLType::LT_all, true}}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(c.tipo)) +
                         (c.porThread ? " por thread" : ""));
            ssl.SSLType = c.tipo;
            ssl.TimeOutPorThread = c.porThread;
            const std::string peer = ssl.Enviar("<x/>", server_->url("/peer"), "", "", "", true);
            EXPECT_NE(peer.find(cartao.token().certificate->commonName), std::string::npos) << peer;
            EXPECT_NE(peer.find("TLSv1.2"), std::string::npos) << peer;
            EXPECT_EQ(ssl.CertTipo(), TSSLTipoCertificado::tpcA3);
        }
        // TLS 1.3 alone cannot be had with such a card: refused before
        // anything is sent.
        ssl.SSLType = TSSLType::LT_TLSv1_3;
        ssl.TimeOutPorThread = false;
        EXPECT_THROW(ssl.Enviar("<x/>", server_->url("/peer"), "", "", "", true), EOrvoException);
        EXPECT_EQ(ssl.HTTPResultCode(), 0);
        ssl.DescarregarCertificado();
    }
}

} // namespace
} // namespace orvo
