#pragma once
// TNFeIniReader: fills an invoice model from the INI form of an invoice,
// given as INI text or as the path of an INI file.

#include "model/codes/nfe_layout_codes.h"
#include "model/nfe.h"

#include <string_view>

namespace orvo {

class TNFeIniReader {
public:
    explicit TNFeIniReader(TNFe &AOwner) : NFe(&AOwner) {}

    TNFe *NFe;                                   // the model to fill, not owned
    TpcnVersaoDF VersaoDF = TpcnVersaoDF::ve400; // default of [infNFe] versao
    int Ambiente = 2;                            // default of tpAmb (1 production, 2 homologation)
    int tpEmis = 1;                              // default of tpEmis

    // Reads the document section by section into NFe and returns true.
    // AIniString is INI text when it holds "[", "]" and "=", else a file
    // path. Raises Exception "String INI informada não é válida." or
    // "Arquivo: <path> não encontrado." before touching the model; code,
    // date and strict number errors pass through, leaving the model filled
    // up to that point.
    bool LerIni(std::string_view AIniString);
};

} // namespace orvo
