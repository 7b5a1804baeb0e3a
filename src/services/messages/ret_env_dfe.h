#pragma once
// retEnviNFe: the authority's immediate answer to a batch send.

#include "model/codes/dfe_codes.h"
#include "platform/types/datetime.h"

#include <string>

namespace orvo {

// The receipt of an asynchronous send.
struct TInfRec {
    std::string nRec;
    TDateTime dhRecbto = 0;
    int tMed = 0; // seconds
};

class TretEnvDFe {
public:
    std::string versao;
    TpcnTipoAmbiente tpAmb{};
    std::string verAplic;
    int cStat = 0;
    std::string xMotivo;
    int cUF = 0;
    TInfRec infRec;
    std::string XmlRetorno; // the answer text, set by the caller

    // Reads XmlRetorno. Never raises: false when the text is empty or does
    // not read; true (with nothing read) for a document without root. The
    // receipt time is infRec's, or the root's when infRec has none.
    bool LerXml();
};

} // namespace orvo
