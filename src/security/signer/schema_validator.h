#pragma once
// Validation of an XML text against an XSD file.

#include <string>

namespace orvo {

class SchemaCache;

// True when `xml` is valid against the schema file `arqSchema`. Otherwise
// false with `msgErro`: the step that failed followed by libxml2's last error
// as " --> " + code + " - " + message; for an invalid document the last
// error alone. Compiled schemas come from `cache` (the process's cache when
// null); never raises for document or schema problems.
bool ValidarXmlComSchema(const std::string &xml, const std::string &arqSchema, std::string &msgErro,
                         SchemaCache *cache = nullptr);

// The same with the schema compiled for this call only.
bool ValidarXmlComSchemaSemCache(const std::string &xml, const std::string &arqSchema,
                                 std::string &msgErro);

} // namespace orvo
