#pragma once
// One linear look at an XML text before the XML parser gets it, refusing the
// shapes that no document of this system holds and that make the parser or
// the canonicalisation before a digest quadratic: an element with very many
// attributes (the parser checks each against all the others), very many
// namespace declarations in scope at once (every prefixed name is looked up
// among them, and the canonical form sorts them again for every element), a
// markup declaration (a document type's default attributes are added to
// every element of their name, and its entities expand), and a comment that
// holds "--" before its end (the parser copies what it read of the comment
// at every one). An NF-e, an event or an answer of the authority carries a
// handful of attributes and declarations, and neither of the others.
//
// The look follows the parser's own reading of the text (comments, CDATA
// sections, processing instructions, quoted values, names outside ASCII), in
// the encoding the parser reads it in (UTF-8, or the one-byte encoding a
// file declares), so what those hold is text to it as to the parser: a tag
// inside a section is no element. It is closed: where it cannot follow the
// text (a spot that breaks the grammar, where libxml2 raises a fatal error
// or, in places, reads on by rules of its own), it stops, and the parser is
// handed only the bytes the look has read, up to and with that spot, so
// that the parser still names the fault but never reads past it. A text
// whose start it cannot read as the parser does (two byte-order marks, an
// encoding other than those below, an XML declaration out of the grammar)
// is refused.

#include <cstddef>
#include <string>
#include <string_view>

namespace orvo::xmlprescan {

// The most attributes, namespace declarations included, on one element.
inline constexpr std::size_t kMaxAttributesPerElement = 64;
// The most namespace declarations in scope at any element.
inline constexpr std::size_t kMaxNamespacesInScope = 32;

// How every refusal begins, but a document type declaration's.
inline constexpr const char *kRefused = "Documento XML recusado: ";
// The refusal of a document type declaration.
inline constexpr const char *kDtdRefused = "Documento XML com DTD não é aceito";

enum class Encoding {
    // The bytes are read as UTF-8 whatever the declaration names.
    Utf8,
    // The declaration names the encoding: only UTF-8, US-ASCII, ISO-8859-n
    // and Windows-125n are taken, the encodings whose markup is plain ASCII.
    Declared,
};

// What the look made of a text.
struct Look {
    // Why the text must not reach the XML parser, in Portuguese; empty when
    // it may. Texts in UTF-16, UTF-32 or EBCDIC are refused too.
    std::string refusal;
    // How many of its bytes, from the first, the parser may be given: all of
    // them, or where the look stopped, those it has read.
    std::size_t readable = 0;
};

Look Read(std::string_view text, Encoding encoding);

// Read(text, encoding).refusal.
std::string Refusal(std::string_view text, Encoding encoding);

} // namespace orvo::xmlprescan
