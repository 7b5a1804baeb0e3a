#pragma once
// consStatServ: the request of the service-status query.

#include "model/codes/dfe_codes.h"
#include "platform/types/clock.h"

#include <string>

namespace orvo {

class TConsStatServ {
public:
    // AVersao: versao of the root; ANameSpace: a whole attribute text put
    // into the root's start tag as it stands; AtagGrupoMsg: suffix of the
    // root's name ("" or "NFe"); AGerarcUF: whether cUF is written.
    TConsStatServ(std::string AVersao, std::string ANameSpace, std::string AtagGrupoMsg,
                  bool AGerarcUF);

    TpcnTipoAmbiente tpAmb{};
    int cUF = 0;

    // One line of XML without declaration.
    std::string GerarXML() const;
    // "yyyymmddhhnnss-ped-sta.xml" at the clock's current time.
    std::string ObterNomeArquivo(const Clock &relogio = DefaultClock()) const;

private:
    std::string FVersao;
    std::string FNameSpace;
    std::string FtagGrupoMsg;
    bool FGerarcUF;
};

} // namespace orvo
