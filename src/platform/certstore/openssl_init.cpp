#include "platform/certstore/openssl_init.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/provider.h>

namespace orvo::certstore {

namespace {

// The providers stay loaded for the life of the process; they are unloaded
// at exit, before the library's own clean-up (which was registered first and
// so runs last), so that the legacy provider's child context is released.
struct InitState {
    bool ok = false;
    OSSL_PROVIDER *defaultProvider = nullptr;
    OSSL_PROVIDER *legacyProvider = nullptr;

    InitState() {
        if (OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CRYPTO_STRINGS | OPENSSL_INIT_ADD_ALL_DIGESTS |
                                    OPENSSL_INIT_ADD_ALL_CIPHERS,
                                nullptr) != 1)
            return;
        defaultProvider = OSSL_PROVIDER_load(nullptr, "default");
        legacyProvider = OSSL_PROVIDER_load(nullptr, "legacy");
        ok = defaultProvider != nullptr;
        ERR_clear_error();
    }
    ~InitState() {
        if (legacyProvider != nullptr)
            OSSL_PROVIDER_unload(legacyProvider);
        if (defaultProvider != nullptr)
            OSSL_PROVIDER_unload(defaultProvider);
    }
    InitState(const InitState &) = delete;
    InitState &operator=(const InitState &) = delete;
};

const InitState &state() {
    static const InitState s;
    return s;
}

} // namespace

bool initOpenSsl() {
    return state().ok;
}

bool legacyProviderLoaded() {
    return state().legacyProvider != nullptr;
}

OpenSslError takeOpenSslError() {
    OpenSslError e;
    e.code = ERR_peek_last_error();
    if (e.code != 0) {
        char buf[1024];
        ERR_error_string_n(e.code, buf, sizeof buf);
        e.text = buf;
    }
    ERR_clear_error();
    return e;
}

void clearOpenSslErrors() {
    ERR_clear_error();
}

} // namespace orvo::certstore
