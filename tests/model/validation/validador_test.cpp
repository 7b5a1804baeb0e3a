/*
 * Exercises the document validator through its check-digit calculator, the TOrvoValidador object
 * and the free message and mask functions. The calculator tests set Documento, the weights and the
 * formula, call Calcular, then read the sum, remainder and digit it keeps. The validator tests set
 * TipoDocto and pass the document through SetDocumento, which normalises it at once and leaves
 * MsgErro asking for Validar. Validar then fills MsgErro, DigitoCalculado and DoctoValidado, fires
 * OnMsgErro and can raise. The table-driven suite checks that the object and
 * MensagemValidacaoDocumento give the same message for every row, and an empty message means
 * valid.
 */
#include "model/validation/validador.h"

#include "platform/exceptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvo {
namespace {

using enum TOrvoValTipoDocto;

// ---------------------------------------------------------------------------
// Check-digit calculator

TEST(TOrvoCalcDigito, DefaultsAreModulo11WithWeightsTwoToNine) {
    // A fresh calculator walks weights from 2 up to 9 and then starts over at 2, as the weights in
    // the comment below show. A MultiplicadorAtual of 0 means no starting weight has been chosen.
    TOrvoCalcDigito calc;
    EXPECT_EQ(calc.MultiplicadorInicial, 2);
    EXPECT_EQ(calc.MultiplicadorFinal, 9);
    EXPECT_EQ(calc.MultiplicadorAtual, 0);
    EXPECT_EQ(calc.FormulaDigito, TOrvoCalcDigFormula::frModulo11);

    // 1 1 2 2 2 3 3 3 0 0 0 1 weighed 5 4 3 2 9 8 7 6 5 4 3 2: sum 102, 102 mod 11 = 3.
    calc.Documento = "112223330001";
    calc.Calcular();
    EXPECT_EQ(calc.SomaDigitos(), 102);
    EXPECT_EQ(calc.ModuloFinal(), 3);
    // The digit is 11 minus the remainder, so 11 - 3 = 8. This is also the first check digit of
    // the CNPJ 11222333000181 in the table below.
    EXPECT_EQ(calc.DigitoFinal(), 8);
}

TEST(TOrvoCalcDigito, RemainderZeroOrOneGivesDigitZero) {
    TOrvoCalcDigito calc;
    // "0" sums to 0, which leaves remainder 0. The rule 11 - r would give 11 for remainder 0 and
    // 10 for remainder 1, and neither is a single digit, so both become 0.
    calc.Documento = "0";
    calc.Calcular();
    EXPECT_EQ(calc.ModuloFinal(), 0);
    EXPECT_EQ(calc.DigitoFinal(), 0);
    calc.Documento = "6"; // 6 x 2 = 12, remainder 1
    calc.Calcular();
    EXPECT_EQ(calc.ModuloFinal(), 1);
    EXPECT_EQ(calc.DigitoFinal(), 0);
}

TEST(TOrvoCalcDigito, DownwardRangeAndModulo10AddTheDigitsOfEachProduct) {
    // Weights 2, 1, 2, 1 ... from the right; products above 9 count as the
    // sum of their digits: the card digit of 7992739871 is 3.
    TOrvoCalcDigito calc;
    calc.Documento = "7992739871";
    // An initial weight above the final one makes the walk alternate 2, 1, 2, 1. With frModulo10
    // the digit is 10 minus the remainder.
    calc.MultiplicadorInicial = 2;
    calc.MultiplicadorFinal = 1;
    calc.FormulaDigito = TOrvoCalcDigFormula::frModulo10;
    calc.Calcular();
    // Traced from the right: 1x2=2, 7, 8x2=16 counts 7, 9, 3x2=6, 7, 2x2=4, 9, 9x2=18 counts 9, 7.
    // The total is 67.
    EXPECT_EQ(calc.SomaDigitos(), 67);
    EXPECT_EQ(calc.ModuloFinal(), 7);
    // 67 mod 10 = 7, and 10 - 7 = 3.
    EXPECT_EQ(calc.DigitoFinal(), 3);
}

TEST(TOrvoCalcDigito, CurrentWeightStartsTheWalkOnlyInsideTheRange) {
    TOrvoCalcDigito calc;
    calc.Documento = "11";
    calc.MultiplicadorAtual = 5; // weights 5 and 6
    calc.Calcular();
    // 1x5 + 1x6 = 11, which leaves remainder 0 and so digit 0.
    EXPECT_EQ(calc.SomaDigitos(), 11);
    EXPECT_EQ(calc.DigitoFinal(), 0);

    calc.MultiplicadorAtual = 12; // outside 2..9: starts at 2
    calc.Calcular();
    // The walk starts back at the start of the range: 1x2 + 1x3 = 5. The remainder is 5 and the
    // digit is 11 - 5 = 6.
    EXPECT_EQ(calc.SomaDigitos(), 5);
    EXPECT_EQ(calc.DigitoFinal(), 6);

    // CalculoPadrao sets the starting weight back to 0, so a later Calcular starts again at
    // MultiplicadorInicial.
    calc.CalculoPadrao();
    EXPECT_EQ(calc.MultiplicadorAtual, 0);
}

TEST(TOrvoCalcDigito, Modulo10PISAndLettersByCharacterCode) {
    TOrvoCalcDigito calc;
    calc.Documento = "1205440385";
    calc.FormulaDigito = TOrvoCalcDigFormula::frModulo10PIS;
    calc.Calcular();
    // The PIS variant gives 9 for these ten digits. That is the same check digit that closes the
    // valid PIS 120.54403.85-9 in the table.
    EXPECT_EQ(calc.DigitoFinal(), 9);

    // "A" counts 17: 17 x 2 = 34, remainder 1.
    calc.CalculoPadrao();
    // CalculoPadrao also brings back the default modulo 11, so the remainder 1 in the comment
    // above is taken mod 11.
    calc.Documento = "A";
    calc.Calcular();
    EXPECT_EQ(calc.SomaDigitos(), 34);
    EXPECT_EQ(calc.DigitoFinal(), 0);
}

TEST(DigitoModulo11, UsesTheGivenWeights) {
    // The default weights 2 to 9 give the same 8 as the calculator test above.
    EXPECT_EQ(DigitoModulo11("112223330001"), "8");
    // With weights 2 to 11 taken from the right, the sum is 7x2+7x3+7x4+4x5+4x6+4x7+1x8+1x9+1x10 =
    // 162. Then 162 mod 11 = 8 and 11 - 8 = 3, the first check digit of CPF 111.444.777-35.
    EXPECT_EQ(DigitoModulo11("111444777", 2, 11), "3");
}

// ---------------------------------------------------------------------------
// Validar, table of documents

struct CasoDocumento {
    TOrvoValTipoDocto tipo;
    std::string documento;
    // Only the CEP rows use this, as the state the postal code must belong to. Surrounding blanks
    // are accepted there, but a lower-case state is refused.
    std::string complemento;
    std::string mensagem; // "" = valid
};

// gtest calls this overload to describe a failing parameter. A failure then shows the kind, the
// document and the complement rather than the raw bytes of the struct.
void PrintTo(const CasoDocumento &c, std::ostream *os) {
    *os << enumName(c.tipo) << " \"" << c.documento << "\" \"" << c.complemento << "\"";
}

class ValidarDocumento : public testing::TestWithParam<CasoDocumento> {};

// Each row is checked three ways: Validar's result must match whether a message is expected,
// MsgErro must equal that message, and MensagemValidacaoDocumento must give the same text without
// an object.
TEST_P(ValidarDocumento, MessageOfTheDefaultValidator) {
    const auto &caso = GetParam();
    TOrvoValidador validador;
    validador.TipoDocto = caso.tipo;
    validador.SetDocumento(caso.documento);
    validador.SetComplemento(caso.complemento);
    EXPECT_EQ(validador.Validar(), caso.mensagem.empty());
    EXPECT_EQ(validador.MsgErro(), caso.mensagem);
    EXPECT_EQ(MensagemValidacaoDocumento(caso.tipo, caso.documento, caso.complemento),
              caso.mensagem);
}

// Notes on the rows. A CPF of one repeated digit gets "CPF inválido !", not the check-digit
// message. Letters and lower case are accepted only for the alphanumeric CNPJ, UF and plate rows.
// The separators '.', '/' and '-' vanish, but inner spaces make the length wrong. A CEP with a
// state must fall inside that state's range. An e-mail must be at least 8 characters long, with a
// single '@', no leading, trailing or doubled dots, a dot after the '@', and only plain ASCII
// letters.
const std::vector<CasoDocumento> kDocumentos = {
    // CPF
    {docCPF, "11144477735", "", ""},
    {docCPF, "111.444.777-35", "", ""},
    {docCPF, "123.456.789-09", "", ""},
    {docCPF, "00000000191", "", ""},
    {docCPF, "11144477736", "", "CPF inválido."},
    {docCPF, "11144477725", "", "CPF inválido."},
    {docCPF, "11111111111", "", "CPF inválido !"},
    {docCPF, "00000000000", "", "CPF inválido !"},
    {docCPF, "1114447773", "", "CPF deve ter 11 dígitos. (Apenas números)"},
    {docCPF, "111444777355", "", "CPF deve ter 11 dígitos. (Apenas números)"},
    {docCPF, "1114447773A", "", "CPF deve ter 11 dígitos. (Apenas números)"},
    {docCPF, "", "", "CPF não pode ser vazio."},
    // CNPJ, numeric and alphanumeric
    {docCNPJ, "11222333000181", "", ""},
    {docCNPJ, "11.222.333/0001-81", "", ""},
    {docCNPJ, "12ABC34501DE35", "", ""},
    {docCNPJ, "12.abc.345/01de-35", "", ""},
    {docCNPJ, "ABCDEFGHIJKL80", "", ""},
    {docCNPJ, "11222333000182", "", "CNPJ inválido."},
    {docCNPJ, "11222333000191", "", "CNPJ inválido."},
    {docCNPJ, "12ABC34501DE36", "", "CNPJ inválido."},
    {docCNPJ, "00000000000000", "", "CNPJ inválido."},
    {docCNPJ, "1122233300018", "", "CNPJ deve ter 14 dígitos. (Apenas números)"},
    {docCNPJ, "11222333 00181", "", "CNPJ deve ter 14 dígitos. (Apenas números)"},
    // UF
    {docUF, "SP", "", ""},
    {docUF, "EX", "", ""},
    {docUF, "sp", "", ""}, // upper-cased by the normalisation
    {docUF, "XX", "", "UF inválido: XX"},
    {docUF, "AC,AL", "", "UF inválido: AC,AL"},
    // Cheque
    {docNumCheque, "1234560", "", ""},
    {docNumCheque, "1234561", "", "Número de Cheque inválido."},
    {docNumCheque, "12345A0", "", "Digite apenas os números do Cheque"},
    // PIS
    {docPIS, "120.54403.85-9", "", ""},
    {docPIS, "12345678900", "", ""},
    {docPIS, "12054403858", "", "PIS inválido."},
    {docPIS, "1205440385", "", "PIS deve ter 11 dígitos. (Apenas números)"},
    // CEP
    {docCEP, "01310-100", "SP", ""},
    {docCEP, "01310100", "", ""},
    {docCEP, "01310100", " SP ", ""},
    {docCEP, "01310100", "RJ", "CEP inválido para RJ !"},
    {docCEP, "01310100", "sp", "UF inválido: sp"},
    {docCEP, "00999999", "", "CEP inválido !"},
    {docCEP, "78950000", "", "CEP inválido !"}, // between the MT and MS ranges
    {docCEP, "76850000", "RO", ""},
    {docCEP, "69350000", "RR", ""},
    {docCEP, "69350000", "AM", "CEP inválido para AM !"},
    {docCEP, "1310100", "", "CEP deve ter 8 dígitos. (Apenas números)"},
    // Card numbers: Luhn from the right
    {docCartaoCredito, "378282246310005", "", ""},
    {docCartaoCredito, "4111111111111111", "", ""},
    {docCartaoCredito, "79927398713", "", ""},
    {docCartaoCredito, "378282246310006", "", "Numero do Cartão Inválido."},
    {docCartaoCredito, "4111 1111 1111 1111", "", "Cartão deve ter apenas Números"},
    // SUFRAMA
    {docSuframa, "100040101", "", ""},
    {docSuframa, "2000000049", "", ""}, // digits after the ninth are not looked at
    {docSuframa, "100040102", "", "Número SUFRAMA inválido."},
    {docSuframa, "10004010", "", "Código SUFRAMA deve ter no mínimo 9 dígitos. (Apenas números)"},
    // GTIN-8, 12, 13, 14
    {docGTIN, "96385074", "", ""},
    {docGTIN, "036000291452", "", ""},
    {docGTIN, "7891000315507", "", ""},
    {docGTIN, "17891000315504", "", ""},
    {docGTIN, "7891000315508", "", "Código GTIN inválido."},
    {docGTIN, "96385075", "", "Código GTIN inválido."},
    {docGTIN, "78910003155", "",
     "Código GTIN inválido, o código GTIN deve ter 8, 12, 13 ou 14 caracteres."},
    {docGTIN, "1234567", "",
     "Código GTIN inválido, o código GTIN deve ter 8, 12, 13 ou 14 caracteres."},
    {docGTIN, "SEM GTIN", "", "Código GTIN inválido, o código GTIN deve conter somente números."},
    // RENAVAM
    {docRenavam, "00639884962", "", ""},
    {docRenavam, "12345678900", "", ""},
    {docRenavam, "00639884963", "", "RENAVAM inválido."},
    {docRenavam, "0063988496", "", "RENAVAM deve ter 11 dígitos. (Apenas números)"},
    // E-mail
    {docEmail, "fulano@exemplo.com.br", "", ""},
    {docEmail, "fulano.tal@exemplo.com", "", ""},
    {docEmail, "a@b.com", "", "e-mail não pode conter menos do que 8 caracteres!"},
    {docEmail, " fulano@exemplo.com", "", "e-mail inválido!"},
    {docEmail, "fulano..tal@exemplo.com", "", "e-mail inválido!"},
    {docEmail, "fulano.@exemplo.com", "", "e-mail inválido!"},
    {docEmail, "fulano@.exemplo.com", "", "e-mail inválido!"},
    {docEmail, "ful.ano@exemplocom", "", "e-mail inválido!"},
    {docEmail, "fulano@exem@plo.com", "", "e-mail inválido!"},
    {docEmail, "fulano.exemplo.com", "", "e-mail inválido!"},
    {docEmail, ".fulano@exemplo.com", "", "e-mail inválido!"},
    {docEmail, "fulano@exemplo.com.", "", "e-mail inválido!"},
    {docEmail, "joão@exemplo.com", "", "e-mail inválido!"},
    {docEmail, "fulano#1@exemplo.com", "", "e-mail inválido!"},
    {docEmail, "   ", "", "E-Mail não pode ser vazio."},
    // Driving licence
    {docCNH, "12345678900", "", ""},
    {docCNH, "98765432109", "", ""},
    {docCNH, "10000000108", "", ""}, // first remainder 10: correction on the second digit
    {docCNH, "10000000100", "", "C.N.H. Inválida !!"},
    {docCNH, "12345678901", "", "C.N.H. Inválida !!"},
    {docCNH, "22222222222", "", "C.N.H. não deve conter números repetidos !"},
    {docCNH, "1234567890", "", "C.N.H. deve ter 11 dígitos. (Apenas números)"},
    // GTIN prefix
    {docPrefixoGTIN, "7891000315507", "", ""},
    {docPrefixoGTIN, "96385074", "", ""},
    {docPrefixoGTIN, "14000003", "", "Prefixo \"140\" do GTIN \"14000003\" informado inválido"},
    {docPrefixoGTIN, "7891000315508", "", "Código GTIN inválido."},
    // CAEPF
    {docCAEPF, "12345678901242", "", ""},
    {docCAEPF, "00000000000103", "", ""},
    {docCAEPF, "12345678901230", "", "CAEPF inválido."},
    {docCAEPF, "00000000000000", "", "CAEPF inválido."},
    {docCAEPF, "1234567890124", "", "CAEPF deve ter 14 dígitos. (Apenas números)"},
    // Plate
    {docPlacaMercosul, "ABC1D23", "", ""},
    {docPlacaMercosul, "abc-1234", "", ""},
    {docPlacaMercosul, "AB1234", "", "Placa deve ter 7 dígitos. (Somente letras e números)"},
    {docPlacaMercosul, "ABC 1234", "", "Placa deve ter 7 dígitos. (Somente letras e números)"},
    // National health card
    {docCNS, "123456789010000", "", ""},
    {docCNS, "200000000000003", "", ""},
    {docCNS, "100000000060018", "", ""}, // remainder 1: "001" and 8
    {docCNS, "100000000080000", "", ""}, // remainder 0: digit 0
    {docCNS, "700000000000005", "", ""},
    {docCNS, "898765432100008", "", ""},
    {docCNS, "912345678901239", "", ""},
    {docCNS, "100000000060000", "", "O número do Cartão Nacional do SUS informado é inválido!"},
    {docCNS, "700000000000006", "", "O número do Cartão Nacional do SUS informado é inválido!"},
    {docCNS, "300000000000003", "", "O número do Cartão Nacional do SUS informado é inválido!"},
    {docCNS, "12345678901000", "", "O número do Cartão Nacional do SUS deve ter 15 dígitos"},
    {docCNS, "", "", "Número Cartão Nacional do SUS não pode ser vazio."},
};

// Runs MessageOfTheDefaultValidator once for each row of kDocumentos, under the Documentos prefix
// with the row index as suffix.
INSTANTIATE_TEST_SUITE_P(Documentos, ValidarDocumento, testing::ValuesIn(kDocumentos));

// The card digit used to be weighed from the left, which refused every valid
// number of odd length.
TEST(ValidarCartao, OddLengthNumbersAreWeighedFromTheRight) {
    TOrvoValidador validador;
    validador.TipoDocto = docCartaoCredito;
    validador.ExibeDigitoCorreto = true;
    // This is the valid 378282246310005 with a wrong last digit. The computed digit 5 shows that
    // the 15-digit number is weighed from its rightmost payload digit.
    validador.SetDocumento("378282246310009");
    EXPECT_FALSE(validador.Validar());
    EXPECT_EQ(validador.DigitoCalculado(), "5");
}

// The health card is made of digits only; a letter anywhere is refused before
// any weighing.
TEST(ValidarCNS, LettersAreRefused) {
    // A letter at the end, in the middle or at the start gives the length message, not a
    // check-digit one.
    for (const std::string cns : {"10000000006001A", "1000000000A0018", "A00000000000005"}) {
        SCOPED_TRACE(cns);
        EXPECT_EQ(MensagemValidacaoDocumento(docCNS, cns),
                  "O número do Cartão Nacional do SUS deve ter 15 dígitos");
    }
}

// ---------------------------------------------------------------------------
// Validator behaviour

TEST(TOrvoValidador, EmptyDocumentIsValidOnlyWhenAllowed) {
    TOrvoValidador validador;
    validador.PermiteVazio = true;
    // With PermiteVazio set and no document, Validar succeeds and leaves no message.
    EXPECT_TRUE(validador.Validar());
    EXPECT_EQ(validador.MsgErro(), "");

    validador.PermiteVazio = false;
    // The blanks and separators are all stripped, which leaves an empty document. No kind was set,
    // so the default kind gives the CPF message.
    validador.SetDocumento(" ./- ");
    EXPECT_FALSE(validador.Validar());
    EXPECT_EQ(validador.MsgErro(), "CPF não pode ser vazio.");
}

TEST(TOrvoValidador, SettingTheDocumentAsksForValidarAgain) {
    TOrvoValidador validador;
    validador.SetDocumento("111.444.777-35");
    // SetDocumento normalises at once, so DoctoValidado is already filled. The message stays this
    // placeholder until Validar runs.
    EXPECT_EQ(validador.MsgErro(), "Função Validar não foi chamada");
    EXPECT_EQ(validador.DoctoValidado(), "11144477735");
    EXPECT_TRUE(validador.Validar());
    EXPECT_EQ(validador.MsgErro(), "");
    EXPECT_EQ(validador.DigitoCalculado(), "35");

    validador.SetDocumento("111.444.777-35"); // same value: nothing changes
    EXPECT_EQ(validador.MsgErro(), "");
    EXPECT_EQ(validador.DigitoCalculado(), "35");

    // A different value resets both the message and the computed digit.
    validador.SetDocumento("11144477736");
    EXPECT_EQ(validador.MsgErro(), "Função Validar não foi chamada");
    EXPECT_EQ(validador.DigitoCalculado(), "");
}

TEST(TOrvoValidador, AdjustedSizePadsTheValidatedDocument) {
    TOrvoValidador validador;
    validador.SetDocumento("191"); // CPF 000.000.001-91
    EXPECT_FALSE(validador.Validar());
    // Three digits fail the length rule while AjustarTamanho is off.
    EXPECT_EQ(validador.MsgErro(), "CPF deve ter 11 dígitos. (Apenas números)");

    validador.AjustarTamanho = true;
    // Validar itself left-pads with zeros up to the kind's length, so no new SetDocumento is
    // needed.
    EXPECT_TRUE(validador.Validar());
    EXPECT_EQ(validador.DoctoValidado(), "00000000191");

    struct Caso {
        TOrvoValTipoDocto tipo;
        std::string documento, preenchido;
    };
    // One validator is reused across the kinds, and only DoctoValidado is checked, so Validar's
    // result is ignored. The PIS and CNS documents are already at full length and come back
    // unchanged.
    for (const auto &caso : std::vector<Caso>{{docCNPJ, "6280009000156", "06280009000156"},
                                              {docCEP, "1310100", "01310100"},
                                              {docPIS, "12345678900", "12345678900"},
                                              {docRenavam, "639884962", "00639884962"},
                                              {docCAEPF, "103", "00000000000103"},
                                              {docCNS, "700000000000005", "700000000000005"}}) {
        validador.TipoDocto = caso.tipo;
        validador.SetDocumento(caso.documento);
        validador.Validar();
        EXPECT_EQ(validador.DoctoValidado(), caso.preenchido) << enumName(caso.tipo);
    }
}

TEST(TOrvoValidador, ShowsTheComputedDigitOnlyWhenAsked) {
    struct Caso {
        TOrvoValTipoDocto tipo;
        std::string documento, mensagem;
    };
    // The wording differs per kind ("Dígito" or "Digito", "calculado" or "correto", three dots or
    // one), so each expected text is exact.
    const std::vector<Caso> casos = {
        {docCPF, "11144477799", "CPF inválido... Dígito calculado: 35"},
        {docCNPJ, "11222333000199", "CNPJ inválido... Digito calculado: 81"},
        {docNumCheque, "1234561", "Número de Cheque inválido... Dígito correto: 0"},
        {docPIS, "12054403858", "PIS inválido... Dígito calculado: 9"},
        {docCartaoCredito, "4111111111111112", "Numero do Cartão Inválido... Dígito calculado: 1"},
        {docSuframa, "100040102", "Número SUFRAMA inválido. Dígito calculado: 1"},
        {docGTIN, "7891000315508", "Código GTIN inválido. Dígito calculado: 7"},
        {docRenavam, "00639884963", "RENAVAM inválido... Dígito calculado: 2"},
        {docCAEPF, "12345678901230", "CAEPF inválido... Digito calculado: 42"},
    };
    for (const auto &caso : casos) {
        TOrvoValidador validador;
        validador.TipoDocto = caso.tipo;
        validador.SetDocumento(caso.documento);
        // The flag is set after SetDocumento and Validar still honours it.
        validador.ExibeDigitoCorreto = true;
        EXPECT_FALSE(validador.Validar());
        EXPECT_EQ(validador.MsgErro(), caso.mensagem);
    }
}

TEST(TOrvoValidador, FiresTheEventThenRaisesWhenAsked) {
    TOrvoValidador validador;
    validador.SetDocumento("11144477736");
    std::vector<std::string> recebidas;
    validador.OnMsgErro = [&](const std::string &mensagem) { recebidas.push_back(mensagem); };
    EXPECT_FALSE(validador.Validar());
    ASSERT_EQ(recebidas.size(), 1u);
    // The callback gets the same text that MsgErro holds.
    EXPECT_EQ(recebidas[0], "CPF inválido.");

    // With RaiseExcept set, the event still fires before the Exception is thrown, so the count
    // below reaches 2.
    validador.RaiseExcept = true;
    try {
        validador.Validar();
        FAIL() << "no exception";
    } catch (const Exception &e) {
        EXPECT_STREQ(e.what(), "CPF inválido.");
    }
    EXPECT_EQ(recebidas.size(), 2u);

    validador.SetDocumento("11144477735");
    EXPECT_TRUE(validador.Validar()); // nothing raised for a valid document
    // A passing Validar fires no event.
    EXPECT_EQ(recebidas.size(), 2u);
}

TEST(TOrvoValidador, UnknownKindRaisesEvenWithoutRaiseExcept) {
    TOrvoValidador validador;
    // This is a kind the validator does not know. Validar reports it by throwing, not through
    // MsgErro.
    validador.TipoDocto = static_cast<TOrvoValTipoDocto>(17);
    validador.SetDocumento("123");
    try {
        validador.Validar();
        FAIL() << "no exception";
    } catch (const Exception &e) {
        EXPECT_STREQ(e.what(), "Tipo de documento informado inválido!");
    }
}

TEST(TOrvoValidador, IgnoredCharactersCanBeChanged) {
    TOrvoValidador validador;
    validador.SetDocumento("111 444 777 35");
    // By default only leading and trailing blanks are dropped, so the inner spaces make the CPF
    // too long.
    EXPECT_FALSE(validador.Validar());
    validador.IgnorarChar = " ";
    // A change to IgnorarChar after SetDocumento takes effect on the next Validar, and
    // DoctoValidado follows it.
    EXPECT_TRUE(validador.Validar());
    EXPECT_EQ(validador.DoctoValidado(), "11144477735");
}

TEST(TOrvoValidador, NormalisationRemovesIgnoredCharactersByCharacter) {
    // Plain ASCII documents take a byte-wise path; anything else is split
    // into characters. Both must agree with the ignored set, also when it
    // holds multi-byte characters.
    struct Caso {
        std::string ignorar, documento, validado;
    };
    // ASCII letters are upper-cased, but "ção" keeps its ç and ã. A multi-byte ignored character
    // such as º is removed whole, while the letter o stays. A single byte in the ignored set
    // removes only a lone occurrence of that byte, not the same byte inside a two-byte character.
    const std::vector<Caso> casos = {
        {"./-", " 789.1000-315/507 ", "7891000315507"},
        {"./-", "ab.c-d/e", "ABCDE"},
        {"./-", " .1. ", "1"},
        {"./-", "\t12\n", "12"},
        {"º-", "12º3-4", "1234"},
        {"º-", "12o3-4", "12O34"},
        {"çx", "axbç", "AB"},
        {"çx", "axb", "AB"},
        {"", "ção", "çãO"},
        {"\xC3",
         "a\xC3"
         "b",
         "AB"},
        {"\xC3",
         "a\xC3\xA7"
         "b",
         "A\xC3\xA7"
         "B"},
    };
    for (const auto &c : casos) {
        TOrvoValidador validador;
        validador.IgnorarChar = c.ignorar;
        validador.SetDocumento(c.documento);
        EXPECT_EQ(validador.DoctoValidado(), c.validado) << c.documento;
    }
}

TEST(TOrvoValidador, FormatarMasksByKind) {
    struct Caso {
        TOrvoValTipoDocto tipo;
        std::string documento, complemento, formatado;
    };
    // The docInscEst row uses the complement as its state. GTIN and SUFRAMA come back as typed,
    // and the CNPJ letters are upper-cased into the mask.
    const std::vector<Caso> casos = {
        {docCPF, "11144477735", "", "111.444.777-35"},
        {docCNPJ, "12abc34501de35", "", "12.ABC.345/01DE-35"},
        {docInscEst, "110042490114", "SP", "110.042.490.114"},
        {docNumCheque, "1234560", "", "123456-0"},
        {docPIS, "12054403859", "", "12.05440.385.9"},
        {docCEP, "01310-100", "", "01310-100"},
        {docSuframa, "100040101", "", "100040101"},
        {docCAEPF, "12345678901242", "", "123.456.789/012-42"},
        {docPlacaMercosul, "abc1d23", "", "ABC-1D23"},
        {docGTIN, "7891000315507", "", "7891000315507"},
    };
    for (const auto &caso : casos) {
        TOrvoValidador validador;
        validador.TipoDocto = caso.tipo;
        validador.SetDocumento(caso.documento);
        validador.SetComplemento(caso.complemento);
        EXPECT_EQ(validador.Formatar(), caso.formatado) << enumName(caso.tipo);
    }
}

// ---------------------------------------------------------------------------
// Unit-level message functions

TEST(MensagemValidacao, NamedVariants) {
    EXPECT_EQ(MensagemValidacaoCPF("111.444.777-35"), "");
    EXPECT_EQ(MensagemValidacaoCNPJ("11.222.333/0001-81"), "");
    EXPECT_EQ(MensagemValidacaoGTIN("7891000315507"), "");
    EXPECT_EQ(MensagemValidacaoPrefixoGTIN("14000003"),
              "Prefixo \"140\" do GTIN \"14000003\" informado inválido");
    EXPECT_EQ(MensagemValidacaoIE("110.042.490.114", "SP"), "");
    // A wrong IE message names the state before the reason.
    EXPECT_EQ(MensagemValidacaoIE("110042490115", "SP"),
              "Insc.Estadual inválida para SP Dígito verificador inválido.");
    EXPECT_EQ(MensagemValidacaoCPF(""), "CPF não pode ser vazio.");
}

TEST(MensagemValidacao, CnpjOrCpfIsChosenByLettersAndDigits) {
    EXPECT_EQ(MensagemValidacaoCNPJCPF("111.444.777-35"), "");
    EXPECT_EQ(MensagemValidacaoCNPJCPF("11.222.333/0001-81"), "");
    // An alphanumeric CNPJ holds only 4 digits: it must still reach the CNPJ
    // check, not the CPF one.
    EXPECT_EQ(MensagemValidacaoCNPJCPF("12.ABC.345/01DE-35"), "");
    // A document made only of letters and two final digits is still taken as a CNPJ.
    EXPECT_EQ(MensagemValidacaoCNPJCPF("ABCDEFGHIJKL80"), "");
    EXPECT_EQ(MensagemValidacaoCNPJCPF("12.ABC.345/01DE-36"), "CNPJ inválido.");
    EXPECT_EQ(MensagemValidacaoCNPJCPF("111.444.777-36"), "CPF inválido.");
    // Ten digits fall to the CPF side and get its length message.
    EXPECT_EQ(MensagemValidacaoCNPJCPF("1114447773"), "CPF deve ter 11 dígitos. (Apenas números)");
}

// ---------------------------------------------------------------------------
// Masks

TEST(AplicarMascara, FillsFromTheRight) {
    // The mask is filled from the right and missing places become 0, so two digits in three places
    // give 012.
    EXPECT_EQ(AplicarMascara("12", "***"), "012");
    // Extra leading digits are dropped: of 12345 only 345 fits, which gives 34-5.
    EXPECT_EQ(AplicarMascara("12345", "**-*"), "34-5");
    // Surrounding blanks are dropped, and the mask's literal characters are copied as they are.
    EXPECT_EQ(AplicarMascara(" 123 ", "(*)*-*"), "(1)2-3");
    // An empty input yields zeros in every place.
    EXPECT_EQ(AplicarMascara("", "**"), "00");
}

TEST(MascararTelefone, ShapesByDigitCount) {
    struct Caso {
        std::string telefone, ddd, esperado;
    };
    // The ddd argument supplies the area code to a number written without one. A 0 before the area
    // code is dropped. 0800 numbers keep their own shape, and a leading 55 becomes +55. Local
    // numbers with no ddd get no brackets, and seven digits are left-padded to eight. An all-zero
    // or empty number gives empty text.
    const std::vector<Caso> casos = {
        {"11987654321", "", "(11)98765-4321"},
        {"(11) 98765-4321", "", "(11)98765-4321"},
        {"987654321", "11", "(11)98765-4321"},
        {"33334444", "11", "(11)3333-4444"},
        {"1133334444", "", "(11)3333-4444"},
        {"011 3333-4444", "", "(11)3333-4444"},
        {"0800 123 4567", "", "0800-123-4567"},
        {"08001234567", "", "0800-123-4567"},
        {"551133334444", "", "+55(11)3333-4444"},
        {"5511987654321", "", "+55(11)98765-4321"},
        {"55011987654321", "", "+55(11)98765-4321"},
        {"987654321", "", "98765-4321"},
        {"33334444", "", "3333-4444"},
        {"3333444", "", "0333-3444"},
        {"0000", "", ""},
        {"", "11", ""},
    };
    for (const auto &caso : casos)
        EXPECT_EQ(MascararTelefone(caso.telefone, caso.ddd), caso.esperado)
            << caso.telefone << " / " << caso.ddd;
}

TEST(Mascaras, Documents) {
    EXPECT_EQ(MascararCPF("11144477735"), "111.444.777-35");
    // Short input is left-padded, so 191 becomes 000.000.001-91.
    EXPECT_EQ(MascararCPF("191"), "000.000.001-91");
    EXPECT_EQ(MascararCNPJ("11222333000181"), "11.222.333/0001-81");
    EXPECT_EQ(MascararCNPJ("12ABC34501DE35"), "12.ABC.345/01DE-35");
    EXPECT_EQ(MascararCAEPF("12345678901242"), "123.456.789/012-42");
    // Empty input gives empty text, with no zero-filled mask.
    EXPECT_EQ(MascararCNPJCPF(""), "");
    EXPECT_EQ(MascararCNPJCPF("11.222.333/0001-81"), "11.222.333/0001-81");
    // Letters send the combined mask to the CNPJ shape.
    EXPECT_EQ(MascararCNPJCPF("12ABC34501DE35"), "12.ABC.345/01DE-35");
    EXPECT_EQ(MascararCNPJCPF("111.444.777-35"), "111.444.777-35");
    EXPECT_EQ(MascararPlaca(" abc1d23 "), "ABC-1D23");
    // Six digits fill a seven-place mask from the right.
    EXPECT_EQ(MascararNumeroCheque("123456"), "012345-6");
    EXPECT_EQ(MascararPIS("12054403859"), "12.05440.385.9");
    // SUFRAMA comes back unchanged, punctuation included.
    EXPECT_EQ(MascararSUFRAMA("10.0040-101"), "10.0040-101");
}

TEST(Mascaras, PostalCode) {
    // Five digits are taken as the prefix and completed with -000. The seven-digit case below is
    // left-padded instead.
    EXPECT_EQ(MascararCEP("12345"), "12345-000");
    EXPECT_EQ(MascararCEP("01310-100"), "01310-100");
    EXPECT_EQ(MascararCEP("1310100"), "01310-100");
    // 123 is padded to 00123 and then completed with -000.
    EXPECT_EQ(MascararCEP("123"), "00123-000");
    // Beyond eight digits, only the first eight are kept.
    EXPECT_EQ(MascararCEP("123456789"), "12345-678");
    // The integer form brings back the leading zero that the number cannot hold.
    EXPECT_EQ(MascararCEPNumerico(1310100), "01310-100");
}

TEST(Mascaras, StateRegistrationPerState) {
    struct Caso {
        std::string ie, uf, esperado;
    };
    // PE, RN, RO and TO each have two shapes, picked by the length of the registration. SP accepts
    // a leading P. A lower-case state is accepted, and an unknown state returns the registration
    // as given.
    const std::vector<Caso> casos = {
        {"0100482300112", "AC", "01.004.823/001-12"},
        {"240000048", "AL", "240000048"},
        {"030123459", "AP", "030123459"},
        {"043414141", "AM", "04.341.414-1"},
        {"12345663", "BA", "0123456-63"},
        {"060000015", "CE", "06000001-5"},
        {"0730000100109", "DF", "07300001001-09"},
        {"999999990", "ES", "999999990"},
        {"109876547", "GO", "10.987.654-7"},
        {"120000385", "MA", "120000385"},
        {"00130000019", "MT", "0013000001-9"},
        {"283115947", "MS", "28.311.594-7"},
        {"0623079040081", "MG", "062.307.904/0081"},
        {"159999995", "PA", "15-999999-5"},
        {"160000017", "PB", "16000001-7"},
        {"1234567850", "PR", "123.45678-50"},
        {"18100100000049", "PE", "18.1.001.0000004-9"},
        {"032141840", "PE", "0321418-40"},
        {"193016567", "PI", "193016567"},
        {"99999993", "RJ", "99.999.99-3"},
        {"2000400400", "RN", "20.0.040.040-0"},
        {"200400401", "RN", "20.040.040-1"},
        {"2243658792", "RS", "224/3658792"},
        {"00000000625213", "RO", "0000000062521-3"},
        {"101625213", "RO", "101.62521-3"},
        {"240066281", "RR", "24006628-1"},
        {"251040852", "SC", "251.040.852"},
        {"271234563", "SE", "27.123.456-3"},
        {"110042490114", "SP", "110.042.490.114"},
        {"P011004243002", "SP", "P-01100424.3/002"},
        {"29010227836", "TO", "29.01.022783-6"},
        {"290227836", "TO", "29.022.783-6"},
        {"110042490114", "sp", "110.042.490.114"},
        {"123", "XX", "123"},
    };
    for (const auto &caso : casos)
        EXPECT_EQ(MascararIE(caso.ie, caso.uf), caso.esperado) << caso.uf << " " << caso.ie;

    // MascaraIEPorUF returns the mask itself, with * for each place, not the masked text.
    EXPECT_EQ(MascaraIEPorUF("1.2", "XX"), "***");
    EXPECT_EQ(MascaraIEPorUF("P-011004243002", "SP"), "*-********.*/***");
}

TEST(Mascaras, ExemptStateRegistrationIsKept) {
    // ISENTO is returned untouched in any letter case and with its blanks.
    EXPECT_EQ(MascararIE("ISENTO", "SP"), "ISENTO");
    EXPECT_EQ(MascararIE("isento", "SP"), "isento");
    EXPECT_EQ(MascararIE("  Isento ", "MG"), "  Isento ");
}

} // namespace
} // namespace orvo
