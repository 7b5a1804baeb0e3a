/*
 * Table-driven tests of state registration (IE) validation through TOrvoValidador in docInscEst
 * mode. Each case is checked against both the validator's message and MensagemValidacaoIE, so the
 * two paths must agree. validarIE builds a new validator for every call: it sets the type and the
 * flags, then the document and the state as complement, and checks that Validar's result matches
 * an empty message. Separate tests cover the exemption text, errors about the state or the
 * characters, size adjustment and the shown computed digit.
 */
#include "model/validation/validador.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvo {
namespace {

// One table row. A message that is exactly empty means the number must be accepted.
struct CasoIE {
    std::string uf;
    std::string ie;
    std::string mensagem; // "" = valid
};

// Lets gtest name a failing row by its state and number instead of printing raw bytes.
void PrintTo(const CasoIE &c, std::ostream *os) {
    *os << c.uf << " \"" << c.ie << "\"";
}

std::string validarIE(const std::string &ie, const std::string &uf, bool ajustar = false,
                      bool exibirDigito = false, std::string *digito = nullptr) {
    // A new validator per call keeps the state and settings of one case from leaking into the
    // next.
    TOrvoValidador validador;
    validador.TipoDocto = TOrvoValTipoDocto::docInscEst;
    validador.AjustarTamanho = ajustar;
    validador.ExibeDigitoCorreto = exibirDigito;
    validador.SetDocumento(ie);
    validador.SetComplemento(uf);
    const bool valida = validador.Validar();
    // Validar returns true exactly when the error message is empty.
    EXPECT_EQ(valida, validador.MsgErro().empty());
    if (digito)
        *digito = validador.DigitoCalculado();
    return validador.MsgErro();
}

const std::string kDV = "Dígito verificador inválido.";

// Builds the full expected text. The detail messages used with it end in a space, and that space
// must match exactly.
std::string invalida(const std::string &uf, const std::string &mensagem) {
    return "Insc.Estadual inválida para " + uf + " " + mensagem;
}

class InscricaoEstadual : public testing::TestWithParam<CasoIE> {};

TEST_P(InscricaoEstadual, Message) {
    const auto &caso = GetParam();
    // Both entry points must give the same message for every row.
    EXPECT_EQ(validarIE(caso.ie, caso.uf), caso.mensagem);
    EXPECT_EQ(MensagemValidacaoIE(caso.ie, caso.uf), caso.mensagem);
}

// Valid numbers are the published sample registrations of each state and
// numbers completed by hand with each state's weights.
const std::vector<CasoIE> kCasos = {
    // AC: 9 and 13 characters
    {"AC", "010048235", ""},
    {"AC", "010048236", invalida("AC", kDV)},
    {"AC", "01.004.823/001-12", ""},
    {"AC", "0100482300113", invalida("AC", kDV)},
    {"AC", "0100482300102", invalida("AC", kDV)},
    {"AC", "020048235", invalida("AC", "Dígito 2 deveria ser 1 ")},
    {"AC", "0100482300",
     invalida("AC", "Tamanho inválido: Esperado 13 caracteres, mas foram "
                    "digitados somente 10 caracteres.")},
    // AL: sum times 10, digit = remainder
    {"AL", "240000048", ""},
    {"AL", "240000047", invalida("AL", kDV)},
    {"AL", "250000048", invalida("AL", "Dígito 2 deveria ser 4 ")},
    // AP: the three ranges
    {"AP", "030123459", ""},
    {"AP", "030000020", ""}, // below 030170010: addend 5, 11 -> 0
    {"AP", "030170071", ""}, // 030170010..030190229: addend 9, 11 -> 1
    {"AP", "030170070", invalida("AP", kDV)},
    {"AP", "030170011", ""},
    {"AP", "030190231", ""}, // from 030190230: no addend
    {"AP", "030190237", invalida("AP", kDV)},
    {"AP", "040123459", invalida("AP", "Dígito 2 deveria ser 3 ")},
    // AM
    {"AM", "04.341.414-1", ""},
    {"AM", "043414142", invalida("AM", kDV)},
    // BA: 8 and 9 characters, modulus 10 and 11
    {"BA", "12345663", ""},
    {"BA", "123456-63", ""},
    {"BA", "61234557", ""},
    {"BA", "100000306", ""},
    {"BA", "061234557", ""},
    {"BA", "12345673", invalida("BA", kDV)}, // second digit (position 8) wrong
    {"BA", "12345664", invalida("BA", kDV)}, // first digit (last position) wrong
    {"BA", "61234558", invalida("BA", kDV)},
    {"BA", "1234567890",
     invalida("BA", "Tamanho inválido: Esperado 9 caracteres, mas foram "
                    "digitados somente 10 caracteres.")},
    // CE
    {"CE", "06000001-5", ""},
    {"CE", "060000016", invalida("CE", kDV)},
    {"CE", "160000015", invalida("CE", "Dígito 1 deveria ser 0 ")},
    // DF
    {"DF", "07300001001-09", ""},
    {"DF", "0830000100172", ""},
    {"DF", "0730000100119", invalida("DF", kDV)},
    {"DF", "0730000100108", invalida("DF", kDV)},
    {"DF", "0930000100109", invalida("DF", "Dígito 2 deveria ser 7,8 ")},
    // ES
    {"ES", "999999990", ""},
    {"ES", "082000018", ""},
    {"ES", "999999991", invalida("ES", kDV)},
    // GO: prefix, range where 10 -> 1
    {"GO", "10.987.654-7", ""},
    {"GO", "200000004", ""},
    {"GO", "101031051", ""},
    {"GO", "101031050", invalida("GO", kDV)},
    {"GO", "109000030", ""}, // remainder 1 outside the range: digit 0
    {"GO", "109000031", invalida("GO", kDV)},
    {"GO", "150000006", invalida("GO", "Prefixo IE Inválido 10 ou 11 / 20 a 29")},
    {"GO", "150000007", invalida("GO", kDV)},
    {"GO", "309876547", invalida("GO", "Dígito 1 deveria ser 1,2 ")},
    // MA
    {"MA", "120000385", ""},
    {"MA", "120000386", invalida("MA", kDV)},
    {"MA", "130000385", invalida("MA", "Dígito 2 deveria ser 2 ")},
    // MT: 11 characters, 9 are zero-filled
    {"MT", "0013000001-9", ""},
    {"MT", "130000019", ""},
    {"MT", "00130000018", invalida("MT", kDV)},
    {"MT", "1300000190",
     invalida("MT", "Tamanho inválido: Esperado 11 caracteres, mas foram "
                    "digitados somente 10 caracteres.")},
    // MS
    {"MS", "283115947", ""},
    {"MS", "283115948", invalida("MS", kDV)},
    {"MS", "293115947", invalida("MS", "Dígito 2 deveria ser 8 ")},
    // MG: modulus 10 with the tens added, then modulus 11
    {"MG", "062.307.904/0081", ""},
    {"MG", "4317212001108", ""},
    {"MG", "0623079040091", invalida("MG", kDV)},
    {"MG", "0623079040082", invalida("MG", kDV)},
    // PA
    {"PA", "15-999999-5", ""},
    {"PA", "759999996", ""},
    {"PA", "159999996", invalida("PA", kDV)},
    {"PA", "259999995", invalida("PA", "Dígito 1 deveria ser 1,7 ")},
    {"PA", "149999995", invalida("PA", "Dígito 2 deveria ser 5,6,7,8,9 ")},
    // PB
    {"PB", "16000001-7", ""},
    {"PB", "160000018", invalida("PB", kDV)},
    {"PB", "060000015", invalida("PB", "Dígito 1 deveria ser 1 ")},
    // PR
    {"PR", "123.45678-50", ""},
    {"PR", "1234567860", invalida("PR", kDV)},
    {"PR", "1234567851", invalida("PR", kDV)},
    // PE: 14 and 9 characters
    {"PE", "18.1.001.0000004-9", ""},
    {"PE", "18100100000014", ""}, // 11 -> 1
    {"PE", "18100100000048", invalida("PE", kDV)},
    {"PE", "18000100000049", invalida("PE", "Dígito 3 deveria ser 1-9 ")},
    {"PE", "0321418-40", ""},
    {"PE", "032141850", invalida("PE", kDV)},
    {"PE", "032141841", invalida("PE", kDV)},
    // PI
    {"PI", "193016567", ""},
    {"PI", "193016568", invalida("PI", kDV)},
    {"PI", "183016567", invalida("PI", "Dígito 2 deveria ser 9 ")},
    // RJ
    {"RJ", "99.999.99-3", ""},
    {"RJ", "80000006", ""},
    {"RJ", "99999994", invalida("RJ", kDV)},
    {"RJ", "29999993", invalida("RJ", "Dígito 1 deveria ser 1,7,8,9 ")},
    {"RJ", "9999999",
     invalida("RJ", "Tamanho inválido: Esperado 8 caracteres, mas foram "
                    "digitados somente 7 caracteres.")},
    // RN: 9 and 10 characters
    {"RN", "20.040.040-1", ""},
    {"RN", "200400402", invalida("RN", kDV)},
    {"RN", "20.0.040.040-0", ""},
    {"RN", "2000400401", invalida("RN", kDV)},
    {"RN", "210400401", invalida("RN", "Dígito 2 deveria ser 0 ")},
    // RS
    {"RS", "224/3658792", ""},
    {"RS", "2243658793", invalida("RS", kDV)},
    // RO: 9 and 14 characters
    {"RO", "101.62521-3", ""},
    {"RO", "101625214", invalida("RO", kDV)},
    {"RO", "001625213", invalida("RO", "Dígito 1 deveria ser 1-9 ")},
    {"RO", "0000000062521-3", ""},
    {"RO", "00000000625214", invalida("RO", kDV)},
    // RR: modulus 9
    {"RR", "24006628-1", ""},
    {"RR", "240066282", invalida("RR", kDV)},
    {"RR", "250066281", invalida("RR", "Dígito 2 deveria ser 4 ")},
    // SC and SE share a rule
    {"SC", "251.040.852", ""},
    {"SC", "251040853", invalida("SC", kDV)},
    {"SE", "27.123.456-3", ""},
    {"SE", "271234564", invalida("SE", kDV)},
    // SP: 12 characters and the rural producer's 13
    {"SP", "110.042.490.114", ""},
    {"SP", "110042491114", invalida("SP", kDV)},
    {"SP", "110042490115", invalida("SP", kDV)},
    {"SP", "P-01100424.3/002", ""},
    {"SP", "P012345675001", ""},
    {"SP", "P011004244002", invalida("SP", kDV)},
    {"SP", "P01100424300",
     invalida("SP", "Tamanho inválido: Esperado 13 caracteres, mas foram "
                    "digitados somente 12 caracteres.")},
    // TO: 11 and 9 characters
    {"TO", "29.01.022783-6", ""},
    {"TO", "29010227837", invalida("TO", kDV)},
    {"TO", "29510227836", invalida("TO", "Dígito 3 deveria ser 0,9 ")},
    {"TO", "29040227836", invalida("TO", "Dígito 4 deveria ser 1,2,3,9 ")},
    {"TO", "29.022.783-6", ""},
    {"TO", "290227837", invalida("TO", kDV)},
    // No rule: expected length 0
    {"EX", "123456789",
     invalida("EX", "Tamanho inválido: Esperado 0 caracteres, mas foram "
                    "digitados somente 9 caracteres.")},
    // A leading "P" outside São Paulo fails its first position
    {"MG", "P623079040081", invalida("MG", "Dígito 1 deveria ser 0-9 ")},
    {"AL", "P40000048", invalida("AL", "Dígito 1 deveria ser 2 ")},
};

// Each table row runs as its own test under the PorEstado prefix.
INSTANTIATE_TEST_SUITE_P(PorEstado, InscricaoEstadual, testing::ValuesIn(kCasos));

TEST(InscricaoEstadualIsento, AcceptedForAnyStateAndWithoutState) {
    // The exemption word matches in any case and with spaces around it. It is accepted for a valid
    // state, for "EX" and for no state at all, so it is checked before the state is.
    for (const std::string texto : {"ISENTO", "isento", "  Isento  "}) {
        EXPECT_EQ(validarIE(texto, "SP"), "") << texto;
        EXPECT_EQ(validarIE(texto, "EX"), "") << texto;
        EXPECT_EQ(validarIE(texto, ""), "") << texto;
    }
}

TEST(InscricaoEstadualErros, StateAndCharacters) {
    // A missing state and a lower-case one are refused before any digit rules run.
    EXPECT_EQ(validarIE("110042490114", ""), "Informe a UF no campo Complemento");
    EXPECT_EQ(validarIE("110042490114", "XX"), "UF inválido: XX");
    EXPECT_EQ(validarIE("110042490114", "sp"), "UF inválido: sp");
    EXPECT_EQ(validarIE("11004249011A", "SP"), "Caracteres inválidos na Inscrição Estadual");
    // A "P" anywhere but first is rejected as an invalid character; the rows only accept a leading
    // "P" for SP.
    EXPECT_EQ(validarIE("1P0042490114", "SP"), "Caracteres inválidos na Inscrição Estadual");
    // A single digit is reported as invalid characters, not as a wrong size.
    EXPECT_EQ(validarIE("1", "SP"), "Caracteres inválidos na Inscrição Estadual");
    EXPECT_EQ(validarIE("", "SP"), "Inscrição Estadual não pode ser vazio.");
}

TEST(InscricaoEstadualAjuste, AdjustedSizePadsBeforeTheTests) {
    // Rio de Janeiro: 7 digits are padded to 8 and then meet the pattern.
    EXPECT_EQ(validarIE("8000006", "RJ", true), invalida("RJ", "Dígito 1 deveria ser 1,7,8,9 "));

    TOrvoValidador validador;
    validador.TipoDocto = TOrvoValTipoDocto::docInscEst;
    validador.AjustarTamanho = true;
    validador.SetComplemento("CE");
    validador.SetDocumento("60000015");
    EXPECT_TRUE(validador.Validar());
    // DoctoValidado shows the padded number that was checked.
    EXPECT_EQ(validador.DoctoValidado(), "060000015");
    // The state's own filling shows in the validated text too.
    validador.AjustarTamanho = false;
    validador.SetComplemento("MT");
    validador.SetDocumento("130000019");
    EXPECT_TRUE(validador.Validar());
    // Even without AjustarTamanho, the state's own zero filling turns 9 digits into 11.
    EXPECT_EQ(validador.DoctoValidado(), "00130000019");
    validador.SetComplemento("BA");
    validador.SetDocumento("12345663");
    EXPECT_TRUE(validador.Validar());
    // An 8-digit BA number is stored as 9 with a leading zero.
    EXPECT_EQ(validador.DoctoValidado(), "012345663");
}

TEST(InscricaoEstadualDigito, ShownOnlyWhenAsked) {
    std::string digito;
    // Paraná: the second digit is wrong, the expected one is 0.
    EXPECT_EQ(validarIE("1234567851", "PR", false, true, &digito),
              invalida("PR", "Dígito verificador inválido... Calculado: 0"));
    EXPECT_EQ(digito, "0");
    // With the flag off, the generic message comes back even though the digit is still computed.
    EXPECT_EQ(validarIE("1234567851", "PR", false, false, &digito), invalida("PR", kDV));
    // Goiás inside the special range: remainder 1 expects 1.
    EXPECT_EQ(validarIE("101031050", "GO", false, true, &digito),
              invalida("GO", "Dígito verificador inválido... Calculado: 1"));
    // Amapá between 030170010 and 030190229: addend 9 and 11 becomes 1.
    EXPECT_EQ(validarIE("030170070", "AP", false, true, &digito),
              invalida("AP", "Dígito verificador inválido... Calculado: 1"));
    // Bahia: the first computed digit sits at the last position.
    EXPECT_EQ(validarIE("12345664", "BA", false, true, &digito),
              invalida("BA", "Dígito verificador inválido... Calculado: 3"));
    // The computed 6 matches the seventh digit of the accepted 12345663.
    EXPECT_EQ(validarIE("12345673", "BA", false, true, &digito),
              invalida("BA", "Dígito verificador inválido... Calculado: 6"));
    // Minas Gerais: the modulus-10 first digit.
    EXPECT_EQ(validarIE("0623079040091", "MG", false, true, &digito),
              invalida("MG", "Dígito verificador inválido... Calculado: 8"));
}

} // namespace
} // namespace orvo
