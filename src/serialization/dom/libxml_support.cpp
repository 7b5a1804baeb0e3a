#include "serialization/dom/libxml_support.h"

#include "platform/util/xml_prescan.h"

#include <libxml/SAX2.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>

#include <climits>
#include <mutex>

namespace orvo::libxml {

namespace {

std::string Trimmed(const char *message) {
    std::string text = message != nullptr ? message : "";
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ')
        text.pop_back();
    return text;
}

void StopAtDoctype(void *context, const xmlChar *, const xmlChar *, const xmlChar *) {
    auto *ctxt = static_cast<xmlParserCtxt *>(context);
    if (ctxt->_private != nullptr)
        *static_cast<bool *>(ctxt->_private) = true;
    xmlStopParser(ctxt);
}

} // namespace

void RefuseDtd(xmlParserCtxt *ctxt, bool *seen) {
    ctxt->_private = seen;
    if (ctxt->sax != nullptr) {
        ctxt->sax->internalSubset = StopAtDoctype;
        ctxt->sax->externalSubset = StopAtDoctype;
    }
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

ParserCtxtPtr CreateParser(std::string_view bytes, InputEncoding encoding, int options,
                           std::string &error) {
    EnsureInitialised();
    error.clear();
    if (bytes.empty()) {
        error = "Documento XML vazio.";
        return nullptr;
    }
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        error = "Documento XML grande demais.";
        return nullptr;
    }
    error = xmlprescan::Refusal(bytes, encoding == InputEncoding::Utf8
                                           ? xmlprescan::Encoding::Utf8
                                           : xmlprescan::Encoding::Declared);
    if (!error.empty())
        return nullptr;
    ParserCtxtPtr ctxt(xmlCreateMemoryParserCtxt(bytes.data(), static_cast<int>(bytes.size())));
    if (!ctxt) {
        error = LastErrorMessage("Não foi possível criar o analisador XML.");
        return nullptr;
    }
    if (encoding == InputEncoding::Utf8)
        options |= XML_PARSE_IGNORE_ENC;
    xmlCtxtUseOptions(ctxt.get(), options);
    ForceSafeDefaults(ctxt.get());
    if (ctxt->sax != nullptr)
        ctxt->sax->ignorableWhitespace = xmlSAX2Characters;
    if (encoding == InputEncoding::Utf8)
        xmlSwitchEncoding(ctxt.get(), XML_CHAR_ENCODING_UTF8);
    return ctxt;
}

DocPtr ParseMemory(std::string_view bytes, InputEncoding encoding, std::string &error) {
    ParserCtxtPtr ctxt = CreateParser(bytes, encoding, kSafeParseOptions, error);
    if (!ctxt)
        return nullptr;
    bool doctype = false;
    RefuseDtd(ctxt.get(), &doctype);

    xmlParseDocument(ctxt.get());
    DocPtr doc(ctxt->myDoc);
    ctxt->myDoc = nullptr;
    if (doctype) {
        error = kDtdRefused;
        return nullptr;
    }
    if (!ctxt->wellFormed || !doc) {
        std::string message = Trimmed(ctxt->lastError.message);
        error = message.empty() ? LastErrorMessage("Documento XML inválido.") : message;
        return nullptr;
    }
    return doc;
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
