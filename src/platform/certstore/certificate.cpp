/*
 * Wraps a reference-counted OpenSSL certificate and optional private key, and reads from the
 * certificate the text, times and ICP-Brasil identifiers the rest of the system uses. Copies take
 * one more reference of each handle, moves transfer them and leave the source empty, and reset
 * releases whatever the object holds. Names are printed through a memory BIO, single name entries
 * are converted to UTF-8, and the CNPJ and CPF come from otherName entries of the subject
 * alternative name. Parsing functions clear OpenSSL's error queue so a failed read leaves no stale
 * errors behind.
 */
#include "platform/certstore/certificate.h"

#include "platform/certstore/openssl_handles.h"
#include "platform/certstore/openssl_init.h"
#include "platform/util/crypto.h"
#include "platform/util/strings.h"

#include <openssl/asn1.h>
#include <openssl/objects.h>
#include <openssl/pem.h>

#include <ctime>
#include <utility>

namespace orvo::certstore {

namespace {

constexpr const char *kOidCnpj = "2.16.76.1.3.3";
constexpr const char *kOidHolderData = "2.16.76.1.3.1";

std::string bioText(BIO *bio) {
    char *data = nullptr;
    const long len = BIO_get_mem_data(bio, &data);
    return len > 0 ? std::string(data, static_cast<std::size_t>(len)) : std::string();
}

std::string nameText(const X509_NAME *name) {
    if (name == nullptr)
        return {};
    ossl::BioPtr bio(BIO_new(BIO_s_mem()));
    if (!bio)
        return {};
    // RFC 2253 escaping without ESC_MSB keeps bytes above 0x7F as they are, so accented UTF-8
    // names are not turned into escapes. DN_REV puts the most specific component first,
    // SEP_CPLUS_SPC separates with ", ", and FN_SN prints short names such as CN.
    constexpr unsigned long strFlags = ASN1_STRFLGS_RFC2253 & ~ASN1_STRFLGS_ESC_MSB;
    constexpr unsigned long flags =
        strFlags | XN_FLAG_SEP_CPLUS_SPC | XN_FLAG_DN_REV | XN_FLAG_FN_SN;
    if (X509_NAME_print_ex(bio.get(), name, 0, flags) < 0)
        return {};
    return bioText(bio.get());
}

// The text of the last entry of `nid` in `name`, in UTF-8.
std::string entryText(const X509_NAME *name, int nid) {
    if (name == nullptr)
        return {};
    int found = -1;
    // Each search resumes after the previous hit, so the loop ends holding the index of the last
    // matching entry.
    for (int i = X509_NAME_get_index_by_NID(name, nid, -1); i >= 0;
         i = X509_NAME_get_index_by_NID(name, nid, i))
        found = i;
    if (found < 0)
        return {};
    const ASN1_STRING *data = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, found));
    unsigned char *utf8 = nullptr;
    // ASN1_STRING_to_UTF8 converts any string type, such as BMPString or PrintableString, into
    // newly allocated UTF-8 that must be released with OPENSSL_free.
    const int len = ASN1_STRING_to_UTF8(&utf8, data);
    if (len < 0)
        return {};
    std::string text(reinterpret_cast<const char *>(utf8), static_cast<std::size_t>(len));
    OPENSSL_free(utf8);
    return text;
}

std::optional<std::chrono::sys_seconds> timeOf(const ASN1_TIME *t) {
    // ASN1_TIME_to_tm reads UTCTime with the RFC 5280 century rule and
    // GeneralizedTime as encoded, seconds optional.
    if (t == nullptr)
        return std::nullopt;
    std::tm tm{};
    if (ASN1_TIME_to_tm(t, &tm) != 1)
        return std::nullopt;
    // timegm reads the broken-down time as UTC, matching certificate times, whereas mktime would
    // apply the local zone.
    const std::time_t secs = timegm(&tm);
    return std::chrono::sys_seconds(std::chrono::seconds(secs));
}

// Text of an otherName value: the bytes of a string type (OCTET STRING,
// PrintableString, UTF8String...) up to the first zero byte, trimmed.
std::string otherNameText(const ASN1_TYPE *value) {
    if (value == nullptr)
        return {};
    std::string bytes;
    switch (value->type) {
    case V_ASN1_OCTET_STRING:
    case V_ASN1_PRINTABLESTRING:
    case V_ASN1_UTF8STRING:
    case V_ASN1_IA5STRING:
    case V_ASN1_T61STRING:
    case V_ASN1_VISIBLESTRING: {
        const ASN1_STRING *s = value->value.asn1_string;
        bytes.assign(reinterpret_cast<const char *>(ASN1_STRING_get0_data(s)),
                     static_cast<std::size_t>(ASN1_STRING_length(s)));
        break;
    }
    default:
        return {};
    }
    // Anything after the first zero byte is dropped. For example, an OCTET STRING holding "123"
    // followed by zero bytes yields "123".
    if (const auto zero = bytes.find('\0'); zero != std::string::npos)
        bytes.resize(zero);
    return trim(bytes);
}

std::string otherNameValue(X509 *cert, const char *oid) {
    ossl::GeneralNamesPtr names(static_cast<GENERAL_NAMES *>(
        X509_get_ext_d2i(cert, NID_subject_alt_name, nullptr, nullptr)));
    if (!names)
        return {};
    // The second argument 1 makes OBJ_txt2obj accept only the dotted numeric form. The object it
    // returns is owned here and is freed after the loop.
    ASN1_OBJECT *wanted = OBJ_txt2obj(oid, 1);
    if (wanted == nullptr)
        return {};
    std::string result;
    bool found = false;
    // The loop stops at the first otherName with the wanted OID; later entries with the same OID
    // are not read.
    for (int i = 0; i < sk_GENERAL_NAME_num(names.get()) && !found; ++i) {
        const GENERAL_NAME *gn = sk_GENERAL_NAME_value(names.get(), i);
        if (gn->type != GEN_OTHERNAME || gn->d.otherName == nullptr)
            continue;
        if (OBJ_cmp(gn->d.otherName->type_id, wanted) == 0) {
            result = otherNameText(gn->d.otherName->value);
            found = true;
        }
    }
    ASN1_OBJECT_free(wanted);
    return result;
}

} // namespace

Certificate::Certificate() = default;

Certificate::~Certificate() {
    reset();
}

Certificate::Certificate(x509_st *cert, evp_pkey_st *key) : cert_(cert), key_(key) {}

Certificate::Certificate(const Certificate &other) : cert_(other.cert_), key_(other.key_) {
    if (cert_ != nullptr)
        X509_up_ref(cert_);
    if (key_ != nullptr)
        EVP_PKEY_up_ref(key_);
}

Certificate &Certificate::operator=(const Certificate &other) {
    if (this != &other) {
        // The copy takes its references before the move releases this object's handles, so handles
        // shared with `other` are never freed too early.
        Certificate copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Certificate::Certificate(Certificate &&other) noexcept
    : cert_(std::exchange(other.cert_, nullptr)), key_(std::exchange(other.key_, nullptr)) {}

Certificate &Certificate::operator=(Certificate &&other) noexcept {
    if (this != &other) {
        reset();
        // std::exchange leaves `other` empty, so its destructor frees nothing.
        cert_ = std::exchange(other.cert_, nullptr);
        key_ = std::exchange(other.key_, nullptr);
    }
    return *this;
}

void Certificate::reset() {
    if (key_ != nullptr)
        EVP_PKEY_free(key_);
    if (cert_ != nullptr)
        X509_free(cert_);
    key_ = nullptr;
    cert_ = nullptr;
}

std::optional<Certificate> Certificate::fromDer(std::string_view der) {
    initOpenSsl();
    const auto *p = reinterpret_cast<const unsigned char *>(der.data());
    X509 *cert = d2i_X509(nullptr, &p, static_cast<long>(der.size()));
    clearOpenSslErrors();
    if (cert == nullptr)
        return std::nullopt;
    return Certificate(cert, nullptr);
}

std::optional<Certificate> Certificate::fromPem(std::string_view pem) {
    initOpenSsl();
    ossl::BioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    X509 *cert = bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr;
    clearOpenSslErrors();
    if (cert == nullptr)
        return std::nullopt;
    return Certificate(cert, nullptr);
}

bool Certificate::attachPrivateKey(evp_pkey_st *key) {
    // The failed check may queue OpenSSL errors, which are cleared. On failure the current key, if
    // any, stays attached.
    if (cert_ == nullptr || key == nullptr || X509_check_private_key(cert_, key) != 1) {
        clearOpenSslErrors();
        return false;
    }
    // The new reference is taken before the old key is freed, so attaching the key already held
    // cannot drop its count to zero.
    EVP_PKEY_up_ref(key);
    if (key_ != nullptr)
        EVP_PKEY_free(key_);
    key_ = key;
    return true;
}

std::string Certificate::der() const {
    if (cert_ == nullptr)
        return {};
    unsigned char *out = nullptr;
    const int len = i2d_X509(cert_, &out);
    if (len <= 0)
        return {};
    std::string bytes(reinterpret_cast<const char *>(out), static_cast<std::size_t>(len));
    OPENSSL_free(out);
    return bytes;
}

std::string Certificate::serialNumber() const {
    if (cert_ == nullptr)
        return {};
    const ASN1_INTEGER *serial = X509_get0_serialNumber(cert_);
    unsigned char *out = nullptr;
    const int len = i2d_ASN1_INTEGER(serial, &out);
    if (len <= 0)
        return {};
    std::string der(reinterpret_cast<const char *>(out), static_cast<std::size_t>(len));
    OPENSSL_free(out);
    // Skip the tag and the (short or long form) length.
    std::size_t pos = 1;
    if (pos < der.size()) {
        const auto first = static_cast<unsigned char>(der[pos]);
        pos += 1 + ((first & 0x80) ? (first & 0x7F) : 0);
    }
    if (pos > der.size())
        return {};
    return toHex(std::string_view(der).substr(pos), true);
}

std::string Certificate::thumbprint() const {
    if (cert_ == nullptr)
        return {};
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    // SHA-1 gives 20 bytes, so a thumbprint is 40 hexadecimal characters.
    if (X509_digest(cert_, EVP_sha1(), md, &len) != 1)
        return {};
    return toHex(std::string_view(reinterpret_cast<const char *>(md), len), true);
}

std::string Certificate::subjectName() const {
    return cert_ != nullptr ? nameText(X509_get_subject_name(cert_)) : std::string();
}

std::string Certificate::subjectCommonName() const {
    return cert_ != nullptr ? entryText(X509_get_subject_name(cert_), NID_commonName)
                            : std::string();
}

std::string Certificate::issuerName() const {
    return cert_ != nullptr ? nameText(X509_get_issuer_name(cert_)) : std::string();
}

std::optional<std::chrono::sys_seconds> Certificate::notBefore() const {
    return cert_ != nullptr ? timeOf(X509_get0_notBefore(cert_)) : std::nullopt;
}

std::optional<std::chrono::sys_seconds> Certificate::notAfter() const {
    return cert_ != nullptr ? timeOf(X509_get0_notAfter(cert_)) : std::nullopt;
}

std::string Certificate::icpBrasilCnpj() const {
    if (cert_ == nullptr)
        return {};
    // A value shorter than 14 characters is returned whole.
    return otherNameValue(cert_, kOidCnpj).substr(0, 14);
}

std::string Certificate::icpBrasilCpf() const {
    if (cert_ == nullptr)
        return {};
    const std::string data = otherNameValue(cert_, kOidHolderData);
    // The first 8 characters, the birth date, are skipped. A value of 19 or more characters gives
    // characters 9 to 19, and a shorter one gives whatever follows the eighth.
    return data.size() > 8 ? data.substr(8, 11) : std::string();
}

bool Certificate::issuedBy(const Certificate &issuer) const {
    if (cert_ == nullptr || issuer.cert_ == nullptr)
        return false;
    // X509_check_issued compares names, key identifiers and key usage without verifying the
    // signature; its errors are cleared either way.
    const bool ok = X509_check_issued(issuer.cert_, cert_) == X509_V_OK;
    clearOpenSslErrors();
    return ok;
}

int Certificate::keySizeBytes() const {
    if (cert_ == nullptr)
        return 0;
    // X509_get0_pubkey returns a borrowed key that is not freed here. EVP_PKEY_get_size reports
    // the maximum signature length, which for RSA is the modulus length.
    EVP_PKEY *pub = X509_get0_pubkey(cert_);
    return pub != nullptr ? EVP_PKEY_get_size(pub) : 0;
}

} // namespace orvo::certstore
