#pragma once
// The Signature block written straight from its template text, for the
// signer's text path: the bytes the serialiser writes for the parsed
// template once the values are in, and the canonical form of its SignedInfo,
// made without building a document for them.
//
// This is only done for templates whose parse is certain: a reference and
// attribute texts of plain ASCII ("Name=\"value\"", no "xml" names, no
// references), and Base64 values. Anything else goes through libxml2.

#include <optional>
#include <string>
#include <string_view>

namespace orvo::xmlsign {

class SignatureText {
public:
    // The template filled for `reference` (the Id after "#"), with the
    // attribute texts of the Signature and SignatureValue start tags;
    // nothing when it must go through libxml2.
    static std::optional<SignatureText> FromTemplate(std::string_view templateText,
                                                     std::string_view reference,
                                                     std::string_view signatureAttributes,
                                                     std::string_view signatureValueAttributes);

    // The values; false (and nothing kept) when a value is not plain Base64.
    bool SetDigestValue(std::string_view value);
    bool SetSignatureValue(std::string_view value);
    bool SetCertificate(std::string_view value);

    // The canonical form of SignedInfo, with the digest value set, where the
    // element that receives the Signature and its ancestors declare no
    // prefixed namespace and carry no xml: attribute.
    std::string CanonicalSignedInfo() const;
    // The whole Signature element with the three values.
    std::string Text() const;

private:
    SignatureText() = default;

    std::string text_;                  // the template as the serialiser writes it
    std::size_t signedInfoContent_ = 0; // just past "<SignedInfo>"
    std::size_t signedInfoEndTag_ = 0;
    std::size_t digestValueAt_ = 0; // where each value goes
    std::size_t signatureValueAt_ = 0;
    std::size_t certificateAt_ = 0;
    std::string digestValue_;
    std::string signatureValue_;
    std::string certificate_;
};

} // namespace orvo::xmlsign
