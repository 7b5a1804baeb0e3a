/*
 * Runs the distribution query on top of TNFeWebService. DefinirURL looks the service up for the
 * "AN" authority by the model of the key given. DefinirDadosMsg builds the request from the NSU
 * and key fields. TratarResposta reads the answer and walks its documents. Each document with XML
 * gets a file name by schema and a folder by kind; its full name goes into FlistaArqs, and it is
 * written when saving is configured. A document that gets no name is skipped and keeps NomeArq
 * empty.
 */
#include "services/webservices/distribuicao_dfe.h"

#include "platform/util/numbers.h"
#include "platform/util/strings.h"
#include "serialization/field_values.h"
#include "services/messages/dist_dfe_int.h"
#include "services/messages/message_util.h"
#include "services/orvo_nfe.h"

#include <cstdio>

namespace orvo {

namespace {

bool chaveDeArquivo(const std::string &chave) {
    // Exactly 44 characters that ConferirSoDigitos accepts. A key of 43 characters, or one holding
    // a letter, is refused.
    return chave.size() == 44 && ConferirSoDigitos(chave);
}

bool ehEvento(TSchemaDFe schema) {
    return schema == TSchemaDFe::schresEvento || schema == TSchemaDFe::schprocEventoNFe;
}

std::string juntar(const std::string &pasta, const std::string &nome) {
    // A slash is added only between a non-empty folder and the name when the folder lacks one:
    // ("a", "x") and ("a/", "x") both give "a/x", and ("", "x") gives "x".
    if (pasta.empty() || pasta.back() == '/')
        return pasta + nome;
    return pasta + "/" + nome;
}

} // namespace

TDistribuicaoDFe::TDistribuicaoDFe(TOrvoNFe &AOwner) : TNFeWebService(AOwner) {
    FPServicoNFe = ServicoNFe::DistribuicaoDFe;
    Clear();
}

void TDistribuicaoDFe::Clear() {
    TNFeWebService::Clear();
    FPStatus = TStatusOrvoNFe::stDistDFeInt;
    FPLayout = TLayOut::LayDistDFeInt;
    FPArqEnv = "con-dist-dfe";
    FPArqResp = "dist-dfe";
    FPBodyElement = "nfeDistDFeInteresse";
    FPHeaderElement.clear();
    FretDistDFeInt = std::make_unique<TRetDistDFeInt>("NFe");
    FlistaArqs.clear();
}

void TDistribuicaoDFe::DefinirURL() {
    // URL and version are cleared first, so values from an earlier call do not carry over.
    FPVersaoServico.clear();
    FPURL.clear();
    const auto &conf = FPConfiguracoesNFe;
    double versao = VersaoDFParaNumero(conf.Geral().VersaoDF);
    std::string servico;
    std::string acao;
    Componente().TOrvoDFe::LerServicoDeParams(
        ModeloDFParaSigla(ModeloDaChave(FchNFe)), "AN", conf.WebServices().Ambiente,
        LayOutParaServico(FPLayout), versao, FPURL, servico, acao);
    // The version sent is formatted after the lookup with two decimals and a dot: 1 becomes
    // "1.00".
    FPVersaoServico = formatDecimal(versao, 2, '.');
}

void TDistribuicaoDFe::DefinirServicoEAction() {
    DefinirServicoEActionDaTabela(true);
}

void TDistribuicaoDFe::DefinirDadosMsg() {
    TDistDFeInt pedido(FPVersaoServico, mensagens::AtributoNamespaceNFe(), "nfeDadosMsg",
                       "consChNFe", "chNFe", true);
    pedido.tpAmb = FPConfiguracoes.WebServices().Ambiente;
    pedido.cUFAutor = FcUFAutor;
    pedido.CNPJCPF = FCNPJCPF;
    // NSUs and key are trimmed, so " 15 " is sent as "15".
    pedido.ultNSU = trim(FultNSU);
    pedido.NSU = trim(FNSU);
    pedido.Chave = trim(FchNFe);
    CopiarOpcoesParaGerador(pedido.Gerador.Opcoes);
    pedido.GerarXML();
    FPDadosMsg = pedido.Gerador.ArquivoFormatoXML;
}

std::string TDistribuicaoDFe::nomeDoDocumento(const TdocZipCollectionItem &item) {
    switch (item.schema) {
    case TSchemaDFe::schresNFe:
    case TSchemaDFe::schprocNFe: {
        // The key comes from the answer: a name only from 44 digits, so that
        // no text of the answer can lead outside the download folder.
        const std::string &chave = item.resDFe.chDFe;
        if (!chaveDeArquivo(chave)) {
            RegistrarLog("Documento NSU " + item.NSU +
                         " sem chave de acesso válida: não foi nomeado nem salvo.");
            return {};
        }
        return chave + (item.schema == TSchemaDFe::schresNFe ? "-resNFe.xml" : "-nfe.xml");
    }
    case TSchemaDFe::schresEvento: {
        char sequencia[16];
        // %.2d pads the sequence to at least two digits: 1 becomes "01" and 12 stays "12". Sixteen
        // bytes hold any int.
        std::snprintf(sequencia, sizeof sequencia, "%.2d", item.resEvento.nSeqEvento);
        // onlyDigits keeps only the digits of event code, key and sequence, so no answer text can
        // put a separator or dot into the file name.
        return onlyDigits(TipoEventoParaCodigo(item.resEvento.tpEvento) + item.resEvento.chDFe +
                          sequencia) +
               "-resEventoNFe.xml";
    }
    case TSchemaDFe::schprocEventoNFe:
        // The same digit filter applies to the processed event's Id.
        return onlyDigits(item.procEvento.Id) + "-procEventoNFe.xml";
    default:
        return {};
    }
}

std::string TDistribuicaoDFe::PastaDocumentoBaixado(const TdocZipCollectionItem &item) {
    auto &arquivos = FPConfiguracoesNFe.Arquivos();
    TDateTime data = FPDFeOwner.Relogio().Now();
    // With EmissaoPathNFe the date is the first non-zero of issue date, summary event date and
    // processed event date. When all three are zero it stays 0 instead of falling back to now.
    if (arquivos.EmissaoPathNFe) {
        data = item.resDFe.dhEmi;
        if (data == 0)
            data = item.resEvento.dhEvento;
        if (data == 0)
            data = item.procEvento.dhEvento;
    }
    switch (item.schema) {
    case TSchemaDFe::schresNFe:
    case TSchemaDFe::schprocNFe:
        return arquivos.GetPathDownload(item.resDFe.xNome, item.resDFe.CNPJCPF, item.resDFe.IE,
                                        data);
    case TSchemaDFe::schresEvento:
        return arquivos.GetPathDownloadEvento(item.resEvento.tpEvento, item.resDFe.xNome,
                                              item.resEvento.CNPJCPF, item.resDFe.IE, data);
    case TSchemaDFe::schprocEventoNFe:
        return arquivos.GetPathDownloadEvento(item.procEvento.tpEvento, item.resDFe.xNome,
                                              item.procEvento.CNPJ, item.resDFe.IE, data);
    default:
        return {};
    }
}

bool TDistribuicaoDFe::TratarResposta() {
    ExtrairRetWS();
    // The answer goes to the reader as received: it decodes each field once.
    FretDistDFeInt->Leitor.Arquivo = FPRetWS;
    // An unreadable answer, or one with cStat 0, goes to RespostaInutilizavel before any document
    // is handled.
    if (!FretDistDFeInt->LerXml() || FretDistDFeInt->cStat == 0)
        RespostaInutilizavel("retorno da distribuição sem cStat");

    const auto &arquivos = FPConfiguracoesNFe.Arquivos();
    TdocZipCollection &documentos = FretDistDFeInt->docZip();
    for (int i = 0; i < documentos.Count(); ++i) {
        TdocZipCollectionItem &item = documentos.Items(i);
        // Cleared per document, so after the loop FNomeArq holds the name of the last document, or
        // empty when that one had no XML or got no name.
        FNomeArq.clear();
        if (item.XML.empty())
            continue;
        FNomeArq = nomeDoDocumento(item);
        if (FNomeArq.empty()) {
            // No name, no path: nothing may be written for this document.
            item.NomeArq.clear();
            continue;
        }
        const std::string pasta = PastaDocumentoBaixado(item);
        item.NomeArq = juntar(pasta, FNomeArq);
        // Named documents are listed even when not written.
        FlistaArqs.push_back(item.NomeArq);
        // An event is written only when SalvarEvento is set as well as Salvar.
        if (arquivos.Salvar && (!ehEvento(item.schema) || arquivos.SalvarEvento))
            FPDFeOwner.Gravar(FNomeArq, item.XML, pasta);
    }

    FPMsg = FretDistDFeInt->xMotivo;
    // Success is status 137 or 138. Any other readable status still has its documents named and
    // written, then returns false.
    return FretDistDFeInt->cStat == 137 || FretDistDFeInt->cStat == 138;
}

std::string TDistribuicaoDFe::MontarMensagemLog() {
    const TRetDistDFeInt &ret = *FretDistDFeInt;
    return "Versão Layout: " + ret.versao + " \r\nAmbiente: " + TipoAmbienteParaCodigo(ret.tpAmb) +
           " \r\nVersão Aplicativo: " + ret.verAplic +
           " \r\nStatus Código: " + std::to_string(ret.cStat) +
           " \r\nStatus Descrição: " + ret.xMotivo + " \r\nResposta: " + DataHoraDoLog(ret.dhResp) +
           " \r\nÚltimo NSU: " + ret.ultNSU + " \r\nMáximo NSU: " + ret.maxNSU + " \r\n";
}

} // namespace orvo
