/*
 * Extends ConsultaSituacaoNFe for a key that may belong to one of the loaded invoices.
 * PrepararServico takes the environment from the first loaded invoice or the configuration, and
 * the state from the key. TratarResposta copies the answer into its own fields and picks protocol
 * and receipt time: a cancellation first, else the authorisation. When the status is processed or
 * cancelled, it cuts the procEventoNFe elements out of the raw answer. These go to AtualizarNota
 * for the matching loaded invoice, or, with no invoices loaded, to GravarEventosDaConsulta.
 */
#include "services/webservices/nfe_consulta.h"

#include "model/codes/nfe_layout_codes.h"
#include "model/validation/access_key.h"
#include "platform/exceptions.h"
#include "platform/util/datetime_text.h"
#include "platform/util/strings.h"
#include "services/documents/nota_fiscal.h"
#include "services/documents/notas_fiscais.h"
#include "services/orvo_nfe.h"
#include "services/processed/proc_nfe.h"

#include <algorithm>
#include <filesystem>

namespace orvo {

namespace {

constexpr std::string_view kAbreEvento = "<procEventoNFe";
constexpr std::string_view kFechaEvento = "</procEventoNFe>";

std::string semDeclaracao(const std::string &xml) {
    // Leading blanks are skipped. Only a text starting with "<?xml" loses everything through the
    // first "?>", blanks included. Without a "?>" the text comes back whole.
    const std::size_t inicio = xml.find_first_not_of(" \t\r\n");
    if (inicio == std::string::npos || xml.compare(inicio, 5, "<?xml") != 0)
        return xml;
    const std::size_t fim = xml.find("?>", inicio);
    return fim == std::string::npos ? xml : xml.substr(fim + 2);
}

// What lies between the start tag of the element `nome` (its first
// occurrence) and its last end tag; empty when the text has no such element.
std::string conteudoDoElemento(const std::string &xml, const std::string &nome) {
    const std::size_t abre = xml.find("<" + nome);
    if (abre == std::string::npos)
        return {};
    const std::size_t fimAbre = xml.find('>', abre);
    // rfind takes the last end tag, so inner elements of the same name stay in the content. fecha
    // <= fimAbre rejects an end tag lying before the start tag's '>'.
    const std::size_t fecha = xml.rfind("</" + nome + ">");
    if (fimAbre == std::string::npos || fecha == std::string::npos || fecha <= fimAbre)
        return {};
    return xml.substr(fimAbre + 1, fecha - fimAbre - 1);
}

// The text of the first element `nome` of the XML; empty when there is none.
std::string textoDoCampo(const std::string &xml, const std::string &nome) {
    // Only a start tag without attributes matches: "<CNPJ>123</CNPJ>" gives "123", while "<CNPJ
    // a=\"1\">" is not found.
    const std::size_t abre = xml.find("<" + nome + ">");
    if (abre == std::string::npos)
        return {};
    // Skips the '<' and '>' around the name.
    const std::size_t inicio = abre + nome.size() + 2;
    const std::size_t fecha = xml.find("</" + nome + ">", inicio);
    return fecha == std::string::npos ? std::string() : xml.substr(inicio, fecha - inicio);
}

bool ehCancelamento(TpcnTpEvento tipo) {
    return tipo == TpcnTpEvento::teCancelamento || tipo == TpcnTpEvento::teCancSubst;
}

} // namespace

std::vector<std::string> EventosProcessadosDoTexto(const std::string &texto) {
    std::vector<std::string> eventos;
    std::size_t pos = 0;
    while (true) {
        std::size_t abre = texto.find(kAbreEvento, pos);
        // "<procEventoNFeX" is another element.
        while (abre != std::string::npos) {
            // A start tag counts only when followed by '>', a blank or '/'. At the end of the text
            // the '\0' fails this test, and the next search finds nothing.
            const char depois =
                abre + kAbreEvento.size() < texto.size() ? texto[abre + kAbreEvento.size()] : '\0';
            if (depois == '>' || depois == ' ' || depois == '\t' || depois == '\r' ||
                depois == '\n' || depois == '/')
                break;
            abre = texto.find(kAbreEvento, abre + 1);
        }
        if (abre == std::string::npos)
            break;
        // The first end tag after the start closes the element. A start without an end tag stops
        // the scan and keeps the events already found.
        const std::size_t fecha = texto.find(kFechaEvento, abre);
        if (fecha == std::string::npos)
            break;
        eventos.push_back(texto.substr(abre, fecha + kFechaEvento.size() - abre));
        // The search resumes past the end tag, so two elements back to back give two entries, each
        // taken once.
        pos = fecha + kFechaEvento.size();
    }
    return eventos;
}

TNFeConsulta::TNFeConsulta(TOrvoNFe &AOwner, TNotasFiscais &ANotasFiscais)
    : ConsultaSituacaoNFe(AOwner), FNotasFiscais(ANotasFiscais) {
    Clear();
}

void TNFeConsulta::Clear() {
    ConsultaSituacaoNFe::Clear();
    FverAplic.clear();
    FcStat = 0;
    FXMotivo.clear();
    FProtocolo.clear();
    FDhRecbto = 0;
    Fversao.clear();
    FRetNFeDFe.clear();
    // Environment and state start from the configuration; PrepararServico and TratarResposta
    // overwrite them.
    FTpAmb = FPConfiguracoesNFe.WebServices().Ambiente;
    FcUF = FPConfiguracoesNFe.WebServices().UFCodigo();
    FprotNFe = TProcNFe{};
    FretCancNFe = TRetCancNFe{};
    FprocEventoNFe.Clear();
}

void TNFeConsulta::SetNFeChave(const std::string &value) {
    // The same key again returns without validation. Any other value is reduced to digits and must
    // pass ChaveAcessoValida, or the exception quotes the value as given.
    if (value == Chave())
        return;
    const std::string digitos = onlyDigits(value);
    if (!ChaveAcessoValida(digitos))
        throw EOrvoNFeException("Chave \"" + value + "\" inválida.");
    SetChave(digitos);
}

void TNFeConsulta::PrepararServico() {
    // The first loaded invoice's environment wins over the configuration and is set before the
    // base preparation runs.
    SetAmbiente(FNotasFiscais.Count() > 0 ? FNotasFiscais.Items(0).NFe().Ide.tpAmb
                                          : FPConfiguracoesNFe.WebServices().Ambiente);
    ConsultaSituacaoNFe::PrepararServico();
    FTpAmb = FNotasFiscais.Count() > 0 ? FNotasFiscais.Items(0).NFe().Ide.tpAmb
                                       : FPConfiguracoesNFe.WebServices().Ambiente;
    const std::string chave = onlyDigits(Chave());
    // The state comes from the key's first two digits: a key starting with 35 gives FcUF 35. A key
    // of fewer than two digits leaves FcUF unchanged.
    if (chave.size() >= 2)
        FcUF = std::stoi(chave.substr(0, 2));
}

bool TNFeConsulta::TratarResposta() {
    ConsultaSituacaoNFe::TratarResposta();
    const TRetConsSitNFe &ret = Retorno();

    Fversao = ret.versao;
    FTpAmb = ret.tpAmb;
    FverAplic = ret.verAplic;
    FcStat = ret.cStat;
    FXMotivo = ret.xMotivo;
    FPMsg = ret.xMotivo;
    FcUF = ret.cUF;

    bool cancelada = false;
    // A cancellation record with a positive cStat marks the invoice cancelled and gives protocol
    // and receipt time.
    if (ret.retCancNFe.cStat > 0) {
        FretCancNFe = ret.retCancNFe;
        cancelada = true;
        FProtocolo = ret.retCancNFe.nProt;
        FDhRecbto = ret.retCancNFe.dhRecbto;
        FPMsg = ret.xMotivo;
    }

    const TProcDFe &prot = ret.protNFe;
    FprotNFe.PathNFe = prot.PathDFe;
    FprotNFe.PathRetConsReciNFe = prot.PathRetConsReciDFe;
    FprotNFe.PathRetConsSitNFe = prot.PathRetConsSitDFe;
    FprotNFe.tpAmb = prot.tpAmb;
    FprotNFe.verAplic = prot.verAplic;
    FprotNFe.chNFe = prot.chDFe;
    FprotNFe.dhRecbto = prot.dhRecbto;
    FprotNFe.nProt = prot.nProt;
    FprotNFe.digVal = prot.digVal;
    FprotNFe.cStat = prot.cStat;
    FprotNFe.xMotivo = prot.xMotivo;
    FprotNFe.Versao = Fversao;
    FprotNFe.cMsg = prot.cMsg;
    FprotNFe.xMsg = prot.xMsg;

    if (ret.procEventoNFe.Count() > 0) {
        FprocEventoNFe = ret.procEventoNFe;
        // Each cancellation event overwrites protocol, time and message, so the last one in answer
        // order wins, even over a cancellation record.
        for (const TRetEventoNFeCollectionItem &evento : FprocEventoNFe)
            for (const TRetInfEventoCollectionItem &item : evento.RetEventoNFe.retEvento)
                if (ehCancelamento(item.RetInfEvento.tpEvento)) {
                    cancelada = true;
                    FProtocolo = item.RetInfEvento.nProt;
                    FDhRecbto = item.RetInfEvento.dhRegEvento;
                    FPMsg = item.RetInfEvento.xMotivo;
                }
    }

    // The authorisation supplies protocol and time only when nothing marked the invoice cancelled
    // and it carries a protocol number.
    if (!cancelada && !FprotNFe.nProt.empty()) {
        FProtocolo = FprotNFe.nProt;
        FDhRecbto = FprotNFe.dhRecbto;
        FPMsg = FprotNFe.xMotivo;
    }

    const bool resultado =
        TOrvoNFe::CstatProcessado(ret.cStat) || TOrvoNFe::CstatCancelada(ret.cStat);
    // Any other status returns false, with the fields above already set.
    if (!resultado)
        return false;

    // Only whole elements count: an indented answer has blanks between and
    // after them.
    const std::vector<std::string> eventos = EventosProcessadosDoTexto(FPRetWS);
    // Only the first loaded invoice whose NumID equals the key is updated; none when no key
    // matches.
    if (FNotasFiscais.Count() > 0) {
        const std::string chave = onlyDigits(Chave());
        for (int i = 0; i < FNotasFiscais.Count(); ++i)
            if (FNotasFiscais.Items(i).NumID() == chave) {
                AtualizarNota(FNotasFiscais.Items(i), eventos);
                break;
            }
    } else if (FExtrairEventos && FPConfiguracoesNFe.Arquivos().SalvarEvento && !eventos.empty()) {
        GravarEventosDaConsulta(eventos);
    }
    return resultado;
}

void TNFeConsulta::AtualizarNota(NotaFiscal &nota, const std::vector<std::string> &eventos) {
    const TRetConsSitNFe &ret = Retorno();
    auto &conf = FPConfiguracoesNFe;
    const bool situacaoCancelada = TOrvoNFe::CstatCancelada(ret.cStat);

    // An update is wanted when the answer carried protocol XML. A cancelled status without
    // AtualizarXMLCancelado vetoes it, but a processed status in the protocol itself turns it back
    // on.
    bool atualizar = !ret.XMLprotNFe.empty();
    if (situacaoCancelada && !conf.Geral().AtualizarXMLCancelado)
        atualizar = false;
    if (!atualizar && TOrvoNFe::CstatProcessado(FprotNFe.cStat))
        atualizar = true;

    const std::string &digestNota = nota.NFe().signature.DigestValue;
    // With ValidarDigest, digests that differ ignoring case throw before the invoice is touched.
    // An empty digest on either side skips the check.
    if (conf.Geral().ValidarDigest && !FprotNFe.digVal.empty() && !digestNota.empty() &&
        upperAscii(FprotNFe.digVal) != upperAscii(digestNota))
        throw EOrvoNFeException("DigestValue do documento " + nota.NumID() + " não confere.");

    TProcNFe &proc = nota.NFe().procNFe;
    if (atualizar) {
        const std::string versao = Fversao.empty() ? FPVersaoServico : Fversao;
        // A cancelled invoice with AtualizarXMLCancelado gets the cancellation's protocol and
        // time, and its XML is regenerated from the model instead of wrapped.
        if (situacaoCancelada && conf.Geral().AtualizarXMLCancelado) {
            proc.cStat = ret.cStat;
            proc.tpAmb = ret.tpAmb;
            proc.verAplic = ret.verAplic;
            proc.chNFe = ret.chNFe;
            proc.dhRecbto = FDhRecbto;
            proc.nProt = FProtocolo;
            proc.digVal = FprotNFe.digVal;
            proc.xMotivo = ret.xMotivo;
            proc.Versao = Fversao;
            nota.GerarXML();
        } else {
            // The reader gives the protocol with double-quoted attributes and
            // its texts as the authority wrote them; it goes in unchanged.
            MontadorProcNFe montador(conf.WebServices().TimeZoneConf());
            // The declaration is stripped so the wrapped invoice holds none inside the nfeProc.
            montador.Proc.XML_NFe = semDeclaracao(nota.XMLOriginal());
            montador.Proc.XML_prot = ret.XMLprotNFe;
            montador.Proc.Versao = versao;
            CopiarOpcoesParaGerador(montador.Gerador.Opcoes);
            // A failed or empty build leaves the invoice XML unchanged and sets only cStat, then
            // throws with the builder's alerts, one per line.
            if (!montador.GerarXML() || montador.Gerador.ArquivoFormatoXML.empty()) {
                std::string alertas;
                for (const std::string &alerta : montador.Gerador.ListaDeAlertas)
                    alertas += "\r\n" + alerta;
                proc.cStat = ret.cStat;
                throw EOrvoNFeException("Não foi possível montar o nfeProc da NF-e " +
                                        nota.NumID() + "; o XML do documento foi mantido." +
                                        alertas);
            }
            proc.tpAmb = FprotNFe.tpAmb;
            proc.verAplic = FprotNFe.verAplic;
            proc.chNFe = FprotNFe.chNFe;
            proc.dhRecbto = FprotNFe.dhRecbto;
            proc.nProt = FprotNFe.nProt;
            proc.digVal = FprotNFe.digVal;
            proc.cStat = FprotNFe.cStat;
            proc.xMotivo = FprotNFe.xMotivo;
            proc.cMsg = FprotNFe.cMsg;
            proc.xMsg = FprotNFe.xMsg;
            proc.Versao = Fversao;
            proc.XML_prot = ret.XMLprotNFe;
            // The stored XML becomes the built nfeProc only after the build succeeded.
            nota.SetXMLOriginal(montador.Gerador.ArquivoFormatoXML);
        }
    } else {
        // Without an update only the status is recorded on the invoice.
        proc.cStat = ret.cStat;
    }

    FRetNFeDFe.clear();
    std::string textoEventos;
    for (const std::string &evento : eventos)
        textoEventos += evento;
    // Built only when events exist: the content inside the invoice's nfeProc plus every event in
    // answer order, both tagged with the answer's version. It is kept in FRetNFeDFe even when
    // nothing is saved.
    if (!eventos.empty())
        FRetNFeDFe = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFeDFe><procNFe versao=\"" +
                     Fversao + "\">" + conteudoDoElemento(nota.XMLOriginal(), "nfeProc") +
                     "</procNFe><procEventoNFe versao=\"" + Fversao + "\">" + textoEventos +
                     "</procEventoNFe></NFeDFe>";

    // Files are written only with Salvar set and an update made.
    if (!conf.Arquivos().Salvar || !atualizar)
        return;
    const TNFe &nfe = nota.NFe();
    // The folder date is the issue date under EmissaoPathNFe, else the clock's now.
    const TDateTime data =
        conf.Arquivos().EmissaoPathNFe ? nfe.Ide.dEmi : Componente().Relogio().Now();
    const std::string pasta =
        conf.Arquivos().GetPathNFe(data, nfe.Emit.CNPJCPF, nfe.Emit.IE, nfe.Ide.modelo);
    if (!FRetNFeDFe.empty())
        Componente().Gravar(onlyDigits(Chave()) + "-NFeDFe.xml", FRetNFeDFe, pasta);
    std::string regravado;
    std::error_code erro;
    // An existing file of the invoice is rewritten under its own name. GravarXML then writes only
    // when nothing was rewritten or the computed name differs, so the same file is not written
    // twice.
    if (!nota.NomeArq().empty() && std::filesystem::exists(nota.NomeArq(), erro)) {
        Componente().Gravar(nota.NomeArq(), nota.XMLOriginal(), "", true);
        regravado = nota.NomeArq();
    }
    if (regravado.empty() || nota.CalcularNomeArquivoCompleto() != regravado)
        nota.GravarXML();
    if (FExtrairEventos)
        GravarEventosDaConsulta(eventos);
}

std::string TNFeConsulta::NomeDoEvento(const std::string &xml) {
    // A double-quoted Id is tried first, then a single-quoted one. The first style found decides,
    // valid or not.
    for (const char aspa : {'"', '\''}) {
        const std::string marca = std::string("Id=") + aspa + "ID";
        const std::size_t pos = xml.find(marca);
        if (pos == std::string::npos)
            continue;
        // Takes up to 52 characters after "ID". A shorter rest of the text fails the size test.
        const std::string nome = xml.substr(pos + marca.size(), 52);
        // The name must not lead anywhere but into the event folder.
        if (nome.size() == 52 &&
            std::all_of(nome.begin(), nome.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
            return nome;
        RegistrarLog("Id de evento inválido na resposta da consulta; arquivo gravado com a data "
                     "e hora: " +
                     nome);
        break;
    }
    // Used when no Id is found or it is rejected: the current time as yyyymmddhhnnss.
    return formatDateTime("yyyymmddhhnnss", Componente().Relogio().Now());
}

void TNFeConsulta::GravarEventosDaConsulta(const std::vector<std::string> &eventos) {
    auto &arquivos = FPConfiguracoesNFe.Arquivos();
    const std::string versao = Fversao.empty() ? FPVersaoServico : Fversao;
    for (const std::string &evento : eventos) {
        // The event keeps its own layout version: the query's version is no
        // version of the event layout.
        std::string versaoEvento = versao;
        // The event's version counts only inside its start tag: it must open and close before the
        // first '>'. Otherwise the answer's version is used, or the service's when that is empty.
        const std::size_t fimAbre = evento.find('>');
        const std::size_t atributo = evento.find("versao=\"");
        if (atributo != std::string::npos && atributo < fimAbre) {
            const std::size_t inicio = atributo + 8;
            const std::size_t fim = evento.find('"', inicio);
            if (fim != std::string::npos && fim < fimAbre)
                versaoEvento = evento.substr(inicio, fim - inicio);
        }
        // The inner content is rewrapped with the component's namespace and the event's version,
        // so each file stands alone.
        const std::string xml = "<procEventoNFe versao=\"" + versaoEvento + "\" xmlns=\"" +
                                Componente().GetNameSpaceURI() + "\">" +
                                conteudoDoElemento(evento, "procEventoNFe") + "</procEventoNFe>";
        const std::string nome = NomeDoEvento(xml);
        bool ok = false;
        // Type and CNPJ come from the first tpEvento and CNPJ elements of the event text and
        // choose the folder.
        const TpcnTpEvento tipo = CodigoParaTipoEventoNFe(ok, textoDoCampo(evento, "tpEvento"));
        std::string pasta = arquivos.GetPathEvento(tipo, textoDoCampo(evento, "CNPJ"));
        // The folder gets a trailing slash before the name is joined.
        if (!pasta.empty() && pasta.back() != '/')
            pasta += '/';
        // Names and folders are worked out for every event, but files are written only with
        // SalvarEvento.
        if (arquivos.SalvarEvento)
            Componente().Gravar(nome + "-procEventoNFe.xml", xml, pasta);
    }
}

std::string TNFeConsulta::MontarMensagemLog() {
    // Identifier and access key both show Chave(). The receipt time and protocol are the ones
    // TratarResposta chose, cancellation before authorisation.
    return "Versão Layout: " + Fversao + " \r\nIdentificador: " + Chave() +
           " \r\nAmbiente: " + TipoAmbienteParaCodigo(FTpAmb) +
           " \r\nVersão Aplicativo: " + FverAplic +
           " \r\nStatus Código: " + std::to_string(FcStat) + " \r\nStatus Descrição: " + FXMotivo +
           " \r\nUF: " + CodigoIBGEParaSiglaUF(FcUF) + " \r\nChave Acesso: " + Chave() +
           " \r\nRecebimento: " + formatDateTime("dd/mm/yyyy hh:nn:ss", FDhRecbto) +
           " \r\nProtocolo: " + FProtocolo + " \r\nDigest Value: " + FprotNFe.digVal + " \r\n";
}

} // namespace orvo
