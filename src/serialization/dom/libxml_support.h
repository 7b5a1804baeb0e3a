#pragma once
// libxml2 handles and the two ways this system parses and serialises with it.
//
// Nothing here touches libxml2's process-wide settings. Every parse states
// its options (no entity substitution, no DTD loading, no network) and forces
// them over whatever defaults the process may carry; every save states its
// options too, so output never depends on what ran before.

#include "platform/util/xml_prescan.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlsave.h>
#include <libxml/xmlschemas.h>

#include <functional>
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

// NF-e and SOAP never carry a document type declaration: the look before
// the parser refuses one with this reason, and the parser stops at one that
// got past it.
inline constexpr const char *kDtdRefused = xmlprescan::kDtdRefused;

// A context starts from the process-wide defaults and options only add to
// them: forces off everything that would read entities or DTDs, keeps
// whitespace and builds no table of `xml:id` values (whose lookups slow
// down with their number; nothing here looks an element up by its ID),
// whatever those defaults are. Call after xmlCtxtUseOptions.
void ForceSafeDefaults(xmlParserCtxt *ctxt);

// How a parse ended.
enum class ParseOutcome {
    // A well-formed document.
    Parsed,
    // Refused before it was read as a document: by the look before the
    // parser (platform/util/xml_prescan.h), a document type declaration with
    // kDtdRefused, and then libxml2 never saw it; or, with TooManyNames(),
    // by the parser's bound on distinct names, where libxml2 met it.
    Refused,
    // libxml2 met a document type declaration the look let through, and
    // stopped there.
    DtdRefused,
    // Not a well-formed document (or empty, or past libxml2's size): libxml2
    // stopped at its first fatal error.
    Malformed,
};

struct ParseResult {
    ParseOutcome outcome = ParseOutcome::Malformed;
    // Why there is no document: the look's reason, kDtdRefused, or libxml2's
    // first fatal error (which is also left as this thread's last error).
    std::string error;
    // The document, only when Parsed; what SAX2 built when a reader of its
    // own set the handlers.
    DocPtr doc;
};

// A reader's own SAX handlers: `set` changes the context's handlers before
// the parse (it may keep the defaults it replaces and call them); inside
// them CallerState(ctx) gives `state`.
struct SaxHooks {
    std::function<void(xmlSAXHandler &)> set;
    void *state = nullptr;
};

// The state a reader handed Parse in its SaxHooks, from inside a handler.
void *CallerState(void *ctx);

// The one way this system parses bytes with libxml2. The text is looked at
// first, in one linear pass (platform/util/xml_prescan.h): a shape that no
// document of the layout holds and that libxml2 would read in quadratic time
// never reaches it. Then the parser is set up over the bytes the look has
// read (all of them, or, where it stopped at a spot that breaks the grammar,
// those up to and with that spot) with `options` (XML_PARSE_IGNORE_ENC added
// for UTF-8 input), the safe defaults forced, blanks kept as text, and
// parses: a document type declaration stops it, and so does its first fatal
// error, whatever would follow, and so does a dictionary of names past
// kMaxDistinctNames (Refused, with TooManyNames()).
ParseResult Parse(std::string_view bytes, InputEncoding encoding, int options,
                  const SaxHooks &hooks = {});

// libxml2 keeps every element and attribute name, prefix, instruction
// target and namespace URI it reads in one dictionary per parse (and, unless
// told not to with XML_PARSE_NODICT, also the names whose prefix is not
// declared, texts and attribute values of up to three bytes and runs of
// fewer than 60 blanks), whose lookups slow down with the number of strings
// it holds: a text of a million distinct names would take minutes. The
// parser stops where its dictionary holds more than this many strings, so
// every text costs time linear in its size. A document of this system needs
// a few hundred; one of many invoices repeats the same names.
inline constexpr int kMaxDistinctNames = 10000;

// The refusal of a text past kMaxDistinctNames.
std::string TooManyNames();

// A libxml2 parser as every parse of this system sets it up, with what the
// parse keeps beside libxml2's context; empty when libxml2 could not create
// the context.
class Parser {
public:
    struct State;

    Parser();
    Parser(Parser &&) noexcept;
    Parser &operator=(Parser &&) noexcept;
    ~Parser();

    explicit operator bool() const { return ctxt_ != nullptr; }
    xmlParserCtxt *Context() const { return ctxt_.get(); }

    // After the parse: whether its dictionary kept within kMaxDistinctNames.
    // Where it went past, the parser read nothing more.
    bool WithinNameBound() const;

    State &state() const { return *state_; }

private:
    friend Parser ParserWithoutLook(std::string_view, InputEncoding, int, const SaxHooks &);

    // Declared first, freed last: the context's handlers reach it.
    std::unique_ptr<State> state_;
    ParserCtxtPtr ctxt_;
};

// The parser Parse sets up (options, safe defaults, blanks kept, UTF-8
// taken as such, the reader's handlers, the bound on distinct names), over
// bytes it does NOT look at first. Parse is the way to parse: this serves
// Parse itself, once the look has passed the bytes, and checks that set the
// parse entry beside libxml2 alone.
Parser ParserWithoutLook(std::string_view bytes, InputEncoding encoding, int options,
                         const SaxHooks &hooks = {});

// Parses a document with the safe options. On failure returns null and puts
// the reason into error (ParseResult::error).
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
