/*
 * Checks the certificate wrapper and the PKCS#12 reader and writer against the openssl command
 * line and against certificates built in memory. The generated test certificates are parsed from
 * DER, and their serial, thumbprint, names, validity and DER bytes are compared with what openssl
 * prints. selfSigned builds one-off certificates whose subject or validity text a test chooses,
 * for cases the generated set lacks. The PKCS#12 tests read modern and legacy containers, tell the
 * failure kinds apart, and write containers that openssl must read back.
 */
#include "platform/certstore/certificate.h"
#include "platform/certstore/pkcs12.h"
#include "support/run_command.h"
#include "support/test_certificates.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <ctime>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace orvo::certstore {
namespace {

using orvo::testing::openssl;
using orvo::testing::opensslField;
using orvo::testing::runCommand;
using orvo::testing::TestCertificate;

// "2051-01-01 00:00:00Z" as seconds since 1970.
std::time_t isoUtc(const std::string &text) {
    std::tm tm{};
    // strptime stops before the trailing Z, and timegm takes the parsed fields as UTC.
    EXPECT_NE(strptime(text.c_str(), "%Y-%m-%d %H:%M:%S", &tm), nullptr) << text;
    return timegm(&tm);
}

// If the DER does not parse, this records a failure and returns an empty Certificate, so the test
// can go on.
Certificate load(const TestCertificate &tc) {
    auto cert = Certificate::fromDer(tc.derBytes());
    EXPECT_TRUE(cert.has_value());
    return cert ? *cert : Certificate();
}

TEST(CertificateFacts, MatchTheOpensslCommandLine) {
    for (const TestCertificate *tc :
         {&orvo::testing::testTaxpayerCertificate(), &orvo::testing::testPersonCertificate(),
          &orvo::testing::testExpiredCertificate(), &orvo::testing::testRootCa()}) {
        SCOPED_TRACE(tc->name);
        const Certificate cert = load(*tc);
        const std::string pem = tc->certPem.string();

        // Serial: openssl prints the magnitude; the stored form keeps the
        // 00 byte of a number whose top bit is set.
        EXPECT_EQ(cert.serialNumber(), orvo::testing::opensslSerial(pem));
        EXPECT_EQ(cert.thumbprint(), orvo::testing::opensslSha1Fingerprint(pem));

        // These options make openssl print names in the same order, separators and escaping as
        // subjectName and issuerName.
        const std::string nameopt = "sep_comma_plus_space,dn_rev,sname,esc_2253,utf8,esc_ctrl";
        EXPECT_EQ(cert.subjectName(), opensslField(openssl({"x509", "-in", pem, "-noout",
                                                            "-subject", "-nameopt", nameopt}),
                                                   "subject"));
        EXPECT_EQ(cert.issuerName(), opensslField(openssl({"x509", "-in", pem, "-noout", "-issuer",
                                                           "-nameopt", nameopt}),
                                                  "issuer"));

        const std::string dates = openssl(
            {"x509", "-in", pem, "-noout", "-startdate", "-enddate", "-dateopt", "iso_8601"});
        ASSERT_TRUE(cert.notBefore() && cert.notAfter());
        // Validity times are compared as seconds since 1970.
        EXPECT_EQ(cert.notBefore()->time_since_epoch().count(),
                  isoUtc(opensslField(dates, "notBefore")));
        EXPECT_EQ(cert.notAfter()->time_since_epoch().count(),
                  isoUtc(opensslField(dates, "notAfter")));

        // The DER the certificate keeps is, byte for byte, what openssl writes.
        EXPECT_EQ(cert.der(), openssl({"x509", "-in", pem, "-outform", "DER"}));
        EXPECT_FALSE(cert.hasPrivateKey());
    }
}

TEST(CertificateFacts, WindowsFormOfTheSerialNumber) {
    // Top bit set: the DER integer carries a leading 00 byte.
    EXPECT_EQ(load(orvo::testing::testTaxpayerCertificate()).serialNumber(), "005DB5E453203571C5");
    EXPECT_EQ(load(orvo::testing::testPersonCertificate()).serialNumber(), "2B3C4D");
}

TEST(CertificateFacts, NamesAndIcpBrasilNumbers) {
    const Certificate taxpayer = load(orvo::testing::testTaxpayerCertificate());
    EXPECT_EQ(taxpayer.subjectName(),
              "CN=EMPRESA TESTE LTDA:11222333000181, OU=Certificado PJ A1, O=ICP-Brasil, C=BR");
    EXPECT_EQ(taxpayer.issuerName(),
              "CN=AC ORVO TESTE RFB v1, OU=Autoridade Certificadora de Teste, O=ICP-Brasil, C=BR");
    // The CNPJ otherName follows the responsible's data (2.16.76.1.3.4): the
    // identifier decides, not the position.
    EXPECT_EQ(taxpayer.icpBrasilCnpj(), "11222333000181");
    EXPECT_EQ(taxpayer.icpBrasilCpf(), "");

    const Certificate person = load(orvo::testing::testPersonCertificate());
    EXPECT_EQ(person.icpBrasilCnpj(), "");
    EXPECT_EQ(person.icpBrasilCpf(), "52998224725");

    EXPECT_EQ(load(orvo::testing::testExpiredCertificate()).icpBrasilCnpj(), "11444777000161");
    // A certificate without the ICP-Brasil fields gives empty text.
    EXPECT_EQ(load(orvo::testing::testServerCertificate()).icpBrasilCnpj(), "");
}

TEST(CertificateFacts, UtcTimeAndGeneralizedTimeAsEncoded) {
    // 1999 is a UTCTime "99..." (19xx, not 2099); 2051 needs GeneralizedTime.
    const Certificate expired = load(orvo::testing::testExpiredCertificate());
    ASSERT_TRUE(expired.notBefore());
    std::tm tm{};
    // tm_year counts from 1900 and tm_mon from 0, so this is 1 June 1999 at midnight UTC.
    tm.tm_year = 99;
    tm.tm_mon = 5;
    tm.tm_mday = 1;
    EXPECT_EQ(expired.notBefore()->time_since_epoch().count(), timegm(&tm));

    const Certificate root = load(orvo::testing::testRootCa());
    ASSERT_TRUE(root.notAfter());
    tm = {};
    // 2051-01-01 at 00:00 UTC.
    tm.tm_year = 151;
    tm.tm_mday = 1;
    EXPECT_EQ(root.notAfter()->time_since_epoch().count(), timegm(&tm));
}

// A self-signed certificate, made in memory, with what `shape` sets on it
// besides the key, the serial and the signature.
Certificate selfSigned(const std::function<void(X509 *)> &shape) {
    EVP_PKEY *key = EVP_RSA_gen(1024);
    X509 *x = X509_new();
    // The version value 2 means an X.509 v3 certificate.
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), 7);
    // The certificate is valid from now for one hour, unless shape replaces the times.
    X509_gmtime_adj(X509_getm_notBefore(x), 0);
    X509_gmtime_adj(X509_getm_notAfter(x), 3600);
    shape(x);
    // The issuer is copied from the subject after shape has filled it, which makes the certificate
    // self-issued. Copying before shape would copy an empty name.
    X509_set_issuer_name(x, X509_get_subject_name(x));
    X509_set_pubkey(x, key);
    X509_sign(x, key, EVP_sha256());
    unsigned char *der = nullptr;
    // i2d_X509 allocates the buffer, which is copied into a string and then freed with
    // OPENSSL_free.
    const int len = i2d_X509(x, &der);
    std::string bytes(reinterpret_cast<const char *>(der), static_cast<std::size_t>(len));
    OPENSSL_free(der);
    X509_free(x);
    EVP_PKEY_free(key);
    auto cert = Certificate::fromDer(bytes);
    EXPECT_TRUE(cert.has_value());
    return cert ? *cert : Certificate();
}

void addNameEntry(X509 *x, const char *field, const std::string &value) {
    // A length of -1 takes the value up to its terminator. Loc -1 appends at the end and set 0
    // starts a new RDN, so entries keep the order given.
    EXPECT_EQ(X509_NAME_add_entry_by_txt(X509_get_subject_name(x), field, MBSTRING_UTF8,
                                         reinterpret_cast<const unsigned char *>(value.c_str()), -1,
                                         -1, 0),
              1)
        << field << "=" << value;
}

// Validity texts set as given (UTCTime "YYMMDDhhmmZ", without seconds, as
// some issuers wrote them).
Certificate withValidity(const char *notBefore, const char *notAfter) {
    return selfSigned([&](X509 *x) {
        // Each call must return 1, meaning the text was stored as written, with the seconds left
        // out.
        EXPECT_EQ(ASN1_UTCTIME_set_string(X509_getm_notBefore(x), notBefore), 1);
        EXPECT_EQ(ASN1_UTCTIME_set_string(X509_getm_notAfter(x), notAfter), 1);
        addNameEntry(x, "CN", "DATAS");
    });
}

// The subject's entries in their encoded order (the most specific last).
Certificate withSubject(const std::vector<std::pair<std::string, std::string>> &entries) {
    return selfSigned([&](X509 *x) {
        for (const auto &[field, value] : entries)
            addNameEntry(x, field.c_str(), value);
    });
}

std::time_t utcOf(int year, int month, int day, int hour, int minute) {
    std::tm tm{};
    // The offsets follow struct tm: years from 1900 and months from 0.
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    return timegm(&tm);
}

TEST(CertificateFacts, UtcTimeWithoutSecondsAndTheCenturyRule) {
    // Two-digit years from 50 up are 19xx and those below 50 are 20xx: 50 gives 1950 and 28 gives
    // 2028.
    const Certificate cert = withValidity("5001010000Z", "2812312359Z");
    ASSERT_TRUE(cert.notBefore() && cert.notAfter());
    EXPECT_EQ(cert.notBefore()->time_since_epoch().count(), utcOf(1950, 1, 1, 0, 0));
    EXPECT_EQ(cert.notAfter()->time_since_epoch().count(), utcOf(2028, 12, 31, 23, 59));
    // 49 gives 2049 and 99 gives 1999, so here notAfter falls before notBefore.
    const Certificate late = withValidity("4912312359Z", "9912312359Z");
    EXPECT_EQ(late.notBefore()->time_since_epoch().count(), utcOf(2049, 12, 31, 23, 59));
    EXPECT_EQ(late.notAfter()->time_since_epoch().count(), utcOf(1999, 12, 31, 23, 59));
}

// The holder's name is the subject's most specific CN, as the characters it
// holds; none when the subject has no CN.
TEST(CertificateFacts, SubjectCommonNameIsTheLastCnAsWritten) {
    // The last CN in encoded order wins even with another entry between the two CNs, and its text
    // keeps accents, commas and ampersands.
    const struct {
        const char *description;
        std::vector<std::pair<std::string, std::string>> subject;
        std::string commonName;
    } cases[] = {
        {"one CN",
         {{"C", "BR"}, {"O", "ICP-Brasil"}, {"CN", "EMPRESA TESTE LTDA:11222333000181"}},
         "EMPRESA TESTE LTDA:11222333000181"},
        {"two CNs: the last",
         {{"C", "BR"},
          {"CN", "AC INTERMEDIÁRIA"},
          {"OU", "Certificado PJ A1"},
          {"CN", "JOÃO & FILHOS, LTDA:11222333000181"}},
         "JOÃO & FILHOS, LTDA:11222333000181"},
        {"two CNs side by side", {{"CN", "PRIMEIRO"}, {"CN", "SEGUNDO"}}, "SEGUNDO"},
        {"no CN", {{"C", "BR"}, {"O", "ICP-Brasil"}, {"OU", "Sem Nome Comum"}}, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.description);
        EXPECT_EQ(withSubject(c.subject).subjectCommonName(), c.commonName);
    }
    // The generated certificates: the CN each was made with.
    for (const TestCertificate *tc :
         {&orvo::testing::testTaxpayerCertificate(), &orvo::testing::testPersonCertificate(),
          &orvo::testing::testRootCa()}) {
        // Each generated certificate gives back the CN it was made with.
        EXPECT_EQ(load(*tc).subjectCommonName(), tc->commonName) << tc->name;
    }
}

TEST(CertificateFacts, GarbageIsNoCertificate) {
    EXPECT_FALSE(Certificate::fromDer("not a certificate").has_value());
    EXPECT_FALSE(Certificate::fromDer("").has_value());
    // Valid PEM armour around DER that does not parse still yields no certificate.
    EXPECT_FALSE(
        Certificate::fromPem("-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n")
            .has_value());
    // The PEM text of a real certificate parses to the same serial as its DER form.
    const auto fromPem = Certificate::fromPem(orvo::testing::testPersonCertificate().pemText());
    ASSERT_TRUE(fromPem.has_value());
    EXPECT_EQ(fromPem->serialNumber(), "2B3C4D");
}

TEST(Pkcs12, ReadsModernAndLegacyContainers) {
    const auto &tc = orvo::testing::testTaxpayerCertificate();
    // Both encodings must yield the key-bearing certificate first and the root CA second, with no
    // key on the root.
    for (const std::string &data : {tc.pfxBytes(), tc.pfxLegacyBytes()}) {
        const Pkcs12Contents c = readPkcs12(data, tc.password);
        ASSERT_EQ(c.status, Pkcs12Status::ok) << c.errorText;
        ASSERT_NE(c.withPrivateKey(), nullptr);
        EXPECT_EQ(c.withPrivateKey()->serialNumber(), "005DB5E453203571C5");
        ASSERT_EQ(c.certificates.size(), 2u);
        EXPECT_EQ(c.certificates[1].subjectName(), load(orvo::testing::testRootCa()).subjectName());
        EXPECT_FALSE(c.certificates[1].hasPrivateKey());
    }
}

TEST(Pkcs12, TellsTheFailuresApart) {
    const auto &tc = orvo::testing::testTaxpayerCertificate();
    EXPECT_EQ(readPkcs12(tc.pfxBytes(), "errada").status, Pkcs12Status::wrongPassword);
    EXPECT_EQ(readPkcs12(tc.derBytes(), tc.password).status, Pkcs12Status::notPkcs12);
    // Empty input is reported as not PKCS#12, not as a wrong password.
    EXPECT_EQ(readPkcs12("", tc.password).status, Pkcs12Status::notPkcs12);
    const Pkcs12Contents noKey = readPkcs12(tc.pfxNoKeyBytes(), tc.password);
    ASSERT_EQ(noKey.status, Pkcs12Status::ok);
    // A container with certificates but no key reads with status ok, and withPrivateKey returns
    // null.
    EXPECT_EQ(noKey.withPrivateKey(), nullptr);
    EXPECT_FALSE(noKey.certificates.empty());
}

TEST(Pkcs12, WrittenContainersReadBackWithTheCommandLine) {
    const auto &tc = orvo::testing::testPersonCertificate();
    const Pkcs12Contents c = readPkcs12(tc.pfxBytes(), tc.password);
    ASSERT_NE(c.withPrivateKey(), nullptr);
    for (auto enc : {Pkcs12Encryption::modern, Pkcs12Encryption::legacy}) {
        // Writes the key-bearing certificate, with the root as its chain, under a new password.
        const std::string out = writePkcs12(*c.withPrivateKey(), {c.certificates[1]}, "nova", enc);
        ASSERT_FALSE(out.empty());
        const Pkcs12Contents back = readPkcs12(out, "nova");
        ASSERT_EQ(back.status, Pkcs12Status::ok);
        ASSERT_NE(back.withPrivateKey(), nullptr);
        EXPECT_EQ(back.withPrivateKey()->thumbprint(), c.withPrivateKey()->thumbprint());

        std::vector<std::string> argv{"openssl", "pkcs12", "-noout", "-passin", "pass:nova"};
        // openssl needs -legacy to read the legacy encryption.
        if (enc == Pkcs12Encryption::legacy)
            argv.push_back("-legacy");
        // The written bytes are passed to the openssl pkcs12 command, which must exit with code 0.
        const auto r = orvo::testing::runCommand(argv, out);
        EXPECT_EQ(r.exitCode, 0) << r.err;
    }
}

} // namespace
} // namespace orvo::certstore
