#pragma once
// PKCS#12 (PFX) containers in memory: reading with a password, and writing a
// certificate with its key and chain.

#include "platform/certstore/certificate.h"

#include <string>
#include <string_view>
#include <vector>

namespace orvo::certstore {

enum class Pkcs12Status {
    ok,
    notPkcs12,     // the bytes are no PKCS#12 structure
    wrongPassword, // the integrity check fails with this password
    unreadable,    // the password fits, but the contents cannot be decrypted or parsed
};

struct Pkcs12Contents {
    Pkcs12Status status = Pkcs12Status::notPkcs12;
    // The OpenSSL error behind a failure (0 when none was reported).
    unsigned long errorCode = 0;
    std::string errorText;
    // With status ok: the certificate that matches the private key first
    // (carrying the key), then the other certificates without keys. A
    // container without a key holds certificates only.
    std::vector<Certificate> certificates;

    // The first certificate carrying a private key, or null.
    const Certificate *withPrivateKey() const;
};

Pkcs12Contents readPkcs12(std::string_view data, std::string_view password);

enum class Pkcs12Encryption {
    modern, // AES-256-CBC with PBKDF2, SHA-256 integrity
    legacy, // 3DES for the key, RC2-40 for the certificates, SHA-1 integrity
};

// The certificate (with its private key, when it carries one) and the extra
// certificates as a PKCS#12 container under `password`. Empty on failure.
std::string writePkcs12(const Certificate &cert, const std::vector<Certificate> &extra,
                        std::string_view password,
                        Pkcs12Encryption encryption = Pkcs12Encryption::modern);

} // namespace orvo::certstore
