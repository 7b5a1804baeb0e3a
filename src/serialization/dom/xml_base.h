#pragma once
// Typed values out of document-model nodes, text cleaning for writing, and
// the small code tables shared by the document-model message classes.

#include "model/codes/code_table.h"
#include "model/codes/dfe_codes.h"
#include "platform/types/datetime.h"
#include "platform/util/strings.h"
#include "serialization/dom/xml_document.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace orvo {

struct TSignature;

// Field kinds of the document-model writer and readers.
enum class TTipoCampoXml : std::uint8_t {
    tcxTexto,
    tcxInteiro,
    tcxInteiro64,
    tcxData,
    tcxDataHora,
    tcxDigitos,
    tcxDec2,
    tcxDec3,
    tcxDec4,
    tcxDec5,
    tcxDec6,
    tcxDec7,
    tcxDec8,
    tcxDec10,
    tcxHora,
    tcxDataCompacta,
    tcxHoraCompacta,
    tcxDataBR,
    tcxDataHoraCompacta,
    tcxLogico,
    tcxTextoOriginal,
    tcxNumeroTexto,
    tcxDataUSA,
};

// Decimal places of a decimal kind (tcxDec2 ... tcxDec10); -1 for any other
// kind.
int CasasDecimais(TTipoCampoXml kind);

// A date-time value, kept apart from a plain double.
struct DataHoraXml {
    TDateTime Valor = 0;
    bool operator==(const DataHoraXml &) const = default;
};

// A field value: text, 32-bit or 64-bit integer, double, date-time or
// Boolean.
using ValorXml = std::variant<std::string, std::int32_t, std::int64_t, double, DataHoraXml, bool>;

// Reads a node's trimmed content by kind (none reads as empty):
//   tcxTexto, tcxDigitos, tcxTextoOriginal, tcxNumeroTexto: std::string;
//   tcxInteiro: std::int32_t; tcxInteiro64: std::int64_t (the digits of the
//     content; 0 when none or when the number does not fit);
//   tcxDec2 ... tcxDec10: double ("." and "," both separators; with the
//     node's FloatIsIntString, an integer with implied decimal places);
//   the date and time kinds: DataHoraXml; tcxLogico: bool.
// An empty content reads as 0, False or the empty text. Raises EConvertError
// for a time whose hour or minute is not a number, an implied-decimal text
// that is not a number and a date that does not read, and Exception for a
// kind outside the enumeration.
ValorXml LerCampoTipado(const TOrvoXmlNode *node, TTipoCampoXml kind);

// The trimmed content of the attribute, the empty text for none.
std::string LerConteudoAtributo(const TOrvoXmlAttribute *attribute);

// The CNPJ child's content or, when that is blank, the CPF child's (names
// compared exactly, prefix included).
std::string LerCNPJCPFNo(const TOrvoXmlNode *node);

// Fills the signature values from a Signature element (elements found by
// local name, any prefix); a missing element leaves what depends on it empty.
void LerAssinaturaNo(const TOrvoXmlNode *node, TSignature &signature);

// Cleans a text for writing: accents removed (and every other character
// outside printable ASCII but LF, CR and backspace made a blank), runs of
// blanks collapsed, line breaks replaced, then trimmed.
std::string LimparTextoXml(bool retirarEspacos, std::string_view texto, bool retirarAcentos,
                           bool substituirQuebrasLinha, std::string_view quebraLinha);

// "True" when the text is "true" in any letter case, else "False".
std::string NormalizarTextoLogico(std::string_view texto);

// Code-pair conversion over two parallel lists (texts[i] is the code of
// values[i]): letter case ignored, the last match wins; no match gives
// values[0] with ok false.
template <typename T>
T CodigoParaEnumeradoVar(bool &ok, std::string_view texto, std::span<const std::string_view> texts,
                         std::span<const T> values) {
    const T *found = nullptr;
    for (std::size_t i = 0; i < texts.size() && i < values.size(); ++i)
        if (equalsIgnoreCaseAscii(texts[i], texto))
            found = &values[i];
    ok = found != nullptr;
    if (found != nullptr)
        return *found;
    return values.empty() ? T{} : values.front();
}

// The code of the last entry holding the value, the empty text when none.
template <typename T>
std::string EnumeradoVarParaCodigo(const T &value, std::span<const std::string_view> texts,
                                   std::span<const T> values) {
    std::string_view result;
    for (std::size_t i = 0; i < texts.size() && i < values.size(); ++i)
        if (values[i] == value)
            result = texts[i];
    return std::string(result);
}

// The document model speaks of the same two environments as the invoice model.
using TOrvoTipoAmbiente = TpcnTipoAmbiente;

// "1" production, "2" homologation.
std::string TipoAmbienteXmlParaCodigo(TOrvoTipoAmbiente value);
// Anything else gives taProducao with ok false.
TOrvoTipoAmbiente CodigoParaTipoAmbienteXml(bool &ok, std::string_view codigo);

} // namespace orvo
