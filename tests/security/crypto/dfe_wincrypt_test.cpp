#include "platform/certstore/pkcs12.h"
#include "platform/types/datetime.h"
#include "platform/util/crypto.h"
#include "security/crypto/dfe_wincrypt.h"
#include "support/security/security_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <set>

namespace orvo {
namespace {

using testing::dfeMessage;
using testing::openssl;
using testing::opensslField;
using testing::runCommand;
using testing::TestCertificate;

TDateTime localFromIso(const std::string &iso) {
    std::tm tm{};
    EXPECT_NE(strptime(iso.c_str(), "%Y-%m-%d %H:%M:%S", &tm), nullptr) << iso;
    return UnixToDateTime(timegm(&tm), false);
}

struct WinCryptFixture : ::testing::Test {
    TDFeSSL ssl;
    WinCryptFixture() { ssl.SetSSLCryptLib(TSSLCryptLib::cryWinCrypt); }
};

using TDFeWinCryptTest = WinCryptFixture;

TEST_F(TDFeWinCryptTest, LoadsFromFileMemoryAndStore) {
    testing::TemporaryCertStore store;
    const auto &taxpayer = testing::testTaxpayerCertificate();
    store.import(taxpayer);
    struct Source {
        const char *name;
        std::function<void(TDFeSSL &)> set;
    };
    const Source sources[] = {
        {"ArquivoPFX", [&](TDFeSSL &s) { testing::usePfxFile(s, taxpayer); }},
        {"ArquivoPFX legado",
         [&](TDFeSSL &s) {
             s.SetArquivoPFX(taxpayer.pfxLegacy.string());
             s.SetSenha(taxpayer.password);
         }},
        {"DadosPFX",
         [&](TDFeSSL &s) {
             s.SetDadosPFX(taxpayer.pfxBytes());
             s.SetSenha(taxpayer.password);
         }},
        // The store needs no password.
        {"NumeroSerie", [&](TDFeSSL &s) { s.SetNumeroSerie("00 9f 2b 3c 4d 5e 6f 70 81"); }},
    };
    for (const auto &src : sources) {
        SCOPED_TRACE(src.name);
        TDFeSSL s;
        s.SetSSLCryptLib(TSSLCryptLib::cryWinCrypt);
        src.set(s);
        s.CarregarCertificado();
        EXPECT_TRUE(s.CertificadoLido());
        EXPECT_EQ(s.CertNumeroSerie(), "009F2B3C4D5E6F7081");
        EXPECT_EQ(s.CertCNPJ(), "11222333000181");
        EXPECT_EQ(s.CertTipo(), TSSLTipoCertificado::tpcA1);
        ASSERT_NE(s.CertContextWinApi(), nullptr);
        EXPECT_TRUE(s.CertContextWinApi()->hasPrivateKey());
    }
}

TEST_F(TDFeWinCryptTest, FileSourceBecomesDataSource) {
    testing::usePfxFile(ssl, testing::testPersonCertificate());
    ssl.CarregarCertificado();
    EXPECT_EQ(ssl.ArquivoPFX(), "");
    EXPECT_EQ(ssl.DadosPFX(), testing::testPersonCertificate().pfxBytes());
    EXPECT_EQ(ssl.SSLCryptClass().CertPFXData(), ssl.DadosPFX());
}

TEST_F(TDFeWinCryptTest, FactsMatchTheOpensslCommandLine) {
    for (const TestCertificate *tc :
         {&testing::testTaxpayerCertificate(), &testing::testPersonCertificate(),
          &testing::testExpiredCertificate(), &testing::testHolderDataOnlyCertificate()}) {
        SCOPED_TRACE(tc->name);
        TDFeSSL s;
        s.SetSSLCryptLib(TSSLCryptLib::cryWinCrypt);
        testing::usePfxFile(s, *tc);
        s.CarregarCertificado();
        const TDadosCertificado &d = s.DadosCertificado();
        const std::string pem = tc->certPem.string();

        EXPECT_EQ(d.NumeroSerie, testing::opensslSerial(pem));
        EXPECT_EQ(d.ThumbPrint, testing::opensslSha1Fingerprint(pem));

        const std::string nameopt = "sep_comma_plus_space,dn_rev,sname,esc_2253,utf8,esc_ctrl";
        EXPECT_EQ(d.SubjectName(), opensslField(openssl({"x509", "-in", pem, "-noout", "-subject",
                                                         "-nameopt", nameopt}),
                                                "subject"));
        EXPECT_EQ(d.IssuerName(), opensslField(openssl({"x509", "-in", pem, "-noout", "-issuer",
                                                        "-nameopt", nameopt}),
                                               "issuer"));

        const std::string dates = openssl(
            {"x509", "-in", pem, "-noout", "-startdate", "-enddate", "-dateopt", "iso_8601"});
        EXPECT_TRUE(
            SameDateTime(d.DataInicioValidade, localFromIso(opensslField(dates, "notBefore"))));
        EXPECT_TRUE(SameDateTime(d.DataVenc, localFromIso(opensslField(dates, "notAfter"))));

        EXPECT_EQ(d.DERBase64, base64Encode(openssl({"x509", "-in", pem, "-outform", "DER"})));
        EXPECT_EQ(d.Tipo, TSSLTipoCertificado::tpcA1);
        EXPECT_EQ(d.Certificadora, "AC ORVO TESTE");
        EXPECT_EQ(d.CNPJ, tc->cnpj.empty() ? tc->cpf : tc->cnpj);
    }
}

TEST_F(TDFeWinCryptTest, NamesFromSubjectAndIcpBrasilData) {
    struct Case {
        const TestCertificate *cert;
        const char *razao;
        const char *numero;
    };
    const Case cases[] = {
        {&testing::testTaxpayerCertificate(), "EMPRESA TESTE LTDA", "11222333000181"},
        {&testing::testPersonCertificate(), "FULANO DE TAL", "52998224725"},
        // No number in the CN: the CNPJ otherName, then the holder's data (CPF).
        {&testing::testExpiredCertificate(), "EMPRESA VENCIDA LTDA", "11444777000161"},
        {&testing::testHolderDataOnlyCertificate(), "FULANA SEM NUMERO", "11144477735"},
    };
    for (const auto &c : cases) {
        TDFeSSL s;
        s.SetSSLCryptLib(TSSLCryptLib::cryWinCrypt);
        testing::usePfxFile(s, *c.cert);
        EXPECT_EQ(s.CertRazaoSocial(), c.razao);
        EXPECT_EQ(s.CertCNPJ(), c.numero);
        EXPECT_EQ(s.CertCertificadora(), "AC ORVO TESTE");
    }
}

TEST_F(TDFeWinCryptTest, ExactMessages) {
    const auto &tc = testing::testTaxpayerCertificate();
    ssl.SetDadosPFX(tc.pfxBytes());
    ssl.SetSenha("senha errada");
    EXPECT_EQ(dfeMessage([&] { ssl.CarregarCertificado(); }),
              "PFXDataToCertContextWinApi: Senha informada está errada");
    ssl.SetSenha(tc.password);
    ssl.SetDadosPFX(tc.derBytes());
    EXPECT_EQ(dfeMessage([&] { ssl.CarregarCertificado(); }),
              "PFXDataToCertContextWinApi: DadosPFX informado não são válidos");
    ssl.SetDadosPFX(tc.pfxNoKeyBytes());
    EXPECT_EQ(dfeMessage([&] { ssl.CarregarCertificado(); }),
              "PFXDataToCertContextWinApi: Falha ao localizar o Certificado com a Chave Privada.");
    ssl.SetArquivoPFX("/nao/existe/cert.pfx");
    EXPECT_EQ(dfeMessage([&] { ssl.CarregarCertificado(); }),
              "Arquivo: /nao/existe/cert.pfx não encontrado");
    {
        testing::TemporaryCertStore store;
        ssl.SetNumeroSerie("123456");
        EXPECT_EQ(dfeMessage([&] { ssl.CarregarCertificado(); }),
                  "Certificado Série: \"123456\", não encontrado!");
        ssl.StoreName = "../fora";
        ssl.StoreLocation = TSSLStoreLocation::slLocalMachine;
        EXPECT_EQ(dfeMessage([&] { ssl.CarregarCertificado(); }),
                  "TDFeWinCrypt. Erro ao abrir StoreName: ../fora Location: 1");
    }
    EXPECT_FALSE(ssl.CertificadoLido());
    EXPECT_EQ(dfeMessage([&] { ssl.SSLCryptClass().PreencherDadosCertificado(); }),
              "Certificado Digital não Carregado!");
}

TEST_F(TDFeWinCryptTest, StoreEntryWithoutKey) {
    testing::TemporaryCertStore store;
    auto my = certstore::CertStore::open(certstore::StoreScope::currentUser, "My");
    my->add(*certstore::Certificate::fromDer(testing::testPersonCertificate().derBytes()));
    ssl.SetNumeroSerie("2B3C4D");
    ssl.CarregarCertificado();
    EXPECT_EQ(ssl.CertTipo(), TSSLTipoCertificado::tpcDesconhecido);
    EXPECT_EQ(
        dfeMessage([&] { ssl.CalcHash("abc", TSSLDgst::dgstSHA1, TSSLHashOutput::outHexa, true); }),
        "Falha em obter Provedor de Criptografia do Certificado. Erro: 8009200B , erro: "
        "$8009200B");
    try {
        ssl.SSLCryptClass().CertPFXData();
        ADD_FAILURE() << "exportou sem chave";
    } catch (const EOrvoDFeExceptionNoPrivateKey &e) {
        EXPECT_STREQ(e.what(), "Certificado não permite Exportar Chave Privada.");
    }
}

TEST_F(TDFeWinCryptTest, SignaturesVerifyWithTheCommandLine) {
    const auto &tc = testing::testTaxpayerCertificate();
    testing::usePfxFile(ssl, tc);
    const std::string texto = "<infNFe Id=\"NFe35\"><ide><cUF>35</cUF></ide></infNFe>";
    const auto dir = testing::testCertificatesDir();
    std::ofstream(dir / "wincrypt-texto.xml", std::ios::binary) << texto;
    std::ofstream(dir / "wincrypt-pub.pem")
        << openssl({"x509", "-in", tc.certPem.string(), "-noout", "-pubkey"});
    struct Case {
        TSSLDgst digest;
        const char *flag;
    };
    for (const Case c :
         {Case{TSSLDgst::dgstSHA1, "-sha1"}, Case{TSSLDgst::dgstSHA256, "-sha256"}}) {
        SCOPED_TRACE(c.flag);
        const std::string assinatura =
            ssl.CalcHash(texto, c.digest, TSSLHashOutput::outBinary, true);
        EXPECT_EQ(assinatura.size(), 256u);
        std::ofstream(dir / "wincrypt-assinatura.bin", std::ios::binary) << assinatura;
        const auto r =
            runCommand({"openssl", "dgst", c.flag, "-verify", (dir / "wincrypt-pub.pem").string(),
                        "-signature", (dir / "wincrypt-assinatura.bin").string(),
                        (dir / "wincrypt-texto.xml").string()});
        EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
        EXPECT_TRUE(ssl.ValidarHash(texto, c.digest, assinatura, true));
        EXPECT_FALSE(ssl.ValidarHash(texto + " ", c.digest, assinatura, true));
        // Base64 output is the same signature, trimmed, without line breaks.
        EXPECT_EQ(ssl.CalcHash(texto, c.digest, TSSLHashOutput::outBase64, true),
                  base64Encode(assinatura));
    }
}

TEST_F(TDFeWinCryptTest, LeadingZeroByteOfTheSignatureIsKept) {
    // 2048 bits: 256 bytes; 3072 bits: 384 bytes, also when the first byte is 0.
    for (const TestCertificate *tc :
         {&testing::testTaxpayerCertificate(), &testing::testLargeKeyCertificate()}) {
        TDFeSSL s;
        s.SetSSLCryptLib(TSSLCryptLib::cryWinCrypt);
        testing::usePfxFile(s, *tc);
        const std::size_t tamanho = static_cast<std::size_t>(tc->keyBits / 8);
        bool achou = false;
        for (int i = 0; i < 4000 && !achou; ++i) {
            const std::string texto = "texto " + std::to_string(i);
            const std::string sig =
                s.CalcHash(texto, TSSLDgst::dgstSHA256, TSSLHashOutput::outBinary, true);
            ASSERT_EQ(sig.size(), tamanho);
            if (sig[0] == '\0') {
                achou = true;
                EXPECT_TRUE(s.ValidarHash(texto, TSSLDgst::dgstSHA256, sig, true));
            }
        }
        EXPECT_TRUE(achou) << tc->name;
    }
}

TEST_F(TDFeWinCryptTest, Digests) {
    EXPECT_EQ(dfeMessage([&] { ssl.CalcHash("abc", TSSLDgst::dgstRMD160); }),
              "Digest dgstRMD160 não suportado em TDFeWinCrypt");
    EXPECT_EQ(dfeMessage([&] { ssl.ValidarHash("abc", TSSLDgst::dgstRMD160, "x"); }),
              "Digest dgstRMD160 não suportado em TDFeWinCrypt");
    // dgstSHA is SHA-1 here.
    EXPECT_EQ(ssl.CalcHash("abc", TSSLDgst::dgstSHA), "A9993E364706816ABA3E25717850C26C9CD0D89D");
    EXPECT_EQ(ssl.CalcHash("abc", TSSLDgst::dgstMD4), "A448017AAF21D8525FC10AE87AA6729D");
}

TEST_F(TDFeWinCryptTest, StoreListing) {
    testing::TemporaryCertStore store;
    store.import(testing::testTaxpayerCertificate());
    store.import(testing::testPersonCertificate());
    ssl.LerCertificadosStore();
    ASSERT_EQ(ssl.ListaCertificados().Count(), 2);
    std::set<std::string> series;
    for (const auto &d : ssl.ListaCertificados()) {
        series.insert(d.NumeroSerie);
        EXPECT_EQ(d.Tipo, TSSLTipoCertificado::tpcDesconhecido); // listing reads no key
        EXPECT_FALSE(d.CNPJ.empty());
    }
    EXPECT_EQ(series, (std::set<std::string>{"009F2B3C4D5E6F7081", "2B3C4D"}));
    EXPECT_FALSE(ssl.CertificadoLido());
}

TEST_F(TDFeWinCryptTest, ExportWithChainFromTheStore) {
    testing::TemporaryCertStore store;
    store.import(testing::testTaxpayerCertificate());
    auto root = certstore::CertStore::open(certstore::StoreScope::currentUser, "Root");
    root->add(*certstore::Certificate::fromDer(testing::testRootCa().derBytes()));
    ssl.SetNumeroSerie("009F2B3C4D5E6F7081");
    ssl.SetSenha("exportada");
    const std::string pfx = ssl.SSLCryptClass().CertPFXData();
    const auto back = certstore::readPkcs12(pfx, "exportada");
    ASSERT_EQ(back.status, certstore::Pkcs12Status::ok);
    ASSERT_NE(back.withPrivateKey(), nullptr);
    EXPECT_EQ(back.withPrivateKey()->serialNumber(), "009F2B3C4D5E6F7081");
    ASSERT_EQ(back.certificates.size(), 2u);
    EXPECT_EQ(back.certificates[1].serialNumber(), "01");
}

TEST_F(TDFeWinCryptTest, Version) {
    const std::string v = ssl.SSLCryptClass().Versao();
    EXPECT_EQ(v.rfind("libcrypto 3.", 0), 0u) << v;
    EXPECT_EQ(std::count(v.begin(), v.end(), '.'), 3);
}

} // namespace
} // namespace orvo
