// The look before the XML parser against the parser itself, through the one
// parse entry: whatever text the look lets through, libxml2 never meets,
// until its first fatal error (where the entry ends the parse), an element
// with more attributes or more namespace declarations in scope than the
// look allows, nor a document type, a markup declaration or a comment
// holding "--". The first byte chooses how the text is taken (UTF-8 or as
// declared).
#include "serialization/dom/libxml_support.h"

#include <libxml/SAX2.h>
#include <libxml/parserInternals.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

void startElement(void *context, const xmlChar *localname, const xmlChar *prefix,
                  const xmlChar *uri, int nbNamespaces, const xmlChar **namespaces,
                  int nbAttributes, int nbDefaulted, const xmlChar **attributes) {
    auto *ctxt = static_cast<xmlParserCtxt *>(context);
    if (static_cast<std::size_t>(nbNamespaces + nbAttributes) >
            orvo::xmlprescan::kMaxAttributesPerElement ||
        static_cast<std::size_t>(ctxt->nsNr / 2) > orvo::xmlprescan::kMaxNamespacesInScope ||
        nbDefaulted != 0)
        std::abort();
    xmlSAX2StartElementNs(context, localname, prefix, uri, nbNamespaces, namespaces, nbAttributes,
                          nbDefaulted, attributes);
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
    orvo::libxml::SaxHooks hooks;
    hooks.set = [](xmlSAXHandler &sax) {
        sax.startElementNs = startElement;
        sax.entityDecl = entityDecl;
        sax.attributeDecl = attributeDecl;
        sax.elementDecl = elementDecl;
        sax.comment = comment;
    };
    const orvo::libxml::ParseResult parsed = orvo::libxml::Parse(
        text, declared ? orvo::libxml::InputEncoding::Declared : orvo::libxml::InputEncoding::Utf8,
        orvo::libxml::kSafeParseOptions, hooks);
    // A document type the look let through.
    if (parsed.outcome == orvo::libxml::ParseOutcome::DtdRefused)
        std::abort();
    return 0;
}
