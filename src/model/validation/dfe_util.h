#pragma once
// Utilities of the electronic fiscal documents: the 44-digit access key,
// its numeric code, format checks of the codes the invoice layout carries,
// document checks as Booleans, the CSRT hash, municipality lookups, XML
// group cut-out, signature test, current time in the configured zone and the
// dotted invoice number.

#include "model/validation/configuracao_fuso.h"
#include "model/validation/orvo_ibge.h"
#include "platform/types/clock.h"
#include "platform/types/datetime.h"
#include "platform/types/random_source.h"

#include <string>

namespace orvo {

// --- Access key -------------------------------------------------------------

// The 44-digit key. A numeric code of 0 or -1 is drawn from `aleatorio`; one
// below -1 is written as zeros. With `digito` (0-9, -1 for none) the key
// carries that digit at position 36 and a 7-digit numeric code.
std::string MontarChaveAcesso(int codigoUF, TDateTime dataEmissao, const std::string &cnpjCpf,
                              int serie, int numero, int tipoEmissao, int codigoNumerico,
                              int modelo = 55, int digito = -1,
                              RandomSource &aleatorio = DefaultRandomSource());
// Check digit of the first 43 digits of the text; true only when the text
// holds exactly 43 digits.
bool DigitoChaveAcesso(const std::string &chave, int &digito);
bool ChaveAcessoValida(const std::string &chave);
// Groups of four digits separated by single blanks.
std::string ChaveAcessoEmBlocos(const std::string &chave);

// Fields of a key. Each keeps the digits of the text first, so a key written
// with blanks or dots gives the same fields as the bare one.
std::string ModeloDaChave(const std::string &chave);
int UFDaChave(const std::string &chave);
// The issuer's CNPJ (14 digits) or CPF (11 digits), by the model's rules.
std::string CNPJCPFDaChave(const std::string &chave);
int SerieDaChave(const std::string &chave);
// Raises EConvertError when the key has fewer than 21 digits.
int CodigoNumericoDaChave(const std::string &chave);
int TipoEmissaoDaChave(const std::string &chave);
int DigitoDaChave(const std::string &chave);

// A numeric code of `digitos` (7 or 8) digits that is allowed for the
// document number. Raises EArgumentOutOfRange for any other length.
int SortearCodigoNumerico(int numero, int digitos = 8,
                          RandomSource &aleatorio = DefaultRandomSource());
// False for the document number itself and for the forbidden values of the
// length (7 or 8; false for any other length).
bool CodigoNumericoPermitido(int codigo, int numero, int digitos = 8);

// --- Format checks --------------------------------------------------------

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

// --- Other ------------------------------------------------------------------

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
TDateTime AgoraNoFusoConfigurado(const TWebServicesConfFuso &webServices,
                                 const Clock &relogio = DefaultClock());

// "ddd.ddd.ddd".
std::string NumeroNFComPontos(const std::string &numero);

} // namespace orvo
