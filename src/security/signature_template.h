#pragma once
// The empty enveloped Signature that the signer fills in, and the Id the
// reference points to. Kept in the signer's namespace until the serialization
// layer's Signature block offers the same two operations.

#include "platform/ssl_digest.h"

#include <string>

namespace orvo::xmlsign {

// The Signature element as one line of text: Canonical XML 1.0, RSA-SHA1 /
// SHA-1 (RSA-SHA256 / SHA-256 for dgstSHA256, RSA-SHA512 / SHA-512 for
// dgstSHA512), one Reference to "#" + referenceId (an empty URI for an empty
// Id) with the enveloped-signature and Canonical XML transforms, empty
// DigestValue, SignatureValue and, when asked for, X509Certificate. The two
// attribute texts are put verbatim into the Signature and SignatureValue
// start tags.
std::string ModeloElementoAssinatura(const std::string &referenceId, bool comX509Data,
                                     const std::string &idSignature,
                                     const std::string &idSignatureValue, TSSLDgst digest);

// The value of attribute `attribute` (empty: "Id") first found after "<" +
// `element` (from the start for an empty name); empty when there is none.
// Raises EOrvoDFeException when its quotes are missing.
std::string ExtrairIdReferencia(const std::string &xml, const std::string &element,
                                const std::string &attribute);

} // namespace orvo::xmlsign
