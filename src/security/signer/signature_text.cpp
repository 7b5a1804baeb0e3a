/*
 * Produces the Signature element and the canonical form of its SignedInfo straight from template
 * text, for templates whose serialised bytes can be predicted. FromTemplate checks the caller's
 * texts, rewrites empty-element tags as start and end tag pairs, locates the elements through
 * LocateInSerializedForm and keeps the offsets of three empty value slots. The Set methods store
 * Base64 values. Text and CanonicalSignedInfo splice those values into copies of the kept text, so
 * they can be called repeatedly, and an unset value is written empty.
 */
#include "security/signer/signature_text.h"

#include "security/signer/serialized_form.h"
#include "serialization/writer/xmldsig.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

namespace orvo::xmlsign {

namespace {

// Printable ASCII that needs no reference in an attribute value, in text or
// in the canonical form.
bool PlainChar(char c) {
    return c >= 0x20 && c < 0x7F && c != '"' && c != '&' && c != '<' && c != '>';
}

bool PlainText(std::string_view text) {
    return std::all_of(text.begin(), text.end(), PlainChar);
}

// An empty value passes, and '=' is accepted anywhere, not only as padding.
bool IsBase64(std::string_view value) {
    return std::all_of(value.begin(), value.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '+' || c == '/' || c == '=';
    });
}

bool NameStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_';
}

// ':' is not among the name characters, so a prefixed attribute name ends at the colon and then
// fails the =" check.
bool NameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '.' || c == '-';
}

// Attribute texts put into a start tag: (" " + name + "=\"" + value + "\"")*
// with plain names that do not begin with "xml" (namespace declarations and
// xml: attributes change the canonical form), each name once.
bool PlainAttributes(std::string_view text) {
    std::vector<std::string_view> names;
    std::size_t at = 0;
    // Each round reads one ` name="value"`; an empty text has no rounds and passes.
    while (at < text.size()) {
        if (text[at] != ' ' || at + 1 >= text.size() || !NameStart(text[at + 1]))
            return false;
        const std::size_t name = ++at;
        while (at < text.size() && NameChar(text[at]))
            ++at;
        const std::string_view attribute = text.substr(name, at - name);
        // The comparison ignores case, so both "XMLfoo" and "xmlns" are refused.
        if (attribute.size() >= 3 &&
            std::tolower(static_cast<unsigned char>(attribute[0])) == 'x' &&
            std::tolower(static_cast<unsigned char>(attribute[1])) == 'm' &&
            std::tolower(static_cast<unsigned char>(attribute[2])) == 'l')
            return false;
        if (std::find(names.begin(), names.end(), attribute) != names.end())
            return false;
        names.push_back(attribute);
        if (text.substr(at, 2) != "=\"")
            return false;
        at += 2;
        // The value runs to the next quote and may hold no '&', '<', '>' or control byte.
        const std::size_t close = text.find('"', at);
        if (close == std::string_view::npos || !PlainText(text.substr(at, close - at)))
            return false;
        at = close + 1;
    }
    return true;
}

// The template with its empty-element tags written with a start and an end
// tag, as the serialiser writes them; nothing when a tag does not end.
std::optional<std::string> WithEndTags(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 256);
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t open = text.find('<', at);
        out.append(text.substr(at, open == std::string_view::npos ? open : open - at));
        if (open == std::string_view::npos)
            break;
        std::size_t close = open + 1;
        bool quoted = false;
        // Quotes are tracked so that a '>' inside an attribute value does not end the tag.
        for (; close < text.size(); ++close) {
            if (text[close] == '"')
                quoted = !quoted;
            else if (!quoted && text[close] == '>')
                break;
        }
        if (close >= text.size())
            return std::nullopt;
        const std::string_view tag = text.substr(open, close + 1 - open);
        // A tag longer than three bytes that is not an end tag and has '/' just before its '>' is
        // self-closing. For <Transform Algorithm="x" /> the start trims to <Transform
        // Algorithm="x", the first space is at 10, and the 9 bytes "Transform" follow "></",
        // giving <Transform Algorithm="x"></Transform>.
        if (tag.size() > 3 && tag[1] != '/' && tag[tag.size() - 2] == '/') {
            std::string_view start = tag.substr(0, tag.size() - 2);
            while (!start.empty() && start.back() == ' ')
                start.remove_suffix(1);
            const std::size_t nameEnd = start.find(' ');
            out.append(start);
            out += "></";
            out.append(start.substr(1, nameEnd == std::string_view::npos ? nameEnd : nameEnd - 1));
            out += '>';
        } else {
            out.append(tag);
        }
        at = close + 1;
    }
    return out;
}

bool StartsWithTag(std::string_view text, std::size_t at, std::string_view tag) {
    return text.compare(at, tag.size(), tag) == 0;
}

// An element with nothing between its tags: the place of its value.
std::optional<std::size_t> EmptyElement(std::string_view text, const ElementSpan &span,
                                        std::string_view name) {
    // The '>' or ' ' after the name rules out a longer name. The next '<' being the end tag rules
    // out children, and '>' just before it rules out text, since the scan refused raw '>' in text
    // and values. The end-tag offset is the insertion point.
    const std::size_t after = span.start + 1 + name.size();
    if (text[span.start] != '<' || !StartsWithTag(text, span.start + 1, name) ||
        (text[after] != '>' && text[after] != ' ') || text[span.endTag - 1] != '>' ||
        text.find('<', span.start + 1) != span.endTag)
        return std::nullopt;
    return span.endTag;
}

// Every start tag inside the text has at most one attribute: the canonical
// form would sort more than one.
bool OneAttributeEach(std::string_view text) {
    // The '=' count restarts at each '<', so it covers one tag plus any text that follows it.
    std::size_t equals = 0;
    for (char c : text) {
        if (c == '<')
            equals = 0;
        else if (c == '=' && ++equals > 1)
            return false;
    }
    return true;
}

} // namespace

std::optional<SignatureText>
SignatureText::FromTemplate(std::string_view templateText, std::string_view reference,
                            std::string_view signatureAttributes,
                            std::string_view signatureValueAttributes) {
    if (!PlainText(reference) || !PlainAttributes(signatureAttributes) ||
        !PlainAttributes(signatureValueAttributes))
        return std::nullopt;
    std::optional<std::string> written = WithEndTags(templateText);
    if (!written)
        return std::nullopt;
    // Signature: SignedInfo (Reference: Transforms, DigestMethod,
    // DigestValue), SignatureValue, KeyInfo (X509Data: X509Certificate).
    static const std::array<ElementPath, 4> kPaths = {ElementPath{0}, ElementPath{0, 2, 2},
                                                      ElementPath{1}, ElementPath{2, 0, 0}};
    // {0,2,2} is SignedInfo's third child (Reference) and that element's third child; the element
    // names are checked below rather than assumed.
    const std::optional<SerializedLayout> layout = LocateInSerializedForm(*written, kPaths);
    if (!layout)
        return std::nullopt;
    const std::string &text = *written;
    const std::string signatureTag =
        "<Signature xmlns=\"" + std::string(xmldsig::kNamespace) + "\"";
    const ElementSpan &signedInfo = layout->elements[0];
    // The root must cover the whole text, so a declaration or surrounding blanks refuse it, and
    // its first attribute must declare xmldsig::kNamespace as the default namespace. SignedInfo
    // must have no attributes, which fixes signedInfoContent_ below.
    if (layout->root.start != 0 || layout->root.end != text.size() ||
        !StartsWithTag(text, 0, signatureTag) ||
        (text[signatureTag.size()] != '>' && text[signatureTag.size()] != ' ') ||
        !StartsWithTag(text, signedInfo.start, "<SignedInfo>") ||
        !OneAttributeEach(
            std::string_view(text).substr(signedInfo.start, signedInfo.end - signedInfo.start)))
        return std::nullopt;
    const auto digestValue = EmptyElement(text, layout->elements[1], "DigestValue");
    const auto signatureValue = EmptyElement(text, layout->elements[2], "SignatureValue");
    const auto certificate = EmptyElement(text, layout->elements[3], "X509Certificate");
    if (!digestValue || !signatureValue || !certificate)
        return std::nullopt;

    SignatureText result;
    result.text_ = std::move(*written);
    result.signedInfoContent_ = signedInfo.start + std::string_view("<SignedInfo>").size();
    result.signedInfoEndTag_ = signedInfo.endTag;
    result.digestValueAt_ = *digestValue;
    result.signatureValueAt_ = *signatureValue;
    result.certificateAt_ = *certificate;
    return result;
}

// A rejected value leaves any earlier one in place.
bool SignatureText::SetDigestValue(std::string_view value) {
    if (!IsBase64(value))
        return false;
    digestValue_ = value;
    return true;
}

bool SignatureText::SetSignatureValue(std::string_view value) {
    if (!IsBase64(value))
        return false;
    signatureValue_ = value;
    return true;
}

bool SignatureText::SetCertificate(std::string_view value) {
    if (!IsBase64(value))
        return false;
    certificate_ = value;
    return true;
}

// Adds to SignedInfo's start tag the default namespace it inherits from Signature, then copies its
// content with the digest spliced in. The DigestValue slot lies inside SignedInfo by its path,
// while the signature value and certificate lie after it and are left out.
std::string SignatureText::CanonicalSignedInfo() const {
    const std::string_view text = text_;
    std::string out = "<SignedInfo xmlns=\"" + std::string(xmldsig::kNamespace) + "\">";
    out.append(text.substr(signedInfoContent_, digestValueAt_ - signedInfoContent_));
    out += digestValue_;
    out.append(text.substr(digestValueAt_, signedInfoEndTag_ - digestValueAt_));
    out += "</SignedInfo>";
    return out;
}

// The three slots lie in document order (SignedInfo, then SignatureValue, then KeyInfo), which the
// subtractions below need; the reserve is the exact size of the result.
std::string SignatureText::Text() const {
    const std::string_view text = text_;
    std::string out;
    out.reserve(text.size() + digestValue_.size() + signatureValue_.size() + certificate_.size());
    out.append(text.substr(0, digestValueAt_));
    out += digestValue_;
    out.append(text.substr(digestValueAt_, signatureValueAt_ - digestValueAt_));
    out += signatureValue_;
    out.append(text.substr(signatureValueAt_, certificateAt_ - signatureValueAt_));
    out += certificate_;
    out.append(text.substr(certificateAt_));
    return out;
}

} // namespace orvo::xmlsign
