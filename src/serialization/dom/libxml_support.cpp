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

// What one parse keeps beside libxml2's context, at its private pointer.
struct ParseState {
    bool doctype = false;
    bool stopped = false;
    xmlError first{}; // the first fatal error
    void *caller = nullptr;
    ~ParseState() { xmlResetError(&first); }
};

ParseState &StateOf(void *context) {
    return *static_cast<ParseState *>(static_cast<xmlParserCtxt *>(context)->_private);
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
    ParseState &state = StateOf(context);
    if (state.stopped)
        return;
    state.stopped = true;
    xmlCopyError(error, &state.first);
    EndInput(static_cast<xmlParserCtxt *>(context));
}

// The parser over the bytes, or null with the reason: empty, too large, or
// refused by the look.
ParserCtxtPtr CreateParser(std::string_view bytes, InputEncoding encoding, int options,
                           ParseResult &result) {
    if (bytes.empty()) {
        result.error = "Documento XML vazio.";
        return nullptr;
    }
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        result.error = "Documento XML grande demais.";
        return nullptr;
    }
    xmlprescan::Look look =
        xmlprescan::Read(bytes, encoding == InputEncoding::Utf8 ? xmlprescan::Encoding::Utf8
                                                                : xmlprescan::Encoding::Declared);
    if (!look.refusal.empty()) {
        result.outcome = ParseOutcome::Refused;
        result.error = std::move(look.refusal);
        return nullptr;
    }
    // Where the look stopped, at a spot that breaks the grammar, libxml2 gets
    // the text up to and with that spot: it meets the fault and names it, and
    // never reads what the look has not.
    ParserCtxtPtr ctxt = ParserWithoutLook(bytes.substr(0, look.readable), encoding, options);
    if (!ctxt)
        result.error = LastErrorMessage("Não foi possível criar o analisador XML.");
    return ctxt;
}

} // namespace

ParserCtxtPtr ParserWithoutLook(std::string_view bytes, InputEncoding encoding, int options) {
    ParserCtxtPtr ctxt(xmlCreateMemoryParserCtxt(bytes.data(), static_cast<int>(bytes.size())));
    if (!ctxt || ctxt->sax == nullptr)
        return nullptr;
    if (encoding == InputEncoding::Utf8)
        options |= XML_PARSE_IGNORE_ENC;
    xmlCtxtUseOptions(ctxt.get(), options);
    ForceSafeDefaults(ctxt.get());
    ctxt->sax->ignorableWhitespace = xmlSAX2Characters;
    if (encoding == InputEncoding::Utf8)
        xmlSwitchEncoding(ctxt.get(), XML_CHAR_ENCODING_UTF8);
    return ctxt;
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
    ctxt->loadsubset = 0;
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
    ParserCtxtPtr ctxt = CreateParser(bytes, encoding, options, result);
    if (!ctxt)
        return result;
    if (hooks.set)
        hooks.set(*ctxt->sax);
    // Set last, whatever the reader's handlers: no DTD, no reading on past
    // the first fatal error.
    ctxt->sax->internalSubset = StopAtDoctype;
    ctxt->sax->externalSubset = StopAtDoctype;
    ctxt->sax->serror = StopAtFirstError;
    ctxt->userData = ctxt.get();
    ParseState state;
    state.caller = hooks.state;
    ctxt->_private = &state;

    xmlParseDocument(ctxt.get());
    result.doc.reset(ctxt->myDoc);
    ctxt->myDoc = nullptr;
    if (state.doctype) {
        result.outcome = ParseOutcome::DtdRefused;
        result.error = kDtdRefused;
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
