#pragma once
// Utilities of the electronic fiscal documents that are neither the access
// key nor a format check: the CSRT hash, municipality lookups, XML group
// cut-out, signature test, current time in the configured zone and the
// dotted invoice number.

#include "model/validation/configuracao_fuso.h"
#include "model/validation/orvo_ibge.h"
#include "platform/types/clock.h"
#include "platform/types/datetime.h"

#include <string>

namespace orvo {

// Base64 of the SHA-1 of the CSRT followed by the access key (28 characters).
std::string HashCSRTEmBase64(const std::string &csrt, const std::string &chave);

// The module's municipality lookup, its cache file pointed at `pasta` (the
// program's folder when empty).
TOrvoIBGE &PrepararConsultaMunicipios(const std::string &pasta);
// State abbreviation and name of the municipality; both empty when not found.
// A failed lookup raises EOrvoDFeException only with `gerarErro`.
void NomeMunicipioPorCodigo(int codigo, const std::string &pasta, bool gerarErro, std::string &uf,
                            std::string &municipio);
// 0 when not found; errors of the lookup pass to the caller.
int CodigoMunicipioPorNome(const std::string &municipio, const std::string &uf,
                           const std::string &pasta);

// The element `nome` alone as an XML text (with the text's XML declaration in
// front), carrying the namespace; empty when there is none.
std::string IsolarGrupoComNamespace(const std::string &xml, const std::string &nome,
                                    const std::string &ns);
bool XmlContemAssinatura(const std::string &xml);

// The current time in the zone the settings ask for. Outside tzSistema the
// setting is also copied into the process-wide one.
TDateTime AgoraNoFusoConfigurado(const WebServicesConfFuso &webServices,
                                 const Clock &relogio = DefaultClock());

// "ddd.ddd.ddd".
std::string NumeroNFComPontos(const std::string &numero);

} // namespace orvo
