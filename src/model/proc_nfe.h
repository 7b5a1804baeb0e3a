#pragma once
// The authorisation protocol of one invoice (protNFe) with the paths and
// texts kept beside it. An empty nProt means the invoice has no protocol.

#include "model/codes/codes.h"
#include "model/nfe_list.h"
#include "platform/types/datetime.h"

#include <cstdint>
#include <string>

namespace orvo {

struct TProcNFe : NFeGroup<TProcNFe> {
    TpcnTipoAmbiente tpAmb{}; // tpAmb
    std::string verAplic;     // verAplic
    std::string chNFe;        // chNFe
    TDateTime dhRecbto{};     // dhRecbto
    std::string nProt;        // nProt
    std::string digVal;       // digVal
    std::int32_t cStat{};     // cStat
    std::string xMotivo;      // xMotivo
    std::int32_t cMsg{};      // cMsg
    std::string xMsg;         // xMsg
    std::string Id;           // Id of infProt
    std::string PathNFe;
    std::string PathRetConsReciNFe;
    std::string PathRetConsSitNFe;
    std::string Versao; // versao
    std::string XML_NFe;
    std::string XML_prot;

    bool operator==(const TProcNFe &) const = default;
};

} // namespace orvo
