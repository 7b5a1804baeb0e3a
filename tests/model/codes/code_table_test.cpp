/*
 * Checks the lookups behind the code tables. The pair lookups BuscarEnumeradoPorCodigo and
 * BuscarCodigoPorEnumerado ignore case and scan the whole table, keeping the last match. On a miss
 * they fall back to the first entry's member and set ok to false. The exact lookups over
 * member-ordered tables take the first equal entry and raise EOrvoException on a miss, and
 * digitsAfterPrefix derives codes from member names.
 */
#include "model/codes/code_table.h"

#include "code_test_support.h"

#include <gtest/gtest.h>

namespace orvo {

// Outside the unnamed namespace: the name functions ORVO_ENUM declares are
// not all used here.
namespace code_table_test {
ORVO_ENUM(TFruta, frMaca, frPera, frUva, frKiwi)
} // namespace code_table_test

namespace {

using code_table_test::TFruta;

// Repeated texts and values, a first entry that is not ordinal 0, the
// not-informed value and an empty text.
constexpr CodePair<TFruta> kFrutas[] = {
    {TFruta::frPera, "P"}, {TFruta::frMaca, "M"},  {TFruta::frUva, "X"},
    {TFruta::frKiwi, "x"}, {TFruta::frMaca, "MA"}, {static_cast<TFruta>(kValorNaoInformado), ""},
};

// "m" equals "M" when case is ignored but does not equal "MA", so frMaca is found with ok true.
TEST(CodePairEngine, TextToMemberIgnoresCaseAndTheLastMatchWins) {
    bool ok = false;
    EXPECT_EQ(BuscarEnumeradoPorCodigo<TFruta>(ok, "m", kFrutas), TFruta::frMaca);
    EXPECT_TRUE(ok);
    // "X" and "x" both match; the later entry wins whatever the case asked.
    EXPECT_EQ(BuscarEnumeradoPorCodigo<TFruta>(ok, "X", kFrutas), TFruta::frKiwi);
    EXPECT_TRUE(ok);
    // The empty text matches the last entry's empty code and gives the not-informed value, not a
    // fallback.
    EXPECT_EQ(BuscarEnumeradoPorCodigo<TFruta>(ok, "", kFrutas),
              static_cast<TFruta>(kValorNaoInformado));
    EXPECT_TRUE(ok);
}

// No trimming or prefix matching takes place. Spaces, a doubled code and a non-ASCII text all miss
// and give frPera, the first entry's member, with ok false.
TEST(CodePairEngine, UnmatchedTextGivesTheFirstEntrysMember) {
    for (std::string_view text : {"Z", " M", "M ", "PP", "Ma\xC3\xA7\xC3\xA3"})
        expectNotFound(
            [](bool &ok, std::string_view s) {
                return BuscarEnumeradoPorCodigo<TFruta>(ok, s, kFrutas);
            },
            text, TFruta::frPera);
}

// frMaca appears first as "M" and then as "MA", and the later text is returned. A value with no
// entry, such as 9, gives "".
TEST(CodePairEngine, MemberToTextTakesTheLastEntryOfTheMember) {
    EXPECT_EQ(BuscarCodigoPorEnumerado<TFruta>(TFruta::frMaca, kFrutas), "MA");
    EXPECT_EQ(BuscarCodigoPorEnumerado<TFruta>(TFruta::frPera, kFrutas), "P");
    EXPECT_EQ(BuscarCodigoPorEnumerado<TFruta>(static_cast<TFruta>(kValorNaoInformado), kFrutas),
              "");
    EXPECT_EQ(BuscarCodigoPorEnumerado<TFruta>(static_cast<TFruta>(9), kFrutas), "");
}

// "a" matches 3 through "a" and 2 through "A", and the later entry wins, so the result is 2. A
// miss returns the first entry's value, 3.
TEST(CodePairEngine, WorksOverPlainIntegerValues) {
    constexpr CodePair<int> valores[] = {{3, "a"}, {1, "b"}, {2, "A"}};
    bool ok = false;
    EXPECT_EQ(BuscarEnumeradoPorCodigo<int>(ok, "a", valores), 2);
    EXPECT_TRUE(ok);
    EXPECT_EQ(BuscarEnumeradoPorCodigo<int>(ok, "c", valores), 3);
    EXPECT_FALSE(ok);
    EXPECT_EQ(BuscarCodigoPorEnumerado<int>(1, valores), "b");
}

// An empty table has no first entry to fall back on, so the result is frMaca with ok false and no
// entry is read.
TEST(CodePairEngine, EmptyTableNeverReadsOutOfBounds) {
    bool ok = true;
    EXPECT_EQ(BuscarEnumeradoPorCodigo<TFruta>(ok, "M", {}), TFruta::frMaca);
    EXPECT_FALSE(ok);
    EXPECT_EQ(BuscarCodigoPorEnumerado<TFruta>(TFruta::frMaca, {}), "");
}

// Entries are listed in member order, and the static_assert below checks that at compile time.
// Repeated texts such as "2" are allowed.
constexpr std::array<CodePair<TFruta>, 4> kFrutasPorOrdinal = {{
    {TFruta::frMaca, ""},
    {TFruta::frPera, "2"},
    {TFruta::frUva, "3"},
    {TFruta::frKiwi, "2"},
}};
static_assert(codes::coversMembersInOrder(kFrutasPorOrdinal));

// The exact lookup takes the first equal entry, so "2" gives frPera even though frKiwi also has
// "2". TextoPorOrdinal indexes by the member's value and gives "" past the end.
TEST(TableDrivenEngine, ExactMatchFromTheFirstOrdinal) {
    EXPECT_EQ(BuscarEnumeradoPorCodigoExato(std::string_view(""), kFrutasPorOrdinal, "TFruta"),
              TFruta::frMaca);
    EXPECT_EQ(BuscarEnumeradoPorCodigoExato(std::string_view("2"), kFrutasPorOrdinal, "TFruta"),
              TFruta::frPera);
    EXPECT_EQ(TextoPorOrdinal(TFruta::frKiwi, kFrutasPorOrdinal), "2");
    EXPECT_EQ(TextoPorOrdinal(static_cast<TFruta>(200), kFrutasPorOrdinal), "");
}

// The DFe exception is caught first, so a throw of that type fails the test before the base
// handler can take it. The message keeps the text exactly, trailing space included.
TEST(TableDrivenEngine, NoEqualEntryRaisesTheBaseExceptionWithTheText) {
    try {
        BuscarEnumeradoPorCodigoExato(std::string_view("3 "), kFrutasPorOrdinal, "TFruta");
        FAIL() << "no exception";
    } catch (const EOrvoDFeException &) {
        FAIL() << "must be the pack's base exception, not the DFe one";
    } catch (const EOrvoException &e) {
        EXPECT_STREQ(e.what(), "Valor string inválido para TFruta: 3 ");
    }
    // A "%s" in the text is taken as it is, not as a format.
    EXPECT_THROW(
        {
            try {
                BuscarEnumeradoPorCodigoExato(std::string_view("%s%d"), kFrutasPorOrdinal,
                                              "TFruta");
            } catch (const EOrvoException &e) {
                EXPECT_STREQ(e.what(), "Valor string inválido para TFruta: %s%d");
                // The exception is rethrown so that EXPECT_THROW also sees the EOrvoException
                // type.
                throw;
            }
        },
        EOrvoException);
}

// Over a plain list the index is the integer itself. An index of 2 is one past the end, -1 is
// below the start, and both give "".
TEST(TableDrivenEngine, TextoPorOrdinalOverAPlainList) {
    constexpr std::string_view textos[] = {"a", "b"};
    EXPECT_EQ(TextoPorOrdinal(1, textos), "b");
    EXPECT_EQ(TextoPorOrdinal(2, textos), "");
    EXPECT_EQ(TextoPorOrdinal(-1, textos), "");
}

// Only a prefix followed by nothing but digits gives a code. A rest with letters ("Nenhum",
// "is000"), an empty rest or a different prefix each give "".
TEST(GeneratedTables, CodesComeFromTheDigitsOfTheMemberNames) {
    EXPECT_EQ(codes::digitsAfterPrefix("ct200450", "ct"), "200450");
    EXPECT_EQ(codes::digitsAfterPrefix("ctNenhum", "ct"), "");
    EXPECT_EQ(codes::digitsAfterPrefix("cstis000", "cst"), "");
    EXPECT_EQ(codes::digitsAfterPrefix("ct", "ct"), "");
    EXPECT_EQ(codes::digitsAfterPrefix("pis01", "cof"), "");
}

} // namespace
} // namespace orvo
