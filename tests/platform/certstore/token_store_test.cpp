#include "platform/certstore/crypto_core.h"
#include "platform/certstore/token_store.h"
#include "support/run_command.h"
#include "support/test_token.h"

#include <gtest/gtest.h>

namespace orvo::certstore {
namespace {

std::string openSslSerial(const testing::TestCertificate &tc) {
    return testing::opensslSerial(tc.certPem.string());
}

TEST(TokenStore, ListsTheTokenCertificateAsOpensslReportsIt) {
    const auto &token = testing::testToken();
    testing::UseTestTokenModule modulo;
    const auto lista = TokenStore::certificates();
    ASSERT_EQ(lista.size(), 1u);
    EXPECT_EQ(lista[0].tokenLabel, token.label);
    EXPECT_FALSE(lista[0].certificate.hasPrivateKey());
    EXPECT_EQ(lista[0].certificate.serialNumber(), openSslSerial(*token.certificate));
    EXPECT_EQ(lista[0].certificate.icpBrasilCnpj(), token.certificate->cnpj);
    EXPECT_EQ(lista[0].certificate.der(), token.certificate->derBytes());

    const auto achado = TokenStore::findBySerialNumber(openSslSerial(*token.certificate));
    ASSERT_TRUE(achado.has_value());
    EXPECT_TRUE(TokenStore::onToken(achado->certificate));
    EXPECT_FALSE(TokenStore::findBySerialNumber("2B3C4D").has_value());
}

TEST(TokenStore, TheDefaultProxyReachesTheRegisteredModule) {
    const auto &token = testing::testToken(); // sets SOFTHSM2_CONF before the proxy loads
    TokenStore::overrideModule({});
    EXPECT_EQ(TokenStore::modulePath(), "p11-kit-proxy.so");
    bool achou = false;
    for (const auto &c : TokenStore::certificates())
        achou = achou || (c.tokenLabel == token.label &&
                          c.certificate.serialNumber() == openSslSerial(*token.certificate));
    EXPECT_TRUE(achou);
}

TEST(TokenStore, AModuleThatCannotBeLoadedListsNothing) {
    TokenStore::overrideModule("/nao/existe/modulo.so");
    EXPECT_TRUE(TokenStore::certificates().empty());
    EXPECT_FALSE(TokenStore::findBySerialNumber("01").has_value());
    TokenStore::overrideModule({});
}

TEST(TokenStore, LoginCodes) {
    struct Case {
        unsigned long ckr;
        TokenLoginStatus status;
    };
    for (const Case c :
         {Case{0xA0, TokenLoginStatus::pinIncorrect}, Case{0xA4, TokenLoginStatus::pinLocked},
          Case{0xA2, TokenLoginStatus::failed}, Case{0, TokenLoginStatus::failed}})
        EXPECT_EQ(loginStatusFromCode(c.ckr), c.status) << std::hex << c.ckr;
}

TEST(TokenStore, KeyIsReachableOnlyAfterLoginAndSignsOnTheToken) {
    const auto &token = testing::testToken();
    testing::UseTestTokenModule modulo;
    auto cert = TokenStore::findBySerialNumber(openSslSerial(*token.certificate))->certificate;
    TokenStore::logout(cert);
    EXPECT_TRUE(TokenStore::loginState(cert).loginNeeded);
    EXPECT_FALSE(TokenStore::withPrivateKey(cert).has_value());

    const auto errado = TokenStore::login(cert, "00000000x");
    EXPECT_EQ(errado.status, TokenLoginStatus::pinIncorrect);
    EXPECT_EQ(TokenStore::login(cert, token.pin.c_str()).status, TokenLoginStatus::ok);
    EXPECT_FALSE(TokenStore::loginState(cert).loginNeeded);
    const auto comChave = TokenStore::withPrivateKey(cert);
    ASSERT_TRUE(comChave.has_value());
    ASSERT_TRUE(comChave->hasPrivateKey());

    const auto digest = digestOf("sha256", "texto assinado no token");
    const auto assinatura = signDigest(*comChave, "sha256", *digest);
    ASSERT_TRUE(assinatura.has_value());
    EXPECT_EQ(assinatura->size(), 256u);
    EXPECT_TRUE(verifyDigestSignature(cert, "sha256", *digest, *assinatura));
    EXPECT_TRUE(TokenStore::logout(cert));
}

} // namespace
} // namespace orvo::certstore
