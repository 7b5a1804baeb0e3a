/*
 * Checks the format and check-digit rules used when validating documents. The checks that depend
 * on the date take a FixedClock set to 2025-03-01, so the accepted two-digit years stay fixed from
 * run to run. Most of the other checks are pure functions, tested with a valid value next to one
 * with a single character changed. The last test covers the thin wrappers for CNPJ, CPF, GTIN and
 * state registration.
 */
#include "model/validation/document_checks.h"

#include "platform/types/clock.h"
#include "platform/types/datetime.h"

#include <gtest/gtest.h>

namespace orvo {
namespace {

// ---------------------------------------------------------------------------
// Format checks

TEST(FormatChecks, ExportRegistration) {
    const FixedClock relogio(EncodeDate(2025, 3, 1));
    EXPECT_TRUE(NumeroREValido("", relogio));
    EXPECT_TRUE(NumeroREValido("000000000000", relogio));
    // Relative to 2025, the years 24, 25 and 26 are accepted, while 23 and 27 are rejected below.
    EXPECT_TRUE(NumeroREValido("250000000001", relogio));
    EXPECT_TRUE(NumeroREValido("240000000999", relogio));
    EXPECT_TRUE(NumeroREValido("260000000010", relogio));
    EXPECT_FALSE(NumeroREValido("250000000000", relogio)); // sequence 000
    EXPECT_FALSE(NumeroREValido("230000000001", relogio)); // two years back
    EXPECT_FALSE(NumeroREValido("270000000001", relogio));
    // Exactly twelve characters, all digits, are required.
    EXPECT_FALSE(NumeroREValido("25000000001", relogio));
    EXPECT_FALSE(NumeroREValido("25000000000A", relogio));
}

TEST(FormatChecks, DrawbackAct) {
    const FixedClock relogio(EncodeDate(2025, 3, 1));
    EXPECT_TRUE(AtoDrawbackValido("251234568", relogio));
    // The dash is ignored before the nine digits are checked, and the last digit is the check
    // digit.
    EXPECT_TRUE(AtoDrawbackValido("2512345-68", relogio));
    EXPECT_TRUE(AtoDrawbackValido("20251234568", relogio)); // 11 digits: positions 3-11
    // Two years back (23) is still accepted, but three years either way (22 or 28) is not.
    EXPECT_TRUE(AtoDrawbackValido("230000010", relogio));
    EXPECT_FALSE(AtoDrawbackValido("251234567", relogio));  // check digit
    EXPECT_FALSE(AtoDrawbackValido("220000018", relogio));  // three years back
    EXPECT_FALSE(AtoDrawbackValido("280000014", relogio));  // three years ahead
    EXPECT_FALSE(AtoDrawbackValido("2512345680", relogio)); // 10 digits
    EXPECT_FALSE(AtoDrawbackValido("", relogio));
}

TEST(FormatChecks, RecopiAndNve) {
    EXPECT_TRUE(NumeroRECOPIValido("12345678901234567837"));
    // The dots are removed before the twenty digits are checked.
    EXPECT_TRUE(NumeroRECOPIValido("1234.5678.9012.3456.7837"));
    // A change in either of the last two digits makes the number fail.
    EXPECT_FALSE(NumeroRECOPIValido("12345678901234567847"));
    EXPECT_FALSE(NumeroRECOPIValido("12345678901234567838"));
    EXPECT_FALSE(NumeroRECOPIValido("1234567890123456783"));

    // Two letters in either case followed by four digits, and exactly six characters.
    EXPECT_TRUE(CodigoNVEValido("AA0001"));
    EXPECT_TRUE(CodigoNVEValido("zb1234"));
    EXPECT_FALSE(CodigoNVEValido("A10001"));
    EXPECT_FALSE(CodigoNVEValido("AA001"));
    EXPECT_FALSE(CodigoNVEValido("AA00012"));
    EXPECT_FALSE(CodigoNVEValido("AA000A"));
}

TEST(FormatChecks, ServiceListItem) {
    // The items come from a fixed list with gaps: 713 is in and 714 is not, and 1706 and 1708 are
    // in while 1707 is not.
    for (int item : {101, 713, 1401, 1706, 1708, 4001})
        EXPECT_TRUE(ItemListaServicoValido(item)) << item;
    for (int item : {714, 715, 1301, 1707, 100, 0, 4002})
        EXPECT_FALSE(ItemListaServicoValido(item)) << item;
}

TEST(FormatChecks, CountryCode) {
    // There are three results: 1 means listed, 0 means the check digit is right but the code is
    // not listed, and -1 means the check digit is wrong.
    EXPECT_EQ(SituacaoCodigoPais(1058), 1);
    EXPECT_EQ(SituacaoCodigoPais(132), 1); // zero-padded to 0132
    EXPECT_EQ(SituacaoCodigoPais(8958), 1);
    EXPECT_EQ(SituacaoCodigoPais(1236), 0);  // not listed, digit right
    EXPECT_EQ(SituacaoCodigoPais(1120), 0);  // remainder 0, digit 0
    EXPECT_EQ(SituacaoCodigoPais(1235), -1); // digit wrong
}

TEST(FormatChecks, StateCodesAndAbbreviations) {
    // The accepted codes include 90 and 91 as well as the usual state codes.
    for (int uf : {11, 12, 13, 14, 15, 16, 17, 21, 22, 23, 24, 25, 26, 27, 28,
                   29, 31, 32, 33, 35, 41, 42, 43, 50, 51, 52, 53, 90, 91})
        EXPECT_TRUE(CodigoUFValido(uf)) << uf;
    for (int uf : {0, 10, 18, 34, 99})
        EXPECT_FALSE(CodigoUFValido(uf)) << uf;

    // Only upper-case abbreviations are accepted, "EX" is accepted, and "AC.AL" fails, so the
    // check does not search inside a longer string.
    EXPECT_TRUE(SiglaUFValida("SP"));
    EXPECT_TRUE(SiglaUFValida("EX"));
    EXPECT_FALSE(SiglaUFValida("sp"));
    EXPECT_FALSE(SiglaUFValida(""));
    EXPECT_FALSE(SiglaUFValida("XX"));
    EXPECT_FALSE(SiglaUFValida("AC.AL"));
}

TEST(FormatChecks, MunicipalityCode) {
    for (int codigo : {9999999, 3550308, 3304557, 5300108, 4314902, 2201919, 2202251, 2201988,
                       2611533, 3117836, 3152131, 4305871, 5203939, 5203962})
        EXPECT_TRUE(CodigoMunicipioValido(codigo)) << codigo;
    // Seven digits are required, and changing the last digit of a valid code makes it fail.
    for (int codigo : {3550307, 4305872, 2201910, 3500000, 355030, 35503080, 1000000, 0})
        EXPECT_FALSE(CodigoMunicipioValido(codigo)) << codigo;
}

TEST(FormatChecks, YearMonthModelAndSuframa) {
    // Year and month as YYMM, with the month from 01 to 12.
    EXPECT_TRUE(AnoMesValido("2412"));
    EXPECT_TRUE(AnoMesValido("2401"));
    EXPECT_FALSE(AnoMesValido("2413"));
    EXPECT_FALSE(AnoMesValido("2400"));
    EXPECT_FALSE(AnoMesValido("241"));
    EXPECT_FALSE(AnoMesValido("24a1"));

    EXPECT_TRUE(ModeloNFReferenciadaPermitido(1, 3.10));
    // Model 2 is allowed only from layout version 4.00 onward.
    EXPECT_FALSE(ModeloNFReferenciadaPermitido(2, 3.10));
    EXPECT_TRUE(ModeloNFReferenciadaPermitido(2, 4.00));
    EXPECT_FALSE(ModeloNFReferenciadaPermitido(3, 4.00));

    EXPECT_TRUE(InscricaoSUFRAMAValida("100040101"));
    EXPECT_TRUE(InscricaoSUFRAMAValida("10.0040.101"));
    EXPECT_TRUE(InscricaoSUFRAMAValida("2000000049")); // digits after the ninth not looked at
    EXPECT_FALSE(InscricaoSUFRAMAValida("100040102"));
    EXPECT_FALSE(InscricaoSUFRAMAValida("10004010"));

    EXPECT_TRUE(TextoSoDeDigitos("0123"));
    // An empty text does not count as all digits.
    EXPECT_FALSE(TextoSoDeDigitos(""));
    EXPECT_FALSE(TextoSoDeDigitos("12 3"));
}

TEST(FormatChecks, DocumentWrappers) {
    EXPECT_TRUE(CNPJCorreto("11.222.333/0001-81"));
    EXPECT_FALSE(CNPJCorreto("11.222.333/0001-82"));
    EXPECT_TRUE(CPFCorreto("111.444.777-35"));
    EXPECT_FALSE(CPFCorreto("111.444.777-36"));
    // The combined check accepts an alphanumeric CNPJ with punctuation.
    EXPECT_TRUE(CNPJouCPFCorreto("12.ABC.345/01DE-35"));
    EXPECT_TRUE(CNPJouCPFCorreto("111.444.777-35"));
    EXPECT_FALSE(CNPJouCPFCorreto("11144477736"));
    EXPECT_TRUE(GTINCorreto("7891000315507"));
    EXPECT_FALSE(GTINCorreto("7891000315508"));
    EXPECT_TRUE(PrefixoGTINCorreto("7891000315507"));
    EXPECT_FALSE(PrefixoGTINCorreto("14000003"));
    EXPECT_TRUE(IECorreta("110.042.490.114", "SP"));
    // The word "ISENTO" passes for any state.
    EXPECT_TRUE(IECorreta("ISENTO", "MG"));
    EXPECT_FALSE(IECorreta("110042490115", "SP"));
}

} // namespace
} // namespace orvo
