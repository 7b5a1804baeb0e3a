/*
 * Writes the consReci request through the TGerador field writer, whose alerts tell the caller of
 * GerarXML whether every field passed its checks. The file name comes from the receipt's digits.
 */
#include "services/messages/cons_reci_dfe.h"

#include "platform/util/strings.h"
#include "services/messages/message_util.h"

namespace orvo {

using namespace mensagens;

TConsReciDFe::TConsReciDFe(std::string AVersao, std::string ANameSpace, std::string AtagGrupoMsg)
    : FVersao(std::move(AVersao)), FNameSpace(std::move(ANameSpace)),
      FtagGrupoMsg(std::move(AtagGrupoMsg)) {}

bool TConsReciDFe::GerarXML() {
    // Clearing the output, the alerts and the levels first lets the same object write again
    // without appending to the previous request.
    Gerador.ArquivoFormatoXML.clear();
    Gerador.ListaDeAlertas.clear();
    Gerador.ReiniciarNiveis();
    const std::string raiz = "consReci" + FtagGrupoMsg;
    Gerador.wGrupo(raiz + " " + FNameSpace + " versao=\"" + EscaparAtributo(FVersao) + "\"");
    Gerador.wCampo(TpcnTipoCampo::tcStr, "BP03", "tpAmb", 1, 1, 1, TipoAmbienteParaCodigo(tpAmb),
                   "Identificação do Ambiente");
    Gerador.wCampo(TpcnTipoCampo::tcEsp, "BP04", "nRec", 15, 15, 1, nRec, "Numero do recibo");
    Gerador.wGrupo("/" + raiz);
    return Gerador.ListaDeAlertas.empty();
}

std::string TConsReciDFe::ObterNomeArquivo() const {
    return onlyDigits(nRec) + "-ped-rec.xml";
}

} // namespace orvo
