#pragma once
// The web-service address table: INI text with one section per document
// model, authority and environment ("NFe_SP_H"), service keys with the
// version ("NfeAutorizacao_4.00"), "Usar" to hand a section's missing
// services to a shared authorizer, and "WSDL" / "SoapAction" companion
// sections. The program carries the table as an embedded resource named
// "OrvoNFeServicos"; a file of the same form can replace it.

#include "platform/types/ini_file.h"

#include <string>
#include <string_view>

namespace orvo {

// The embedded resource of that name. Raises EOrvoException
// ("Recurso não encontrado: " + name) for an unknown name.
std::string_view RecursoServicos(std::string_view nome);

// One read of a section: the key of the service at exactly `versao`, or else
// the highest version listed that is not above it (the first one in section
// order among equals), or else the bare service key. `versao` becomes the
// version found (0 when the bare key answered or nothing did); an absent
// section leaves it unchanged and yields an empty text.
std::string LerChaveDaSecao(const IniFile &tabela, const std::string &secao,
                            const std::string &servico, double &versao);

} // namespace orvo
