/*
 * Reads typed field values out of document-model nodes and holds the small helpers the message
 * classes share. LerCampoTipado trims a node's content and turns it into one alternative of
 * ValorXml, chosen by the field kind: text, a digits-only integer, a decimal (plain or with
 * implied places), a time read from fixed character positions, a date read through a layout, or a
 * Boolean. The anonymous-namespace helpers do the parsing for each kind. LerCNPJCPFNo builds on
 * LerCampoTipado, and the environment-code functions convert through the one kTipoAmbiente table
 * in both directions.
 */
#include "serialization/dom/xml_base.h"

#include "platform/util/numbers.h"
#include "platform/util/strings.h"
#include "platform/util/xml_text.h"
#include "serialization/dom/date_layout.h"
#include "serialization/field_values.h"

#include <array>

namespace orvo {

namespace {

// Gives the empty view when start is at or past the end, and substr clamps the count, so reading
// "0830" with secondAt 4 yields an empty second instead of throwing.
std::string_view Part(std::string_view text, std::size_t start, std::size_t count) {
    return start < text.size() ? text.substr(start, count) : std::string_view();
}

// Hour and minute must be numbers; a missing or unreadable second counts as 0.
TDateTime ReadTime(std::string_view text, std::size_t minuteAt, std::size_t secondAt) {
    // The hour is always at position 0; callers pass minuteAt 3 and secondAt 6 for "hh:nn:ss", and
    // 2 and 4 for "hhnnss".
    const int hour = parseInt(Part(text, 0, 2));
    const int minute = parseInt(Part(text, minuteAt, 2));
    const int second = parseIntDef(Part(text, secondAt, 2), 0);
    return EncodeTime(hour, minute, second);
}

// "12345" with 2 places is 123.45.
double ReadImpliedDecimal(const std::string &text, int places) {
    // The divisor is built by repeated multiplication, so places 10 gives 1e10. Only decimal kinds
    // call this, so places is always between 2 and 10.
    const std::int64_t whole = parseInt64(text);
    double divisor = 1;
    for (int i = 0; i < places; ++i)
        divisor *= 10;
    return static_cast<double>(whole) / divisor;
}

template <typename Int> Int ReadDigits(const std::string &text) {
    // Non-digit characters are dropped first, so "1.234" reads as 1234, and a text with no digits
    // gives 0 without parsing. A digit run too long for Int fails the try-parse and gives 0.
    const std::string digits = onlyDigits(text);
    if (digits.empty())
        return 0;
    // The parser is picked by the width of Int: the 64-bit parser for std::int64_t and the int
    // parser otherwise.
    if constexpr (sizeof(Int) == sizeof(std::int64_t))
        return tryParseInt64(digits).value_or(0);
    else
        return tryParseInt(digits).value_or(0);
}

// A compact date-time yyyymmddhhnnss as written by the writer.
bool IsCompactDateTime(const std::string &text) {
    // 14 is 8 date digits followed by 6 time digits.
    return text.size() == 14 && isDigitsOnly(text);
}

// One table serves both TipoAmbienteXmlParaCodigo and CodigoParaTipoAmbienteXml, so the two
// conversions stay symmetrical.
constexpr std::array<CodePair<TOrvoTipoAmbiente>, 2> kTipoAmbiente{{
    {TOrvoTipoAmbiente::taProducao, "1"},
    {TOrvoTipoAmbiente::taHomologacao, "2"},
}};

} // namespace

int CasasDecimais(TTipoCampoXml kind) {
    using K = TTipoCampoXml;
    switch (kind) {
    case K::tcxDec2:
        return 2;
    case K::tcxDec3:
        return 3;
    case K::tcxDec4:
        return 4;
    case K::tcxDec5:
        return 5;
    case K::tcxDec6:
        return 6;
    case K::tcxDec7:
        return 7;
    case K::tcxDec8:
        return 8;
    case K::tcxDec10:
        return 10;
    default:
        return -1;
    }
}

ValorXml LerCampoTipado(const TOrvoXmlNode *node, TTipoCampoXml kind) {
    // A null node reads as the empty text, so every kind then returns its empty result instead of
    // failing.
    const std::string text = node != nullptr ? trim(node->Content()) : std::string();
    using K = TTipoCampoXml;
    switch (kind) {
    case K::tcxTexto:
    case K::tcxDigitos:
    case K::tcxTextoOriginal:
    case K::tcxNumeroTexto:
        return text;
    case K::tcxInteiro:
        return ReadDigits<std::int32_t>(text);
    case K::tcxInteiro64:
        return ReadDigits<std::int64_t>(text);
    case K::tcxDec2:
    case K::tcxDec3:
    case K::tcxDec4:
    case K::tcxDec5:
    case K::tcxDec6:
    case K::tcxDec7:
    case K::tcxDec8:
    case K::tcxDec10:
        if (text.empty())
            return 0.0;
        // The FloatIsIntString flag selects the implied-places form. Here CasasDecimais always
        // returns a count from 2 to 10, because only decimal kinds reach this case.
        if (node != nullptr && node->FloatIsIntString())
            return ReadImpliedDecimal(text, CasasDecimais(kind));
        return parseDecimalLenient(text, 0.0);
    case K::tcxHora:
        // An empty text gives date-time 0 without parsing.
        return DataHoraXml{text.empty() ? 0 : ReadTime(text, 3, 6)};
    case K::tcxHoraCompacta:
        return DataHoraXml{text.empty() ? 0 : ReadTime(text, 2, 4)};
    case K::tcxData:
    case K::tcxDataHora:
    case K::tcxDataCompacta:
        return DataHoraXml{ParseDateByLayout(text, "YYYY/MM/DD")};
    case K::tcxDataHoraCompacta:
        // The 14 digits are rearranged: characters 0-7 are kept, then a "T", then the pairs 8-9,
        // 10-11 and 12-13 joined by ":". Any other text goes to the layout parse unchanged.
        if (IsCompactDateTime(text))
            return DataHoraXml{ParseDateByLayout(text.substr(0, 8) + "T" + text.substr(8, 2) + ":" +
                                                     text.substr(10, 2) + ":" + text.substr(12, 2),
                                                 "YYYY/MM/DD")};
        return DataHoraXml{ParseDateByLayout(text, "YYYY/MM/DD")};
    case K::tcxDataBR:
        return DataHoraXml{ParseDateByLayout(text, "DD/MM/YYYY")};
    case K::tcxDataUSA:
        return DataHoraXml{ParseDateByLayout(text, "MM/DD/YYYY")};
    case K::tcxLogico:
        // An empty text reads false. Otherwise the value is true only when the text equals "true"
        // in any letter case.
        return !text.empty() && NormalizarTextoLogico(text) == "True";
    }
    // Reached only for a kind value outside the listed enumerators, because every case returns.
    throw Exception("Node <" + (node != nullptr ? node->Name() : std::string()) +
                    "> com conteúdo inválido. " + text);
}

std::string LerConteudoAtributo(const TOrvoXmlAttribute *attribute) {
    return attribute != nullptr ? trim(attribute->Content()) : std::string();
}

std::string LerCNPJCPFNo(const TOrvoXmlNode *node) {
    if (node == nullptr)
        return {};
    // The tcxTexto kind always yields a std::string, so this std::get cannot throw. A missing
    // child (Find gives null) reads as the empty text.
    auto read = [&](const char *name) {
        return std::get<std::string>(
            LerCampoTipado(node->Childrens().Find(name), TTipoCampoXml::tcxTexto));
    };
    std::string value = read("CNPJ");
    // CPF is read only when CNPJ is blank. When both are blank, the empty CPF text is returned.
    if (trim(value).empty())
        value = read("CPF");
    return value;
}

std::string LimparTextoXml(bool retirarEspacos, std::string_view texto, bool retirarAcentos,
                           bool substituirQuebrasLinha, std::string_view quebraLinha) {
    // The two functions order their parameters differently: retirarEspacos is the first argument
    // here and the fourth to LimparTexto.
    return LimparTexto(texto, retirarAcentos, false, retirarEspacos, substituirQuebrasLinha,
                       quebraLinha);
}

std::string NormalizarTextoLogico(std::string_view texto) {
    return equalsIgnoreCaseAscii(texto, "true") ? "True" : "False";
}

std::string TipoAmbienteXmlParaCodigo(TOrvoTipoAmbiente value) {
    return BuscarCodigoPorEnumerado<TOrvoTipoAmbiente>(value, kTipoAmbiente);
}

TOrvoTipoAmbiente CodigoParaTipoAmbienteXml(bool &ok, std::string_view codigo) {
    return BuscarEnumeradoPorCodigo<TOrvoTipoAmbiente>(ok, codigo, kTipoAmbiente);
}

} // namespace orvo
