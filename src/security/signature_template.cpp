/*
 * Builds the empty enveloped XML-DSig Signature text that the signer fills in, and finds the Id
 * value its Reference points to. Both work on plain strings, with no parsing, escaping or
 * namespace handling.
 */
#include "security/signature_template.h"

#include "platform/exceptions.h"
#include "serialization/xmldsig.h"

namespace orvo::xmlsign {

std::string ModeloElementoAssinatura(const std::string &referenceId, bool comX509Data,
                                     const std::string &idSignature,
                                     const std::string &idSignatureValue, TSSLDgst digest) {
    // SHA-1 is the fallback for any digest other than SHA-256 and SHA-512.
    std::string_view method = xmldsig::kRsaSha1;
    std::string_view digestMethod = xmldsig::kSha1;
    if (digest == TSSLDgst::dgstSHA256) {
        method = xmldsig::kRsaSha256;
        digestMethod = xmldsig::kSha256;
    } else if (digest == TSSLDgst::dgstSHA512) {
        method = xmldsig::kRsaSha512;
        digestMethod = xmldsig::kSha512;
    }
    auto algorithm = [](const char *element, std::string_view uri) {
        return "<" + std::string(element) + " Algorithm=\"" + std::string(uri) + "\" />";
    };
    // idSignature and idSignatureValue are spliced in as they are, so a caller passing an
    // attribute must include its leading space, e.g. ' Id="sig1"'.
    std::string out =
        "<Signature xmlns=\"" + std::string(xmldsig::kNamespace) + "\"" + idSignature + ">";
    out += "<SignedInfo>" + algorithm("CanonicalizationMethod", xmldsig::kC14N);
    out += algorithm("SignatureMethod", method);
    // An empty referenceId gives URI="", which refers to the whole document; e.g. "NFe123" gives
    // URI="#NFe123".
    out += "<Reference URI=\"" + (referenceId.empty() ? std::string() : "#" + referenceId) + "\">";
    out += "<Transforms>" + algorithm("Transform", xmldsig::kEnvelopedSignature) +
           algorithm("Transform", xmldsig::kC14N) + "</Transforms>";
    out += algorithm("DigestMethod", digestMethod);
    out += "<DigestValue></DigestValue></Reference></SignedInfo>";
    out += "<SignatureValue" + idSignatureValue + "></SignatureValue>";
    out += "<KeyInfo>";
    if (comX509Data)
        out += "<X509Data><X509Certificate></X509Certificate></X509Data>";
    out += "</KeyInfo></Signature>";
    return out;
}

std::string ExtrairIdReferencia(const std::string &xml, const std::string &element,
                                const std::string &attribute) {
    const std::string name = attribute.empty() ? "Id" : attribute;
    std::size_t start = 0;
    if (!element.empty()) {
        start = xml.find("<" + element);
        if (start == std::string::npos)
            return {};
    }
    // The match is textual: name + "=" is found as a substring after start, so any attribute
    // ending in those letters matches, whichever element carries it.
    std::size_t pos = xml.find(name + "=", start);
    if (pos == std::string::npos)
        return {};
    // The value is taken between the next two double quotes, e.g. Id="NFe35" gives NFe35; a
    // single-quoted value is not recognised.
    std::size_t open = xml.find('"', pos);
    if (open == std::string::npos)
        throw EOrvoDFeException("Não encontrei inicio do URI: aspas inicial");
    std::size_t close = xml.find('"', open + 1);
    if (close == std::string::npos)
        throw EOrvoDFeException("Não encontrei inicio do URI: aspas final");
    return xml.substr(open + 1, close - open - 1);
}

} // namespace orvo::xmlsign
