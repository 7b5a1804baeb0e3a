/*
 * Holds what all NF-e web services share: a table of per-service facts, reading of the result
 * element out of a SOAP reply, the base steps of each call, and the status-service query.
 * InfoServico indexes the table by a ServicoNFe value. Every other step reads its row: the file
 * prefixes, the WSDL and operation names, the reply element names, the error text and the reply
 * size class. PrepararServico saves the SSL type and header element, and EncerrarServico puts them
 * back, so the two must run in pairs. TransmitirEnvelope and ExtrairRetWS record, in
 * FRespostaIncerta and FMotivoIncerteza, when an answer may have been lost or cannot be used.
 * Clear resets that record before each run.
 */
#include "services/webservices/nfe_webservice.h"

#include "platform/exceptions.h"
#include "platform/util/datetime_text.h"
#include "platform/util/numbers.h"
#include "platform/util/scope_exit.h"
#include "platform/util/strings.h"
#include "platform/util/timezone.h"
#include "platform/util/xml_prescan.h"
#include "security/integrator/orvo_integrador.h"
#include "services/messages/cons_stat_serv.h"
#include "services/messages/message_util.h"
#include "services/messages/ret_cons_stat_serv.h"
#include "services/orvo_nfe.h"

#include <algorithm>
#include <cstdio>

namespace orvo {

namespace {

using S = ServicoNFe;
using St = TStatusOrvoNFe;
using L = TLayOut;
using P = mensagens::PorteDaResposta;

const std::vector<InfoServicoNFe> &tabela() {
    // InfoServico uses the enum value as the row index, so the rows must stay in ServicoNFe order.
    // Each row gives the service, class name, status, layout, sent and reply file prefixes, 4.0
    // WSDL and operation, older WSDL, the always-4.0 flag, the reply element names tried in order,
    // the error text and, in some rows, the reply size class. A function-local static is built
    // once, on first use.
    static const std::vector<InfoServicoNFe> linhas = {
        {S::StatusServico,
         "TNFeStatusServico",
         St::stNFeStatusServico,
         L::LayNfeStatusServico,
         "ped-sta",
         "sta",
         "NFeStatusServico4",
         "nfeStatusServicoNF",
         "NfeStatusServico2",
         false,
         {"nfeStatusServicoNF2Result", "NfeStatusServicoNFResult", "nfeResultMsg"},
         "WebService Consulta Status serviço:\r\n- Inativo ou Inoperante tente novamente."},
        {S::Enviar,
         "TNFeRecepcao",
         St::stNFeRecepcao,
         L::LayNfeRecepcao,
         "env-lot",
         "rec",
         "NFeAutorizacao4",
         "nfeAutorizacaoLote",
         "NfeRecepcao2",
         false,
         {"nfeAutorizacaoLoteResult", "nfeAutorizacaoResult", "nfeAutorizacaoLoteZipResult",
          "nfeResultMsg", "nfeResultMsgZip", "nfeRecepcaoLote2Result"},
         ""},
        {S::Retorno,
         "TNFeRetRecepcao",
         St::stNFeRetRecepcao,
         L::LayNfeRetRecepcao,
         "ped-rec",
         "pro-rec",
         "NFeRetAutorizacao4",
         "nfeRetAutorizacaoLote",
         "NfeRetRecepcao2",
         false,
         {"nfeRetAutorizacaoResult", "nfeRetAutorizacaoLoteResult", "nfeResultMsg",
          "nfeRetRecepcao2Result"},
         "",
         P::Consulta},
        {S::Recibo,
         "TNFeRecibo",
         St::stNFeRecibo,
         L::LayNfeRetRecepcao,
         "ped-rec",
         "pro-rec",
         "NFeRetAutorizacao4",
         "nfeRetAutorizacaoLote",
         "NfeRetRecepcao2",
         false,
         {"nfeRetAutorizacaoResult", "nfeRetAutorizacaoLoteResult", "nfeResultMsg",
          "nfeRetRecepcao2Result"},
         "",
         P::Consulta},
        {S::Consulta,
         "TNFeConsulta",
         St::stNFeConsulta,
         L::LayNfeConsulta,
         "ped-sit",
         "sit",
         "NFeConsultaProtocolo4",
         "nfeConsultaNF",
         "NfeConsulta2",
         false,
         {"NfeConsultaNF2Result", "NfeConsultaNFResult", "nfeResultMsg"},
         "",
         P::Consulta},
        {S::Inutilizacao,
         "TNFeInutilizacao",
         St::stNFeInutilizacao,
         L::LayNfeInutilizacao,
         "ped-inu",
         "inu",
         "NFeInutilizacao4",
         "nfeInutilizacaoNF",
         "NfeInutilizacao2",
         false,
         {"nfeInutilizacaoNF2Result", "nfeInutilizacaoNFResult", "nfeResultMsg"},
         ""},
        {S::ConsultaCadastro,
         "TNFeConsultaCadastro",
         St::stNFeCadastro,
         L::LayNfeCadastro,
         "ped-cad",
         "cad",
         "CadConsultaCadastro4",
         "consultaCadastro",
         "CadConsultaCadastro2",
         false,
         {"consultaCadastroResult", "consultaCadastro2Result", "nfeResultMsg",
          "consultaCadastro4Result"},
         "",
         P::Consulta},
        {S::EnvEvento,
         "TNFeEnvEvento",
         St::stNFeEvento,
         L::LayNFeEvento,
         "ped-eve",
         "eve",
         "NFeRecepcaoEvento4",
         "nfeRecepcaoEvento",
         "RecepcaoEvento",
         false,
         {"nfeRecepcaoEventoResult", "nfeRecepcaoEventoNFResult", "nfeResultMsg"},
         ""},
        {S::AdministrarCSCNFCe,
         "TAdministrarCSCNFCe",
         St::stAdmCSCNFCe,
         L::LayAdministrarCSCNFCe,
         "ped-csc",
         "csc",
         "CscNFCe",
         "admCscNFCe",
         "CscNFCe",
         true,
         {"admCscNFCeResult"},
         "WebService Administrar CSC da NFC-e:\r\n- Inativo ou Inoperante tente novamente."},
        {S::DistribuicaoDFe,
         "TDistribuicaoDFe",
         St::stDistDFeInt,
         L::LayDistDFeInt,
         "con-dist-dfe",
         "dist-dfe",
         "NFeDistribuicaoDFe",
         "nfeDistDFeInteresse",
         "NFeDistribuicaoDFe",
         true,
         {"nfeDistDFeInteresseResult", "nfeResultMsg"},
         "WebService Distribuição de DFe:\r\n- Inativo ou Inoperante tente novamente.",
         P::Lote},
        // No address lookup and nothing saved: the caller gives address and action.
        {S::EnvioWebService,
         "TNFeEnvioWebService",
         St::stEnvioWebService,
         L::LayNfeStatusServico,
         "",
         "",
         "",
         "",
         "",
         true,
         {},
         "",
         P::Lote},
    };
    return linhas;
}

// The local name of the tag that starts at `texto[inicio]` (just after '<').
std::string_view nomeDaTag(std::string_view texto, std::size_t inicio, std::size_t &fim) {
    // The scan stops at '>', '/' or whitespace. For "<ns:retEnviNFe versao=..." the name is
    // "ns:retEnviNFe". For a closing tag "</x>" it is empty, because '/' stops the scan at once.
    fim = inicio;
    while (fim < texto.size() && texto[fim] != '>' && texto[fim] != '/' && texto[fim] != ' ' &&
           texto[fim] != '\t' && texto[fim] != '\r' && texto[fim] != '\n')
        ++fim;
    return texto.substr(inicio, fim - inicio);
}

// Keeps only what follows the first ':'. "soap:Body" becomes "Body", and a name without a prefix
// comes back as it is.
std::string_view semPrefixo(std::string_view nome) {
    const auto doisPontos = nome.find(':');
    return doisPontos == std::string_view::npos ? nome : nome.substr(doisPontos + 1);
}

// The content of the first element `nome` of the text; nullopt-like empty
// result with `achou` false when there is none or it is not closed.
std::string conteudoDoElemento(std::string_view texto, std::string_view nome, bool &achou) {
    achou = false;
    // Matching works on lower-cased copies, so names match whatever their case. Positions found in
    // the copy are applied to the original text, so the content keeps its case.
    const std::string texto_minusculo = lowerAscii(texto);
    const std::string nome_minusculo = lowerAscii(nome);
    std::size_t pos = 0;
    while ((pos = texto_minusculo.find('<', pos)) != std::string::npos) {
        std::size_t fimNome = 0;
        const std::string_view completo = nomeDaTag(texto_minusculo, pos + 1, fimNome);
        // The prefix is ignored in the comparison, so "<soap:nfeResultMsg>" matches
        // "nfeResultMsg". A closing tag never matches, because its name is empty.
        if (semPrefixo(completo) != nome_minusculo) {
            ++pos;
            continue;
        }
        const std::size_t fimAbertura = texto_minusculo.find('>', fimNome);
        // An opening tag without '>' ends the whole search; later occurrences are not tried.
        if (fimAbertura == std::string::npos)
            return {};
        // A self-closed element counts as found, with empty content.
        if (texto_minusculo[fimAbertura - 1] == '/') { // <tag/>
            achou = true;
            return {};
        }
        // The closing tag must carry the same prefix as the opening one, for example
        // "</soap:body>" for "<soap:body>". The first such closing ends the content, even if an
        // element of the same name is nested inside.
        const std::string fechamento = "</" + std::string(completo) + ">";
        const std::size_t fim = texto_minusculo.find(fechamento, fimAbertura + 1);
        if (fim == std::string::npos)
            return {};
        achou = true;
        return std::string(texto.substr(fimAbertura + 1, fim - fimAbertura - 1));
    }
    return {};
}

// Any difference from that offset counts as summer time. A state whose offset never changes always
// gives false.
bool emHorarioDeVerao(const std::string &uf, TDateTime quando) {
    // The offset outside summer time is the one of a winter day.
    return stateUtcOffsetText(uf, quando) != stateUtcOffsetText(uf, EncodeDate(2021, 7, 1));
}

} // namespace

const std::vector<InfoServicoNFe> &TabelaServicosNFe() {
    return tabela();
}

const InfoServicoNFe &InfoServico(ServicoNFe servico) {
    return tabela()[static_cast<std::size_t>(servico)];
}

std::string ConteudoDaResposta(std::string_view retornoWS,
                               const std::vector<const char *> &elementos) {
    // Names are tried in table order, and the first with non-blank content wins. A blank or
    // self-closed element passes on to the next name. When none has content, the result is empty.
    for (const char *elemento : elementos) {
        bool achou = false;
        std::string conteudo = conteudoDoElemento(retornoWS, elemento, achou);
        if (achou && !trim(conteudo).empty())
            return conteudo;
    }
    return {};
}

std::string DataHoraDoLog(TDateTime valor) {
    // A zero time means unset and logs as an empty text.
    return valor == 0 ? std::string() : formatDateTime("dd/mm/yyyy hh:nn:ss", valor);
}

// --- TNFeWebService ------------------------------------------------------------

TNFeWebService::TNFeWebService(TOrvoNFe &AOwner)
    : TDFeWebService(AOwner), FPConfiguracoesNFe(AOwner.Configuracoes()), FPOrvoNFe(AOwner) {
    // The layout holds until a subclass's Clear sets its own.
    FPLayout = TLayOut::LayNfeStatusServico;
}

void TNFeWebService::Clear() {
    TDFeWebService::Clear();
    FPStatus = TStatusOrvoNFe::stIdle;
    // Resetting these keeps a reused object from reporting the uncertainty of an earlier run.
    FRespostaIncerta = false;
    FMotivoIncerteza.clear();
}

TpcnModeloDF TNFeWebService::ModeloDaChave(const std::string &chave) const {
    const std::string chaveLimpa = trim(chave);
    const TpcnModeloDF configurado = FPConfiguracoesNFe.Geral().ModeloDF();
    // The model code is read from the characters at positions 20 and 21 of the trimmed key. A key
    // shorter than 22 characters, or a code CodigoParaModeloDF rejects, falls back to the
    // configured model.
    if (chaveLimpa.empty() || chaveLimpa.size() < 22)
        return configurado;
    bool ok = false;
    const TpcnModeloDF modelo = CodigoParaModeloDF(ok, chaveLimpa.substr(20, 2));
    return ok ? modelo : configurado;
}

void TNFeWebService::PrepararServico() {
    TDFeWebService::PrepararServico();
    // These are saved for EncerrarServico, which restores them. For version 4.00 the header
    // element is then cleared for this call only.
    FOldSSLType = FPConfiguracoes.WebServices().SSLType();
    FOldHeaderElement = FPHeaderElement;
    if (FPConfiguracoesNFe.Geral().VersaoDF == TpcnVersaoDF::ve400)
        FPHeaderElement.clear();
    FPOrvoNFe.SetStatus(FPStatus);
}

void TNFeWebService::DefinirURL() {
    double versao = 0;
    // Clearing first keeps values of an earlier call when the parameters lack them. The version is
    // written with two decimals and a dot: 4 becomes "4.00".
    FPVersaoServico.clear();
    FPURL.clear();
    FPServico.clear();
    FPSoapAction.clear();
    FPOrvoNFe.LerServicoDeParams(FPLayout, versao, FPURL, FPServico, FPSoapAction);
    FPVersaoServico = formatDecimal(versao, 2, '.');
}

std::string TNFeWebService::GerarVersaoDadosSoap() {
    // Used when DefinirURL left no version.
    if (FPVersaoServico.empty())
        FPVersaoServico = FPOrvoNFe.LerVersaoDeParams(FPLayout);
    return "<versaoDados>" + FPVersaoServico + "</versaoDados>";
}

void TNFeWebService::PrepararParametrosIntegrador() {
    TDFeWebService::PrepararParametrosIntegrador();
    if (TOrvoIntegrador *integrador = FPDFeOwner.Integrador())
        integrador->NomeComponente =
            upperAscii(ModeloDFParaSigla(FPConfiguracoesNFe.Geral().ModeloDF()));
}

void TNFeWebService::DefinirMetodoIntegrador(const std::string &metodo) {
    TOrvoIntegrador *integrador = FPDFeOwner.Integrador();
    if (integrador == nullptr)
        return;
    // The method name is set with a flag telling whether the environment is homologation. The
    // configured document version goes into versaoDados.
    integrador->SetNomeMetodo(metodo, FPConfiguracoes.WebServices().Ambiente ==
                                          TpcnTipoAmbiente::taHomologacao);
    integrador->Parametros.SetValue("versaoDados",
                                    VersaoDFParaTexto(FPConfiguracoesNFe.Geral().VersaoDF));
}

void TNFeWebService::ParametrosDoDocumentoNoIntegrador(const TNFe &nfe) {
    TOrvoIntegrador *integrador = FPDFeOwner.Integrador();
    if (integrador == nullptr)
        return;
    // The document's own version replaces the configured one set by DefinirMetodoIntegrador. Also
    // set: the digits of the ID, the emission time as yyyymmddhhnnss and the total with two
    // decimals.
    integrador->Parametros.SetValue("versaoDados", formatDecimal(nfe.infNFe.Versao, 2, '.'));
    integrador->Parametros.SetValue("NumeroNFCe", onlyDigits(nfe.infNFe.ID));
    integrador->Parametros.SetValue("DataHoraNFCeGerado",
                                    formatDateTime("yyyymmddhhnnss", nfe.Ide.dEmi));
    integrador->Parametros.SetValue("ValorNFCe", nfe.Total.ICMSTot.vNF.Format(2, '.'));
}

void TNFeWebService::TransmitirEnvelope() {
    // An integrator serves the NFC-e only: for the NF-e the link is set aside
    // while the envelope goes straight to the authority, and put back however
    // the transmission ends (unless the integrator went away meanwhile).
    TOrvoIntegrador *afastado = nullptr;
    int ouvinte = 0;
    if (FPDFeOwner.Integrador() != nullptr &&
        FPConfiguracoesNFe.Geral().ModeloDF() == TpcnModeloDF::moNFe) {
        afastado = FPDFeOwner.Integrador();
        FPDFeOwner.SetIntegrador(nullptr);
        // The listener clears the saved pointer if the integrator is destroyed during the
        // transmission, so religar does not reattach a dead object.
        ouvinte = afastado->AddDestroyListener([&afastado] { afastado = nullptr; });
    }
    auto religar = scopeExit([&] {
        if (afastado != nullptr) {
            afastado->RemoveDestroyListener(ouvinte);
            FPDFeOwner.SetIntegrador(afastado);
        }
    });

    // Read after the detaching, so for the NF-e this is null and a failure goes to the transport
    // branch below.
    TOrvoIntegrador *integrador = FPDFeOwner.Integrador();
    try {
        TDFeWebService::TransmitirEnvelope();
    } catch (const std::exception &e) {
        // With no OnTransmit hook the command went through the integrator, and only its timeout
        // makes the answer uncertain.
        if (FPDFeOwner.OnTransmit == nullptr && integrador != nullptr) {
            // The command reached the integrator, which may have passed it on.
            if (integrador->ErroTimeout()) {
                FRespostaIncerta = true;
                FMotivoIncerteza = std::string("sem resposta do integrador (") + e.what() + ")";
            }
        } else if (ResultadoTransmissao() != ResultadoTransporte::NaoEnviado) {
            // The transport's outcome decides; its numbers only go into the
            // text. A reply the back-end refused counts as no answer.
            const int http = FPDFeOwner.OnTransmit ? 0 : FPDFeOwner.SSL().HTTPResultCode();
            FRespostaIncerta = true;
            if (http != 0 && http != 200)
                FMotivoIncerteza = "HTTP " + std::to_string(http);
            else if (dynamic_cast<const EOrvoDFeExceptionTimeOut *>(&e) != nullptr)
                FMotivoIncerteza = std::string("tempo de espera esgotado (") + e.what() + ")";
            else
                FMotivoIncerteza = std::string("resposta não recebida (") + e.what() + ")";
        }
        // The original exception is raised again, so callers still see its type.
        throw;
    }
}

void TNFeWebService::EncerrarServico() {
    // Relies on PrepararServico having saved these values for the same call.
    if (FPConfiguracoes.WebServices().SSLType() != FOldSSLType)
        FPConfiguracoes.WebServices().SetSSLType(FOldSSLType);
    FPHeaderElement = FOldHeaderElement;
    FPOrvoNFe.SetStatus(TStatusOrvoNFe::stIdle);
}

std::string TNFeWebService::MontarMensagemErro(const std::exception &) {
    // The table's text for the service, whatever the exception. It is empty for rows without one.
    return Info().mensagemErro;
}

void TNFeWebService::DefinirServicoEActionDaTabela(bool layout40, const std::string &servicoAntigo,
                                                   const std::string &acaoAntiga) {
    const InfoServicoNFe &info = Info();
    const std::string base = MontarURLWsdl();
    // Rows with the flag set always take the 4.0 names, even over names read from the parameters.
    if (info.sempre) {
        FPServico = base + info.wsdl40;
        FPSoapAction = FPServico + "/" + info.operacao40;
    } else if (layout40) {
        // Under the 4.0 layouts, names DefinirURL read from the parameters are kept, and only
        // missing ones come from the table.
        if (FPServico.empty())
            FPServico = base + info.wsdl40;
        if (FPSoapAction.empty())
            FPSoapAction = FPServico + "/" + info.operacao40;
    } else {
        // Under the older layouts the given names win. Without them the service is the base URL
        // plus the older WSDL, and the action repeats the service.
        FPServico = servicoAntigo.empty() ? base + info.wsdlAntigo : servicoAntigo;
        FPSoapAction = acaoAntiga.empty() ? FPServico : acaoAntiga;
    }
}

void TNFeWebService::RecusarRespostaGrande() {
    if (const std::string recusa = mensagens::RecusaPorTamanho(FPRetornoWS, Info().porte);
        !recusa.empty())
        RespostaInutilizavel(recusa);
}

void TNFeWebService::ExtrairRetWS() {
    // The size check comes before extraction, so a reply too large for the service's size class is
    // refused without being searched.
    RecusarRespostaGrande();
    FPRetWS = ConteudoDaResposta(FPRetornoWS, Info().elementosResposta);
    // A missing result marks the answer uncertain but raises nothing here; what follows is left to
    // ChecarRespostaVazia.
    if (FPRetWS.empty()) {
        FRespostaIncerta = true;
        FMotivoIncerteza = FPRetornoWS.empty() ? "resposta vazia" : "resposta sem o retorno";
    } else if (const std::string recusa = xmlprescan::Refusal(FPRetWS, xmlprescan::Encoding::Utf8);
               !recusa.empty()) {
        // The readers would refuse it before parsing it: told with its reason.
        RespostaInutilizavel(recusa);
    }
    ChecarRespostaVazia();
}

void TNFeWebService::RespostaInutilizavel(const std::string &motivo) {
    // The flag and reason are set before raising, so whoever catches the exception can still tell
    // the answer was unusable.
    FRespostaIncerta = true;
    FMotivoIncerteza = motivo;
    throw EOrvoDFeException("Resposta do webservice inválida: " + motivo);
}

// --- Reception time of the status service ---------------------------------------

TDateTime RecebimentoDoStatus(const std::string &url, TDateTime dhRecbto, int offsetMinutos,
                              bool temOffset, int cUF, const Clock &relogio) {
    // Only nonzero times from an address containing "svrs.rs.gov.br" are adjusted; all others
    // return unchanged.
    if (dhRecbto == 0 || lowerAscii(url).find("svrs.rs.gov.br") == std::string::npos)
        return dhRecbto;
    // Both moments as UTC instants; a time without offset is local wall time.
    const TDateTime recebidoUtc = temOffset ? IncMinute(dhRecbto, -offsetMinutos) : dhRecbto;
    const TDateTime agora = temOffset ? relogio.UtcNow() : relogio.Now();
    const std::int64_t minutos =
        (DateTimeToMilliseconds(agora) - DateTimeToMilliseconds(recebidoUtc)) / 60000;
    // The division truncates, so a gap of up to 50 minutes and 59 seconds never shifts the time.
    if (minutos > 50 && !emHorarioDeVerao(CodigoIBGEParaSiglaUF(cUF), dhRecbto))
        return IncHour(dhRecbto, -1);
    return dhRecbto;
}

// --- TNFeStatusServico -------------------------------------------------------------

TNFeStatusServico::TNFeStatusServico(TOrvoNFe &AOwner) : TNFeWebService(AOwner) {
    FPServicoNFe = ServicoNFe::StatusServico;
    // Clear sets this service's status, layout and file prefixes.
    Clear();
}

void TNFeStatusServico::Clear() {
    TNFeWebService::Clear();
    FPStatus = TStatusOrvoNFe::stNFeStatusServico;
    FPLayout = TLayOut::LayNfeStatusServico;
    FPArqEnv = "ped-sta";
    FPArqResp = "sta";
    Fversao.clear();
    FverAplic.clear();
    FcStat = 0;
    FxMotivo.clear();
    FdhRecbto = 0;
    FTMed = 0;
    FdhRetorno = 0;
    FxObs.clear();
    // The environment and state start as configured, and the reply replaces them.
    FtpAmb = FPConfiguracoes.WebServices().Ambiente;
    FcUF = FPConfiguracoes.WebServices().UFCodigo();
}

void TNFeStatusServico::DefinirServicoEAction() {
    const auto &geral = FPConfiguracoesNFe.Geral();
    const bool layout40 = geral.VersaoDF >= TpcnVersaoDF::ve400;
    std::string servicoAntigo;
    std::string acaoAntiga;
    // Only state code 29, with the NF-e model, version 3.10 and normal emission, gets these older
    // names. Every other case uses the table's.
    if (!layout40 && FPConfiguracoes.WebServices().UFCodigo() == 29 &&
        geral.ModeloDF() == TpcnModeloDF::moNFe && geral.VersaoDF == TpcnVersaoDF::ve310 &&
        geral.FormaEmissao == TpcnTipoEmissao::teNormal) {
        servicoAntigo = MontarURLWsdl() + "NfeStatusServico";
        acaoAntiga = servicoAntigo + "/NfeStatusServicoNF";
    }
    DefinirServicoEActionDaTabela(layout40, servicoAntigo, acaoAntiga);
}

void TNFeStatusServico::DefinirDadosMsg() {
    TConsStatServ pedido(FPVersaoServico, mensagens::AtributoNamespaceNFe(), "", true);
    pedido.tpAmb = FPConfiguracoes.WebServices().Ambiente;
    pedido.cUF = FPConfiguracoes.WebServices().UFCodigo();
    FPDadosMsg = pedido.GerarXML();
}

void TNFeStatusServico::PrepararParametrosIntegrador() {
    TNFeWebService::PrepararParametrosIntegrador();
    DefinirMetodoIntegrador("NfeStatusServico2Soap12");
}

bool TNFeStatusServico::TratarResposta() {
    ExtrairRetWS();
    TRetConsStatServ ret;
    ret.XmlRetorno = FPRetWS;
    // A reply that cannot be read, or that has no cStat, raises as unusable.
    if (!ret.LerXml() || ret.cStat == 0)
        RespostaInutilizavel("retorno do status sem cStat");
    Fversao = ret.versao;
    FtpAmb = ret.tpAmb;
    FverAplic = ret.verAplic;
    FcStat = ret.cStat;
    FxMotivo = ret.xMotivo;
    FcUF = ret.cUF;

    bool achou = false;
    // The text of dhRecbto is read again to find its offset. Whatever follows the first 19
    // characters, the date and time, is taken as the offset, for example "-03:00". A shorter text
    // has no offset.
    const std::string texto = trim(conteudoDoElemento(FPRetWS, "dhRecbto", achou));
    const auto offset = texto.size() > 19 ? tryUtcOffsetMinutes(texto.substr(19)) : std::nullopt;
    FdhRecbto = RecebimentoDoStatus(FPURL, ret.dhRecbto, offset.value_or(0), offset.has_value(),
                                    FcUF, FPDFeOwner.Relogio());

    FTMed = ret.tMed;
    FdhRetorno = ret.dhRetorno;
    FxObs = ret.xObs;
    FPMsg = FxMotivo + "\r\n" + FxObs;
    if (FPConfiguracoes.WebServices().AjustaAguardaConsultaRet) {
        // The authority's figure only decides how long to wait within bounds.
        const int segundos = std::clamp(FTMed, 0, kTMedMaximo);
        FPConfiguracoes.WebServices().AguardarConsultaRet = static_cast<unsigned>(segundos) * 1000u;
    }
    // Only cStat 107 counts as success.
    return FcStat == 107;
}

std::string TNFeStatusServico::MontarMensagemLog() {
    // Zero times show as empty texts through DataHoraDoLog.
    return "Versão Layout: " + Fversao + " \r\nAmbiente: " + TipoAmbienteParaCodigo(FtpAmb) +
           "\r\nVersão Aplicativo: " + FverAplic + " \r\nStatus Código: " + std::to_string(FcStat) +
           "\r\nStatus Descrição: " + FxMotivo + "\r\nUF: " + CodigoIBGEParaSiglaUF(FcUF) +
           "\r\nRecebimento: " + DataHoraDoLog(FdhRecbto) +
           "\r\nTempo Médio: " + std::to_string(FTMed) +
           "\r\nRetorno: " + DataHoraDoLog(FdhRetorno) + "\r\nObservação: " + FxObs + "\r\n";
}

} // namespace orvo
