/*
 * Maps the security settings' TLS choice to a protocol range for the HTTP exchange. The SSL
 * members and the old TLS members are refused with a text naming the TLS library version.
 */
#include "security/http/ssl_tls.h"

#include "platform/exceptions.h"

#include <openssl/crypto.h>

namespace orvo {

std::string TlsLibraryVersion() {
    return OpenSSL_version(OPENSSL_VERSION);
}

std::string TlsNaoSuporta(TSSLType type) {
    switch (type) {
    case TSSLType::LT_SSLv2:
    case TSSLType::LT_SSLv3:
    case TSSLType::LT_TLSv1:
    case TSSLType::LT_TLSv1_1:
        return TlsLibraryVersion() + ", não suporta " + std::string(enumName(type));
    default:
        return {};
    }
}

// The refusal check runs first, so a refused member never falls through to the default TLS 1.2 to
// 1.3 range.
http::TlsRange TlsRangeFor(TSSLType type) {
    const auto refusal = TlsNaoSuporta(type);
    if (!refusal.empty())
        throw EOrvoDFeException(refusal);
    switch (type) {
    case TSSLType::LT_TLSv1_2:
        return http::TlsRange::Tls12Only;
    case TSSLType::LT_TLSv1_3:
        return http::TlsRange::Tls13Only;
    default:
        return http::TlsRange::Tls12To13;
    }
}

} // namespace orvo
