#include "platform/certstore/token_store.h"

#include "platform/certstore/openssl_handles.h"
#include "platform/certstore/openssl_init.h"

#include <dlfcn.h>
#include <libp11.h>
#include <openssl/err.h>
#include <p11-kit/pkcs11.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

namespace orvo::certstore {

namespace {

constexpr const char *kDefaultModule = "p11-kit-proxy.so";

struct Pkcs11CtxFree {
    void operator()(PKCS11_CTX *ctx) const noexcept {
        PKCS11_CTX_unload(ctx);
        PKCS11_CTX_free(ctx);
    }
};
using Pkcs11CtxPtr = std::unique_ptr<PKCS11_CTX, Pkcs11CtxFree>;

// One loaded module with its slot list. Key objects handed out point into the
// slot list, so a module is never unloaded while the process runs: a module
// replaced by an override is kept aside.
struct LoadedModule {
    std::string path;
    Pkcs11CtxPtr ctx;
    PKCS11_SLOT *slots = nullptr;
    unsigned int nslots = 0;
    // The module's own entry points, for what libp11 does not offer: whether
    // a token is still in its slot and which mechanisms it has. Null when the
    // module does not export them; the checks are then skipped.
    CK_FUNCTION_LIST *functions = nullptr;
};

struct TokenState {
    std::mutex mutex;
    std::string overridePath;
    std::unique_ptr<LoadedModule> current;
    std::vector<std::unique_ptr<LoadedModule>> retired;
    bool failedPathKnown = false;
    std::string failedPath;
};

TokenState &state() {
    // Never destroyed: key objects may still be released after exit handlers.
    static TokenState *s = new TokenState; // NOLINT: process-lifetime singleton
    return *s;
}

std::string trimmed(const char *text) {
    if (text == nullptr)
        return {};
    std::string s(text);
    const auto fim = s.find_last_not_of(" \t\r\n");
    s.erase(fim == std::string::npos ? 0 : fim + 1);
    const auto inicio = s.find_first_not_of(" \t\r\n");
    return inicio == std::string::npos ? std::string() : s.substr(inicio);
}

// A blank-padded text of a PKCS#11 information record, trimmed.
std::string paddedText(const unsigned char *text, std::size_t size) {
    return trimmed(std::string(reinterpret_cast<const char *>(text), size).c_str());
}

// The function list of a module libp11 has already loaded. The reference
// taken here is dropped at once: libp11 keeps the module loaded.
CK_FUNCTION_LIST *functionsOf(const std::string &path) {
    void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr)
        return nullptr;
    CK_FUNCTION_LIST *functions = nullptr;
    if (const auto get =
            reinterpret_cast<CK_C_GetFunctionList>(dlsym(handle, "C_GetFunctionList"))) {
        if (get(&functions) != CKR_OK)
            functions = nullptr;
    }
    // A proxy may hand each caller a list of its own, to be started apart;
    // a module that hands out one list reports it as started already.
    if (functions != nullptr) {
        CK_C_INITIALIZE_ARGS args{};
        args.flags = CKF_OS_LOCKING_OK;
        const CK_RV rv = functions->C_Initialize(&args);
        if (rv != CKR_OK && rv != CKR_CRYPTOKI_ALREADY_INITIALIZED)
            functions = nullptr;
    }
    dlclose(handle);
    return functions;
}

std::string currentPath(const TokenState &s) {
    return s.overridePath.empty() ? kDefaultModule : s.overridePath;
}

// The module of the current path with its slots refreshed; null when it
// cannot be loaded. Caller holds the lock.
LoadedModule *module(TokenState &s) {
    initOpenSsl();
    const std::string path = currentPath(s);
    if (s.current && s.current->path != path)
        s.retired.push_back(std::move(s.current));
    if (!s.current) {
        if (s.failedPathKnown && s.failedPath == path)
            return nullptr;
        auto m = std::make_unique<LoadedModule>();
        m->path = path;
        m->ctx.reset(PKCS11_CTX_new());
        if (!m->ctx || PKCS11_CTX_load(m->ctx.get(), path.c_str()) != 0) {
            if (m->ctx)
                PKCS11_CTX_free(m->ctx.release()); // not loaded: nothing to unload
            clearOpenSslErrors();
            s.failedPathKnown = true;
            s.failedPath = path;
            return nullptr;
        }
        m->functions = functionsOf(path);
        s.current = std::move(m);
    }
    LoadedModule *m = s.current.get();
    if (m->slots == nullptr && PKCS11_enumerate_slots(m->ctx.get(), &m->slots, &m->nslots) != 0) {
        clearOpenSslErrors();
        return nullptr;
    }
    return m;
}

bool sameId(const unsigned char *a, std::size_t alen, const unsigned char *b, std::size_t blen) {
    return alen == blen && alen > 0 && std::memcmp(a, b, alen) == 0;
}

bool hasKeyWithId(PKCS11_TOKEN *token, const PKCS11_CERT &cert) {
    PKCS11_KEY *keys = nullptr;
    unsigned int n = 0;
    if (PKCS11_enumerate_keys(token, &keys, &n) == 0)
        for (unsigned int i = 0; i < n; ++i)
            if (sameId(keys[i].id, keys[i].id_len, cert.id, cert.id_len))
                return true;
    // Private keys are hidden until login; the public half tells that the
    // pair is there.
    n = 0;
    if (PKCS11_enumerate_public_keys(token, &keys, &n) == 0)
        for (unsigned int i = 0; i < n; ++i)
            if (sameId(keys[i].id, keys[i].id_len, cert.id, cert.id_len))
                return true;
    clearOpenSslErrors();
    return false;
}

// libp11 reads the slots and their tokens once; whether the same token is
// still in the slot is asked of the module each time, so that a removed
// token's certificates and keys are no longer offered.
bool stillPresent(const LoadedModule &m, PKCS11_SLOT *slot) {
    if (m.functions == nullptr)
        return true;
    CK_TOKEN_INFO info{};
    if (m.functions->C_GetTokenInfo(PKCS11_get_slotid_from_slot(slot), &info) != CKR_OK ||
        (info.flags & CKF_TOKEN_INITIALIZED) == 0)
        return false;
    return paddedText(info.serialNumber, sizeof info.serialNumber) ==
               trimmed(slot->token->serialnr) &&
           paddedText(info.label, sizeof info.label) == trimmed(slot->token->label);
}

// Whether the token in `slot` lists the mechanism.
bool hasMechanism(const LoadedModule &m, PKCS11_SLOT *slot, CK_MECHANISM_TYPE wanted) {
    const CK_SLOT_ID id = PKCS11_get_slotid_from_slot(slot);
    CK_ULONG count = 0;
    if (m.functions->C_GetMechanismList(id, nullptr, &count) != CKR_OK)
        return false;
    std::vector<CK_MECHANISM_TYPE> list(count);
    if (count == 0 || m.functions->C_GetMechanismList(id, list.data(), &count) != CKR_OK)
        return false;
    list.resize(count);
    return std::find(list.begin(), list.end(), wanted) != list.end();
}

struct Located {
    PKCS11_SLOT *slot = nullptr;
    PKCS11_CERT *cert = nullptr;
};

// Calls `visit(slot, cert)` for each certificate with a key on a present
// token until it returns true. Caller holds the lock.
template <typename Visit> Located forEachCertificate(LoadedModule &m, Visit visit) {
    for (unsigned int i = 0; i < m.nslots; ++i) {
        PKCS11_SLOT *slot = &m.slots[i];
        if (slot->token == nullptr || !slot->token->initialized || !stillPresent(m, slot))
            continue;
        PKCS11_CERT *certs = nullptr;
        unsigned int n = 0;
        if (PKCS11_enumerate_certs(slot->token, &certs, &n) != 0) {
            clearOpenSslErrors();
            continue;
        }
        for (unsigned int c = 0; c < n; ++c) {
            if (certs[c].x509 == nullptr || !hasKeyWithId(slot->token, certs[c]))
                continue;
            if (visit(slot, certs[c]))
                return {slot, &certs[c]};
        }
    }
    return {};
}

Certificate semChave(X509 *x509) {
    X509_up_ref(x509);
    return Certificate(x509, nullptr);
}

Located locate(LoadedModule &m, const Certificate &cert) {
    if (cert.empty())
        return {};
    return forEachCertificate(
        m, [&](PKCS11_SLOT *, PKCS11_CERT &c) { return X509_cmp(c.x509, cert.x509()) == 0; });
}

// The CKR_ code of the most recent libp11 error of this thread; 0 when none.
unsigned long lastCkrCode() {
    unsigned long code = 0;
    const int lib = ERR_get_CKR_code();
    for (unsigned long e = ERR_get_error(); e != 0; e = ERR_get_error())
        if (ERR_GET_LIB(e) == lib)
            code = ERR_GET_REASON(e);
    return code;
}

} // namespace

TokenLoginStatus loginStatusFromCode(unsigned long ckr) {
    switch (ckr) {
    case kCkrPinIncorrect:
        return TokenLoginStatus::pinIncorrect;
    case kCkrPinLocked:
        return TokenLoginStatus::pinLocked;
    default:
        return TokenLoginStatus::failed;
    }
}

std::string TokenStore::modulePath() {
    TokenState &s = state();
    std::lock_guard lock(s.mutex);
    return currentPath(s);
}

void TokenStore::overrideModule(const std::string &path) {
    TokenState &s = state();
    std::lock_guard lock(s.mutex);
    s.overridePath = path;
    s.failedPathKnown = false;
}

std::vector<TokenCertificate> TokenStore::certificates() {
    TokenState &s = state();
    std::lock_guard lock(s.mutex);
    std::vector<TokenCertificate> result;
    LoadedModule *m = module(s);
    if (m == nullptr)
        return result;
    forEachCertificate(*m, [&](PKCS11_SLOT *slot, PKCS11_CERT &c) {
        result.push_back(
            {semChave(c.x509), trimmed(slot->token->label), trimmed(slot->token->serialnr)});
        return false;
    });
    return result;
}

std::optional<TokenCertificate> TokenStore::findBySerialNumber(std::string_view serial) {
    TokenState &s = state();
    std::lock_guard lock(s.mutex);
    LoadedModule *m = module(s);
    if (m == nullptr || serial.empty())
        return std::nullopt;
    const Located achado = forEachCertificate(*m, [&](PKCS11_SLOT *, PKCS11_CERT &c) {
        return semChave(c.x509).serialNumber() == serial;
    });
    if (achado.cert == nullptr)
        return std::nullopt;
    return TokenCertificate{semChave(achado.cert->x509), trimmed(achado.slot->token->label),
                            trimmed(achado.slot->token->serialnr)};
}

bool TokenStore::onToken(const Certificate &cert) {
    TokenState &s = state();
    std::lock_guard lock(s.mutex);
    LoadedModule *m = module(s);
    return m != nullptr && locate(*m, cert).cert != nullptr;
}

TokenStore::LoginState TokenStore::loginState(const Certificate &cert) {
    TokenState &s = state();
    std::lock_guard lock(s.mutex);
    LoginState st;
    LoadedModule *m = module(s);
    if (m == nullptr)
        return st;
    const Located achado = locate(*m, cert);
    if (achado.cert == nullptr)
        return st;
    st.found = true;
    st.tokenLabel = trimmed(achado.slot->token->label);
    st.protectedPath = achado.slot->token->secureLogin != 0;
    int logado = 0;
    if (PKCS11_is_logged_in(achado.slot, 0, &logado) != 0) {
        clearOpenSslErrors();
        logado = 0;
    }
    st.loginNeeded = achado.slot->token->loginRequired != 0 && logado == 0;
    // libp11 read the PIN marks when it listed the slots; a failed login
    // since then changed them, so the module is asked again when it can be.
    CK_TOKEN_INFO info{};
    if (m->functions != nullptr &&
        m->functions->C_GetTokenInfo(PKCS11_get_slotid_from_slot(achado.slot), &info) == CKR_OK) {
        st.pinCountLow = (info.flags & CKF_USER_PIN_COUNT_LOW) != 0;
        st.pinFinalTry = (info.flags & CKF_USER_PIN_FINAL_TRY) != 0;
        st.pinLocked = (info.flags & CKF_USER_PIN_LOCKED) != 0;
    } else {
        st.pinCountLow = achado.slot->token->userPinCountLow != 0;
        st.pinFinalTry = achado.slot->token->userPinFinalTry != 0;
        st.pinLocked = achado.slot->token->userPinLocked != 0;
    }
    return st;
}

TokenLoginResult TokenStore::login(const Certificate &cert, const char *pin) {
    TokenState &s = state();
    std::lock_guard lock(s.mutex);
    LoadedModule *m = module(s);
    if (m == nullptr)
        return {TokenLoginStatus::noToken, 0};
    const Located achado = locate(*m, cert);
    if (achado.cert == nullptr)
        return {TokenLoginStatus::noToken, 0};
    int logado = 0;
    if (PKCS11_is_logged_in(achado.slot, 0, &logado) == 0 && logado != 0)
        return {TokenLoginStatus::ok, 0};
    clearOpenSslErrors();
    if (PKCS11_login(achado.slot, 0, pin) == 0)
        return {TokenLoginStatus::ok, 0};
    const unsigned long ckr = lastCkrCode();
    return {loginStatusFromCode(ckr), ckr};
}

bool TokenStore::signsRsaPss(const Certificate &cert) {
    TokenState &s = state();
    std::lock_guard lock(s.mutex);
    LoadedModule *m = module(s);
    if (m == nullptr)
        return false;
    const Located achado = locate(*m, cert);
    if (achado.cert == nullptr)
        return false;
    if (m->functions == nullptr)
        return true; // nothing to ask: leave the choice to the handshake
    return hasMechanism(*m, achado.slot, CKM_RSA_X_509);
}

bool TokenStore::logout(const Certificate &cert) {
    TokenState &s = state();
    std::lock_guard lock(s.mutex);
    LoadedModule *m = module(s);
    if (m == nullptr)
        return false;
    const Located achado = locate(*m, cert);
    if (achado.cert == nullptr)
        return false;
    const bool ok = PKCS11_logout(achado.slot) == 0;
    clearOpenSslErrors();
    return ok;
}

std::optional<Certificate> TokenStore::withPrivateKey(const Certificate &cert) {
    TokenState &s = state();
    std::lock_guard lock(s.mutex);
    LoadedModule *m = module(s);
    if (m == nullptr)
        return std::nullopt;
    const Located achado = locate(*m, cert);
    if (achado.cert == nullptr)
        return std::nullopt;
    PKCS11_KEY *keys = nullptr;
    unsigned int n = 0;
    if (PKCS11_enumerate_keys(achado.slot->token, &keys, &n) != 0) {
        clearOpenSslErrors();
        return std::nullopt;
    }
    for (unsigned int i = 0; i < n; ++i) {
        if (!sameId(keys[i].id, keys[i].id_len, achado.cert->id, achado.cert->id_len))
            continue;
        EVP_PKEY *key = PKCS11_get_private_key(&keys[i]);
        if (key == nullptr)
            continue;
        Certificate comChave = semChave(achado.cert->x509);
        const bool ok = comChave.attachPrivateKey(key);
        EVP_PKEY_free(key); // attachPrivateKey took its own reference
        if (ok)
            return comChave;
    }
    clearOpenSslErrors();
    return std::nullopt;
}

} // namespace orvo::certstore
