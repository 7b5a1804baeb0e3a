#pragma once
// The TLS protocol choice of the security settings and what the transports
// make of it.

#include "platform/http/http_exchange.h"
#include "security/security_types.h"

#include <string>

namespace orvo {

// The protocol range for a choice: LT_TLSv1_2 and LT_TLSv1_3 alone, every
// other accepted value TLS 1.2 to 1.3. SSL 2, SSL 3, TLS 1.0 and TLS 1.1 are
// refused: EOrvoDFeException "<TLS library version>, não suporta <member>".
http::TlsRange TlsRangeFor(TSSLType type);

// The refusal text of TlsRangeFor, or empty when the choice is accepted.
std::string TlsNaoSuporta(TSSLType type);

// Version text of the TLS library ("OpenSSL 3.0...").
std::string TlsLibraryVersion();

} // namespace orvo
