/*
 * Builds the admCscNFCe request as one line of escaped XML from the public fields, and names its
 * file from a clock.
 */
#include "services/messages/adm_csc_nfce.h"

#include "platform/util/datetime_text.h"
#include "serialization/field_values.h"
#include "services/messages/message_util.h"

namespace orvo {

using namespace mensagens;

std::string TAdmCSCNFCe::GerarXML() const {
    std::string xml =
        "<admCscNFCe " + AtributoNamespaceNFe() + " versao=\"" + EscaparAtributo(Versao) + "\">" +
        Elemento("tpAmb", TipoAmbienteParaCodigo(tpAmb)) +
        Elemento("indOp", OperacaoCSCParaCodigo(indOP)) + Elemento("raizCNPJ", raizCNPJ);
    // Only a revocation carries dadosCsc. idCsc is zero-padded, so 7 is written as 000007.
    if (indOP == TpcnIndOperacao::ioRevogaCSC)
        xml += "<dadosCsc>" + Elemento("idCsc", InteiroParaTextoComZeros(idCsc, 6)) +
               Elemento("codigoCsc", codigoCsc) + "</dadosCsc>";
    return xml + "</admCscNFCe>";
}

std::string TAdmCSCNFCe::ObterNomeArquivo(const Clock &relogio) const {
    return formatDateTime("yyyymmddhhnnss", relogio.Now()) + "-ped-csc.xml";
}

} // namespace orvo
