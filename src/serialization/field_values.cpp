/*
 * The text filter is LimparTexto with escaping forced on. The zero-filled text and the 1-based
 * search are computed here. Every key and document check turns its view into a std::string and
 * returns the validation utility's result unchanged.
 */
#include "serialization/field_values.h"

#include "model/validation/access_key.h"
#include "model/validation/document_checks.h"
#include "platform/util/strings.h"
#include "platform/util/xml_text.h"

namespace orvo {

std::string FiltrarTextoXml(bool RetirarEspacos, std::string_view Texto, bool RetirarAcentos,
                            bool SubstituirQuebras, std::string_view QuebraLinha) {
    // Escapar is fixed to true here, and the flag order differs from LimparTexto's: RetirarEspacos
    // comes first.
    return LimparTexto(Texto, RetirarAcentos, true, RetirarEspacos, SubstituirQuebras, QuebraLinha);
}

std::string LimparTexto(std::string_view Texto, bool RetirarAcentos, bool Escapar,
                        bool RetirarEspacos, bool SubstituirQuebras, std::string_view QuebraLinha) {
    std::string texto = RetirarAcentos ? removeAccents(Texto) : std::string(Texto);
    if (Escapar)
        texto = xmlEscape(texto);
    if (RetirarEspacos) {
        std::string colapsado;
        colapsado.reserve(texto.size());
        // A blank is kept only when the last kept character is not a blank, so "a   b" becomes "a
        // b"; a leading run leaves one blank for the final trim.
        for (char c : texto)
            if (!(c == ' ' && !colapsado.empty() && colapsado.back() == ' '))
                colapsado += c;
        texto = std::move(colapsado);
    }
    // The trim here only tests for blank text, so a text of nothing but line breaks is not turned
    // into separators and trims to empty.
    if (SubstituirQuebras && !trim(texto).empty())
        texto = replaceLineBreaks(texto, QuebraLinha);
    // Trimming after the replacement keeps a trailing break that became QuebraLinha: "abc\n" with
    // ";" gives "abc;".
    return trim(texto);
}

std::string InteiroParaTextoComZeros(std::int64_t Valor, int Tamanho) {
    if (Tamanho <= 0)
        return {};
    // Padding with Tamanho zeros makes the text at least Tamanho long, so the start of the substr
    // cannot underflow: (42, 5) gives "0000042", then "00042".
    const std::string texto =
        std::string(static_cast<std::size_t>(Tamanho), '0') + std::to_string(Valor);
    return texto.substr(texto.size() - static_cast<std::size_t>(Tamanho));
}

std::size_t PosicaoAPartirDe(std::string_view SubStr, std::string_view S, std::size_t Inicio) {
    if (SubStr.empty())
        return 0;
    // Inicio 0 and 1 both start at the first character.
    const std::size_t de = Inicio > 1 ? Inicio - 1 : 0;
    if (de >= S.size())
        return 0;
    const std::size_t p = S.find(SubStr, de);
    // Converts back to 1-based: "c" in "abcabc" from 4 starts at index 3, finds index 5 and
    // returns 6.
    return p == std::string_view::npos ? 0 : p + 1;
}

bool CalcularDigitoChave(std::string_view Chave, int &Digito) {
    return DigitoChaveAcesso(std::string(Chave), Digito);
}

bool ConferirChaveAcesso(std::string_view Chave) {
    return ChaveAcessoValida(std::string(Chave));
}

bool ConferirAnoMes(std::string_view AnoMes) {
    return AnoMesValido(std::string(AnoMes));
}

bool ConferirCodigoUF(int Codigo) {
    return CodigoUFValido(Codigo);
}

bool ConferirCNPJ(std::string_view Documento) {
    return CNPJCorreto(std::string(Documento));
}

bool ConferirCPF(std::string_view Documento) {
    return CPFCorreto(std::string(Documento));
}

bool ConferirSoDigitos(std::string_view Texto) {
    return TextoSoDeDigitos(std::string(Texto));
}

std::string ModeloDaChaveAcesso(std::string_view Chave) {
    return ModeloDaChave(std::string(Chave));
}

std::string DocumentoEmitenteDaChave(std::string_view Chave) {
    return CNPJCPFDaChave(std::string(Chave));
}

int SerieDaChaveAcesso(std::string_view Chave) {
    return SerieDaChave(std::string(Chave));
}

int TipoEmissaoDaChaveAcesso(std::string_view Chave) {
    return TipoEmissaoDaChave(std::string(Chave));
}

} // namespace orvo
