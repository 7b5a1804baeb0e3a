// TNFeW: the specific-product groups inside prod: new vehicles (veicProd),
// medicines (med), weapons (arma) and fuel (comb) with its subgroups.

#include "model/validation/dfe_util.h"
#include "platform/util/encoding.h"
#include "serialization/nfe_writer.h"
#include "serialization/nfe_writer_internal.h"

namespace orvo {

using namespace nfew;

namespace {

// Alert text shared by both UF checks, built once from the validation message.
const std::string kInvalido(ERR_MSG_INVALIDO);
const char *const kDescricaoUFCons = "Sigla da UF de consumo";
// ANP code of liquefied petroleum gas, whose blend percentages are written.
constexpr int kProdutoGLP = 210203001;

// The CIDE group is written only when algumAcimaDeZero holds for its three amounts; otherwise no
// empty group is left behind. Both fuel forms in GerarComb call it.
void GerarCIDE(TGerador &g, const TCIDE &cide) {
    if (!algumAcimaDeZero({cide.qBCProd, cide.vAliqProd, cide.vCIDE}))
        return;
    g.wGrupo("CIDE", "L105");
    g.wCampo(tcDe4, "L106", "qBCProd", 1, 16, 1, cide.qBCProd, "BC da CIDE");
    g.wCampo(tcDe4, "L107", "vAliqProd", 1, 15, 1, cide.vAliqProd, "Valor da alíquota (em reais)");
    g.wCampo(tcDe2, "L108", "vCIDE", 1, 15, 1, cide.vCIDE, "Valor da CIDE");
    g.wGrupo("/CIDE");
}

// Reached only when nBico is above zero, a check made in GerarComb. nBomba is the one optional
// field of the group.
void GerarEncerrante(TGerador &g, const Tencerrante &e) {
    g.wGrupo("encerrante", "LA11");
    g.wCampo(tcInt, "LA12", "nBico", 1, 3, 1, e.nBico, "Número de identificação do bico");
    g.wCampo(tcInt, "LA13", "nBomba", 1, 3, 0, e.nBomba, "Número de identificação da bomba");
    g.wCampo(tcInt, "LA14", "nTanque", 1, 3, 1, e.nTanque, "Número de identificação do tanque");
    g.wCampo(tcDe3, "LA15", "vEncIni", 1, 15, 1, e.vEncIni,
             "Valor do Encerrante no início do abastecimento");
    g.wCampo(tcDe3, "LA16", "vEncFin", 1, 15, 1, e.vEncFin,
             "Valor do Encerrante no final do abastecimento");
    g.wGrupo("/encerrante");
}

// Writes one origComb group per entry, in list order.
void GerarOrigComb(TGerador &g, const TorigCombCollection &lista) {
    for (const auto &o : lista) {
        g.wGrupo("origComb", "LA18");
        g.wCampo(tcStr, "LA19", "indImport", 1, 1, 1, IndicadorImportacaoParaCodigo(o.indImport),
                 "indicador de importação");
        g.wCampo(tcInt, "LA20", "cUFOrig", 2, 2, 1, o.cUFOrig, "Código IBGE da UF");
        g.wCampo(tcDe4, "LA21", "pOrig", 1, 7, 1, o.pOrig, "Percentual originário para a UF");
        g.wGrupo("/origComb");
    }
    // The limit is checked after writing, so a list of 31 entries still yields 31 groups plus one
    // alert.
    if (lista.Count() > 30)
        g.wAlerta("LA18", "origComb", "Numero do item", MensagemMaximo(30));
}

// Writes the group without any check of its own. GerarComb reaches it only in the pre-2.00 form,
// where some ICMS amount of the fuel is set.
void GerarICMSComb(TGerador &g, const TICMSComb &icms) {
    g.wGrupo("ICMSComb", "L109");
    g.wCampo(tcDe2, "L110", "vBCICMS", 1, 15, 1, icms.vBCICMS, "BC do ICMS");
    g.wCampo(tcDe2, "L111", "vICMS", 1, 15, 1, icms.vICMS, "Valor do ICMS");
    g.wCampo(tcDe2, "L112", "vBCICMSST", 1, 15, 1, icms.vBCICMSST, "BC do ICMS ST retido");
    g.wCampo(tcDe2, "L113", "vICMSST", 1, 15, 1, icms.vICMSST,
             "Valor do ICMS Substituição Tributaria");
    g.wGrupo("/ICMSComb");
}

void GerarICMSInter(TGerador &g, const TICMSInter &inter) {
    // Only the two amounts decide here, unlike ICMSCons, which is also kept for a filled UF.
    if (!algumAcimaDeZero({inter.vBCICMSSTDest, inter.vICMSSTDest}))
        return;
    g.wGrupo("ICMSInter", "L114");
    g.wCampo(tcDe2, "L115", "vBCICMSSTDest", 1, 15, 1, inter.vBCICMSSTDest,
             "BC do ICMS ST da UF de destino");
    g.wCampo(tcDe2, "L116", "vICMSSTDest", 1, 15, 1, inter.vICMSSTDest,
             "Valor do ICMS Substituição Tributaria da UF de Destino");
    g.wGrupo("/ICMSInter");
}

void GerarICMSCons(TGerador &g, const TICMSCons &cons) {
    // Kept when UFcons is filled even though algumAcimaDeZero fails for both amounts. The UF code
    // is then written, and SiglaUFValida adds an alert when it is not valid.
    if (!algumAcimaDeZero({cons.vBCICMSSTCons, cons.vICMSSTCons}) && emBranco(cons.UFcons))
        return;
    g.wGrupo("ICMSCons", "L117");
    g.wCampo(tcDe2, "L118", "vBCICMSSTCons", 1, 15, 1, cons.vBCICMSSTCons,
             "Valor do ICMS ST da UF de consumo");
    g.wCampo(tcDe2, "L119", "vICMSSTCons", 1, 15, 1, cons.vICMSSTCons,
             "Valor do ICMS Substituição Tributaria da UF de Consumo");
    g.wCampo(tcStr, "L120", "UFCons", 2, 2, 1, cons.UFcons, kDescricaoUFCons);
    if (!SiglaUFValida(cons.UFcons))
        g.wAlerta("L120", "UFcons", kDescricaoUFCons, kInvalido);
    g.wGrupo("/ICMSCons");
}

// A blend percentage of LPG: four decimals, or two when it is exactly 100
// (then optional, as a zero can no longer occur).
void GerarPercentualGLP(TGerador &g, const char *id, const char *tag, Currency valor,
                        const char *descricao) {
    // Exact comparison with Currency(100). Example: 100 goes out with two decimals as optional,
    // while 60.5, or zero, goes out with four decimals as required.
    if (valor == Currency(100))
        g.wCampo(tcDe2, id, tag, 1, 7, 0, valor, descricao);
    else
        g.wCampo(tcDe4, id, tag, 1, 7, 1, valor, descricao);
}

} // namespace

void TNFeW::GerarVeicProd(int i) {
    const TveicProd &v = NFe.Det[i].Prod.veicProd;
    // The chassis number alone decides whether the vehicle group exists; a blank one writes
    // nothing for the item.
    if (emBranco(v.chassi))
        return;
    // From 2.00, J07 and J13 take the names cilin and CMT and lose their fixed lengths of 4 and 9,
    // and J24 to J26 are added.
    const bool de200 = aPartirDe(Versao(), 2.00);

    Gerador.wGrupo("veicProd", "J01");
    Gerador.wCampo(tcStr, "J02", "tpOp", 1, 1, 1, TipoOperacaoVeiculoParaCodigo(v.tpOP),
                   "Tipo da operação");
    Gerador.wCampo(tcStr, "J03", "chassi", 17, 17, 1, v.chassi, "Número do chassi");
    Gerador.wCampo(tcStr, "J04", "cCor", 1, 4, 1, v.cCor, "Cor do Veículo");
    Gerador.wCampo(tcStr, "J05", "xCor", 1, 40, 1, v.xCor, "Descrição da Cor");
    Gerador.wCampo(tcStr, "J06", "pot", 1, 4, 1, v.pot, "Potência Motor");
    if (de200)
        Gerador.wCampo(tcStr, "J07", "cilin", 1, 4, 1, v.Cilin, "Cilindradas");
    else
        Gerador.wCampo(tcStr, "J07", "CM3", 4, 4, 1, v.Cilin, "Cilindradas");
    Gerador.wCampo(tcStr, "J08", "pesoL", 0, 9, 1, v.pesoL, "Peso Líquido (em kg)");
    Gerador.wCampo(tcStr, "J09", "pesoB", 0, 9, 1, v.pesoB, "Peso Bruto (em kg)");
    Gerador.wCampo(tcStr, "J10", "nSerie", 0, 9, 1, v.nSerie, "Número de série");
    Gerador.wCampo(tcStr, "J11", "tpComb", 1, 2, 1, v.tpComb, "Tipo de combustível");
    Gerador.wCampo(tcStr, "J12", "nMotor", 0, 21, 1, v.nMotor, "Número de Motor");
    if (de200)
        Gerador.wCampo(tcStr, "J13", "CMT", 1, 9, 1, v.CMT, "Capacidade Máxima de Tração");
    else
        Gerador.wCampo(tcStr, "J13", "CMKG", 9, 9, 1, v.CMT, "Capacidade Máxima de Tração");
    Gerador.wCampo(tcStr, "J14", "dist", 0, 4, 1, v.dist, "Distância entre os eixos");
    Gerador.wCampo(tcInt, "J16", "anoMod", 0, 4, 1, v.anoMod, "Ano do Modelo de Fabricação");
    Gerador.wCampo(tcInt, "J17", "anoFab", 0, 4, 1, v.anoFab, "Ano de Fabricação");
    Gerador.wCampo(tcStr, "J18", "tpPint", 0, 1, 1, v.tpPint, "Tipo de Pintura");
    Gerador.wCampo(tcInt, "J19", "tpVeic", 0, 2, 1, v.tpVeic, "Tipo de Veículo");
    Gerador.wCampo(tcInt, "J20", "espVeic", 0, 1, 1, v.espVeic, "Espécie de veículo");
    Gerador.wCampo(tcStr, "J21", "VIN", 0, 1, 1, v.VIN, "Condição do VIN");
    Gerador.wCampo(tcStr, "J22", "condVeic", 0, 1, 1, CondicaoVeiculoParaCodigo(v.condVeic),
                   "Condições do Veículo");
    Gerador.wCampo(tcStr, "J23", "cMod", 0, 6, 1, v.cMod, "Modelo do Veículo");
    if (de200) {
        Gerador.wCampo(tcStr, "J24", "cCorDENATRAN", 0, 2, 1, v.cCorDENATRAN,
                       "Código da Cor DENATRAN");
        Gerador.wCampo(tcInt, "J25", "lota", 1, 3, 1, v.lota, "Indicador de lotação");
        Gerador.wCampo(tcInt, "J26", "tpRest", 1, 1, 1, v.tpRest, "Restrição");
    }
    Gerador.wGrupo("/veicProd");
}

// Writes one med group per entry. Layout 4.00 swaps the lot fields nLote, qLote, dFab and dVal for
// cProdANVISA and xMotivoIsencao, and vPMC closes every group in both layouts.
void TNFeW::GerarMed(int i) {
    const TMedCollection &lista = NFe.Det[i].Prod.med;
    const bool de400 = aPartirDe(Versao(), 4.00);
    for (const auto &med : lista) {
        Gerador.wGrupo("med", "K01");
        if (de400) {
            Gerador.wCampo(tcStr, "K01a", "cProdANVISA", 6, 13, 1, med.cProdANVISA,
                           "Código de Produto da ANVISA");
            // Six characters is the shortest length the field allows. At that length only "ISENTO"
            // passes without an alert, while longer codes are not checked here.
            if (utf8Length(med.cProdANVISA) == 6 && med.cProdANVISA != "ISENTO")
                Gerador.wAlerta("K01a", "cProdANVISA", "Código de Produto da ANVISA",
                                "Valor inválido.");
            Gerador.wCampo(tcStr, "K01b", "xMotivoIsencao", 1, 255, 0, med.xMotivoIsencao,
                           "Motivo da isenção do registro na ANVISA");
        } else {
            Gerador.wCampo(tcStr, "K02", "nLote", 1, 20, 1, med.nLote,
                           "Número do Lote do medicamento");
            Gerador.wCampo(tcDe3, "K03", "qLote", 0, 11, 1, med.qLote,
                           "Quantidade de produto no Lote do medicamento");
            Gerador.wCampo(tcDat, "K04", "dFab", 10, 10, 1, Data(med.dFab), "Data de fabricação");
            Gerador.wCampo(tcDat, "K05", "dVal", 10, 10, 1, Data(med.dVal), "Data de validade");
        }
        Gerador.wCampo(tcDe2, "K06", "vPMC", 0, 15, 1, med.vPMC, "Preço Máximo ao Consumidor");
        Gerador.wGrupo("/med");
    }
    // From 4.00 an item may hold one med group, before that 500. Every group is still written, and
    // the excess only raises an alert.
    const int limite = de400 ? 1 : 500;
    if (lista.Count() > limite)
        Gerador.wAlerta("K01", "med", "Numero do item", MensagemMaximo(limite));
}

// Writes one arma group per entry, all four fields required; the 500 limit is checked after
// writing, as for med.
void TNFeW::GerarArma(int i) {
    const TArmaCollection &lista = NFe.Det[i].Prod.arma;
    for (const auto &arma : lista) {
        Gerador.wGrupo("arma", "L01");
        Gerador.wCampo(tcStr, "L02", "tpArma", 1, 1, 1, TipoArmaParaCodigo(arma.tpArma),
                       "Indicador do tipo de arma de fogo");
        Gerador.wCampo(tcStr, "L03", "nSerie", 1, 15, 1, arma.nSerie, "Número de série");
        Gerador.wCampo(tcStr, "L04", "nCano", 1, 15, 1, arma.nCano, "Numero de série do cano");
        Gerador.wCampo(tcStr, "L05", "descr", 1, 256, 1, arma.descr, "Descrição completa");
        Gerador.wGrupo("/arma");
    }
    if (lista.Count() > 500)
        Gerador.wAlerta("L01", "arma", "Numero do item", MensagemMaximo(500));
}

void TNFeW::GerarComb(int i) {
    const TComb &comb = NFe.Det[i].Prod.comb;
    // A cProdANP of zero or below means the item has no fuel group at all.
    if (comb.cProdANP <= 0)
        return;
    const double versao = Versao();
    const bool de400 = aPartirDe(versao, 4.00);

    Gerador.wGrupo("comb", "L01");
    Gerador.wCampo(tcInt, "L102", "cProdANP", 9, 9, 1, comb.cProdANP, "Código do produto ANP");
    // pMixGN exists only before 4.00. From 4.00, descANP and, for LPG, the blend fields take its
    // place.
    if (!de400)
        Gerador.wCampo(tcDe4, "L102a", "pMixGN", 0, 6, 0, comb.pMixGN, "Percentual de Gás Natural");
    if (de400) {
        Gerador.wCampo(tcStr, "LA03", "descANP", 2, 95, 1, comb.descANP,
                       "Descrição do produto conforme ANP");
        // The three percentages and vPart are written only for the LPG product code. Each
        // percentage passes through GerarPercentualGLP, so a value of 100 may be left out by the
        // generator.
        if (comb.cProdANP == kProdutoGLP) {
            GerarPercentualGLP(Gerador, "LA03a", "pGLP", comb.pGLP,
                               "Percentual do GLP derivado do petróleo no produto GLP");
            GerarPercentualGLP(Gerador, "LA03b", "pGNn", comb.pGNn,
                               "Percentual de Gás Natural Nacional – GLGNn para o produto GLP");
            GerarPercentualGLP(Gerador, "LA03c", "pGNi", comb.pGNi,
                               "Percentual de Gás Natural Importado – GLGNi para o produto GLP");
            Gerador.wCampo(tcDe2, "LA03d", "vPart", 1, 15, 1, comb.vPart, "Valor de partida");
        }
    }
    // CODIF and qTemp are omitted when blank or zero rather than written empty.
    if (!emBranco(comb.CODIF))
        Gerador.wCampo(tcEsp, "L103", "CODIF", 0, 21, 1, comb.CODIF,
                       "Código de autorização / registro do CODIF");
    if (!comb.qTemp.IsZero())
        Gerador.wCampo(tcDe4, "L104", "qTemp", 1, 16, 1, comb.qTemp,
                       "Quantidade de combustível faturada à temperatura ambiente.");

    // The old form applies only below 2.00, and only when algumAcimaDeZero holds for the eight
    // ICMS amounts. A pre-2.00 fuel with none of them set takes the newer form.
    const bool formaAntiga =
        abaixoDe(versao, 2.00) &&
        algumAcimaDeZero({comb.ICMS.vBCICMS, comb.ICMS.vICMS, comb.ICMS.vBCICMSST,
                          comb.ICMS.vICMSST, comb.ICMSInter.vBCICMSSTDest,
                          comb.ICMSInter.vICMSSTDest, comb.ICMSCons.vBCICMSSTCons,
                          comb.ICMSCons.vICMSSTCons});
    // Newer form, in order: UFCons directly inside comb with its check, CIDE, encerrante when a
    // nozzle number is set, pBio, and origComb when the list is not empty.
    if (!formaAntiga) {
        Gerador.wCampo(tcStr, "L120", "UFCons", 2, 2, 1, comb.UFcons, kDescricaoUFCons);
        if (!SiglaUFValida(comb.UFcons))
            Gerador.wAlerta("L120", "UFcons", kDescricaoUFCons, kInvalido);
        GerarCIDE(Gerador, comb.CIDE);
        if (comb.encerrante.nBico > 0)
            GerarEncerrante(Gerador, comb.encerrante);
        Gerador.wCampo(tcDe4, "LA17", "pBio", 1, 7, 0, comb.pBio,
                       "Percentual do índice de mistura do Biodiesel");
        if (!comb.origComb.Empty())
            GerarOrigComb(Gerador, comb.origComb);
    } else {
        // Old form: CIDE, then the ICMSComb, ICMSInter and ICMSCons subgroups. ICMSComb is always
        // written here; the other two are written only under their own checks.
        GerarCIDE(Gerador, comb.CIDE);
        GerarICMSComb(Gerador, comb.ICMS);
        GerarICMSInter(Gerador, comb.ICMSInter);
        GerarICMSCons(Gerador, comb.ICMSCons);
    }
    Gerador.wGrupo("/comb");
}

} // namespace orvo
