#pragma once
// One linear look at an XML text before the XML parser gets it, refusing the
// shapes that no document of this system holds and that make the parser or
// the canonicalisation before a digest quadratic: an element with very many
// attributes (the parser checks each against all the others), or very many
// namespace declarations in scope at once (every prefixed name is looked up
// among them, and the canonical form sorts them again for every element).
// An NF-e, an event or an answer of the authority carries a handful of each.
//
// The look follows the parser's own reading of the text (comments, CDATA
// sections, processing instructions, quoted values), so a declaration hidden
// from it is hidden from the parser too. Where the text leaves the grammar in
// a way the parser may read otherwise, it stops closing elements from there
// on: every declaration after that point counts as in scope, so the count can
// only come out higher than the parser's, never lower. Attributes are counted
// from every "<" of the text, whatever surrounds it.

#include <cstddef>
#include <string>
#include <string_view>

namespace orvo::xmlprescan {

// The most attributes, namespace declarations included, on one element.
inline constexpr std::size_t kMaxAttributesPerElement = 64;
// The most namespace declarations in scope at any element.
inline constexpr std::size_t kMaxNamespacesInScope = 32;

// How every refusal begins.
inline constexpr const char *kRefused = "Documento XML recusado: ";

// True when `reason` is one of Refusal's answers.
inline bool IsRefusal(std::string_view reason) {
    return reason.starts_with(kRefused);
}

enum class Encoding {
    // The bytes are read as UTF-8 whatever the declaration names.
    Utf8,
    // The declaration names the encoding: only UTF-8, US-ASCII, ISO-8859-n
    // and Windows-125n are taken, the encodings whose markup is plain ASCII.
    Declared,
};

// Why the text must not reach the XML parser, in Portuguese; empty when it
// may. Texts in UTF-16, UTF-32 or EBCDIC are refused too.
std::string Refusal(std::string_view text, Encoding encoding);

} // namespace orvo::xmlprescan
