#pragma once
// Certificates for tests, generated with OpenSSL when first asked for and
// kept for the life of the test process in a private temporary folder
// (removed at exit). Nothing private is ever committed.
//
//   const auto &cert = orvo::testing::testTaxpayerCertificate();
//   ssl.SetArquivoPFX(cert.pfx.string());
//   ssl.SetSenha(cert.password);
//
// Every certificate except the root is issued by testRootCa(). Each PFX holds
// the certificate, its private key and the root certificate.
//
//   certificate                 subject CN                         carries
//   testRootCa()                "AC ORVO TESTE RFB v1"             CA, valid until 2051
//   (GeneralizedTime) testTaxpayerCertificate()   "EMPRESA TESTE LTDA:11222333000181" e-CNPJ: CNPJ
//   in the CN and in otherName
//                                                                   2.16.76.1.3.3 (after
//                                                                   a 2.16.76.1.3.4); serial
//                                                                   9F2B3C4D5E6F7081 (Windows form
//                                                                   "009F2B3C4D5E6F7081")
//   testPersonCertificate()     "FULANO DE TAL:52998224725"        e-CPF: CPF in the CN and in
//   otherName
//                                                                   2.16.76.1.3.1; serial 2B3C4D
//   testExpiredCertificate()    "EMPRESA VENCIDA LTDA"             CNPJ 11444777000161 only in
//   otherName
//                                                                   2.16.76.1.3.3; valid from
//                                                                   1999-06-01 (UTCTime 99 = 1999)
//                                                                   until 30 days ago
//   testServerCertificate()     "localhost"                        TLS server: DNS localhost, IP
//   127.0.0.1 testLargeKeyCertificate()   "EMPRESA GRANDE SA:11222333000262" e-CNPJ with a 3072-bit
//   key testHolderDataOnlyCertificate() "FULANA SEM NUMERO"            CPF 11144477735 only in
//   otherName
//                                                                   2.16.76.1.3.1

#include <filesystem>
#include <string>

namespace orvo::testing {

struct TestCertificate {
    std::string name;       // file stem inside testCertificatesDir()
    std::string commonName; // CN of the subject
    std::string cnpj;       // CNPJ the certificate carries, or empty
    std::string cpf;        // CPF the certificate carries, or empty
    std::string serialHex;  // serial number as `openssl x509 -serial` prints it
    int keyBits = 0;

    std::filesystem::path certPem;   // certificate, PEM
    std::filesystem::path certDer;   // certificate, DER
    std::filesystem::path keyPem;    // private key, unencrypted PKCS#8 PEM
    std::filesystem::path pfx;       // certificate + key + root; AES-256, PBKDF2, SHA-256 MAC
    std::filesystem::path pfxLegacy; // the same as Windows tools export it: 3DES key, RC2-40
                                     // certificates, SHA-1 MAC (needs the "legacy" provider)
    std::filesystem::path pfxNoKey;  // certificate + root, no private key
    std::string password;            // password of the three PFX files

    std::string derBytes() const;
    std::string pemText() const;
    std::string pfxBytes() const;
    std::string pfxLegacyBytes() const;
    std::string pfxNoKeyBytes() const;
};

const TestCertificate &testRootCa();
const TestCertificate &testTaxpayerCertificate();
const TestCertificate &testPersonCertificate();
const TestCertificate &testExpiredCertificate();
const TestCertificate &testServerCertificate();
const TestCertificate &testLargeKeyCertificate();
const TestCertificate &testHolderDataOnlyCertificate();

// The folder of this process's generated files.
const std::filesystem::path &testCertificatesDir();

// Whole file as bytes (fails the current test when unreadable).
std::string readTestFile(const std::filesystem::path &path);

// Points the certificate store (both scopes) at a fresh temporary folder for
// its lifetime, with no token module, then restores the standard places.
class TemporaryCertStore {
public:
    TemporaryCertStore();
    ~TemporaryCertStore();
    TemporaryCertStore(const TemporaryCertStore &) = delete;
    TemporaryCertStore &operator=(const TemporaryCertStore &) = delete;

    const std::filesystem::path &root() const { return root_; }

    // Imports the certificate with its key into the current user's store
    // `storeName`; the certificate is then found by its serial number.
    void import(const TestCertificate &cert, const std::string &storeName = "My") const;

private:
    std::filesystem::path root_;
};

} // namespace orvo::testing
