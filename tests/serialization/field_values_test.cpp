/*
 * Unit tests for the text and document helpers the writers use. They cover the cleanup flags of
 * FiltrarTextoXml, zero-padded integers and a 1-based substring search. They also cover CNPJ, CPF,
 * digit and access-key checks, along with the parts read out of a key.
 */
#include "serialization/field_values.h"

#include <gtest/gtest.h>

namespace orvo {
namespace {

TEST(FiltrarTextoXml, StepsInOrder) {
    // Fields follow the argument order of FiltrarTextoXml: spaces flag, text, accents flag, breaks
    // flag, replacement text.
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
    // The rows show that \r\n counts as one break while a lone \r or \n each count, and that an
    // empty replacement deletes breaks. Escaping covers & < > " and ' whatever the flags, and the
    // ends are trimmed even with the spaces flag off (\t x \r\n gives x ;).
    for (const auto &c : casos)
        EXPECT_EQ(FiltrarTextoXml(c.espacos, c.texto, c.acentos, c.quebras, c.quebra), c.esperado)
            << c.texto;
}

// When the number is wider than the width only the rightmost digits stay: 12345 at width 3 gives
// 345, and width 0 gives empty.
TEST(InteiroParaTextoComZeros, KeepsTheLastDigits) {
    EXPECT_EQ(InteiroParaTextoComZeros(7, 3), "007");
    EXPECT_EQ(InteiroParaTextoComZeros(12345, 3), "345");
    EXPECT_EQ(InteiroParaTextoComZeros(-5, 3), "0-5");
    EXPECT_EQ(InteiroParaTextoComZeros(123, 15), "000000000000123");
    EXPECT_EQ(InteiroParaTextoComZeros(1, 0), "");
}

// Values beyond 2^31 must survive intact at width 15, so the conversion has to work on 64-bit
// integers.
TEST(InteiroParaTextoComZeros, FifteenDigitNumbersPastThirtyTwoBits) {
    EXPECT_EQ(InteiroParaTextoComZeros(2147483648LL, 15), "000002147483648");
    EXPECT_EQ(InteiroParaTextoComZeros(3000000000LL, 15), "000003000000000");
    EXPECT_EQ(InteiroParaTextoComZeros(999999999999999LL, 15), "999999999999999");
}

// Positions are 1-based and 0 means not found: from 2 the next ab in abcab is at 4, from 5 only b
// remains, and an empty needle finds nothing.
TEST(PosicaoAPartirDe, SearchesFromAPosition) {
    EXPECT_EQ(PosicaoAPartirDe("ab", "abcab", 1), 1u);
    EXPECT_EQ(PosicaoAPartirDe("ab", "abcab", 2), 4u);
    EXPECT_EQ(PosicaoAPartirDe("ab", "abcab", 5), 0u);
    EXPECT_EQ(PosicaoAPartirDe("ab", "abcab", 99), 0u);
    EXPECT_EQ(PosicaoAPartirDe("", "abcab", 1), 0u);
}

// Punctuated and bare forms are both accepted, while changing the last check digit (81 to 82, 35
// to 36) fails; empty input is never valid.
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

namespace orvo {
namespace {

// Spaces between groups are ignored; besides length and check digit, the key's state code,
// year-month and issuer CNPJ are checked, as the row notes mark.
TEST(ConferirChaveAcesso, WholeKeyCheck) {
    const struct {
        const char *chave;
        bool valida;
    } casos[] = {
        {"35240511222333000181550010000012341000012343", true},
        {"3524 0511 2223 3300 0181 5500 1000 0012 3410 0001 2343", true},
        {"91240511222333000181550010000012341000012342", true},   // state code 91
        {"3524051122233300018155001000001234100001234", false},   // 43 digits
        {"352405112223330001815500100000123410000123430", false}, // 45 digits
        {"35240511222333000181550010000012341000012344", false},  // check digit
        {"00240511222333000181550010000012341000012348", false},  // state code 00
        {"35241311222333000181550010000012341000012349", false},  // month 13
        {"35240511222333000182550010000012341000012345", false},  // issuer CNPJ
        {"35240500011144477735559200000012341000012344", true},   // CPF issuer, series 920
        {"", false},
    };
    for (const auto &c : casos)
        EXPECT_EQ(ConferirChaveAcesso(c.chave), c.valida) << c.chave;
}

// CalcularDigitoChave accepts exactly 43 digits and refuses 42 or 44; for the key body it gives 3,
// the last digit of the valid key above.
TEST(ConferirChaveAcesso, SmallerChecksAndKeyParts) {
    int digito = -1;
    EXPECT_TRUE(CalcularDigitoChave("3524051122233300018155001000001234100001234", digito));
    EXPECT_EQ(digito, 3);
    EXPECT_FALSE(CalcularDigitoChave("352405112223330001815500100000123410000123", digito));
    EXPECT_FALSE(CalcularDigitoChave("35240511222333000181550010000012341000012343", digito));

    // 2412 is a valid year-month, while month 13 and month 00 fail.
    EXPECT_TRUE(ConferirAnoMes("2412"));
    EXPECT_FALSE(ConferirAnoMes("2413"));
    EXPECT_FALSE(ConferirAnoMes("2400"));
    EXPECT_TRUE(ConferirCodigoUF(91));
    EXPECT_FALSE(ConferirCodigoUF(10));

    const char *chave = "35240511222333000181550010000012341000012343";
    EXPECT_EQ(ModeloDaChaveAcesso(chave), "55");
    EXPECT_EQ(DocumentoEmitenteDaChave(chave), "11222333000181");
    EXPECT_EQ(SerieDaChaveAcesso(chave), 1);
    EXPECT_EQ(TipoEmissaoDaChaveAcesso(chave), 1);
    // A CPF issuer comes back as its 11 digits, without the leading zeros that pad it to 14 inside
    // the key.
    EXPECT_EQ(DocumentoEmitenteDaChave("35240500011144477735559200000012341000012344"),
              "11144477735");
}

} // namespace
} // namespace orvo
