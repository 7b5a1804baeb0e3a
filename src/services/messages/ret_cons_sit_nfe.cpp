/*
 * Reads the answer to a query by access key in two stages. First the text is split so that each
 * procEventoNFe element can be read on its own. Then the remaining skeleton is parsed as a tree
 * for the root's fields. LerXml assigns the root fields before it calls LerProtocolo,
 * LerCancelamento and LerEventos, because the first two choose what to read by the cStat just
 * assigned. Each event goes to its own TRetEventoNFe, which parses a separate copy of that event's
 * text.
 */
#include "services/messages/ret_cons_sit_nfe.h"

#include "serialization/dom/xml_document.h"

#include "services/messages/message_util.h"
#include <optional>

namespace orvo {

using namespace mensagens;

namespace {

// Returns true when valor matches any entry of lista. An empty list gives false; for example,
// Entre(104, {100, 104}) is true and Entre(110, {100, 104}) is false.
bool Entre(int valor, std::initializer_list<int> lista) {
    for (int v : lista)
        if (v == valor)
            return true;
    return false;
}

} // namespace

// The protocol holder gets the service version, the NFe namespace attribute and the element names
// nfeProc and NFe.
TRetConsSitNFe::TRetConsSitNFe(const std::string &Versao)
    : protNFe(Versao, AtributoNamespaceNFe(), "nfeProc", "NFe") {}

bool TRetConsSitNFe::LerXml() {
    if (XmlRetorno.empty())
        return false;
    // The parts are held in an optional so that a throw from their constructor is caught here,
    // while the lambda below can still use them by reference.
    std::optional<RespostaEmPartes> partes;
    try {
        // Events are read one at a time, never as one model of the answer.
        partes.emplace(XmlRetorno, "procEventoNFe");
    } catch (...) {
        return false;
    }
    // Only the skeleton, with the events set apart, is parsed as a tree. The parts stay alive for
    // the whole call because they are a local of this method.
    return LerRaiz(partes->Esqueleto(), false, [&](const TOrvoXmlNode *raiz) {
        versao = Atributo(raiz, "versao");
        verAplic = Texto(raiz, "verAplic");
        tpAmb = Ambiente(raiz, "tpAmb");
        cUF = Inteiro(raiz, "cUF");
        nRec = Texto(raiz, "nRec");
        cStat = Inteiro(raiz, "cStat");
        xMotivo = Texto(raiz, "xMotivo");
        dhRecbto = DataHora(raiz, "dhRecbto");
        chNFe = Texto(raiz, "chNFe");

        // The order matters: both readers below test the cStat assigned just above.
        LerProtocolo(*raiz);
        LerCancelamento(*raiz);
        LerEventos(*raiz, *partes);
        return true;
    });
}

void TRetConsSitNFe::LerProtocolo(const TOrvoXmlNode &raiz) {
    // Only these statuses carry a protocol. For any other status, protNFe and XMLprotNFe keep
    // whatever an earlier read left in them.
    if (!Entre(cStat, {100, 101, 104, 150, 151, 155}))
        return;
    const TOrvoXmlNode *prot = Filho(&raiz, "protNFe");
    if (prot == nullptr)
        return;
    // XMLprotNFe is set as soon as protNFe is found, even when infProt is missing and the fields
    // below keep their old values.
    XMLprotNFe = prot->OuterXml();
    const TOrvoXmlNode *inf = Filho(prot, "infProt");
    if (inf == nullptr)
        return;
    protNFe.tpAmb = Ambiente(inf, "tpAmb");
    protNFe.verAplic = Texto(inf, "verAplic");
    protNFe.chDFe = Texto(inf, "chNFe");
    protNFe.dhRecbto = DataHora(inf, "dhRecbto");
    protNFe.nProt = Texto(inf, "nProt");
    protNFe.digVal = Texto(inf, "digVal");
    protNFe.cStat = Inteiro(inf, "cStat");
    protNFe.xMotivo = Texto(inf, "xMotivo");
    protNFe.cMsg = Inteiro(inf, "cMsg");
    protNFe.xMsg = Texto(inf, "xMsg");
}

void TRetConsSitNFe::LerCancelamento(const TOrvoXmlNode &raiz) {
    // Only cStat is reset, so a 0 marks an answer without a cancellation record even after an
    // earlier read filled one. The other fields keep their old values.
    retCancNFe.cStat = 0;
    if (!Entre(cStat, {101, 151, 155}))
        return;
    // Older answers put infCanc beside the protocol, layout 4.00 inside retCancNFe.
    const TOrvoXmlNode *inf = Filho(&raiz, "infCanc");
    if (inf == nullptr)
        inf = Filho(Filho(&raiz, "retCancNFe"), "infCanc");
    if (inf == nullptr)
        return;
    retCancNFe.tpAmb = Ambiente(inf, "tpAmb");
    retCancNFe.verAplic = Texto(inf, "verAplic");
    retCancNFe.cStat = Inteiro(inf, "cStat");
    retCancNFe.xMotivo = Texto(inf, "xMotivo");
    retCancNFe.cUF = Inteiro(inf, "cUF");
    retCancNFe.chNFe = Texto(inf, "chNFe");
    retCancNFe.dhRecbto = DataHora(inf, "dhRecbto");
    retCancNFe.nProt = Texto(inf, "nProt");
}

void TRetConsSitNFe::LerEventos(const TOrvoXmlNode &raiz, const RespostaEmPartes &partes) {
    // The collection is cleared on every read, so it holds only this answer's events.
    procEventoNFe.Clear();
    for (std::size_t i = 0; i < partes.Quantidade(); ++i) {
        const std::vector<std::string> &caminho = partes.Ancestrais(i);
        // Only parts whose single ancestor is the root are taken, meaning events directly under
        // it; events nested deeper are skipped.
        if (caminho.size() != 1 || caminho[0] != raiz.LocalName())
            continue;
        partes.Ler(i, [&](const TOrvoXmlNode *proc) {
            TRetEventoNFe &evento = procEventoNFe.New().RetEventoNFe;
            // The event receives its outer text in both XmlRetorno and XML before it reads itself.
            // Its LerXml result is ignored, so an event that does not read still remains as an
            // item.
            evento.XmlRetorno = proc->OuterXml();
            evento.XML = evento.XmlRetorno;
            evento.LerXml();
        });
    }
}

} // namespace orvo
