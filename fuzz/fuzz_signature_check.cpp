// The signature check over any text. The digest is taken as matching, so
// that SignedInfo, the certificate and the signature value are reached too;
// no certificate ever loads into a key, so nothing verifies.
#include "platform/exceptions.h"
#include "security/signer/xml_signer_core.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

class Port final : public orvo::xmlsign::SignCryptoPort {
public:
    std::string DigestBase64(const std::string &, orvo::TSSLDgst) override { return {}; }
    std::string SignatureBase64(const std::string &, orvo::TSSLDgst) override { return {}; }
    std::string CertificateBase64() override { return {}; }
    bool CheckDigest(const std::string &, orvo::TSSLDgst, const std::string &) override {
        return true;
    }
    bool LoadPublicCertificate(const std::string &base64) override { return !base64.empty(); }
    bool CheckSignature(const std::string &, orvo::TSSLDgst, const std::string &) override {
        return false;
    }
    void UnloadCertificate() override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string xml(reinterpret_cast<const char *>(data), size);
    Port port;
    std::string message;
    try {
        if (orvo::xmlsign::Verify(xml, message, "infNFe", port))
            __builtin_trap(); // no signature can verify without a key
    } catch (const orvo::Exception &) {
    } catch (const std::runtime_error &) {
    }
    return 0;
}
