#pragma once
// Helpers for field values shared by the field writer, the tag reader and
// the document model: the text filter that prepares a value for the XML, a
// zero-filled integer text, a search from a position, and the access-key and
// document checks.

#include <cstdint>
#include <string>
#include <string_view>

namespace orvo {

// Prepares a text value for the XML, in this order: accent removal (when
// `RetirarAcentos`); escaping of & < > " ' ; runs of blanks collapsed to one
// (when `RetirarEspacos`); line breaks (CR LF, CR, LF) replaced by
// `QuebraLinha` (when `SubstituirQuebras` and the text is not blank); blanks
// and control characters trimmed at both ends. Texts are UTF-8 throughout:
// no character is lost on the way.
std::string FiltrarTextoXml(bool RetirarEspacos, std::string_view Texto, bool RetirarAcentos,
                            bool SubstituirQuebras, std::string_view QuebraLinha);

// The same steps, with the escaping only when `Escapar` (the document model
// escapes on its own when it serialises).
std::string LimparTexto(std::string_view Texto, bool RetirarAcentos, bool Escapar,
                        bool RetirarEspacos, bool SubstituirQuebras, std::string_view QuebraLinha);

// The last `Tamanho` characters of `Tamanho` zeros followed by the decimal
// text of `Valor`: (7, 3) -> "007", (12345, 3) -> "345", (-5, 3) -> "0-5".
// 64-bit: the 15-digit NSUs of the distribution pass 2^31.
std::string InteiroParaTextoComZeros(std::int64_t Valor, int Tamanho);

// 1-based position of the first occurrence of `SubStr` in `S` at or after
// `Inicio` (1 = the whole text); 0 when there is none or `SubStr` is empty.
std::size_t PosicaoAPartirDe(std::string_view SubStr, std::string_view S, std::size_t Inicio = 1);

// The access key and document checks below give the results of the document
// utilities of the invoice model (CNPJCorreto, ChaveAcessoValida, ...).

// Check digit of the first 43 digits of the text; true only when the text
// holds exactly 43 digits.
bool CalcularDigitoChave(std::string_view Chave, int &Digito);
// 44 digits with a right check digit, a known state code, a valid year and
// month and a correct issuer CNPJ or CPF.
bool ConferirChaveAcesso(std::string_view Chave);
// "YYMM" with a month 01 to 12.
bool ConferirAnoMes(std::string_view AnoMes);
bool ConferirCodigoUF(int Codigo);
// True when the CNPJ or CPF (".", "/" and "-" ignored) is correct.
bool ConferirCNPJ(std::string_view Documento);
bool ConferirCPF(std::string_view Documento);
// At least one character and every character "0" to "9".
bool ConferirSoDigitos(std::string_view Texto);
// Parts of a key: model (positions 21-22), issuer CNPJ or CPF, series and
// emission form, read by the rules of the key's model.
std::string ModeloDaChaveAcesso(std::string_view Chave);
std::string DocumentoEmitenteDaChave(std::string_view Chave);
int SerieDaChaveAcesso(std::string_view Chave);
int TipoEmissaoDaChaveAcesso(std::string_view Chave);

} // namespace orvo
