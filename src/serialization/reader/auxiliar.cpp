/*
 * Text helpers for the reader. They filter text for XML, pad integers with zeros, search for
 * substrings by 1-based position, and check CNPJ, CPF and digit strings through the validation and
 * string utilities.
 */
#include "serialization/reader/auxiliar.h"

#include "model/validation/validador.h"
#include "platform/util/strings.h"
#include "platform/util/xml_text.h"

namespace orvo {

std::string FiltrarTextoXml(bool RetirarEspacos, std::string_view Texto, bool RetirarAcentos,
                            bool SubstituirQuebras, std::string_view QuebraLinha) {
    // Accents go before escaping, runs of spaces collapse after it, and line breaks are replaced
    // only when trimmed text remains. The result is always trimmed.
    std::string texto = RetirarAcentos ? removeAccents(Texto) : std::string(Texto);
    texto = xmlEscape(texto);
    if (RetirarEspacos) {
        std::string colapsado;
        colapsado.reserve(texto.size());
        for (char c : texto)
            if (!(c == ' ' && !colapsado.empty() && colapsado.back() == ' '))
                colapsado += c;
        texto = std::move(colapsado);
    }
    if (SubstituirQuebras && !trim(texto).empty())
        texto = replaceLineBreaks(texto, QuebraLinha);
    return trim(texto);
}

// Keeps the last Tamanho characters after Tamanho zeros. Example: 42 with 5 gives "00042", 123456
// with 3 gives "456", and -7 with 4 gives "00-7".
std::string InteiroParaTextoComZeros(int Valor, int Tamanho) {
    if (Tamanho <= 0)
        return {};
    const std::string texto =
        std::string(static_cast<std::size_t>(Tamanho), '0') + std::to_string(Valor);
    return texto.substr(texto.size() - static_cast<std::size_t>(Tamanho));
}

// Both the result and Inicio are 1-based, with an Inicio of 0 read as 1. An empty SubStr, or an
// Inicio past the end, gives 0, the same as absent.
std::size_t PosicaoAPartirDe(std::string_view SubStr, std::string_view S, std::size_t Inicio) {
    if (SubStr.empty())
        return 0;
    const std::size_t de = Inicio > 1 ? Inicio - 1 : 0;
    if (de >= S.size())
        return 0;
    const std::size_t p = S.find(SubStr, de);
    return p == std::string_view::npos ? 0 : p + 1;
}

bool ConferirCNPJ(std::string_view Documento) {
    // True exactly when the validator returns no message.
    return MensagemValidacaoCNPJ(std::string(Documento)).empty();
}

bool ConferirCPF(std::string_view Documento) {
    return MensagemValidacaoCPF(std::string(Documento)).empty();
}

bool ConferirSoDigitos(std::string_view Texto) {
    return isDigitsOnly(Texto);
}

} // namespace orvo
