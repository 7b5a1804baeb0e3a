#pragma once
// consSitNFe: the request of the query by access key.

#include "model/codes/dfe_codes.h"

#include <string>

namespace orvo {

class TConsSitNFe {
public:
    TpcnTipoAmbiente tpAmb{};
    std::string chNFe;
    std::string Versao;

    // One line of XML without declaration.
    std::string GerarXML() const;
    // The digits of the key + "-ped-sit.xml".
    std::string ObterNomeArquivo() const;
};

} // namespace orvo
