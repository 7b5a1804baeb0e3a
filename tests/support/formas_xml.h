#pragma once
// Pieces of the hostile XML shapes the tests and benches build in place: a
// part repeated, a list of attributes or of namespace declarations, parts
// that each bring a name or a short value of their own, siblings each with
// an `xml:id` of its own, the default attributes a document type would add.

#include <charconv>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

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

// Three characters of [0-9A-Za-z], another for each k below 62³.
inline std::string Curto(std::size_t k) {
    static constexpr char kDigitos[] =
        "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    std::string texto(3, '0');
    for (int i = 2; i >= 0; --i) {
        texto[static_cast<std::size_t>(i)] = kDigitos[k % 62];
        k /= 62;
    }
    return texto;
}

// The ways a text can make the parser keep another string for each part:
// a name of an element or an attribute, a prefix, a namespace URI (one
// declaration per sibling), an instruction target, a short text or a short
// attribute value.
enum class FormaDistinta {
    Elementos,
    Atributos,
    Prefixos,
    Namespaces,
    Instrucoes,
    TextosCurtos,
    ValoresCurtos,
};

inline constexpr FormaDistinta kFormasDistintas[] = {
    FormaDistinta::Elementos,     FormaDistinta::Atributos,  FormaDistinta::Prefixos,
    FormaDistinta::Namespaces,    FormaDistinta::Instrucoes, FormaDistinta::TextosCurtos,
    FormaDistinta::ValoresCurtos,
};

inline const char *NomeDaForma(FormaDistinta forma) {
    switch (forma) {
    case FormaDistinta::Elementos:
        return "elementos";
    case FormaDistinta::Atributos:
        return "atributos";
    case FormaDistinta::Prefixos:
        return "prefixos";
    case FormaDistinta::Namespaces:
        return "namespaces";
    case FormaDistinta::Instrucoes:
        return "instrucoes";
    case FormaDistinta::TextosCurtos:
        return "textos_curtos";
    case FormaDistinta::ValoresCurtos:
        return "valores_curtos";
    }
    return "";
}

// Appends the k-th part of `forma` to `texto`: each k brings one string the
// parser keeps that no other part brings (k below 62³). Written as libxml2
// writes it back. Built in place: the tests build millions of parts.
inline void AcrescentaParte(std::string &texto, FormaDistinta forma, std::size_t k) {
    char numero[24];
    const std::string_view n(
        numero,
        static_cast<std::size_t>(std::to_chars(numero, numero + sizeof numero, k).ptr - numero));
    const auto junta = [&texto](std::initializer_list<std::string_view> pedacos) {
        for (const std::string_view p : pedacos)
            texto.append(p);
    };
    switch (forma) {
    case FormaDistinta::Elementos:
        return junta({"<n", n, "/>"});
    case FormaDistinta::Atributos:
        return junta({"<e a", n, "=\"1\"/>"});
    case FormaDistinta::Prefixos:
        return junta({"<p", n, ":e xmlns:p", n, "=\"u\"/>"});
    case FormaDistinta::Namespaces:
        return junta({"<e xmlns=\"urn:", n, "\"/>"});
    case FormaDistinta::Instrucoes:
        return junta({"<?t", n, " x?>"});
    case FormaDistinta::TextosCurtos:
        return junta({"<e>", Curto(k), "</e>"});
    case FormaDistinta::ValoresCurtos:
        return junta({"<e a=\"", Curto(k), "\"/>"});
    }
}

inline std::string ParteDistinta(FormaDistinta forma, std::size_t k) {
    std::string texto;
    AcrescentaParte(texto, forma, k);
    return texto;
}

// <r> and `partes` parts of `forma` inside it; with `distintas` false, the
// first part `partes` times over (one string kept, the same shape).
inline std::string ComPartes(FormaDistinta forma, std::size_t partes, bool distintas = true) {
    if (!distintas)
        return "<r>" + Repetido(ParteDistinta(forma, 0), partes) + "</r>";
    std::string texto = "<r>";
    texto.reserve(partes * ParteDistinta(forma, partes).size() + 8);
    for (std::size_t k = 0; k < partes; ++k)
        AcrescentaParte(texto, forma, k);
    return texto + "</r>";
}

// As many parts of `forma` as make a text of about `bytes`.
inline std::size_t PartesPara(FormaDistinta forma, std::size_t bytes) {
    return bytes / ParteDistinta(forma, 100000).size();
}

// <r> and `partes` siblings `<e NOME="iK"/>`, K from 0. With `xml:id`,
// values libxml2 would register in its table of IDs, one each; with
// `xml:lang`, the same text of values kept nowhere.
inline std::string ComValoresDe(std::string_view atributo, std::size_t partes) {
    std::string texto = "<r>";
    texto.reserve(partes * (atributo.size() + 16) + 8);
    char numero[24];
    for (std::size_t k = 0; k < partes; ++k) {
        const char *fim = std::to_chars(numero, numero + sizeof numero, k).ptr;
        texto.append("<e ").append(atributo).append("=\"i");
        texto.append(numero, static_cast<std::size_t>(fim - numero)).append("\"/>");
    }
    return texto + "</r>";
}

// As many parts of ComValoresDe(atributo, ...) as make a text of about
// `bytes`.
inline std::size_t ValoresPara(std::string_view atributo, std::size_t bytes) {
    return bytes / (atributo.size() + 14);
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
