/*
 * Validates an XML text against an XSD schema. Both public functions run Validate and differ only
 * in whether the compiled schema comes from a cache or is compiled for the call. The document is
 * parsed before the schema is asked for, so an unreadable document is reported without compiling
 * anything.
 */
#include "security/signer/schema_validator.h"

#include "security/signer/libxml_errors.h"
#include "security/signer/schema_cache.h"
#include "serialization/dom/libxml_support.h"

#include <libxml/xmlerror.h>
#include <libxml/xmlschemas.h>

#include <functional>
#include <memory>

namespace orvo {

namespace {

// Validation errors are dropped here; the message is built afterwards from libxml2's last error.
void Silent(void *, xmlErrorPtr) {}

bool Validate(const std::string &xml, std::string &msgErro,
              const std::function<SchemaCompilation()> &compile) {
    msgErro.clear();
    libxml::EnsureInitialised();
    QuietLibXmlErrors quiet;
    xmlResetLastError();
    libxml::ParseResult parsed =
        libxml::Parse(xml, libxml::InputEncoding::Utf8, libxml::kSafeParseOptions);
    // Refusals carry their own message; other failures appear below as a missing document or root.
    if (parsed.outcome == libxml::ParseOutcome::Refused ||
        parsed.outcome == libxml::ParseOutcome::DtdRefused) {
        msgErro = parsed.error;
        return false;
    }
    const libxml::DocPtr doc = std::move(parsed.doc);
    if (!doc || xmlDocGetRootElement(doc.get()) == nullptr) {
        msgErro = "Erro: Falha ao interpretar o XML \"xmlParseDoc\"" + LibXmlErrorSuffix();
        return false;
    }
    SchemaCompilation compiled = compile();
    if (!compiled.schema) {
        msgErro = compiled.error;
        return false;
    }
    // Reset so that a warning left by parsing or compiling is not reported as the validation
    // error.
    xmlResetLastError();
    libxml::SchemaValidCtxtPtr validation(xmlSchemaNewValidCtxt(compiled.schema->get()));
    if (!validation) {
        msgErro = "Erro: Não foi possivel criar um contexto para o Schema" + LibXmlErrorSuffix();
        return false;
    }
    xmlSchemaSetValidStructuredErrors(validation.get(), Silent, nullptr);
    // Zero means valid; positive error counts and negative internal errors both fail.
    if (xmlSchemaValidateDoc(validation.get(), doc.get()) == 0)
        return true;
    msgErro = LibXmlErrorSuffix();
    if (msgErro.empty())
        msgErro = "Erro indefinido, ao validar o Documento com o Schema";
    return false;
}

} // namespace

bool ValidarXmlComSchema(const std::string &xml, const std::string &arqSchema, std::string &msgErro,
                         SchemaCache *cache) {
    // A null cache selects the process-wide one.
    SchemaCache &schemas = cache != nullptr ? *cache : SchemaCache::Process();
    return Validate(xml, msgErro, [&] { return schemas.Get(arqSchema); });
}

bool ValidarXmlComSchemaSemCache(const std::string &xml, const std::string &arqSchema,
                                 std::string &msgErro) {
    return Validate(xml, msgErro, [&] { return CompileSchema(arqSchema); });
}

} // namespace orvo
