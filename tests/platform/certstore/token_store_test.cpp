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

TEST(TokenStore, ARemovedTokenLeavesTheListingWhileTheProgramRuns) {
    testing::OwnTestToken removivel("removivel");
    const std::string serie = openSslSerial(*removivel.token().certificate);
    const auto antes = TokenStore::certificates();
    ASSERT_EQ(antes.size(), 1u);
    EXPECT_EQ(antes[0].tokenLabel, removivel.token().label);
    const auto achado = TokenStore::findBySerialNumber(serie);
    ASSERT_TRUE(achado.has_value());
    ASSERT_EQ(TokenStore::login(achado->certificate, removivel.token().pin.c_str()).status,
              TokenLoginStatus::ok);

    removivel.remove();

    EXPECT_TRUE(TokenStore::certificates().empty());
    EXPECT_FALSE(TokenStore::findBySerialNumber(serie).has_value());
    EXPECT_FALSE(TokenStore::onToken(achado->certificate));
    EXPECT_FALSE(TokenStore::loginState(achado->certificate).found);
    EXPECT_EQ(TokenStore::login(achado->certificate, removivel.token().pin.c_str()).status,
              TokenLoginStatus::noToken);
    EXPECT_FALSE(TokenStore::withPrivateKey(achado->certificate).has_value());
}

TEST(TokenStore, RsaPssFollowsTheTokenMechanisms) {
    struct Case {
        const char *nome;
        const char *mecanismos; // empty: everything the module has
        bool pss;
    };
    for (const Case c :
         {Case{"todos", "", true}, Case{"sempss", "CKM_RSA_PKCS,CKM_SHA256_RSA_PKCS", false},
          // PSS is padded by the key object and signed raw on the token.
          Case{"psscru", "CKM_RSA_PKCS,CKM_RSA_X_509", true},
          Case{"pssnativo", "CKM_RSA_PKCS,CKM_RSA_PKCS_PSS", false}}) {
        SCOPED_TRACE(c.nome);
        testing::OwnTestToken token(c.nome, c.mecanismos);
        const auto achado =
            TokenStore::findBySerialNumber(openSslSerial(*token.token().certificate));
        ASSERT_TRUE(achado.has_value());
        EXPECT_EQ(TokenStore::signsRsaPss(achado->certificate), c.pss);
    }
    // A certificate on no token.
    const auto foraDoToken = Certificate::fromDer(testing::testRootCa().derBytes());
    ASSERT_TRUE(foraDoToken.has_value());
    EXPECT_FALSE(TokenStore::signsRsaPss(*foraDoToken));
}

} // namespace
} // namespace orvo::certstore
