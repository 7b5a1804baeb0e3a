/*
 * Checks the text helpers the reader relies on: filtering text for XML, zero-padded integers,
 * 1-based search from a position, and the CNPJ, CPF and digits-only checks.
 */
#include "serialization/reader/auxiliar.h"

#include <gtest/gtest.h>

namespace orvo {
namespace {

// Fields follow the argument order of FiltrarTextoXml; the cases show spaces collapsed and trimmed
// when asked, &, <, >, quotes and apostrophes escaped as entities, each CRLF, CR or LF replaced by
// the given text only when line breaks are on, and accents stripped only on request.
TEST(FiltrarTextoXml, StepsInOrder) {
    struct Caso {
        bool espacos;
        const char *texto;
        bool acentos;
        bool quebras;
        const char *quebra;
        const char *esperado;
    } casos[] = {
        {true, "a   b", false, false, "", "a b"},
        {false, "a   b", false, false, "", "a   b"},
        {false, "a&b", false, false, "", "a&amp;b"},
        {false, "<\"x\" 'y'>", false, false, "", "&lt;&quot;x&quot; &#39;y&#39;&gt;"},
        {false, "a\r\nb", false, true, ";", "a;b"},
        {false, "a\rb\nc", false, true, ";", "a;b;c"},
        {false, "a\r\nb", false, true, "", "ab"},
        {false, "a\r\nb", false, true, "\n", "a\nb"},
        {false, "a\r\nb", false, false, ";", "a\r\nb"},
        {false, "Ação", true, false, "", "Acao"},
        {false, "Ação", false, false, "", "Ação"},
        {false, "Ação ™ 中", false, false, "", "Ação ™ 中"}, // nothing lost
        {true, "  x  ", false, false, "", "x"},
        {false, "\t x \r\n", false, true, ";", "x ;"},
        {true, "Pão  &  Cia\r\n", true, true, ";", "Pao &amp; Cia;"},
    };
    for (const auto &c : casos)
        EXPECT_EQ(FiltrarTextoXml(c.espacos, c.texto, c.acentos, c.quebras, c.quebra), c.esperado)
            << c.texto;
}

// The result always has the requested width: short numbers are left-padded with zeros, long ones
// keep their last digits (12345 at 3 gives 345), the minus sign counts as a character, and width 0
// gives empty.
TEST(InteiroParaTextoComZeros, KeepsTheLastDigits) {
    EXPECT_EQ(InteiroParaTextoComZeros(7, 3), "007");
    EXPECT_EQ(InteiroParaTextoComZeros(12345, 3), "345");
    EXPECT_EQ(InteiroParaTextoComZeros(-5, 3), "0-5");
    EXPECT_EQ(InteiroParaTextoComZeros(123, 15), "000000000000123");
    EXPECT_EQ(InteiroParaTextoComZeros(1, 0), "");
}

// Positions are 1-based with 0 for not found: "ab" from 1 is at 1, from 2 the next is at 4, and a
// start past the last match or an empty pattern gives 0.
TEST(PosicaoAPartirDe, SearchesFromAPosition) {
    EXPECT_EQ(PosicaoAPartirDe("ab", "abcab", 1), 1u);
    EXPECT_EQ(PosicaoAPartirDe("ab", "abcab", 2), 4u);
    EXPECT_EQ(PosicaoAPartirDe("ab", "abcab", 5), 0u);
    EXPECT_EQ(PosicaoAPartirDe("ab", "abcab", 99), 0u);
    EXPECT_EQ(PosicaoAPartirDe("", "abcab", 1), 0u);
}

// Punctuation is ignored, a changed final check digit fails, and empty text is never valid.
TEST(ConferirDocumentos, CnpjCpfAndDigits) {
    EXPECT_TRUE(ConferirCNPJ("11.222.333/0001-81"));
    EXPECT_TRUE(ConferirCNPJ("11222333000181"));
    EXPECT_FALSE(ConferirCNPJ("11222333000182"));
    EXPECT_FALSE(ConferirCNPJ(""));
    EXPECT_TRUE(ConferirCPF("111.444.777-35"));
    EXPECT_FALSE(ConferirCPF("11144477736"));
    EXPECT_TRUE(ConferirSoDigitos("0123"));
    EXPECT_FALSE(ConferirSoDigitos("12a4"));
    EXPECT_FALSE(ConferirSoDigitos(""));
}

} // namespace
} // namespace orvo
