// TNFeW: the specific-product groups inside prod: new vehicles (veicProd),
// medicines (med), weapons (arma) and fuel (comb) with its subgroups.

#include "model/validation/document_checks.h"
#include "platform/util/encoding.h"
#include "serialization/writer/nfe_writer.h"
#include "serialization/writer/nfe_writer_internal.h"

namespace orvo {

using namespace nfew;

namespace {

// Writes the product-specific subgroups of one item, NFe.Det[i].Prod, through the shared Gerador:
// each method opens a group, emits its fields through Campo and closes it, or returns without
// writing when its key field is blank or zero. Field names, lengths and presence change with
// Versao() at the 2.00 and 4.00 thresholds. List limits are checked after the loop, so excess
// entries are still written and only an alert is added. GerarComb builds the fuel group and calls
// the anonymous-namespace helpers, choosing between an older layout with the ICMS subgroups and a
// newer one with CIDE, encerrante, biodiesel and origin.
const std::string kInvalido(ERR_MSG_INVALIDO);
const char *const kDescricaoUFCons = "Sigla da UF de consumo";
// ANP code of liquefied petroleum gas, whose blend percentages are written.
constexpr int kProdutoGLP = 210203001;

// The group is skipped when none of the three values is above zero. Once any one is, all three are
// written as required, so the other two appear even when they are zero.
void GerarCIDE(TGerador &g, const TCIDE &cide) {
    if (!algumAcimaDeZero({cide.qBCProd, cide.vAliqProd, cide.vCIDE}))
        return;
    g.wGrupo("CIDE", "L105");
    Campo(g, tcDe4, "L106", "qBCProd", 1, 16, 1, cide.qBCProd, "BC da CIDE");
    Campo(g, tcDe4, "L107", "vAliqProd", 1, 15, 1, cide.vAliqProd, "Valor da alíquota (em reais)");
    Campo(g, tcDe2, "L108", "vCIDE", 1, 15, 1, cide.vCIDE, "Valor da CIDE");
    g.wGrupo("/CIDE");
}

// No presence check here; GerarComb calls it only when nBico is above zero. nBomba is the only
// field written with occurrence 0.
void GerarEncerrante(TGerador &g, const Tencerrante &e) {
    g.wGrupo("encerrante", "LA11");
    Campo(g, tcInt, "LA12", "nBico", 1, 3, 1, e.nBico, "Número de identificação do bico");
    Campo(g, tcInt, "LA13", "nBomba", 1, 3, 0, e.nBomba, "Número de identificação da bomba");
    Campo(g, tcInt, "LA14", "nTanque", 1, 3, 1, e.nTanque, "Número de identificação do tanque");
    Campo(g, tcDe3, "LA15", "vEncIni", 1, 15, 1, e.vEncIni,
          "Valor do Encerrante no início do abastecimento");
    Campo(g, tcDe3, "LA16", "vEncFin", 1, 15, 1, e.vEncFin,
          "Valor do Encerrante no final do abastecimento");
    g.wGrupo("/encerrante");
}

// Each entry becomes its own origComb group in list order. The count is checked only after the
// loop, so with 31 entries all 31 groups are written and a single alert follows.
void GerarOrigComb(TGerador &g, const TorigCombCollection &lista) {
    for (const auto &o : lista) {
        g.wGrupo("origComb", "LA18");
        Campo(g, tcStr, "LA19", "indImport", 1, 1, 1, IndicadorImportacaoParaCodigo(o.indImport),
              "indicador de importação");
        Campo(g, tcInt, "LA20", "cUFOrig", 2, 2, 1, o.cUFOrig, "Código IBGE da UF");
        Campo(g, tcDe4, "LA21", "pOrig", 1, 7, 1, o.pOrig, "Percentual originário para a UF");
        g.wGrupo("/origComb");
    }
    if (lista.Count() > 30)
        g.wAlerta("LA18", "origComb", "Numero do item", MensagemMaximo(30));
}

// Has no presence test of its own. The older comb layout calls it every time, so in that layout
// the group appears even when all four values are zero.
void GerarICMSComb(TGerador &g, const TICMSComb &icms) {
    g.wGrupo("ICMSComb", "L109");
    Campo(g, tcDe2, "L110", "vBCICMS", 1, 15, 1, icms.vBCICMS, "BC do ICMS");
    Campo(g, tcDe2, "L111", "vICMS", 1, 15, 1, icms.vICMS, "Valor do ICMS");
    Campo(g, tcDe2, "L112", "vBCICMSST", 1, 15, 1, icms.vBCICMSST, "BC do ICMS ST retido");
    Campo(g, tcDe2, "L113", "vICMSST", 1, 15, 1, icms.vICMSST,
          "Valor do ICMS Substituição Tributaria");
    g.wGrupo("/ICMSComb");
}

void GerarICMSInter(TGerador &g, const TICMSInter &inter) {
    if (!algumAcimaDeZero({inter.vBCICMSSTDest, inter.vICMSSTDest}))
        return;
    g.wGrupo("ICMSInter", "L114");
    Campo(g, tcDe2, "L115", "vBCICMSSTDest", 1, 15, 1, inter.vBCICMSSTDest,
          "BC do ICMS ST da UF de destino");
    Campo(g, tcDe2, "L116", "vICMSSTDest", 1, 15, 1, inter.vICMSSTDest,
          "Valor do ICMS Substituição Tributaria da UF de Destino");
    g.wGrupo("/ICMSInter");
}

// The group is omitted only when both values are zero or below and UFcons is blank. A UF alone is
// enough to emit it, and both values are then written as zero. The UF is written before it is
// checked, so an invalid sign still reaches the output, with an alert added.
void GerarICMSCons(TGerador &g, const TICMSCons &cons) {
    if (!algumAcimaDeZero({cons.vBCICMSSTCons, cons.vICMSSTCons}) && emBranco(cons.UFcons))
        return;
    g.wGrupo("ICMSCons", "L117");
    Campo(g, tcDe2, "L118", "vBCICMSSTCons", 1, 15, 1, cons.vBCICMSSTCons,
          "Valor do ICMS ST da UF de consumo");
    Campo(g, tcDe2, "L119", "vICMSSTCons", 1, 15, 1, cons.vICMSSTCons,
          "Valor do ICMS Substituição Tributaria da UF de Consumo");
    Campo(g, tcStr, "L120", "UFCons", 2, 2, 1, cons.UFcons, kDescricaoUFCons);
    if (!SiglaUFValida(cons.UFcons))
        g.wAlerta("L120", "UFcons", kDescricaoUFCons, kInvalido);
    g.wGrupo("/ICMSCons");
}

// A blend percentage of LPG: four decimals, or two when it is exactly 100
// (then optional, as a zero can no longer occur).
void GerarPercentualGLP(TGerador &g, const char *id, const char *tag, Currency valor,
                        const char *descricao) {
    // Exact comparison with Currency(100): a value of 100 is written with tcDe2 and occurrence 0.
    // Every other value, including 0 and 99.5, is written with tcDe4 and occurrence 1.
    if (valor == Currency(100))
        Campo(g, tcDe2, id, tag, 1, 7, 0, valor, descricao);
    else
        Campo(g, tcDe4, id, tag, 1, 7, 1, valor, descricao);
}

} // namespace

// A blank chassi means the item has no vehicle, and no veicProd group is written. de200 selects
// the tag names and bounds. Before 2.00 the tags are CM3 (exactly 4) and CMKG (exactly 9). From
// 2.00 they are cilin (1–4) and CMT (1–9), and J24–J26 are added at the end.
void TNFeW::GerarVeicProd(int i) {
    const TveicProd &v = NFe.Det[i].Prod.veicProd;
    if (emBranco(v.chassi))
        return;
    const bool de200 = aPartirDe(Versao(), 2.00);

    Gerador.wGrupo("veicProd", "J01");
    Campo(Gerador, tcStr, "J02", "tpOp", 1, 1, 1, TipoOperacaoVeiculoParaCodigo(v.tpOP),
          "Tipo da operação");
    Campo(Gerador, tcStr, "J03", "chassi", 17, 17, 1, v.chassi, "Número do chassi");
    Campo(Gerador, tcStr, "J04", "cCor", 1, 4, 1, v.cCor, "Cor do Veículo");
    Campo(Gerador, tcStr, "J05", "xCor", 1, 40, 1, v.xCor, "Descrição da Cor");
    Campo(Gerador, tcStr, "J06", "pot", 1, 4, 1, v.pot, "Potência Motor");
    // Both branches write the same member, v.Cilin; only the tag name and the length bounds
    // differ. The same holds for v.CMT at J13.
    if (de200)
        Campo(Gerador, tcStr, "J07", "cilin", 1, 4, 1, v.Cilin, "Cilindradas");
    else
        Campo(Gerador, tcStr, "J07", "CM3", 4, 4, 1, v.Cilin, "Cilindradas");
    Campo(Gerador, tcStr, "J08", "pesoL", 0, 9, 1, v.pesoL, "Peso Líquido (em kg)");
    Campo(Gerador, tcStr, "J09", "pesoB", 0, 9, 1, v.pesoB, "Peso Bruto (em kg)");
    Campo(Gerador, tcStr, "J10", "nSerie", 0, 9, 1, v.nSerie, "Número de série");
    Campo(Gerador, tcStr, "J11", "tpComb", 1, 2, 1, v.tpComb, "Tipo de combustível");
    Campo(Gerador, tcStr, "J12", "nMotor", 0, 21, 1, v.nMotor, "Número de Motor");
    if (de200)
        Campo(Gerador, tcStr, "J13", "CMT", 1, 9, 1, v.CMT, "Capacidade Máxima de Tração");
    else
        Campo(Gerador, tcStr, "J13", "CMKG", 9, 9, 1, v.CMT, "Capacidade Máxima de Tração");
    Campo(Gerador, tcStr, "J14", "dist", 0, 4, 1, v.dist, "Distância entre os eixos");
    Campo(Gerador, tcInt, "J16", "anoMod", 0, 4, 1, v.anoMod, "Ano do Modelo de Fabricação");
    Campo(Gerador, tcInt, "J17", "anoFab", 0, 4, 1, v.anoFab, "Ano de Fabricação");
    Campo(Gerador, tcStr, "J18", "tpPint", 0, 1, 1, v.tpPint, "Tipo de Pintura");
    Campo(Gerador, tcInt, "J19", "tpVeic", 0, 2, 1, v.tpVeic, "Tipo de Veículo");
    Campo(Gerador, tcInt, "J20", "espVeic", 0, 1, 1, v.espVeic, "Espécie de veículo");
    Campo(Gerador, tcStr, "J21", "VIN", 0, 1, 1, v.VIN, "Condição do VIN");
    Campo(Gerador, tcStr, "J22", "condVeic", 0, 1, 1, CondicaoVeiculoParaCodigo(v.condVeic),
          "Condições do Veículo");
    Campo(Gerador, tcStr, "J23", "cMod", 0, 6, 1, v.cMod, "Modelo do Veículo");
    if (de200) {
        Campo(Gerador, tcStr, "J24", "cCorDENATRAN", 0, 2, 1, v.cCorDENATRAN,
              "Código da Cor DENATRAN");
        Campo(Gerador, tcInt, "J25", "lota", 1, 3, 1, v.lota, "Indicador de lotação");
        Campo(Gerador, tcInt, "J26", "tpRest", 1, 1, 1, v.tpRest, "Restrição");
    }
    Gerador.wGrupo("/veicProd");
}

// Each entry produces a med group. From 4.00 the ANVISA code and the exemption reason take the
// place of lot number, quantity and dates. vPMC is written in both layouts.
void TNFeW::GerarMed(int i) {
    const TMedCollection &lista = NFe.Det[i].Prod.med;
    const bool de400 = aPartirDe(Versao(), 4.00);
    for (const auto &med : lista) {
        Gerador.wGrupo("med", "K01");
        if (de400) {
            Campo(Gerador, tcStr, "K01a", "cProdANVISA", 6, 13, 1, med.cProdANVISA,
                  "Código de Produto da ANVISA");
            // The 6–13 length bound accepts a six-character value. The code flags every
            // six-character value except "ISENTO", but the value is still written. utf8Length
            // counts characters rather than bytes, so accented text is measured by its visible
            // length.
            if (utf8Length(med.cProdANVISA) == 6 && med.cProdANVISA != "ISENTO")
                Gerador.wAlerta("K01a", "cProdANVISA", "Código de Produto da ANVISA",
                                "Valor inválido.");
            Campo(Gerador, tcStr, "K01b", "xMotivoIsencao", 1, 255, 0, med.xMotivoIsencao,
                  "Motivo da isenção do registro na ANVISA");
        } else {
            Campo(Gerador, tcStr, "K02", "nLote", 1, 20, 1, med.nLote,
                  "Número do Lote do medicamento");
            Campo(Gerador, tcDe3, "K03", "qLote", 0, 11, 1, med.qLote,
                  "Quantidade de produto no Lote do medicamento");
            Campo(Gerador, tcDat, "K04", "dFab", 10, 10, 1, Data(med.dFab), "Data de fabricação");
            Campo(Gerador, tcDat, "K05", "dVal", 10, 10, 1, Data(med.dVal), "Data de validade");
        }
        Campo(Gerador, tcDe2, "K06", "vPMC", 0, 15, 1, med.vPMC, "Preço Máximo ao Consumidor");
        Gerador.wGrupo("/med");
    }
    // The limit is 1 from 4.00 and 500 before it. For example, two entries under 4.00 write two
    // med groups and then one alert built from MensagemMaximo(1).
    const int limite = de400 ? 1 : 500;
    if (lista.Count() > limite)
        Gerador.wAlerta("K01", "med", "Numero do item", MensagemMaximo(limite));
}

void TNFeW::GerarArma(int i) {
    const TArmaCollection &lista = NFe.Det[i].Prod.arma;
    for (const auto &arma : lista) {
        Gerador.wGrupo("arma", "L01");
        Campo(Gerador, tcStr, "L02", "tpArma", 1, 1, 1, TipoArmaParaCodigo(arma.tpArma),
              "Indicador do tipo de arma de fogo");
        Campo(Gerador, tcStr, "L03", "nSerie", 1, 15, 1, arma.nSerie, "Número de série");
        Campo(Gerador, tcStr, "L04", "nCano", 1, 15, 1, arma.nCano, "Numero de série do cano");
        Campo(Gerador, tcStr, "L05", "descr", 1, 256, 1, arma.descr, "Descrição completa");
        Gerador.wGrupo("/arma");
    }
    // As with med, every weapon entry is written first; only an alert marks a list longer than
    // 500.
    if (lista.Count() > 500)
        Gerador.wAlerta("L01", "arma", "Numero do item", MensagemMaximo(500));
}

void TNFeW::GerarComb(int i) {
    const TComb &comb = NFe.Det[i].Prod.comb;
    // A cProdANP of zero or below means the item carries no fuel data, and no comb group is
    // written.
    if (comb.cProdANP <= 0)
        return;
    const double versao = Versao();
    const bool de400 = aPartirDe(versao, 4.00);

    Gerador.wGrupo("comb", "L01");
    Campo(Gerador, tcInt, "L102", "cProdANP", 9, 9, 1, comb.cProdANP, "Código do produto ANP");
    // pMixGN exists only before 4.00. From 4.00 descANP is required instead, and the LPG blend
    // fields follow only when the product code equals kProdutoGLP.
    if (!de400)
        Campo(Gerador, tcDe4, "L102a", "pMixGN", 0, 6, 0, comb.pMixGN, "Percentual de Gás Natural");
    if (de400) {
        Campo(Gerador, tcStr, "LA03", "descANP", 2, 95, 1, comb.descANP,
              "Descrição do produto conforme ANP");
        if (comb.cProdANP == kProdutoGLP) {
            GerarPercentualGLP(Gerador, "LA03a", "pGLP", comb.pGLP,
                               "Percentual do GLP derivado do petróleo no produto GLP");
            GerarPercentualGLP(Gerador, "LA03b", "pGNn", comb.pGNn,
                               "Percentual de Gás Natural Nacional – GLGNn para o produto GLP");
            GerarPercentualGLP(Gerador, "LA03c", "pGNi", comb.pGNi,
                               "Percentual de Gás Natural Importado – GLGNi para o produto GLP");
            Campo(Gerador, tcDe2, "LA03d", "vPart", 1, 15, 1, comb.vPart, "Valor de partida");
        }
    }
    // CODIF is written only when it is non-blank, and qTemp only when it is non-zero. A zero qTemp
    // is therefore absent rather than written as 0.
    if (!emBranco(comb.CODIF))
        Campo(Gerador, tcEsp, "L103", "CODIF", 0, 21, 1, comb.CODIF,
              "Código de autorização / registro do CODIF");
    if (!comb.qTemp.IsZero())
        Campo(Gerador, tcDe4, "L104", "qTemp", 1, 16, 1, comb.qTemp,
              "Quantidade de combustível faturada à temperatura ambiente.");

    // formaAntiga is true only for versions below 2.00 where at least one of the eight ICMS values
    // is above zero. A pre-2.00 item with all eight at zero takes the newer branch and gets
    // UFCons, CIDE, encerrante, pBio and origComb.
    const bool formaAntiga =
        abaixoDe(versao, 2.00) &&
        algumAcimaDeZero({comb.ICMS.vBCICMS, comb.ICMS.vICMS, comb.ICMS.vBCICMSST,
                          comb.ICMS.vICMSST, comb.ICMSInter.vBCICMSSTDest,
                          comb.ICMSInter.vICMSSTDest, comb.ICMSCons.vBCICMSSTCons,
                          comb.ICMSCons.vICMSSTCons});
    if (!formaAntiga) {
        // In the newer layout UFCons is a required field written directly inside comb. It is
        // written before it is checked, so an invalid sign is emitted together with an alert.
        Campo(Gerador, tcStr, "L120", "UFCons", 2, 2, 1, comb.UFcons, kDescricaoUFCons);
        if (!SiglaUFValida(comb.UFcons))
            Gerador.wAlerta("L120", "UFcons", kDescricaoUFCons, kInvalido);
        GerarCIDE(Gerador, comb.CIDE);
        if (comb.encerrante.nBico > 0)
            GerarEncerrante(Gerador, comb.encerrante);
        // pBio has occurrence 0. origComb is written only for a non-empty list, and its 30-entry
        // limit is checked inside GerarOrigComb.
        Campo(Gerador, tcDe4, "LA17", "pBio", 1, 7, 0, comb.pBio,
              "Percentual do índice de mistura do Biodiesel");
        if (!comb.origComb.Empty())
            GerarOrigComb(Gerador, comb.origComb);
    } else {
        // In the older layout the order is CIDE, ICMSComb (always present), then ICMSInter and
        // ICMSCons (each only when it has data). UFCons is written inside ICMSCons there and not
        // directly in comb.
        GerarCIDE(Gerador, comb.CIDE);
        GerarICMSComb(Gerador, comb.ICMS);
        GerarICMSInter(Gerador, comb.ICMSInter);
        GerarICMSCons(Gerador, comb.ICMSCons);
    }
    Gerador.wGrupo("/comb");
}

} // namespace orvo
