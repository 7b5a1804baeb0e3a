#pragma once
// Enveloped XML signatures over one element identified by its Id attribute,
// and their verification, on libxml2. The digests, the RSA signature and the
// certificate come through SignCryptoPort, so the same code serves the
// security facade and anything else that holds a certificate.
//
// Every parse and save states its own options; nothing here changes
// libxml2's process-wide settings.

#include "platform/ssl_digest.h"

#include <string>

namespace orvo::xmlsign {

// What the signer needs from the certificate side. Byte strings travel in
// std::string.
class SignCryptoPort {
public:
    virtual ~SignCryptoPort() = default;
    // Base64 of the digest of `bytes`.
    virtual std::string DigestBase64(const std::string &bytes, TSSLDgst digest) = 0;
    // Base64 of the RSA signature of the digest of `bytes` made with the
    // certificate's private key.
    virtual std::string SignatureBase64(const std::string &bytes, TSSLDgst digest) = 0;
    // The signing certificate's DER encoding in Base64.
    virtual std::string CertificateBase64() = 0;
    // True when `digestValue` is exactly the digest of `bytes`.
    virtual bool CheckDigest(const std::string &bytes, TSSLDgst digest,
                             const std::string &digestValue) = 0;
    // Puts the certificate of a signature (Base64 DER) in place of the
    // signing one; false when it cannot be read.
    virtual bool LoadPublicCertificate(const std::string &base64) = 0;
    // True when `signature` is the RSA signature of the digest of `bytes`
    // made with the key of the certificate loaded by LoadPublicCertificate.
    virtual bool CheckSignature(const std::string &bytes, TSSLDgst digest,
                                const std::string &signature) = 0;
    // Releases the loaded certificate (called at the end of every check).
    virtual void UnloadCertificate() = 0;
};

struct SignRequest {
    std::string docElement;       // element that receives the Signature (empty: the root)
    std::string infElement;       // element that is signed
    std::string idSignature;      // text put into the Signature start tag
    std::string idAttr = "Id";    // name of the Id attribute
    std::string idSignatureValue; // text put into the SignatureValue start tag
    TSSLDgst digest = TSSLDgst::dgstSHA1;
};

// Signs `xml` and returns the signed text without line breaks. Line breaks
// of the input (CR LF, lone CR, LF) are removed before anything is digested,
// so the output verifies. Raises EOrvoDFeException.
std::string Sign(const std::string &xml, const SignRequest &request, SignCryptoPort &crypto);

// Checks the signature of `xml`: the digest of `infElement` and the
// signature of SignedInfo with the certificate the signature carries. Never
// raises for document problems: false with `msgErro`.
bool Verify(const std::string &xml, std::string &msgErro, const std::string &infElement,
            SignCryptoPort &crypto);

// The digest named by the SignatureMethod of a signed text. Raises
// EOrvoDFeException when it is missing or not RSA-SHA1/256/512.
TSSLDgst AlgoritmoDigestDoXml(const std::string &xml);

// The Canonical XML 1.0 form (inclusive, without comments) of the first
// element named `element` (prefix ignored) with every namespace in scope, or
// of the whole document when the name is empty. Raises EOrvoDFeException.
std::string CanonicalElement(const std::string &xml, const std::string &element);

// True when the text declares UTF-8 in its first 50 characters ("encoding"
// followed by "utf-8", any case).
bool DeclaredUtf8(const std::string &xml);

} // namespace orvo::xmlsign
