// TNFeW: the ISSQN group of a service item.

#include "model/validation/dfe_util.h"
#include "serialization/nfe_writer.h"
#include "serialization/nfe_writer_internal.h"

namespace orvo {

using namespace nfew;

// The group is skipped only when algumAcimaDeZero fails for the three amounts, cMunFG is zero or
// below and cListServ is empty. If any one of them is set, the whole group is written with its
// required fields.
void TNFeW::GerarISSQN(int i) {
    const TISSQN &iss = NFe.Det[i].Imposto.ISSQN;
    if (!algumAcimaDeZero({iss.vBC, iss.vAliq, iss.vISSQN}) && iss.cMunFG <= 0 &&
        iss.cListServ.empty())
        return;

    const double versao = Versao();
    const bool de310 = aPartirDe(versao, 3.10);

    Gerador.wGrupo("ISSQN", "U01");
    Gerador.wCampo(tcDe2, "U02", "vBC", 1, 15, 1, iss.vBC, "Valor da Base de Cálculo do ISSQN");
    Gerador.wCampo(FormatoValor4ou2, "U03", "vAliq", 1, MaxPercentual(), 1, iss.vAliq, "Alíquota");
    Gerador.wCampo(tcDe2, "U04", "vISSQN", 1, 15, 1, iss.vISSQN,
                   "Valor do Imposto sobre Serviço de Qualquer Natureza");
    Gerador.wCampo(tcInt, "U05", "cMunFG", 7, 7, 1, iss.cMunFG, "Código do Município FG");
    // An invalid municipality code is still written; the check only adds an alert to the
    // generator.
    if (!CodigoMunicipioValido(iss.cMunFG))
        Gerador.wAlerta("U05", "cMunFG", "Código do Município FG", std::string(ERR_MSG_INVALIDO));

    // From layout 3.10 the service list code takes exactly 5 characters; earlier layouts take 3 or
    // 4.
    if (de310)
        Gerador.wCampo(tcStr, "U06", "cListServ", 5, 5, 1, iss.cListServ,
                       "Lista Prestação de Serviços");
    else
        Gerador.wCampo(tcStr, "U06", "cListServ", 3, 4, 1, iss.cListServ,
                       "Lista Prestação de Serviços");

    // cSitTrib exists only from 2.00 up to below 3.00. From 3.10 its identifier U07 belongs to
    // vDeducao instead.
    if (aPartirDe(versao, 2.00) && abaixoDe(versao, 3.00))
        Gerador.wCampo(tcStr, "U07", "cSitTrib", 1, 1, 1,
                       SituacaoTributariaISSQNParaCodigo(iss.cSitTrib),
                       "Código de Tributação do ISSQN");

    if (de310) {
        // A 0 in the sixth argument marks a field optional, as in GerarPercentualGLP. Among the
        // 3.10 fields only indISS and indIncentivo stay required.
        Gerador.wCampo(tcDe2, "U07", "vDeducao", 1, 15, 0, iss.vDeducao, "Valor da Dedução");
        Gerador.wCampo(tcDe2, "U08", "vOutro", 1, 15, 0, iss.vOutro, "Valor Outras Deduções");
        Gerador.wCampo(tcDe2, "U09", "vDescIncond", 1, 15, 0, iss.vDescIncond,
                       "Valor Desconto Incondicionado");
        Gerador.wCampo(tcDe2, "U10", "vDescCond", 1, 15, 0, iss.vDescCond,
                       "Valor Desconto Condicionado");
        Gerador.wCampo(tcDe2, "U12", "vISSRet", 1, 15, 0, iss.vISSRet, "Valor Retenção ISS");
        Gerador.wCampo(tcStr, "U13", "indISS", 1, 1, 1, IndicadorISSParaCodigo(iss.indISS),
                       "Indicador da Exigibilidade do ISS");
        Gerador.wCampo(tcStr, "U14", "cServico", 1, 20, 0, iss.cServico, "Código do Serviço");
        Gerador.wCampo(tcInt, "U15", "cMun", 1, 7, 0, iss.cMun, "Código IBGE do município");
        Gerador.wCampo(tcInt, "U16", "cPais", 1, 4, 0, iss.cPais, "Código do País");
        Gerador.wCampo(tcStr, "U17", "nProcesso", 1, 30, 0, iss.nProcesso, "Número do Processo");
        Gerador.wCampo(tcStr, "U18", "indIncentivo", 1, 1, 1,
                       IndicadorIncentivoParaCodigo(iss.indIncentivo),
                       "Indicador de Incentivo Fiscal");
    }
    Gerador.wGrupo("/ISSQN");
}

} // namespace orvo
