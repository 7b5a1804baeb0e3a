#include "serialization/dom/libxml_support.h"

#include "platform/util/xml_prescan.h"

#include <libxml/SAX2.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>

#include <climits>
#include <cstring>
#include <mutex>

namespace orvo::libxml {

namespace {

std::string Trimmed(const char *message) {
    std::string text = message != nullptr ? message : "";
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ')
        text.pop_back();
    return text;
}

} // namespace

// What one parse keeps beside libxml2's context, at its private pointer.
struct Parser::State {
    bool doctype = false;
    bool stopped = false;
    xmlError first{}; // the first fatal error
    // The dictionary went past kMaxDistinctNames.
    bool tooManyNames = false;
    void *caller = nullptr;
    // The reader's handlers behind the bound on names (null where unset).
    startElementNsSAX2Func nextStartElement = nullptr;
    processingInstructionSAXFunc nextInstruction = nullptr;
    ~State() { xmlResetError(&first); }
};

namespace {

Parser::State &StateOf(void *context) {
    return *static_cast<Parser::State *>(static_cast<xmlParserCtxt *>(context)->_private);
}

// Ends the parse from inside one of libxml2's own callbacks. Halting the
// parser there (xmlStopParser) frees the input under the parsing function
// that raised the error, which then reads on from its own pointer into the
// freed block. Nothing is freed or moved here: the text not yet read is
// overwritten with NULs, where every reading loop of the parser ends as at
// the end of a text held in memory (its buffer ends in one), also the text
// an encoding has not yet converted; the state says the parse is over and
// handlers are off, so nothing after this point reaches a reader, and the
// errors the NULs raise are not even reported. The buffers stay the parser's
// until the context is freed.
void EndInput(xmlParserCtxt *ctxt) {
    ctxt->disableSAX = 1;
    ctxt->instate = XML_PARSER_EOF;
    xmlParserInput *input = ctxt->input;
    if (input == nullptr)
        return;
    if (input->cur != nullptr && input->end != nullptr && input->cur < input->end)
        std::memset(const_cast<xmlChar *>(input->cur), 0,
                    static_cast<std::size_t>(input->end - input->cur));
    if (input->buf != nullptr && input->buf->raw != nullptr) {
        if (xmlChar *raw = xmlBufContent(input->buf->raw); raw != nullptr)
            std::memset(raw, 0, xmlBufUse(input->buf->raw));
    }
}

void StopAtDoctype(void *context, const xmlChar *, const xmlChar *, const xmlChar *) {
    StateOf(context).doctype = true;
    EndInput(static_cast<xmlParserCtxt *>(context));
}

// Every error and warning of the parse comes here (the context's own
// handler goes before any of the thread's), and none is printed. The first
// fatal one is kept and ends the parse: libxml2 would otherwise read on to
// the end of the text, with its handlers off but its costs all there.
void StopAtFirstError(void *context, xmlError *error) {
    if (error == nullptr || error->level != XML_ERR_FATAL)
        return;
    Parser::State &state = StateOf(context);
    if (state.stopped)
        return;
    state.stopped = true;
    xmlCopyError(error, &state.first);
    EndInput(static_cast<xmlParserCtxt *>(context));
}

// Past kMaxDistinctNames strings in the dictionary the parse ends there, as
// at a fatal error: what follows is not read. Checked before every start tag
// and every instruction is handed on, the only parts that can bring a run
// of new strings:
// - the parser itself keeps the names of start tags (of the element and its
//   attributes, prefixes, namespace URIs) and instruction targets. A start
//   tag brings at most 4 strings for its name and for each of its 64
//   attributes and declarations (a name of three parts such as `a:b:c`
//   brings `a`, `b`, `c` and `b:c`), so 260 in all, which the check before
//   its handler sees. End tags bring none (a name other than the open
//   element's is a fatal error), and references only the five predefined
//   entities (any other is a fatal error).
// - where the tree keeps its names in the dictionary (without
//   XML_PARSE_NODICT), the tree builder adds, after the check, the names
//   with an undeclared prefix and the values of up to three bytes of that
//   tag (at most 129), and texts of up to three bytes or runs of fewer than
//   60 blanks, but only those that end at the `<` of a tag or an
//   instruction: at most one for each end tag before the next start tag or
//   instruction (no more than the 256 levels of nesting libxml2 reads) and
//   one more.
// So the dictionary holds fewer than 10,700 strings where the parse stops,
// its lookups stay short, and text, end tags, comments and sections pass
// unchecked at no cost. Parse checks once more after the parse, for what
// came after the last start tag.
bool WithinBound(xmlParserCtxt *ctxt, Parser::State &state) {
    if (xmlDictSize(ctxt->dict) <= kMaxDistinctNames)
        return true;
    state.tooManyNames = true;
    EndInput(ctxt);
    return false;
}

void BoundedStartElement(void *ctx, const xmlChar *localname, const xmlChar *prefix,
                         const xmlChar *uri, int nbNamespaces, const xmlChar **namespaces,
                         int nbAttributes, int nbDefaulted, const xmlChar **attributes) {
    auto *ctxt = static_cast<xmlParserCtxt *>(ctx);
    Parser::State &state = StateOf(ctx);
    if (WithinBound(ctxt, state) && state.nextStartElement != nullptr)
        state.nextStartElement(ctx, localname, prefix, uri, nbNamespaces, namespaces, nbAttributes,
                               nbDefaulted, attributes);
}

void BoundedInstruction(void *ctx, const xmlChar *target, const xmlChar *data) {
    auto *ctxt = static_cast<xmlParserCtxt *>(ctx);
    Parser::State &state = StateOf(ctx);
    if (WithinBound(ctxt, state) && state.nextInstruction != nullptr)
        state.nextInstruction(ctx, target, data);
}

// Puts the bound before the reader's start tags and instructions, also
// where the reader left them unset, so that names are checked where no
// handler is.
void BoundNames(xmlSAXHandler &sax, Parser::State &state) {
    state.nextStartElement = sax.startElementNs;
    state.nextInstruction = sax.processingInstruction;
    sax.startElementNs = BoundedStartElement;
    sax.processingInstruction = BoundedInstruction;
}

// The parser over the bytes, or an empty one with the reason: empty, too
// large, or refused by the look.
Parser CreateParser(std::string_view bytes, InputEncoding encoding, int options,
                    const SaxHooks &hooks, ParseResult &result) {
    if (bytes.empty()) {
        result.error = "Documento XML vazio.";
        return {};
    }
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        result.error = "Documento XML grande demais.";
        return {};
    }
    xmlprescan::Look look =
        xmlprescan::Read(bytes, encoding == InputEncoding::Utf8 ? xmlprescan::Encoding::Utf8
                                                                : xmlprescan::Encoding::Declared);
    if (!look.refusal.empty()) {
        result.outcome = ParseOutcome::Refused;
        result.error = std::move(look.refusal);
        return {};
    }
    // Where the look stopped, at a spot that breaks the grammar, libxml2 gets
    // the text up to and with that spot: it meets the fault and names it, and
    // never reads what the look has not.
    Parser parser = ParserWithoutLook(bytes.substr(0, look.readable), encoding, options, hooks);
    if (!parser)
        result.error = LastErrorMessage("Não foi possível criar o analisador XML.");
    return parser;
}

} // namespace

std::string TooManyNames() {
    return std::string(xmlprescan::kRefused) + "mais de " + std::to_string(kMaxDistinctNames) +
           " nomes distintos (de elementos, atributos, prefixos, instruções e namespaces, nomes "
           "de prefixo não declarado, e textos, valores de atributo e sequências de espaços "
           "curtos)";
}

Parser::Parser() = default;
Parser::Parser(Parser &&) noexcept = default;
Parser &Parser::operator=(Parser &&) noexcept = default;
Parser::~Parser() = default;

bool Parser::WithinNameBound() const {
    return !state_->tooManyNames && xmlDictSize(ctxt_->dict) <= kMaxDistinctNames;
}

Parser ParserWithoutLook(std::string_view bytes, InputEncoding encoding, int options,
                         const SaxHooks &hooks) {
    Parser parser;
    parser.ctxt_.reset(xmlCreateMemoryParserCtxt(bytes.data(), static_cast<int>(bytes.size())));
    xmlParserCtxt *ctxt = parser.ctxt_.get();
    if (ctxt == nullptr || ctxt->sax == nullptr || ctxt->dict == nullptr) {
        parser.ctxt_.reset();
        return parser;
    }
    if (encoding == InputEncoding::Utf8)
        options |= XML_PARSE_IGNORE_ENC;
    xmlCtxtUseOptions(ctxt, options);
    ForceSafeDefaults(ctxt);
    ctxt->sax->ignorableWhitespace = xmlSAX2Characters;
    if (encoding == InputEncoding::Utf8)
        xmlSwitchEncoding(ctxt, XML_CHAR_ENCODING_UTF8);
    parser.state_ = std::make_unique<Parser::State>();
    parser.state_->caller = hooks.state;
    ctxt->_private = parser.state_.get();
    ctxt->userData = ctxt;
    if (hooks.set)
        hooks.set(*ctxt->sax);
    BoundNames(*ctxt->sax, *parser.state_);
    return parser;
}

void EnsureInitialised() {
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
}

std::string LastErrorMessage(const std::string &fallback) {
    const xmlError *error = xmlGetLastError();
    std::string text = error != nullptr ? Trimmed(error->message) : std::string();
    return text.empty() ? fallback : text;
}

void ForceSafeDefaults(xmlParserCtxt *ctxt) {
    ctxt->replaceEntities = 0;
    // No DTD, and no table of xml:id values either: its lookups slow down
    // with the number of values it holds, and nothing here looks an element
    // up by its ID.
    ctxt->loadsubset = XML_SKIP_IDS;
    ctxt->validate = 0;
    ctxt->options &= ~(XML_PARSE_NOENT | XML_PARSE_DTDLOAD | XML_PARSE_DTDATTR |
                       XML_PARSE_DTDVALID | XML_PARSE_XINCLUDE | XML_PARSE_HUGE);
    ctxt->keepBlanks = 1;
}

void *CallerState(void *ctx) {
    return StateOf(ctx).caller;
}

ParseResult Parse(std::string_view bytes, InputEncoding encoding, int options,
                  const SaxHooks &hooks) {
    EnsureInitialised();
    ParseResult result;
    Parser parser = CreateParser(bytes, encoding, options, hooks, result);
    if (!parser)
        return result;
    xmlParserCtxt *ctxt = parser.Context();
    // Set last, whatever the reader's handlers: no DTD, no reading on past
    // the first fatal error.
    ctxt->sax->internalSubset = StopAtDoctype;
    ctxt->sax->externalSubset = StopAtDoctype;
    ctxt->sax->serror = StopAtFirstError;
    Parser::State &state = parser.state();

    xmlParseDocument(ctxt);
    result.doc.reset(ctxt->myDoc);
    ctxt->myDoc = nullptr;
    if (state.doctype) {
        result.outcome = ParseOutcome::DtdRefused;
        result.error = kDtdRefused;
    } else if (state.tooManyNames || (!state.stopped && !parser.WithinNameBound())) {
        result.outcome = ParseOutcome::Refused;
        result.error = TooManyNames();
    } else if (state.stopped || !ctxt->wellFormed || !result.doc) {
        result.outcome = ParseOutcome::Malformed;
        if (state.stopped) {
            // The first error, not whatever the halt left behind.
            if (xmlError *last = xmlGetLastError(); last != nullptr)
                xmlCopyError(&state.first, last);
            result.error = Trimmed(state.first.message);
        }
        if (result.error.empty())
            result.error = LastErrorMessage("Documento XML inválido.");
    } else {
        result.outcome = ParseOutcome::Parsed;
        result.error.clear();
        return result;
    }
    result.doc.reset();
    return result;
}

DocPtr ParseMemory(std::string_view bytes, InputEncoding encoding, std::string &error) {
    ParseResult result = Parse(bytes, encoding, kSafeParseOptions);
    error = std::move(result.error);
    return std::move(result.doc);
}

bool Save(xmlDoc *doc, xmlNode *node, int options, std::string &out, std::string &error) {
    EnsureInitialised();
    out.clear();
    error.clear();
    BufferPtr buffer(xmlBufferCreate());
    if (!buffer) {
        error = LastErrorMessage("Não foi possível criar o buffer de saída.");
        return false;
    }
    xmlResetLastError();
    long written = 0;
    {
        SaveCtxtPtr ctxt(xmlSaveToBuffer(buffer.get(), "UTF-8", options));
        if (!ctxt) {
            error = LastErrorMessage("Não foi possível serializar o documento XML.");
            return false;
        }
        written = node != nullptr ? xmlSaveTree(ctxt.get(), node) : xmlSaveDoc(ctxt.get(), doc);
        if (written >= 0)
            written = xmlSaveFlush(ctxt.get());
    }
    if (written < 0) {
        error = LastErrorMessage("Não foi possível serializar o documento XML.");
        return false;
    }
    const xmlChar *content = xmlBufferContent(buffer.get());
    out.assign(reinterpret_cast<const char *>(content),
               static_cast<std::size_t>(xmlBufferLength(buffer.get())));
    return true;
}

} // namespace orvo::libxml
