#pragma once
// The crypto core under both certificate back-ends: message digests fetched
// by name from the loaded providers, and RSA PKCS#1 v1.5 signatures of a
// digest value made and checked with a certificate's keys.

#include "platform/certstore/certificate.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

struct evp_md_st;
struct evp_md_ctx_st;

namespace orvo::certstore {

class MessageDigest {
public:
    // Empty when no loaded provider knows the name ("md5", "sha1", "sha256",
    // "sha512", "md4", "ripemd160"...).
    static std::optional<MessageDigest> create(std::string_view name);

    MessageDigest(MessageDigest &&other) noexcept;
    MessageDigest &operator=(MessageDigest &&other) noexcept;
    MessageDigest(const MessageDigest &) = delete;
    MessageDigest &operator=(const MessageDigest &) = delete;
    ~MessageDigest();

    void update(std::string_view bytes);
    // The digest value; the object starts over afterwards.
    std::string finish();

    // Output and input block lengths in bytes (SHA-1 20 and 64, SHA-512 64
    // and 128).
    int size() const;
    int blockSize() const;

    evp_md_st *md() const { return md_; }

private:
    MessageDigest(evp_md_st *md, evp_md_ctx_st *ctx) : md_(md), ctx_(ctx) {}
    void release();

    evp_md_st *md_ = nullptr;
    evp_md_ctx_st *ctx_ = nullptr;
};

// The digest of `bytes` in one call; empty when the name is unknown.
std::optional<std::string> digestOf(std::string_view name, std::string_view bytes);

// RSA PKCS#1 v1.5 signature (DigestInfo of `digestName` around `digestValue`)
// with the certificate's private key. The signature always has the modulus
// length: leading zero bytes are kept. Empty without a private key or when
// the key refuses the operation.
std::optional<std::string> signDigest(const Certificate &cert, std::string_view digestName,
                                      std::string_view digestValue);

// Checks such a signature with the certificate's public key.
bool verifyDigestSignature(const Certificate &cert, std::string_view digestName,
                           std::string_view digestValue, std::string_view signature);

} // namespace orvo::certstore
