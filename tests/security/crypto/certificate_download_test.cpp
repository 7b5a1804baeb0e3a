#include "platform/types/clock.h"
#include "platform/types/datetime.h"
#include "support/security/security_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace orvo {
namespace {

using testing::dfeMessage;
using testing::StubHttp;

constexpr const char *kUrl = "https://certificados.exemplo.com.br/empresa.pfx";

struct Download : ::testing::Test {
    FixedClock clock{DefaultClock().Now()};
    TDFeSSL ssl{clock};
    std::shared_ptr<StubHttp::Log> log = std::make_shared<StubHttp::Log>();
    fs::path cache =
        testing::testCertificatesDir() / "cache" /
        (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".pfx");

    Download() {
        ssl.SetSSLCryptLib(TSSLCryptLib::cryWinCrypt);
        fs::remove(cache);
    }

    void answer(int status, std::string body) {
        ssl.replaceHttpBackend(std::make_unique<StubHttp>(ssl, status, std::move(body), log));
    }

    void sources(const std::string &url, const fs::path &arquivo) {
        ssl.SetURLPFX(url);
        ssl.SetArquivoPFX(arquivo.string());
        ssl.SetSenha(testing::testTaxpayerCertificate().password);
    }

    void writeCache(const std::string &bytes) {
        fs::create_directories(cache.parent_path());
        std::ofstream(cache, std::ios::binary) << bytes;
    }

    // Moves the clock so that the taxpayer certificate has `days` days left.
    void daysLeft(int days) {
        TDFeSSL probe;
        probe.SetSSLCryptLib(TSSLCryptLib::cryWinCrypt);
        testing::usePfxFile(probe, testing::testTaxpayerCertificate());
        clock.Set(IncDay(probe.CertDataVenc(), -days));
    }
};

TEST_F(Download, FetchesOverHttpsAndKeepsACache) {
    const auto &tc = testing::testTaxpayerCertificate();
    answer(200, tc.pfxBytes());
    sources(kUrl, cache);
    ssl.UseCertificateHTTP = true;
    ssl.CarregarCertificado();
    EXPECT_EQ(log->calls, 1);
    EXPECT_EQ(log->method, "GET");
    EXPECT_EQ(log->url, kUrl);
    EXPECT_FALSE(log->certificateDuringCall); // no client certificate for the download
    EXPECT_TRUE(ssl.UseCertificateHTTP);
    EXPECT_EQ(ssl.CertCNPJ(), "11222333000181");
    EXPECT_EQ(ssl.DadosPFX(), tc.pfxBytes());
    EXPECT_EQ(testing::readTestFile(cache), tc.pfxBytes());
    struct stat st {};
    ASSERT_EQ(::stat(cache.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(Download, OnlyHttps) {
    answer(200, testing::testTaxpayerCertificate().pfxBytes());
    for (const std::string url : {"http://certificados.exemplo.com.br/empresa.pfx",
                                  "ftp://exemplo.com.br/a.pfx", "https://", "exemplo.com.br"}) {
        sources(url, cache);
        EXPECT_EQ(dfeMessage([&] { ssl.CarregarCertificado(); }),
                  "Certificado só pode ser obtido por HTTPS: " + url);
    }
    EXPECT_EQ(log->calls, 0);
    sources("HTTPS://certificados.exemplo.com.br/empresa.pfx", cache);
    EXPECT_NO_THROW(ssl.CarregarCertificado());
}

TEST_F(Download, FailedDownloads) {
    sources(kUrl, cache);
    answer(404, "não encontrado");
    EXPECT_EQ(dfeMessage([&] { ssl.CarregarCertificado(); }),
              std::string("Http erro 404, baixando Certificado de ") + kUrl);
    answer(200, "");
    EXPECT_EQ(dfeMessage([&] { ssl.CarregarCertificado(); }),
              std::string("Certificado obtido de ") + kUrl + " é inválido");
    answer(202, "<html>não é PFX</html>");
    EXPECT_EQ(dfeMessage([&] { ssl.CarregarCertificado(); }),
              std::string("Certificado obtido de ") + kUrl + " é inválido");
    EXPECT_FALSE(fs::exists(cache));
    // A failed download leaves the sources as they were: the next load tries
    // the address again.
    EXPECT_EQ(ssl.URLPFX(), kUrl);
    EXPECT_EQ(ssl.ArquivoPFX(), cache.string());
    EXPECT_EQ(ssl.DadosPFX(), "");
    // The base back-end performs no exchange: status 0.
    ssl.replaceHttpBackend(nullptr);
    EXPECT_EQ(dfeMessage([&] { ssl.CarregarCertificado(); }),
              std::string("Http erro 0, baixando Certificado de ") + kUrl);
    EXPECT_TRUE(ssl.UseCertificateHTTP);
}

TEST_F(Download, FreshCacheIsUsed) {
    writeCache(testing::testTaxpayerCertificate().pfxBytes());
    answer(200, testing::testPersonCertificate().pfxBytes());
    daysLeft(16);
    sources(kUrl, cache);
    ssl.CarregarCertificado();
    EXPECT_EQ(log->calls, 0);
    EXPECT_EQ(ssl.CertCNPJ(), "11222333000181");
}

TEST_F(Download, CacheNearExpiryIsRenewedUnlessWrittenToday) {
    const auto &tc = testing::testTaxpayerCertificate();
    writeCache(tc.pfxBytes());
    answer(200, tc.pfxLegacyBytes()); // the same certificate, another container
    daysLeft(15);
    // Written "today" by the clock: still used.
    fs::last_write_time(cache,
                        std::chrono::file_clock::from_sys(LocalDateTimeToTimePoint(clock.Now())));
    sources(kUrl, cache);
    ssl.CarregarCertificado();
    EXPECT_EQ(log->calls, 0);

    // Written yesterday: downloaded again and the cache replaced.
    fs::last_write_time(cache, std::chrono::file_clock::from_sys(
                                   LocalDateTimeToTimePoint(IncDay(clock.Now(), -1))));
    sources(kUrl, cache);
    ssl.CarregarCertificado();
    EXPECT_EQ(log->calls, 1);
    EXPECT_EQ(testing::readTestFile(cache), tc.pfxLegacyBytes());
}

TEST_F(Download, CertificateOfAnotherCompanyIsRefused) {
    const auto &tc = testing::testTaxpayerCertificate();
    writeCache(tc.pfxBytes());
    answer(200, testing::testExpiredCertificate().pfxBytes()); // CNPJ 11444777000161
    daysLeft(3);
    sources(kUrl, cache);
    EXPECT_EQ(dfeMessage([&] { ssl.CarregarCertificado(); }),
              std::string("CNPJ do Certificado obtido de ") + kUrl + " é diferente do CNPJ atual");
    EXPECT_EQ(log->calls, 1);
    EXPECT_EQ(testing::readTestFile(cache), tc.pfxBytes());
    // The refused certificate does not linger as the source of a later load.
    EXPECT_FALSE(ssl.CertificadoLido());
    EXPECT_EQ(ssl.DadosPFX(), "");
    EXPECT_EQ(dfeMessage([&] { ssl.CertCNPJ(); }),
              std::string("CNPJ do Certificado obtido de ") + kUrl + " é diferente do CNPJ atual");
    EXPECT_EQ(log->calls, 2);
}

TEST_F(Download, BrokenCacheStopsTheLoad) {
    writeCache("não é PFX");
    answer(200, testing::testTaxpayerCertificate().pfxBytes());
    sources(kUrl, cache);
    EXPECT_EQ(dfeMessage([&] { ssl.CarregarCertificado(); }),
              "PFXDataToCertContextWinApi: DadosPFX informado não são válidos");
    EXPECT_EQ(log->calls, 0);
}

} // namespace
} // namespace orvo
