#pragma once
// Pieces of the hostile XML shapes the tests and benches build in place: a
// part repeated, a list of attributes or of namespace declarations, the
// default attributes a document type would add.

#include <cstddef>
#include <string>

namespace orvo::testing {

// `parte`, `vezes` times over.
inline std::string Repetido(const std::string &parte, std::size_t vezes) {
    std::string texto;
    texto.reserve(parte.size() * vezes);
    for (std::size_t i = 0; i < vezes; ++i)
        texto += parte;
    return texto;
}

// ` aK='K'` for K from 0, `n` times: the attributes of one start tag.
inline std::string Atributos(int n) {
    std::string texto;
    for (int i = 0; i < n; ++i)
        texto += " a" + std::to_string(i) + "='" + std::to_string(i) + "'";
    return texto;
}

// ` xmlns:pK="u"` for K from `de` on, `n` times: namespace declarations of
// one start tag.
inline std::string Declaracoes(int n, int de = 0) {
    std::string texto;
    for (int i = de; i < de + n; ++i)
        texto += " xmlns:p" + std::to_string(i) + "=\"u\"";
    return texto;
}

// `n` default attributes of <x> (`<!ATTLIST x aK CDATA "K">`), for the
// internal subset of a document type.
inline std::string PadroesDeAtributo(int n) {
    std::string texto;
    for (int i = 0; i < n; ++i)
        texto += "<!ATTLIST x a" + std::to_string(i) + " CDATA \"" + std::to_string(i) + "\">";
    return texto;
}

} // namespace orvo::testing
