// TEventoNFe: the envEvento writer and the request file names.

#include "services/events/env_evento.h"

#include "model/validation/access_key.h"
#include "model/validation/document_checks.h"
#include "platform/util/datetime_text.h"
#include "platform/util/encoding.h"
#include "platform/util/strings.h"
#include "serialization/dom/xml_document.h"
#include "serialization/writer/nfe_writer.h"

#include <cstdio>

namespace orvo {

namespace {

using K = TTipoCampoXml;

// Prefix of the alert text used whenever a repeated group passes its limit; the limit is appended
// in decimal, so the batch check yields this text followed by "20".
constexpr const char *kMaximoOcorrencias =
    "Número de ocorrências maior que o máximo permitido - Máximo ";
// Limits on how many times a group may occur: events per batch, itemPedido entries, autXML entries
// and detPag entries. Passing a limit only adds an alert, and every occurrence is still written.
constexpr int kMaximoEventos = 20;
constexpr int kMaximoItensPedido = 990;
constexpr int kMaximoAutXML = 1;
constexpr int kMaximoPagamentos = 100;

// True only for the four recipient-manifestation types. GerarAutor uses it so these types always
// keep the full 14-digit CNPJ, whatever the key's series.
bool Manifestacao(TpcnTpEvento tipo) {
    return tipo == TpcnTpEvento::teManifDestConfirmacao ||
           tipo == TpcnTpEvento::teManifDestCiencia ||
           tipo == TpcnTpEvento::teManifDestDesconhecimento ||
           tipo == TpcnTpEvento::teManifDestOperNaoRealizada;
}

// True for the two financial-reconciliation types. GerarDetEvento uses it to give descEvento the
// field id "P19" instead of "HP19".
bool Conciliacao(TpcnTpEvento tipo) {
    return tipo == TpcnTpEvento::teConcFinanceira || tipo == TpcnTpEvento::teCancConcFinanceira;
}

// The types whose detEvento is written.
bool TemDetalhe(TpcnTpEvento tipo) {
    using T = TpcnTpEvento;
    // Any type not listed here gets no detEvento element at all, because GerarDetEvento returns
    // before creating it. The listed manifestation types that have no own case below still get a
    // detEvento holding only descEvento.
    switch (tipo) {
    case T::teCCe:
    case T::teCancelamento:
    case T::teManifDestConfirmacao:
    case T::teManifDestCiencia:
    case T::teManifDestDesconhecimento:
    case T::teManifDestOperNaoRealizada:
    case T::teEPECNFe:
    case T::tePedProrrog1:
    case T::tePedProrrog2:
    case T::teCanPedProrrog1:
    case T::teCanPedProrrog2:
    case T::teCancSubst:
    case T::teComprEntregaNFe:
    case T::teCancComprEntregaNFe:
    case T::teAtorInteressadoNFe:
    case T::teInsucessoEntregaNFe:
    case T::teCancInsucessoEntregaNFe:
    case T::teConcFinanceira:
    case T::teCancConcFinanceira:
        return true;
    default:
        return false;
    }
}

// State abbreviation of an IBGE code; the national codes count as DF.
std::string SiglaDoOrgao(int codigo) {
    // Codes 90 and 91 have no state of their own, so they map to DF. This lets DataHoraDoOrgao
    // pick a time zone for events addressed to those codes.
    if (codigo == 90 || codigo == 91)
        return "DF";
    return CodigoIBGEParaSiglaUF(codigo);
}

// Pads to at least two digits, so 1 becomes "01" and 12 stays "12". A value of 100 or more gives
// three characters, which makes the event ID longer. The 16-byte buffer fits any int.
std::string SequenciaComDoisDigitos(int n) {
    char texto[16];
    std::snprintf(texto, sizeof texto, "%.2d", n);
    return texto;
}

// Fixed text written as xCondUso of the interested-party event, and only when tpAutorizacao is
// taPermite.
constexpr const char *kCondicaoUsoAtorInteressado =
    "O emitente ou destinatário da NF-e, declara que permite o transportador declarado no campo "
    "CNPJ/CPF deste evento a autorizar os transportadores subcontratados ou redespachados a terem "
    "acesso ao download da NF-e";

} // namespace

TEventoNFe::TEventoNFe() = default;

// Creates the options object as a TEventoNFeOpcoes. Opcoes() relies on this, since it downcasts
// the base options without any check.
std::unique_ptr<TOrvoXmlWriterOptions> TEventoNFe::CriarOpcoes() {
    return std::make_unique<TEventoNFeOpcoes>();
}

// An unchecked static_cast. It is valid only while the options object was built by CriarOpcoes.
TEventoNFeOpcoes &TEventoNFe::Opcoes() {
    return static_cast<TEventoNFeOpcoes &>(TOrvoXmlWriter::Opcoes());
}

// Skips a null child, so a field builder that returns nothing adds no element and causes no error.
void TEventoNFe::Anexar(TOrvoXmlNode &pai, std::unique_ptr<TOrvoXmlNode> filho) {
    if (filho)
        pai.AppendChild(std::move(filho));
}

// A value whose date part is zero gives an empty string rather than a date-time text. Otherwise
// the offset comes from the configured TimeZoneConf when one is set, and from the state alone when
// none is. The value is then formatted as ISO text carrying that offset.
std::string TEventoNFe::DataHoraComFuso(TDateTime valor, const std::string &uf) {
    if (DateOf(valor) == 0)
        return {};
    const TEventoNFeOpcoes &opcoes = Opcoes();
    const std::string fuso = opcoes.TimeZoneConf ? utcOffsetTextFor(*opcoes.TimeZoneConf, uf, valor)
                                                 : utcOffsetTextFor(uf, valor);
    return dateTimeToIsoWithOffset(valor, fuso);
}

// Turns the IBGE code into a state abbreviation before the zone lookup, so cOrgao 91 formats the
// time in DF's zone.
std::string TEventoNFe::DataHoraDoOrgao(TDateTime valor, int codigoUF) {
    return DataHoraComFuso(valor, SiglaDoOrgao(codigoUF));
}

// Clears the earlier alerts and document first, so repeated calls on the same object do not pile
// up output. It always returns true, and any problem found is reported only through the alert
// list.
bool TEventoNFe::GerarXml() {
    ListaDeAlertas().clear();
    Document().Clear();

    // The reference below is taken before the unique_ptr moves into the document. Moving the
    // pointer does not move the node, so the reference keeps pointing at the root.
    auto raiz = CriarElemento("envEvento", NAMESPACE_NFE);
    raiz->SetAttribute("versao", Versao);
    TOrvoXmlNode &envEvento = *raiz;
    Document().SetRoot(std::move(raiz));

    // idLote is written as a required 64-bit integer of 1 to 15 digits.
    Anexar(envEvento,
           GerarCampo(K::tcxInteiro64, "#1", "idLote", 1, 15, 1, idLote, "Numero do Lote"));

    // Each item becomes one evento element with infEvento first. The Signature follows only when
    // the item's signature URI is non-empty, so unsigned items carry no Signature element.
    for (TInfEventoCollectionItem &item : Evento) {
        auto evento = CriarElemento("evento", NAMESPACE_NFE);
        evento->SetAttribute("versao", Versao);
        GerarInfEvento(*evento, item);
        if (!item.signature.URI.empty())
            Anexar(*evento, GerarAssinatura(item.signature));
        envEvento.AppendChild(std::move(evento));
    }

    // The count is checked after the loop. A batch of 21 events therefore writes all 21 and adds
    // one alert naming the limit 20.
    if (Evento.Count() > kMaximoEventos)
        RegistrarAlerta("#1", "evento", "", kMaximoOcorrencias + std::to_string(kMaximoEventos));

    // Every CR and LF is removed from the serialized text, including any inside element content,
    // before the result is stored as the request body.
    std::string xml = Document().Xml();
    std::erase(xml, '\r');
    std::erase(xml, '\n');
    FXmlEnvio = std::move(xml);
    return true;
}

// Builds the ID and writes it back into the item's InfEvento, so the caller's collection is
// changed. It is "ID" + 6-digit type code + the key's digits + a two-digit sequence. A 44-digit
// key gives 2+6+44+2 = 54 characters.
void TEventoNFe::GerarInfEvento(TOrvoXmlNode &evento, TInfEventoCollectionItem &item) {
    TInfEvento &inf = item.InfEvento;
    inf.id =
        "ID" + inf.TipoEvento() + onlyDigits(inf.chNFe) + SequenciaComDoisDigitos(inf.nSeqEvento);
    // Only a length below 54 is flagged. For example, a key with 43 digits yields 53 characters
    // and one alert, and the element is written anyway.
    if (utf8Length(inf.id) < 54)
        RegistrarAlerta("HP07", "ID", "", "ID de Evento inválido");

    // The order of the calls below is the order of the children of infEvento. GerarAutor places
    // CNPJ or CPF between tpAmb and chNFe, and detEvento comes last.
    TOrvoXmlNode &infEvento = *evento.AppendChild(CriarElemento("infEvento"));
    infEvento.SetAttribute("Id", inf.id);
    Anexar(infEvento, GerarCampo(K::tcxInteiro, "HP08", "cOrgao", 1, 2, 1, inf.cOrgao()));
    Anexar(infEvento, GerarCampo(K::tcxTexto, "HP09", "tpAmb", 1, 1, 1,
                                 TipoAmbienteParaCodigo(inf.tpAmb), "Identificação do Ambiente"));
    GerarAutor(infEvento, inf);
    Anexar(infEvento,
           GerarCampo(K::tcxTexto, "HP12", "chNFe", 44, 44, 1, inf.chNFe, "Chave do DFe"));
    // An invalid key only adds an alert; the key has already been written as given.
    if (!ChaveAcessoValida(inf.chNFe))
        RegistrarAlerta("HP12", "chNFe", "", "Chave de NF-e inválida");
    // The event time uses the zone of the receiving authority's state, through cOrgao, and not the
    // issuer's state.
    Anexar(infEvento, GerarCampo(K::tcxTexto, "HP13", "dhEvento", 1, 50, 1,
                                 DataHoraDoOrgao(inf.dhEvento, inf.cOrgao())));
    Anexar(infEvento, GerarCampo(K::tcxInteiro, "HP14", "tpEvento", 6, 6, 1, inf.TipoEvento()));
    Anexar(infEvento, GerarCampo(K::tcxInteiro, "HP15", "nSeqEvento", 1, 2, 1, inf.nSeqEvento));
    // verEvento repeats the writer's Versao, the same value used for the versao attributes.
    Anexar(infEvento, GerarCampo(K::tcxTexto, "HP16", "verEvento", 1, 4, 1, Versao));
    GerarDetEvento(infEvento, inf);
}

// Takes the digits of inf.CNPJ, falling back to the CNPJ/CPF held in the access key when they are
// empty. If the result has 14 digits, the key's series is 910 to 969 and the type is not a
// manifestation, the first three digits are dropped. For example, "00012345678901" becomes
// "12345678901" and is then written as a CPF.
void TEventoNFe::GerarAutor(TOrvoXmlNode &infEvento, const TInfEvento &inf) {
    std::string documento = onlyDigits(inf.CNPJ);
    if (documento.empty())
        documento = CNPJCPFDaChave(inf.chNFe);
    const int serie = SerieDaChave(inf.chNFe);
    if (documento.size() == 14 && serie >= 910 && serie <= 969 && !Manifestacao(inf.tpEvento))
        documento = documento.substr(3);

    // Any length other than 14 falls to the CPF branch, including an empty or 12-digit value, and
    // the CPF check then adds an alert.
    if (documento.size() == 14) {
        Anexar(infEvento,
               GerarCampo(K::tcxTexto, "HP10", "CNPJ", 14, 14, 1, documento, "CNPJ(MF)"));
        if (!CNPJCorreto(documento))
            RegistrarAlerta("HP10", "CNPJ", "CNPJ(MF)", "Conteúdo inválido");
    } else {
        Anexar(infEvento, GerarCampo(K::tcxTexto, "HP11", "CPF", 11, 11, 1, documento, "CPF"));
        if (!CPFCorreto(documento))
            RegistrarAlerta("HP11", "CPF", "CPF", "Conteúdo inválido");
    }
}

void TEventoNFe::GerarDetEvento(TOrvoXmlNode &infEvento, const TInfEvento &inf) {
    const TpcnTpEvento tipo = inf.tpEvento;
    if (!TemDetalhe(tipo))
        return;
    using T = TpcnTpEvento;
    const TDetEvento &d = inf.detEvento;

    // The interested-party and reconciliation-cancellation texts carry
    // accents; from here on the batch keeps them.
    if (tipo == T::teAtorInteressadoNFe || tipo == T::teCancConcFinanceira)
        Opcoes().RetirarAcentos = false;

    // Writes detEvento with the writer's version and its title. The title's field id depends on
    // Conciliacao.
    TOrvoXmlNode &det = *infEvento.AppendChild(CriarElemento("detEvento"));
    det.SetAttribute("versao", Versao);
    Anexar(det, GerarCampo(K::tcxTexto, Conciliacao(tipo) ? "P19" : "HP19", "descEvento", 4, 60, 1,
                           inf.DescEvento()));

    // Wraps GerarCampo for detEvento children and narrows the size and occurrence arguments to
    // int16. Every value passed in this method fits that range.
    auto campo = [&](K tipoCampo, const char *id, const char *tag, int min, int max, int ocorrencia,
                     const ValorXml &valor, const std::string &descricao = "") {
        Anexar(det, GerarCampo(tipoCampo, id, tag, static_cast<std::int16_t>(min),
                               static_cast<std::int16_t>(max),
                               static_cast<std::int16_t>(ocorrencia), valor, descricao));
    };
    // Helpers for fields that several cases write the same way. Each call appends to det, so the
    // order of the calls sets the element order.
    auto cOrgaoAutor = [&](const char *id) {
        campo(K::tcxInteiro, id, "cOrgaoAutor", 1, 2, 1, d.cOrgaoAutor);
    };
    // Writes the author type as the fixed code "1". The interested-party case instead writes the
    // code mapped from d.tpAutor.
    auto tpAutorEmitente = [&](const char *id) {
        campo(K::tcxTexto, id, "tpAutor", 1, 1, 1, std::string("1"));
    };
    auto verAplic = [&](const char *id) {
        campo(K::tcxTexto, id, "verAplic", 1, 20, 1, d.verAplic);
    };
    // Adds an alert only when quantidade exceeds limite. It is called after its loop, so all
    // occurrences are already in the document.
    auto maximo = [&](int quantidade, int limite, const char *tag) {
        if (quantidade > limite)
            RegistrarAlerta("#1", tag, "", kMaximoOcorrencias + std::to_string(limite));
    };

    switch (tipo) {
    case T::teCCe:
        // The correction text must be 15 to 1000 characters. The condition-of-use text comes from
        // d.xCondUso(), not from this file.
        campo(K::tcxTexto, "HP20", "xCorrecao", 15, 1000, 1, d.xCorrecao);
        campo(K::tcxTexto, "HP20a", "xCondUso", 1, 5000, 1, d.xCondUso());
        break;
    case T::teCancelamento:
        campo(K::tcxTexto, "HP20", "nProt", 15, 15, 1, d.nProt);
        campo(K::tcxTexto, "HP21", "xJust", 15, 255, 1, d.xJust);
        break;
    case T::teManifDestOperNaoRealizada:
        campo(K::tcxTexto, "HP20", "xJust", 15, 255, 1, d.xJust);
        break;
    case T::teEPECNFe:
        GerarEPEC(det, inf);
        break;
    case T::tePedProrrog1:
    case T::tePedProrrog2:
        campo(K::tcxTexto, "HP20", "nProt", 15, 15, 1, d.nProt);
        for (const TitemPedidoCollectionItem &item : d.itemPedido) {
            auto itemPedido = CriarElemento("itemPedido");
            itemPedido->SetAttribute("numItem", std::to_string(item.numItem));
            Anexar(*itemPedido,
                   GerarCampo(K::tcxDec2, "HP22", "qtdeItem", 1, 15, 1, item.qtdeItem.ToDouble()));
            det.AppendChild(std::move(itemPedido));
        }
        maximo(d.itemPedido.Count(), kMaximoItensPedido, "itemPedido");
        break;
    case T::teCanPedProrrog1:
    case T::teCanPedProrrog2:
        // The cancelled request is named by its 54-character ID, which has the same length as the
        // IDs built in GerarInfEvento.
        campo(K::tcxTexto, "HP20", "idPedidoCancelado", 54, 54, 1, d.idPedidoCancelado);
        campo(K::tcxTexto, "HP21", "nProt", 15, 15, 1, d.nProt);
        break;
    case T::teCancSubst:
        cOrgaoAutor("HP20");
        tpAutorEmitente("HP21");
        verAplic("HP22");
        campo(K::tcxTexto, "HP23", "nProt", 15, 15, 1, d.nProt);
        campo(K::tcxTexto, "HP24", "xJust", 15, 255, 1, d.xJust);
        // The referenced key is written first and then checked; an invalid key only adds an alert.
        campo(K::tcxTexto, "HP25", "chNFeRef", 44, 44, 1, d.chNFeRef, "Chave do DFe");
        if (!ChaveAcessoValida(d.chNFeRef))
            RegistrarAlerta("HP31", "chNFeRef", "", "Chave de NF-e Refenciada inválida");
        break;
    case T::teComprEntregaNFe:
        cOrgaoAutor("HP20");
        tpAutorEmitente("HP21");
        verAplic("HP22");
        // Delivery times are fixed at 25 characters and use the zone of the author authority's
        // state, through cOrgaoAutor.
        campo(K::tcxTexto, "HP23", "dhEntrega", 25, 25, 1,
              DataHoraDoOrgao(d.dhEntrega, d.cOrgaoAutor), "Data de emissão");
        campo(K::tcxTexto, "HP24", "nDoc", 2, 20, 1, d.nDoc);
        campo(K::tcxTexto, "HP25", "xNome", 2, 60, 1, d.xNome);
        // Occurrence 0 marks the GPS coordinates as optional, while the receipt hash and its time
        // are required.
        campo(K::tcxDec6, "HP26", "latGPS", 1, 10, 0, d.latGPS);
        campo(K::tcxDec6, "HP27", "longGPS", 1, 11, 0, d.longGPS);
        campo(K::tcxTexto, "HP28", "hashComprovante", 28, 28, 1, d.hashComprovante);
        campo(K::tcxTexto, "HP29", "dhHashComprovante", 25, 25, 1,
              DataHoraDoOrgao(d.dhHashComprovante, d.cOrgaoAutor), "Data de emissão");
        break;
    case T::teCancComprEntregaNFe:
        cOrgaoAutor("HP20");
        tpAutorEmitente("HP21");
        verAplic("HP22");
        campo(K::tcxTexto, "HP23", "nProtEvento", 15, 15, 1, d.nProtEvento);
        break;
    case T::teAtorInteressadoNFe:
        cOrgaoAutor("HP20");
        // Here the author type is mapped from d.tpAutor rather than fixed to "1".
        campo(K::tcxTexto, "HP21", "tpAutor", 1, 1, 1, TipoAutorParaCodigo(d.tpAutor));
        verAplic("HP22");
        // Each authorized party gets one autXML group, with CNPJ or CPF chosen by
        // GerarCampoCNPJCPF. More than one occurrence raises an alert.
        for (const evento::TautXMLCollectionItem &parte : d.autXML) {
            auto autXML = CriarElemento("autXML");
            Anexar(*autXML, GerarCampoCNPJCPF("HP24", "HP25", parte.CNPJCPF));
            det.AppendChild(std::move(autXML));
        }
        maximo(d.autXML.Count(), kMaximoAutXML, "autXML");
        // The authorization type is optional. The fixed condition text follows only when it is
        // taPermite.
        campo(K::tcxTexto, "HP27", "tpAutorizacao", 1, 1, 0,
              AutorizacaoParaCodigo(d.tpAutorizacao));
        if (d.tpAutorizacao == TAutorizacao::taPermite)
            campo(K::tcxTexto, "HP28", "xCondUso", 1, 255, 1,
                  std::string(kCondicaoUsoAtorInteressado));
        break;
    case T::teInsucessoEntregaNFe:
        // The failed-delivery event uses the P field ids. Its times take their zone from d.UF
        // directly, not from the authority code.
        campo(K::tcxInteiro, "P20", "cOrgaoAutor", 1, 2, 1, d.cOrgaoAutor);
        campo(K::tcxTexto, "P21", "verAplic", 1, 20, 1, d.verAplic);
        campo(K::tcxTexto, "P30", "dhTentativaEntrega", 1, 50, 1,
              DataHoraComFuso(d.dhTentativaEntrega, d.UF));
        campo(K::tcxInteiro, "P31", "nTentativa", 3, 3, 0, d.nTentativa);
        campo(K::tcxTexto, "P32", "tpMotivo", 1, 1, 1, MotivoInsucessoParaCodigo(d.tpMotivo));
        // The justification is written only for the motive tmOutro, and even then with occurrence
        // 0.
        if (d.tpMotivo == TtpMotivo::tmOutro)
            campo(K::tcxTexto, "P33", "xJustMotivo", 25, 250, 0, d.xJustMotivo);
        campo(K::tcxDec6, "P34", "latGPS", 1, 10, 0, d.latGPS);
        campo(K::tcxDec6, "P35", "longGPS", 1, 11, 0, d.longGPS);
        campo(K::tcxTexto, "P36", "hashTentativaEntrega", 20, 20, 1, d.hashTentativaEntrega);
        campo(K::tcxTexto, "P37", "dhHashTentativaEntrega", 25, 25, 0,
              DataHoraComFuso(d.dhHashTentativaEntrega, d.UF));
        break;
    case T::teCancInsucessoEntregaNFe:
        campo(K::tcxInteiro, "P20", "cOrgaoAutor", 1, 2, 1, d.cOrgaoAutor);
        campo(K::tcxTexto, "P21", "verAplic", 1, 20, 1, d.verAplic);
        // Cancelling a failed delivery needs only the author authority, application version and
        // protocol of the original event.
        campo(K::tcxTexto, "HP23", "nProtEvento", 15, 15, 1, d.nProtEvento);
        break;
    case T::teConcFinanceira:
        campo(K::tcxTexto, "P20", "verAplic", 1, 20, 1, d.verAplic);
        // Each payment is written as its own detPag group by GerarDetPag. The count is checked
        // against 100 afterwards.
        for (const TdetPagCollectionItem &pag : d.detPag)
            GerarDetPag(det, pag);
        maximo(d.detPag.Count(), kMaximoPagamentos, "detPag");
        break;
    case T::teCancConcFinanceira:
        campo(K::tcxTexto, "P22", "verAplic", 1, 20, 1, d.verAplic);
        campo(K::tcxTexto, "P23", "nProtEvento", 15, 15, 1, d.nProtEvento);
        break;
    default: // the manifestations without justification: the title only
        break;
    }
}

// Writes the contingency-event fields, with the author type fixed to "1" and the issue time in the
// author authority's zone. What follows depends on the model read from the key.
void TEventoNFe::GerarEPEC(TOrvoXmlNode &det, const TInfEvento &inf) {
    const TDetEvento &d = inf.detEvento;
    Anexar(det, GerarCampo(K::tcxInteiro, "HP20", "cOrgaoAutor", 1, 2, 1, d.cOrgaoAutor));
    Anexar(det, GerarCampo(K::tcxTexto, "HP21", "tpAutor", 1, 1, 1, std::string("1")));
    Anexar(det, GerarCampo(K::tcxTexto, "HP22", "verAplic", 1, 20, 1, d.verAplic));
    Anexar(det, GerarCampo(K::tcxTexto, "HP23", "dhEmi", 1, 50, 1,
                           DataHoraDoOrgao(d.dhEmi, d.cOrgaoAutor)));
    Anexar(det, GerarCampo(K::tcxTexto, "HP24", "tpNF", 1, 1, 1, TipoNFeParaCodigo(d.tpNF)));
    Anexar(det, GerarCampo(K::tcxTexto, "HP25", "IE", 2, 14, 1, d.IE));

    const TDestinatario &dest = d.dest;
    // For model "55" a dest group is always written. It holds the recipient's IE and the totals
    // vNF, vICMS and vST, and the method returns before the other branch.
    if (ModeloDaChave(inf.chNFe) == "55") {
        TOrvoXmlNode &grupo = *det.AppendChild(CriarElemento("dest"));
        GerarDestinatario(grupo, dest);
        Anexar(grupo, GerarCampo(K::tcxTexto, "HP31", "IE", 2, 14, 0, dest.IE));
        Anexar(grupo, GerarCampo(K::tcxDec2, "HP32", "vNF", 1, 15, 1, d.vNF.ToDouble(),
                                 "Valor Total do DF-e"));
        Anexar(grupo, GerarCampo(K::tcxDec2, "HP33", "vICMS", 1, 15, 1, d.vICMS.ToDouble(),
                                 "Valor do ICMS"));
        Anexar(grupo, GerarCampo(K::tcxDec2, "HP34", "vST", 1, 15, 1, d.vST.ToDouble(),
                                 "Valor TOTAL Icms substituição Tributária"));
        return;
    }
    // For other models, dest is written only when a UF is set together with a CNPJ/CPF or a
    // foreign id. vNF and vICMS are then placed directly in detEvento, and no vST is written.
    if (!dest.UF.empty() && (!dest.CNPJCPF.empty() || !dest.idEstrangeiro.empty()))
        GerarDestinatario(*det.AppendChild(CriarElemento("dest")), dest);
    Anexar(det, GerarCampo(K::tcxDec2, "HP32", "vNF", 1, 15, 1, d.vNF.ToDouble(),
                           "Valor Total do DF-e"));
    Anexar(det,
           GerarCampo(K::tcxDec2, "HP33", "vICMS", 1, 15, 1, d.vICMS.ToDouble(), "Valor do ICMS"));
}

// UF is always written. A foreign id, or UF "EX", writes only idEstrangeiro and returns, so any
// CNPJ/CPF given is ignored. Otherwise the number of digits chooses CNPJ or CPF, as in GerarAutor.
void TEventoNFe::GerarDestinatario(TOrvoXmlNode &dest, const TDestinatario &destinatario) {
    Anexar(dest, GerarCampo(K::tcxTexto, "HP27", "UF", 2, 2, 1, destinatario.UF));
    if (!destinatario.idEstrangeiro.empty() || destinatario.UF == "EX") {
        Anexar(dest, GerarCampo(K::tcxTexto, "HP30", "idEstrangeiro", 5, 20, 1,
                                destinatario.idEstrangeiro));
        return;
    }
    const std::string documento = onlyDigits(destinatario.CNPJCPF);
    if (documento.size() == 14) {
        Anexar(dest, GerarCampo(K::tcxTexto, "HP28", "CNPJ", 14, 14, 1, documento, "CNPJ(MF)"));
        if (!CNPJCorreto(documento))
            RegistrarAlerta("HP28", "CNPJ", "CNPJ(MF)", "Conteúdo inválido");
    } else {
        Anexar(dest, GerarCampo(K::tcxTexto, "HP29", "CPF", 11, 11, 1, documento, "CPF"));
        if (!CPFCorreto(documento))
            RegistrarAlerta("HP29", "CPF", "CPF", "Conteúdo inválido");
    }
}

// Writes one detPag group. The payer and receiver subgroups appear only when one of their two key
// fields is filled.
void TEventoNFe::GerarDetPag(TOrvoXmlNode &det, const TdetPagCollectionItem &pag) {
    TOrvoXmlNode &grupo = *det.AppendChild(CriarElemento("detPag"));
    auto campo = [&](K tipo, const char *id, const char *tag, int min, int max, int ocorrencia,
                     const ValorXml &valor, const char *descricao) {
        Anexar(grupo, GerarCampo(tipo, id, tag, static_cast<std::int16_t>(min),
                                 static_cast<std::int16_t>(max),
                                 static_cast<std::int16_t>(ocorrencia), valor, descricao));
    };
    campo(K::tcxTexto, "P22", "indPag", 1, 1, 0, IndicadorPagamentoParaCodigo(pag.indPag),
          "Indicador da forma de pagamento");
    campo(K::tcxTexto, "P23", "tPag", 2, 2, 1, MeioPagamentoParaCodigo(pag.tPag),
          "Forma de Pagamento");
    campo(K::tcxTexto, "P24", "xPag", 2, 60, 0, pag.xPag, "Descrição da forma de Pagamento");
    campo(K::tcxDec2, "P25", "vPag", 1, 15, 1, pag.vPag.ToDouble(), "Valor do Pagamento");
    // The payment date is written as a 10-character date field through the DataHoraXml wrapper.
    campo(K::tcxData, "P26", "dPag", 10, 10, 1, DataHoraXml{pag.dPag},
          "Data de pagamento do Documento de Arrecadação");
    // Filling either CNPJPag or UFPag writes both fields as required, so an empty partner field
    // still goes to GerarCampo with occurrence 1.
    if (!pag.CNPJPag.empty() || !pag.UFPag.empty()) {
        campo(K::tcxTexto, "P28", "CNPJPag", 14, 14, 1, pag.CNPJPag,
              "CNPJ Transacional do Pagamento");
        campo(K::tcxTexto, "P29", "UFPag", 2, 2, 1, pag.UFPag,
              "UF do CNPJ do estabelecimento onde o pagamento foi "
              "processado/transacionado/recebido");
        campo(K::tcxTexto, "P30", "CNPJIF", 14, 14, 0, pag.CNPJIF,
              "CNPJ da instituição financeira, de pagamento, adquirente ou subadquirente.");
        campo(K::tcxTexto, "P31", "tBand", 2, 2, 0, BandeiraCartaoParaCodigo(pag.tBand),
              "Bandeira da Operadora de Cartão");
        campo(K::tcxTexto, "P32", "cAut", 1, 128, 0, pag.cAut, "Número da Autorização");
    }
    // The receiver pair follows the same rule and reuses the field ids P28 and P29.
    if (!pag.CNPJReceb.empty() || !pag.UFReceb.empty()) {
        campo(K::tcxTexto, "P28", "CNPJReceb", 14, 14, 1, pag.CNPJReceb,
              "CNPJ do beneficiário do pagamento");
        campo(K::tcxTexto, "P29", "UFReceb", 2, 2, 1, pag.UFReceb,
              "UF do CNPJ do estabelecimento beneficiário do pagamento.");
    }
}

// Names the request file by lot number for CC-e, cancellation and manifestation events, and by the
// first event's key for the other listed types. With no events the key part is empty, giving for
// example "-ped-epec.xml". Any type not listed throws EventoException.
std::string TEventoNFe::ObterNomeArquivo(TpcnTpEvento tpEvento) const {
    using T = TpcnTpEvento;
    const std::string lote = std::to_string(idLote);
    auto chave = [&]() { return Evento.Count() > 0 ? Evento[0].InfEvento.chNFe : std::string(); };
    switch (tpEvento) {
    case T::teCCe:
        return lote + "-cce.xml";
    case T::teCancelamento:
    case T::teCancSubst:
        return lote + "-can-eve.xml";
    case T::teManifDestConfirmacao:
    case T::teManifDestCiencia:
    case T::teManifDestDesconhecimento:
    case T::teManifDestOperNaoRealizada:
        return lote + "-man-des.xml";
    case T::teEPECNFe:
        return chave() + "-ped-epec.xml";
    case T::tePedProrrog1:
    case T::tePedProrrog2:
        return chave() + "-ped-prorr.xml";
    case T::teCanPedProrrog1:
    case T::teCanPedProrrog2:
        return chave() + "-can-prorr.xml";
    case T::teComprEntregaNFe:
        return chave() + "-comp-entr.xml";
    case T::teCancComprEntregaNFe:
        return chave() + "-can-entr.xml";
    case T::teAtorInteressadoNFe:
        return chave() + "-ator-inter.xml";
    default:
        throw EventoException("Obter nome do arquivo de Evento não Implementado!");
    }
}

} // namespace orvo
