// The look before the XML parser against the parser itself, through the one
// parse entry: whatever text the look lets through, libxml2 never meets,
// until its first fatal error (where the entry ends the parse), an element
// with more attributes or more namespace declarations in scope than the
// look allows, nor a document type, a markup declaration or a comment
// holding "--". Where the look stops short of the end and hands libxml2
// only what it has read, the outcome is the one libxml2 gives the whole
// text: a well-formed text is never cut into a malformed one, nor a
// malformed one into a document. The first byte chooses how the text is
// taken (UTF-8 or as declared).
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

// Whether libxml2 alone, set up as the parse entry sets it up, takes the
// whole text for a well-formed document: one within the bound on distinct
// names, where the entry refuses a text past it.
bool WellFormedByLibxml2(std::string_view text, bool declared) {
    orvo::libxml::Parser parser = orvo::libxml::ParserWithoutLook(
        text, declared ? orvo::libxml::InputEncoding::Declared : orvo::libxml::InputEncoding::Utf8,
        orvo::libxml::kSafeParseOptions);
    if (!parser)
        return false;
    xmlParserCtxt *ctxt = parser.Context();
    xmlParseDocument(ctxt);
    orvo::libxml::DocPtr doc(ctxt->myDoc);
    ctxt->myDoc = nullptr;
    return ctxt->wellFormed != 0 && doc != nullptr && parser.WithinNameBound();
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
    // Without the look libxml2 reads some shapes in quadratic time; at the
    // fuzzer's longest text (-max_len=65536, scripts/fuzz) that is still a
    // fraction of a second, and a text that long can hold more distinct
    // names than the bound allows, which the check above must meet.
    if (text.empty() || text.size() > 64 * 1024)
        return 0;
    const orvo::xmlprescan::Look look = orvo::xmlprescan::Read(
        text, declared ? orvo::xmlprescan::Encoding::Declared : orvo::xmlprescan::Encoding::Utf8);
    if (!look.refusal.empty() || look.readable == text.size())
        return 0;
    // The look stopped short: the cut changes nothing of the outcome.
    const bool whole = WellFormedByLibxml2(text, declared);
    if (whole != (parsed.outcome == orvo::libxml::ParseOutcome::Parsed))
        std::abort();
    return 0;
}
