#pragma once
// Text helpers around XML: escaping, character-reference decoding, accent
// removal, line-break replacement and the XML declaration. Texts are UTF-8.

#include <string>
#include <string_view>

namespace orvo {

// Escapes "&" (first), "<", ">", """ and "'" as "&amp;", "&lt;", "&gt;",
// "&quot;" and "&#39;".
std::string xmlEscape(std::string_view text);

// Which named references decodeCharRefs knows besides the numeric ones.
enum class CharRefNames {
    Xml,   // amp, lt, gt, quot, apos
    Latin, // the five above, nbsp (a plain blank), cent, pound, yen, euro, copy,
           // reg and the grave/acute/circ/tilde/uml/cedil names of the letters
           // A, C, E, I, O, U in both cases ("&Agrave;" ... "&uuml;")
};

// Decodes character references in one left-to-right pass: "&name;" from the
// chosen table, "&#NNN;" and "&#xHH;" (x in either case) to the character of
// that code. An unknown name, a malformed or out-of-range number, or an "&"
// with no ";" after it stays as written. Names are case-sensitive.
std::string decodeCharRefs(std::string_view text, CharRefNames names = CharRefNames::Xml);

// Accent removal: each accented Latin-1 letter becomes its base letter
// ("Ação" -> "Acao"); × -> "x", Ø ø -> "0", Þ þ -> "b", ß -> "B", ÷ -> "/";
// every other character outside printable ASCII, except backspace, line feed
// and carriage return, becomes one blank.
std::string removeAccents(std::string_view text);

// CR LF and lone CR become LF; then, unless `replacement` is "\n" itself,
// every LF becomes `replacement`.
std::string replaceLineBreaks(std::string_view text, std::string_view replacement);

// The text with the content of every element named `localName` (with any
// namespace prefix) replaced by `mask`; a self-closing element stays. For
// secrets that must not reach files or logs.
std::string maskElementContent(std::string_view text, std::string_view localName,
                               std::string_view mask);

// The XML declaration the text starts with: "<?xml" and a blank up to the
// next "?>", with nothing but a UTF-8 byte-order mark and blanks before it.
// Empty when the text starts otherwise: a processing instruction, wherever
// it stands, is never taken for the declaration.
std::string_view leadingXmlDeclaration(std::string_view text);

// The text without its leading XML declaration (what stands before the
// declaration stays); the text as it is when it has none.
std::string withoutXmlDeclaration(std::string_view text);

} // namespace orvo
