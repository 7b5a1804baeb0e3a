#pragma once
// retInutNFe: the authority's answer to a number-range voiding, read alone or
// from inside a stored procInutNFe document.

#include "model/codes/dfe_codes.h"
#include "platform/types/datetime.h"

#include <string>

namespace orvo {

class TRetInutNFe {
public:
    std::string versao;
    std::string Id;
    TpcnTipoAmbiente tpAmb{};
    std::string verAplic;
    int cStat = 0;
    std::string xMotivo;
    std::string xJust;
    int cUF = 0;
    int ano = 0;
    std::string CNPJ; // CNPJ, or the CPF when the answer carries one
    int Modelo = 0;
    int Serie = 0;
    int nNFIni = 0;
    int nNFFin = 0;
    TDateTime dhRecbto = 0;
    std::string nProt;
    std::string XmlRetorno; // the text to read, set by the caller

    // Reads XmlRetorno. Never raises: false when the text is empty or does
    // not read (what was read before stays); true with nothing read for a
    // document without root.
    bool LerXml();
};

} // namespace orvo
