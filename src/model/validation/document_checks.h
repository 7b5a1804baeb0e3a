#pragma once
// Format checks of the codes and documents the invoice layout carries, as
// Booleans: export registrations, drawback acts, NVE, service list, country,
// state and municipality codes, SUFRAMA, CNPJ, CPF, GTIN and state
// registrations.

#include "platform/types/clock.h"

#include <string>

namespace orvo {

bool NumeroREValido(const std::string &numero, const Clock &relogio = DefaultClock());
bool AtoDrawbackValido(const std::string &ato, const Clock &relogio = DefaultClock());
bool NumeroRECOPIValido(const std::string &numero);
bool CodigoNVEValido(const std::string &codigo);
bool ItemListaServicoValido(int codigo);
// 1: a listed country code; 0: not listed but its check digit is right; -1: wrong.
int SituacaoCodigoPais(int codigo);
bool CodigoUFValido(int codigo);
bool SiglaUFValida(const std::string &sigla);
bool CodigoMunicipioValido(int codigo);
// "YYMM".
bool AnoMesValido(const std::string &anoMes);
bool ModeloNFReferenciadaPermitido(int modelo, double versao);
bool InscricaoSUFRAMAValida(const std::string &inscricao);
bool TextoSoDeDigitos(const std::string &texto);

bool CNPJCorreto(const std::string &cnpj);
bool CPFCorreto(const std::string &cpf);
bool CNPJouCPFCorreto(const std::string &documento);
bool GTINCorreto(const std::string &gtin);
bool PrefixoGTINCorreto(const std::string &gtin);
bool IECorreta(const std::string &inscricao, const std::string &uf);

} // namespace orvo
