/*
 * Checks that a folder of CA certificates can be indexed, that the index goes stale whenever the
 * folder's files change, and that checking certificates against the folder gives the same verdicts
 * whether it is looked up on demand through the index or read whole. The helpers read certificates
 * from PEM or DER files with OpenSSL, and pastaNova gives each test an emptied folder under the
 * test certificates directory. The tests use an empty result from currentTrustIndex to mean that
 * no index is current.
 */
#include "platform/http/trust_store.h"

#include "support/test_certificates.h"

#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orvo::http {
namespace {

namespace fs = std::filesystem;
using testing::readTestFile;
using testing::testRootCa;
using testing::testServerCertificate;

// Frees through X509_free, so X509Ptr owns what PEM_read_bio_X509 and d2i_X509 return.
struct X509Deleter {
    void operator()(X509 *cert) const { X509_free(cert); }
};
using X509Ptr = std::unique_ptr<X509, X509Deleter>;

// Every certificate of the files of a folder, with the name of its file.
struct Lido {
    std::string arquivo;
    X509Ptr cert;
};
// Reads only the folder's top-level regular files, in directory iteration order. A PEM file may
// add several certificates, and reading stops at the first block that does not parse. Any other
// file is parsed once as DER, and a file that parses as neither adds nothing.
std::vector<Lido> certificadosDaPasta(const fs::path &pasta) {
    std::vector<Lido> out;
    for (const auto &entrada : fs::directory_iterator(pasta)) {
        if (!entrada.is_regular_file())
            continue;
        const std::string dados = readTestFile(entrada.path());
        const std::string nome = entrada.path().filename().string();
        // The PEM marker may appear anywhere in the text, so a file with it is never tried as DER.
        if (dados.find("-----BEGIN") != std::string::npos) {
            BIO *bio = BIO_new_mem_buf(dados.data(), static_cast<int>(dados.size()));
            while (X509 *c = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr))
                out.push_back({nome, X509Ptr(c)});
            BIO_free(bio);
        } else {
            // d2i_X509 reads one certificate, so only the first certificate of a DER file is
            // taken.
            const auto *p = reinterpret_cast<const unsigned char *>(dados.data());
            if (X509 *c = d2i_X509(nullptr, &p, static_cast<long>(dados.size())))
                out.push_back({nome, X509Ptr(c)});
        }
    }
    return out;
}

// Returns only the first PEM certificate of the file, or null when there is none.
X509Ptr certificadoPem(const fs::path &arquivo) {
    const std::string dados = readTestFile(arquivo);
    BIO *bio = BIO_new_mem_buf(dados.data(), static_cast<int>(dados.size()));
    X509Ptr c(PEM_read_bio_X509(bio, nullptr, nullptr, nullptr));
    BIO_free(bio);
    return c;
}

void gravar(const fs::path &arquivo, const std::string &dados) {
    // Truncating makes a rewrite replace the old contents rather than extend them.
    std::ofstream(arquivo, std::ios::binary | std::ios::trunc) << dados;
}

fs::path pastaNova(const std::string &nome) {
    const auto pasta = testing::testCertificatesDir() / nome;
    // Removing first drops files and any index left by an earlier run, so each test starts with an
    // empty folder.
    fs::remove_all(pasta);
    fs::create_directories(pasta);
    return pasta;
}

TEST(TrustStore, TheInstallFolderIsIndexedAndEveryCertificateChecksAsWhenReadWhole) {
    // The certs folder sits beside the running test program, which is located through the Linux
    // /proc link.
    const auto pasta = fs::read_symlink("/proc/self/exe").parent_path() / "certs";
    ASSERT_FALSE(currentTrustIndex(pasta.string()).empty())
        << "the build leaves certs/ beside the programs without a current index";

    const auto lidos = certificadosDaPasta(pasta);
    ASSERT_GT(lidos.size(), 100u);
    // The store's count must equal this independent reading, so both see the same set of
    // certificates.
    ASSERT_EQ(lidos.size(), trustCertificateCount(pasta.string()));
    std::vector<X509 *> certs;
    for (const auto &l : lidos)
        certs.push_back(l.cert.get());

    // Each call returns one X509 verification code per input certificate, in input order, so the
    // results can be compared index by index.
    const auto sobDemanda = checkAgainstTrust(certs, {pasta.string()}, "", TrustLoading::onDemand);
    const auto inteira = checkAgainstTrust(certs, {pasta.string()}, "", TrustLoading::whole);
    ASSERT_EQ(sobDemanda.size(), lidos.size());
    ASSERT_EQ(inteira.size(), lidos.size());
    std::size_t aceitos = 0;
    for (std::size_t i = 0; i < lidos.size(); ++i) {
        EXPECT_EQ(sobDemanda[i], inteira[i])
            << lidos[i].arquivo << ": " << X509_verify_cert_error_string(sobDemanda[i]) << " / "
            << X509_verify_cert_error_string(inteira[i]);
        aceitos += inteira[i] == X509_V_OK ? 1 : 0;
    }
    // At least one accepted certificate rules out two results that agree only because everything
    // failed.
    EXPECT_GT(aceitos, 0u);
}

TEST(TrustStore, TheIndexHoldsEachCertificateOnceAndFollowsTheFolder) {
    const auto pasta = pastaNova("indice-segue-a-pasta");
    // The root as PEM and again as DER, and a bundle of the server's
    // certificate with the root: two distinct certificates.
    fs::copy_file(testRootCa().certPem, pasta / "raiz.pem");
    // The DER copy and both PEM files hold just two distinct certificates across four blocks,
    // which is why the count below is 2.
    fs::copy_file(testRootCa().certDer, pasta / "raiz copia.der");
    gravar(pasta / "servidor-e-raiz.pem",
           readTestFile(testServerCertificate().certPem) + readTestFile(testRootCa().certPem));
    EXPECT_TRUE(currentTrustIndex(pasta.string()).empty());

    const auto primeiro = buildTrustIndex(pasta.string());
    ASSERT_TRUE(primeiro.ok) << primeiro.error;
    EXPECT_EQ(primeiro.certificates, 2u);
    const std::string indice = currentTrustIndex(pasta.string());
    ASSERT_EQ(indice, (pasta / kTrustIndexFolder).string());
    std::size_t entradas = 0;
    for (const auto &e : fs::directory_iterator(indice))
        entradas += e.path().filename().string().find('.') == 8 ? 1 : 0;
    EXPECT_EQ(entradas, 2u);

    const struct {
        const char *mudanca;
        std::function<void()> fazer;
    } mudancas[] = {
        {"a file added",
         [&] { fs::copy_file(testServerCertificate().certPem, pasta / "novo.crt"); }},
        {"a file rewritten",
         [&] { gravar(pasta / "raiz.pem", readTestFile(testRootCa().certPem) + "\n"); }},
        {"a file removed", [&] { fs::remove(pasta / "raiz copia.der"); }},
        {"a file renamed", [&] { fs::rename(pasta / "novo.crt", pasta / "outro.crt"); }},
    };
    // The changes run in this order, and the rename needs the file added first. Each change alone
    // must make the index stale, and rebuilding must put it back at the same path.
    for (const auto &m : mudancas) {
        m.fazer();
        EXPECT_TRUE(currentTrustIndex(pasta.string()).empty()) << m.mudanca;
        const auto outra = buildTrustIndex(pasta.string());
        EXPECT_TRUE(outra.ok) << m.mudanca << ": " << outra.error;
        EXPECT_EQ(currentTrustIndex(pasta.string()), indice) << m.mudanca;
    }
    // Building an index for a folder that does not exist must fail.
    EXPECT_FALSE(buildTrustIndex((pasta / "nao-existe").string()).ok);
}

TEST(TrustStore, AnIndexedFolderIsReadThroughItsIndexAndAnOtherWhole) {
    const auto pasta = pastaNova("indice-e-o-que-se-le");
    fs::copy_file(testRootCa().certPem, pasta / "raiz.pem");
    const X509Ptr servidor = certificadoPem(testServerCertificate().certPem);
    ASSERT_NE(servidor, nullptr);
    const std::vector<X509 *> certs = {servidor.get()};
    const std::vector<std::string> pastas = {pasta.string()};
    // Verifies the server certificate on demand and returns its single code.
    auto sobDemanda = [&] {
        return checkAgainstTrust(certs, pastas, "", TrustLoading::onDemand).at(0);
    };

    // Without an index the folder is read whole.
    EXPECT_EQ(sobDemanda(), X509_V_OK);
    ASSERT_TRUE(buildTrustIndex(pasta.string()).ok);
    EXPECT_EQ(sobDemanda(), X509_V_OK);

    // An index that lost its certificates (its list of files still current)
    // proves that the lookup goes through it.
    for (const auto &e : fs::directory_iterator(pasta / kTrustIndexFolder))
        if (e.path().filename().string().find('.') == 8)
            fs::remove(e.path());
    ASSERT_FALSE(currentTrustIndex(pasta.string()).empty());
    // On-demand lookup finds the root only through the emptied index, while whole reading ignores
    // the index and still finds raiz.pem.
    EXPECT_EQ(sobDemanda(), X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY);
    EXPECT_EQ(checkAgainstTrust(certs, pastas, "", TrustLoading::whole).at(0), X509_V_OK);
    // The CA file is always read whole.
    EXPECT_EQ(
        checkAgainstTrust(certs, {}, testRootCa().certPem.string(), TrustLoading::onDemand).at(0),
        X509_V_OK);
    // With neither folders nor a CA file there is no root, so the issuer cannot be found.
    EXPECT_EQ(checkAgainstTrust(certs, {}, "", TrustLoading::onDemand).at(0),
              X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY);
}

} // namespace
} // namespace orvo::http
