#pragma once
// Small helpers shared by the source files of the NF-e writer (TNFeW). Not
// part of the public interface.

#include "platform/types/currency.h"
#include "platform/util/strings.h"
#include "serialization/writer/gerador.h"
#include "serialization/writer/valor_campo.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace orvo::nfew {

using enum TpcnTipoCampo;

// Layout version comparisons ("from 3.10" is Versao >= 3.10). A small
// tolerance keeps 3.10 computed in any way on the right side.
inline bool aPartirDe(double versao, double alvo) {
    return versao >= alvo - 1e-9;
}
inline bool abaixoDe(double versao, double alvo) {
    return !aPartirDe(versao, alvo);
}

// A fixed-point amount strictly above zero.
inline bool acimaDeZero(Currency valor) {
    return valor.Raw() > 0;
}
inline bool algumAcimaDeZero(std::initializer_list<Currency> valores) {
    for (Currency v : valores)
        if (acimaDeZero(v))
            return true;
    return false;
}

// The sum of two fixed-point amounts strictly above zero (no overflow: two
// amounts that overflow together share the sign of either).
inline bool somaAcimaDeZero(Currency a, Currency b) {
    std::int64_t soma = 0;
    if (__builtin_add_overflow(a.Raw(), b.Raw(), &soma))
        return a.Raw() > 0;
    return soma > 0;
}

// Empty after removing blanks and control characters at both ends.
inline bool emBranco(std::string_view texto) {
    return trim(texto).empty();
}

// "Número de ocorrências maior que o máximo permitido - Máximo " + limit.
inline std::string MensagemMaximo(int limite) {
    return std::string(ERR_MSG_MAIOR_MAXIMO) + std::to_string(limite);
}

inline ValorCampo Data(TDateTime valor) {
    return ValorCampo::DataHora(valor);
}

// One field through the field writer. Numbers and dates are made of digits,
// signs and separators only, so the text filter cannot change them and is
// skipped; every text kind goes through it.
inline void Campo(TGerador &g, TpcnTipoCampo tipo, std::string_view ID, std::string_view TAG,
                  int min, int max, int ocorrencias, const ValorCampo &valor,
                  std::string_view Descricao) {
    const bool texto = tipo == tcStr || tipo == tcStrOrig || tipo == tcEsp || tipo == tcNumStr;
    g.wCampo(tipo, ID, TAG, min, max, ocorrencias, valor, Descricao, texto);
}

// Opens `grupo xCampo="..."` (obsCont, obsFisco): the name comes from the
// request and is escaped in the XML; the TXT form gets it as held.
void AbrirGrupoObservacao(TGerador &g, std::string_view grupo, const std::string &xCampo,
                          const std::string &idGrupo);

// Alerts on an observation name that is empty or longer than 20 characters
// once trimmed.
void AlertarNomeObservacao(TGerador &g, const std::string &idCampo, std::string_view xCampo);

} // namespace orvo::nfew
