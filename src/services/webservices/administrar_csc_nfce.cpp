/*
 * Runs the NFC-e CSC administration call on top of TNFeWebService. Clear sets the status, layout
 * and file stems and makes a fresh answer object. DefinirDadosMsg builds the request from the
 * fields the caller set. TratarResposta reads the reply into retAdmCSCNFCe. The save hooks and the
 * empty-answer check hand the base class copies of the message texts with every codigoCsc masked,
 * then put the originals back.
 */
#include "services/webservices/administrar_csc_nfce.h"

#include "platform/exceptions.h"
#include "platform/util/scope_exit.h"
#include "platform/util/xml_text.h"
#include "services/messages/adm_csc_nfce.h"

namespace orvo {

std::string OcultarCodigosCSC(const std::string &texto) {
    return maskElementContent(texto, "codigoCsc", "****");
}

TAdministrarCSCNFCe::TAdministrarCSCNFCe(TOrvoNFe &AOwner) : TNFeWebService(AOwner) {
    FPServicoNFe = ServicoNFe::AdministrarCSCNFCe;
    Clear();
}

void TAdministrarCSCNFCe::Clear() {
    TNFeWebService::Clear();
    FPStatus = TStatusOrvoNFe::stAdmCSCNFCe;
    FPLayout = TLayOut::LayAdministrarCSCNFCe;
    FPArqEnv = "ped-csc";
    FPArqResp = "csc";
    // A new answer object on every Clear, so codes read by an earlier call are no longer reachable
    // through retAdmCSCNFCe.
    FretAdmCSCNFCe = std::make_unique<TRetAdmCSCNFCe>();
}

void TAdministrarCSCNFCe::PrepararServico() {
    TNFeWebService::PrepararServico();
    // The one NF-e service with a SOAP header (cUF, versaoDados) at 4.00.
    FPHeaderElement = "nfeCabecMsg";
}

void TAdministrarCSCNFCe::DefinirServicoEAction() {
    DefinirServicoEActionDaTabela(true);
}

void TAdministrarCSCNFCe::DefinirDadosMsg() {
    TAdmCSCNFCe pedido;
    pedido.Versao = FPVersaoServico;
    pedido.tpAmb = FPConfiguracoes.WebServices().Ambiente;
    pedido.indOP = FindOp;
    pedido.raizCNPJ = FRaizCNPJ;
    pedido.idCsc = FIdCSC;
    pedido.codigoCsc = FCodigoCSC;
    FPDadosMsg = pedido.GerarXML();
}

bool TAdministrarCSCNFCe::TratarResposta() {
    ExtrairRetWS();
    FretAdmCSCNFCe->XmlRetorno = FPRetWS;
    // A reply that cannot be read, or that is read with cStat 0, goes to RespostaInutilizavel
    // before xMotivo is taken as the message.
    if (!FretAdmCSCNFCe->LerXml() || FretAdmCSCNFCe->cStat == 0)
        RespostaInutilizavel("retorno da administração do CSC sem cStat");
    FPMsg = FretAdmCSCNFCe->xMotivo;
    // Success is a status from 150 to 153 inclusive: 152 gives true, while 149 or 154 gives false.
    return FretAdmCSCNFCe->cStat >= 150 && FretAdmCSCNFCe->cStat <= 153;
}

std::string TAdministrarCSCNFCe::MontarMensagemLog() {
    const TRetAdmCSCNFCe &ret = *FretAdmCSCNFCe;
    return "Versão Layout: " + ret.versao + " \r\nAmbiente: " + TipoAmbienteParaCodigo(ret.tpAmb) +
           " \r\nStatus Código: " + std::to_string(ret.cStat) +
           " \r\nStatus Descrição: " + ret.xMotivo + " \r\n";
}

void TAdministrarCSCNFCe::GravarArquivosEnvio() {
    const std::string dados = FPDadosMsg;
    const std::string envelope = FPEnvelopeSoap;
    // The guard restores the unmasked texts on any exit, including a throwing base save, so
    // whatever runs after the save still sees the real request.
    auto devolver = scopeExit([&] {
        FPDadosMsg = dados;
        FPEnvelopeSoap = envelope;
    });
    FPDadosMsg = OcultarCodigosCSC(dados);
    FPEnvelopeSoap = OcultarCodigosCSC(envelope);
    TNFeWebService::GravarArquivosEnvio();
}

void TAdministrarCSCNFCe::GravarArquivosResposta() {
    const std::string retWS = FPRetWS;
    const std::string retornoWS = FPRetornoWS;
    // Same pattern for the reply: the masked copies exist only while the base class writes its
    // files. Afterwards FPRetWS and FPRetornoWS hold the codes as received.
    auto devolver = scopeExit([&] {
        FPRetWS = retWS;
        FPRetornoWS = retornoWS;
    });
    FPRetWS = OcultarCodigosCSC(retWS);
    FPRetornoWS = OcultarCodigosCSC(retornoWS);
    TNFeWebService::GravarArquivosResposta();
}

void TAdministrarCSCNFCe::ChecarRespostaVazia() {
    // Only an empty extracted body is an error. The raw reply is added only when there is one.
    if (!FPRetWS.empty())
        return;
    // The raw reply goes into the message and the log: without the codes.
    std::string texto = "Erro ao obter resposta do webservice.";
    if (!FPRetornoWS.empty())
        texto += "\r\n" + OcultarCodigosCSC(FPRetornoWS);
    throw EOrvoDFeException(texto);
}

} // namespace orvo
