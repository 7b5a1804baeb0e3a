#include "platform/util/crypto.h"
#include "security/crypto/dfe_openssl.h"
#include "support/security/security_test_support.h"

#include <gtest/gtest.h>

#include <fstream>

namespace orvo {
namespace {

using testing::dfeMessage;
using testing::runCommand;

struct TDFeOpenSSLTest : ::testing::Test {
    TDFeSSL ssl;
    TDFeOpenSSLTest() { ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL); }
};

TEST_F(TDFeOpenSSLTest, LoadsFromFileAndMemory) {
    const auto &tc = testing::testTaxpayerCertificate();
    for (const std::string &dados : {tc.pfxBytes(), tc.pfxLegacyBytes()}) {
        TDFeSSL s;
        s.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
        s.SetDadosPFX(dados);
        s.SetSenha(tc.password);
        s.CarregarCertificado();
        // The same serial-number form as the store back-end.
        EXPECT_EQ(s.CertNumeroSerie(), "009F2B3C4D5E6F7081");
        EXPECT_EQ(s.CertCNPJ(), "11222333000181");
        EXPECT_EQ(s.CertRazaoSocial(), "EMPRESA TESTE LTDA");
        EXPECT_EQ(s.CertCertificadora(), "AC ORVO TESTE");
        EXPECT_EQ(s.CertTipo(), TSSLTipoCertificado::tpcA1);
        EXPECT_EQ(s.DadosCertificado().DERBase64, base64Encode(tc.derBytes()));
        ASSERT_NE(s.CertContextWinApi(), nullptr);
        EXPECT_TRUE(s.CertContextWinApi()->hasPrivateKey());
    }
    testing::usePfxFile(ssl, testing::testExpiredCertificate());
    EXPECT_EQ(ssl.CertCNPJ(), "11444777000161");
    EXPECT_EQ(ssl.ArquivoPFX(), "");
    EXPECT_FALSE(ssl.DadosPFX().empty());
}

TEST_F(TDFeOpenSSLTest, ExpiryAsLocalTime) {
    testing::usePfxFile(ssl, testing::testExpiredCertificate());
    // Valid from 1999-06-01 00:00 UTC, which is 1999-05-31 21:00 in São Paulo.
    ssl.CarregarCertificado();
    const TDateTime inicio = ssl.DadosCertificado().DataInicioValidade;
    EXPECT_TRUE(SameDateTime(inicio, UtcToLocal(EncodeDateTime(1999, 6, 1, 0, 0, 0))));
    EXPECT_LT(ssl.CertDataVenc(), DefaultClock().Now());
}

TEST_F(TDFeOpenSSLTest, FailedLoadTellsThePasswordMayBeWrong) {
    const auto &tc = testing::testTaxpayerCertificate();
    const std::string prefixo =
        "Erro ao ler informações do Certificado.\r\nProvavelmente a senha está errada\r\nError: ";
    for (const std::string &dados : {tc.pfxBytes(), tc.derBytes(), tc.pfxNoKeyBytes()}) {
        ssl.SetDadosPFX(dados);
        ssl.SetSenha(dados == tc.pfxBytes() ? "errada" : tc.password);
        const std::string msg = dfeMessage([&] { ssl.CarregarCertificado(); });
        EXPECT_EQ(msg.rfind(prefixo, 0), 0u) << msg;
        EXPECT_EQ(ssl.DadosCertificado().NumeroSerie, "");
    }
}

TEST_F(TDFeOpenSSLTest, SignaturesVerifyWithTheCommandLine) {
    const auto &tc = testing::testPersonCertificate();
    testing::usePfxFile(ssl, tc);
    const std::string texto = "texto a assinar com acentuação";
    const auto dir = testing::testCertificatesDir();
    std::ofstream(dir / "openssl-texto.txt", std::ios::binary) << texto;
    const auto pub =
        runCommand({"openssl", "x509", "-in", tc.certPem.string(), "-noout", "-pubkey"});
    std::ofstream(dir / "openssl-pub.pem") << pub.out;
    for (auto [digest, flag] :
         {std::pair{TSSLDgst::dgstSHA1, "-sha1"}, std::pair{TSSLDgst::dgstSHA256, "-sha256"}}) {
        const std::string sig = ssl.CalcHash(texto, digest, TSSLHashOutput::outBinary, true);
        std::ofstream(dir / "openssl-sig.bin", std::ios::binary) << sig;
        const auto r = runCommand(
            {"openssl", "dgst", flag, "-verify", (dir / "openssl-pub.pem").string(), "-signature",
             (dir / "openssl-sig.bin").string(), (dir / "openssl-texto.txt").string()});
        EXPECT_EQ(r.exitCode, 0) << flag << r.out << r.err;
        EXPECT_TRUE(ssl.ValidarHash(texto, digest, sig, true));
        EXPECT_FALSE(ssl.ValidarHash(texto + ".", digest, sig, true));
    }
}

TEST_F(TDFeOpenSSLTest, DigestNames) {
    // RIPEMD-160 works here (the store back-end refuses it).
    EXPECT_EQ(ssl.CalcHash("abc", TSSLDgst::dgstRMD160),
              "8EB208F7E05D987A9B044A8E98C6B087F15A0BFC");
    EXPECT_EQ(ssl.CalcHash("abc", TSSLDgst::dgstSHA512).substr(0, 16), "DDAF35A193617ABA");
    // "sha" (SHA-0) is not offered by OpenSSL 3.
    const std::string msg = dfeMessage([&] { ssl.CalcHash("abc", TSSLDgst::dgstSHA); });
    EXPECT_EQ(msg.rfind("Erro ao carregar Digest: sha\r\nError: ", 0), 0u) << msg;
}

TEST(OpenSSLUtilities, VersionTexts) {
    EXPECT_EQ(TextoVersaoOpenSSL(0x1010107F), "01.01.01.07F");
    EXPECT_EQ(TextoVersaoOpenSSL(0x30000130), "03.00.00.130");
    EXPECT_LT(CompararVersoes("01.00.02.0", "1.1.0"), 0);
    EXPECT_EQ(CompararVersoes("01.01.00.00F", "1.1.0"), 0);
    EXPECT_GT(CompararVersoes("03.00.00.130", "1.1.0"), 0);
    TDFeSSL ssl;
    ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
    auto &back = dynamic_cast<TDFeOpenSSL &>(ssl.SSLCryptClass());
    EXPECT_FALSE(back.OpenSSLOldVersion());
    EXPECT_EQ(back.OpenSSLVersion().rfind("OpenSSL 3.", 0), 0u);
    EXPECT_EQ(back.Versao(), back.OpenSSLVersion());
}

TEST(OpenSSLUtilities, PemToDer) {
    const auto &tc = testing::testPersonCertificate();
    EXPECT_TRUE(IsPEM(tc.pemText()));
    EXPECT_FALSE(IsPEM("END antes de BEGIN"));
    EXPECT_EQ(ConverterPEMParaDER(tc.pemText()), tc.derBytes());
    // Text before the block and a header block ended by a blank line.
    const std::string comCabecalho =
        "lixo\n-----BEGIN RSA PRIVATE KEY-----\nProc-Type: 4,ENCRYPTED\n"
        "DEK-Info: X\n\nQUJD\nREVG\n-----END RSA PRIVATE KEY-----\n";
    EXPECT_EQ(ConverterPEMParaDER(comCabecalho), "ABCDEF");
    EXPECT_EQ(ConverterPEMParaDER("sem marcas"), "");
}

} // namespace
} // namespace orvo
