// TNFeW: the groups after the items: totals, transport, billing, payment,
// intermediary, additional information, export, purchase, sugar cane and the
// technical responsible.

#include "model/validation/dfe_util.h"
#include "model/validation/document_checks.h"
#include "serialization/writer/nfe_writer.h"
#include "serialization/writer/nfe_writer_internal.h"

namespace orvo {

using namespace nfew;

namespace {

// Writes the parts of the NF-e that follow the items, one TNFeW method per group, all appending to
// the shared Gerador in call order. Most methods first test whether their source struct holds any
// non-blank or positive value and return without writing when it holds none, so empty groups are
// never opened. Parent methods such as GerarTotal, GerarTransp, GerarCobr and GerarInfAdic open
// their group and call their child generators in the output order. Field presence and required
// flags follow the 3.10 and 4.00 thresholds of Versao() and option flags; list limits only add
// alerts and never trim lists.
const std::string kInvalido(ERR_MSG_INVALIDO);
// The same description is used for vServ in ISSQNtot and in retTransp.
const char *const kDescricaoVServ =
    "Valor total dos Serviços sob não incidência ou não Tributados pelo ICMS  / Valor do Serviço";

} // namespace

// total and ICMSTot are always written. ISSQNtot and retTrib each decide for themselves whether
// they appear.
void TNFeW::GerarTotal() {
    Gerador.wGrupo("total", "W01");
    GerarICMSTot();
    GerarISSQNtot();
    GerarRetTrib();
    Gerador.wGrupo("/total");
}

// The lambda fixes type tcDe2 and length 1–15, so each call differs only in id, tag, occurrence,
// value and description. ICMSTot has no presence test and always appears.
void TNFeW::GerarICMSTot() {
    const TICMSTot &t = NFe.Total.ICMSTot;
    const bool de310 = aPartirDe(Versao(), 3.10);
    const bool de400 = aPartirDe(Versao(), 4.00);
    auto campo = [this](const char *id, const char *tag, int occ, Currency valor,
                        const char *descricao) {
        Campo(Gerador, tcDe2, id, tag, 1, 15, occ, valor, descricao);
    };

    Gerador.wGrupo("ICMSTot", "W02");
    campo("W03", "vBC", 1, t.vBC, "Valor da BC do ICMS");
    campo("W04", "vICMS", 1, t.vICMS, "Valor do ICMS");
    // From 3.10 vICMSDeson is required, while the three interstate values have occurrence 0.
    if (de310) {
        campo("W04a", "vICMSDeson", 1, t.vICMSDeson, "Valor do ICMS Desoneração");
        campo("W04c", "vFCPUFDest", 0, t.vFCPUFDest, "Valor do ICMS");
        campo("W04e", "vICMSUFDest", 0, t.vICMSUFDest, "Valor do ICMS");
        campo("W04g", "vICMSUFRemet", 0, t.vICMSUFRemet, "Valor do ICMS");
    }
    if (de400)
        campo("W04h", "vFCP", 1, t.vFCP,
              "Valor do ICMS relativo ao Fundo de Combate à Pobreza (FCP)");
    campo("W05", "vBCST", 1, t.vBCST, "Valor da BC do ICMS ST");
    campo("W06", "vST", 1, t.vST, "Valor TOTAL Icms substituição Tributária");
    // From 4.00 the two FCP ST values are required, and the six single-phase quantities and values
    // have occurrence 0.
    if (de400) {
        campo("W06a", "vFCPST", 1, t.vFCPST, "Valor do FCP retido por Substituição Tributária");
        campo("W06b", "vFCPSTRet", 1, t.vFCPSTRet,
              "Valor do FCP retido por Substituição Tributária");
        campo("W06b1", "qBCMono", 0, t.qBCMono, "Quantidade tributada");
        campo("W06c", "vICMSMono", 0, t.vICMSMono, "Valor do ICMS próprio");
        campo("W06c1", "qBCMonoReten", 0, t.qBCMonoReten,
              "Quantidade tributada sujeita a retenção");
        campo("W06d", "vICMSMonoReten", 0, t.vICMSMonoReten, "Valor do ICMS com retenção");
        campo("W06d1", "qBCMonoRet", 0, t.qBCMonoRet, "Quantidade tributada retida anteriormente");
        campo("W06e", "vICMSMonoRet", 0, t.vICMSMonoRet, "Valor do ICMS retido anteriormente");
    }
    campo("W07", "vProd", 1, t.vProd, "Valor Total Bruto dos Produtos ou Serviços");
    campo("W08", "vFrete", 1, t.vFrete, "Valor Total do Frete");
    campo("W09", "vSeg", 1, t.vSeg, "Valor Total do Seguro");
    campo("W10", "vDesc", 1, t.vDesc, "Valor do desconto");
    campo("W11", "vII", 1, t.vII, "Valor do Imposto de Importação");
    campo("W12", "vIPI", 1, t.vIPI, "Valor do Imposto sobre Produtos Industrializados");
    if (de400)
        campo("W12a", "vIPIDevol", 1, t.vIPIDevol, "Valor do IPI Devolvido");
    campo("W13", "vPIS", 1, t.vPIS, "Valor do PIS");
    campo("W14", "vCOFINS", 1, t.vCOFINS, "Valor do COFINS");
    campo("W15", "vOutro", 1, t.vOutro, "Outras Despesas Acessórias");
    campo("W16", "vNF", 1, t.vNF, "Valor Total do DF-e");
    campo("W16a", "vTotTrib", 0, t.vTotTrib, "Valor Aproximado Total de Tributos");
    Gerador.wGrupo("/ICMSTot");
}

void TNFeW::GerarISSQNtot() {
    const TISSQNtot &t = NFe.Total.ISSQNtot;
    // Only vServ, vBC, vISS, vPIS and vCOFINS decide presence. A total that has only dCompet,
    // deductions or discounts set is omitted entirely.
    if (!algumAcimaDeZero({t.vServ, t.vBC, t.vISS, t.vPIS, t.vCOFINS}))
        return;
    Gerador.wGrupo("ISSQNtot", "W17");
    Campo(Gerador, tcDe2, "W18", "vServ", 1, 15, 0, t.vServ, kDescricaoVServ);
    Campo(Gerador, tcDe2, "W19", "vBC", 1, 15, 0, t.vBC, "Valor da BC do ICMS");
    Campo(Gerador, tcDe2, "W20", "vISS", 1, 15, 0, t.vISS, "Valor do Imposto sobre Serviço");
    Campo(Gerador, tcDe2, "W21", "vPIS", 1, 15, 0, t.vPIS, "Valor do PIS");
    Campo(Gerador, tcDe2, "W22", "vCOFINS", 1, 15, 0, t.vCOFINS, "Valor do COFINS");
    // From 3.10 dCompet is required once the group exists. cRegTrib is left out when it is
    // RTISSNenhum.
    if (aPartirDe(Versao(), 3.10)) {
        Campo(Gerador, tcDat, "W22a", "dCompet", 10, 10, 1, Data(t.dCompet),
              "Data da Prestação do Serviço");
        Campo(Gerador, tcDe2, "W22b", "vDeducao", 1, 15, 0, t.vDeducao, "Valor da Dedução");
        Campo(Gerador, tcDe2, "W22c", "vOutro", 1, 15, 0, t.vOutro, "Valor Outras Deduções");
        Campo(Gerador, tcDe2, "W22d", "vDescIncond", 1, 15, 0, t.vDescIncond,
              "Valor Desconto Incondicionado");
        Campo(Gerador, tcDe2, "W22e", "vDescCond", 1, 15, 0, t.vDescCond,
              "Valor Desconto Condicionado");
        Campo(Gerador, tcDe2, "W22f", "vISSRet", 1, 15, 0, t.vISSRet, "Valor Retenção ISS");
        if (t.cRegTrib != TpcnRegTribISSQN::RTISSNenhum)
            Campo(Gerador, tcStr, "W22g", "cRegTrib", 1, 1, 0,
                  RegimeTributarioISSQNParaCodigo(t.cRegTrib),
                  "Código do Regime Especial de Tributação");
    }
    Gerador.wGrupo("/ISSQNtot");
}

void TNFeW::GerarRetTrib() {
    const TretTrib &t = NFe.Total.retTrib;
    // All seven values take part in the presence test, and once the group opens all seven are
    // written with occurrence 0.
    if (!algumAcimaDeZero(
            {t.vRetPIS, t.vRetCOFINS, t.vRetCSLL, t.vBCIRRF, t.vIRRF, t.vBCRetPrev, t.vRetPrev}))
        return;
    auto campo = [this](const char *id, const char *tag, Currency valor, const char *descricao) {
        Campo(Gerador, tcDe2, id, tag, 1, 15, 0, valor, descricao);
    };
    Gerador.wGrupo("retTrib", "W23");
    campo("W24", "vRetPIS", t.vRetPIS, "Valor Retido do PIS");
    campo("W25", "vRetCOFINS", t.vRetCOFINS, "Valor Retido do COFINS");
    campo("W26", "vRetCSLL", t.vRetCSLL,
          "Valor Retido da CONTRIBUIÇÃO SOCIAL SOBRE O LUCRO LÍQUIDO");
    campo("W27", "vBCIRRF", t.vBCIRRF, "Base de Cálculo do IRRF");
    campo("W28", "vIRRF", t.vIRRF, "Valor do Imposto de Renda Retido na Fonte");
    campo("W29", "vBCRetPrev", t.vBCRetPrev, "Base de Cálculo da Retenção da Previdência Social");
    campo("W30", "vRetPrev", t.vRetPrev, "Valor da Retenção da Previdência Social");
    Gerador.wGrupo("/retTrib");
}

// transp is always written, and modFrete is required. The children follow in a fixed order:
// transporta, retTransp, veicTransp, reboque, vagao, balsa, vol. Each child skips itself when it
// has no data.
void TNFeW::GerarTransp() {
    const TTransp &t = NFe.Transp;
    Gerador.wGrupo("transp", "X01");
    Campo(Gerador, tcStr, "X02", "modFrete", 1, 1, 1, ModalidadeFreteParaCodigo(t.modFrete),
          "Modalidade do Frete");
    GerarTransporta();
    GerarRetTransp();
    GerarVeicTransp();
    GerarReboque();
    Campo(Gerador, tcStr, "X25a", "vagao", 1, 20, 0, t.vagao, "Identificação do vagão");
    Campo(Gerador, tcStr, "X25b", "balsa", 1, 20, 0, t.balsa, "Identificação da balsa");
    GerarVol();
    Gerador.wGrupo("/transp");
}

void TNFeW::GerarTransporta() {
    const TTransporta &t = NFe.Transp.Transporta;
    // The group is omitted only when all six fields are blank. CNPJCPF goes through wCampoCNPJCPF
    // only when it is non-blank.
    if (emBranco(t.CNPJCPF) && emBranco(t.xNome) && emBranco(t.IE) && emBranco(t.xEnder) &&
        emBranco(t.xMun) && emBranco(t.UF))
        return;
    Gerador.wGrupo("transporta", "X03");
    if (!emBranco(t.CNPJCPF))
        Gerador.wCampoCNPJCPF("X04", "X05", t.CNPJCPF, true, true);
    Campo(Gerador, tcStr, "X06", "xNome", 1, 60, 0, t.xNome, "Razão social ou Nome");
    // When the trimmed IE is "ISENTO", the untrimmed original is written. Any other value is
    // reduced to its digits, so "12.345.678-9" becomes "123456789".
    Campo(Gerador, tcStr, "X07", "IE", 2, 14, 0, trim(t.IE) == "ISENTO" ? t.IE : onlyDigits(t.IE),
          "Inscrição Estadual");
    Campo(Gerador, tcStr, "X08", "xEnder", 1, 60, 0, t.xEnder, "Endereço Completo");
    Campo(Gerador, tcStr, "X09", "xMun", 1, 60, 0, t.xMun, "Nome do município");
    if (!emBranco(t.UF)) {
        Campo(Gerador, tcStr, "X10", "UF", 1, 2, 0, t.UF, "Sigla da UF");
        if (!SiglaUFValida(t.UF))
            Gerador.wAlerta("X10", "UF", "Sigla da UF", kInvalido);
    }
    Gerador.wGrupo("/transporta");
}

void TNFeW::GerarRetTransp() {
    const TretTransp &r = NFe.Transp.retTransp;
    // The group opens when any of the four values is positive, CFOP is non-blank or cMunFG is
    // positive. Inside it every field is required, so a group opened by CFOP alone writes the four
    // values as zero.
    if (!algumAcimaDeZero({r.vServ, r.vBCRet, r.pICMSRet, r.vICMSRet}) && emBranco(r.CFOP) &&
        r.cMunFG <= 0)
        return;
    Gerador.wGrupo("retTransp", "X11");
    Campo(Gerador, tcDe2, "X12", "vServ", 1, 15, 1, r.vServ, kDescricaoVServ);
    Campo(Gerador, tcDe2, "X13", "vBCRet", 1, 15, 1, r.vBCRet, "BC da Retenção do ICMS");
    Campo(Gerador, tcDe2, "X14", "pICMSRet", 1, 5, 1, r.pICMSRet, "Alíquota da Retenção");
    Campo(Gerador, tcDe2, "X15", "vICMSRet", 1, 15, 1, r.vICMSRet, "Valor do ICMS Retido");
    Campo(Gerador, tcEsp, "X16", "CFOP", 4, 4, 1, onlyDigits(r.CFOP), "CFOP");
    // cMunFG is converted with std::to_string, so a value of 0 is written as "0".
    // CodigoMunicipioValido then decides whether an alert is added.
    Campo(Gerador, tcStr, "X17", "cMunFG", 7, 7, 1, std::to_string(r.cMunFG),
          "Código do Município FG");
    if (!CodigoMunicipioValido(r.cMunFG))
        Gerador.wAlerta("X17", "cMunFG", "Código do Município FG", kInvalido);
    Gerador.wGrupo("/retTransp");
}

namespace {

// Plate, state and carrier registration of the vehicle (veicTransp) or of a
// trailer (reboque); the two groups number them apart.
template <typename Veiculo>
void CamposVeiculo(TGerador &g, const Veiculo &v, const std::string &idPlaca,
                   const std::string &idUF, const std::string &idRNTC) {
    // The plate is required, while UF and RNTC have occurrence 0. UF is validated only when it is
    // non-empty; the test uses empty() rather than emBranco, so a whitespace-only UF is still
    // validated.
    Campo(g, tcStr, idPlaca, "placa", 6, 7, 1, v.placa, "Placa do Veículo");
    Campo(g, tcStr, idUF, "UF", 2, 2, 0, v.UF, "Sigla da UF");
    if (!v.UF.empty() && !SiglaUFValida(v.UF))
        g.wAlerta(idUF, "UF", "Sigla da UF", kInvalido);
    Campo(g, tcStr, idRNTC, "RNTC", 1, 20, 0, v.RNTC,
          "Registro Nacional de Transportador de Carga (ANTT)");
}

} // namespace

void TNFeW::GerarVeicTransp() {
    const TveicTransp &v = NFe.Transp.veicTransp;
    // veicTransp is omitted when plate, UF and RNTC are all blank.
    if (emBranco(v.placa) && emBranco(v.UF) && emBranco(v.RNTC))
        return;
    Gerador.wGrupo("veicTransp", "X18");
    CamposVeiculo(Gerador, v, "X19", "X20", "X21");
    Gerador.wGrupo("/veicTransp");
}

void TNFeW::GerarReboque() {
    const TReboqueCollection &lista = NFe.Transp.Reboque;
    // Unlike the other lists, the limit alert is raised before the loop. All trailers are still
    // written, even beyond five.
    if (lista.Count() > 5)
        Gerador.wAlerta("X22", "reboque", "Reboque", MensagemMaximo(5));
    for (const auto &r : lista) {
        Gerador.wGrupo("reboque", "X22");
        CamposVeiculo(Gerador, r, "X23", "X24", "X25");
        Gerador.wGrupo("/reboque");
    }
}

void TNFeW::GerarVol() {
    const TVolCollection &lista = NFe.Transp.Vol;
    // An index loop is used because GerarLacres looks the volume up again by its position, so v
    // must stay a valid index into Vol.
    for (int v = 0; v < lista.Count(); ++v) {
        const TVolCollectionItem &vol = lista[v];
        Gerador.wGrupo("vol", "X26");
        Campo(Gerador, tcInt, "X27", "qVol", 1, 15, 1, vol.qVol,
              "Quantidade de volumes transportados");
        Campo(Gerador, tcStr, "X28", "esp", 1, 60, 0, vol.esp, "Espécie dos volumes transportados");
        Campo(Gerador, tcStr, "X29", "marca", 1, 60, 0, vol.marca,
              "Marca dos volumes transportados");
        Campo(Gerador, tcStr, "X30", "nVol", 1, 60, 0, vol.nVol,
              "Numeração dos volumes transportados");
        Campo(Gerador, tcDe3, "X31", "pesoL", 1, 15, 0, vol.pesoL, "Peso Líquido (em kg)");
        Campo(Gerador, tcDe3, "X32", "pesoB", 1, 15, 0, vol.pesoB, "Peso Bruto (em kg)");
        GerarLacres(v);
        Gerador.wGrupo("/vol");
    }
}

void TNFeW::GerarLacres(int v) {
    for (const auto &lacre : NFe.Transp.Vol[v].Lacres) {
        Gerador.wGrupo("lacres", "X33");
        Campo(Gerador, tcStr, "X34", "nLacre", 1, 60, 1, lacre.nLacre, "Número dos Lacres");
        Gerador.wGrupo("/lacres");
    }
}

void TNFeW::GerarCobr() {
    const TCobr &c = NFe.Cobr;
    // cobr opens when the invoice has a number, any positive value, or when there are duplicates.
    // GerarFat repeats the invoice test, so cobr can contain only dup groups.
    if (emBranco(c.Fat.nFat) && !algumAcimaDeZero({c.Fat.vOrig, c.Fat.vDesc, c.Fat.vLiq}) &&
        c.Dup.Empty())
        return;
    Gerador.wGrupo("cobr", "Y01");
    GerarFat();
    GerarDup();
    Gerador.wGrupo("/cobr");
}

void TNFeW::GerarFat() {
    const TFat &f = NFe.Cobr.Fat;
    if (emBranco(f.nFat) && !algumAcimaDeZero({f.vOrig, f.vDesc, f.vLiq}))
        return;
    // The invoice fields are required only when the CamposFatObrigatorios option is set and the
    // version is 4.00 or later. Otherwise all four have occurrence 0.
    const int occ = Opcoes.CamposFatObrigatorios && aPartirDe(Versao(), 4.00) ? 1 : 0;
    Gerador.wGrupo("fat", "Y02");
    Campo(Gerador, tcStr, "Y03", "nFat", 1, 60, occ, f.nFat, "Número da fatura");
    Campo(Gerador, tcDe2, "Y04", "vOrig", 1, 15, occ, f.vOrig, "Valor Original da Fatura");
    Campo(Gerador, tcDe2, "Y05", "vDesc", 1, 15, occ, f.vDesc, "Valor do desconto");
    Campo(Gerador, tcDe2, "Y06", "vLiq", 1, 15, occ, f.vLiq, "Valor Líquido da Fatura");
    Gerador.wGrupo("/fat");
}

void TNFeW::GerarDup() {
    const TDupCollection &lista = NFe.Cobr.Dup;
    // nDup and dVenc are required from 4.00 and optional before it. vDup is always required.
    const int occ = aPartirDe(Versao(), 4.00) ? 1 : 0;
    for (const auto &dup : lista) {
        Gerador.wGrupo("dup", "Y07");
        Campo(Gerador, tcStr, "Y08", "nDup", 1, 60, occ, dup.nDup, "Número da duplicata");
        Campo(Gerador, tcDat, "Y09", "dVenc", 10, 10, occ, Data(dup.dVenc), "Data de vencimento");
        Campo(Gerador, tcDe2, "Y10", "vDup", 1, 15, 1, dup.vDup, "Valor da duplicata");
        Gerador.wGrupo("/dup");
    }
    if (lista.Count() > 120)
        Gerador.wAlerta("Y07", "dup", "Numero do item", MensagemMaximo(120));
}

void TNFeW::GerarPag() {
    const TpagCollection &lista = NFe.pag;
    const bool de400 = aPartirDe(Versao(), 4.00);

    // From 4.00 a single pag group wraps every detPag entry and the closing vTroco, so an empty
    // list still writes pag with vTroco. Before 4.00 each payment is its own pag group with
    // nothing around it, and an empty list writes nothing.
    if (de400)
        Gerador.wGrupo("pag", "YA01");
    for (const auto &p : lista) {
        if (de400) {
            Gerador.wGrupo("detPag", "YA01a");
            Campo(Gerador, tcStr, "YA01b", "indPag", 1, 1, 0,
                  IndicadorPagamentoParaCodigo(p.indPag), "Indicador da forma de pagamento");
        } else {
            Gerador.wGrupo("pag", "YA01");
        }
        Campo(Gerador, tcStr, "YA02", "tPag", 2, 2, 1, MeioPagamentoParaCodigo(p.tPag),
              "Forma de Pagamento");
        Campo(Gerador, tcStr, "YA02a", "xPag", 2, 60, 0, p.xPag, "Descrição da forma de Pagamento");
        Campo(Gerador, tcDe2, "YA03", "vPag", 1, 15, 1, p.vPag, "Valor do Pagamento");
        Campo(Gerador, tcDat, "YA03a", "dPag", 10, 10, 0, Data(p.dPag),
              "Data de pagamento do Documento de Arrecadação");
        // CNPJPag and UFPag are written together, both required, as soon as either one is
        // non-empty.
        if (!p.CNPJPag.empty() || !p.UFPag.empty()) {
            Campo(Gerador, tcStr, "YA03c", "CNPJPag", 14, 14, 1, p.CNPJPag,
                  "CNPJ Transacional do Pagamento");
            Campo(Gerador, tcStr, "YA03d", "UFPag", 2, 2, 1, p.UFPag,
                  "UF do CNPJ do estabelecimento onde o pagamento foi "
                  "processado/transacionado/recebido");
        }
        // The card group appears only when an integration type is given. All of its fields except
        // tpIntegra have occurrence 0.
        if (p.tpIntegra != TtpIntegra::tiNaoInformado) {
            Gerador.wGrupo("card", "YA04");
            Campo(Gerador, tcStr, "YA04a", "tpIntegra", 1, 1, 1,
                  TipoIntegracaoPagamentoParaCodigo(p.tpIntegra),
                  "Tipo de Integração para pagamento");
            Campo(Gerador, tcStr, "YA05", "CNPJ", 14, 14, 0, p.CNPJ, "CNPJ(MF)");
            Campo(Gerador, tcStr, "YA06", "tBand", 2, 2, 0, BandeiraCartaoParaCodigo(p.tBand),
                  "Bandeira da Operadora de Cartão");
            Campo(Gerador, tcStr, "YA07", "cAut", 1, 128, 0, p.cAut, "Número da Autorização");
            Campo(Gerador, tcStr, "YA07a", "CNPJReceb", 14, 14, 0, p.CNPJReceb,
                  "CNPJ do beneficiário do pagamento");
            Campo(Gerador, tcStr, "YA07b", "idTermPag", 0, 40, 0, p.idTermPag,
                  "Identificador do terminal de pagamento");
            Gerador.wGrupo("/card");
        }
        Gerador.wGrupo(de400 ? "/detPag" : "/pag");
    }
    if (de400) {
        Campo(Gerador, tcDe2, "YA09", "vTroco", 1, 15, 0, lista.vTroco, "Valor do Pagamento");
        Gerador.wGrupo("/pag");
    }
    // This alert is raised with an empty description, after every payment has been written.
    if (lista.Count() > 100)
        Gerador.wAlerta("YA01", "pag", "", MensagemMaximo(100));
}

void TNFeW::GerarInfIntermed() {
    const TinfIntermed &i = NFe.infIntermed;
    // Joining the trimmed fields is empty only when both are blank. If either is set, both are
    // written as required fields.
    if ((trim(i.CNPJ) + trim(i.idCadIntTran)).empty())
        return;
    Gerador.wGrupo("infIntermed", "YB01");
    Campo(Gerador, tcStr, "YB02", "CNPJ", 14, 14, 1, i.CNPJ, "CNPJ do Intermediador da Transação");
    Campo(Gerador, tcStr, "YB03", "idCadIntTran", 2, 60, 1, i.idCadIntTran,
          "Nome do usuário ou identificação do perfil do vendedor no site do "
          "intermediador");
    Gerador.wGrupo("/infIntermed");
}

void TNFeW::GerarInfAdic() {
    const TInfAdic &a = NFe.InfAdic;
    // infAdic is omitted when both free texts are blank and the obsCont, obsFisco and procRef
    // lists are all empty.
    if (emBranco(a.infAdFisco) && emBranco(a.infCpl) && a.obsCont.Empty() && a.obsFisco.Empty() &&
        a.procRef.Empty())
        return;
    Gerador.wGrupo("infAdic", "Z01");
    Campo(Gerador, tcStr, "Z02", "infAdFisco", 1, 2000, 0, a.infAdFisco,
          "Informações adicionais de interesse do Fisco");
    Campo(Gerador, tcStr, "Z03", "infCpl", 1, 5000, 0, a.infCpl,
          "Informações complementares de interesse do Contribuinte");
    GerarObsCont();
    GerarObsFisco();
    GerarProcRef();
    Gerador.wGrupo("/infAdic");
}

namespace {

// One observation group (obsCont or obsFisco). The name attribute comes from
// the request: it is escaped in the XML; the TXT form gets it unescaped.
template <typename Lista>
void GerarObservacoes(TGerador &g, const Lista &lista, const char *grupo, const char *idGrupo,
                      const char *descricaoGrupo, const char *idCampo, const char *idTexto,
                      bool aparar) {
    // The limit of 10 is checked before the loop, and all entries are written anyway.
    if (lista.Count() > 10)
        g.wAlerta(idGrupo, grupo, descricaoGrupo, MensagemMaximo(10));
    for (const auto &obs : lista) {
        // The name is trimmed only when aparar is true, which GerarObsFisco requests.
        // AlertarNomeObservacao always receives the untrimmed name, so obsCont and obsFisco
        // validate the same text.
        const std::string xCampo = aparar ? trim(obs.xCampo) : obs.xCampo;
        AbrirGrupoObservacao(g, grupo, xCampo, idGrupo);
        AlertarNomeObservacao(g, idCampo, obs.xCampo);
        Campo(g, tcStr, idTexto, "xTexto", 1, 60, 1, obs.xTexto, "Conteúdo do Campo");
        g.wGrupo(std::string("/") + grupo);
    }
}

} // namespace

void TNFeW::GerarObsCont() {
    GerarObservacoes(Gerador, NFe.InfAdic.obsCont, "obsCont", "Z04",
                     "Observações de interesse do Contribuite", "Z05", "Z06", false);
}

void TNFeW::GerarObsFisco() {
    GerarObservacoes(Gerador, NFe.InfAdic.obsFisco, "obsFisco", "Z07",
                     "Observações de interesse do Fisco", "Z08", "Z09", true);
}

void TNFeW::GerarProcRef() {
    const TprocRefCollection &lista = NFe.InfAdic.procRef;
    for (const auto &p : lista) {
        Gerador.wGrupo("procRef", "Z10");
        Campo(Gerador, tcStr, "Z11", "nProc", 1, 60, 1, p.nProc,
              "Identificador do processo ou ato concessório");
        Campo(Gerador, tcStr, "Z12", "indProc", 1, 1, 1, IndicadorProcessoParaCodigo(p.indProc),
              "Indicador da origem do processo");
        // tpAto is omitted when it is taNenhum; nProc and indProc are always required.
        if (p.tpAto != TtpAto::taNenhum)
            Campo(Gerador, tcStr, "Z13", "tpAto", 2, 2, 0, TipoAtoParaCodigo(p.tpAto),
                  "Tipo do Ato Concessório");
        Gerador.wGrupo("/procRef");
    }
    if (lista.Count() > 100)
        Gerador.wAlerta("Z10", "procRef", "", MensagemMaximo(100));
}

void TNFeW::GerarExporta() {
    const TExporta &e = NFe.exporta;
    const char *descricaoUF = "Sigla da UF onde ocorrerá o embarque dos produtos";
    // The version picks both the tags and the fields used to test presence. From 3.10 UFSaidaPais,
    // xLocExporta and optional xLocDespacho are used. Before 3.10 UFEmbarq and xLocEmbarq are
    // used, and the other version's fields are ignored.
    if (aPartirDe(Versao(), 3.10)) {
        if ((trim(e.UFSaidaPais) + trim(e.xLocExporta)).empty())
            return;
        Gerador.wGrupo("exporta", "ZA01");
        Campo(Gerador, tcStr, "ZA02", "UFSaidaPais", 2, 2, 1, e.UFSaidaPais, descricaoUF);
        // The UF is written first and validated afterwards, so an invalid sign stays in the output
        // together with an alert.
        if (!SiglaUFValida(e.UFSaidaPais))
            Gerador.wAlerta("ZA02", "UFSaidaPais", descricaoUF, kInvalido);
        Campo(Gerador, tcStr, "ZA03", "xLocExporta", 1, 60, 1, e.xLocExporta,
              "Local onde ocorrerá o embarque dos produtos");
        Campo(Gerador, tcStr, "ZA04", "xLocDespacho", 1, 60, 0, e.xLocDespacho,
              "Local de Despacho");
        Gerador.wGrupo("/exporta");
    } else {
        if ((trim(e.UFembarq) + trim(e.xLocEmbarq)).empty())
            return;
        Gerador.wGrupo("exporta", "ZA01");
        Campo(Gerador, tcStr, "ZA02", "UFEmbarq", 2, 2, 1, e.UFembarq, descricaoUF);
        if (!SiglaUFValida(e.UFembarq))
            Gerador.wAlerta("ZA02", "UFEmbarq", descricaoUF, kInvalido);
        Campo(Gerador, tcStr, "ZA03", "xLocEmbarq", 1, 60, 1, e.xLocEmbarq,
              "Local onde ocorrerá o embarque dos produtos");
        Gerador.wGrupo("/exporta");
    }
}

void TNFeW::GerarCompra() {
    const TCompra &c = NFe.compra;
    // The group is omitted when the three trimmed texts are all blank. All three fields have
    // occurrence 0.
    if ((trim(c.xNEmp) + trim(c.xPed) + trim(c.xCont)).empty())
        return;
    Gerador.wGrupo("compra", "ZB01");
    Campo(Gerador, tcStr, "ZB02", "xNEmp", 1, 22, 0, c.xNEmp, "Nota de Empenho");
    Campo(Gerador, tcStr, "ZB03", "xPed", 1, 60, 0, c.xPed, "Pedido");
    Campo(Gerador, tcStr, "ZB04", "xCont", 1, 60, 0, c.xCont, "Contrato");
    Gerador.wGrupo("/compra");
}

void TNFeW::GerarCana() {
    const Tcana &c = NFe.cana;
    // safra, ref or either list is enough to open the group. The three monthly totals and the
    // three values are then required even if they are zero.
    if (emBranco(c.safra) && emBranco(c.ref) && c.fordia.Empty() && c.deduc.Empty())
        return;
    Gerador.wGrupo("cana", "ZC01");
    Campo(Gerador, tcStr, "ZC02", "safra", 4, 9, 0, c.safra, "Identificação da safra");
    Campo(Gerador, tcStr, "ZC03", "ref", 4, 9, 0, c.ref, "Mês e ano de referência");
    GerarForDia();
    Campo(Gerador, tcDe10, "ZC07", "qTotMes", 1, 21, 1, c.qTotMes, "Quantidade Total do Mês");
    Campo(Gerador, tcDe10, "ZC08", "qTotAnt", 1, 21, 1, c.qTotAnt, "Quantidade Total Anterior");
    Campo(Gerador, tcDe10, "ZC09", "qTotGer", 1, 21, 1, c.qTotGer, "Quantidade Total Geral");
    GerarDeduc();
    Campo(Gerador, tcDe2, "ZC13", "vFor", 1, 15, 1, c.vFor, "Valor dos Fornecimentos");
    Campo(Gerador, tcDe2, "ZC14", "vTotDed", 1, 15, 1, c.vTotDed, "Valor Total da Dedução");
    Campo(Gerador, tcDe2, "ZC15", "vLiqFor", 1, 15, 1, c.vLiqFor,
          "Valor Líquido dos Fornecimentos");
    Gerador.wGrupo("/cana");
}

void TNFeW::GerarForDia() {
    const TForDiaCollection &lista = NFe.cana.fordia;
    if (lista.Count() > 31)
        Gerador.wAlerta("ZC04", "forDia", "Grupo de Fornecimento diário de cana",
                        MensagemMaximo(31));
    for (const auto &d : lista) {
        // The dia attribute is built into the group name. Day 5 opens the group as forDia dia="5",
        // while the closing tag has no attribute.
        Gerador.wGrupo("forDia dia=\"" + std::to_string(d.dia) + "\"", "ZC04");
        Campo(Gerador, tcDe10, "ZC06", "qtde", 11, 21, 1, d.qtde, "Quantidade");
        Gerador.wGrupo("/forDia");
    }
}

void TNFeW::GerarDeduc() {
    const TDeducCollection &lista = NFe.cana.deduc;
    if (lista.Count() > 10)
        Gerador.wAlerta("ZC10", "deduc", "Grupo de Deduções – Taxas e Contribuições",
                        MensagemMaximo(10));
    for (const auto &d : lista) {
        Gerador.wGrupo("deduc", "ZC10");
        Campo(Gerador, tcStr, "ZC11", "xDed", 1, 60, 1, d.xDed, "Descrição da Dedução");
        Campo(Gerador, tcDe2, "ZC12", "vDed", 1, 15, 1, d.vDed, "Valor da Dedução");
        Gerador.wGrupo("/deduc");
    }
}

void TNFeW::GerarInfRespTec() {
    const TinfRespTec &r = NFe.infRespTec;
    // infRespTec is written only when CNPJ is non-empty.
    if (r.CNPJ.empty())
        return;
    Gerador.wGrupo("infRespTec", "#081");
    Gerador.wCampoCNPJ("#082", r.CNPJ, 1058, true);
    Campo(Gerador, tcStr, "#083", "xContato", 2, 60, 1, r.xContato,
          "Nome da pessoa a ser contatada");
    Campo(Gerador, tcStr, "#084", "email", 6, 60, 1, r.email, "Endereço de E-mail");
    Campo(Gerador, tcStr, "#085", "fone", 7, 12, 1, r.fone, "Telefone");
    // idCSRT and hashCSRT are written together only when IdCSRT is non-zero and CSRT is non-empty.
    // The hash is derived from CSRT and FChaveNFe, and its Base64 form must be exactly 28
    // characters.
    if (IdCSRT != 0 && !CSRT.empty()) {
        Campo(Gerador, tcInt, "#086", "idCSRT", 2, 2, 1, IdCSRT,
              "Identificador do código de segurança do responsável técnico");
        Campo(Gerador, tcStr, "#087", "hashCSRT", 28, 28, 1, HashCSRTEmBase64(CSRT, FChaveNFe),
              "Hash do token do código de segurança do responsável técnico");
    }
    Gerador.wGrupo("/infRespTec");
}

} // namespace orvo
