// TNFeW: the ISSQN group of a service item.

#include "model/validation/document_checks.h"
#include "serialization/writer/nfe_writer.h"
#include "serialization/writer/nfe_writer_internal.h"

namespace orvo {

using namespace nfew;

// Any one of these being informed writes the whole group: an amount above zero, a positive cMunFG
// or a non-empty cListServ.
void TNFeW::GerarISSQN(int i) {
    const TISSQN &iss = NFe.Det[i].Imposto.ISSQN;
    if (!algumAcimaDeZero({iss.vBC, iss.vAliq, iss.vISSQN}) && iss.cMunFG <= 0 &&
        iss.cListServ.empty())
        return;

    const double versao = Versao();
    // de310 selects both the cListServ length (exactly 5 instead of 3 to 4) and the block of extra
    // fields below.
    const bool de310 = aPartirDe(versao, 3.10);

    Gerador.wGrupo("ISSQN", "U01");
    Campo(Gerador, tcDe2, "U02", "vBC", 1, 15, 1, iss.vBC, "Valor da Base de Cálculo do ISSQN");
    Campo(Gerador, FormatoValor4ou2, "U03", "vAliq", 1, MaxPercentual(), 1, iss.vAliq, "Alíquota");
    Campo(Gerador, tcDe2, "U04", "vISSQN", 1, 15, 1, iss.vISSQN,
          "Valor do Imposto sobre Serviço de Qualquer Natureza");
    Campo(Gerador, tcInt, "U05", "cMunFG", 7, 7, 1, iss.cMunFG, "Código do Município FG");
    // The code is written before it is checked, so an invalid municipality still appears in the
    // output along with the alert.
    if (!CodigoMunicipioValido(iss.cMunFG))
        Gerador.wAlerta("U05", "cMunFG", "Código do Município FG", std::string(ERR_MSG_INVALIDO));

    if (de310)
        Campo(Gerador, tcStr, "U06", "cListServ", 5, 5, 1, iss.cListServ,
              "Lista Prestação de Serviços");
    else
        Campo(Gerador, tcStr, "U06", "cListServ", 3, 4, 1, iss.cListServ,
              "Lista Prestação de Serviços");

    // cSitTrib belongs only to layouts from 2.00 up to, but not including, 3.00. A 3.00 layout
    // therefore gets neither cSitTrib nor the 3.10 block.
    if (aPartirDe(versao, 2.00) && abaixoDe(versao, 3.00))
        Campo(Gerador, tcStr, "U07", "cSitTrib", 1, 1, 1,
              SituacaoTributariaISSQNParaCodigo(iss.cSitTrib), "Código de Tributação do ISSQN");

    // vDeducao reuses the ID U07, which the pre-3.00 cSitTrib field carries; the two are never
    // written together.
    if (de310) {
        Campo(Gerador, tcDe2, "U07", "vDeducao", 1, 15, 0, iss.vDeducao, "Valor da Dedução");
        Campo(Gerador, tcDe2, "U08", "vOutro", 1, 15, 0, iss.vOutro, "Valor Outras Deduções");
        Campo(Gerador, tcDe2, "U09", "vDescIncond", 1, 15, 0, iss.vDescIncond,
              "Valor Desconto Incondicionado");
        Campo(Gerador, tcDe2, "U10", "vDescCond", 1, 15, 0, iss.vDescCond,
              "Valor Desconto Condicionado");
        Campo(Gerador, tcDe2, "U12", "vISSRet", 1, 15, 0, iss.vISSRet, "Valor Retenção ISS");
        // indISS and indIncentivo are passed with occurrence 1 while the other 3.10 fields pass 0.
        // Their codes come from the enumerations and are written even when left at their defaults.
        Campo(Gerador, tcStr, "U13", "indISS", 1, 1, 1, IndicadorISSParaCodigo(iss.indISS),
              "Indicador da Exigibilidade do ISS");
        Campo(Gerador, tcStr, "U14", "cServico", 1, 20, 0, iss.cServico, "Código do Serviço");
        Campo(Gerador, tcInt, "U15", "cMun", 1, 7, 0, iss.cMun, "Código IBGE do município");
        Campo(Gerador, tcInt, "U16", "cPais", 1, 4, 0, iss.cPais, "Código do País");
        Campo(Gerador, tcStr, "U17", "nProcesso", 1, 30, 0, iss.nProcesso, "Número do Processo");
        Campo(Gerador, tcStr, "U18", "indIncentivo", 1, 1, 1,
              IndicadorIncentivoParaCodigo(iss.indIncentivo), "Indicador de Incentivo Fiscal");
    }
    // The closing tag is written on every path that opened the group.
    Gerador.wGrupo("/ISSQN");
}

} // namespace orvo
