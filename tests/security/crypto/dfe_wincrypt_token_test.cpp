/*
 * Exercises the WinCrypt back end of TDFeSSL against a test hardware token: listing, picking,
 * loading with a PIN, signing and unloading. TokenFixture gives each test a temporary certificate
 * store, the test token's module and a facade set to cryWinCrypt, and logs the token out first so
 * no login carries over between tests. Tests then drive the facade by serial number and PIN, and
 * check the token's login state through TokenStore and the process-wide ListaPinsCartao list,
 * which should hold a serial only while its certificate is loaded. The last two tests check the
 * PIN message mapping and the list's text form directly.
 */
#include "platform/certstore/token_store.h"
#include "security/crypto/dfe_wincrypt.h"
#include "support/fixtures.h"
#include "support/security/security_test_support.h"
#include "support/security/signer_test_support.h"
#include "support/test_token.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>

namespace orvo {
namespace {

using testing::dfeMessage;

// Expected text when the token refuses a PIN; several tests compare whole messages against it.
const char *const kPinErrado =
    "O cartão não pode ser acessado porque o PIN errado foi apresentado.";

struct TokenFixture : ::testing::Test {
    testing::TemporaryCertStore store;
    // Members initialise in declaration order, and serie below reads token, so token must stay
    // declared above serie.
    const testing::TestToken &token = testing::testToken();
    // Declared before ssl, so it is built before the facade and destroyed after it.
    testing::UseTestTokenModule modulo;
    // The serial the tests load by comes from the token certificate's PEM through openssl, not
    // from the facade, so facade results can be checked against it.
    std::string serie = testing::opensslSerial(token.certificate->certPem.string());
    TDFeSSL ssl;

    TokenFixture() {
        // The back end is set before any certificate call, so everything each test does goes
        // through WinCrypt.
        ssl.SetSSLCryptLib(TSSLCryptLib::cryWinCrypt);
        // Every test starts with the token logged out.
        if (auto c = certstore::TokenStore::findBySerialNumber(serie))
            certstore::TokenStore::logout(c->certificate);
    }
    // The shared loading path: by serial number with the correct PIN, before the assertions that
    // need an A3 certificate.
    void carregarComPin() {
        ssl.SetNumeroSerie(serie);
        ssl.SetSenha(token.pin);
        ssl.CarregarCertificado();
    }
};

TEST_F(TokenFixture, StoreListsTheTokenCertificateAfterFolderEntries) {
    // One folder certificate (serial 2B3C4D) plus the token gives the two entries expected below,
    // with the folder entry first and the token last.
    store.import(testing::testPersonCertificate());
    ssl.LerCertificadosStore();
    ASSERT_EQ(ssl.ListaCertificados().Count(), 2);
    EXPECT_EQ(ssl.ListaCertificados()[0].NumeroSerie, "2B3C4D");
    const auto &doToken = ssl.ListaCertificados()[1];
    EXPECT_EQ(doToken.NumeroSerie, serie);
    // The CNPJ is read from the token certificate itself, even though listing never opens the key.
    EXPECT_EQ(doToken.CNPJ, token.certificate->cnpj);
    EXPECT_EQ(doToken.Tipo, TSSLTipoCertificado::tpcDesconhecido); // listing reads no key

    // The machine's store does not see the user's tokens.
    ssl.StoreLocation = TSSLStoreLocation::slLocalMachine;
    ssl.LerCertificadosStore();
    // Zero entries: with slLocalMachine neither the token nor the certificate imported into the
    // user's folder store is listed.
    EXPECT_EQ(ssl.ListaCertificados().Count(), 0);
}

TEST_F(TokenFixture, PickerOffersTheTokenCertificate) {
    std::vector<std::string> oferecidos;
    // The picker records every serial it is offered and picks the token's index; it returns an
    // empty optional if the token is not among them.
    ssl.setCertificatePicker([&](const certstore::CertificatePickerRequest &r) {
        std::optional<std::size_t> escolha;
        for (std::size_t i = 0; i < r.certificates.size(); ++i) {
            oferecidos.push_back(r.certificates[i].serialNumber());
            if (r.certificates[i].serialNumber() == serie)
                escolha = i;
        }
        return escolha;
    });
    ssl.SetSenha(token.pin);
    EXPECT_EQ(ssl.SelecionarCertificado(), serie);
    // Nothing is imported in this test, so the token certificate is expected to be the only one
    // offered.
    EXPECT_EQ(oferecidos, std::vector<std::string>{serie});
    // Selecting with the PIN set loads the key, so the type is A3 here, unlike the listing in the
    // test above.
    EXPECT_EQ(ssl.CertTipo(), TSSLTipoCertificado::tpcA3);
}

TEST_F(TokenFixture, LoadsAsA3WithThePinAndLogsOutOnUnload) {
    carregarComPin();
    EXPECT_EQ(ssl.CertTipo(), TSSLTipoCertificado::tpcA3);
    EXPECT_EQ(ssl.CertCNPJ(), token.certificate->cnpj);
    EXPECT_EQ(ssl.CertNumeroSerie(), serie);
    EXPECT_TRUE(ListaPinsCartao::Contem(serie));
    // The handle is taken from TokenStore, so the login state is checked apart from the facade.
    const auto cert = certstore::TokenStore::findBySerialNumber(serie)->certificate;
    EXPECT_FALSE(certstore::TokenStore::loginState(cert).loginNeeded);

    ssl.DescarregarCertificado();
    // Unloading is expected to do both: drop the serial from the list and log the token out.
    EXPECT_FALSE(ListaPinsCartao::Contem(serie));
    EXPECT_TRUE(certstore::TokenStore::loginState(cert).loginNeeded);
}

TEST_F(TokenFixture, WrongPinIsReportedOnceAndForgotten) {
    ssl.SetNumeroSerie(serie);
    // A PIN the token refuses.
    ssl.SetSenha("99999999x");
    EXPECT_EQ(dfeMessage([&] { ssl.CarregarCertificado(); }), kPinErrado);
    // The refused PIN is cleared from the facade, so a later call cannot present it again.
    EXPECT_TRUE(ssl.Senha().empty());
    EXPECT_FALSE(ssl.CertificadoLido());
    EXPECT_FALSE(ListaPinsCartao::Contem(serie));
    // The next attempt does not present the wrong PIN again.
    const std::string segunda = dfeMessage([&] { ssl.CarregarCertificado(); });
    EXPECT_NE(segunda, kPinErrado);
    // With no PIN left, the second failure is the PIN-required message, which names the token
    // label.
    EXPECT_NE(segunda.find(token.label), std::string::npos) << segunda;
}

TEST_F(TokenFixture, WithoutPinNothingIsSigned) {
    ssl.SetNumeroSerie(serie);
    // CalcHash with the last argument true must sign, so it needs the key; with no PIN and no
    // requester it raises instead of signing.
    const std::string msg = dfeMessage(
        [&] { ssl.CalcHash("abc", TSSLDgst::dgstSHA256, TSSLHashOutput::outBinary, true); });
    EXPECT_EQ(msg, "O certificado do token \"" + token.label +
                       "\" exige o PIN: informe a senha do certificado.");
}

TEST_F(TokenFixture, WithoutPasswordThePinIsAskedByTheUserInterface) {
    std::vector<std::string> pedidos;
    // Replies are popped one per request; once the deque is empty the requester returns nullopt,
    // which the facade treats as a cancel.
    std::deque<std::optional<std::string>> respostas = {"00000000x", "00000000x"};
    ssl.setPinRequester(
        [&](const std::string &tokenLabel, const std::string &aviso) -> std::optional<std::string> {
            pedidos.push_back(tokenLabel + "|" + aviso);
            if (respostas.empty())
                return std::nullopt;
            auto r = respostas.front();
            respostas.pop_front();
            return r;
        });
    ssl.SetNumeroSerie(serie);
    // Refused, asked again with the reason; the same refused PIN is not
    // presented a second time.
    EXPECT_EQ(dfeMessage([&] { ssl.CarregarCertificado(); }), kPinErrado);
    EXPECT_FALSE(ssl.CertificadoLido());
    ASSERT_EQ(pedidos.size(), 2u);
    // The first request carries an empty warning; the retry carries the refusal message as its
    // warning.
    EXPECT_EQ(pedidos[0], token.label + "|");
    EXPECT_TRUE(pedidos[1].starts_with(token.label + "|" + kPinErrado)) << pedidos[1];

    // A wrong PIN, then the right one: the card signs.
    pedidos.clear();
    // First reply is refused, second is accepted: two requests and a loaded certificate.
    respostas = {"11111111x", token.pin};
    const std::string assinatura =
        ssl.CalcHash("abc", TSSLDgst::dgstSHA256, TSSLHashOutput::outBinary, true);
    // 256 bytes is the length of one raw signature from the token key, as the tests expect it.
    EXPECT_EQ(assinatura.size(), 256u);
    EXPECT_EQ(pedidos.size(), 2u);
    EXPECT_TRUE(ListaPinsCartao::Contem(serie));
    ssl.DescarregarCertificado();
    EXPECT_FALSE(ListaPinsCartao::Contem(serie));

    // Cancelled: the operation ends with the reason.
    pedidos.clear();
    // The deque is empty now, so the first request gets nullopt and the load ends with the cancel
    // message after a single request.
    EXPECT_EQ(dfeMessage([&] { ssl.CarregarCertificado(); }),
              "PIN do cartão \"" + token.label + "\" não informado: operação cancelada.");
    EXPECT_EQ(pedidos.size(), 1u);
    EXPECT_FALSE(ssl.CertificadoLido());
}

TEST_F(TokenFixture, KeyNeverLeavesTheToken) {
    carregarComPin();
    try {
        // Asking for the PFX of a token certificate must raise EOrvoDFeExceptionNoPrivateKey;
        // reaching the next line means the key was exported.
        ssl.SSLCryptClass().CertPFXData();
        ADD_FAILURE() << "exportou a chave do token";
    } catch (const EOrvoDFeExceptionNoPrivateKey &e) {
        EXPECT_STREQ(e.what(), "Certificado não permite Exportar Chave Privada.");
    }
    // No .key file anywhere under the store root, so loading did not write the private key to
    // disk.
    for (const auto &f : std::filesystem::recursive_directory_iterator(store.root()))
        EXPECT_NE(f.path().extension(), ".key") << f.path();
}

TEST_F(TokenFixture, CalcHashSignsOnTheTokenAndOpensslVerifies) {
    carregarComPin();
    const std::string texto = "<infNFe Id=\"NFe35\"><ide><cUF>35</cUF></ide></infNFe>";
    const std::string assinatura =
        ssl.CalcHash(texto, TSSLDgst::dgstSHA256, TSSLHashOutput::outBinary, true);
    ASSERT_EQ(assinatura.size(), 256u);
    const auto dir = testing::testCertificatesDir();
    // Text, signature and public key are written as files for the openssl command line, which
    // reads its inputs by path.
    std::ofstream(dir / "token-texto.xml", std::ios::binary) << texto;
    std::ofstream(dir / "token-assinatura.bin", std::ios::binary) << assinatura;
    std::ofstream(dir / "token-pub.pem") << testing::openssl(
        {"x509", "-in", token.certificate->certPem.string(), "-noout", "-pubkey"});
    // openssl dgst -verify exits 0 only if the signature matches the SHA-256 of the text under the
    // certificate's public key.
    const auto r = testing::runCommand(
        {"openssl", "dgst", "-sha256", "-verify", (dir / "token-pub.pem").string(), "-signature",
         (dir / "token-assinatura.bin").string(), (dir / "token-texto.xml").string()});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
}

TEST_F(TokenFixture, NfeSignedWithTheTokenKeyPassesSchemaAndXmlsec) {
    // libxml2 signing with a SHA-1 digest, set before Assinar runs.
    ssl.SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
    ssl.SSLDgst = TSSLDgst::dgstSHA1;
    ssl.SetNumeroSerie(serie);
    ssl.SetSenha(token.pin);
    // No explicit load here: Assinar has only the serial and PIN, and the A3 type checked next
    // shows it loaded the token certificate itself.
    const std::string assinado =
        ssl.Assinar(testing::readFixture("signer/nfe-1-item.xml"), "NFe", "infNFe");
    EXPECT_EQ(ssl.CertTipo(), TSSLTipoCertificado::tpcA3);
    std::string saida;
    // The signed NFe is checked three ways: xmlsec, the NFe schema and the facade's own signature
    // check.
    EXPECT_EQ(testing::XmlsecVerify(assinado, "infNFe", saida), 0) << saida;
    std::string msg;
    EXPECT_TRUE(ssl.Validar(assinado, testing::kNfeSchema, msg)) << msg;
    EXPECT_TRUE(ssl.VerificarAssinatura(assinado, msg, "infNFe")) << msg;
}

TEST(SmartCardPins, MessagesOfTheLoginCodes) {
    struct Case {
        unsigned long ckr;
        std::optional<std::string> mensagem;
    };
    // Each login code maps to a message or to nullopt; zero yields nullopt.
    const Case cases[] = {
        {0xA0, std::string(kPinErrado)},
        {0xA4, std::string("O cartão não pode ser acessado porque o número máximo de tentativas "
                           "de entrada de PIN foi atingido")},
        {0xA2, std::nullopt}, // CKR_PIN_INVALID: ignored while loading
        {0x0, std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MensagemPinCartao(c.ckr), c.mensagem) << std::hex << c.ckr;
}

TEST(SmartCardPins, ListKeepsWholeSerialNumbers) {
    ListaPinsCartao::Adicionar("AB12");
    ListaPinsCartao::Adicionar("12");
    // Adding the same serial twice keeps a single entry, as the expected text shows.
    ListaPinsCartao::Adicionar("12");
    // The text form ends every serial with a comma, the last one included.
    EXPECT_EQ(ListaPinsCartao::Texto(), "AB12,12,");
    // Removing 12 leaves AB12 whole, although AB12 ends in 12.
    ListaPinsCartao::Remover("12");
    EXPECT_EQ(ListaPinsCartao::Texto(), "AB12,");
    EXPECT_TRUE(ListaPinsCartao::Contem("AB12"));
    // Contem matches whole entries, so the substring B12 is not found.
    EXPECT_FALSE(ListaPinsCartao::Contem("B12"));
    ListaPinsCartao::Remover("AB12");
    EXPECT_EQ(ListaPinsCartao::Texto(), "");
}

} // namespace
} // namespace orvo
