/*
 * Provides message digests and RSA PKCS#1 v1.5 signing and verification of digests that are
 * already computed, all through OpenSSL's EVP interfaces. MessageDigest owns a fetched algorithm
 * and a context; create fetches both by name, update feeds bytes, and finish returns the value and
 * reinitialises the context for the next message. signDigest needs the certificate's private key,
 * while verifyDigestSignature uses only the certificate's public key. Both build their context
 * through rsaContext, which sets the padding and the digest algorithm.
 */
#include "platform/certstore/crypto_core.h"

#include "platform/certstore/openssl_handles.h"
#include "platform/certstore/openssl_init.h"

#include <openssl/rsa.h>

#include <utility>

namespace orvo::certstore {

std::optional<MessageDigest> MessageDigest::create(std::string_view name) {
    initOpenSsl();
    const std::string n(name);
    // A name OpenSSL does not know yields nullopt instead of an object with a null algorithm.
    ossl::EvpMdPtr md(EVP_MD_fetch(nullptr, n.c_str(), nullptr));
    ossl::EvpMdCtxPtr ctx(md ? EVP_MD_CTX_new() : nullptr);
    if (!md || !ctx || EVP_DigestInit_ex(ctx.get(), md.get(), nullptr) != 1) {
        clearOpenSslErrors();
        return std::nullopt;
    }
    return MessageDigest(md.release(), ctx.release());
}

MessageDigest::MessageDigest(MessageDigest &&other) noexcept
    : md_(std::exchange(other.md_, nullptr)), ctx_(std::exchange(other.ctx_, nullptr)) {}

MessageDigest &MessageDigest::operator=(MessageDigest &&other) noexcept {
    if (this != &other) {
        release();
        md_ = std::exchange(other.md_, nullptr);
        ctx_ = std::exchange(other.ctx_, nullptr);
    }
    return *this;
}

MessageDigest::~MessageDigest() {
    release();
}

void MessageDigest::release() {
    // Both free functions accept null, so releasing a moved-from object is harmless.
    EVP_MD_CTX_free(ctx_);
    EVP_MD_free(md_);
    ctx_ = nullptr;
    md_ = nullptr;
}

void MessageDigest::update(std::string_view bytes) {
    // Empty input is skipped, so a string_view with a null data pointer never reaches OpenSSL.
    if (!bytes.empty())
        EVP_DigestUpdate(ctx_, bytes.data(), bytes.size());
}

std::string MessageDigest::finish() {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_DigestFinal_ex(ctx_, out, &len);
    // Reinitialising after the final step lets the same object hash another message without
    // calling create again.
    EVP_DigestInit_ex(ctx_, md_, nullptr);
    return std::string(reinterpret_cast<const char *>(out), len);
}

int MessageDigest::size() const {
    // For example, SHA-256 gives 32 and a block size of 64.
    return EVP_MD_get_size(md_);
}

int MessageDigest::blockSize() const {
    return EVP_MD_get_block_size(md_);
}

std::optional<std::string> digestOf(std::string_view name, std::string_view bytes) {
    auto md = MessageDigest::create(name);
    if (!md)
        return std::nullopt;
    md->update(bytes);
    return md->finish();
}

namespace {

ossl::EvpPkeyCtxPtr rsaContext(EVP_PKEY *key, EVP_MD *md, bool sign) {
    ossl::EvpPkeyCtxPtr ctx(EVP_PKEY_CTX_new(key, nullptr));
    if (!ctx)
        return nullptr;
    const int init = sign ? EVP_PKEY_sign_init(ctx.get()) : EVP_PKEY_verify_init(ctx.get());
    // Setting the signature digest makes OpenSSL wrap the input in that algorithm's DigestInfo
    // before padding, so callers pass only the raw digest value.
    if (init != 1 || EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1 ||
        EVP_PKEY_CTX_set_signature_md(ctx.get(), md) != 1)
        return nullptr;
    return ctx;
}

} // namespace

std::optional<std::string> signDigest(const Certificate &cert, std::string_view digestName,
                                      std::string_view digestValue) {
    initOpenSsl();
    if (cert.privateKey() == nullptr)
        return std::nullopt;
    const std::string n(digestName);
    ossl::EvpMdPtr md(EVP_MD_fetch(nullptr, n.c_str(), nullptr));
    if (!md)
        return std::nullopt;
    auto ctx = rsaContext(cert.privateKey(), md.get(), true);
    if (!ctx)
        return std::nullopt;
    const auto *tbs = reinterpret_cast<const unsigned char *>(digestValue.data());
    std::size_t len = 0;
    // The first call with a null buffer asks only for the maximum output length; the second call
    // writes the signature and stores the actual length.
    if (EVP_PKEY_sign(ctx.get(), nullptr, &len, tbs, digestValue.size()) != 1)
        return std::nullopt;
    std::string sig(len, '\0');
    if (EVP_PKEY_sign(ctx.get(), reinterpret_cast<unsigned char *>(sig.data()), &len, tbs,
                      digestValue.size()) != 1)
        return std::nullopt;
    // An RSA signature is an integer left-padded to the modulus length; a
    // shorter output would mean lost leading zeros, which verifiers refuse.
    const auto modulus = static_cast<std::size_t>(EVP_PKEY_get_size(cert.privateKey()));
    // For example, with a 256-byte modulus and 255 bytes written, one zero byte is prepended.
    if (len < modulus)
        sig.insert(0, modulus - len, '\0');
    else
        sig.resize(len);
    return sig;
}

bool verifyDigestSignature(const Certificate &cert, std::string_view digestName,
                           std::string_view digestValue, std::string_view signature) {
    initOpenSsl();
    if (cert.empty())
        return false;
    // The public key is borrowed from the certificate, so no private key is needed to verify.
    EVP_PKEY *pub = X509_get0_pubkey(cert.x509());
    const std::string n(digestName);
    ossl::EvpMdPtr md(EVP_MD_fetch(nullptr, n.c_str(), nullptr));
    if (pub == nullptr || !md) {
        clearOpenSslErrors();
        return false;
    }
    auto ctx = rsaContext(pub, md.get(), false);
    const bool ok =
        ctx && EVP_PKEY_verify(ctx.get(), reinterpret_cast<const unsigned char *>(signature.data()),
                               signature.size(),
                               reinterpret_cast<const unsigned char *>(digestValue.data()),
                               digestValue.size()) == 1;
    // Errors from a failed verification are cleared so they do not show up in unrelated later
    // calls.
    clearOpenSslErrors();
    return ok;
}

} // namespace orvo::certstore
