#pragma once
// The two engines behind every code table.
//
// Code-pair tables: a list of (member, code text) entries searched whole.
//   text -> member: letter case ignored, nothing trimmed, the LAST matching
//     entry wins; no match gives the member of the FIRST entry with ok=false.
//     Never raises.
//   member -> text: the text of the last entry holding the member, the empty
//     text when none does.
//   A table may hold the value 255 ("not informed", outside the members).
//   readCodes(E{}) gives the entries that text -> member searches, for the
//   readers that must tell a host which codes a key takes.
//
// Table-driven tables: one code text per member, indexed by ordinal.
//   member -> text: the entry at the ordinal.
//   text -> member: exact comparison from ordinal 0, the first equal entry
//     wins; no match raises EOrvoException("Valor string inválido para <T>: <s>").

#include "platform/enum_names.h"
#include "platform/exceptions.h"
#include "platform/util/strings.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace orvo {

// The "not informed" value of the code-pair tables that list it.
inline constexpr std::uint8_t kValorNaoInformado = 255;

template <typename E> struct CodePair {
    E value;
    std::string_view code;
};

namespace codes {

template <typename E> constexpr std::size_t memberCount() {
    return enumNames(E{}).size();
}

template <typename E> constexpr auto ordinal(E v) {
    return static_cast<std::underlying_type_t<E>>(v);
}

// A table-driven table lists every member once, in declaration order.
template <typename E, std::size_t N>
constexpr bool coversMembersInOrder(const std::array<CodePair<E>, N> &table) {
    if (N != memberCount<E>())
        return false;
    for (std::size_t i = 0; i < N; ++i)
        if (static_cast<std::size_t>(ordinal(table[i].value)) != i)
            return false;
    return true;
}

// Code table generated from the member names: each member named <prefix><digits>
// has the digits as its code; a member whose name does not follow that pattern
// (the "none" member) has the empty code. In declaration order.
constexpr std::string_view digitsAfterPrefix(std::string_view name, std::string_view prefix) {
    if (name.substr(0, prefix.size()) != prefix || name.size() == prefix.size())
        return {};
    const auto rest = name.substr(prefix.size());
    for (char c : rest)
        if (c < '0' || c > '9')
            return {};
    return rest;
}

template <typename E> constexpr auto codesFromNames(std::string_view prefix) {
    std::array<CodePair<E>, memberCount<E>()> table{};
    const auto names = enumNames(E{});
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = {static_cast<E>(i), digitsAfterPrefix(names[i], prefix)};
    return table;
}

// Exactly the first `emptyOnes` members have the empty code, the rest a code.
template <typename E, std::size_t N>
constexpr bool onlyLeadingCodesEmpty(const std::array<CodePair<E>, N> &table,
                                     std::size_t emptyOnes) {
    for (std::size_t i = 0; i < N; ++i)
        if (table[i].code.empty() != (i < emptyOnes))
            return false;
    return true;
}

// One code-pair column of a table with several columns.
template <typename Row, std::size_t N, typename E>
constexpr std::array<CodePair<E>, N> column(const Row (&rows)[N], E Row::*member,
                                            std::string_view Row::*code) {
    std::array<CodePair<E>, N> out{};
    for (std::size_t i = 0; i < N; ++i)
        out[i] = {rows[i].*member, rows[i].*code};
    return out;
}

// Enumeration member by name, letter case ignored.
template <typename E> bool enumFromNameIgnoreCase(std::string_view s, E &out) {
    const auto names = enumNames(E{});
    for (std::size_t i = 0; i < names.size(); ++i)
        if (equalsIgnoreCaseAscii(names[i], s)) {
            out = static_cast<E>(i);
            return true;
        }
    return false;
}

std::string invalidValueMessage(std::string_view typeName, std::string_view s);

} // namespace codes

// Code-pair text -> member.
template <typename E>
E BuscarEnumeradoPorCodigo(bool &ok, std::string_view s, std::span<const CodePair<E>> table) {
    const CodePair<E> *found = nullptr;
    for (const auto &entry : table)
        if (equalsIgnoreCaseAscii(entry.code, s))
            found = &entry;
    ok = found != nullptr;
    if (found)
        return found->value;
    return table.empty() ? E{} : table.front().value;
}

// Code-pair member -> text.
template <typename E>
std::string BuscarCodigoPorEnumerado(E value, std::span<const CodePair<E>> table) {
    std::string_view result;
    for (const auto &entry : table)
        if (entry.value == value)
            result = entry.code;
    return std::string(result);
}

// Table-driven member -> text: the text at the ordinal (empty outside the table).
std::string TextoPorOrdinal(int ordinal, std::span<const std::string_view> texts);

template <typename E, std::size_t N>
std::string TextoPorOrdinal(E value, const std::array<CodePair<E>, N> &table) {
    const auto i = static_cast<std::size_t>(codes::ordinal(value));
    return i < N ? std::string(table[i].code) : std::string();
}

// Table-driven text -> member: exact match, first equal entry, raises otherwise.
template <typename E, std::size_t N>
E BuscarEnumeradoPorCodigoExato(std::string_view s, const std::array<CodePair<E>, N> &table,
                                std::string_view typeName) {
    for (const auto &entry : table)
        if (entry.code == s)
            return entry.value;
    throw EOrvoException(codes::invalidValueMessage(typeName, s));
}

} // namespace orvo

// Defines the pair of conversions of a code-pair table.
#define ORVO_CODE_PAIR_TO_TEXT(E, ParaCodigo, table)                                               \
    std::string ParaCodigo(E v) {                                                                  \
        return ::orvo::BuscarCodigoPorEnumerado<E>(v, table);                                      \
    }
#define ORVO_CODE_PAIR_FROM_TEXT(E, CodigoPara, table)                                             \
    E CodigoPara(bool &ok, std::string_view s) {                                                   \
        return ::orvo::BuscarEnumeradoPorCodigo<E>(ok, s, table);                                  \
    }                                                                                              \
    std::span<const ::orvo::CodePair<E>> readCodes(E) {                                            \
        return table;                                                                              \
    }
#define ORVO_CODE_PAIR(E, ParaCodigo, CodigoPara, table)                                           \
    ORVO_CODE_PAIR_TO_TEXT(E, ParaCodigo, table)                                                   \
    ORVO_CODE_PAIR_FROM_TEXT(E, CodigoPara, table)

// Defines the pair of conversions of a table-driven table; the table must list
// every member in declaration order.
#define ORVO_CODE_TABLE(E, ParaCodigo, CodigoPara, table)                                          \
    static_assert(::orvo::codes::coversMembersInOrder(table), #E ": one entry per member");        \
    std::string ParaCodigo(E v) {                                                                  \
        return ::orvo::TextoPorOrdinal(v, table);                                                  \
    }                                                                                              \
    E CodigoPara(std::string_view s) {                                                             \
        return ::orvo::BuscarEnumeradoPorCodigoExato(s, table, #E);                                \
    }
