/*
 * Tests the access-key helpers: building a 44-character key from its fields, drawing and vetting
 * its numeric code, computing its check digit, judging validity, printing it in blocks of four and
 * reading fields back out of it. SorteioRoteirizado replaces the random source with a scripted
 * queue, so the drawn code and the number of draws become exact expectations. Further tests cover
 * keys written with spaces, dots or a prefix, keys whose CNPJ contains letters, and short or empty
 * texts.
 */
#include "model/validation/access_key.h"

#include "platform/exceptions.h"
#include "platform/types/datetime.h"
#include "platform/types/random_source.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace orvo {
namespace {

// Hands out the queued values as the draws of Uniform(0, n) (each value below
// n comes back as it is).
class SorteioRoteirizado final : public RandomSource {
public:
    // Copies the scripted values into a deque so Fill can take them from the front in order.
    explicit SorteioRoteirizado(std::vector<std::uint64_t> valores)
        : valores_(valores.begin(), valores.end()) {}
    void Fill(std::uint8_t *data, std::size_t size) override {
        // Each draw must ask for exactly one 64-bit word. A failing ASSERT in a void function ends
        // Fill and fails the test, so more draws than scripted cannot pass unseen.
        ASSERT_EQ(size, sizeof(std::uint64_t));
        ASSERT_FALSE(valores_.empty()) << "more draws than scripted";
        const std::uint64_t valor = valores_.front();
        valores_.pop_front();
        // The value is copied byte for byte, so the source reads back the same integer.
        std::memcpy(data, &valor, size);
    }
    // Lets a test confirm that every scripted value was drawn.
    std::size_t restantes() const { return valores_.size(); }

private:
    std::deque<std::uint64_t> valores_;
};

// The date enters the key as year and month only, here 2405.
const TDateTime kMaio2024 = EncodeDateTime(2024, 5, 10, 12, 0, 0);

// ---------------------------------------------------------------------------
// Building the key

TEST(MontarChaveAcesso, LaysTheFieldsOutInOrder) {
    // The arguments are state 35, the date, the issuer CNPJ, series 1, number 1234, form 1, code
    // 12345670 and model 55. The key holds them as 35, 2405, the CNPJ without punctuation, 55,
    // 001, 000001234, 1 and 12345670, followed by check digit 3.
    const std::string chave =
        MontarChaveAcesso(35, kMaio2024, "11.222.333/0001-81", 1, 1234, 1, 12345670, 55);
    EXPECT_EQ(chave, "35240511222333000181550010000012341123456703");
    ASSERT_EQ(chave.size(), 44u);
    EXPECT_EQ(chave.substr(0, 2), "35");
    EXPECT_EQ(chave.substr(2, 2), "24");
    EXPECT_EQ(chave.substr(4, 2), "05");
    EXPECT_EQ(chave.substr(6, 14), "11222333000181");
    EXPECT_EQ(chave.substr(20, 2), "55");
    EXPECT_EQ(chave.substr(22, 3), "001");
    EXPECT_EQ(chave.substr(25, 9), "000001234");
    EXPECT_EQ(chave.substr(34, 1), "1");
    EXPECT_EQ(chave.substr(35, 8), "12345670");
}

TEST(MontarChaveAcesso, KnownKeys) {
    // A CPF issuer stands behind "000".
    EXPECT_EQ(MontarChaveAcesso(35, kMaio2024, "111.444.777-35", 920, 1234, 1, 12345670, 55),
              "35240500011144477735559200000012341123456704");
    // Model 65 dated December 2023, with series 2, number 99, form 9 and code 87654321, gives
    // 2312, 002, 000000099, 9 and 87654321, followed by check digit 8.
    EXPECT_EQ(
        MontarChaveAcesso(43, EncodeDate(2023, 12, 1), "11222333000181", 2, 99, 9, 87654321, 65),
        "43231211222333000181650020000000999876543218");
    // Remainders 0 and 1 give the check digit 0.
    EXPECT_EQ(MontarChaveAcesso(35, kMaio2024, "11222333000181", 1, 1234, 1, 10000001, 55),
              "35240511222333000181550010000012341100000010");
    // Code 10000007 is the second case that lands on check digit 0.
    EXPECT_EQ(MontarChaveAcesso(35, kMaio2024, "11222333000181", 1, 1234, 1, 10000007, 55),
              "35240511222333000181550010000012341100000070");
}

TEST(MontarChaveAcesso, ExtraDigitTakesPosition36AndASevenDigitCode) {
    // Extra digit 5 fills position 36 and the seven-digit code 1234567 follows it, so the code
    // field reads 51234567 ahead of check digit 8.
    EXPECT_EQ(MontarChaveAcesso(35, kMaio2024, "11222333000181", 1, 1234, 1, 1234567, 55, 5),
              "35240511222333000181550010000012341512345678");
}

TEST(MontarChaveAcesso, CodeBelowMinusOneIsWrittenAsZeros) {
    // An empty script fails the test on any draw, so the zeros are written without drawing.
    SorteioRoteirizado nenhum({});
    const std::string chave =
        MontarChaveAcesso(35, kMaio2024, "11222333000181", 1, 1234, 1, -5, 55, -1, nenhum);
    EXPECT_EQ(chave, "35240511222333000181550010000012341000000000");
    EXPECT_EQ(chave.substr(35, 8), "00000000");
}

TEST(MontarChaveAcesso, CodeZeroOrMinusOneIsDrawnAndSkipsForbiddenValues) {
    for (int codigo : {0, -1}) {
        // The document number and two forbidden values come first.
        SorteioRoteirizado sorteio({1234, 11111111, 12345678, 24681357});
        // 1234 equals the document number, and 11111111 and 12345678 are forbidden, so 24681357 is
        // the first accepted value. Zero values remaining proves exactly four draws, for code 0
        // and for -1 alike.
        const std::string chave =
            MontarChaveAcesso(35, kMaio2024, "11222333000181", 1, 1234, 1, codigo, 55, -1, sorteio);
        EXPECT_EQ(chave.substr(35, 8), "24681357") << codigo;
        EXPECT_EQ(CodigoNumericoDaChave(chave), 24681357);
        EXPECT_TRUE(ChaveAcessoValida(chave));
        EXPECT_EQ(sorteio.restantes(), 0u);
    }
    // With the extra digit the draw has seven digits.
    SorteioRoteirizado sorteio({1234567, 7654321});
    // 1234567 is forbidden at seven digits, so 7654321 is taken and placed after the extra digit
    // 5, giving 57654321.
    const std::string chave =
        MontarChaveAcesso(35, kMaio2024, "11222333000181", 1, 1234, 1, 0, 55, 5, sorteio);
    EXPECT_EQ(chave.substr(35, 8), "57654321");
}

// ---------------------------------------------------------------------------
// Numeric code

TEST(CodigoNumerico, ForbiddenValuesPerLength) {
    // For eight digits the forbidden values are zero, the nine repeated-digit numbers, the runs of
    // ascending digits that wrap from 9 to 0, and 1234567, which is 01234567 padded. The
    // seven-digit list follows the same pattern, with 123456 standing for 0123456.
    for (int proibido : {0,        11111111, 22222222, 33333333, 44444444, 55555555, 66666666,
                         77777777, 88888888, 99999999, 12345678, 23456789, 34567890, 45678901,
                         56789012, 67890123, 78901234, 89012345, 90123456, 1234567})
        EXPECT_FALSE(CodigoNumericoPermitido(proibido, 1, 8)) << proibido;
    for (int proibido :
         {0,       1111111, 2222222, 3333333, 4444444, 5555555, 6666666, 7777777, 8888888, 9999999,
          1234567, 2345678, 3456789, 4567890, 5678901, 6789012, 7890123, 8901234, 9012345, 123456})
        EXPECT_FALSE(CodigoNumericoPermitido(proibido, 1, 7)) << proibido;

    // The second argument is the document number, and a code equal to it is refused. A length
    // other than seven or eight refuses even a code that is otherwise allowed.
    EXPECT_FALSE(CodigoNumericoPermitido(4321, 4321, 8)); // the document number
    EXPECT_TRUE(CodigoNumericoPermitido(4321, 1234, 8));
    EXPECT_TRUE(CodigoNumericoPermitido(123456, 1, 8)); // forbidden only for 7 digits
    EXPECT_TRUE(CodigoNumericoPermitido(12345678, 1, 7));
    EXPECT_FALSE(CodigoNumericoPermitido(4321, 1234, 6));
}

TEST(CodigoNumerico, DrawsWithinTheLengthFromTheSecureSource) {
    for (int i = 0; i < 2000; ++i) {
        // The overload without a source draws from the secure one, and 2000 rounds sample the
        // range. Its highest possible values are 99999998 and 9999998 because the all-nines codes
        // are forbidden.
        const int oito = SortearCodigoNumerico(55555555, 8);
        ASSERT_GE(oito, 0);
        ASSERT_LE(oito, 99999998);
        ASSERT_TRUE(CodigoNumericoPermitido(oito, 55555555, 8));
        const int sete = SortearCodigoNumerico(42, 7);
        ASSERT_GE(sete, 0);
        ASSERT_LE(sete, 9999998);
        ASSERT_TRUE(CodigoNumericoPermitido(sete, 42, 7));
    }
}

TEST(CodigoNumerico, OtherLengthsAreRefused) {
    SorteioRoteirizado nenhum({});
    // Lengths 6 and 9 throw before anything is drawn; otherwise the empty script would fail the
    // test.
    EXPECT_THROW(SortearCodigoNumerico(1, 6, nenhum), EArgumentOutOfRange);
    EXPECT_THROW(SortearCodigoNumerico(1, 9, nenhum), EArgumentOutOfRange);
}

// ---------------------------------------------------------------------------
// Check digit and validity

TEST(DigitoChaveAcesso, NeedsExactly43Digits) {
    // Starting from -1 shows that the call writes the digit. Spaces between the 43 digits are
    // skipped.
    int digito = -1;
    EXPECT_TRUE(DigitoChaveAcesso("3524051122233300018155001000001234112345670", digito));
    EXPECT_EQ(digito, 3);
    EXPECT_TRUE(DigitoChaveAcesso("3524 0511 2223 3300 0181 5500 1000 0012 3411 2345 670", digito));
    EXPECT_EQ(digito, 3);
    // More than 43: the digit of the first 43, but no success.
    EXPECT_FALSE(DigitoChaveAcesso("35240511222333000181550010000012341123456703", digito));
    EXPECT_EQ(digito, 3);
    // With 42 digits the call fails and sets the digit to 0.
    EXPECT_FALSE(DigitoChaveAcesso("352405112223330001815500100000123411234567", digito));
    EXPECT_EQ(digito, 0);
}

TEST(ChaveAcessoValida, AcceptsAndRefuses) {
    struct Caso {
        std::string chave;
        bool valida;
    };
    // Spaces and dots are ignored. Besides the check digit, the state code, the month and the
    // issuer document's check digits are vetted.
    const std::vector<Caso> casos = {
        {"35240511222333000181550010000012341123456703", true},
        {"3524 0511 2223 3300 0181 5500 1000 0012 3411 2345 6703", true},
        {"35.2405.11222333000181.55.001.000001234.1.12345670.3", true},
        {"35240500011144477735559200000012341123456704", true}, // CPF issuer
        {"43231211222333000181650020000000999876543218", true},
        {"3524051122233300018155001000001234112345670", false},   // 43 digits
        {"352405112223330001815500100000123411234567030", false}, // 45 digits
        {"35240511222333000181550010000012341123456704", false},  // wrong check digit
        {"10240511222333000181550010000012341123456704", false},  // state code 10
        {"35241311222333000181550010000012341123456709", false},  // month 13
        {"35240511222333000182550010000012341123456705", false},  // issuer CNPJ wrong
        {"", false},
        {"abc", false},
    };
    for (const auto &caso : casos)
        EXPECT_EQ(ChaveAcessoValida(caso.chave), caso.valida) << caso.chave;
}

TEST(ChaveAcessoEmBlocos, GroupsOfFour) {
    // A space goes after every four characters, and a 45-character input leaves a one-digit last
    // block. In the third case the NFe prefix and the dash are dropped.
    EXPECT_EQ(ChaveAcessoEmBlocos("35240511222333000181550010000012341123456703"),
              "3524 0511 2223 3300 0181 5500 1000 0012 3411 2345 6703");
    EXPECT_EQ(ChaveAcessoEmBlocos("352405112223330001815500100000123411234567031"),
              "3524 0511 2223 3300 0181 5500 1000 0012 3411 2345 6703 1");
    EXPECT_EQ(ChaveAcessoEmBlocos("NFe3524-0511"), "3524 0511");
    EXPECT_EQ(ChaveAcessoEmBlocos(""), "");
}

// ---------------------------------------------------------------------------
// Extractors

struct CasoExtracao {
    std::string nome;
    std::string chave;
    std::string modelo;
    int uf;
    std::string emitente;
    int serie;
    int codigoNumerico;
    int tipoEmissao;
    int digito;
};

TEST(ExtratoresDaChave, FieldsByModel) {
    // For CPF issuers the document is the last 11 of the 14 positions after the date, so
    // 00011144477735 gives 11144477735. The model 62 case reads its code from the last seven of
    // the eight code positions, so 77654321 gives 7654321.
    const std::vector<CasoExtracao> casos = {
        {"55", "35240511222333000181550010000012341123456703", "55", 35, "11222333000181", 1,
         12345670, 1, 3},
        {"65", "43231211222333000181650020000000999876543218", "65", 43, "11222333000181", 2,
         87654321, 9, 8},
        {"55 series 920: CPF", "35240500011144477735559200000012341123456704", "55", 35,
         "11144477735", 920, 12345670, 1, 4},
        {"55 series 900: CNPJ", "35240511222333000181559000000012341123456708", "55", 35,
         "11222333000181", 900, 12345670, 1, 8},
        {"55 form 3, position 30 is 2: CPF", "35240500011144477735550010000212343123456702", "55",
         35, "11144477735", 1, 12345670, 3, 2},
        {"55 form 3, position 30 not 2: CNPJ even with series 920",
         "35240511222333000181559200000012343123456705", "55", 35, "11222333000181", 920, 12345670,
         3, 5},
        {"57 form 3: CPF", "35240500011144477735570010000012343123456702", "57", 35, "11144477735",
         1, 12345670, 3, 2},
        {"58 series 920: CPF", "35240500011144477735589200000012341123456705", "58", 35,
         "11144477735", 920, 12345670, 1, 5},
        {"59: nine-digit series, six-digit code, form 0",
         "35240511222333000181590001234561234566543219", "59", 35, "11222333000181", 123456, 654321,
         0, 9},
        {"62: seven-digit code", "35240511222333000181620010000012341776543212", "62", 35,
         "11222333000181", 1, 7654321, 1, 2},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nome);
        EXPECT_EQ(ModeloDaChave(caso.chave), caso.modelo);
        EXPECT_EQ(UFDaChave(caso.chave), caso.uf);
        EXPECT_EQ(CNPJCPFDaChave(caso.chave), caso.emitente);
        EXPECT_EQ(SerieDaChave(caso.chave), caso.serie);
        EXPECT_EQ(CodigoNumericoDaChave(caso.chave), caso.codigoNumerico);
        EXPECT_EQ(TipoEmissaoDaChave(caso.chave), caso.tipoEmissao);
        EXPECT_EQ(DigitoDaChave(caso.chave), caso.digito);
    }
}

// Every field used to be read partly from the raw text and partly from its
// digits, so a punctuated key gave wrong fields.
TEST(ExtratoresDaChave, PunctuatedKeyGivesTheSameFields) {
    const std::vector<std::string> chaves = {
        "35240500011144477735559200000012341123456704",
        "35240511222333000181590001234561234566543219",
        "35240511222333000181620010000012341776543212",
    };
    for (const auto &nua : chaves) {
        // The prefix is followed by the key with a space after every fourth character and a dot in
        // place of it after every eighth. The series-920 key becomes NFe 3524 0500.0111 4447.7735
        // and so on.
        std::string pontuada = "NFe ";
        for (std::size_t i = 0; i < nua.size(); ++i) {
            pontuada += nua[i];
            if (i % 4 == 3)
                pontuada += i % 8 == 7 ? "." : " ";
        }
        SCOPED_TRACE(pontuada);
        EXPECT_EQ(ModeloDaChave(pontuada), ModeloDaChave(nua));
        EXPECT_EQ(UFDaChave(pontuada), UFDaChave(nua));
        EXPECT_EQ(CNPJCPFDaChave(pontuada), CNPJCPFDaChave(nua));
        EXPECT_EQ(SerieDaChave(pontuada), SerieDaChave(nua));
        EXPECT_EQ(CodigoNumericoDaChave(pontuada), CodigoNumericoDaChave(nua));
        EXPECT_EQ(TipoEmissaoDaChave(pontuada), TipoEmissaoDaChave(nua));
        EXPECT_EQ(DigitoDaChave(pontuada), DigitoDaChave(nua));
    }
    // A key split into blocks of four still yields the CPF of a series-920 key.
    EXPECT_EQ(CNPJCPFDaChave("3524 0500 0111 4447 7735 5592 0000 0012 3411 2345 6704"),
              "11144477735");
}

// An alphanumeric CNPJ keeps its letters in place: each character counts
// as its code minus 48 in the check digit.
TEST(ChaveAlfanumerica, BuildsChecksAndSplits) {
    // The date 1 July 2026 gives 2607, and the punctuated CNPJ keeps its letters as
    // 12ABC34501DE35. Under the code-minus-48 rule, A counts 17, B 18, C 19, D 20 and E 21.
    const std::string chave = MontarChaveAcesso(35, EncodeDate(2026, 7, 1), "12.ABC.345/01DE-35", 1,
                                                123, 1, 23456781, 55);
    EXPECT_EQ(chave, "35260712ABC34501DE35550010000001231234567811");
    int digito = -1;
    EXPECT_TRUE(DigitoChaveAcesso(chave.substr(0, 43), digito));
    EXPECT_EQ(digito, 1);
    // The same key is checked plain, with an NFe prefix and in blocks of four.
    for (const std::string &forma : {chave, "NFe" + chave, ChaveAcessoEmBlocos(chave)}) {
        SCOPED_TRACE(forma);
        EXPECT_TRUE(ChaveAcessoValida(forma));
        EXPECT_EQ(ModeloDaChave(forma), "55");
        EXPECT_EQ(UFDaChave(forma), 35);
        EXPECT_EQ(CNPJCPFDaChave(forma), "12ABC34501DE35");
        EXPECT_EQ(SerieDaChave(forma), 1);
        EXPECT_EQ(CodigoNumericoDaChave(forma), 23456781);
        EXPECT_EQ(TipoEmissaoDaChave(forma), 1);
        EXPECT_EQ(DigitoDaChave(forma), 1);
    }
    EXPECT_EQ(ChaveAcessoEmBlocos(chave), "3526 0712 ABC3 4501 DE35 5500 1000 0001 2312 3456 7811");

    const std::vector<std::string> invalidas = {
        "35260712abc34501de35550010000001231234567811", // small letters
        "35260712ABC34501DE35550010000001231234567812", // check digit
        "35260712ABC34501DE3555001000000123123456781A", // letter outside the CNPJ
        "35260712ABC34501DF35550010000001231234567819", // CNPJ check digits
        "35260712ABC34501DE35-5001000000123123456781",  // other character
    };
    for (const auto &invalida : invalidas)
        EXPECT_FALSE(ChaveAcessoValida(invalida)) << invalida;
}

TEST(ExtratoresDaChave, ShortOrEmptyTexts) {
    // Texts that are too short give 0 or an empty string instead of throwing.
    EXPECT_EQ(UFDaChave(""), 0);
    EXPECT_EQ(SerieDaChave("3524"), 0);
    EXPECT_EQ(TipoEmissaoDaChave("3524"), 0);
    EXPECT_EQ(DigitoDaChave("sem digitos"), 0);
    EXPECT_EQ(ModeloDaChave("3524"), "");
    EXPECT_EQ(CNPJCPFDaChave("3524"), "");
    // The model is read strictly for the numeric code.
    EXPECT_THROW(CodigoNumericoDaChave("35240511222333000181"), EConvertError);
}

} // namespace
} // namespace orvo
