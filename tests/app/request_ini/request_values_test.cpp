/*
 * Checks the request-value readers against fixed texts and small INI contents built in memory with
 * ProfileFile::FromBytes. The free text helpers are called directly. RequestValues is read over a
 * section with a FixedClock, so every date or time fallback compares against one known instant.
 * Empty or absent keys fall back to the caller's default, while a number that is present but
 * malformed raises EConvertError with a message that names the section and key.
 */
#include "app/request_ini/request_values.h"

#include "platform/exceptions.h"

#include <gtest/gtest.h>

#include <optional>

namespace orvo {
namespace {

// Dates are day/month/year with an optional hh:mm or hh:mm:ss, and single-digit day and month are
// accepted ("5/3/2019" is 5 March). Year-first order, an impossible day such as 31 February and a
// bare time all give nullopt rather than any date.
TEST(RequestValueTexts, ShortDatesAndTimes) {
    EXPECT_EQ(requestShortDateTime("05/03/2019"), EncodeDate(2019, 3, 5));
    EXPECT_EQ(requestShortDateTime("5/3/2019 14:07"), EncodeDateTime(2019, 3, 5, 14, 7, 0));
    EXPECT_EQ(requestShortDateTime("05/03/2019 14:07:09"), EncodeDateTime(2019, 3, 5, 14, 7, 9));
    EXPECT_EQ(requestShortDateTime("2019-03-05"), std::nullopt);
    EXPECT_EQ(requestShortDateTime("31/02/2019"), std::nullopt);
    EXPECT_EQ(requestShortDateTime("14:07"), std::nullopt);
    // requestTime needs a colon between hours and minutes, so "1430" is refused, and an hour of 25
    // is out of range.
    EXPECT_EQ(requestTime("14:30"), EncodeTime(14, 30, 0));
    EXPECT_EQ(requestTime("14:30:15"), EncodeTime(14, 30, 15));
    EXPECT_EQ(requestTime("25:00"), std::nullopt);
    EXPECT_EQ(requestTime("1430"), std::nullopt);
}

// DataIni takes year, month and day with either '-' or '/' between the fields and ignores whatever
// follows the tenth character, so the time and offset in the second case are dropped.
TEST(RequestValueTexts, DataIniUsesOnlyTheDateCharacters) {
    EXPECT_EQ(DataIni("2024-03-15"), EncodeDate(2024, 3, 15));
    EXPECT_EQ(DataIni("2024/03/15T10:20:30-03:00"), EncodeDate(2024, 3, 15));
    // Each bad text must raise EConvertError and never return a date. The empty string, an
    // unpadded month, day-first order, 30 February, month 13 and letters all fail with the same
    // quoted message.
    for (const char *bad :
         {"", "2024-3-15", "15/03/2024", "2024-02-30", "2024-13-01", "abcd-ef-gh"}) {
        try {
            DataIni(bad);
            ADD_FAILURE() << bad << " should not be a date";
        } catch (const EConvertError &e) {
            EXPECT_EQ(std::string(e.what()), std::string("'") + bad + "' não é uma data válida");
        }
    }
    // DataHoraIni joins the date it reads to the clock's time of day. The clock's 800 milliseconds
    // are not carried over, so the result ends at 13:45:59.
    const FixedClock clock(EncodeDateTime(2020, 1, 2, 13, 45, 59, 800));
    EXPECT_EQ(DataHoraIni("2024-03-15", clock), EncodeDateTime(2024, 3, 15, 13, 45, 59));
}

TEST(RequestValueTexts, TextHelpers) {
    // LimparDocumento drops spaces and punctuation but keeps letters and digits, as "ABC1234"
    // shows.
    EXPECT_EQ(LimparDocumento("  11.222.333/0001-81 "), "11222333000181");
    EXPECT_EQ(LimparDocumento("ABC-1234"), "ABC1234");
    // Leading spaces are removed and inner runs shrink to one space, but a trailing run is kept as
    // a single space. Non-ASCII text passes unchanged.
    EXPECT_EQ(CompactarEspacos("   Parafuso   sextavado  M8 "), "Parafuso sextavado M8 ");
    EXPECT_EQ(CompactarEspacos("Óleo"), "Óleo");
    EXPECT_EQ(SomenteNumeros("NFe43240311222333000181550010000001231123456780"),
              "43240311222333000181550010000001231123456780");
    // Any nonzero integer, including "-1" and the padded "01", reads as true, while zero and
    // non-numeric text read as false.
    EXPECT_TRUE(CodigoParaIndPag("01"));
    EXPECT_TRUE(CodigoParaIndPag("-1"));
    EXPECT_FALSE(CodigoParaIndPag("0"));
    EXPECT_FALSE(CodigoParaIndPag("sim"));
}

// One section holds an empty value for each reader, so every reader can be checked for the
// difference between a key written empty and a key that is absent.
TEST(RequestValues, EmptyAndAbsentKeys) {
    const auto ini = ProfileFile::FromBytes("[s]\n"
                                            "texto=\n"
                                            "inteiro=\n"
                                            "decimal=\n"
                                            "dinheiro=\n"
                                            "data=\n"
                                            "dataRuim=31/02/2020\n"
                                            "hora=\n"
                                            "doc= 123.456.789-09 \n"
                                            "nro=   \n"
                                            "cep=90010-150\n"
                                            "cepVazio=\n"
                                            "[vazia]\n"
                                            "a=  \n"
                                            "[cheia]\n"
                                            "a=\n"
                                            "b= x\n");
    const FixedClock clock(EncodeDateTime(2024, 5, 6, 7, 8, 9));
    const RequestValues v(ini, clock);
    // Text is the one reader for which an empty value beats the default, since only an absent key
    // yields "padrão".
    EXPECT_EQ(v.Text("s", "texto", "padrão"), "");
    EXPECT_EQ(v.Text("s", "ausente", "padrão"), "padrão");
    EXPECT_EQ(v.Number("s", "inteiro", 18), 18);
    EXPECT_EQ(v.Number("s", "ausente", 18), 18);
    EXPECT_EQ(v.Decimal("s", "decimal"), 0.0);
    EXPECT_EQ(v.Decimal("s", "ausente"), 0.0);
    EXPECT_EQ(v.Money("s", "dinheiro", Currency(100)), Currency(100));
    EXPECT_EQ(v.Money("s", "ausente", Currency(7)), Currency(7));
    // Unlike the numeric readers, an unparseable date such as "31/02/2020" falls back to the
    // default instead of raising.
    EXPECT_EQ(v.ShortDateTime("s", "data", clock.Now()), clock.Now());
    EXPECT_EQ(v.ShortDateTime("s", "dataRuim", clock.Now()), clock.Now());
    EXPECT_EQ(v.Time("s", "hora", clock.Now()), clock.Now());
    // The surrounding spaces and the punctuation are removed, leaving only the digits.
    EXPECT_EQ(v.Document("s", "doc"), "12345678909");
    // A value of spaces only counts as empty, so it gives "S/N" just as an absent key does.
    EXPECT_EQ(v.NumberOrSN("s", "nro"), "S/N");
    EXPECT_EQ(v.NumberOrSN("s", "ausente"), "S/N");
    // The hyphen is dropped before the integer is read, and an empty or absent key gives 0.
    EXPECT_EQ(v.PostalCode("s", "cep"), 90010150);
    EXPECT_EQ(v.PostalCode("s", "cepVazio"), 0);
    EXPECT_EQ(v.PostalCode("s", "ausente"), 0);
    // SecaoPreenchida treats a section whose values are all blank or spaces as unfilled. One
    // non-blank value such as " x" is enough to fill it, and a missing section is unfilled.
    EXPECT_FALSE(SecaoPreenchida(ini, "vazia"));
    EXPECT_TRUE(SecaoPreenchida(ini, "cheia"));
    EXPECT_FALSE(SecaoPreenchida(ini, "ausente"));
}

// A number the host wrote is taken as written or refused with its section
// and key: a decimal comma, a letter or a value beyond the type is never
// read as 0 or as the default.
TEST(RequestValues, NumbersAsWrittenOrRefused) {
    // Each case names the reader to call, the text for key k, and either the expected value or the
    // exact refusal message; a null message means the text must be read.
    enum Tipo { Inteiro, Decimal, Dinheiro, Cep };
    // Notable rows: Number accepts hexadecimal "0x1F" as 31 and refuses 2147483648, one past the
    // largest 32-bit signed value. Money rounds "0.00015" to 0.0002. Decimal and Money refusals
    // add the note about the decimal point, and a postal code may hold a hyphen but no dot or
    // letters.
    const struct {
        Tipo tipo;
        const char *texto;
        double esperado;      // when read
        const char *mensagem; // when refused
    } casos[] = {
        {Inteiro, "42", 42, nullptr},
        {Inteiro, "-7", -7, nullptr},
        {Inteiro, "0x1F", 31, nullptr},
        {Inteiro, "abc", 0, "[s] k: 'abc' não é um número válido"},
        {Inteiro, "1,5", 0, "[s] k: '1,5' não é um número válido"},
        {Inteiro, "2.0", 0, "[s] k: '2.0' não é um número válido"},
        {Inteiro, "12a", 0, "[s] k: '12a' não é um número válido"},
        {Inteiro, "2147483648", 0, "[s] k: '2147483648' não é um número válido"},
        {Decimal, "29.90", 29.90, nullptr},
        {Decimal, "-0.5", -0.5, nullptr},
        {Decimal, "1e3", 1000, nullptr},
        {Decimal, "3", 3, nullptr},
        {Decimal, "29,90", 0,
         "[s] k: '29,90' não é um número válido (o separador decimal é o ponto)"},
        {Decimal, "1,234.50", 0,
         "[s] k: '1,234.50' não é um número válido (o separador decimal é o ponto)"},
        {Decimal, "abc", 0, "[s] k: 'abc' não é um número válido (o separador decimal é o ponto)"},
        {Decimal, "1.2.3", 0,
         "[s] k: '1.2.3' não é um número válido (o separador decimal é o ponto)"},
        {Decimal, "R$ 5", 0,
         "[s] k: 'R$ 5' não é um número válido (o separador decimal é o ponto)"},
        {Dinheiro, "70.00", 70, nullptr},
        {Dinheiro, "0.00015", 0.0002, nullptr},
        {Dinheiro, "-12.5", -12.5, nullptr},
        {Dinheiro, "70,00", 0,
         "[s] k: '70,00' não é um número válido (o separador decimal é o ponto)"},
        {Dinheiro, "1.500,75", 0,
         "[s] k: '1.500,75' não é um número válido (o separador decimal é o ponto)"},
        {Dinheiro, "abc", 0, "[s] k: 'abc' não é um número válido (o separador decimal é o ponto)"},
        {Dinheiro, "922337203685477.5808", 0,
         "[s] k: '922337203685477.5808' não é um número válido (o separador decimal é o ponto)"},
        {Cep, "90010-150", 90010150, nullptr},
        {Cep, "90010150", 90010150, nullptr},
        {Cep, "90.010-150", 0, "[s] k: '90.010-150' não é um número válido"},
        {Cep, "CEP 90010", 0, "[s] k: 'CEP 90010' não é um número válido"},
    };
    const FixedClock clock(EncodeDateTime(2024, 5, 6, 7, 8, 9));
    for (const auto &c : casos) {
        // A fresh one-key INI per case keeps one refusal from hiding another.
        const auto ini = ProfileFile::FromBytes(std::string("[s]\nk=") + c.texto + "\n");
        const RequestValues v(ini, clock);
        const auto ler = [&]() -> double {
            switch (c.tipo) {
            case Inteiro:
                return v.Number("s", "k", 18);
            case Decimal:
                return v.Decimal("s", "k");
            case Dinheiro:
                return v.Money("s", "k", Currency(7)).ToDouble();
            case Cep:
                return v.PostalCode("s", "k");
            }
            return -1;
        };
        try {
            const double lido = ler();
            // If a text that should have been refused is read, the failure shows the value it was
            // read as.
            EXPECT_EQ(c.mensagem, nullptr) << c.texto << " lido como " << lido;
            EXPECT_DOUBLE_EQ(lido, c.esperado) << c.texto;
        } catch (const EConvertError &e) {
            // ASSERT_NE stops the test at an unexpected refusal, so that refusal's message is not
            // also compared.
            ASSERT_NE(c.mensagem, nullptr) << c.texto << ": " << e.what();
            EXPECT_STREQ(e.what(), c.mensagem);
        }
    }
}

} // namespace
} // namespace orvo
