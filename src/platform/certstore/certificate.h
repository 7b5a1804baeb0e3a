#pragma once
// One X.509 certificate, optionally with its private key, and the facts the
// rest of the system reads from it. The key, when present, is a software key:
// smart-card keys are not handled here.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

struct x509_st;
struct evp_pkey_st;

namespace orvo::certstore {

class Certificate {
public:
    Certificate();
    ~Certificate();
    Certificate(const Certificate &other);
    Certificate &operator=(const Certificate &other);
    Certificate(Certificate &&other) noexcept;
    Certificate &operator=(Certificate &&other) noexcept;

    // Takes over one reference of each handle (the key may be null).
    Certificate(x509_st *cert, evp_pkey_st *key);

    // A certificate from its DER encoding; empty when the bytes are not one.
    static std::optional<Certificate> fromDer(std::string_view der);
    // The same from PEM text (the first certificate in it).
    static std::optional<Certificate> fromPem(std::string_view pem);

    bool empty() const { return cert_ == nullptr; }
    bool hasPrivateKey() const { return key_ != nullptr; }

    // The same certificate with `key` attached (one more reference is taken).
    // False, and nothing changes, when the key does not match the certificate.
    bool attachPrivateKey(evp_pkey_st *key);

    // DER encoding of the certificate.
    std::string der() const;

    // Serial number as Windows shows and stores it: the content bytes of the
    // DER INTEGER, most significant first, two upper-case hexadecimal digits
    // each, keeping the leading 00 byte that a positive number whose top bit
    // is set carries in its encoding.
    std::string serialNumber() const;

    // SHA-1 of the DER encoding, upper-case hexadecimal.
    std::string thumbprint() const;

    // Distinguished names as X.500 text, most specific part first,
    // components separated by ", " ("CN=NOME:11222333000181, OU=..., C=BR").
    std::string subjectName() const;
    std::string issuerName() const;
    // The subject's common name as the characters it holds (UTF-8), nothing
    // escaped; the most specific one when there are several. Empty when the
    // subject has none or it cannot be read.
    std::string subjectCommonName() const;

    // Validity bounds (UTC). UTCTime years 50-99 are 19xx, 00-49 20xx;
    // GeneralizedTime is read with its four-digit year. Empty when the time
    // cannot be read.
    std::optional<std::chrono::sys_seconds> notBefore() const;
    std::optional<std::chrono::sys_seconds> notAfter() const;

    // ICP-Brasil data of the subject alternative name. The CNPJ comes from the
    // otherName 2.16.76.1.3.3 (its first 14 characters); the CPF from the
    // holder's data, otherName 2.16.76.1.3.1 (the 11 characters after the
    // 8-digit birth date). Empty when absent.
    std::string icpBrasilCnpj() const;
    std::string icpBrasilCpf() const;

    // True when `issuer` issued this certificate (names, key identifiers and
    // signature agree); a self-signed certificate issued itself.
    bool issuedBy(const Certificate &issuer) const;
    bool selfSigned() const { return issuedBy(*this); }

    // Length in bytes of the signatures made with the certificate's key (the
    // RSA modulus length), from the public key; 0 when it cannot be read.
    int keySizeBytes() const;

    // Raw handles, owned by this object.
    x509_st *x509() const { return cert_; }
    evp_pkey_st *privateKey() const { return key_; }

private:
    void reset();

    x509_st *cert_ = nullptr;
    evp_pkey_st *key_ = nullptr;
};

} // namespace orvo::certstore
