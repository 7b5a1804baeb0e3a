#include "services/webservices/envio_webservice.h"

#include "serialization/reader/leitor.h"

namespace orvo {

namespace {

// The start tag of the root element: the first tag that is neither a
// declaration, a processing instruction nor a comment.
std::string etiquetaDaRaiz(const std::string &xml) {
    std::size_t pos = 0;
    while ((pos = xml.find('<', pos)) != std::string::npos) {
        if (pos + 1 < xml.size() && (xml[pos + 1] == '?' || xml[pos + 1] == '!')) {
            ++pos;
            continue;
        }
        const std::size_t fim = xml.find('>', pos);
        return xml.substr(pos, fim == std::string::npos ? std::string::npos : fim - pos + 1);
    }
    return {};
}

} // namespace

TNFeEnvioWebService::TNFeEnvioWebService(TOrvoNFe &AOwner) : TNFeWebService(AOwner) {
    FPServicoNFe = ServicoNFe::EnvioWebService;
    Clear();
}

void TNFeEnvioWebService::Clear() {
    TNFeWebService::Clear();
    FPStatus = TStatusOrvoNFe::stEnvioWebService;
    FVersao.clear();
}

void TNFeEnvioWebService::DefinirURL() {
    FPURL = FPURLEnvio;
}

void TNFeEnvioWebService::DefinirServicoEAction() {
    FPSoapAction = FSoapActionEnvio;
    FPServico = FSoapActionEnvio;
}

void TNFeEnvioWebService::DefinirDadosMsg() {
    TLeitor leitor;
    leitor.Grupo = etiquetaDaRaiz(FXMLEnvio);
    FVersao = leitor.rAtributo("versao");
    FPDadosMsg = FXMLEnvio;
}

std::string TNFeEnvioWebService::GerarVersaoDadosSoap() {
    return "<versaoDados>" + FVersao + "</versaoDados>";
}

bool TNFeEnvioWebService::TratarResposta() {
    // The Body by its local name, whatever prefix the peer chose.
    RecusarRespostaGrande();
    FPRetWS = ConteudoDaResposta(FPRetornoWS, {"Body"});
    ChecarRespostaVazia();
    return true;
}

std::string TNFeEnvioWebService::MontarMensagemErro(const std::exception &) {
    return "WebService: " + FPServico + "\r\n- Inativo ou Inoperante tente novamente.";
}

} // namespace orvo
