/*
 * Gives each OpenSSL object type used here a std::unique_ptr alias whose deleter calls that type's
 * own free function, so an object is released once, when its handle goes out of scope or is reset.
 * A handle takes over the pointer it is given, and release() hands ownership back to the caller.
 * The PKCS#12 reader does this when it passes parsed objects on to Certificate.
 */
#pragma once
// Owning handles for the OpenSSL objects used by the certificate store and
// the security layer: one alias with a named deleter per type.

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

namespace orvo::ossl {

struct X509Free {
    void operator()(X509 *p) const noexcept { X509_free(p); }
};
struct EvpPkeyFree {
    void operator()(EVP_PKEY *p) const noexcept { EVP_PKEY_free(p); }
};
struct EvpPkeyCtxFree {
    void operator()(EVP_PKEY_CTX *p) const noexcept { EVP_PKEY_CTX_free(p); }
};
struct EvpMdFree {
    void operator()(EVP_MD *p) const noexcept { EVP_MD_free(p); }
};
struct EvpMdCtxFree {
    void operator()(EVP_MD_CTX *p) const noexcept { EVP_MD_CTX_free(p); }
};
struct BioFree {
    // BIO_free_all also frees every BIO chained after this one, so a handle to the head of a chain
    // owns the whole chain.
    void operator()(BIO *p) const noexcept { BIO_free_all(p); }
};
struct Pkcs12Free {
    void operator()(PKCS12 *p) const noexcept { PKCS12_free(p); }
};
struct X509StackFree {
    // Frees each certificate in the stack along with the stack itself, so every element pushed
    // must carry a reference that the stack owns.
    void operator()(STACK_OF(X509) * p) const noexcept { sk_X509_pop_free(p, X509_free); }
};
struct GeneralNamesFree {
    void operator()(GENERAL_NAMES *p) const noexcept { GENERAL_NAMES_free(p); }
};
struct X509SigFree {
    void operator()(X509_SIG *p) const noexcept { X509_SIG_free(p); }
};
struct Pkcs8InfoFree {
    void operator()(PKCS8_PRIV_KEY_INFO *p) const noexcept { PKCS8_PRIV_KEY_INFO_free(p); }
};

using X509Ptr = std::unique_ptr<X509, X509Free>;
using EvpPkeyPtr = std::unique_ptr<EVP_PKEY, EvpPkeyFree>;
using EvpPkeyCtxPtr = std::unique_ptr<EVP_PKEY_CTX, EvpPkeyCtxFree>;
using EvpMdPtr = std::unique_ptr<EVP_MD, EvpMdFree>;
using EvpMdCtxPtr = std::unique_ptr<EVP_MD_CTX, EvpMdCtxFree>;
using BioPtr = std::unique_ptr<BIO, BioFree>;
using Pkcs12Ptr = std::unique_ptr<PKCS12, Pkcs12Free>;
using X509StackPtr = std::unique_ptr<STACK_OF(X509), X509StackFree>;
using GeneralNamesPtr = std::unique_ptr<GENERAL_NAMES, GeneralNamesFree>;
using X509SigPtr = std::unique_ptr<X509_SIG, X509SigFree>;
using Pkcs8InfoPtr = std::unique_ptr<PKCS8_PRIV_KEY_INFO, Pkcs8InfoFree>;

} // namespace orvo::ossl
