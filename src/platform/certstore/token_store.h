#pragma once
// Certificates on smart cards and USB tokens, reached through a PKCS#11
// module. The default module is the p11-kit proxy, which serves every module
// registered with p11-kit (card readers, vendor tokens); tests point it at a
// module of their own.
//
// A token certificate counts when the token also holds a key with the same
// CKA_ID. Nothing of a token is copied to disk: the certificates are read
// from the token each time they are listed, so a removed token's
// certificates disappear (the token is asked for each time: a removed token,
// or another one put in its slot, no longer counts). Its private key stays on the token: the key
// object handed out signs through the module.
//
// All calls are serialised on one process-wide lock; the module is loaded on
// first use and stays loaded until the process ends.

#include "platform/certstore/certificate.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvo::certstore {

struct TokenCertificate {
    Certificate certificate; // without its key
    std::string tokenLabel;  // label of the token, trimmed
    std::string tokenSerial; // serial number of the token, trimmed
};

// Outcome of a login.
enum class TokenLoginStatus {
    ok,
    pinIncorrect, // CKR_PIN_INCORRECT
    pinLocked,    // CKR_PIN_LOCKED
    failed,       // any other failure (code in TokenLoginResult::code)
    noToken,      // the certificate is on no present token
};

struct TokenLoginResult {
    TokenLoginStatus status = TokenLoginStatus::failed;
    unsigned long code = 0; // the module's CKR_ code, 0 when none
};

// PKCS#11 return codes of a login, as the rest of the system names them.
inline constexpr unsigned long kCkrPinIncorrect = 0xA0;
inline constexpr unsigned long kCkrPinLocked = 0xA4;

// Maps a module return code of a login to a status.
TokenLoginStatus loginStatusFromCode(unsigned long ckr);

class TokenStore {
public:
    // The module loaded: the override when set, else the p11-kit proxy.
    static std::string modulePath();
    // Uses the module at `path` from the next call on (empty = the default).
    // Process-wide; for tests.
    static void overrideModule(const std::string &path);

    // Certificates of every present token that have a matching key, in slot
    // order. Empty when the module cannot be loaded.
    static std::vector<TokenCertificate> certificates();

    // The first token certificate whose serial number (Windows form, see
    // Certificate::serialNumber) equals `serial`.
    static std::optional<TokenCertificate> findBySerialNumber(std::string_view serial);

    // True when `cert` is on a present token.
    static bool onToken(const Certificate &cert);

    // State of the token holding `cert`: whether a login is still needed
    // before its private key can be used, and whether the reader logs in with
    // its own PIN pad.
    // What the token tells of its user PIN: few tries left, one try left,
    // blocked. PKCS#11 reports no count, only these marks.
    struct LoginState {
        bool found = false;
        bool loginNeeded = false;
        bool protectedPath = false;
        bool pinCountLow = false;
        bool pinFinalTry = false;
        bool pinLocked = false;
        std::string tokenLabel;
    };
    static LoginState loginState(const Certificate &cert);

    // Logs in to the token holding `cert` with `pin`; a null `pin` logs in
    // through the reader's protected authentication path. A token already
    // logged in gives ok.
    static TokenLoginResult login(const Certificate &cert, const char *pin);

    // True when the key object of `cert` can sign RSA-PSS, as TLS 1.3
    // requires of an RSA key. The key object pads PSS itself and has the token
    // apply the raw RSA operation (CKM_RSA_X_509), so a card without that
    // mechanism (a card with only CKM_RSA_PKCS_PSS among them) signs PKCS#1
    // v1.5 only. False when `cert` is on no present token.
    static bool signsRsaPss(const Certificate &cert);

    // Logs out of the token holding `cert`; false when that fails.
    static bool logout(const Certificate &cert);

    // `cert` with its private key from the token (a key object whose
    // operations run on the token). Empty when the token shows no private key
    // with the certificate's CKA_ID (not logged in, or none).
    static std::optional<Certificate> withPrivateKey(const Certificate &cert);
};

} // namespace orvo::certstore
