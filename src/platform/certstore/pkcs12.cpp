/*
 * Turns DER-encoded PKCS#12 bytes into Pkcs12Contents, and writes a certificate with its key and
 * extra certificates back out as DER. Reading has three steps: decode the structure, check the
 * integrity MAC with the password, then decrypt with PKCS12_parse. Each failing step maps to its
 * own Pkcs12Status together with the last OpenSSL error. Both entry points call initOpenSsl()
 * first, so the providers for old ciphers are loaded.
 */
#include "platform/certstore/pkcs12.h"

#include "platform/certstore/openssl_handles.h"
#include "platform/certstore/openssl_init.h"

#include <openssl/err.h>

namespace orvo::certstore {

const Certificate *Pkcs12Contents::withPrivateKey() const {
    for (const auto &c : certificates)
        if (c.hasPrivateKey())
            return &c;
    return nullptr;
}

namespace {

// Takes the last queued OpenSSL error and empties the queue; readPkcs12 clears the queue on entry
// so that the error reported belongs to this call.
Pkcs12Contents failure(Pkcs12Status status) {
    Pkcs12Contents r;
    r.status = status;
    const OpenSslError e = takeOpenSslError();
    r.errorCode = e.code;
    r.errorText = e.text;
    return r;
}

} // namespace

Pkcs12Contents readPkcs12(std::string_view data, std::string_view password) {
    initOpenSsl();
    clearOpenSslErrors();
    const auto *p = reinterpret_cast<const unsigned char *>(data.data());
    ossl::Pkcs12Ptr p12(data.empty() ? nullptr
                                     : d2i_PKCS12(nullptr, &p, static_cast<long>(data.size())));
    if (!p12)
        return failure(Pkcs12Status::notPkcs12);

    const std::string pass(password);
    // An empty password may have been encoded as absent or as an empty text.
    const char *passArg = pass.c_str();
    // A container without a MAC goes straight to parsing. An empty password that fails is retried
    // as absent (null, length 0); if that works, passArg becomes null so that PKCS12_parse
    // decrypts the same way.
    if (PKCS12_mac_present(p12.get())) {
        if (PKCS12_verify_mac(p12.get(), pass.c_str(), static_cast<int>(pass.size())) != 1) {
            if (!pass.empty() || PKCS12_verify_mac(p12.get(), nullptr, 0) != 1)
                return failure(Pkcs12Status::wrongPassword);
            passArg = nullptr;
        }
    }
    // Drops errors left by a failed first verify attempt, so that a later failure does not report
    // them.
    ERR_clear_error();

    EVP_PKEY *key = nullptr;
    X509 *cert = nullptr;
    STACK_OF(X509) *ca = nullptr;
    if (PKCS12_parse(p12.get(), passArg, &key, &cert, &ca) != 1)
        return failure(Pkcs12Status::unreadable);
    ossl::EvpPkeyPtr keyOwner(key);
    ossl::X509Ptr certOwner(cert);
    ossl::X509StackPtr caOwner(ca);

    Pkcs12Contents r;
    r.status = Pkcs12Status::ok;
    // Certificate takes the released certificate and key. Without a leaf certificate the key stays
    // in keyOwner and is freed.
    if (certOwner)
        r.certificates.emplace_back(certOwner.release(), keyOwner.release());
    if (caOwner) {
        // The stack lists the extra certificates in reverse order of the
        // container; keep the container's order.
        const int n = sk_X509_num(caOwner.get());
        for (int i = 0; i < n; ++i) {
            X509 *x = sk_X509_value(caOwner.get(), i);
            // caOwner frees its own references, so each certificate is up-referenced before a
            // Certificate takes one.
            X509_up_ref(x);
            r.certificates.emplace_back(x, nullptr);
        }
    }
    ERR_clear_error();
    return r;
}

std::string writePkcs12(const Certificate &cert, const std::vector<Certificate> &extra,
                        std::string_view password, Pkcs12Encryption encryption) {
    initOpenSsl();
    if (cert.empty())
        return {};
    ossl::X509StackPtr ca(sk_X509_new_null());
    if (!ca)
        return {};
    for (const auto &c : extra) {
        if (c.empty())
            continue;
        X509_up_ref(c.x509());
        // If the push fails, the reference just taken is dropped; certificates already pushed are
        // freed with ca on every return.
        if (sk_X509_push(ca.get(), c.x509()) <= 0) {
            X509_free(c.x509());
            return {};
        }
    }
    const std::string pass(password);
    const bool legacy = encryption == Pkcs12Encryption::legacy;
    const int nidKey = legacy ? NID_pbe_WithSHA1And3_Key_TripleDES_CBC : NID_aes_256_cbc;
    const int nidCert = legacy ? NID_pbe_WithSHA1And40BitRC2_CBC : NID_aes_256_cbc;
    // The integrity check is added separately so that its digest is ours.
    ossl::Pkcs12Ptr p12(PKCS12_create_ex(pass.c_str(), nullptr, cert.privateKey(), cert.x509(),
                                         ca.get(), nidKey, nidCert, PKCS12_DEFAULT_ITER, -1, 0,
                                         nullptr, nullptr));
    if (!p12)
        return {};
    // PKCS12_create_ex was given a MAC iteration count of -1, which leaves out the MAC. It is
    // added here instead, with SHA-1 for legacy and SHA-256 for modern.
    const EVP_MD *macMd = legacy ? EVP_sha1() : EVP_sha256();
    if (PKCS12_set_mac(p12.get(), pass.c_str(), -1, nullptr, 0, PKCS12_DEFAULT_ITER, macMd) != 1)
        return {};
    unsigned char *out = nullptr;
    const int len = i2d_PKCS12(p12.get(), &out);
    if (len <= 0)
        return {};
    std::string bytes(reinterpret_cast<const char *>(out), static_cast<std::size_t>(len));
    OPENSSL_free(out);
    return bytes;
}

} // namespace orvo::certstore
