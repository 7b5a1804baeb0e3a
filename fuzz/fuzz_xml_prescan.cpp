// The look before the XML parser against the parser itself: whatever text
// the look lets through, the parser (in recovery mode, so that it reports
// every element it reads, also after an error) never meets an element with
// more attributes (its own or a document type's defaults), or more namespace
// declarations in scope, than the look allows, nor a document type, a markup
// declaration or a comment holding "--". The first byte chooses how the text
// is taken (UTF-8 or as declared).
#include "platform/util/xml_prescan.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

void ignore(void *, const char *, ...) {}

void startElement(void *context, const xmlChar *localname, const xmlChar *prefix,
                  const xmlChar *uri, int nbNamespaces, const xmlChar **namespaces,
                  int nbAttributes, int nbDefaulted, const xmlChar **attributes) {
    auto *ctxt = static_cast<xmlParserCtxt *>(context);
    if (static_cast<std::size_t>(nbNamespaces + nbAttributes) >
            orvo::xmlprescan::kMaxAttributesPerElement ||
        static_cast<std::size_t>(ctxt->nsNr / 2) > orvo::xmlprescan::kMaxNamespacesInScope)
        std::abort();
    xmlSAX2StartElementNs(context, localname, prefix, uri, nbNamespaces, namespaces, nbAttributes,
                          nbDefaulted, attributes);
}

void doctype(void *, const xmlChar *, const xmlChar *, const xmlChar *) {
    std::abort();
}

void entityDecl(void *, const xmlChar *, int, const xmlChar *, const xmlChar *, xmlChar *) {
    std::abort();
}

void attributeDecl(void *, const xmlChar *, const xmlChar *, int, int, const xmlChar *,
                   xmlEnumeration *) {
    std::abort();
}

void elementDecl(void *, const xmlChar *, int, xmlElementContent *) {
    std::abort();
}

void comment(void *context, const xmlChar *value) {
    if (std::strstr(reinterpret_cast<const char *>(value), "--") != nullptr)
        std::abort();
    xmlSAX2Comment(context, value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 1 || size > INT_MAX)
        return 0;
    const bool declared = (data[0] & 1) != 0;
    const std::string_view text(reinterpret_cast<const char *>(data) + 1, size - 1);
    if (!orvo::xmlprescan::Refusal(text, declared ? orvo::xmlprescan::Encoding::Declared
                                                  : orvo::xmlprescan::Encoding::Utf8)
             .empty())
        return 0;
    xmlSetGenericErrorFunc(nullptr, ignore);
    xmlParserCtxtPtr ctxt = xmlCreateMemoryParserCtxt(text.data(), static_cast<int>(text.size()));
    if (ctxt == nullptr)
        return 0;
    xmlCtxtUseOptions(ctxt, XML_PARSE_RECOVER | XML_PARSE_NONET | XML_PARSE_NOERROR |
                                XML_PARSE_NOWARNING | (declared ? 0 : XML_PARSE_IGNORE_ENC));
    if (!declared)
        xmlSwitchEncoding(ctxt, XML_CHAR_ENCODING_UTF8);
    ctxt->sax->startElementNs = startElement;
    ctxt->sax->internalSubset = doctype;
    ctxt->sax->externalSubset = doctype;
    ctxt->sax->entityDecl = entityDecl;
    ctxt->sax->attributeDecl = attributeDecl;
    ctxt->sax->elementDecl = elementDecl;
    ctxt->sax->comment = comment;
    xmlParseDocument(ctxt);
    xmlFreeDoc(ctxt->myDoc);
    xmlFreeParserCtxt(ctxt);
    return 0;
}
