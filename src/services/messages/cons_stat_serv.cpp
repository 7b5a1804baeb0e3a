/*
 * Builds the consStatServ request as one line of escaped XML. The constructor supplies the root
 * name, the namespace attribute, versao and whether cUF is written, so one class serves several
 * layouts.
 */
#include "services/messages/cons_stat_serv.h"

#include "platform/util/datetime_text.h"
#include "services/messages/message_util.h"

namespace orvo {

using namespace mensagens;

TConsStatServ::TConsStatServ(std::string AVersao, std::string ANameSpace, std::string AtagGrupoMsg,
                             bool AGerarcUF)
    : FVersao(std::move(AVersao)), FNameSpace(std::move(ANameSpace)),
      FtagGrupoMsg(std::move(AtagGrupoMsg)), FGerarcUF(AGerarcUF) {}

std::string TConsStatServ::GerarXML() const {
    const std::string raiz = "consStatServ" + FtagGrupoMsg;
    std::string xml = "<" + raiz + " " + FNameSpace + " versao=\"" + EscaparAtributo(FVersao) +
                      "\">" + Elemento("tpAmb", TipoAmbienteParaCodigo(tpAmb));
    // cUF is written unpadded by std::to_string, so an unset cUF gives "0".
    if (FGerarcUF)
        xml += Elemento("cUF", std::to_string(cUF));
    xml += "<xServ>STATUS</xServ></" + raiz + ">";
    return xml;
}

std::string TConsStatServ::ObterNomeArquivo(const Clock &relogio) const {
    return formatDateTime("yyyymmddhhnnss", relogio.Now()) + "-ped-sta.xml";
}

} // namespace orvo
