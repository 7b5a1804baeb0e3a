#pragma once
// retConsStatServ: the authority's answer to the service-status query.

#include "model/codes/dfe_codes.h"
#include "platform/types/datetime.h"

#include <string>

namespace orvo {

class TRetConsStatServ {
public:
    explicit TRetConsStatServ(std::string AtagGrupoMsg = "")
        : tagGrupoMsg(std::move(AtagGrupoMsg)) {}

    std::string versao;
    TpcnTipoAmbiente tpAmb{};
    TDateTime dhRecbto = 0;
    int cStat = 0;
    std::string xMotivo;
    int cUF = 0;
    std::string verAplic;
    int tMed = 0;
    TDateTime dhRetorno = 0;
    std::string xObs;
    std::string tagGrupoMsg;
    std::string XmlRetorno; // the answer text, set by the caller

    // Reads XmlRetorno. Never raises: false when the text is empty or does
    // not read; true (with nothing read) for a document without root.
    bool LerXml();
};

} // namespace orvo
