#pragma once
// Helpers for the code-table tests: readable enumeration values in failure
// messages and a check of a whole code-pair table.

#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>

namespace orvo {

template <typename E>
requires std::is_enum_v<E> && requires(E e) {
    enumName(e);
}
std::ostream &operator<<(std::ostream &os, E v) {
    const auto name = enumName(v);
    if (name.empty())
        return os << "value " << static_cast<int>(v);
    return os << name;
}

template <typename E> struct CodeCase {
    E member;
    std::string_view code;
};

// Every case converts both ways: member -> code, and code -> member with ok.
template <typename E, typename ToCode, typename FromCode>
void expectPairs(std::initializer_list<CodeCase<E>> cases, ToCode toCode, FromCode fromCode) {
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string("code \"") + std::string(c.code) + "\"");
        EXPECT_EQ(toCode(c.member), c.code);
        bool ok = false;
        EXPECT_EQ(fromCode(ok, c.code), c.member);
        EXPECT_TRUE(ok);
    }
}

// An unmatched text gives `member` with ok=false.
template <typename E, typename FromCode>
void expectNotFound(FromCode fromCode, std::string_view text, E member) {
    SCOPED_TRACE(std::string("text \"") + std::string(text) + "\"");
    bool ok = true;
    EXPECT_EQ(fromCode(ok, text), member);
    EXPECT_FALSE(ok);
}

} // namespace orvo
