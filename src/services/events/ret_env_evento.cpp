/*
 * Turns an event message into the TRetEventoNFe model. LerXml uses RespostaEmPartes to cut every
 * retEvento out of the text and loads only the remaining skeleton as a document. It then picks a
 * path by the root's local name and reads the batch header, the signed event and its Signature
 * from that skeleton. Each answer is parsed on its own and appended to retEvento. The helpers in
 * the unnamed namespace each read one child or attribute, and RetornoDoEvento later matches the
 * stored answers to a request.
 */
#include "services/events/ret_env_evento.h"

#include "platform/util/numbers.h"
#include "platform/util/strings.h"
#include "serialization/dom/xml_base.h"
#include "serialization/dom/xml_document.h"
#include "services/messages/message_util.h"

namespace orvo {

namespace {

using K = TTipoCampoXml;

TOrvoXmlNode *Filho(const TOrvoXmlNode *no, const char *nome) {
    return no != nullptr ? no->Childrens().FindAnyNs(nome) : nullptr;
}

std::string Texto(const TOrvoXmlNode *no, const char *nome) {
    return std::get<std::string>(LerCampoTipado(Filho(no, nome), K::tcxTexto));
}

int Inteiro(const TOrvoXmlNode *no, const char *nome) {
    return std::get<std::int32_t>(LerCampoTipado(Filho(no, nome), K::tcxInteiro));
}

std::int64_t Inteiro64(const TOrvoXmlNode *no, const char *nome) {
    return std::get<std::int64_t>(LerCampoTipado(Filho(no, nome), K::tcxInteiro64));
}

double Decimal(const TOrvoXmlNode *no, const char *nome, K tipo) {
    return std::get<double>(LerCampoTipado(Filho(no, nome), tipo));
}

TDateTime DataHora(const TOrvoXmlNode *no, const char *nome) {
    return std::get<DataHoraXml>(LerCampoTipado(Filho(no, nome), K::tcxDataHora)).Valor;
}

std::string Atributo(const TOrvoXmlNode *no, const char *nome) {
    return LerConteudoAtributo(no->Attributes()[nome]);
}

// The flag is passed only because the conversion's signature asks for it. Its value is never
// looked at, so whatever the conversion returns for unknown text is stored.
template <typename T>
T Codigo(T (*conversao)(bool &, std::string_view), const TOrvoXmlNode *no, const char *nome) {
    bool ok = false;
    return conversao(ok, Texto(no, nome));
}

// Every detail field of every event type is looked up, whichever event this is, so one reader
// serves all tpEvento values.
void LerDetalhe(const TOrvoXmlNode *det, TDetEvento &d) {
    d.descEvento = Texto(det, "descEvento");
    d.xCorrecao = Texto(det, "xCorrecao");
    d.SetxCondUso(Texto(det, "xCondUso"));
    d.nProt = Texto(det, "nProt");
    d.xJust = Texto(det, "xJust");
    d.cOrgaoAutor = Inteiro(det, "cOrgaoAutor");
    d.tpAutor = Codigo(&CodigoParaTipoAutor, det, "tpAutor");
    d.verAplic = Texto(det, "verAplic");
    d.dhEmi = DataHora(det, "dhEmi");
    d.tpNF = Codigo(&CodigoParaTipoNFe, det, "tpNF");
    d.IE = Texto(det, "IE");
    d.dhEntrega = DataHora(det, "dhEntrega");
    d.nDoc = Texto(det, "nDoc");
    d.xNome = Texto(det, "xNome");
    d.latGPS = Decimal(det, "latGPS", K::tcxDec6);
    d.longGPS = Decimal(det, "longGPS", K::tcxDec6);
    d.hashComprovante = Texto(det, "hashComprovante");
    d.dhHashComprovante = DataHora(det, "dhHashComprovante");
    d.nProtEvento = Texto(det, "nProtEvento");
    d.tpAutorizacao = Codigo(&CodigoParaAutorizacao, det, "tpAutorizacao");
    d.dhTentativaEntrega = DataHora(det, "dhTentativaEntrega");
    d.nTentativa = Inteiro(det, "nTentativa");
    d.tpMotivo = Codigo(&CodigoParaMotivoInsucesso, det, "tpMotivo");
    d.xJustMotivo = Texto(det, "xJustMotivo");
    d.hashTentativaEntrega = Texto(det, "hashTentativaEntrega");
    d.dhHashTentativaEntrega = DataHora(det, "dhHashTentativaEntrega");

    d.chNFeRef = Texto(det, "chNFeRef");
    d.idPedidoCancelado = Texto(det, "idPedidoCancelado");
    // Each itemPedido child appends one item. A numItem attribute that is not a number becomes 0.
    for (const TOrvoXmlNode *no : det->Childrens().FindAllAnyNs("itemPedido")) {
        TitemPedidoCollectionItem &item = d.itemPedido.New();
        item.numItem = parseIntDef(Atributo(no, "numItem"), 0);
        item.qtdeItem = Currency(Decimal(no, "qtdeItem", K::tcxDec2));
    }

    // vNF, vICMS and vST sit inside dest in the text but are stored on the detail itself, and only
    // when dest is present.
    if (const TOrvoXmlNode *dest = Filho(det, "dest")) {
        d.dest.UF = Texto(dest, "UF");
        d.dest.CNPJCPF = LerCNPJCPFNo(dest);
        d.dest.idEstrangeiro = Texto(dest, "idEstrangeiro");
        d.dest.IE = Texto(dest, "IE");
        d.vNF = Currency(Decimal(dest, "vNF", K::tcxDec2));
        d.vICMS = Currency(Decimal(dest, "vICMS", K::tcxDec2));
        d.vST = Currency(Decimal(dest, "vST", K::tcxDec2));
    }
    // Only the first autXML child is read, giving at most one item.
    if (const TOrvoXmlNode *autXML = Filho(det, "autXML"))
        d.autXML.New().CNPJCPF = LerCNPJCPFNo(autXML);
}

void LerEvento(const TOrvoXmlNode *inf, TInfEvento &evento) {
    // A missing infEvento leaves the event as it was instead of failing the read.
    if (inf == nullptr)
        return;
    evento.id = Atributo(inf, "Id");
    evento.SetcOrgao(Inteiro(inf, "cOrgao"));
    evento.tpAmb = Codigo(&CodigoParaTipoAmbiente, inf, "tpAmb");
    evento.CNPJ = LerCNPJCPFNo(inf);
    evento.chNFe = Texto(inf, "chNFe");
    evento.dhEvento = DataHora(inf, "dhEvento");
    evento.tpEvento = Codigo(&CodigoParaTipoEventoNFe, inf, "tpEvento");
    evento.nSeqEvento = Inteiro(inf, "nSeqEvento");
    evento.versaoEvento = Texto(inf, "verEvento");
    if (const TOrvoXmlNode *det = Filho(inf, "detEvento"))
        LerDetalhe(det, evento.detEvento);
}

void LerRetorno(const TOrvoXmlNode *inf, TRetInfEvento &r) {
    // The whole infEvento, tags included, is kept in XML.
    r.XML = inf->OuterXml();
    r.Id = Atributo(inf, "Id");
    r.tpAmb = Codigo(&CodigoParaTipoAmbiente, inf, "tpAmb");
    r.verAplic = Texto(inf, "verAplic");
    r.cOrgao = Inteiro(inf, "cOrgao");
    r.cStat = Inteiro(inf, "cStat");
    r.xMotivo = Texto(inf, "xMotivo");
    r.chNFe = Texto(inf, "chNFe");
    r.tpEvento = Codigo(&CodigoParaTipoEventoNFe, inf, "tpEvento");
    r.xEvento = Texto(inf, "xEvento");
    r.nSeqEvento = Inteiro(inf, "nSeqEvento");
    r.CNPJDest = Texto(inf, "CNPJDest");
    // A recipient given by CPF instead of CNPJ also lands in CNPJDest.
    if (r.CNPJDest.empty())
        r.CNPJDest = Texto(inf, "CPFDest");
    r.emailDest = Texto(inf, "emailDest");
    r.cOrgaoAutor = Inteiro(inf, "cOrgaoAutor");
    r.dhRegEvento = DataHora(inf, "dhRegEvento");
    r.nProt = Texto(inf, "nProt");
    // Each chNFePend child appends one pending key, in document order.
    for (const TOrvoXmlNode *pendente : inf->Childrens().FindAll("chNFePend"))
        r.chNFePend.New().ChavePend = std::get<std::string>(LerCampoTipado(pendente, K::tcxTexto));
}

} // namespace

bool TRetEventoNFe::LerXml() {
    // Empty input is the only case rejected before parsing.
    if (XmlRetorno.empty())
        return false;
    try {
        // The answers to the events are read one at a time: a batch answer
        // with thousands of them never stands as one document model.
        const mensagens::RespostaEmPartes partes(XmlRetorno, "retEvento");
        TOrvoXmlDocument documento;
        // Only the skeleton is loaded here. The retEvento parts were cut out of it and are read
        // one by one in lerLote.
        documento.LoadFromXml(partes.Esqueleto());
        const TOrvoXmlNode *raiz = documento.Root();
        // A text whose skeleton has no root reads as success with nothing set.
        if (raiz == nullptr)
            return true;

        // Reads the batch header from the given element, then the answers directly below the root.
        // Answers nested deeper are skipped because their ancestor path has more than one name.
        auto lerLote = [&](const TOrvoXmlNode *no) {
            versao = Atributo(no, "versao");
            idLote = Inteiro64(no, "idLote");
            tpAmb = Codigo(&CodigoParaTipoAmbiente, no, "tpAmb");
            verAplic = Texto(no, "verAplic");
            cOrgao = Inteiro(no, "cOrgao");
            cStat = Inteiro(no, "cStat");
            xMotivo = Texto(no, "xMotivo");
            // Those right under the root, in their order.
            for (std::size_t i = 0; i < partes.Quantidade(); ++i) {
                const std::vector<std::string> &caminho = partes.Ancestrais(i);
                // Example: a part under the root retEnvEvento has the path {"retEnvEvento"} and is
                // read. A part under retEnvEvento/x has two names and is skipped.
                if (caminho.size() != 1 || caminho[0] != no->LocalName())
                    continue;
                // Each part is parsed as a small document of its own, so only one answer is held
                // as a tree at a time.
                partes.Ler(i, [&](const TOrvoXmlNode *ret) {
                    if (const TOrvoXmlNode *inf = Filho(ret, "infEvento"))
                        LerRetorno(inf, retEvento.New().RetInfEvento);
                });
            }
        };

        // The element that holds the event and its Signature.
        const TOrvoXmlNode *eventoAssinado = nullptr;
        const std::string nome = raiz->LocalName();
        // For these roots the signed event must be present. Its absence throws, the catch turns
        // that into false, and versao stays set.
        if (nome == "procEventoNFe" || nome == "envEvento") {
            versao = Atributo(raiz, "versao");
            eventoAssinado = Filho(raiz, "evento");
            if (eventoAssinado == nullptr)
                throw EOrvoXmlException("Elemento evento não encontrado.");
            LerEvento(Filho(eventoAssinado, "infEvento"), InfEvento);
            // A procEventoNFe carries its retEvento answers and an envEvento its idLote, so the
            // batch reader runs for both.
            lerLote(raiz);
        } else if (nome == "retEnvEvento") {
            lerLote(raiz);
        } else if (nome == "evento") {
            eventoAssinado = raiz;
            LerEvento(Filho(raiz, "infEvento"), InfEvento);
        }

        // The Signature is read only for roots that hold a signed event.
        if (eventoAssinado != nullptr)
            if (const TOrvoXmlNode *assinatura = eventoAssinado->Childrens().FindAnyNs("Signature"))
                LerAssinaturaNo(assinatura, signature);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

const TRetInfEvento *TRetEventoNFe::RetornoDoEvento(const std::string &chNFe, TpcnTpEvento tpEvento,
                                                    int nSeqEvento) const {
    // Keys are compared by their digits only, so a formatted key and a plain key match.
    const std::string chave = onlyDigits(chNFe);
    const TRetInfEvento *unicoDaChave = nullptr;
    int daChave = 0;
    for (const TRetInfEventoCollectionItem &item : retEvento) {
        const TRetInfEvento &r = item.RetInfEvento;
        if (onlyDigits(r.chNFe) != chave)
            continue;
        // An exact match on type and sequence wins at once, even when other items share the key.
        if (r.tpEvento == tpEvento && r.nSeqEvento == nSeqEvento)
            return &r;
        unicoDaChave = &r;
        ++daChave;
    }
    // Falls back to the key alone only when exactly one item has it. Example: items (K, A, 1) and
    // (K, B, 1) with a request for (K, A, 2) give null; with only the first item, that item is
    // returned.
    return daChave == 1 ? unicoDaChave : nullptr;
}

} // namespace orvo
