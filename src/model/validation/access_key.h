#pragma once
// The 44-digit access key of the electronic fiscal documents: building it,
// its check digit, its fields, and the numeric code it carries.

#include "platform/types/datetime.h"
#include "platform/types/random_source.h"

#include <string>

namespace orvo {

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

} // namespace orvo
