// TNFeW: the interstate destination share (ICMSUFDest) inside imposto, and
// the two item groups that follow it: the returned tax (impostoDevol) and
// the item observations (obsItem).

#include "serialization/writer/nfe_writer.h"
#include "serialization/writer/nfe_writer_internal.h"

namespace orvo {

using namespace nfew;

void TNFeW::GerarICMSUFDest(int i) {
    const TICMSUFDest &d = NFe.Det[i].Imposto.ICMSUFDest;
    Gerador.wGrupo("ICMSUFDest", "NA01");
    Campo(Gerador, tcDe2, "NA03", "vBCUFDest", 1, 15, 1, d.vBCUFDest,
          "Valor da BC do ICMS na UF do destinatário");
    if (aPartirDe(Versao(), 4.00))
        Campo(Gerador, tcDe2, "NA04", "vBCFCPUFDest", 1, 15, 1, d.vBCFCPUFDest,
              "Valor da BC do ICMS na UF do destinatário");
    Campo(Gerador, FormatoValor4ou2, "NA05", "pFCPUFDest", 1, MaxPercentual(), 1, d.pFCPUFDest,
          "Alíquota do ICMS realtivo ao Fundo de Combate à Pobreza");
    Campo(Gerador, FormatoValor4ou2, "NA07", "pICMSUFDest", 1, MaxPercentual(), 1, d.pICMSUFDest,
          "Alíquota interna da UF do destinatário");
    // The interstate rate has two decimals in every version.
    Campo(Gerador, tcDe2, "NA09", "pICMSInter", 1, 5, 1, d.pICMSInter,
          "Alíquota interestadual das UF envolvidas");
    Campo(Gerador, FormatoValor4ou2, "NA11", "pICMSInterPart", 1, MaxPercentual(), 1,
          d.pICMSInterPart, "Percentual provisório de partilha entre os Estados");
    Campo(Gerador, tcDe2, "NA13", "vFCPUFDest", 1, 15, 1, d.vFCPUFDest,
          "Valor do ICMS realtivo ao Fundo de Combate à Pobreza");
    Campo(Gerador, tcDe2, "NA15", "vICMSUFDest", 1, 15, 1, d.vICMSUFDest,
          "Valor do ICMS de partilha para a UF do destinatário");
    Campo(Gerador, tcDe2, "NA17", "vICMSUFRemet", 1, 15, 1, d.vICMSUFRemet,
          "Valor do ICMS de partilha para a UF do remetente");
    Gerador.wGrupo("/ICMSUFDest");
}

void TNFeW::GerarImpostoDevol(int i) {
    const TDetCollectionItem &det = NFe.Det[i];
    Gerador.wGrupo("impostoDevol", "U50");
    Campo(Gerador, tcDe2, "U51", "pDevol", 1, 5, 1, det.pDevol,
          "Percentual da Mercadoria Devolvida");
    Gerador.wGrupo("IPI", "U60");
    Campo(Gerador, tcDe2, "U61", "vIPIDevol", 1, 15, 1, det.vIPIDevol, "Valor do IPI Devolvido");
    Gerador.wGrupo("/IPI");
    Gerador.wGrupo("/impostoDevol");
}

namespace {

// One observation of the item. The name comes from the request: it is
// escaped in the XML; its size is checked on the trimmed text.
void GerarObservacaoItem(TGerador &g, const TobsItem &obs, const char *grupo, const char *idGrupo,
                         const char *idCampo, const char *idTexto) {
    if (obs.xTexto.empty())
        return;
    AbrirGrupoObservacao(g, grupo, obs.xCampo, idGrupo);
    AlertarNomeObservacao(g, idCampo, obs.xCampo);
    Campo(g, tcStr, idTexto, "xTexto", 1, 60, 1, obs.xTexto, "Conteúdo do Campo");
    g.wGrupo(std::string("/") + grupo);
}

} // namespace

void TNFeW::GerarObsItem(int i) {
    const TDetCollectionItem &det = NFe.Det[i];
    if (det.obsCont.xTexto.empty() && det.obsFisco.xTexto.empty())
        return;
    Gerador.wGrupo("obsItem", "VA01");
    GerarObservacaoItem(Gerador, det.obsCont, "obsCont", "VA02", "VA03", "VA04");
    GerarObservacaoItem(Gerador, det.obsFisco, "obsFisco", "VA05", "VA06", "VA07");
    Gerador.wGrupo("/obsItem");
}

} // namespace orvo
