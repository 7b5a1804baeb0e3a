/*
 * Sends batches of invoices for authorisation and follows them up. TNFeServicoDoLote holds what
 * the send and the receipt queries share: the batch's version, the endpoint choice by model, state
 * and emission form, and the receipt-query request and reader. TNFeRecepcao builds enviNFe from
 * the signed invoices, optionally gzipped. Its answer is either a receipt (103) for a later query,
 * or a protocol that AnexarProtocolo attaches to the matching invoice after a digest check.
 * TNFeRetRecepcao polls the receipt and pairs protocols with invoices by key; TNFeRecibo queries a
 * receipt once, and ConsultaSituacaoNFe queries one key.
 */
#include "services/webservices/nfe_recepcao.h"

#include "platform/exceptions.h"
#include "platform/util/compress.h"
#include "platform/util/crypto.h"
#include "platform/util/numbers.h"
#include "platform/util/strings.h"
#include "platform/util/timezone.h"
#include "services/documents/nota_fiscal.h"
#include "services/documents/notas_fiscais.h"
#include "services/messages/cons_reci_dfe.h"
#include "services/messages/cons_sit_nfe.h"
#include "services/messages/message_util.h"
#include "services/orvo_nfe.h"
#include "services/processed/proc_nfe.h"

#include <algorithm>
#include <filesystem>

namespace orvo {

namespace {

// Every occurrence of `de` (any case) replaced by `para`.
std::string substituirSemCaixa(const std::string &texto, const std::string &de,
                               const std::string &para) {
    // Searches a lowercased copy but copies the pieces from the original, so unmatched text keeps
    // its case; this relies on lowerAscii keeping the length. Example: "ABCabc" with de "b" and
    // para "x" gives "AxCaxc".
    const std::string minusculo = lowerAscii(texto);
    const std::string alvo = lowerAscii(de);
    std::string resultado;
    std::size_t pos = 0;
    for (std::size_t achado; (achado = minusculo.find(alvo, pos)) != std::string::npos;
         pos = achado + alvo.size())
        resultado += texto.substr(pos, achado - pos) + para;
    return resultado + texto.substr(pos);
}

bool contemSemCaixa(const std::string &texto, const std::string &trecho) {
    return lowerAscii(texto).find(lowerAscii(trecho)) != std::string::npos;
}

// After leading whitespace, text that doesn't start with "<?xml", or whose declaration never
// closes, comes back unchanged. Otherwise everything after the first "?>" is returned: "<?xml
// version="1.0"?><NFe/>" gives "<NFe/>".
std::string semDeclaracao(const std::string &xml) {
    const std::size_t inicio = xml.find_first_not_of(" \t\r\n");
    if (inicio == std::string::npos || xml.compare(inicio, 5, "<?xml") != 0)
        return xml;
    const std::size_t fim = xml.find("?>", inicio);
    return fim == std::string::npos ? xml : xml.substr(fim + 2);
}

// Compares the key's digits with each invoice's NumID; the first match wins, and a key without
// digits matches none (-1).
int indiceDaChave(TNotasFiscais &notas, const std::string &chave) {
    const std::string digitos = onlyDigits(chave);
    if (digitos.empty())
        return -1;
    for (int i = 0; i < notas.Count(); ++i)
        if (notas.Items(i).NumID() == digitos)
            return i;
    return -1;
}

// Copies a receipt-query protocol item field by field into the form AnexarProtocolo takes, with
// the XML as the reader kept it.
ProtocoloRecebido protocoloDoRecibo(const TProtDFeCollectionItem &p) {
    return {p.tpAmb, p.verAplic, p.chDFe, p.dhRecbto, p.nProt,     p.digVal,
            p.cStat, p.xMotivo,  p.cMsg,  p.xMsg,     p.XMLprotDFe};
}

// Empties the protocol fields of the invoice's procNFe but leaves tpAmb and XML_prot as they were.
void limparProtocolo(NotaFiscal &nota) {
    TProcNFe &proc = nota.NFe().procNFe;
    proc.verAplic.clear();
    proc.chNFe.clear();
    proc.dhRecbto = 0;
    proc.nProt.clear();
    proc.digVal.clear();
    proc.cStat = 0;
    proc.xMotivo.clear();
    proc.cMsg = 0;
    proc.xMsg.clear();
}

} // namespace

// --- Attaching a protocol --------------------------------------------------------

void AnexarProtocolo(TDFeWebService &servico, TOrvoNFe &componente, NotaFiscal &nota,
                     const ProtocoloRecebido &protocolo, const std::string &versao) {
    // The protocol fields are copied into procNFe even for a rejection.
    TProcNFe &proc = nota.NFe().procNFe;
    proc.tpAmb = protocolo.tpAmb;
    proc.verAplic = protocolo.verAplic;
    proc.chNFe = protocolo.chNFe;
    proc.dhRecbto = protocolo.dhRecbto;
    proc.nProt = protocolo.nProt;
    proc.digVal = protocolo.digVal;
    proc.cStat = protocolo.cStat;
    proc.xMotivo = protocolo.xMotivo;
    proc.cMsg = protocolo.cMsg;
    proc.xMsg = protocolo.xMsg;
    proc.XML_prot = protocolo.xml;
    // Only a processed cStat goes on to build nfeProc; other answers leave the XML untouched.
    if (!TOrvoNFe::CstatProcessado(protocolo.cStat))
        return;

    MontadorProcNFe montador(componente.Configuracoes().WebServices().TimeZoneConf());
    // The signed invoice goes in without its XML declaration.
    montador.Proc.XML_NFe = semDeclaracao(nota.XMLAssinado());
    montador.Proc.XML_prot = protocolo.xml;
    montador.Proc.Versao = versao;
    servico.CopiarOpcoesParaGerador(montador.Gerador.Opcoes);
    // On failure the invoice keeps its signed XML, and each generator alert is added to the
    // exception on its own line.
    if (!montador.GerarXML() || montador.Gerador.ArquivoFormatoXML.empty()) {
        std::string alertas;
        for (const std::string &alerta : montador.Gerador.ListaDeAlertas)
            alertas += "\r\n" + alerta;
        throw EOrvoNFeException("Não foi possível montar o nfeProc da NF-e " + nota.NumID() +
                                "; o XML assinado foi mantido." + alertas);
    }
    const std::string nfeProc = montador.Gerador.ArquivoFormatoXML;
    // From here on, the invoice's original XML is the nfeProc.
    nota.SetXMLOriginal(nfeProc);

    const auto &arquivos = componente.Configuracoes().Arquivos();
    // With saving off, the nfeProc lives only in memory.
    if (!arquivos.Salvar)
        return;
    std::string regravado;
    std::error_code erro;
    // An existing invoice file is overwritten in place with the nfeProc. With the error_code form
    // of exists, a filesystem error doesn't throw and counts as absent.
    if (!nota.NomeArq().empty() && std::filesystem::exists(nota.NomeArq(), erro)) {
        componente.Gravar(nota.NomeArq(), nfeProc, "", true);
        regravado = nota.NomeArq();
    }
    // GravarXML runs when nothing was overwritten, or when the computed full name differs from the
    // overwritten path, so the nfeProc also lands where the current settings put it.
    if (regravado.empty() || nota.CalcularNomeArquivoCompleto() != regravado)
        nota.GravarXML();
}

// The first invoice's infNFe version decides for the whole batch; an empty batch, or a version not
// above zero, falls back to the configured one.
TpcnVersaoDF VersaoDoLote(const TNotasFiscais &notas, const TConfiguracoesNFe &conf) {
    if (notas.Count() == 0 || notas.Items(0).NFe().infNFe.Versao <= 0)
        return conf.Geral().VersaoDF;
    bool ok = false;
    return NumeroParaVersaoDF(ok, notas.Items(0).NFe().infNFe.Versao);
}

// --- Common to the batch services ------------------------------------------------------

TNFeServicoDoLote::TNFeServicoDoLote(TOrvoNFe &AOwner, TNotasFiscais &ANotasFiscais)
    : TNFeWebService(AOwner), FNotasFiscais(ANotasFiscais) {}

// FVersaoDF comes from the batch before the base preparation runs. Afterwards, versions before
// ve400 get the saved old header and later ones get none.
void TNFeServicoDoLote::PrepararServico() {
    FVersaoDF = VersaoDoLote(FNotasFiscais, FPConfiguracoesNFe);
    TNFeWebService::PrepararServico();
    FPHeaderElement = FVersaoDF < TpcnVersaoDF::ve400 ? FOldHeaderElement : std::string();
}

// True when DefinirURL picked the authorisation layout for this batch.
bool TNFeServicoDoLote::Autorizacao() const {
    return FPLayout == FLayoutAutorizacao;
}

std::string TNFeServicoDoLote::PedidoConsultaRecibo(TpcnTipoAmbiente tpAmb,
                                                    const std::string &recibo) {
    // The request carries FPVersaoServico, so DefinirURL has to run first.
    TConsReciDFe pedido(FPVersaoServico, mensagens::AtributoNamespaceNFe(), "NFe");
    pedido.tpAmb = tpAmb;
    pedido.nRec = recibo;
    CopiarOpcoesParaGerador(pedido.Gerador.Opcoes);
    if (!pedido.GerarXML())
        throw EOrvoNFeException("Pedido de consulta do recibo inválido: recibo \"" + recibo +
                                "\".");
    return pedido.Gerador.ArquivoFormatoXML;
}

// An answer that can't be read, or has no cStat, goes to RespostaInutilizavel.
std::unique_ptr<TRetConsReciDFe> TNFeServicoDoLote::LerRetornoRecibo() {
    ExtrairRetWS();
    auto retorno = std::make_unique<TRetConsReciDFe>("NFe");
    retorno->Leitor.Arquivo = FPRetWS;
    if (!retorno->LerXML() || retorno->cStat == 0)
        RespostaInutilizavel("retorno da consulta do recibo sem cStat");
    return retorno;
}

// Model and state come from the first invoice; a model code that doesn't convert falls back to the
// configured model, and an empty batch uses the configured model and state. A first invoice whose
// environment differs from the configuration is refused before any lookup.
void TNFeServicoDoLote::DefinirURL() {
    const auto &conf = FPConfiguracoesNFe;
    if (FNotasFiscais.Count() > 0) {
        const TNFe &nfe = FNotasFiscais.Items(0).NFe();
        bool ok = false;
        FModeloLote = CodigoParaModeloDF(ok, std::to_string(nfe.Ide.modelo));
        if (!ok)
            FModeloLote = conf.Geral().ModeloDF();
        FcUFLote = nfe.Ide.cUF;
        if (nfe.Ide.tpAmb != conf.WebServices().Ambiente)
            throw EOrvoNFeException("Ambiente do XML (tpAmb) é diferente do configurado no "
                                    "Componente (Configuracoes.WebServices.Ambiente)");
    } else {
        FModeloLote = conf.Geral().ModeloDF();
        FcUFLote = conf.WebServices().UFCodigo();
    }
    FPVersaoServico.clear();
    FPURL.clear();
    FPServico.clear();
    FPSoapAction.clear();
    // The layout depends on version, model and state; Autorizacao and the SOAP action names read
    // this choice.
    FPLayout = TOrvoNFe::EhAutorizacao(FVersaoDF, FModeloLote, FcUFLote) ? FLayoutAutorizacao
                                                                         : FLayoutAntigo;
    std::string uf;
    // The contingency emission forms go to the SVC-AN or SVC-RS endpoints; any other form uses the
    // sigla of the batch's state.
    switch (conf.Geral().FormaEmissao) {
    case TpcnTipoEmissao::teSVCAN:
        uf = "SVC-AN";
        break;
    case TpcnTipoEmissao::teSVCRS:
        uf = "SVC-RS";
        break;
    default:
        uf = CodigoIBGEParaSiglaUF(FcUFLote);
        break;
    }
    double versao = VersaoDFParaNumero(FVersaoDF);
    Componente().TOrvoDFe::LerServicoDeParams(
        ModeloDFParaSigla(FModeloLote), uf, conf.WebServices().Ambiente,
        LayOutParaServico(FPLayout), versao, FPURL, FPServico, FPSoapAction);
    FPVersaoServico = formatDecimal(versao, 2, '.');
}

// --- Batch send ------------------------------------------------------------------

TNFeRecepcao::TNFeRecepcao(TOrvoNFe &AOwner, TNotasFiscais &ANotasFiscais)
    : TNFeServicoDoLote(AOwner, ANotasFiscais) {
    // The send and the receipt queries differ only in these layout pairs, and DefinirURL chooses
    // between them.
    FPServicoNFe = ServicoNFe::Enviar;
    FLayoutAutorizacao = TLayOut::LayNfeAutorizacao;
    FLayoutAntigo = TLayOut::LayNfeRecepcao;
    Clear();
}

void TNFeRecepcao::Clear() {
    TNFeWebService::Clear();
    FPStatus = TStatusOrvoNFe::stNFeRecepcao;
    FPLayout = TLayOut::LayNfeRecepcao;
    FPArqEnv = "env-lot";
    FPArqResp = "rec";
    FRecibo.clear();
    Fversao.clear();
    FverAplic.clear();
    FcStat = 0;
    FxMotivo.clear();
    FdhRecbto = 0;
    FTMed = 0;
    FProtocolo.clear();
    // Per-call answer state is reset, so a reused object never reports an earlier batch's receipt
    // or protocol.
    FRespondeuComRecibo = false;
    FTemProtocoloSincrono = false;
    FProtocoloAnexado = false;
    FNotaDoProtocolo = -1;
    FProtocoloSincrono = {};
    FTpAmb = FPConfiguracoes.WebServices().Ambiente;
    // State code from the first invoice when there is one.
    FcUF = FNotasFiscais.Count() > 0 ? FNotasFiscais.Items(0).NFe().Ide.cUF
                                     : FPConfiguracoes.WebServices().UFCodigo();
    // Both answer readers exist after Clear, so MontarMensagemLog can dereference them before any
    // answer arrives.
    FNFeRetornoSincrono = std::make_unique<TRetConsSitNFe>();
    FNFeRetorno = std::make_unique<TretEnvDFe>();
}

std::string TNFeRecepcao::Lote() const {
    return trim(FLote);
}
std::string TNFeRecepcao::Recibo() const {
    return trim(FRecibo);
}

void TNFeRecepcao::DefinirResultado(int cStat, const std::string &protocolo,
                                    const std::string &xMotivo) {
    FcStat = cStat;
    FProtocolo = protocolo;
    FxMotivo = xMotivo;
    FPMsg = xMotivo;
}

// An NFC-e configuration forces synchronous mode and allows only 1 invoice; otherwise the limit is
// 50, so 51 NF-e are refused through LevantarExcecao.
void TNFeRecepcao::PrepararServico() {
    const int quantidade = FNotasFiscais.Count();
    if (FPConfiguracoesNFe.Geral().ModeloDF() == TpcnModeloDF::moNFCe) {
        FSincrono = true;
        if (quantidade > 1)
            LevantarExcecao("ERRO: Conjunto de NFC-e transmitidas (máximo de 1 NFC-e) excedido. "
                            "Quantidade atual: " +
                            std::to_string(quantidade));
    } else if (quantidade > 50) {
        LevantarExcecao("ERRO: Conjunto de NF-e transmitidas (máximo de 50 NF-e) excedido. "
                        "Quantidade atual: " +
                        std::to_string(quantidade));
    }
    // An NFC-e goes synchronously also when only the batch says it is one.
    if (quantidade > 0 && FNotasFiscais.Items(0).NFe().Ide.modelo == 65)
        FSincrono = true;
    TNFeServicoDoLote::PrepararServico();
}

// The fallback action name follows Autorizacao, so it depends on the layout DefinirURL chose.
void TNFeRecepcao::DefinirServicoEAction() {
    const bool layout40 = FVersaoDF >= TpcnVersaoDF::ve400;
    const std::string base = MontarURLWsdl();
    const std::string antigo = base + (Autorizacao() ? "NfeAutorizacao" : "NfeRecepcao2");
    DefinirServicoEActionDaTabela(layout40, antigo, antigo);
    // Zipped batches append "ZIP" to the action from ve400 on, or "LoteZip" before it, and use the
    // nfeDadosMsgZip body element.
    if (FZipado) {
        FPSoapAction += layout40 ? "ZIP" : "LoteZip";
        FPBodyElement = "nfeDadosMsgZip";
    } else {
        FPBodyElement = "nfeDadosMsg";
    }
}

std::string CompactarLote(const std::string &dadosMsg) {
    // The XML declaration is added only to the compressed form; the plain message is sent without
    // it. The result is base64 of the gzip stream.
    std::string gzip =
        compress("<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + dadosMsg, CompressFormat::Gzip);
    // Header: no name, time 0; the operating system byte says "unknown".
    if (gzip.size() > 9)
        gzip[9] = static_cast<char>(0xFF);
    return base64Encode(gzip);
}

void TNFeRecepcao::DefinirDadosMsg() {
    std::string indSinc;
    // indSinc is sent for the authorisation layout, for an NFC-e configuration, or for versions
    // after ve300; older NF-e receptions leave it out.
    if (FPLayout == TLayOut::LayNfeAutorizacao ||
        FPConfiguracoesNFe.Geral().ModeloDF() == TpcnModeloDF::moNFCe ||
        FVersaoDF > TpcnVersaoDF::ve300)
        indSinc = std::string("<indSinc>") + (FSincrono ? "1" : "0") + "</indSinc>";

    std::string notas;
    // Each signed XML is cut from its first "<NFe" to the first "</NFe>" after it (6 added for the
    // closing tag), dropping declarations and wrappers. An invoice without both tags is refused.
    for (int i = 0; i < FNotasFiscais.Count(); ++i) {
        const std::string &assinado = FNotasFiscais.Items(i).XMLAssinado();
        const std::size_t inicio = assinado.find("<NFe");
        const std::size_t fim =
            inicio == std::string::npos ? std::string::npos : assinado.find("</NFe>", inicio);
        if (fim == std::string::npos)
            throw EOrvoNFeException("XML assinado da NF-e " + FNotasFiscais.Items(i).NumID() +
                                    " sem o elemento NFe.");
        notas += assinado.substr(inicio, fim + 6 - inicio);
    }

    // FLote goes in as set, untrimmed, while Lote() trims it for file names.
    FPDadosMsg = "<enviNFe xmlns=\"" + Componente().GetNameSpaceURI() + "\" versao=\"" +
                 FPVersaoServico + "\"><idLote>" + FLote + "</idLote>" + indSinc + notas +
                 "</enviNFe>";
    if (FZipado)
        FPDadosMsg = CompactarLote(FPDadosMsg);
    // The limit applies to what is sent, which is the base64 text when zipped. The message shows
    // size/1024, e.g. 600000 bytes gives 585 Kbytes.
    if (FPDadosMsg.size() > kTamanhoMaximo)
        LevantarExcecao("Tamanho do XML de Dados superior a 500 Kbytes. Tamanho atual: " +
                        std::to_string(FPDadosMsg.size() / 1024) + " Kbytes");
    // Cleared so a receipt from an earlier send can't survive into this send's answer.
    FRecibo.clear();
}

// Copies the batch-level answer. The receipt comes from infRec and is empty when the answer had
// none.
void TNFeRecepcao::LerAssincrono(const TretEnvDFe &ret) {
    Fversao = ret.versao;
    FTpAmb = ret.tpAmb;
    FverAplic = ret.verAplic;
    FcStat = ret.cStat;
    FxMotivo = ret.xMotivo;
    FdhRecbto = ret.infRec.dhRecbto;
    FTMed = ret.infRec.tMed;
    FcUF = ret.cUF;
    FPMsg = FxMotivo;
    FRecibo = ret.infRec.nRec;
}

// The answer is renamed (any case) from retEnviNFe or retConsReciNFe to retConsSitNFe, so the
// situation-query reader can parse it: "<retEnviNFe ...>" becomes "<retConsSitNFe ...>".
bool TNFeRecepcao::LerSincrono() {
    std::string texto = FPRetWS;
    if (contemSemCaixa(texto, "retEnviNFe"))
        texto = substituirSemCaixa(texto, "retEnviNFe", "retConsSitNFe");
    else if (contemSemCaixa(texto, "retConsReciNFe"))
        texto = substituirSemCaixa(texto, "retConsReciNFe", "retConsSitNFe");
    FNFeRetornoSincrono = std::make_unique<TRetConsSitNFe>();
    TRetConsSitNFe &ret = *FNFeRetornoSincrono;
    ret.XmlRetorno = texto;
    if (!ret.LerXml() || ret.cStat == 0)
        RespostaInutilizavel("retorno do lote sem cStat");

    Fversao = ret.versao;
    FTpAmb = ret.tpAmb;
    FverAplic = ret.verAplic;
    FdhRecbto = ret.dhRecbto;
    FRecibo = ret.nRec;
    FcUF = ret.cUF;
    // The protocol's cStat and xMotivo take precedence over the batch's whenever the protocol has
    // them.
    FcStat = ret.protNFe.cStat > 0 ? ret.protNFe.cStat : ret.cStat;
    FxMotivo = !ret.protNFe.xMotivo.empty() ? ret.protNFe.xMotivo : ret.xMotivo;
    FPMsg = FxMotivo;

    FTemProtocoloSincrono = !ret.XMLprotNFe.empty();
    if (FTemProtocoloSincrono) {
        // The protocol as received, not as re-serialised by the reader.
        const auto &p = ret.protNFe;
        std::string xml = ret.XMLprotNFe;
        // Cut from the raw answer, from the first "<protNFe" to the next "</protNFe>" (10 added
        // for the closing tag); without both tags the reader's XML stays.
        const std::size_t ini = FPRetWS.find("<protNFe");
        const std::size_t fim = ini == std::string::npos ? ini : FPRetWS.find("</protNFe>", ini);
        if (fim != std::string::npos)
            xml = FPRetWS.substr(ini, fim + 10 - ini);
        FProtocoloSincrono = {p.tpAmb, p.verAplic, p.chDFe, p.dhRecbto, p.nProt, p.digVal,
                              p.cStat, p.xMotivo,  p.cMsg,  p.xMsg,     xml};
        // The protocol takes the batch's environment, and the batch's verAplic when it has none of
        // its own.
        if (FProtocoloSincrono.tpAmb != ret.tpAmb || FProtocoloSincrono.verAplic.empty()) {
            FProtocoloSincrono.tpAmb = ret.tpAmb;
            if (FProtocoloSincrono.verAplic.empty())
                FProtocoloSincrono.verAplic = ret.verAplic;
        }
        // -1 when the key matches no invoice of the batch.
        FNotaDoProtocolo = indiceDaChave(FNotasFiscais, p.chDFe);
    }

    // Only a batch cStat of 104 with a processed protocol counts as settled; anything else returns
    // false, keeping the fields read so far.
    if (!(ret.cStat == 104 && TOrvoNFe::CstatProcessado(ret.protNFe.cStat)))
        return false;
    FProtocolo = ret.protNFe.nProt;
    if (FNotaDoProtocolo < 0)
        return true; // a protocol for no document of the batch: settled by the caller
    NotaFiscal &nota = FNotasFiscais.Items(FNotaDoProtocolo);
    const std::string &digest = nota.NFe().signature.DigestValue;
    // A protocol whose digest differs from the invoice's signature is left unattached, while an
    // empty digest is accepted.
    if (!FProtocoloSincrono.digVal.empty() && FProtocoloSincrono.digVal != digest)
        return true; // never paired with this XML; settled by the caller
    AnexarProtocolo(*this, Componente(), nota, FProtocoloSincrono, FPVersaoServico);
    FProtocoloAnexado = true;
    return true;
}

// Every answer is first read as retEnviNFe. A 103 without a receipt number goes to
// RespostaInutilizavel.
bool TNFeRecepcao::TratarResposta() {
    ExtrairRetWS();
    FNFeRetorno = std::make_unique<TretEnvDFe>();
    FNFeRetorno->XmlRetorno = FPRetWS;
    if (!FNFeRetorno->LerXml() || FNFeRetorno->cStat == 0)
        RespostaInutilizavel("retorno do lote sem cStat");

    // The answer decides: a receipt goes on to the receipt query, a protocol
    // ends the send, whatever mode was asked for.
    if (FNFeRetorno->cStat == 103) {
        LerAssincrono(*FNFeRetorno);
        if (Recibo().empty())
            RespostaInutilizavel("lote recebido (103) sem número de recibo");
        FRespondeuComRecibo = true;
        return true;
    }
    // In asynchronous mode with no protNFe anywhere in the answer, the batch fields are kept and
    // the call reports false.
    if (!FSincrono && !contemSemCaixa(FPRetWS, "<protNFe")) {
        LerAssincrono(*FNFeRetorno);
        return false;
    }
    // Synchronous mode, or an asynchronous answer that still carries protNFe.
    return LerSincrono();
}

// Synchronous answers without a receipt log the protocol's status and key; the rest log the
// batch's status, receipt and mean time.
std::string TNFeRecepcao::MontarMensagemLog() {
    const std::string uf = CodigoIBGEParaSiglaUF(FcUF);
    if (!FRespondeuComRecibo && FSincrono)
        return "Versão Layout: " + Fversao + " \r\nAmbiente: " + TipoAmbienteParaCodigo(FTpAmb) +
               " \r\nVersão Aplicativo: " + FverAplic +
               " \r\nStatus Código: " + std::to_string(FNFeRetornoSincrono->protNFe.cStat) +
               " \r\nStatus Descrição: " + FNFeRetornoSincrono->protNFe.xMotivo + " \r\nUF: " + uf +
               " \r\ndhRecbto: " + DataHoraDoLog(FdhRecbto) +
               " \r\nchNFe: " + FNFeRetornoSincrono->protNFe.chDFe + " \r\n";
    return "Versão Layout: " + Fversao + " \r\nAmbiente: " + TipoAmbienteParaCodigo(FTpAmb) +
           " \r\nVersão Aplicativo: " + FverAplic +
           " \r\nStatus Código: " + std::to_string(FcStat) + " \r\nStatus Descrição: " + FxMotivo +
           " \r\nUF: " + uf + " \r\nRecibo: " + FRecibo +
           " \r\nRecebimento: " + DataHoraDoLog(FdhRecbto) +
           " \r\nTempo Médio: " + std::to_string(FTMed) + " \r\n";
}

// Asynchronous sends name files by batch. Synchronous ones switch the answer suffix to pro-rec
// with the receipt, or to pro-lot with the batch when no receipt came.
std::string TNFeRecepcao::PrefixoNomeArquivo() {
    if (!FSincrono)
        return Lote();
    if (!Recibo().empty()) {
        FPArqResp = "pro-rec";
        return Recibo();
    }
    FPArqResp = "pro-lot";
    return Lote();
}

// --- Receipt query -------------------------------------------------------------

TNFeRetRecepcao::TNFeRetRecepcao(TOrvoNFe &AOwner, TNotasFiscais &ANotasFiscais)
    : TNFeServicoDoLote(AOwner, ANotasFiscais) {
    FPServicoNFe = ServicoNFe::Retorno;
    FLayoutAutorizacao = TLayOut::LayNfeRetAutorizacao;
    FLayoutAntigo = TLayOut::LayNfeRetRecepcao;
    Clear();
}

void TNFeRetRecepcao::Clear() {
    TNFeWebService::Clear();
    FPStatus = TStatusOrvoNFe::stNFeRetRecepcao;
    FPLayout = TLayOut::LayNfeRetRecepcao;
    FPArqEnv = "ped-rec";
    FPArqResp = "pro-rec";
    Fversao.clear();
    FverAplic.clear();
    FcStat = 0;
    FxMotivo.clear();
    FcMsg = 0;
    FxMsg.clear();
    FProtocolo.clear();
    FChaveNFe.clear();
    FTpAmb = FPConfiguracoes.WebServices().Ambiente;
    FcUF = FPConfiguracoes.WebServices().UFCodigo();
    // Before the reader is replaced, each invoice named by a protocol of the previous answer has
    // its protocol fields emptied; keys that match no invoice, and the first Clear without a
    // reader, are skipped.
    if (FNFeRetorno)
        for (int i = 0; i < FNFeRetorno->ProtDFe.Count(); ++i) {
            const int indice = indiceDaChave(FNotasFiscais, FNFeRetorno->ProtDFe[i].chDFe);
            if (indice >= 0)
                limparProtocolo(FNotasFiscais.Items(indice));
        }
    FNFeRetorno = std::make_unique<TRetConsReciDFe>("NFe");
}

std::string TNFeRetRecepcao::Recibo() const {
    return trim(FRecibo);
}

void TNFeRetRecepcao::DefinirServicoEAction() {
    const std::string antigo =
        MontarURLWsdl() + (Autorizacao() ? "NfeRetAutorizacao" : "NfeRetRecepcao2");
    DefinirServicoEActionDaTabela(FVersaoDF >= TpcnVersaoDF::ve400, antigo, antigo);
}

void TNFeRetRecepcao::DefinirDadosMsg() {
    FPDadosMsg = PedidoConsultaRecibo(FTpAmb, Recibo());
}

bool TNFeRetRecepcao::TratarResposta() {
    FNFeRetorno = LerRetornoRecibo();
    Fversao = FNFeRetorno->versao;
    FTpAmb = FNFeRetorno->tpAmb;
    FverAplic = FNFeRetorno->verAplic;
    FcStat = FNFeRetorno->cStat;
    FcUF = FNFeRetorno->cUF;
    FxMotivo = FNFeRetorno->xMotivo;
    FPMsg = FxMotivo;
    FcMsg = FNFeRetorno->cMsg;
    FxMsg = FNFeRetorno->xMsg;
    // True means the receipt is still pending (105), and Executar takes that as a reason to query
    // again.
    return FcStat == 105;
}

std::string TNFeRetRecepcao::MontarMensagemLog() {
    return "Versão Layout: " + Fversao + " \r\nAmbiente: " + TipoAmbienteParaCodigo(FTpAmb) +
           " \r\nVersão Aplicativo: " + FverAplic + " \r\nRecibo: " + FNFeRetorno->nRec +
           " \r\nStatus Código: " + std::to_string(FcStat) + " \r\nStatus Descrição: " + FxMotivo +
           " \r\nUF: " + CodigoIBGEParaSiglaUF(FcUF) + " \r\ncMsg: " + std::to_string(FcMsg) +
           " \r\nxMsg: " + FxMsg + " \r\n";
}

std::string TNFeRetRecepcao::PrefixoNomeArquivo() {
    return Recibo();
}

// Restores the SSL type and header kept in FOldSSLType and FOldHeaderElement; the SSL type is set
// only when it differs.
void TNFeRetRecepcao::EncerrarServico() {
    if (FPConfiguracoes.WebServices().SSLType() != FOldSSLType)
        FPConfiguracoes.WebServices().SetSSLType(FOldSSLType);
    FPHeaderElement = FOldHeaderElement;
}

bool TNFeRetRecepcao::executarUmaVez() {
    // One plain round of the base service, without this class's retry loop.
    return TDFeWebService::Executar();
}

// The status holds for the whole loop; the destructor of ocioso sets it back to idle on every
// exit, exceptions included.
bool TNFeRetRecepcao::Executar() {
    TOrvoNFe &componente = Componente();
    componente.SetStatus(TStatusOrvoNFe::stNFeRetRecepcao);
    struct VoltarAoOcioso {
        TOrvoNFe &c;
        ~VoltarAoOcioso() { c.SetStatus(TStatusOrvoNFe::stIdle); }
    } ocioso{componente};

    FNotasIndefinidas.clear();
    FProtocolosAlheios.clear();
    FUltimaRespostaPerdida = false;
    const auto &ws = FPConfiguracoes.WebServices();
    // Waits only when a wait function was supplied and the time is above 0.
    auto esperar = [this](unsigned ms) {
        if (ms > 0 && FEsperar)
            FEsperar(ms);
    };
    esperar(ws.AguardarConsultaRet);
    // Attempts are at least 1000 ms apart. tentativas counts the extra attempts after the first,
    // so 3 allows up to 4 queries.
    const unsigned intervalo = std::max(1000u, ws.IntervaloTentativas());
    const int tentativas = ws.Tentativas();

    for (int i = 0;; ++i) {
        RegistrarLog("Consultando o recibo " + Recibo() + ": tentativa " + std::to_string(i + 1) +
                     " de " + std::to_string(tentativas + 1) + ", intervalo de " +
                     std::to_string(intervalo) + " ms");
        bool pendente = false;
        try {
            pendente = executarUmaVez();
            FUltimaRespostaPerdida = false;
        } catch (const EOrvoDFeException &) {
            if (!RespostaIncerta())
                throw;
            // A lost answer counts as an attempt; the batch may still be pending.
            FUltimaRespostaPerdida = true;
            pendente = true;
        }
        // Stops at a settled answer or after the last attempt; with tentativas 2, i runs 0, 1, 2.
        if (!pendente || i >= tentativas)
            break;
        esperar(intervalo);
    }

    // If the last attempt's answer was lost, every invoice is reported undetermined, whatever
    // earlier attempts said.
    if (FUltimaRespostaPerdida) {
        for (int i = 0; i < FNotasFiscais.Count(); ++i)
            FNotasIndefinidas.push_back(i);
        return false;
    }
    // Only 104 leads to pairing protocols; any other final status returns false and touches no
    // invoice.
    if (FcStat == 104)
        return ProcessarProtocolos();
    return false;
}

// The first protocol's xMotivo becomes the message until the list of unconfirmed invoices replaces
// it.
bool TNFeRetRecepcao::ProcessarProtocolos() {
    const TProtDFeCollection &protocolos = FNFeRetorno->ProtDFe;
    if (protocolos.Count() > 0) {
        FPMsg = protocolos[0].xMotivo;
        FxMotivo = FPMsg;
    }
    // Marks invoices that got a protocol. A second protocol for the same invoice is skipped, so
    // the first one wins.
    std::vector<bool> respondida(static_cast<std::size_t>(FNotasFiscais.Count()), false);
    for (int p = 0; p < protocolos.Count(); ++p) {
        const TProtDFeCollectionItem &protocolo = protocolos[p];
        const int indice = indiceDaChave(FNotasFiscais, protocolo.chDFe);
        if (indice < 0) {
            // Keys that match no invoice are collected in FProtocolosAlheios.
            FProtocolosAlheios.push_back(protocolo.chDFe);
            continue;
        }
        if (respondida[static_cast<std::size_t>(indice)])
            continue;
        respondida[static_cast<std::size_t>(indice)] = true;
        NotaFiscal &nota = FNotasFiscais.Items(indice);
        // A protocol with another digest is never paired with this XML.
        if (!protocolo.digVal.empty() && protocolo.digVal != nota.NFe().signature.DigestValue) {
            FNotasIndefinidas.push_back(indice);
            continue;
        }
        AnexarProtocolo(*this, Componente(), nota, protocoloDoRecibo(protocolo), FPVersaoServico);
    }
    // Invoices with no protocol are undetermined too. The sort merges them with the digest
    // mismatches into ascending index order, each index appearing once.
    for (int i = 0; i < FNotasFiscais.Count(); ++i)
        if (!respondida[static_cast<std::size_t>(i)])
            FNotasIndefinidas.push_back(i);
    std::sort(FNotasIndefinidas.begin(), FNotasIndefinidas.end());

    // Success means at least one invoice has a confirmed cStat. Each other invoice adds a line
    // such as "12->999-M" for number 12, cStat 999 and message M.
    bool algumaConfirmada = false;
    std::string naoConfirmadas;
    for (int i = 0; i < FNotasFiscais.Count(); ++i) {
        const NotaFiscal &nota = FNotasFiscais.Items(i);
        if (TOrvoNFe::CstatConfirmada(nota.cStat())) {
            algumaConfirmada = true;
        } else {
            naoConfirmadas += std::to_string(nota.NFe().Ide.nNF) + "->" +
                              std::to_string(nota.cStat()) + "-" + nota.Msg() + "\r\n";
        }
    }
    if (!naoConfirmadas.empty())
        FPMsg = "Nota(s) não confirmadas:\r\n" + naoConfirmadas;
    // The single-value fields report only the first protocol.
    if (protocolos.Count() > 0) {
        FChaveNFe = protocolos[0].chDFe;
        FProtocolo = protocolos[0].nProt;
        FcStat = protocolos[0].cStat;
    }
    return algumaConfirmada;
}

// --- Single receipt query ---------------------------------------------------------

TNFeRecibo::TNFeRecibo(TOrvoNFe &AOwner, TNotasFiscais &ANotasFiscais)
    : TNFeServicoDoLote(AOwner, ANotasFiscais) {
    // Same layouts as the receipt poll, but only one query is made.
    FPServicoNFe = ServicoNFe::Recibo;
    FLayoutAutorizacao = TLayOut::LayNfeRetAutorizacao;
    FLayoutAntigo = TLayOut::LayNfeRetRecepcao;
    Clear();
}

void TNFeRecibo::Clear() {
    TNFeWebService::Clear();
    FPStatus = TStatusOrvoNFe::stNFeRecibo;
    FPLayout = TLayOut::LayNfeRetRecepcao;
    FPArqEnv = "ped-rec";
    FPArqResp = "pro-rec";
    Fversao.clear();
    FverAplic.clear();
    FcStat = 0;
    FxMotivo.clear();
    FcMsg = 0;
    FxMsg.clear();
    FTpAmb = FPConfiguracoes.WebServices().Ambiente;
    FcUF = FPConfiguracoes.WebServices().UFCodigo();
    FNFeRetorno = std::make_unique<TRetConsReciDFe>("NFe");
}

void TNFeRecibo::DefinirServicoEAction() {
    const std::string antigo =
        MontarURLWsdl() + (Autorizacao() ? "NfeRetAutorizacao" : "NfeRetRecepcao2");
    DefinirServicoEActionDaTabela(FVersaoDF >= TpcnVersaoDF::ve400, antigo, antigo);
}

void TNFeRecibo::DefinirDadosMsg() {
    FPDadosMsg = PedidoConsultaRecibo(FTpAmb, trim(FRecibo));
}

bool TNFeRecibo::TratarResposta() {
    FNFeRetorno = LerRetornoRecibo();
    Fversao = FNFeRetorno->versao;
    FTpAmb = FNFeRetorno->tpAmb;
    FverAplic = FNFeRetorno->verAplic;
    FcStat = FNFeRetorno->cStat;
    FcUF = FNFeRetorno->cUF;
    FxMotivo = FNFeRetorno->xMotivo;
    FPMsg = FxMotivo;
    FcMsg = FNFeRetorno->cMsg;
    FxMsg = FNFeRetorno->xMsg;
    // True only for 104; no protocol is attached here.
    return FcStat == 104;
}

std::string TNFeRecibo::MontarMensagemLog() {
    return "Versão Layout: " + Fversao + " \r\nAmbiente: " + TipoAmbienteParaCodigo(FTpAmb) +
           " \r\nVersão Aplicativo: " + FverAplic + " \r\nRecibo: " + FNFeRetorno->nRec +
           " \r\nStatus Código: " + std::to_string(FcStat) + " \r\nStatus Descrição: " + FxMotivo +
           " \r\nUF: " + CodigoIBGEParaSiglaUF(FcUF) + " \r\n";
}

// --- Query by key ------------------------------------------------------------------

ConsultaSituacaoNFe::ConsultaSituacaoNFe(TOrvoNFe &AOwner) : TNFeWebService(AOwner) {
    FPServicoNFe = ServicoNFe::Consulta;
    Clear();
}

void ConsultaSituacaoNFe::Clear() {
    TNFeWebService::Clear();
    FPStatus = TStatusOrvoNFe::stNFeConsulta;
    FPLayout = TLayOut::LayNfeConsulta;
    FPArqEnv = "ped-sit";
    FPArqResp = "sit";
    FRetorno = std::make_unique<TRetConsSitNFe>();
}

// Without contingency, the endpoint's state comes from the key's first two digits read as a state
// code, and a shorter key uses the configured state. The model also comes from the key, and
// FAmbiente, when set, overrides the configured environment.
void ConsultaSituacaoNFe::DefinirURL() {
    const auto &conf = FPConfiguracoesNFe;
    const std::string chave = onlyDigits(FChave);
    std::string uf;
    switch (conf.Geral().FormaEmissao) {
    case TpcnTipoEmissao::teSVCAN:
        uf = "SVC-AN";
        break;
    case TpcnTipoEmissao::teSVCRS:
        uf = "SVC-RS";
        break;
    default:
        uf = chave.size() >= 2 ? CodigoIBGEParaSiglaUF(std::stoi(chave.substr(0, 2)))
                               : conf.WebServices().UF();
        break;
    }
    FPVersaoServico.clear();
    FPURL.clear();
    FPServico.clear();
    FPSoapAction.clear();
    double versao = VersaoDFParaNumero(conf.Geral().VersaoDF);
    Componente().TOrvoDFe::LerServicoDeParams(ModeloDFParaSigla(ModeloDaChave(chave)), uf,
                                              FAmbiente.value_or(conf.WebServices().Ambiente),
                                              LayOutParaServico(FPLayout), versao, FPURL, FPServico,
                                              FPSoapAction);
    FPVersaoServico = formatDecimal(versao, 2, '.');
}

void ConsultaSituacaoNFe::DefinirServicoEAction() {
    DefinirServicoEActionDaTabela(FPConfiguracoesNFe.Geral().VersaoDF >= TpcnVersaoDF::ve400);
}

void ConsultaSituacaoNFe::DefinirDadosMsg() {
    TConsSitNFe pedido;
    // Uses the same environment override as DefinirURL, so the request and the endpoint agree.
    pedido.tpAmb = FAmbiente.value_or(FPConfiguracoes.WebServices().Ambiente);
    pedido.chNFe = onlyDigits(FChave);
    pedido.Versao = FPVersaoServico;
    FPDadosMsg = pedido.GerarXML();
}

bool ConsultaSituacaoNFe::TratarResposta() {
    ExtrairRetWS();
    // The new reader gets the service version and replaces the previous answer's reader.
    FRetorno = std::make_unique<TRetConsSitNFe>(FPVersaoServico);
    FRetorno->XmlRetorno = FPRetWS;
    if (!FRetorno->LerXml() || FRetorno->cStat == 0)
        RespostaInutilizavel("retorno da consulta sem cStat");
    FPMsg = FRetorno->xMotivo;
    const int c = FRetorno->cStat;
    // True for a processed or a cancelled invoice.
    return TOrvoNFe::CstatProcessado(c) || TOrvoNFe::CstatCancelada(c);
}

std::string ConsultaSituacaoNFe::PrefixoNomeArquivo() {
    return trim(FChave);
}

std::string ConsultaSituacaoNFe::MontarTagUFSoap() {
    const std::string chave = onlyDigits(FChave);
    // The SOAP cUF tag holds the key's first two digits, or 0 when the key is shorter.
    return "<cUF>" + (chave.size() >= 2 ? chave.substr(0, 2) : std::string("0")) + "</cUF>";
}

// Same cut as in LerSincrono: the protNFe as it came in the raw answer when both tags are found,
// otherwise the reader's XML.
ProtocoloRecebido ConsultaSituacaoNFe::Protocolo() const {
    const auto &p = FRetorno->protNFe;
    std::string xml = FRetorno->XMLprotNFe;
    const std::size_t ini = FPRetWS.find("<protNFe");
    const std::size_t fim = ini == std::string::npos ? ini : FPRetWS.find("</protNFe>", ini);
    if (fim != std::string::npos)
        xml = FPRetWS.substr(ini, fim + 10 - ini);
    return {p.tpAmb, p.verAplic, p.chDFe, p.dhRecbto, p.nProt, p.digVal,
            p.cStat, p.xMotivo,  p.cMsg,  p.xMsg,     xml};
}

// --- Integrator methods --------------------------------------------------------------

void TNFeRecepcao::PrepararParametrosIntegrador() {
    TNFeWebService::PrepararParametrosIntegrador();
    DefinirMetodoIntegrador("NfeAutorizacaoLote12");
    // The first invoice supplies the document parameters; an empty batch sends none.
    if (FNotasFiscais.Count() > 0)
        ParametrosDoDocumentoNoIntegrador(FNotasFiscais.Items(0).NFe());
}

void TNFeRetRecepcao::PrepararParametrosIntegrador() {
    TNFeWebService::PrepararParametrosIntegrador();
    DefinirMetodoIntegrador("NfeRetAutorizacaoLote12");
}

void TNFeRecibo::PrepararParametrosIntegrador() {
    TNFeWebService::PrepararParametrosIntegrador();
    DefinirMetodoIntegrador("NfeRetAutorizacaoLote12");
}

void ConsultaSituacaoNFe::PrepararParametrosIntegrador() {
    TNFeWebService::PrepararParametrosIntegrador();
    DefinirMetodoIntegrador("NfeConsulta2Soap12");
}

} // namespace orvo
