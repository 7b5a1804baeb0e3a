#pragma once
// libxml2 handles and the two ways this system parses and serialises with it.
//
// Nothing here touches libxml2's process-wide settings. Every parse states
// its options (no entity substitution, no DTD loading, no network) and forces
// them over whatever defaults the process may carry; every save states its
// options too, so output never depends on what ran before.

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlsave.h>
#include <libxml/xmlschemas.h>

#include <memory>
#include <string>
#include <string_view>

namespace orvo::libxml {

// Initialises libxml2 once per process, under a lock of its own.
void EnsureInitialised();

struct DocDeleter {
    void operator()(xmlDoc *doc) const noexcept { xmlFreeDoc(doc); }
};
using DocPtr = std::unique_ptr<xmlDoc, DocDeleter>;

struct BufferDeleter {
    void operator()(xmlBuffer *buffer) const noexcept { xmlBufferFree(buffer); }
};
using BufferPtr = std::unique_ptr<xmlBuffer, BufferDeleter>;

struct SaveCtxtCloser {
    void operator()(xmlSaveCtxt *ctxt) const noexcept { xmlSaveClose(ctxt); }
};
using SaveCtxtPtr = std::unique_ptr<xmlSaveCtxt, SaveCtxtCloser>;

struct ParserCtxtDeleter {
    void operator()(xmlParserCtxt *ctxt) const noexcept { xmlFreeParserCtxt(ctxt); }
};
using ParserCtxtPtr = std::unique_ptr<xmlParserCtxt, ParserCtxtDeleter>;

struct CharDeleter {
    void operator()(xmlChar *text) const noexcept { xmlFree(text); }
};
using CharPtr = std::unique_ptr<xmlChar, CharDeleter>;

struct OutputBufferCloser {
    void operator()(xmlOutputBuffer *buffer) const noexcept { xmlOutputBufferClose(buffer); }
};
using OutputBufferPtr = std::unique_ptr<xmlOutputBuffer, OutputBufferCloser>;

struct SchemaParserCtxtDeleter {
    void operator()(xmlSchemaParserCtxt *ctxt) const noexcept { xmlSchemaFreeParserCtxt(ctxt); }
};
using SchemaParserCtxtPtr = std::unique_ptr<xmlSchemaParserCtxt, SchemaParserCtxtDeleter>;

struct SchemaValidCtxtDeleter {
    void operator()(xmlSchemaValidCtxt *ctxt) const noexcept { xmlSchemaFreeValidCtxt(ctxt); }
};
using SchemaValidCtxtPtr = std::unique_ptr<xmlSchemaValidCtxt, SchemaValidCtxtDeleter>;

// The options of every parse: no entity substitution, no DTD loading or
// validation, no network, no dictionary (nodes own their names, so a node
// can safely outlive the parse that made it), errors not printed.
inline constexpr int kSafeParseOptions =
    XML_PARSE_NONET | XML_PARSE_NODICT | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

enum class InputEncoding {
    // The bytes are UTF-8 whatever the XML declaration says (text held in a
    // std::string).
    Utf8,
    // The bytes are a file's: the declaration or byte-order mark decides.
    Declared,
};

// NF-e and SOAP never carry a document type declaration; one that does is
// refused before its entities are read, whatever they would expand to.
inline constexpr const char *kDtdRefused = "Documento XML com DTD não é aceito";

// A context starts from the process-wide defaults and options only add to
// them: forces off everything that would read entities or DTDs and keeps
// whitespace, whatever those defaults are. Call after xmlCtxtUseOptions.
void ForceSafeDefaults(xmlParserCtxt *ctxt);

// Makes the parse of ctxt stop at a DOCTYPE and set *seen.
void RefuseDtd(xmlParserCtxt *ctxt, bool *seen);

// The one way this system makes a libxml2 parser over bytes. The text is
// looked at first, in one linear pass (platform/util/xml_prescan.h): a text
// with more attributes on one element or more namespace declarations in
// scope than any document of the layout holds never reaches libxml2, which
// would read it in quadratic time. Then the parser is set up over the bytes
// with `options` (XML_PARSE_IGNORE_ENC added for UTF-8 input) and the safe
// defaults forced, blanks kept as text. Null with the reason in `error` when
// the text is refused or the parser cannot be made; the caller refuses the
// DTD (RefuseDtd) and parses.
ParserCtxtPtr CreateParser(std::string_view bytes, InputEncoding encoding, int options,
                           std::string &error);

// Parses a document with the safe options. On failure returns null and puts
// the reason into error: the pre-scan's, kDtdRefused for a document with a
// DTD, or libxml2's message.
DocPtr ParseMemory(std::string_view bytes, InputEncoding encoding, std::string &error);

// Serialises a document (node == nullptr) or one node of it with the given
// xmlSaveOption bits, always as UTF-8. On failure returns false and puts
// libxml2's message into error.
bool Save(xmlDoc *doc, xmlNode *node, int options, std::string &out, std::string &error);

// A libxml2 string as std::string (empty for null).
inline std::string Text(const xmlChar *text) {
    return text != nullptr ? std::string(reinterpret_cast<const char *>(text)) : std::string();
}

inline const xmlChar *Chars(const std::string &text) {
    return reinterpret_cast<const xmlChar *>(text.c_str());
}

// The message of the last libxml2 error of this thread, trimmed, or fallback.
std::string LastErrorMessage(const std::string &fallback);

} // namespace orvo::libxml
