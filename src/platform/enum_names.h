#pragma once
// Enumerations whose member names are used as data. One list gives both the
// enum class and its name table, so the two can never drift apart:
//
//     ORVO_ENUM(TSchemaDFe, schresNFe, schresEvento, schprocNFe)
//
// declares `enum class TSchemaDFe : std::uint8_t` with those members in that
// order (ordinal = position), `enumNames(TSchemaDFe{})` (every name, in order),
// `enumName(x)` (the member's name) and `enumFromName(name, out)`.
// Members must not carry explicit values.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace orvo::enums {

constexpr std::size_t countMembers(std::string_view list) {
    std::size_t n = 1;
    for (char c : list)
        if (c == ',')
            ++n;
    return n;
}

constexpr std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\n' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\n' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

template <std::size_t N>
constexpr std::array<std::string_view, N> splitMembers(std::string_view list) {
    std::array<std::string_view, N> names{};
    std::size_t i = 0;
    while (i < N) {
        const auto comma = list.find(',');
        names[i++] = trimmed(list.substr(0, comma));
        if (comma == std::string_view::npos)
            break;
        list.remove_prefix(comma + 1);
    }
    return names;
}

} // namespace orvo::enums

#define ORVO_ENUM(Name, ...)                                                                       \
    enum class Name : std::uint8_t { __VA_ARGS__ };                                                \
    inline constexpr auto Name##_Names =                                                           \
        ::orvo::enums::splitMembers<::orvo::enums::countMembers(#__VA_ARGS__)>(#__VA_ARGS__);      \
    static_assert(Name##_Names.size() <= 256, "too many members for one byte");                    \
    constexpr std::span<const std::string_view> enumNames(Name) {                                  \
        return Name##_Names;                                                                       \
    }                                                                                              \
    constexpr std::string_view enumName(Name v) {                                                  \
        const auto i = static_cast<std::size_t>(v);                                                \
        return i < Name##_Names.size() ? Name##_Names[i] : std::string_view{};                     \
    }                                                                                              \
    constexpr bool enumFromName(std::string_view s, Name &out) {                                   \
        for (std::size_t i = 0; i < Name##_Names.size(); ++i)                                      \
            if (Name##_Names[i] == s) {                                                            \
                out = static_cast<Name>(i);                                                        \
                return true;                                                                       \
            }                                                                                      \
        return false;                                                                              \
    }
