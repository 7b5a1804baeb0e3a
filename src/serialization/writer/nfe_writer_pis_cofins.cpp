// TNFeW: the PIS and COFINS groups of one item with their substitution
// groups PISST and COFINSST. The two contributions share one shape: a rate
// form (base and percentage) and a quantity form (quantity and amount per
// unit), chosen by the situation code or by which values are filled.

#include "serialization/writer/nfe_writer.h"
#include "serialization/writer/nfe_writer_internal.h"

namespace orvo {

using namespace nfew;

namespace {

// Tags, IDs and descriptions of one contribution (PIS or COFINS).
struct LayoutContribuicao {
    // kPIS and kCOFINS fill these members by position, so reordering them would silently misassign
    // those tables.
    const char *grupo; // "PIS"
    const char *idGrupo;
    const char *aliq; // subgroups and their IDs
    const char *idAliq;
    const char *qtde;
    const char *idQtde;
    const char *nt;
    const char *idNT;
    const char *outr;
    const char *idOutr;
    // Description of the alert raised when the Outr subgroup has both forms filled.
    const char *descricaoOutr; // alert of the mixed forms
    const char *idCST;
    const char *idVBC;
    const char *idAliquota;
    const char *idQBCProd;
    const char *idVAliqProd;
    const char *idValor;
    const char *tagAliquota; // "pPIS"
    const char *tagValor;    // "vPIS"
    const char *descricaoAliquota;
    const char *descricaoValor;
    // Text of that same alert.
    const char *mensagemMista;
};

// Tags, IDs and descriptions of one substitution group (PISST or COFINSST).
struct LayoutST {
    // Filled by position in kPISST and kCOFINSST, like LayoutContribuicao.
    const char *grupo;
    const char *idGrupo;
    // Description used by the alert when both forms are filled.
    const char *descricaoGrupo; // alert of the mixed forms
    const char *idVBC;
    const char *idAliquota;
    const char *idQBCProd;
    const char *idVAliqProd;
    const char *idValor;
    const char *idIndSoma;
    const char *tagAliquota;
    const char *tagValor;
    const char *tagIndSoma;
    const char *descricaoAliquota;
    const char *descricaoValor;
    const char *descricaoIndSoma;
    const char *mensagemMista;
};

// Each message is shared by a contribution layout and its substitution layout.
const char *const kMensagemMistaPIS = "As TAG <vBC> e <pPIS> não podem ser informadas em conjunto "
                                      "com as TAG <qBCProd> e <vAliqProd>";
const char *const kMensagemMistaCOFINS = "As TAG <vBC> e <pCOFINS> não podem ser informadas em "
                                         "conjunto com as TAG <qBCProd> e <vAliqProd>";

// For PIS the value ID Q09 follows the quantity IDs Q10 and Q11, because idValor is declared after
// idQBCProd and idVAliqProd.
const LayoutContribuicao kPIS = {
    "PIS",
    "Q01",
    "PISAliq",
    "Q02",
    "PISQtde",
    "Q03",
    "PISNT",
    "Q04",
    "PISOutr",
    "Q05",
    "Grupo PIS outras operações",
    "Q06",
    "Q07",
    "Q08",
    "Q10",
    "Q11",
    "Q09",
    "pPIS",
    "vPIS",
    "Alíquota do PIS (em percentual)",
    "Valor do PIS",
    kMensagemMistaPIS,
};

// For COFINS the IDs run in field order: S09 and S10 for the quantity form, S11 for the value.
const LayoutContribuicao kCOFINS = {
    "COFINS",
    "S01",
    "COFINSAliq",
    "S02",
    "COFINSQtde",
    "S03",
    "COFINSNT",
    "S04",
    "COFINSOutr",
    "S05",
    "Grupo COFINS outras operações",
    "S06",
    "S07",
    "S08",
    "S09",
    "S10",
    "S11",
    "pCOFINS",
    "vCOFINS",
    "Alíquota da COFINS (em percentual)",
    "Valor do COFINS",
    kMensagemMistaCOFINS,
};

// The substitution groups reuse the parent's percentage and value tags (pPIS, vPIS), with R-series
// IDs.
const LayoutST kPISST = {
    "PISST",
    "R01",
    "Grupo PIS Substituição Tributária",
    "R02",
    "R03",
    "R04",
    "R05",
    "R06",
    "R07",
    "pPIS",
    "vPIS",
    "indSomaPISST",
    "Alíquota do PIS (em percentual)",
    "Valor do PIS",
    "Indica se o valor do PIS ST compõe o valor total da NF-e",
    kMensagemMistaPIS,
};

const LayoutST kCOFINSST = {
    "COFINSST",
    "T01",
    "Grupo de COFINS Substituição Tributária",
    "T02",
    "T03",
    "T04",
    "T05",
    "T06",
    "T07",
    "pCOFINS",
    "vCOFINS",
    "indSomaCOFINSST",
    "Alíquota da COFINS (em percentual)",
    "Valor do COFINS",
    "Indica se o valor da COFINS ST compõe o valor total da NF-e",
    kMensagemMistaCOFINS,
};

// The situation of a contribution by the subgroup it selects.
enum class Subgrupo { Aliq, Qtde, NT, Outr };

// The values of one contribution, whatever its model class.
struct ValoresContribuicao {
    // Decides which single subgroup Contribuicao writes.
    Subgrupo subgrupo;
    // The situation already converted to its two-digit code text.
    std::string cst;
    Currency vBC;
    Currency aliquota;
    Currency valor;
    Currency qBCProd;
    Currency vAliqProd;
};

// Values of one substitution group. Members are in the order GerarPISST and GerarCOFINSST fill
// them by position, which differs from ValoresContribuicao.
struct ValoresST {
    Currency vBC;
    Currency aliquota;
    Currency qBCProd;
    Currency vAliqProd;
    Currency valor;
    std::string indSoma; // code; empty when the indicator is not informed
};

// Situations 01 and 02 are taxed by rate, 03 by quantity, 04 to 09 are not
// taxed and 49 onwards are the other operations. Both enumerations list the
// codes in ascending order.
template <typename CST> Subgrupo SubgrupoDe(CST cst, CST ultimoAliq, CST qtde, CST ultimoNT) {
    // The comparisons rely on the declared order of the enumerators. With ultimoAliq pis02, qtde
    // pis03 and ultimoNT pis09, pis07 returns NT and pis49 returns Outr.
    if (cst <= ultimoAliq)
        return Subgrupo::Aliq;
    if (cst == qtde)
        return Subgrupo::Qtde;
    if (cst <= ultimoNT)
        return Subgrupo::NT;
    return Subgrupo::Outr;
}

// Built as a temporary for each call. It holds the generator by reference together with the
// percentage format and length used for every rate field.
class EscritorContribuicao {
public:
    EscritorContribuicao(TGerador &gerador, TpcnTipoCampo percentual, int maxPercentual)
        : g_(gerador), percentual_(percentual), maxPercentual_(maxPercentual) {}

    // Writes the outer group, exactly one subgroup chosen by v.subgrupo, then the outer closing
    // tag. NT carries only the CST.
    void Contribuicao(const LayoutContribuicao &l, const ValoresContribuicao &v) {
        g_.wGrupo(l.grupo, l.idGrupo);
        switch (v.subgrupo) {
        case Subgrupo::Aliq:
            g_.wGrupo(l.aliq, l.idAliq);
            cst(l, v);
            formaAliquota(l, v);
            g_.wGrupo(std::string("/") + l.aliq);
            break;
        case Subgrupo::Qtde:
            g_.wGrupo(l.qtde, l.idQtde);
            cst(l, v);
            formaQuantidade(l, v);
            g_.wGrupo(std::string("/") + l.qtde);
            break;
        case Subgrupo::NT:
            g_.wGrupo(l.nt, l.idNT);
            cst(l, v);
            g_.wGrupo(std::string("/") + l.nt);
            break;
        case Subgrupo::Outr: {
            // In Outr the quantity form wins when both are filled, after the alert. When neither
            // is filled, the rate form is written with zeros.
            const bool porQuantidade = somaAcimaDeZero(v.vAliqProd, v.qBCProd);
            if (somaAcimaDeZero(v.aliquota, v.vBC) && porQuantidade)
                g_.wAlerta(l.idOutr, l.outr, l.descricaoOutr, l.mensagemMista);
            g_.wGrupo(l.outr, l.idOutr);
            cst(l, v);
            if (porQuantidade)
                formaQuantidade(l, v);
            else
                formaAliquota(l, v);
            g_.wGrupo(std::string("/") + l.outr);
            break;
        }
        }
        g_.wGrupo(std::string("/") + l.grupo);
    }

    // Zero, one or two groups: one in rate form when base or rate is filled,
    // then one in quantity form when quantity or amount per unit is filled.
    void SubstituicaoTributaria(const LayoutST &l, const ValoresST &v, bool comIndicador) {
        // Nothing is written when neither form is filled. Example: vBC 50 and pPIS 1.65 with
        // qBCProd 10 raises the alert and writes two PISST groups, each with its own value field.
        const bool porAliquota = somaAcimaDeZero(v.aliquota, v.vBC);
        const bool porQuantidade = somaAcimaDeZero(v.vAliqProd, v.qBCProd);
        if (porAliquota && porQuantidade)
            g_.wAlerta(l.idGrupo, l.grupo, l.descricaoGrupo, l.mensagemMista);
        if (porAliquota) {
            g_.wGrupo(l.grupo, l.idGrupo);
            Campo(g_, tcDe2, l.idVBC, "vBC", 1, 15, 1, v.vBC, "Valor da BC do ICMS");
            Campo(g_, percentual_, l.idAliquota, l.tagAliquota, 1, maxPercentual_, 1, v.aliquota,
                  l.descricaoAliquota);
            // fimST writes the value and the indicator, and closes the group opened just above.
            fimST(l, v, comIndicador);
        }
        if (porQuantidade) {
            g_.wGrupo(l.grupo, l.idGrupo);
            Campo(g_, tcDe4, l.idQBCProd, "qBCProd", 1, 16, 1, v.qBCProd, "BC da CIDE");
            Campo(g_, tcDe4, l.idVAliqProd, "vAliqProd", 1, 15, 1, v.vAliqProd,
                  "Valor da alíquota (em reais)");
            fimST(l, v, comIndicador);
        }
    }

private:
    void cst(const LayoutContribuicao &l, const ValoresContribuicao &v) {
        // The description keeps the trailing space, the same text the IPI CST uses.
        Campo(g_, tcStr, l.idCST, "CST", 2, 2, 1, v.cst, "Código da situação tributária ");
    }
    void formaAliquota(const LayoutContribuicao &l, const ValoresContribuicao &v) {
        Campo(g_, tcDe2, l.idVBC, "vBC", 1, 15, 1, v.vBC, "Valor da BC do ICMS");
        Campo(g_, percentual_, l.idAliquota, l.tagAliquota, 1, maxPercentual_, 1, v.aliquota,
              l.descricaoAliquota);
        Campo(g_, tcDe2, l.idValor, l.tagValor, 1, 15, 1, v.valor, l.descricaoValor);
    }
    void formaQuantidade(const LayoutContribuicao &l, const ValoresContribuicao &v) {
        Campo(g_, tcDe4, l.idQBCProd, "qBCProd", 1, 16, 1, v.qBCProd, "BC da CIDE");
        Campo(g_, tcDe4, l.idVAliqProd, "vAliqProd", 1, 15, 1, v.vAliqProd,
              "Valor da alíquota (em reais)");
        Campo(g_, tcDe2, l.idValor, l.tagValor, 1, 15, 1, v.valor, l.descricaoValor);
    }
    void fimST(const LayoutST &l, const ValoresST &v, bool comIndicador) {
        Campo(g_, tcDe2, l.idValor, l.tagValor, 1, 15, 1, v.valor, l.descricaoValor);
        // The indicator is written only when the caller allows it and a code was informed;
        // ispNenhum and iscNenhum map to the empty code.
        if (comIndicador && !v.indSoma.empty())
            Campo(g_, tcStr, l.idIndSoma, l.tagIndSoma, 1, 1, 1, v.indSoma, l.descricaoIndSoma);
        g_.wGrupo(std::string("/") + l.grupo);
    }

    // A reference, so the writer must not outlive the generator; each use here ends within one
    // statement.
    TGerador &g_;
    TpcnTipoCampo percentual_;
    int maxPercentual_;
};

// Uses IsZero, so a negative amount counts as filled here, whereas acimaDeZero treats it as empty.
bool todosZero(std::initializer_list<Currency> valores) {
    for (Currency v : valores)
        if (!v.IsZero())
            return false;
    return true;
}

} // namespace

void TNFeW::GerarPIS(int i) {
    using enum TpcnCstPis;
    const TPIS &pis = NFe.Det[i].Imposto.PIS;
    // Model 55 always writes PIS. Other models skip it only when the situation is not a kept one
    // and all five amounts are zero.
    if (NFe.Ide.modelo != 55) {
        // Situations 04 to 09, 49 and 99 are kept even with every amount at zero.
        const bool mantido =
            (pis.CST >= pis04 && pis.CST <= pis09) || pis.CST == pis49 || pis.CST == pis99;
        if (!mantido && todosZero({pis.vBC, pis.pPIS, pis.vPIS, pis.qBCProd, pis.vAliqProd}))
            return;
    }
    // pis02, pis03 and pis09 are the subgroup boundaries that SubgrupoDe compares against.
    const ValoresContribuicao v{SubgrupoDe(pis.CST, pis02, pis03, pis09),
                                CSTPISParaCodigo(pis.CST),
                                pis.vBC,
                                pis.pPIS,
                                pis.vPIS,
                                pis.qBCProd,
                                pis.vAliqProd};
    EscritorContribuicao(Gerador, FormatoValor4ou2, MaxPercentual()).Contribuicao(kPIS, v);
}

void TNFeW::GerarPISST(int i) {
    const TPISST &st = NFe.Det[i].Imposto.PISST;
    // Filled by position in ValoresST order: base, rate, quantity, amount per unit, value and
    // indicator.
    const ValoresST v{st.vBc,
                      st.pPis,
                      st.qBCProd,
                      st.vAliqProd,
                      st.vPIS,
                      st.indSomaPISST == TIndSomaPISST::ispNenhum
                          ? std::string()
                          : IndicadorSomaPISSTParaCodigo(st.indSomaPISST)};
    // The indicator is allowed only from layout 4.00; the group itself is written for every layout
    // and model.
    EscritorContribuicao(Gerador, FormatoValor4ou2, MaxPercentual())
        .SubstituicaoTributaria(kPISST, v, aPartirDe(Versao(), 4.00));
}

void TNFeW::GerarCOFINS(int i) {
    using enum TpcnCstCofins;
    const TCOFINS &cofins = NFe.Det[i].Imposto.COFINS;
    // Same rule as GerarPIS, using the COFINS situations.
    if (NFe.Ide.modelo != 55) {
        const bool mantido = (cofins.CST >= cof04 && cofins.CST <= cof09) || cofins.CST == cof49 ||
                             cofins.CST == cof99;
        if (!mantido && todosZero({cofins.vBC, cofins.pCOFINS, cofins.vCOFINS, cofins.qBCProd,
                                   cofins.vAliqProd}))
            return;
    }
    const ValoresContribuicao v{SubgrupoDe(cofins.CST, cof02, cof03, cof09),
                                CSTCOFINSParaCodigo(cofins.CST),
                                cofins.vBC,
                                cofins.pCOFINS,
                                cofins.vCOFINS,
                                cofins.qBCProd,
                                cofins.vAliqProd};
    EscritorContribuicao(Gerador, FormatoValor4ou2, MaxPercentual()).Contribuicao(kCOFINS, v);
}

void TNFeW::GerarCOFINSST(int i) {
    const TCOFINSST &st = NFe.Det[i].Imposto.COFINSST;
    // Mirrors GerarPISST with the COFINS fields and the COFINSST layout.
    const ValoresST v{st.vBC,
                      st.pCOFINS,
                      st.qBCProd,
                      st.vAliqProd,
                      st.vCOFINS,
                      st.indSomaCOFINSST == TIndSomaCOFINSST::iscNenhum
                          ? std::string()
                          : IndicadorSomaCOFINSSTParaCodigo(st.indSomaCOFINSST)};
    EscritorContribuicao(Gerador, FormatoValor4ou2, MaxPercentual())
        .SubstituicaoTributaria(kCOFINSST, v, aPartirDe(Versao(), 4.00));
}

} // namespace orvo
