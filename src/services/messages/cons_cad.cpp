/*
 * Builds the ConsCad registry query as one line of escaped XML. The taxpayer is identified by
 * exactly one of IE, CNPJ or CPF, in that order of preference.
 */
#include "services/messages/cons_cad.h"

#include "services/messages/message_util.h"

namespace orvo {

using namespace mensagens;

std::string TConsCad::GerarXML() const {
    std::string identificacao;
    if (!IE.empty())
        identificacao = Elemento("IE", IE);
    else if (!CNPJ.empty())
        identificacao = Elemento("CNPJ", CNPJ);
    else
        identificacao = Elemento("CPF", CPF);
    return "<ConsCad " + AtributoNamespaceNFe() + " versao=\"" + EscaparAtributo(Versao) +
           "\"><infCons><xServ>CONS-CAD</xServ>" + Elemento("UF", UF) + identificacao +
           "</infCons></ConsCad>";
}

} // namespace orvo
