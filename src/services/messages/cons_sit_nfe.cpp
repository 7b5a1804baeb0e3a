/*
 * Builds the consSitNFe query by access key as one line of escaped XML. The file is named after
 * the key's digits, so a key given with separators still yields a digits-only name.
 */
#include "services/messages/cons_sit_nfe.h"

#include "platform/util/strings.h"
#include "services/messages/message_util.h"

namespace orvo {

using namespace mensagens;

std::string TConsSitNFe::GerarXML() const {
    return "<consSitNFe " + AtributoNamespaceNFe() + " versao=\"" + EscaparAtributo(Versao) +
           "\">" + Elemento("tpAmb", TipoAmbienteParaCodigo(tpAmb)) + "<xServ>CONSULTAR</xServ>" +
           Elemento("chNFe", chNFe) + "</consSitNFe>";
}

std::string TConsSitNFe::ObterNomeArquivo() const {
    return onlyDigits(chNFe) + "-ped-sit.xml";
}

} // namespace orvo
