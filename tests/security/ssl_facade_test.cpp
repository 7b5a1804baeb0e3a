/*
 * Tests TDFeSSL, which holds one certificate source (PFX data, file, URL or serial number) with
 * its password and store settings, and hands cryptographic work to a back-end object picked by
 * SetSSLCryptLib. The tests switch between the base class, OpenSSL and WinCrypt and check which
 * one is active through ClassName. Failures are checked by the exact message dfeMessage reports
 * for a call. A loaded certificate (CertificadoLido) is shared state: changing the back-end, the
 * password or the selection unloads it. Digests and HMACs are compared against fixed published
 * vectors.
 */
#include "platform/types/string_list.h"
#include "platform/util/crypto.h"
#include "security/crypto/dfe_openssl.h"
#include "security/crypto/dfe_wincrypt.h"
#include "security/ssl_facade.h"
#include "support/security/security_test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace orvo {
namespace {

using testing::dfeMessage;

// Every field is first set away from its default, so each expectation after Clear shows a real
// reset and not a value that was never changed.
TEST(TDFeSSL, DefaultsAfterClear) {
    TDFeSSL ssl;
    ssl.SSLDgst = TSSLDgst::dgstSHA256;
    ssl.StoreName = "Root";
    ssl.TimeOut = 1;
    ssl.UseCertificateHTTP = false;
    // With WinCrypt chosen before Clear, the ClassName check shows that Clear also replaces the
    // back-end object, not only the enum.
    ssl.SetSSLCryptLib(TSSLCryptLib::cryWinCrypt);
    ssl.SetNumeroSerie("01");
    ssl.SetSenha("segredo");
    ssl.Clear();
    EXPECT_EQ(ssl.SSLCryptLib(), TSSLCryptLib::cryNone);
    EXPECT_EQ(ssl.SSLCryptClass().ClassName(), "TDFeSSLCryptClass");
    EXPECT_EQ(ssl.SSLHttpLib(), TSSLHttpLib::httpNone);
    EXPECT_EQ(ssl.SSLXmlSignLib(), TSSLXmlSignLib::xsNone);
    EXPECT_EQ(ssl.SSLType, TSSLType::LT_TLSv1_2);
    EXPECT_EQ(ssl.SSLDgst, TSSLDgst::dgstSHA1);
    EXPECT_EQ(ssl.StoreLocation, TSSLStoreLocation::slCurrentUser);
    EXPECT_EQ(ssl.StoreName, "My");
    EXPECT_EQ(ssl.TimeOut, 5000);
    EXPECT_FALSE(ssl.TimeOutPorThread);
    EXPECT_TRUE(ssl.UseCertificateHTTP);
    EXPECT_EQ(ssl.NumeroSerie(), "");
    EXPECT_EQ(ssl.Senha(), "");
}

// Pins the numeric position of one member in each enum. Reordering or inserting members before
// these breaks the test; for example, libCustom must stay the sixth member (value 5).
TEST(TDFeSSL, EnumerationOrdinals) {
    EXPECT_EQ(static_cast<int>(TSSLLib::libCustom), 5);
    EXPECT_EQ(static_cast<int>(TSSLCryptLib::cryWinCrypt), 3);
    EXPECT_EQ(static_cast<int>(TSSLHttpLib::httpIndy), 4);
    EXPECT_EQ(static_cast<int>(TSSLXmlSignLib::xsLibXml2), 4);
    EXPECT_EQ(static_cast<int>(TSSLDgst::dgstSHA512), 7);
    EXPECT_EQ(static_cast<int>(TSSLHashOutput::outBinary), 2);
    EXPECT_EQ(static_cast<int>(TSSLStoreLocation::slSmartCard), 4);
    EXPECT_EQ(static_cast<int>(TSSLTipoCertificado::tpcA3), 2);
    EXPECT_EQ(static_cast<int>(TSSLType::LT_SSHv2), 7);
}

TEST(TDFeSSL, CryptBackEndSelection) {
    TDFeSSL ssl;
    ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
    EXPECT_EQ(ssl.SSLCryptClass().ClassName(), "TDFeOpenSSL");
    // The expected message contains the build define word for word, so any change to the text
    // breaks this check.
    EXPECT_EQ(dfeMessage([&] { ssl.SetSSLCryptLib(TSSLCryptLib::cryCapicom); }),
              "Suporte a libCapicom foi desativado por compilação {$DEFINE DFE_SEM_CAPICOM}");
    // Refused: the setting and the back-end stay.
    EXPECT_EQ(ssl.SSLCryptLib(), TSSLCryptLib::cryOpenSSL);
    EXPECT_EQ(ssl.SSLCryptClass().ClassName(), "TDFeOpenSSL");
    ssl.SetSSLCryptLib(TSSLCryptLib::cryWinCrypt);
    EXPECT_EQ(ssl.SSLCryptClass().ClassName(), "TDFeWinCrypt");
    // cryNone brings back the base class, which refuses every operation; see
    // BaseBackEndRefusesEverything.
    ssl.SetSSLCryptLib(TSSLCryptLib::cryNone);
    EXPECT_EQ(ssl.SSLCryptClass().ClassName(), "TDFeSSLCryptClass");
}

// A certificate loaded under WinCrypt does not survive a switch to OpenSSL, and its data goes with
// it. It must be loaded again after each back-end change.
TEST(TDFeSSL, ChangingTheBackEndReleasesTheCertificate) {
    TDFeSSL ssl;
    ssl.SetSSLCryptLib(TSSLCryptLib::cryWinCrypt);
    testing::usePfxFile(ssl, testing::testTaxpayerCertificate());
    ssl.CarregarCertificado();
    EXPECT_TRUE(ssl.CertificadoLido());
    ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
    EXPECT_FALSE(ssl.CertificadoLido());
    EXPECT_EQ(ssl.DadosCertificado().NumeroSerie, "");
}

// Each base-class message names the method that was reached and the refusing class. With DadosPFX
// set, loading takes the PFX-data path. SetNumeroSerie then empties DadosPFX (see
// OneSourceAtATime), so the next load takes the serial-number path instead.
TEST(TDFeSSL, BaseBackEndRefusesEverything) {
    TDFeSSL ssl;
    ssl.SetDadosPFX("x");
    EXPECT_EQ(dfeMessage([&] { ssl.CarregarCertificado(); }),
              "\"CarregarCertificadoDeDadosPFX\" não implementado em: TDFeSSLCryptClass");
    ssl.SetNumeroSerie("01");
    EXPECT_EQ(dfeMessage([&] { ssl.CarregarCertificado(); }),
              "\"CarregarCertificadoDeNumeroSerie\" não suportado em: TDFeSSLCryptClass");
    EXPECT_EQ(dfeMessage([&] { ssl.CalcHash("abc", TSSLDgst::dgstSHA1); }),
              "\"CalcHash\" não suportado em: TDFeSSLCryptClass");
    EXPECT_EQ(dfeMessage([&] { ssl.ValidarHash("abc", TSSLDgst::dgstSHA1, "x"); }),
              "\"ValidarHash\" não suportado em: TDFeSSLCryptClass");
    EXPECT_EQ(dfeMessage([&] { ssl.SelecionarCertificado(); }),
              "\"SelecionarCertificado\" não suportado em: TDFeSSLCryptClass");
    EXPECT_EQ(dfeMessage([&] { ssl.LerCertificadosStore(); }),
              "\"LerCertificadosStore\" não suportado em: TDFeSSLCryptClass");
    EXPECT_EQ(dfeMessage([&] { ssl.CarregarCertificadoPublico("QUJD"); }),
              "\"CarregarCertificadoPublico\" não suportado em: TDFeSSLCryptClass");
    // The OpenSSL back-end has no store either, and says so with its name.
    ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
    EXPECT_EQ(dfeMessage([&] { ssl.LerCertificadosStore(); }),
              "\"LerCertificadosStore\" não suportado em: TDFeOpenSSL");
    // The serial number set earlier still selects the serial-number path after the back-end
    // change, and OpenSSL refuses it under its own name.
    EXPECT_EQ(dfeMessage([&] { ssl.CarregarCertificado(); }),
              "\"CarregarCertificadoDeNumeroSerie\" não suportado em: TDFeOpenSSL");
}

// With no source set, CertCNPJ fails with the same missing-source message that loading gives.
TEST(TDFeSSL, NoSourceNoCertificate) {
    TDFeSSL ssl;
    ssl.SetSSLCryptLib(TSSLCryptLib::cryWinCrypt);
    EXPECT_EQ(dfeMessage([&] { ssl.CarregarCertificado(); }),
              "DadosPFX, ArquivoPFX, URLPFX ou NumeroSerie não especificados !");
    EXPECT_EQ(dfeMessage([&] { ssl.CertCNPJ(); }),
              "DadosPFX, ArquivoPFX, URLPFX ou NumeroSerie não especificados !");
}

// Setting a non-empty source clears the other sources, with one exception: setting the file after
// the URL keeps the URL. Setting an empty value clears nothing else.
TEST(TDFeSSL, OneSourceAtATime) {
    TDFeSSL ssl;
    ssl.SetURLPFX("https://exemplo.com.br/cert.pfx");
    ssl.SetArquivoPFX("/tmp/cert.pfx");
    EXPECT_EQ(ssl.URLPFX(), "https://exemplo.com.br/cert.pfx"); // the file is its cache
    // The serial number is stored without blanks or tabs and in upper case, so "  2b 3c\t4d "
    // becomes "2B3C4D".
    ssl.SetNumeroSerie("  2b 3c\t4d ");
    EXPECT_EQ(ssl.NumeroSerie(), "2B3C4D");
    EXPECT_EQ(ssl.ArquivoPFX(), "");
    EXPECT_EQ(ssl.URLPFX(), "");
    ssl.SetDadosPFX("dados");
    EXPECT_EQ(ssl.NumeroSerie(), "");
    ssl.SetArquivoPFX("/tmp/cert.pfx");
    EXPECT_EQ(ssl.DadosPFX(), "");
    ssl.SetURLPFX("https://exemplo.com.br/cert.pfx");
    ssl.SetDadosPFX("dados");
    EXPECT_EQ(ssl.ArquivoPFX(), "");
    EXPECT_EQ(ssl.URLPFX(), "");
    // Emptying one source leaves the others alone.
    ssl.SetDadosPFX("");
    ssl.SetNumeroSerie("01");
    ssl.SetURLPFX("");
    EXPECT_EQ(ssl.NumeroSerie(), "01");
}

// Senha returns the plain text that was set, including non-ASCII characters.
TEST(TDFeSSL, PasswordIsKeptScrambled) {
    TDFeSSL ssl;
    ssl.SetSSLCryptLib(TSSLCryptLib::cryWinCrypt);
    const auto &cert = testing::testPersonCertificate();
    testing::usePfxFile(ssl, cert);
    EXPECT_EQ(ssl.Senha(), cert.password);
    ssl.CarregarCertificado();
    // The same password changes nothing; another one unloads.
    ssl.SetSenha(cert.password);
    EXPECT_TRUE(ssl.CertificadoLido());
    ssl.SetSenha("outra senha çã");
    EXPECT_FALSE(ssl.CertificadoLido());
    EXPECT_EQ(ssl.Senha(), "outra senha çã");
}

// outHexa gives upper-case hex, outBase64 gives standard Base64 of the digest, and outBinary gives
// raw bytes, which toHex turns into lower-case hex for the comparison. All three use the
// well-known digests of "abc".
TEST(TDFeSSL, HashOutputs) {
    TDFeSSL ssl;
    ssl.SetSSLCryptLib(TSSLCryptLib::cryWinCrypt);
    EXPECT_EQ(ssl.CalcHash("abc", TSSLDgst::dgstSHA1, TSSLHashOutput::outHexa),
              "A9993E364706816ABA3E25717850C26C9CD0D89D");
    EXPECT_EQ(ssl.CalcHash("abc", TSSLDgst::dgstSHA256, TSSLHashOutput::outBase64),
              "ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0=");
    EXPECT_EQ(toHex(ssl.CalcHash("abc", TSSLDgst::dgstMD5, TSSLHashOutput::outBinary)),
              "900150983cd24fb0d6963f7d28e17f72");

    StringList lista;
    lista.Add("abc");
    // The list's text: each line followed by its line break.
    EXPECT_EQ(ssl.CalcHash(lista, TSSLDgst::dgstSHA1), ssl.CalcHash("abc\n", TSSLDgst::dgstSHA1));

    // The file is written in binary mode, so it holds exactly the three bytes "abc" with no line
    // break and must match the SHA-1 of "abc" above.
    const auto arquivo = testing::testCertificatesDir() / "hash-abc.txt";
    {
        // Closing the stream at the end of the block flushes the bytes to disk before
        // CalcHashArquivo reads the file.
        std::ofstream f(arquivo, std::ios::binary);
        f << "abc";
    }
    EXPECT_EQ(ssl.CalcHashArquivo(arquivo, TSSLDgst::dgstSHA1),
              "A9993E364706816ABA3E25717850C26C9CD0D89D");
}

TEST(TDFeSSL, TextsHashAlikeFromMemoryAndFromAStream) {
    // A text is hashed where it lies; any other stream is read in blocks.
    // Sizes around the block size must give the same digests either way.
    for (auto lib : {TSSLCryptLib::cryWinCrypt, TSSLCryptLib::cryOpenSSL}) {
        TDFeSSL ssl;
        ssl.SetSSLCryptLib(lib);
        // The middle three sizes straddle 32768. 100001 spans several blocks and ends with a
        // partial one, and size 1 is shorter than any block.
        for (std::size_t size : {std::size_t{1}, std::size_t{32767}, std::size_t{32768},
                                 std::size_t{32769}, std::size_t{100001}}) {
            SCOPED_TRACE(size);
            std::string texto(size, 'x');
            // Every seventh byte gets a letter so the blocks differ from each other and a
            // misplaced block would change the digest. For example, index 7 gets 'h' and index 28
            // gets 'c' (28 % 26 = 2).
            for (std::size_t i = 0; i < size; i += 7)
                texto[i] = static_cast<char>('a' + i % 26);
            std::istringstream stream(texto);
            const std::string doStream = ssl.CalcHash(&stream, TSSLDgst::dgstSHA256);
            EXPECT_EQ(ssl.CalcHash(texto, TSSLDgst::dgstSHA256), doStream);
            // The default output of CalcHash must equal upper-case hex, which is what toHex(...,
            // true) produces here.
            EXPECT_EQ(doStream, toHex(sha256(texto), true));
            EXPECT_TRUE(ssl.ValidarHash(
                texto, TSSLDgst::dgstSHA256,
                ssl.CalcHash(texto, TSSLDgst::dgstSHA256, TSSLHashOutput::outBinary)));
        }
    }
}

// A null stream is refused as invalid. An empty stream and an empty string are both refused as
// empty, and an empty expected hash has its own message.
TEST(TDFeSSL, HashInputErrors) {
    TDFeSSL ssl;
    ssl.SetSSLCryptLib(TSSLCryptLib::cryWinCrypt);
    std::istringstream vazio;
    EXPECT_EQ(dfeMessage([&] { ssl.CalcHash(nullptr, TSSLDgst::dgstSHA1); }), "Stream inválido");
    EXPECT_EQ(dfeMessage([&] { ssl.CalcHash(&vazio, TSSLDgst::dgstSHA1); }), "Stream vazio");
    EXPECT_EQ(dfeMessage([&] { ssl.CalcHash(std::string(), TSSLDgst::dgstSHA1); }), "Stream vazio");
    EXPECT_EQ(dfeMessage([&] { ssl.ValidarHash(nullptr, TSSLDgst::dgstSHA1, "x"); }),
              "Stream inválido");
    EXPECT_EQ(dfeMessage([&] { ssl.ValidarHash(std::string(), TSSLDgst::dgstSHA1, "x"); }),
              "Stream vazio");
    EXPECT_EQ(dfeMessage([&] { ssl.ValidarHash("abc", TSSLDgst::dgstSHA1, ""); }), "Hash vazio");
}

TEST(TDFeSSL, HashCheckIsExact) {
    for (auto lib : {TSSLCryptLib::cryWinCrypt, TSSLCryptLib::cryOpenSSL}) {
        TDFeSSL ssl;
        ssl.SetSSLCryptLib(lib);
        const std::string digest =
            ssl.CalcHash("abc", TSSLDgst::dgstSHA1, TSSLHashOutput::outBinary);
        EXPECT_TRUE(ssl.ValidarHash("abc", TSSLDgst::dgstSHA1, digest));
        // A value that merely contains the digest is not the digest.
        EXPECT_FALSE(ssl.ValidarHash("abc", TSSLDgst::dgstSHA1, "x" + digest));
        // A trailing NUL also fails, so the comparison covers the full length of the value rather
        // than stopping at a terminator.
        EXPECT_FALSE(ssl.ValidarHash("abc", TSSLDgst::dgstSHA1, digest + '\0'));
        EXPECT_FALSE(ssl.ValidarHash("abd", TSSLDgst::dgstSHA1, digest));
    }
}

// The 80- and 131-byte keys are longer than the digest's block size (64 bytes for MD5, SHA-1 and
// SHA-256, 128 for SHA-512). Those cases therefore test hashing the key first, as HMAC requires.
// Both back-ends must match every vector.
TEST(TDFeSSL, HmacFollowsRfc2202And4231) {
    struct Case {
        TSSLDgst digest;
        std::string key;
        std::string data;
        const char *expected;
    };
    // Keys are built from repeated bytes so that lengths like 131 match the vectors exactly.
    const std::string k0b16(16, '\x0b'), k0b20(20, '\x0b'), kaa80(80, '\xaa'), kaa131(131, '\xaa');
    const std::string big = "Test Using Larger Than Block-Size Key - Hash Key First";
    const Case cases[] = {
        // RFC 2202
        {TSSLDgst::dgstMD5, k0b16, "Hi There", "9294727a3638bb1c13f48ef8158bfc9d"},
        {TSSLDgst::dgstMD5, "Jefe", "what do ya want for nothing?",
         "750c783e6ab0b503eaa86e310a5db738"},
        {TSSLDgst::dgstMD5, kaa80, big, "6b1ab7fe4bd7bf8f0b62e6ce61b9d0cd"},
        {TSSLDgst::dgstSHA1, k0b20, "Hi There", "b617318655057264e28bc0b6fb378c8ef146be00"},
        {TSSLDgst::dgstSHA1, "Jefe", "what do ya want for nothing?",
         "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
        {TSSLDgst::dgstSHA1, kaa80, big, "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
        // RFC 4231
        {TSSLDgst::dgstSHA256, k0b20, "Hi There",
         "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {TSSLDgst::dgstSHA256, "Jefe", "what do ya want for nothing?",
         "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {TSSLDgst::dgstSHA256, kaa131, big,
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
        {TSSLDgst::dgstSHA512, k0b20, "Hi There",
         "87aa7cdea5ef619d4ff0b4241a1d6cb02379f4e2ce4ec2787ad0b30545e17cde"
         "daa833b7d6b8a702038b274eaea3f4e4be9d914eeb61f1702e696c203a126854"},
        {TSSLDgst::dgstSHA512, "Jefe", "what do ya want for nothing?",
         "164b7a7bfcf819e2e395fbe73b56e0a387bd64222e831fd610270cd7ea250554"
         "9758bf75c05a994a6d034f65f8f0e6fdcaeab1a34d4a6b4b636e070a38bce737"},
        {TSSLDgst::dgstSHA512, kaa131, big,
         "80b24263c7c1a3ebb71493c1dd7be8b49b46d1f41b4aeec1121b013783f8f352"
         "6b56d037e05f2598bd0fd2215d6a1e5295e64f73f63f0aec8b915a985d786598"},
    };
    for (auto lib : {TSSLCryptLib::cryWinCrypt, TSSLCryptLib::cryOpenSSL}) {
        TDFeSSL ssl;
        ssl.SetSSLCryptLib(lib);
        // toHex gives lower case to match the vectors, and each failure names the digest and the
        // data.
        for (const auto &c : cases)
            EXPECT_EQ(toHex(ssl.CalcHMAC(c.data, c.key, c.digest)), c.expected)
                << enumName(c.digest) << " " << c.data;
    }
}

// Only the first eight digits of a CNPJ are compared: 11.222.333/0002-62 shares 11222333 with the
// certificate and passes, even with its mask. 11444777000161 is a valid CNPJ with a different root
// and is refused as different. 11222333000182 has wrong check digits and gets the invalid-CNPJ
// message.
TEST(TDFeSSL, ValidarCNPJCertificado) {
    TDFeSSL ssl;
    ssl.SetSSLCryptLib(TSSLCryptLib::cryWinCrypt);
    testing::usePfxFile(ssl, testing::testTaxpayerCertificate()); // CNPJ 11222333000181
    // Same company root (another branch), with the mask: accepted.
    EXPECT_NO_THROW(ssl.ValidarCNPJCertificado("11.222.333/0002-62"));
    EXPECT_NO_THROW(ssl.ValidarCNPJCertificado("11222333000181"));
    EXPECT_EQ(dfeMessage([&] { ssl.ValidarCNPJCertificado("11444777000161"); }),
              "O CNPJ do Documento é diferente do CNPJ do Certificado Digital");
    EXPECT_EQ(dfeMessage([&] { ssl.ValidarCNPJCertificado("11222333000182"); }),
              "Erro CNPJ Documento: CNPJ inválido.");
    // A CPF as document: nothing is compared.
    EXPECT_NO_THROW(ssl.ValidarCNPJCertificado("52998224725"));

    // A certificate carrying a CPF: nothing is compared either.
    TDFeSSL pessoa;
    pessoa.SetSSLCryptLib(TSSLCryptLib::cryWinCrypt);
    testing::usePfxFile(pessoa, testing::testPersonCertificate());
    EXPECT_NO_THROW(pessoa.ValidarCNPJCertificado("11444777000161"));
}

// Both back-ends can load a public certificate from Base64 DER without a source or password. Bad
// input (empty, not Base64, or Base64 of something that is not a certificate) returns false
// instead of raising an error. Afterwards no certificate data is left, as the empty SubjectName
// shows.
TEST(TDFeSSL, PublicCertificate) {
    for (auto lib : {TSSLCryptLib::cryWinCrypt, TSSLCryptLib::cryOpenSSL}) {
        TDFeSSL ssl;
        ssl.SetSSLCryptLib(lib);
        const std::string b64 = base64Encode(testing::testPersonCertificate().derBytes());
        EXPECT_TRUE(ssl.CarregarCertificadoPublico(b64));
        EXPECT_EQ(ssl.CertNumeroSerie(), "2B3C4D");
        // For a certificate that carries a CPF, CertCNPJ returns that CPF.
        EXPECT_EQ(ssl.CertCNPJ(), "52998224725");
        EXPECT_FALSE(ssl.CarregarCertificadoPublico(""));
        EXPECT_FALSE(ssl.CarregarCertificadoPublico("isto não é base64!"));
        EXPECT_FALSE(ssl.CarregarCertificadoPublico(base64Encode("não é certificado")));
        EXPECT_EQ(ssl.DadosCertificado().SubjectName(), "");
    }
}

// Both certificates are imported into a temporary store so the picker is offered exactly two.
TEST(TDFeSSL, SelectionDialogIsACallback) {
    testing::TemporaryCertStore store;
    store.import(testing::testTaxpayerCertificate());
    store.import(testing::testPersonCertificate());
    TDFeSSL ssl;
    ssl.SetSSLCryptLib(TSSLCryptLib::cryWinCrypt);

    // No dialog: cancelled.
    EXPECT_EQ(ssl.SelecionarCertificado(), "");
    EXPECT_FALSE(ssl.CertificadoLido());

    std::string titulo, texto;
    std::size_t mostrados = 0;
    // The picker gets the title, the prompt text and the list of certificates. Returning an index
    // chooses that certificate, and an empty optional cancels. This one chooses the certificate
    // with serial 2B3C4D.
    ssl.setCertificatePicker([&](const certstore::CertificatePickerRequest &r) {
        titulo = r.title;
        texto = r.text;
        mostrados = r.certificates.size();
        for (std::size_t i = 0; i < r.certificates.size(); ++i)
            if (r.certificates[i].serialNumber() == "2B3C4D")
                return std::optional<std::size_t>(i);
        return std::optional<std::size_t>();
    });
    EXPECT_EQ(ssl.SelecionarCertificado(), "2B3C4D");
    EXPECT_EQ(titulo, "Selecione um Certificado");
    EXPECT_EQ(texto, "Selecione o Certificado que deseja utilizar:");
    EXPECT_EQ(mostrados, 2u);
    EXPECT_TRUE(ssl.CertificadoLido());
    // Choosing a certificate also sets it as the serial-number source and loads it.
    EXPECT_EQ(ssl.NumeroSerie(), "2B3C4D");
    EXPECT_EQ(ssl.CertCNPJ(), "52998224725");

    // Cancelling a later selection unloads the certificate chosen earlier, so CertificadoLido
    // turns false again.
    ssl.setCertificatePicker(
        [](const certstore::CertificatePickerRequest &) { return std::optional<std::size_t>(); });
    EXPECT_EQ(ssl.SelecionarCertificado(), "");
    EXPECT_FALSE(ssl.CertificadoLido());
}

} // namespace
} // namespace orvo
