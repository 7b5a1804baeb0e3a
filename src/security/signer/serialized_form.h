#pragma once
// Recognises a text that already holds, byte for byte, what the signer's
// serialisation writes back for the document parsed from it, and finds
// elements in that text. The signer then edits the text it holds instead of
// writing the whole document again.
//
// The serialisation (libxml2, UTF-8, no formatting, empty elements written
// with a start and an end tag, the declaration written apart) gives back a
// parsed text unchanged when the text uses only these forms:
// - before the root element at most an XML declaration and blanks, after it
//   only blanks;
// - start tags "<name" + (" " + name + "=\"" + value + "\"")* + ">", the
//   namespace declarations before the other attributes, each declaration a
//   non-empty ASCII value without "&" and no "xml" prefix; end tags
//   "</name>"; no empty-element tags;
// - attribute values of printable ASCII, with "&amp;", "&lt;", "&gt;",
//   "&quot;", "&#10;", "&#13;" and "&#9;" as the only references;
// - character data without ">", CR or LF, with "&amp;", "&lt;", "&gt;",
//   "&#10;" and "&#13;" as the only references;
// - no comments, processing instructions or CDATA sections inside the root.
// Anything else is left to the serialiser.

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace orvo::xmlsign {

// The way from the root element down to an element: at each level, the
// element's position among its parent's child elements (0 = first). Empty
// for the root.
using ElementPath = std::vector<std::size_t>;

struct ElementSpan {
    std::size_t start = 0;  // "<" of the start tag
    std::size_t endTag = 0; // "<" of the end tag
    std::size_t end = 0;    // just past the end tag
};

struct SerializedLayout {
    ElementSpan root;
    std::vector<ElementSpan> elements; // one per path asked for, in order
};

// The layout of `text` when it is in the form above and every path names an
// element of it; nothing otherwise. `text` must be well-formed XML (the
// signer scans only what libxml2 has parsed).
std::optional<SerializedLayout> LocateInSerializedForm(std::string_view text,
                                                       std::span<const ElementPath> paths);

} // namespace orvo::xmlsign
