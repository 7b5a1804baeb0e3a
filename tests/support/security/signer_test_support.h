#pragma once
// Documents and checks shared by the signer and validator tests.

#include "platform/certstore/certificate.h"
#include "security/signer/xml_signer_core.h"
#include "support/fixtures.h"

#include <string>
#include <vector>

namespace orvo::testing {

// The 1-item NF-e fixture with `items` det groups (nItem 1..items).
std::string NfeWithItems(int items);

// The signer's port over one certificate held in memory: signs with its key,
// checks with the certificate a signature carries.
class CertificateCryptoPort : public xmlsign::SignCryptoPort {
public:
    explicit CertificateCryptoPort(certstore::Certificate signer) : signer_(std::move(signer)) {}

    std::string DigestBase64(const std::string &bytes, TSSLDgst digest) override;
    std::string SignatureBase64(const std::string &bytes, TSSLDgst digest) override;
    std::string CertificateBase64() override;
    bool CheckDigest(const std::string &bytes, TSSLDgst digest,
                     const std::string &digestValue) override;
    bool LoadPublicCertificate(const std::string &base64) override;
    bool CheckSignature(const std::string &bytes, TSSLDgst digest,
                        const std::string &signature) override;
    void UnloadCertificate() override;

private:
    certstore::Certificate signer_;
    certstore::Certificate loaded_;
};

// The taxpayer test certificate with its private key.
certstore::Certificate TaxpayerCertificate();

// Runs `xmlsec1 --verify` on the text, trusting the test root CA; `idNode`
// names the element whose Id attribute the reference points to (empty: no
// Id). Returns the exit code (0 when the signature verifies) and puts the
// tool's output into `output`.
int XmlsecVerify(const std::string &xml, const std::string &idNode, std::string &output);

// The text with the first occurrence of `from` replaced (the test fails when
// there is none).
std::string ReplaceFirst(std::string text, const std::string &from, const std::string &to);

// The root element of `xml` as the signer's serialisation writes it: UTF-8,
// empty elements with a start and an end tag, no formatting, on one line (a
// line feed from a character reference goes out as the reference).
std::string SerializedRoot(const std::string &xml);

// Number of occurrences of `what` in `text`.
int Count(const std::string &text, const std::string &what);

inline const char *kNfeSchema = ORVO_SCHEMAS_DIR "/nfe_v4.00.xsd";

} // namespace orvo::testing
