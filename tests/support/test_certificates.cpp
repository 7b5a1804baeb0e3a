/*
 * Generates a fixed set of RSA test certificates with OpenSSL on demand and writes each one into a
 * single per-process temporary folder. The root signs every other certificate. Each certificate is
 * written as PEM, DER, an unencrypted PKCS#8 key and three PKCS#12 files. get() holds a mutex
 * while generatedLocked() builds the root first, by recursion, so later certificates have an
 * issuer; results are cached by name until exit. The TestCertificate accessors read those files
 * back through readTestFile, which fails the running test instead of throwing. TemporaryCertStore
 * points the certificate and token stores at a fresh folder for its lifetime and imports PFX files
 * there.
 */
#include "support/test_certificates.h"

#include "platform/certstore/cert_store.h"
#include "platform/certstore/openssl_init.h"
#include "platform/certstore/token_store.h"

#include <gtest/gtest.h>

#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

namespace orvo::testing {

namespace {

// Shared password of every PFX written here; it is copied into each TestCertificate so callers can
// open the files.
constexpr const char *kPassword = "Teste@1234";

// Deleters for the unique_ptr aliases below, so OpenSSL objects are freed on every exit path,
// including the exceptions thrown by fail().
struct KeyFree {
    void operator()(EVP_PKEY *p) const { EVP_PKEY_free(p); }
};
struct CertFree {
    void operator()(X509 *p) const { X509_free(p); }
};
struct BioFree {
    void operator()(BIO *p) const { BIO_free_all(p); }
};
struct P12Free {
    void operator()(PKCS12 *p) const { PKCS12_free(p); }
};
// sk_X509_free frees only the stack, not the certificates in it, so the issuer pushed in pkcs12()
// stays owned by its Generated.
struct StackFree {
    void operator()(STACK_OF(X509) * p) const { sk_X509_free(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;
using CertPtr = std::unique_ptr<X509, CertFree>;
using BioPtr = std::unique_ptr<BIO, BioFree>;
using P12Ptr = std::unique_ptr<PKCS12, P12Free>;
using StackPtr = std::unique_ptr<STACK_OF(X509), StackFree>;

// Adds the text of the oldest queued OpenSSL error to the message; ERR_get_error also removes that
// error from the thread's queue.
[[noreturn]] void fail(const std::string &what) {
    char buf[512] = {};
    ERR_error_string_n(ERR_get_error(), buf, sizeof buf);
    throw std::runtime_error("test certificates: " + what + ": " + buf);
}

// Only 1 counts as success; an OpenSSL call returning 0 or a negative value both throw.
void check(int ok, const std::string &what) {
    if (ok != 1)
        fail(what);
}

// Any earlier file of the same name is truncated; a failed open or write leaves the stream bad and
// throws.
void writeBytes(const fs::path &path, const std::string &bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!f)
        throw std::runtime_error("test certificates: cannot write " + path.string());
}

// The pointer from BIO_get_mem_data points into the BIO's own buffer, so the bytes are copied out
// before the caller frees the BIO.
std::string bioBytes(BIO *bio) {
    char *data = nullptr;
    const long len = BIO_get_mem_data(bio, &data);
    return std::string(data, static_cast<std::size_t>(len));
}

// The folder, created on first use and removed when the process ends.
struct Folder {
    fs::path path;
    // mkdtemp rewrites the trailing XXXXXX in place, which is why the template is a mutable string
    // passed through data().
    Folder() {
        std::string tmpl = (fs::temp_directory_path() / "orvo-test-certs-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) == nullptr)
            throw std::runtime_error("test certificates: mkdtemp failed");
        path = tmpl;
    }
    // Errors go into the error_code, so a destructor running at process exit does not throw.
    ~Folder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// Function-local static: it is created on the first call and destroyed at exit, and the destructor
// removes the folder and every file written into it.
const Folder &folder() {
    static const Folder f;
    return f;
}

// What to generate.
struct CertRequest {
    std::string name;
    std::string commonName;
    std::string organizationalUnit;
    // Hex digits parsed by BN_hex2bn in generate(), and copied unchanged into TestCertificate.
    std::string serialHex;
    int keyBits = 2048;
    // Unix seconds; specFor sets both bounds.
    std::time_t notBefore = 0;
    std::time_t notAfter = 0;
    bool ca = false;
    // Only read when ca is false; it chooses between TLS-server and client key usages.
    bool server = false;
    // Joined with commas into one subjectAltName extension.
    std::vector<std::string> altNames; // v3 configuration syntax
    std::string cnpj, cpf;
};

// One cache entry: the public description, plus the key and certificate kept alive so later
// certificates can take the root's name and be signed with its key.
struct Generated {
    TestCertificate info;
    KeyPtr key;
    CertPtr cert;
};

std::time_t now() {
    return std::time(nullptr);
}
// Seconds in a day, used for validity offsets from now().
constexpr std::time_t kDay = 86400;

// timegm reads the fields as UTC, unlike mktime; hour, minute and second stay zero from value
// initialisation, so utc(2051, 1, 1) is midnight UTC of that day.
std::time_t utc(int year, int month, int day) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    return timegm(&tm);
}

// ctx supplies the issuer and subject that keyid and hash values need. The extension is appended
// at the end (-1), and the local copy is freed because X509_add_ext stores its own duplicate.
void addExtension(X509 *cert, X509V3_CTX *ctx, int nid, const std::string &value) {
    X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, ctx, nid, value.c_str());
    if (ext == nullptr)
        fail("extension " + value);
    const int ok = X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
    check(ok, "add extension");
}

// RC2-40 of the legacy containers needs the "legacy" provider.
void ensureProviders() {
    // Checked before every generation, because the legacy PFX cannot be written without the legacy
    // provider.
    if (!certstore::initOpenSsl() || !certstore::legacyProviderLoaded())
        throw std::runtime_error("test certificates: OpenSSL providers not available");
}

// Returns DER PKCS#12. legacy=false uses AES-256-CBC for both bags and a SHA-256 MAC; legacy=true
// uses a 3DES key bag, a 40-bit RC2 certificate bag and a SHA-1 MAC. Both use 2048 iterations. A
// null key gives a certificates-only container, as used for pfxNoKey.
std::string pkcs12(EVP_PKEY *key, X509 *cert, X509 *issuer, bool legacy) {
    StackPtr ca(sk_X509_new_null());
    if (issuer != nullptr)
        sk_X509_push(ca.get(), issuer);
    const int nidKey = legacy ? NID_pbe_WithSHA1And3_Key_TripleDES_CBC : NID_aes_256_cbc;
    const int nidCert = legacy ? NID_pbe_WithSHA1And40BitRC2_CBC : NID_aes_256_cbc;
    P12Ptr p12(PKCS12_create_ex(kPassword, nullptr, key, cert, ca.get(), nidKey, nidCert, 2048, -1,
                                0, nullptr, nullptr));
    if (!p12)
        fail("PKCS12_create");
    // Setting the MAC again lets the digest be chosen; nullptr with length 0 asks for a random
    // salt.
    check(PKCS12_set_mac(p12.get(), kPassword, -1, nullptr, 0, 2048,
                         legacy ? EVP_sha1() : EVP_sha256()),
          "PKCS12_set_mac");
    BioPtr bio(BIO_new(BIO_s_mem()));
    check(i2d_PKCS12_bio(bio.get(), p12.get()), "i2d_PKCS12");
    return bioBytes(bio.get());
}

// Signing comes after every field and extension, because later changes would not be covered by the
// signature. With a null issuer the certificate is self-signed: its issuer name is its own subject
// and it signs with its own key.
std::unique_ptr<Generated> generate(const CertRequest &req, const Generated *issuer) {
    ensureProviders();
    auto g = std::make_unique<Generated>();
    g->key.reset(EVP_RSA_gen(static_cast<unsigned>(req.keyBits)));
    if (!g->key)
        fail("key generation");
    g->cert.reset(X509_new());
    X509 *x = g->cert.get();
    // Version value 2 means X.509 v3, which extensions require.
    check(X509_set_version(x, 2), "version");

    BIGNUM *bn = nullptr;
    // BN_hex2bn returns the number of hex digits parsed, and 0 on failure; "9F2B3C4D5E6F7081"
    // gives 16.
    if (BN_hex2bn(&bn, req.serialHex.c_str()) == 0)
        fail("serial");
    ASN1_INTEGER *serial = BN_to_ASN1_INTEGER(bn, nullptr);
    BN_free(bn);
    check(X509_set_serialNumber(x, serial), "set serial");
    ASN1_INTEGER_free(serial);

    // ASN1_TIME_set uses UTCTime for years 1950 to 2049 and GeneralizedTime otherwise, so the
    // root's 2051 end date becomes GeneralizedTime.
    if (ASN1_TIME_set(X509_getm_notBefore(x), req.notBefore) == nullptr ||
        ASN1_TIME_set(X509_getm_notAfter(x), req.notAfter) == nullptr)
        fail("validity");

    X509_NAME *name = X509_get_subject_name(x);
    // Empty values are skipped, so the server certificate, which has no organizational unit, gets
    // no OU entry. Length -1 means the string runs to its terminator, and loc -1 appends.
    auto add = [&](const char *field, const std::string &value) {
        if (!value.empty())
            check(X509_NAME_add_entry_by_txt(name, field, MBSTRING_UTF8,
                                             reinterpret_cast<const unsigned char *>(value.c_str()),
                                             -1, -1, 0),
                  std::string("name ") + field);
    };
    add("C", "BR");
    add("O", "ICP-Brasil");
    add("OU", req.organizationalUnit);
    add("CN", req.commonName);
    check(X509_set_issuer_name(x, issuer ? X509_get_subject_name(issuer->cert.get()) : name),
          "issuer");
    check(X509_set_pubkey(x, g->key.get()), "pubkey");

    X509V3_CTX ctx;
    // The issuer certificate, or the certificate itself when self-signed, lets the authority key
    // identifier read the issuer's subject key identifier.
    X509V3_set_ctx(&ctx, issuer ? issuer->cert.get() : x, x, nullptr, nullptr, 0);
    if (req.ca) {
        addExtension(x, &ctx, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(x, &ctx, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        addExtension(x, &ctx, NID_basic_constraints, "critical,CA:FALSE");
        addExtension(x, &ctx, NID_key_usage,
                     req.server ? "critical,digitalSignature,keyEncipherment"
                                : "critical,digitalSignature,nonRepudiation,keyEncipherment");
        addExtension(x, &ctx, NID_ext_key_usage,
                     req.server ? "serverAuth" : "clientAuth,emailProtection");
    }
    // "hash" is computed from the public key, so X509_set_pubkey has to come first.
    addExtension(x, &ctx, NID_subject_key_identifier, "hash");
    if (issuer != nullptr)
        addExtension(x, &ctx, NID_authority_key_identifier, "keyid:always");
    if (!req.altNames.empty()) {
        std::string san;
        for (const auto &a : req.altNames)
            san += (san.empty() ? "" : ",") + a;
        addExtension(x, &ctx, NID_subject_alt_name, san);
    }
    // X509_sign returns the signature size on success, so any positive value passes, unlike
    // check().
    if (X509_sign(x, issuer ? issuer->key.get() : g->key.get(), EVP_sha256()) <= 0)
        fail("sign");

    TestCertificate &info = g->info;
    info.name = req.name;
    info.commonName = req.commonName;
    info.cnpj = req.cnpj;
    info.cpf = req.cpf;
    info.serialHex = req.serialHex;
    info.keyBits = req.keyBits;
    info.password = kPassword;
    // File names come from req.name, so each name must map to one generation; the cache ensures
    // that.
    const fs::path dir = folder().path;
    info.certPem = dir / (req.name + ".pem");
    info.certDer = dir / (req.name + ".der");
    info.keyPem = dir / (req.name + ".key.pem");
    info.pfx = dir / (req.name + ".pfx");
    info.pfxLegacy = dir / (req.name + ".legacy.pfx");
    info.pfxNoKey = dir / (req.name + ".nokey.pfx");

    BioPtr pem(BIO_new(BIO_s_mem()));
    check(PEM_write_bio_X509(pem.get(), x), "PEM certificate");
    writeBytes(info.certPem, bioBytes(pem.get()));
    BioPtr der(BIO_new(BIO_s_mem()));
    check(i2d_X509_bio(der.get(), x), "DER certificate");
    writeBytes(info.certDer, bioBytes(der.get()));
    BioPtr keyPem(BIO_new(BIO_s_mem()));
    check(PEM_write_bio_PKCS8PrivateKey(keyPem.get(), g->key.get(), nullptr, nullptr, 0, nullptr,
                                        nullptr),
          "PEM key");
    writeBytes(info.keyPem, bioBytes(keyPem.get()));
    // The key is written without a cipher, so only the owner may read or write the file.
    fs::permissions(info.keyPem, fs::perms::owner_read | fs::perms::owner_write);

    X509 *issuerCert = issuer ? issuer->cert.get() : nullptr;
    // The three containers hold the same certificates; they differ in encryption and in whether
    // the key is present.
    writeBytes(info.pfx, pkcs12(g->key.get(), x, issuerCert, false));
    writeBytes(info.pfxLegacy, pkcs12(g->key.get(), x, issuerCert, true));
    writeBytes(info.pfxNoKey, pkcs12(nullptr, x, issuerCert, false));
    return g;
}

// ICP-Brasil holder data: birth date (8), CPF (11), NIS (11), RG (15) and the
// RG issuer (6).
std::string holderData(const std::string &cpf) {
    return "01011980" + cpf + "00000000000" + "000000012345678" + "SSPSP ";
}

// Unknown names throw logic_error. By default a certificate is valid from one day ago to 365 days
// ahead; the root and expired entries override this.
CertRequest specFor(const std::string &name) {
    const std::time_t t = now();
    CertRequest s;
    s.name = name;
    s.notBefore = t - kDay;
    s.notAfter = t + 365 * kDay;
    if (name == "root") {
        s.commonName = "AC ORVO TESTE RFB v1";
        s.organizationalUnit = "Autoridade Certificadora de Teste";
        s.serialHex = "01";
        s.ca = true;
        // The root starts 30 days back, before each leaf's start one day back, so leaf validity
        // begins inside the root's.
        s.notBefore = t - 30 * kDay;
        s.notAfter = utc(2051, 1, 1);
    } else if (name == "taxpayer") {
        s.cnpj = "11222333000181";
        s.commonName = "EMPRESA TESTE LTDA:" + s.cnpj;
        s.organizationalUnit = "Certificado PJ A1";
        s.serialHex = "9F2B3C4D5E6F7081";
        // Each entry uses the v3 form "otherName:OID;OCTETSTRING:value"; holderData places the CPF
        // among fixed-width fields.
        s.altNames = {"otherName:2.16.76.1.3.4;OCTETSTRING:" + holderData("52998224725"),
                      "otherName:2.16.76.1.3.2;OCTETSTRING:FULANO DE TAL",
                      "otherName:2.16.76.1.3.3;OCTETSTRING:" + s.cnpj,
                      "email:contato@empresateste.com.br"};
    } else if (name == "person") {
        s.cpf = "52998224725";
        s.commonName = "FULANO DE TAL:" + s.cpf;
        s.organizationalUnit = "Certificado PF A1";
        s.serialHex = "2B3C4D";
        s.altNames = {"otherName:2.16.76.1.3.1;OCTETSTRING:" + holderData(s.cpf),
                      "email:fulano@exemplo.com.br"};
    } else if (name == "expired") {
        s.cnpj = "11444777000161";
        s.commonName = "EMPRESA VENCIDA LTDA";
        s.organizationalUnit = "Certificado PJ A1";
        s.serialHex = "7A0001";
        s.notBefore = utc(1999, 6, 1);
        // Validity ends 30 days before generation, so this certificate is already expired when it
        // is created.
        s.notAfter = t - 30 * kDay;
        s.altNames = {"otherName:2.16.76.1.3.3;OCTETSTRING:" + s.cnpj};
    } else if (name == "server") {
        s.commonName = "localhost";
        s.serialHex = "5E01";
        s.server = true;
        s.altNames = {"DNS:localhost", "IP:127.0.0.1"};
    } else if (name == "largekey") {
        s.cnpj = "11222333000262";
        s.commonName = "EMPRESA GRANDE SA:" + s.cnpj;
        s.organizationalUnit = "Certificado PJ A1";
        s.serialHex = "4C0003";
        s.keyBits = 3072;
        s.altNames = {"otherName:2.16.76.1.3.3;OCTETSTRING:" + s.cnpj};
    } else if (name == "holderdata") {
        s.cpf = "11144477735";
        s.commonName = "FULANA SEM NUMERO";
        s.organizationalUnit = "Certificado PF A1";
        s.serialHex = "3D0004";
        s.altNames = {"otherName:2.16.76.1.3.1;OCTETSTRING:" + holderData(s.cpf)};
    } else {
        throw std::logic_error("unknown test certificate " + name);
    }
    return s;
}

std::mutex &generationMutex() {
    static std::mutex m;
    return m;
}

// Owns every Generated. No entry is ever erased, and std::map nodes keep their addresses, so
// returned references stay valid until exit.
std::map<std::string, std::unique_ptr<Generated>> &cache() {
    static std::map<std::string, std::unique_ptr<Generated>> c;
    return c;
}

// The caller must hold generationMutex(). The recursion for the root stays inside that one lock
// instead of going through get(), because std::mutex is not recursive.
const Generated &generatedLocked(const std::string &name) {
    auto &c = cache();
    if (auto it = c.find(name); it != c.end())
        return *it->second;
    const Generated *issuer = name == "root" ? nullptr : &generatedLocked("root");
    auto g = generate(specFor(name), issuer);
    // The reference is taken before the move: the unique_ptr moves into the map, but the Generated
    // it owns keeps its address.
    const Generated &ref = *g;
    c.emplace(name, std::move(g));
    return ref;
}

const TestCertificate &get(const std::string &name) {
    std::lock_guard lock(generationMutex());
    return generatedLocked(name).info;
}

// A missing or unreadable file gives an empty string, since the stream yields no characters.
std::string readOrEmpty(const fs::path &path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

} // namespace

// Each accessor rereads its file on every call.
std::string TestCertificate::derBytes() const {
    return readTestFile(certDer);
}
std::string TestCertificate::pemText() const {
    return readTestFile(certPem);
}
std::string TestCertificate::pfxBytes() const {
    return readTestFile(pfx);
}
std::string TestCertificate::pfxLegacyBytes() const {
    return readTestFile(pfxLegacy);
}
std::string TestCertificate::pfxNoKeyBytes() const {
    return readTestFile(pfxNoKey);
}

const TestCertificate &testRootCa() {
    return get("root");
}
const TestCertificate &testTaxpayerCertificate() {
    return get("taxpayer");
}
const TestCertificate &testPersonCertificate() {
    return get("person");
}
const TestCertificate &testExpiredCertificate() {
    return get("expired");
}
const TestCertificate &testServerCertificate() {
    return get("server");
}
const TestCertificate &testLargeKeyCertificate() {
    return get("largekey");
}
const TestCertificate &testHolderDataOnlyCertificate() {
    return get("holderdata");
}

const fs::path &testCertificatesDir() {
    return folder().path;
}

// The error_code overload makes a filesystem error count as "not a regular file" instead of
// throwing. ADD_FAILURE records a non-fatal failure, and the test goes on with empty bytes.
std::string readTestFile(const fs::path &path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        ADD_FAILURE() << "test file missing: " << path;
        return {};
    }
    return readOrEmpty(path);
}

TemporaryCertStore::TemporaryCertStore() {
    // Each instance gets its own new folder, which becomes the store root until destruction.
    std::string tmpl = (fs::temp_directory_path() / "orvo-test-store-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr)
        throw std::runtime_error("temporary certificate store: mkdtemp failed");
    root_ = tmpl;
    certstore::CertStore::overrideRoot(root_);
    // No card of the machine shows up in the listings of a test store.
    certstore::TokenStore::overrideModule((root_ / "sem-modulo.so").string());
}

TemporaryCertStore::~TemporaryCertStore() {
    // Both overrides are cleared before the folder is deleted, so the stores no longer point into
    // it.
    certstore::CertStore::overrideRoot({});
    certstore::TokenStore::overrideModule({});
    std::error_code ec;
    fs::remove_all(root_, ec);
}

void TemporaryCertStore::import(const TestCertificate &cert, const std::string &storeName) const {
    // Opens the named current-user store under the overridden root and imports the PFX, key
    // included, with the shared password.
    auto store = certstore::CertStore::open(certstore::StoreScope::currentUser, storeName);
    if (!store)
        throw std::runtime_error("temporary certificate store: cannot open " + storeName);
    store->importPfx(cert.pfxBytes(), cert.password);
}

} // namespace orvo::testing
