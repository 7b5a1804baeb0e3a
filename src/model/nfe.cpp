/*
 * Gives a new invoice its defaults, copies a payment list together with its change value, and
 * turns a vehicle's fuel code into its description.
 */
#include "model/nfe.h"

#include <array>
#include <charconv>
#include <string_view>

namespace orvo {

// Both addresses start as country 1058, BRASIL, and the version starts at 0.
TNFe::TNFe() {
    infNFe.Versao = 0;
    Emit.EnderEmit.xPais = "BRASIL";
    Emit.EnderEmit.cPais = 1058;
    Dest.EnderDest.xPais = "BRASIL";
    Dest.EnderDest.cPais = 1058;
}

void TpagCollection::Assign(const TpagCollection &Source) {
    // Self-assignment is skipped before vTroco and the items are copied.
    if (&Source == this)
        return;
    vTroco = Source.vTroco;
    NFeList::Assign(Source);
}

namespace {

// tpComb read as an integer the way the fuel table expects it: an optional
// sign and decimal digits, nothing else; anything else reads as 0.
int fuelCode(std::string_view text) {
    int value = 0;
    const char *first = text.data();
    const char *last = text.data() + text.size();
    // std::from_chars accepts a '-' but not a '+', so a leading '+' is stepped over here.
    if (first != last && *first == '+')
        ++first;
    const auto [end, ec] = std::from_chars(first, last, value);
    // The text must be consumed whole: "03" reads 3, but " 3" or "3a" read 0.
    if (ec != std::errc{} || end != last)
        return 0;
    return value;
}

constexpr std::array<std::string_view, 18> kFuelDescriptions = {
    "01 - ALCOOL",
    "02 - GASOLINA",
    "03 - DIESEL",
    "04 - GASOGENIO",
    "05 - GAS METANO",
    "06 - ELETRICO/FONTE INTERNA",
    "07 - ELETRICO/FONTE EXTERNA",
    "08 - GASOL/GAS NATURAL COMBUSTIVEL",
    "09 - ALCOOL/GAS NATURAL COMBUSTIVEL",
    "10 - DIESEL/GAS NATURAL COMBUSTIVEL",
    "11 - VIDE/CAMPO/OBSERVACAO",
    "12 - ALCOOL/GAS NATURAL VEICULAR",
    "13 - GASOLINA/GAS NATURAL VEICULAR",
    "14 - DIESEL/GAS NATURAL VEICULAR",
    "15 - GAS NATURAL VEICULAR",
    "16 - ALCOOL/GASOLINA",
    "17 - GASOLINA/ALCOOL/GAS NATURAL",
    "18 - GASOLINA/ELETRICO",
};

} // namespace

std::string TveicProd::CombDescricao() const {
    const int code = fuelCode(tpComb);
    // Code 3 picks index 2, "03 - DIESEL". A code of 0, unparsed text or a code above 18 returns
    // tpComb as written.
    if (code >= 1 && code <= static_cast<int>(kFuelDescriptions.size()))
        return std::string(kFuelDescriptions[static_cast<std::size_t>(code - 1)]);
    return tpComb;
}

} // namespace orvo
