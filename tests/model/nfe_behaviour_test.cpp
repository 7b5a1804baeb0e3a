/*
 * Tests behaviour on the NFe model. TveicProd::CombDescricao turns the fuel code in tpComb into a
 * "NN - NAME" text, and TProd::SetCFOP stores whatever text it is given. Each case builds a fresh
 * object, so no state carries between cases.
 */
#include "model/nfe.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace orvo {
namespace {

// Codes 1 to 18 each give a two-digit, zero-padded number followed by the fuel name. For example,
// "1" gives "01 - ALCOOL".
TEST(VeicProd, CombDescricaoNamesEveryFuelCode) {
    const std::vector<std::pair<std::string, std::string>> table = {
        {"1", "01 - ALCOOL"},
        {"2", "02 - GASOLINA"},
        {"3", "03 - DIESEL"},
        {"4", "04 - GASOGENIO"},
        {"5", "05 - GAS METANO"},
        {"6", "06 - ELETRICO/FONTE INTERNA"},
        {"7", "07 - ELETRICO/FONTE EXTERNA"},
        {"8", "08 - GASOL/GAS NATURAL COMBUSTIVEL"},
        {"9", "09 - ALCOOL/GAS NATURAL COMBUSTIVEL"},
        {"10", "10 - DIESEL/GAS NATURAL COMBUSTIVEL"},
        {"11", "11 - VIDE/CAMPO/OBSERVACAO"},
        {"12", "12 - ALCOOL/GAS NATURAL VEICULAR"},
        {"13", "13 - GASOLINA/GAS NATURAL VEICULAR"},
        {"14", "14 - DIESEL/GAS NATURAL VEICULAR"},
        {"15", "15 - GAS NATURAL VEICULAR"},
        {"16", "16 - ALCOOL/GASOLINA"},
        {"17", "17 - GASOLINA/ALCOOL/GAS NATURAL"},
        {"18", "18 - GASOLINA/ELETRICO"},
    };
    for (const auto &[code, text] : table) {
        TveicProd veic;
        veic.tpComb = code;
        EXPECT_EQ(veic.CombDescricao(), text) << "tpComb " << code;
    }
}

// The code is read as an integer before the lookup, so "02" and "018" find entries. Any text that
// is not a number in the table comes back as given, including "2A", an overflowing digit run and
// the empty text.
TEST(VeicProd, CombDescricaoEdgeCases) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"02", "02 - GASOLINA"}, // read as a number: leading zero accepted
        {"018", "18 - GASOLINA/ELETRICO"},
        {"19", "19"}, // a number outside the table comes back unchanged
        {"0", "0"},
        {"-2", "-2"},
        {"GNV", "GNV"}, // not a number: read as 0, so unchanged
        {"", ""},
        {"2A", "2A"},
        {"99999999999999999999", "99999999999999999999"},
    };
    for (const auto &[code, text] : cases) {
        TveicProd veic;
        veic.tpComb = code;
        EXPECT_EQ(veic.CombDescricao(), text) << "tpComb '" << code << "'";
    }
}

// SetCFOP neither trims nor checks its text: dots, spaces, letters and an empty value are stored
// unchanged.
TEST(Prod, CFOPSetterStoresTheTextAsGiven) {
    for (const std::string value : {"5102", "5.102", "", " 6108 ", "X"}) {
        TProd prod;
        prod.SetCFOP(value);
        EXPECT_EQ(prod.CFOP, value);
    }
}

} // namespace
} // namespace orvo
