/*
 * Sends a batch of invoice events to the authority and records what it answered. DefinirURL routes
 * the batch by the first event's key and type and by the emission form. DefinirDadosMsg copies the
 * events into a new batch, signs each event apart, keeps the signed texts in FEventosAssinados and
 * validates the result. TratarResposta pairs each answer with its event and, for registered ones,
 * builds a procEventoNFe from the signed event and the answer; GuardarEventoProcessado stores it
 * on the event and, when configured, in a file. The signed texts are shared state, so
 * TratarResposta relies on DefinirDadosMsg having run for the same batch.
 */
#include "services/webservices/nfe_env_evento.h"

#include "model/codes/nfe_layout_codes.h"
#include "platform/exceptions.h"
#include "platform/util/datetime_text.h"
#include "platform/util/numbers.h"
#include "platform/util/strings.h"
#include "platform/util/timezone.h"
#include "security/ssl_facade.h"
#include "services/orvo_nfe.h"

#include <optional>

namespace orvo {

namespace {

// The namespace given to every Signature element that TratarResposta writes into a procEventoNFe.
constexpr const char *kNamespaceAssinatura = "http://www.w3.org/2000/09/xmldsig#";

// The element `nome` from its first start tag through its first end tag;
// empty when either is missing.
std::string elemento(const std::string &xml, const std::string &nome) {
    // A match counts only when the name ends there, so for nome "evento" a "<eventoNFe" tag is
    // skipped; a match at the very end of the text sees 0 and is skipped too.
    std::size_t abre = xml.find("<" + nome);
    while (abre != std::string::npos) {
        const char depois = abre + nome.size() + 1 < xml.size() ? xml[abre + nome.size() + 1] : 0;
        if (depois == '>' || depois == ' ')
            break;
        abre = xml.find("<" + nome, abre + 1);
    }
    const std::string fim = "</" + nome + ">";
    // The first end tag after the start closes the element, even when an element of the same name
    // is nested inside.
    const std::size_t fecha = abre == std::string::npos ? abre : xml.find(fim, abre);
    if (fecha == std::string::npos)
        return {};
    return xml.substr(abre, fecha + fim.size() - abre);
}

// The content of the element `nome` (first occurrence).
std::string conteudo(const std::string &xml, const std::string &nome) {
    const std::string todo = elemento(xml, nome);
    const std::size_t fimAbre = todo.find('>');
    // rfind takes the last end tag in the element text, which is the element's own, so child
    // elements stay in the content; "<a x=\"1\">b</a>" gives "b".
    const std::size_t fecha = todo.rfind("</");
    if (todo.empty() || fimAbre == std::string::npos || fecha <= fimAbre)
        return {};
    return todo.substr(fimAbre + 1, fecha - fimAbre - 1);
}

std::string semDeclaracoes(std::string texto) {
    // Removes every declaration in turn; one without its closing "?>" stops the loop and is left
    // in place.
    for (std::size_t pos; (pos = texto.find("<?xml")) != std::string::npos;) {
        const std::size_t fim = texto.find("?>", pos);
        if (fim == std::string::npos)
            break;
        texto.erase(pos, fim + 2 - pos);
    }
    return texto;
}

// Copies the detail fields an event of this type carries; the detail schema
// of the type, none for a type the batch service does not know.
std::optional<TSchemaNFe> copiarDetalhe(const TInfEvento &origem, TInfEvento &destino) {
    const TDetEvento &o = origem.detEvento;
    TDetEvento &d = destino.detEvento;
    switch (origem.tpEvento) {
    case TpcnTpEvento::teCCe:
        d.xCorrecao = o.xCorrecao;
        d.SetxCondUso(o.xCondUso());
        return TSchemaNFe::schEnvCCe;
    case TpcnTpEvento::teCancelamento:
        d.nProt = o.nProt;
        d.xJust = o.xJust;
        return TSchemaNFe::schcancNFe;
    // The three manifestation types below carry no detail fields of their own, so only their
    // schema is returned.
    case TpcnTpEvento::teManifDestConfirmacao:
        return TSchemaNFe::schManifDestConfirmacao;
    case TpcnTpEvento::teManifDestCiencia:
        return TSchemaNFe::schManifDestCiencia;
    case TpcnTpEvento::teManifDestDesconhecimento:
        return TSchemaNFe::schManifDestDesconhecimento;
    case TpcnTpEvento::teManifDestOperNaoRealizada:
        d.xJust = o.xJust;
        return TSchemaNFe::schManifDestOperNaoRealizada;
    case TpcnTpEvento::teEPECNFe:
        d.cOrgaoAutor = o.cOrgaoAutor;
        d.tpAutor = o.tpAutor;
        d.verAplic = o.verAplic;
        d.dhEmi = o.dhEmi;
        d.tpNF = o.tpNF;
        d.IE = o.IE;
        d.dest = o.dest;
        d.vNF = o.vNF;
        d.vICMS = o.vICMS;
        d.vST = o.vST;
        return TSchemaNFe::schEnvEPEC;
    case TpcnTpEvento::tePedProrrog1:
    case TpcnTpEvento::tePedProrrog2:
        d.nProt = o.nProt;
        d.itemPedido = o.itemPedido;
        // One case serves both requests; the event type alone picks the schema.
        return origem.tpEvento == TpcnTpEvento::tePedProrrog1 ? TSchemaNFe::schPedProrrog1
                                                              : TSchemaNFe::schPedProrrog2;
    case TpcnTpEvento::teCanPedProrrog1:
    case TpcnTpEvento::teCanPedProrrog2:
        d.idPedidoCancelado = o.idPedidoCancelado;
        d.nProt = o.nProt;
        return origem.tpEvento == TpcnTpEvento::teCanPedProrrog1 ? TSchemaNFe::schCanPedProrrog1
                                                                 : TSchemaNFe::schCanPedProrrog2;
    case TpcnTpEvento::teCancSubst:
        d.cOrgaoAutor = o.cOrgaoAutor;
        d.tpAutor = o.tpAutor;
        d.verAplic = o.verAplic;
        d.nProt = o.nProt;
        d.xJust = o.xJust;
        d.chNFeRef = o.chNFeRef;
        return TSchemaNFe::schCancSubst;
    case TpcnTpEvento::teComprEntregaNFe:
        d.cOrgaoAutor = o.cOrgaoAutor;
        d.tpAutor = o.tpAutor;
        d.verAplic = o.verAplic;
        d.dhEntrega = o.dhEntrega;
        d.nDoc = o.nDoc;
        d.xNome = o.xNome;
        d.latGPS = o.latGPS;
        d.longGPS = o.longGPS;
        d.hashComprovante = o.hashComprovante;
        d.dhHashComprovante = o.dhHashComprovante;
        return TSchemaNFe::schCompEntrega;
    case TpcnTpEvento::teCancComprEntregaNFe:
        d.cOrgaoAutor = o.cOrgaoAutor;
        d.tpAutor = o.tpAutor;
        d.verAplic = o.verAplic;
        d.nProtEvento = o.nProtEvento;
        return TSchemaNFe::schCancCompEntrega;
    case TpcnTpEvento::teAtorInteressadoNFe:
        d.cOrgaoAutor = o.cOrgaoAutor;
        d.tpAutor = o.tpAutor;
        d.verAplic = o.verAplic;
        d.autXML = o.autXML;
        d.tpAutorizacao = o.tpAutorizacao;
        d.SetxCondUso(o.xCondUso());
        return TSchemaNFe::schAtorInteressadoNFe;
    case TpcnTpEvento::teInsucessoEntregaNFe:
        d.cOrgaoAutor = o.cOrgaoAutor;
        d.verAplic = o.verAplic;
        d.dhTentativaEntrega = o.dhTentativaEntrega;
        d.nTentativa = o.nTentativa;
        d.tpMotivo = o.tpMotivo;
        d.xJustMotivo = o.xJustMotivo;
        d.latGPS = o.latGPS;
        d.longGPS = o.longGPS;
        d.hashTentativaEntrega = o.hashTentativaEntrega;
        d.dhHashTentativaEntrega = o.dhHashTentativaEntrega;
        d.UF = o.UF;
        return TSchemaNFe::schInsucessoEntregaNFe;
    case TpcnTpEvento::teCancInsucessoEntregaNFe:
        d.cOrgaoAutor = o.cOrgaoAutor;
        d.verAplic = o.verAplic;
        d.nProtEvento = o.nProtEvento;
        return TSchemaNFe::schCancInsucessoEntregaNFe;
    case TpcnTpEvento::teConcFinanceira:
        d.verAplic = o.verAplic;
        d.detPag = o.detPag;
        return TSchemaNFe::schConcFinanceira;
    case TpcnTpEvento::teCancConcFinanceira:
        d.verAplic = o.verAplic;
        d.nProtEvento = o.nProtEvento;
        return TSchemaNFe::schCancConcFinanceira;
    // A type not listed copies nothing and gives no schema, so the caller's schema stays as it
    // was.
    default:
        return std::nullopt;
    }
}

int minutosDoFuso(const std::string &texto) {
    // "-03:00"
    if (texto.size() < 6)
        return 0;
    // The sign and the digits are read at fixed places and the colon is not checked; "-03:00"
    // gives 3*60+0 = 180 and then -180.
    const int horas = (texto[1] - '0') * 10 + (texto[2] - '0');
    const int minutos = (texto[4] - '0') * 10 + (texto[5] - '0');
    const int total = horas * 60 + minutos;
    return texto[0] == '-' ? -total : total;
}

// 135, 136 and 155: the authority registered the event.
bool eventoRegistrado(int cStat) {
    return cStat == 135 || cStat == 136 || cStat == 155;
}

// What the authority answered for one event, taken into the event's own return.
void assumirRetorno(TRetInfEvento &ret, const TRetInfEvento &resposta) {
    // Only these five fields are taken; XML and NomeArquivo are left to GuardarEventoProcessado.
    ret.tpAmb = resposta.tpAmb;
    ret.nProt = resposta.nProt;
    ret.dhRegEvento = resposta.dhRegEvento;
    ret.cStat = resposta.cStat;
    ret.xMotivo = resposta.xMotivo;
}

} // namespace

// The current time shifted by the offset of the configured zone for the given state, or for the
// configured state when uf is empty.
TDateTime AgoraNoFusoConfigurado(const TConfiguracoes &conf, const Clock &relogio,
                                 const std::string &uf) {
    const TDateTime utc = relogio.UtcNow();
    const std::string sigla = uf.empty() ? conf.WebServices().UF() : uf;
    // The offset of the zone at this instant; taken twice so that a change of
    // offset between UTC and local time settles on the local side.
    int minutos = minutosDoFuso(utcOffsetTextFor(conf.WebServices().TimeZoneConf(), sigla, utc));
    // For an offset of -180 the first lookup is at the UTC instant and the second at UTC minus 180
    // minutes; only the second offset is applied.
    minutos = minutosDoFuso(
        utcOffsetTextFor(conf.WebServices().TimeZoneConf(), sigla, IncMinute(utc, minutos)));
    return IncMinute(utc, minutos);
}

TNFeEnvEvento::TNFeEnvEvento(TOrvoNFe &AOwner, TEventoNFe &AEvento)
    : TNFeWebService(AOwner), FEvento(AEvento) {
    FPServicoNFe = ServicoNFe::EnvEvento;
    Clear();
}

void TNFeEnvEvento::Clear() {
    TNFeWebService::Clear();
    FPStatus = TStatusOrvoNFe::stNFeEvento;
    FPLayout = TLayOut::LayNFeEvento;
    FPArqEnv = "ped-eve";
    FPArqResp = "eve";
    FcStat = 0;
    FxMotivo.clear();
    FCNPJ.clear();
    // A starting value: DefinirURL replaces it with the first event's environment and
    // TratarResposta with the answer's.
    FTpAmb = FPConfiguracoesNFe.WebServices().Ambiente;
    FEventoRetorno = std::make_unique<TRetEventoNFe>();
    FRespostaLida = false;
    // Emptied so that no signed text of an earlier batch can be paired with an answer of this one.
    FEventosAssinados.clear();
}

std::string TNFeEnvEvento::PastaEvento(const std::string &CNPJ, const std::string &IE) {
    // The folder follows the first event's type; an empty batch asks for teNaoMapeado.
    const TpcnTpEvento tipo = FEvento.Evento.Count() > 0
                                  ? FEvento.Evento.Items(0).InfEvento.tpEvento
                                  : TpcnTpEvento::teNaoMapeado;
    return FPConfiguracoesNFe.Arquivos().GetPathEvento(tipo, CNPJ, IE);
}

void TNFeEnvEvento::DefinirURL() {
    const auto &conf = FPConfiguracoesNFe;
    FPLayout = TLayOut::LayNFeEvento;
    double versao = VersaoDFParaNumero(conf.Geral().VersaoDF);
    FPURL.clear();
    FPServico.clear();
    FPSoapAction.clear();
    // An empty batch leaves URL, service and action empty and sets no version.
    if (FEvento.Evento.Count() == 0)
        return;
    const TInfEvento &primeiro = FEvento.Evento.Items(0).InfEvento;
    FCNPJ = primeiro.CNPJ;
    FTpAmb = primeiro.tpAmb;
    // The model comes from the key, while the nfce test below uses the configured model.
    const TpcnModeloDF modelo = ModeloDaChave(primeiro.chNFe);
    FIE = primeiro.detEvento.IE;

    const std::string chave = onlyDigits(primeiro.chNFe);
    // The first two digits of the key are read as the state code; a key with fewer than two digits
    // falls back to the configured state.
    const std::string ufDaChave = chave.size() >= 2
                                      ? CodigoIBGEParaSiglaUF(std::stoi(chave.substr(0, 2)))
                                      : conf.WebServices().UF();
    std::string uf;
    // The SVC contingency forms replace the key's state before the event type is looked at; types
    // below that name their own state override this too.
    switch (conf.Geral().FormaEmissao) {
    case TpcnTipoEmissao::teSVCAN:
        uf = "SVC-AN";
        break;
    case TpcnTipoEmissao::teSVCRS:
        uf = "SVC-RS";
        break;
    default:
        uf = ufDaChave;
        break;
    }
    const bool nfce = conf.Geral().ModeloDF() == TpcnModeloDF::moNFCe;
    switch (primeiro.tpEvento) {
    case TpcnTpEvento::teEPECNFe:
        // EPEC for NFC-e with configured state code 35 keeps the state chosen above and takes its
        // own layout; every other EPEC goes to AN with the AN layout.
        if (conf.WebServices().UFCodigo() == 35 && nfce) {
            FPLayout = TLayOut::LayNFCeEPEC;
        } else {
            FPLayout = TLayOut::LayNFeEventoAN;
            uf = "AN";
        }
        break;
    case TpcnTpEvento::teCCe:
    case TpcnTpEvento::teCancelamento:
    case TpcnTpEvento::tePedProrrog1:
    case TpcnTpEvento::tePedProrrog2:
    case TpcnTpEvento::teCanPedProrrog1:
    case TpcnTpEvento::teCanPedProrrog2:
    case TpcnTpEvento::teCancSubst:
        // These types keep the state chosen above and the plain event layout.
        break;
    case TpcnTpEvento::teInsucessoEntregaNFe:
    case TpcnTpEvento::teCancInsucessoEntregaNFe:
        uf = "SVRS";
        break;
    case TpcnTpEvento::teConcFinanceira:
    case TpcnTpEvento::teCancConcFinanceira:
        // NFC-e keeps the key's state even in contingency, since ufDaChave ignores the emission
        // form.
        uf = nfce ? ufDaChave : "SVRS";
        break;
    default:
        // Every other type, such as the manifestations and the delivery and interested-party
        // events, goes to AN.
        FPLayout = TLayOut::LayNFeEventoAN;
        uf = "AN";
        break;
    }
    Componente().TOrvoDFe::LerServicoDeParams(ModeloDFParaSigla(modelo), uf, FTpAmb,
                                              LayOutParaServico(FPLayout), versao, FPURL, FPServico,
                                              FPSoapAction);
    FPVersaoServico = formatDecimal(versao, 2, '.');
}

void TNFeEnvEvento::DefinirServicoEAction() {
    DefinirServicoEActionDaTabela(FPConfiguracoesNFe.Geral().VersaoDF >= TpcnVersaoDF::ve400);
}

std::string TNFeEnvEvento::PrefixoNomeArquivo() {
    // Files of a send are named after the batch id, not after a key.
    return std::to_string(FidLote);
}

void TNFeEnvEvento::DefinirDadosMsg() {
    // A fresh batch with the same id: each event is copied field by field, so only the fields its
    // type carries reach the message, and tpAmb comes from FTpAmb rather than from the event.
    TEventoNFe lote;
    lote.idLote = FidLote;
    bool temSchema = false;
    TSchemaNFe schema = TSchemaNFe::schErro;
    for (const TInfEventoCollectionItem &item : FEvento.Evento) {
        const TInfEvento &origem = item.InfEvento;
        TInfEvento &novo = lote.Evento.New().InfEvento;
        novo.tpAmb = FTpAmb;
        novo.CNPJ = origem.CNPJ;
        novo.chNFe = origem.chNFe;
        novo.dhEvento = origem.dhEvento;
        novo.tpEvento = origem.tpEvento;
        novo.nSeqEvento = origem.nSeqEvento;
        novo.versaoEvento = origem.versaoEvento;
        novo.SetcOrgao(origem.cOrgao());
        // When several events have known types the last one's schema is kept; temSchema is true as
        // soon as any one is known.
        if (const std::optional<TSchemaNFe> detalhe = copiarDetalhe(origem, novo)) {
            schema = *detalhe;
            temSchema = true;
        }
    }
    lote.Versao = FPVersaoServico;
    TEventoNFeOpcoes opcoes;
    CopiarOpcoesParaEscritorXml(opcoes);
    opcoes.TimeZoneConf = FPConfiguracoesNFe.WebServices().TimeZoneConf();
    lote.SetOpcoes(opcoes);
    lote.GerarXml();
    const std::string gerado = lote.XmlEnvio();

    // The generated text is split in three: the head up to the first "<evento ", the events up to
    // the last "</envEvento>", and the closing tag, which is added back at the end. A text without
    // either mark, or with them out of order, raises.
    const std::size_t inicioEventos = gerado.find("<evento ");
    const std::size_t fimEnvelope = gerado.rfind("</envEvento>");
    if (inicioEventos == std::string::npos || fimEnvelope == std::string::npos ||
        fimEnvelope < inicioEventos)
        LevantarExcecao("Falha ao gerar o Envio de Evento: nenhum evento no lote.");
    const std::string cabeca = gerado.substr(0, inicioEventos);
    const std::string eventos = gerado.substr(inicioEventos, fimEnvelope - inicioEventos);

    // Each event is signed apart: its own Signature follows its infEvento.
    FEventosAssinados.clear();
    std::string declaracao;
    std::string assinados;
    const std::string fimEvento = "</evento>";
    for (std::size_t pos = 0; pos < eventos.size();) {
        const std::size_t fim = eventos.find(fimEvento, pos);
        if (fim == std::string::npos)
            break;
        // Each chunk ends at the next "</evento>"; the signed event is read back from FPDadosMsg
        // right after, which the final assembly below then overwrites.
        AssinarDadosMsg(eventos.substr(pos, fim + fimEvento.size() - pos), "evento", "infEvento",
                        "Falha ao assinar o Envio de Evento ");
        const std::size_t decl = FPDadosMsg.find("?>");
        // Only the first declaration found at the very start of a signed event is kept, to head
        // the whole message.
        if (declaracao.empty() && decl != std::string::npos && FPDadosMsg.find("<?xml") == 0)
            declaracao = FPDadosMsg.substr(0, decl + 2);
        // A declaration inside the batch would make it no XML at all.
        const std::string assinado = semDeclaracoes(FPDadosMsg);
        // Kept by position, so FEventosAssinados[i] is the i-th event of the batch; TratarResposta
        // pairs answers with signed texts by that index.
        FEventosAssinados.push_back(assinado);
        assinados += assinado;
        pos = fim + fimEvento.size();
    }
    FPDadosMsg = declaracao + cabeca + assinados + "</envEvento>";

    // Validation reads FPDadosMsg, so it must follow the assembly above.
    ValidarMensagem(lote, temSchema, schema);

    // The ids the generated batch's events hold are copied back to the caller's events by
    // position; GuardarEventoProcessado names files after them.
    for (int i = 0; i < FEvento.Evento.Count() && i < lote.Evento.Count(); ++i)
        FEvento.Evento.Items(i).InfEvento.id = lote.Evento.Items(i).InfEvento.id;
}

void TNFeEnvEvento::ValidarMensagem(const TEventoNFe &lote, bool temSchema, TSchemaNFe schema) {
    FPMsg.clear();
    const double versao = parseDecimalLenient(FPVersaoServico);
    const std::string arquivo = Componente().GerarNomeArqSchema(FPLayout, versao);
    TDFeSSL *fachada = Componente().SSL().Fachada();
    if (fachada == nullptr)
        throw EOrvoNFeException("Validador de schema indisponível.");
    std::string erro;
    // The whole signed message is checked against the layout schema first; a failure, or a batch
    // with no event of a known type, raises, with a fixed text when the validator gave none.
    const bool valido = fachada->Validar(FPDadosMsg, arquivo, erro);
    FPMsg = erro;
    if (!valido || !temSchema) {
        if (!temSchema && FPMsg.empty())
            FPMsg = "Schema do Evento não foi definido";
        throw EOrvoNFeException("Falha na validação da Mensagem do Evento: " + FPMsg);
    }

    // The details of every event are checked against the schema of the one type DefinirDadosMsg
    // kept.
    const std::string arquivoDetalhe = Componente().GerarNomeArqSchemaEvento(schema, versao);
    const std::string gerado = lote.XmlEnvio();
    const std::string fimEvento = "</evento>";
    // The unsigned generated batch is walked, not FPDadosMsg; each detEvento's content is
    // rewrapped with the service version and the component namespace and validated alone, and the
    // first failure raises.
    for (std::size_t pos = gerado.find("<evento "); pos != std::string::npos;) {
        const std::size_t fim = gerado.find(fimEvento, pos);
        if (fim == std::string::npos)
            break;
        const std::string evento = gerado.substr(pos, fim + fimEvento.size() - pos);
        const std::string detalhe = "<detEvento versao=\"" + FPVersaoServico + "\" xmlns=\"" +
                                    Componente().GetNameSpaceURI() + "\">" +
                                    conteudo(evento, "detEvento") + "</detEvento>";
        erro.clear();
        if (!fachada->Validar(detalhe, arquivoDetalhe, erro)) {
            FPMsg = erro;
            throw EOrvoNFeException("Falha na validação dos dados do Evento: " + FPMsg);
        }
        pos = gerado.find("<evento ", fim);
    }
}

bool TNFeEnvEvento::TratarResposta() {
    // The caller's batch takes the id that was sent, whatever the answer says.
    FEvento.idLote = FidLote;
    ExtrairRetWS();
    FEventoRetorno = std::make_unique<TRetEventoNFe>();
    FEventoRetorno->XmlRetorno = FPRetWS;
    if (!FEventoRetorno->LerXml() || FEventoRetorno->cStat == 0)
        RespostaInutilizavel("retorno do evento sem cStat");
    // Set once the answer is read, even when the batch status below is not a success.
    FRespostaLida = true;
    FcStat = FEventoRetorno->cStat;
    FxMotivo = FEventoRetorno->xMotivo;
    FPMsg = FxMotivo;
    FTpAmb = FEventoRetorno->tpAmb;
    // Any batch status other than 128 returns false before any event is touched.
    if (FcStat != 128)
        return false;

    const std::string versao = Componente().LerVersaoDeParams(TLayOut::LayNFeEvento);
    const std::string ns = Componente().GetNameSpaceURI();
    // The answers' own infEvento texts, before any becomes a processed event.
    std::vector<std::string> infRetorno;
    for (const TRetInfEventoCollectionItem &r : FEventoRetorno->retEvento)
        infRetorno.push_back(r.RetInfEvento.XML);
    for (int i = 0; i < FEvento.Evento.Count(); ++i) {
        TInfEventoCollectionItem &item = FEvento.Evento.Items(i);
        const TInfEvento &inf = item.InfEvento;
        // The answer of this event: same key, type and sequence; else the
        // only answer for the key.
        const TRetInfEvento *achado =
            FEventoRetorno->RetornoDoEvento(inf.chNFe, inf.tpEvento, inf.nSeqEvento);
        if (achado == nullptr)
            continue;
        TRetInfEvento *resposta = nullptr;
        std::size_t indice = 0;
        // The lookup gives a read-only pointer; this walk finds the same item by address to get a
        // writable one and its position, which indexes infRetorno.
        for (int j = 0; j < FEventoRetorno->retEvento.Count(); ++j)
            if (&FEventoRetorno->retEvento.Items(j).RetInfEvento == achado) {
                resposta = &FEventoRetorno->retEvento.Items(j).RetInfEvento;
                indice = static_cast<std::size_t>(j);
            }
        // Every matched event takes the answer's status, a rejected one too; only registered ones
        // go on to a processed event.
        assumirRetorno(item.RetInfEvento, *resposta);
        if (!eventoRegistrado(resposta->cStat))
            continue;
        // The signed text of the same position; without one, the infEvento and the Signature
        // content come out empty.
        const std::string assinado =
            i < static_cast<int>(FEventosAssinados.size()) ? FEventosAssinados[i] : std::string();
        // Joins the signed infEvento, a Signature in the signature namespace holding the signed
        // content, and the answer's infEvento text, taken before GuardarEventoProcessado replaces
        // the answer's XML.
        const std::string proc = "<procEventoNFe versao=\"" + versao + "\" xmlns=\"" + ns +
                                 "\"><evento versao=\"" + versao + "\">" +
                                 elemento(assinado, "infEvento") + "<Signature xmlns=\"" +
                                 kNamespaceAssinatura + "\">" + conteudo(assinado, "Signature") +
                                 "</Signature></evento><retEvento versao=\"" + versao + "\">" +
                                 infRetorno[indice] + "</retEvento></procEventoNFe>";
        GuardarEventoProcessado(item, resposta, proc);
    }
    return true;
}

void TNFeEnvEvento::GuardarEventoProcessado(TInfEventoCollectionItem &item, TRetInfEvento *resposta,
                                            const std::string &proc) {
    const TInfEvento &inf = item.InfEvento;
    TRetInfEvento &ret = item.RetInfEvento;
    // Only with SalvarEvento set is a file written and NomeArquivo filled; the XML is stored on
    // the event in every case.
    if (FPConfiguracoesNFe.Arquivos().SalvarEvento) {
        // Named after the digits of the event id; an event without an id gives just
        // "-procEventoNFe.xml".
        const std::string nome = onlyDigits(inf.id) + "-procEventoNFe.xml";
        std::string pasta = PastaEvento(inf.CNPJ, inf.detEvento.IE);
        if (!pasta.empty() && pasta.back() != '/')
            pasta += '/';
        Componente().Gravar(nome, proc, pasta);
        // The answer in the reply object gets the same name and XML when one is given;
        // AssumirEventoRegistrado passes none.
        if (resposta != nullptr)
            resposta->NomeArquivo = pasta + nome;
        ret.NomeArquivo = pasta + nome;
    }
    const std::string xml = PrepararXmlUtf8(proc);
    if (resposta != nullptr)
        resposta->XML = xml;
    ret.XML = xml;
}

void TNFeEnvEvento::AssumirEventoRegistrado(int indice, const TRetEventoNFe &registrado) {
    const TRetInfEvento *resposta = nullptr;
    // The first registered return of the given event is taken and later ones are ignored.
    for (const TRetInfEventoCollectionItem &r : registrado.retEvento)
        if (resposta == nullptr && eventoRegistrado(r.RetInfEvento.cStat))
            resposta = &r.RetInfEvento;
    const std::string corpo = conteudo(registrado.XML, "procEventoNFe");
    // Raises for an index outside the batch, or for a registered event with no registered return
    // or no procEventoNFe content.
    if (indice < 0 || indice >= FEvento.Evento.Count() || resposta == nullptr || corpo.empty())
        throw EOrvoNFeException("Evento registrado sem o retorno da autoridade.");
    TInfEventoCollectionItem &item = FEvento.Evento.Items(indice);
    TRetInfEvento &ret = item.RetInfEvento;
    assumirRetorno(ret, *resposta);
    // An id already on the event is kept.
    if (item.InfEvento.id.empty())
        item.InfEvento.id = registrado.InfEvento.id;
    // The authority's own copy, rooted in the namespace as a fresh one is.
    const std::string versao = Componente().LerVersaoDeParams(TLayOut::LayNFeEvento);
    // Only the content of the given procEventoNFe is reused, under a new root carrying the
    // configured event version.
    const std::string proc = "<procEventoNFe versao=\"" + versao + "\" xmlns=\"" +
                             Componente().GetNameSpaceURI() + "\">" + corpo + "</procEventoNFe>";
    GuardarEventoProcessado(item, nullptr, proc);
}

std::string TNFeEnvEvento::MontarMensagemLog() {
    std::string texto = "Versão Layout: " + FEventoRetorno->versao +
                        " \r\nAmbiente: " + TipoAmbienteParaCodigo(FEventoRetorno->tpAmb) +
                        " \r\nVersão Aplicativo: " + FEventoRetorno->verAplic +
                        " \r\nStatus Código: " + std::to_string(FEventoRetorno->cStat) +
                        " \r\nStatus Descrição: " + FEventoRetorno->xMotivo + " \r\n";
    // Only the first return's registration time is logged; a reply with no returns logs none.
    if (FEventoRetorno->retEvento.Count() > 0)
        texto += "Recebimento: " +
                 DataHoraDoLog(FEventoRetorno->retEvento.Items(0).RetInfEvento.dhRegEvento) +
                 " \r\n";
    return texto;
}

void TNFeEnvEvento::PrepararParametrosIntegrador() {
    TNFeWebService::PrepararParametrosIntegrador();
    DefinirMetodoIntegrador("RecepcaoEvento");
    // A cancellation describes the loaded invoice it cancels.
    const TNotasFiscais &notas = Componente().NotasFiscais();
    // The first loaded invoice is passed only when the first event is a cancellation and at least
    // one invoice is loaded.
    if (FEvento.Evento.Count() > 0 &&
        FEvento.Evento.Items(0).InfEvento.tpEvento == TpcnTpEvento::teCancelamento &&
        notas.Count() > 0)
        ParametrosDoDocumentoNoIntegrador(notas.Items(0).NFe());
}

} // namespace orvo
