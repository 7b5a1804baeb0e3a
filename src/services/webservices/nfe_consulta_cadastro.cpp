/*
 * Asks a state authority for a taxpayer's registry situation. Clear resets the results and picks
 * the layout, the file names and the configured state code. DefinirURL then fixes the state and
 * the service version, DefinirDadosMsg builds the request from that state and whichever identifier
 * is set, and TratarResposta reads the answer into the result fields. PrepararServico and
 * EncerrarServico bracket a call: the first saves the body element and swaps it for the MT form,
 * the second puts it back.
 */
#include "services/webservices/nfe_consulta_cadastro.h"

#include "platform/util/datetime_text.h"
#include "platform/util/numbers.h"
#include "platform/util/strings.h"
#include "services/messages/cons_cad.h"
#include "services/orvo_nfe.h"

namespace orvo {

TNFeConsultaCadastro::TNFeConsultaCadastro(TOrvoNFe &AOwner) : TNFeWebService(AOwner) {
    FPServicoNFe = ServicoNFe::ConsultaCadastro;
    Clear();
}

void TNFeConsultaCadastro::Clear() {
    TNFeWebService::Clear();
    FPStatus = TStatusOrvoNFe::stNFeCadastro;
    FPLayout = TLayOut::LayNfeCadastro;
    FPArqEnv = "ped-cad";
    FPArqResp = "cad";
    FverAplic.clear();
    FcStat = 0;
    FxMotivo.clear();
    Fversao.clear();
    FdhCons = 0;
    // A starting value only; TratarResposta replaces it with the state code of the answer.
    FcUF = FPConfiguracoes.WebServices().UFCodigo();
    FRetConsCad = std::make_unique<TRetConsCad>();
}

// An empty value empties only this identifier and leaves the other two as they are; SetCNPJ and
// SetCPF follow the same rule.
void TNFeConsultaCadastro::SetIE(const std::string &value) {
    if (!value.empty()) {
        FCNPJ.clear();
        FCPF.clear();
    }
    FIE = value;
}

void TNFeConsultaCadastro::SetCNPJ(const std::string &value) {
    if (!value.empty()) {
        FIE.clear();
        FCPF.clear();
    }
    FCNPJ = value;
}

void TNFeConsultaCadastro::SetCPF(const std::string &value) {
    if (!value.empty()) {
        FIE.clear();
        FCNPJ.clear();
    }
    FCPF = value;
}

bool TNFeConsultaCadastro::FormaMT() const {
    return FPConfiguracoesNFe.Geral().VersaoDF == TpcnVersaoDF::ve400 && upperAscii(FUF) == "MT";
}

void TNFeConsultaCadastro::PrepararServico() {
    TNFeWebService::PrepararServico();
    // Saved so that EncerrarServico can restore it; without the restore the MT body element would
    // stay for every later call.
    FOldBodyElement = FPBodyElement;
    if (FormaMT())
        FPBodyElement = "consultaCadastro";
}

void TNFeConsultaCadastro::DefinirURL() {
    FPVersaoServico.clear();
    FPURL.clear();
    FPServico.clear();
    FPSoapAction.clear();
    const auto &conf = FPConfiguracoesNFe;
    // The configured state is written into FUF itself, so it stays for later calls and is what
    // MontarTagUFSoap reads.
    if (FUF.empty())
        FUF = conf.WebServices().UF();
    double versao = VersaoDFParaNumero(conf.Geral().VersaoDF);
    Componente().TOrvoDFe::LerServicoDeParams(
        ModeloDFParaSigla(conf.Geral().ModeloDF()), FUF, conf.WebServices().Ambiente,
        LayOutParaServico(FPLayout), versao, FPURL, FPServico, FPSoapAction);
    // Two decimals with a dot, so a version of 4 becomes "4.00".
    FPVersaoServico = formatDecimal(versao, 2, '.');
}

void TNFeConsultaCadastro::DefinirServicoEAction() {
    DefinirServicoEActionDaTabela(FPConfiguracoesNFe.Geral().VersaoDF >= TpcnVersaoDF::ve400);
}

void TNFeConsultaCadastro::DefinirDadosMsg() {
    TConsCad pedido;
    pedido.UF = FUF;
    pedido.IE = FIE;
    pedido.CNPJ = FCNPJ;
    pedido.CPF = FCPF;
    pedido.Versao = FPVersaoServico;
    FPDadosMsg = pedido.GerarXML();
    if (FormaMT())
        FPDadosMsg = "<nfeDadosMsg>" + FPDadosMsg + "</nfeDadosMsg>";
}

bool TNFeConsultaCadastro::TratarResposta() {
    ExtrairRetWS();
    // A fresh reply object on each answer, so fields of an earlier answer never mix with this one.
    FRetConsCad = std::make_unique<TRetConsCad>();
    FRetConsCad->XmlRetorno = FPRetWS;
    if (!FRetConsCad->LerXML() || FRetConsCad->cStat == 0)
        RespostaInutilizavel("retorno da consulta cadastro sem cStat");
    Fversao = FRetConsCad->versao;
    FverAplic = FRetConsCad->verAplic;
    FcStat = FRetConsCad->cStat;
    FxMotivo = FRetConsCad->xMotivo;
    FPMsg = FxMotivo;
    FdhCons = FRetConsCad->dhCons;
    FcUF = FRetConsCad->cUF;
    // Only cStat 111 or 112 counts as success; any other status still fills every result field
    // first.
    return FcStat == 111 || FcStat == 112;
}

void TNFeConsultaCadastro::EncerrarServico() {
    TNFeWebService::EncerrarServico();
    FPBodyElement = FOldBodyElement;
}

std::string TNFeConsultaCadastro::MontarMensagemLog() {
    const TRetConsCad &ret = *FRetConsCad;
    return "Versão Layout: " + ret.versao + " \r\nVersão Aplicativo: " + ret.verAplic +
           " \r\nStatus Código: " + std::to_string(ret.cStat) +
           " \r\nStatus Descrição: " + ret.xMotivo + " \r\nUF: " + CodigoIBGEParaSiglaUF(ret.cUF) +
           " \r\nConsulta: " + formatDateTime("dd/mm/yyyy hh:nn:ss", ret.dhCons) + " \r\n";
}

std::string TNFeConsultaCadastro::MontarTagUFSoap() {
    // Reads FUF, which DefinirURL fills with the configured state when it was empty.
    return "<cUF>" + std::to_string(SiglaUFParaCodigoIBGE(FUF)) + "</cUF>";
}

void TNFeConsultaCadastro::PrepararParametrosIntegrador() {
    TNFeWebService::PrepararParametrosIntegrador();
    DefinirMetodoIntegrador("CadConsultaCadastro2Soap12");
}

} // namespace orvo
