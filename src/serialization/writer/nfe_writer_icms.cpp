// TNFeW: the ICMS group of a goods item. Exactly one variant element is
// written, chosen from the item's CST or CSOSN and the issuer's tax regime.

#include "platform/util/strings.h"
#include "serialization/writer/nfe_writer.h"
#include "serialization/writer/nfe_writer_internal.h"

#include <string_view>

namespace orvo {

using namespace nfew;

namespace {

const std::string kInvalido(ERR_MSG_INVALIDO);
const char *const kDescricaoCST = "Código da situação tributária ";
const char *const kDescricaoCSOSN = "Código de Situação da Operação – Simples Nacional";

// How a field of the catalogue is formatted.
enum class Forma {
    Codigo,     // code text, tcStr
    Valor2,     // money, tcDe2
    Percentual, // the writer's percentage kind (tcDe4 from 3.10, else tcDe2)
    Valor4,     // tcDe4
};

// In every catalogue entry exactly one source is set. Code fields have texto and no valor, and all
// other kinds have valor, which is how escrever picks the wCampo overload.
struct CampoICMS {
    std::string_view tag;
    Forma forma;
    int min;
    int max; // for Percentual the maximum comes from the writer
    const char *descricao;
    Currency TICMS::*valor = nullptr;              // numeric fields
    std::string (*texto)(const TICMS &) = nullptr; // code fields
};

// These functions turn the item's enumerations into their code text. UFST and cBenefRBC are
// already text and pass through unchanged.
std::string textoOrig(const TICMS &i) {
    return OrigemMercadoriaParaCodigo(i.orig);
}
std::string textoCST(const TICMS &i) {
    return CSTICMSParaCodigo(i.CST);
}
std::string textoCSOSN(const TICMS &i) {
    return CSOSNParaCodigo(i.CSOSN);
}
std::string textoModBC(const TICMS &i) {
    return DeterminacaoBaseICMSParaCodigo(i.modBC);
}
std::string textoModBCST(const TICMS &i) {
    return DeterminacaoBaseICMSSTParaCodigo(i.modBCST);
}
std::string textoUFST(const TICMS &i) {
    return i.UFST;
}
std::string textoMotDesICMS(const TICMS &i) {
    return MotivoDesoneracaoICMSParaCodigo(i.motDesICMS);
}
std::string textoIndDeduzDeson(const TICMS &i) {
    return IndicadorExParaCodigo(i.indDeduzDeson);
}
std::string textoMotDesICMSST(const TICMS &i) {
    return MotivoDesoneracaoICMSParaCodigo(i.motDesICMSST);
}
std::string textoCBenefRBC(const TICMS &i) {
    return i.cBenefRBC;
}
std::string textoMotRedAdRem(const TICMS &i) {
    return MotivoReducaoAdRemParaCodigo(i.motRedAdRem);
}

using F = Forma;
using T = TICMS;

// Every field the variants write: kind, size, source and description.
const CampoICMS kCatalogo[] = {
    {"orig", F::Codigo, 1, 1, "Origem da mercadoria", nullptr, textoOrig},
    {"CST", F::Codigo, 2, 2, kDescricaoCST, nullptr, textoCST},
    {"CSOSN", F::Codigo, 3, 3, kDescricaoCSOSN, nullptr, textoCSOSN},
    {"modBC", F::Codigo, 1, 1, "Modalidade de determinação da BC do ICMS", nullptr, textoModBC},
    {"vBC", F::Valor2, 1, 15, "Valor da BC do ICMS", &T::vBC},
    {"pRedBC", F::Percentual, 1, 0, "Percentual da Redução de BC", &T::pRedBC},
    {"pICMS", F::Percentual, 1, 0, "Alíquota do imposto", &T::pICMS},
    {"vICMS", F::Valor2, 1, 15, "Valor do ICMS", &T::vICMS},
    {"vBCFCP", F::Valor2, 1, 15, "Valor da Base de Cálculo do FCP", &T::vBCFCP},
    {"pFCP", F::Percentual, 1, 0, "Percentual do ICMS relativo ao Fundo de Combate à Pobreza (FCP)",
     &T::pFCP},
    {"vFCP", F::Valor2, 1, 15, "Valor do ICMS relativo ao Fundo de Combate à Pobreza (FCP)",
     &T::vFCP},
    {"modBCST", F::Codigo, 1, 1, "Modalidade de determinação da BC do ICMS ST", nullptr,
     textoModBCST},
    {"pMVAST", F::Percentual, 1, 0, "Percentual da margem de valor Adicionado do ICMS ST",
     &T::pMVAST},
    {"pRedBCST", F::Percentual, 1, 0, "Percentual da Redução de BC do ICMS ST", &T::pRedBCST},
    {"vBCST", F::Valor2, 1, 15, "Valor da BC do ICMS ST", &T::vBCST},
    {"pICMSST", F::Percentual, 1, 0, "Alíquota do imposto do ICMS ST", &T::pICMSST},
    {"vICMSST", F::Valor2, 1, 15, "Valor do ICMS Substituição Tributaria", &T::vICMSST},
    {"vBCFCPST", F::Valor2, 1, 15, "Valor da Base de Cálculo do FCP por Substituição Tributária",
     &T::vBCFCPST},
    {"pFCPST", F::Percentual, 1, 0, "Percentual do FCP retido por Substituição Tributária",
     &T::pFCPST},
    {"vFCPST", F::Valor2, 1, 15, "Valor do FCP retido por Substituição Tributária", &T::vFCPST},
    {"pBCOp", F::Percentual, 1, 0, "Percentual da BC operação própria", &T::pBCOp},
    {"UFST", F::Codigo, 2, 2, "UF para qual é devido o ICMS ST", nullptr, textoUFST},
    {"vICMSDeson", F::Valor2, 1, 15, "Valor do ICMS Desoneração", &T::vICMSDeson},
    {"motDesICMS", F::Codigo, 1, 2, "Motivo da desoneração do ICMS", nullptr, textoMotDesICMS},
    {"indDeduzDeson", F::Codigo, 1, 1, "", nullptr, textoIndDeduzDeson},
    {"vICMSSTDeson", F::Valor2, 1, 15, "Valor do ICMS- ST desonerado", &T::vICMSSTDeson},
    {"motDesICMSST", F::Codigo, 1, 2, "Motivo da desoneração do ICMS- ST", nullptr,
     textoMotDesICMSST},
    {"cBenefRBC", F::Codigo, 8, 10,
     "Código de Benefício Fiscal na UF aplicado ao item quando houver RBC.", nullptr,
     textoCBenefRBC},
    {"vICMSOp", F::Valor2, 1, 15, "Valor do ICMS", &T::vICMSOp},
    {"pDif", F::Percentual, 1, 0, "Percentual do diferimento", &T::pDif},
    {"vICMSDif", F::Valor2, 1, 15, "Valor do ICMS", &T::vICMSDif},
    {"pFCPDif", F::Percentual, 1, 0,
     "Percentual do diferimento do ICMS relativo ao Fundo de Combate à Pobreza (FCP)", &T::pFCPDif},
    {"vFCPDif", F::Valor2, 1, 15,
     "Valor do ICMS relativo ao Fundo de Combate à Pobreza (FCP) diferido", &T::vFCPDif},
    {"vFCPEfet", F::Valor2, 1, 15,
     "Valor efetivo do ICMS relativo ao Fundo de Combate à Pobreza (FCP)", &T::vFCPEfet},
    {"vBCSTRet", F::Valor2, 1, 15, "Valor da BC do ICMS ST Retido", &T::vBCSTRet},
    {"pST", F::Percentual, 1, 0, "Alíquota suportada pelo Consumidor Final", &T::pST},
    {"vICMSSubstituto", F::Valor2, 1, 15, "Valor do ICMS Substituto", &T::vICMSSubstituto},
    {"vICMSSTRet", F::Valor2, 1, 15, "Valor do ICMS Substituição Tributaria Retido",
     &T::vICMSSTRet},
    {"vBCFCPSTRet", F::Valor2, 1, 15, "Valor da Base de Cálculo do FCP por Substituição Tributária",
     &T::vBCFCPSTRet},
    {"pFCPSTRet", F::Percentual, 1, 0,
     "Percentual do FCP retido anteriormente por Substituição Tributária", &T::pFCPSTRet},
    {"vFCPSTRet", F::Valor2, 1, 15, "Valor do FCP retido por Substituição Tributária",
     &T::vFCPSTRet},
    {"pRedBCEfet", F::Percentual, 1, 0, "Percentual de redução da base de cálculo efetiva",
     &T::pRedBCEfet},
    {"vBCEfet", F::Valor2, 1, 15, "Valor da base de cálculo efetiva", &T::vBCEfet},
    {"pICMSEfet", F::Percentual, 1, 0, "Alíquota do ICMS efetiva", &T::pICMSEfet},
    {"vICMSEfet", F::Valor2, 1, 15, "Valor do ICMS efetivo", &T::vICMSEfet},
    {"vBCSTDest", F::Valor2, 1, 15, "BC do ICMS ST da UF de destino", &T::vBCSTDest},
    {"vICMSSTDest", F::Valor2, 1, 15, "Valor do ICMS Substituição Tributaria da UF de Destino",
     &T::vICMSSTDest},
    {"pCredSN", F::Percentual, 1, 0, "Alíquota aplicável de cálculo do crédito (Simples Nacional).",
     &T::pCredSN},
    {"vCredICMSSN", F::Valor2, 1, 15,
     "Valor crédito do ICMS que pode ser aproveitado nos termos do art. 23 da LC 123 (Simples "
     "Nacional)",
     &T::vCredICMSSN},
    {"qBCMono", F::Valor4, 1, 15, "Quantidade tributada", &T::qBCMono},
    {"adRemICMS", F::Valor4, 1, 5, "Alíquota ad rem do imposto", &T::adRemICMS},
    {"vICMSMono", F::Valor2, 1, 15, "Valor do ICMS próprio", &T::vICMSMono},
    {"qBCMonoReten", F::Valor4, 1, 15, "Quantidade tributada sujeita a retenção", &T::qBCMonoReten},
    {"adRemICMSReten", F::Valor4, 1, 5, "Alíquota ad rem do imposto com retenção ",
     &T::adRemICMSReten},
    {"vICMSMonoReten", F::Valor2, 1, 15, "Valor do ICMS com retenção", &T::vICMSMonoReten},
    {"pRedAdRem", F::Valor2, 1, 5, "Percentual de redução do valor da alíquota adrem do ICMS",
     &T::pRedAdRem},
    {"motRedAdRem", F::Codigo, 1, 1, "Motivo da redução do adrem", nullptr, textoMotRedAdRem},
    {"vICMSMonoOp", F::Valor2, 1, 15, "Valor do ICMS da operação", &T::vICMSMonoOp},
    {"vICMSMonoDif", F::Valor2, 1, 15, "Valor do ICMS diferido", &T::vICMSMonoDif},
    {"qBCMonoRet", F::Valor4, 1, 15, "Quantidade tributada retida anteriormente", &T::qBCMonoRet},
    {"adRemICMSRet", F::Valor4, 1, 5, "Alíquota ad rem do imposto retido anteriormente",
     &T::adRemICMSRet},
    {"vICMSMonoRet", F::Valor2, 1, 15, "Valor do ICMS retido anteriormente", &T::vICMSMonoRet},
};

// This is a linear search by tag name. An unknown tag throws instead of raising an alert, and
// nothing in this file catches it, so a misspelt tag stops the write.
const CampoICMS &Catalogo(std::string_view tag) {
    for (const auto &c : kCatalogo)
        if (c.tag == tag)
            return c;
    throw Exception("Campo do grupo ICMS desconhecido: " + std::string(tag));
}

// Writes the fields of one ICMS variant from the catalogue.
class EscritorICMS {
public:
    EscritorICMS(TGerador &gerador, const TICMS &icms, TpcnTipoCampo percentual, int maxPercentual)
        : g_(gerador), icms_(icms), percentual_(percentual), maxPercentual_(maxPercentual) {}

    // Kind and minimum come from the catalogue, and so does the maximum except for percentages.
    // For example, "pICMS" at 3.10 is written as tcDe4 with a maximum of 7, and at 3.00 as tcDe2
    // with a maximum of 5.
    void operator()(const char *id, std::string_view tag, int occ) {
        const CampoICMS &c = Catalogo(tag);
        escrever(id, c, occ, tipo(c), c.min, maxDe(c), c.descricao);
    }
    // With a kind and size of its own (a few variants differ from the catalogue).
    void comTipo(const char *id, std::string_view tag, int occ, TpcnTipoCampo tipo, int min,
                 int max) {
        // The given kind and sizes override the catalogue even for percentages. Part10's pRedBC is
        // therefore tcDe2 with a maximum of 5 in every version.
        const CampoICMS &c = Catalogo(tag);
        escrever(id, c, occ, tipo, min, max, c.descricao);
    }
    // With a description of its own.
    void comDescricao(const char *id, std::string_view tag, int occ, const char *descricao) {
        // Only the description changes; kind and sizes follow the catalogue as in operator().
        const CampoICMS &c = Catalogo(tag);
        escrever(id, c, occ, tipo(c), c.min, maxDe(c), descricao);
    }

private:
    // The final tcStr is reached only by a forma value outside the four enumerators.
    TpcnTipoCampo tipo(const CampoICMS &c) const {
        switch (c.forma) {
        case Forma::Codigo:
            return tcStr;
        case Forma::Valor2:
            return tcDe2;
        case Forma::Percentual:
            return percentual_;
        case Forma::Valor4:
            return tcDe4;
        }
        return tcStr;
    }
    int maxDe(const CampoICMS &c) const {
        return c.forma == Forma::Percentual ? maxPercentual_ : c.max;
    }
    void escrever(const char *id, const CampoICMS &c, int occ, TpcnTipoCampo tipo, int min, int max,
                  const char *descricao) {
        // Code fields are written through their text function. Numeric fields are read from the
        // item through the member pointer and sent to the numeric overload.
        if (c.texto)
            g_.wCampo(tipo, id, c.tag, min, max, occ, c.texto(icms_), descricao);
        else
            g_.wCampo(tipo, id, c.tag, min, max, occ, icms_.*(c.valor), descricao, false);
    }

    // References, not copies. The writer must not outlive the TGerador and TICMS it was built
    // with; in GerarICMS both outlive the call.
    TGerador &g_;
    const TICMS &icms_;
    TpcnTipoCampo percentual_;
    int maxPercentual_;
};

// fgtNunca, and any value not listed, gives false. For example, fgtSomenteProducao in homologation
// gives false.
bool forcarPorAmbiente(TForcarGeracaoTag opcao, TpcnTipoAmbiente ambiente) {
    switch (opcao) {
    case TForcarGeracaoTag::fgtSempre:
        return true;
    case TForcarGeracaoTag::fgtSomenteProducao:
        return ambiente == TpcnTipoAmbiente::taProducao;
    case TForcarGeracaoTag::fgtSomenteHomologacao:
        return ambiente == TpcnTipoAmbiente::taHomologacao;
    case TForcarGeracaoTag::fgtNunca:
        break;
    }
    return false;
}

// Suffix of the CST variant element ("00", "40", "Part", "ST"...); empty for
// a CST without a variant.
std::string SufixoGrupoICMS(TpcnCSTIcms cst, double versao) {
    using enum TpcnCSTIcms;
    // Several CSTs share an element. 40, 41 and 50 all give ICMS40, and Part10 and Part90 give
    // ICMSPart. Rep60 gives ICMS60 below 4.00 and ICMSST from 4.00. Any CST not listed returns an
    // empty suffix.
    switch (cst) {
    case cst00:
        return "00";
    case cst10:
        return "10";
    case cst20:
        return "20";
    case cst30:
        return "30";
    case cst40:
    case cst41:
    case cst50:
        return "40";
    case cst51:
        return "51";
    case cst60:
        return "60";
    case cst70:
        return "70";
    case cst80:
        return "80";
    case cst81:
        return "81";
    case cst90:
        return "90";
    case cstPart10:
    case cstPart90:
        return "Part";
    case cstRep41:
        return "ST";
    case cstRep60:
        return abaixoDe(versao, 4.00) ? "60" : "ST";
    default:
        return "";
    }
}

// What the variants of one item's ICMS group share while it is written: the
// item, the layout version, the forced tags and the field writer.
struct ContextoICMS {
    // Built fresh for each item by GerarICMS. Its members are references and flags computed once,
    // so every variant sees the same version gates and forced-tag choices.
    TGerador &gerador;
    const TICMS &icms;
    double versao;
    bool de310;
    bool de400;
    bool f938;
    bool f906;
    EscritorICMS &campo;

    // Written only from 4.00, and only when at least one of the three values is above zero. The
    // occurrence applies to all three; CST 90 passes 0 so they become optional.
    void blocoFCPST(int occ) const {
        if (de400 && algumAcimaDeZero({icms.vBCFCPST, icms.pFCPST, icms.vFCPST})) {
            campo("N23a", "vBCFCPST", occ);
            campo("N23b", "pFCPST", occ);
            campo("N23d", "vFCPST", occ);
        }
    }
    // pMVAST and pRedBCST are optional; the other four are required and are written even when
    // zero.
    void blocoST() const {
        campo("N18", "modBCST", 1);
        campo("N19", "pMVAST", 0);
        campo("N20", "pRedBCST", 0);
        campo("N21", "vBCST", 1);
        campo("N22", "pICMSST", 1);
        campo("N23", "vICMSST", 1);
    }
    // The caller chooses the version gate: 3.10 for CST 20, 30 and 90, and 3.00 for CST 70.
    // indDeduzDeson is added only from 4.00.
    void blocoDeson(bool aPartirDaVersao) const {
        if (aPartirDaVersao && acimaDeZero(icms.vICMSDeson)) {
            campo("N27a", "vICMSDeson", 1);
            campo("N28", "motDesICMS", 1);
            if (de400)
                campo("N28b", "indDeduzDeson", 0);
        }
    }
    void blocoEfetivo() const {
        campo("N34", "pRedBCEfet", 1);
        campo("N35", "vBCEfet", 1);
        campo("N36", "pICMSEfet", 1);
        campo("N37", "vICMSEfet", 1);
    }
    bool temEfetivo() const {
        return algumAcimaDeZero({icms.pRedBCEfet, icms.vBCEfet, icms.pICMSEfet, icms.vICMSEfet});
    }
    // ICMS withheld earlier by substitution (CST 60, CSOSN 500): the two
    // groups give pST and vBCFCPSTRet field IDs of their own.
    void blocoRetido(const char *idPST, const char *idBCFCPSTRet) const {
        // A forced 938 writes the retained fields even when all are zero, and it also makes
        // vICMSSubstituto required. For example, all zeros with f938 at 4.00 write vBCSTRet, pST,
        // vICMSSubstituto and vICMSSTRet as zeros.
        if (algumAcimaDeZero({icms.vBCSTRet, icms.pST, icms.vICMSSubstituto, icms.vICMSSTRet}) ||
            f938) {
            campo("N26", "vBCSTRet", 1);
            if (de400) {
                campo(idPST, "pST", 1);
                campo("N26b", "vICMSSubstituto", f938 ? 1 : 0);
            }
            campo("N27", "vICMSSTRet", 1);
        }
        if (de400 && algumAcimaDeZero({icms.vBCFCPSTRet, icms.pFCPSTRet, icms.vFCPSTRet})) {
            campo(idBCFCPSTRet, "vBCFCPSTRet", 1);
            campo("N27b", "pFCPSTRet", 1);
            campo("N27d", "vFCPSTRet", 1);
        }
        // From 4.00, the effective group is written when any effective value is above zero or when
        // 906 is forced.
        if (de400 && (temEfetivo() || f906))
            blocoEfetivo();
    }

    // Single-phase fuel variants (CST 02, 15, 53 and 61), whatever the tax regime.
    void monofasico() const {
        using enum TpcnCSTIcms;
        // The element name is "ICMS" followed by the CST's code text, and its ID is "N" followed
        // by the CST's ID suffix.
        const std::string grupo = concat({"ICMS", CSTICMSParaCodigo(icms.CST)});
        gerador.wGrupo(grupo, concat({"N", CSTICMSParaSufixoId(icms.CST)}));
        campo("N11", "orig", 1);
        campo("N12", "CST", 1);
        switch (icms.CST) {
        case cst02:
            campo("N15", "qBCMono", 1);
            campo("N15", "adRemICMS", 1);
            campo("N17", "vICMSMono", 1);
            break;
        case cst15:
            campo("N15", "qBCMono", 1);
            campo("N15", "adRemICMS", 1);
            campo("N17", "vICMSMono", 1);
            campo("N15", "qBCMonoReten", 1);
            campo("N15", "adRemICMSReten", 1);
            campo("N17", "vICMSMonoReten", 1);
            // The reduction percentage and its motive are written as a pair, only for a non-zero
            // pRedAdRem.
            if (!icms.pRedAdRem.IsZero()) {
                campo("N17", "pRedAdRem", 1);
                campo("N33b", "motRedAdRem", 1);
            }
            break;
        case cst53:
            // Only qBCMono is required here. pDif is written with four decimals and up to 15
            // digits, not the percentage kind.
            campo("N15", "qBCMono", 1);
            campo("N15", "adRemICMS", 0);
            campo("N17", "vICMSMonoOp", 0);
            campo.comTipo("N17", "pDif", 0, tcDe4, 1, 15);
            campo("N17", "vICMSMonoDif", 0);
            campo("N17", "vICMSMono", 0);
            break;
        default: // cst61
            campo("N15", "qBCMonoRet", 1);
            campo("N15", "adRemICMSRet", 1);
            campo("N17", "vICMSMonoRet", 1);
            break;
        }
        gerador.wGrupo("/" + grupo);
    }

    // Regime normal (and Simples Nacional over the revenue limit): by CST.
    void regimeNormal() const {
        using enum TpcnCSTIcms;
        // With an empty suffix the element is the bare "ICMS" with ID "N". The CST's ID suffix is
        // requested only when a variant exists.
        const std::string sufixo = SufixoGrupoICMS(icms.CST, versao);
        const std::string grupo = "ICMS" + sufixo;
        gerador.wGrupo(
            grupo, concat({"N", sufixo.empty() ? std::string() : CSTICMSParaSufixoId(icms.CST)}));
        campo("N11", "orig", 1);
        campo("N12", "CST", 1);

        switch (icms.CST) {
        case cst00:
            campo("N13", "modBC", 1);
            campo("N15", "vBC", 1);
            campo("N16", "pICMS", 1);
            campo("N17", "vICMS", 1);
            if (de400 && algumAcimaDeZero({icms.pFCP, icms.vFCP})) {
                campo("N17b", "pFCP", 1);
                campo("N17c", "vFCP", 1);
            }
            break;

        case cst10:
        case cstPart10: {
            // Part10 adds pRedBC and the pBCOp/UFST pair. It leaves out the item's own FCP and the
            // ST desoneration that plain CST 10 writes from 4.00.
            const bool part = icms.CST == cstPart10;
            campo("N13", "modBC", 1);
            campo("N15", "vBC", 1);
            if (part)
                campo.comTipo("N14", "pRedBC", 0, tcDe2, 1, 5);
            campo("N16", "pICMS", 1);
            campo("N17", "vICMS", 1);
            if (!part && de400 && algumAcimaDeZero({icms.vBCFCP, icms.pFCP, icms.vFCP})) {
                campo("N17a", "vBCFCP", 1);
                campo("N17b", "pFCP", 1);
                campo("N17c", "vFCP", 1);
            }
            blocoST();
            blocoFCPST(1);
            // pBCOp and UFST are written together whenever either one is present, with pBCOp
            // first.
            if (part && (!icms.UFST.empty() || !icms.pBCOp.IsZero())) {
                campo("N25", "pBCOp", 1);
                campo("N24", "UFST", 1);
            }
            if (!part && de400 && acimaDeZero(icms.vICMSSTDeson)) {
                campo("N33a", "vICMSSTDeson", 1);
                campo("N33b", "motDesICMSST", 1);
            }
            break;
        }

        case cst20:
            campo("N13", "modBC", 1);
            campo("N14", "pRedBC", 1);
            campo("N15", "vBC", 1);
            campo("N16", "pICMS", 1);
            campo("N17", "vICMS", 1);
            if (de400 && algumAcimaDeZero({icms.vBCFCP, icms.pFCP, icms.vFCP})) {
                campo("N17a", "vBCFCP", 1);
                campo("N17b", "pFCP", 1);
                campo("N17c", "vFCP", 1);
            }
            blocoDeson(de310);
            break;

        case cst30:
            blocoST();
            blocoFCPST(1);
            blocoDeson(de310);
            break;

        case cst40:
        case cst41:
        case cst50:
            // From 3.10 the desoneration uses IDs N13a to N13c. Below 3.10, vICMS is optional, and
            // motDesICMS, one character at most, follows only when vICMS is above zero.
            if (de310) {
                if (acimaDeZero(icms.vICMSDeson)) {
                    campo("N13a", "vICMSDeson", 1);
                    campo("N13b", "motDesICMS", 1);
                    if (de400)
                        campo("N13c", "indDeduzDeson", 0);
                }
            } else {
                campo("N17", "vICMS", 0);
                if (acimaDeZero(icms.vICMS))
                    campo.comTipo("N28", "motDesICMS", 0, tcStr, 1, 1);
            }
            break;

        case cst51:
            // modBC is left out when it is dbiNenhum. The deferral fields that follow are always
            // required.
            if (icms.modBC != TpcnDeterminacaoBaseIcms::dbiNenhum)
                campo("N13", "modBC", 1);
            campo("N14", "pRedBC", 1);
            campo("N14a", "cBenefRBC", 0);
            campo("N15", "vBC", 1);
            campo("N16", "pICMS", 1);
            campo("N16a", "vICMSOp", 1);
            campo("N16b", "pDif", 1);
            campo("N16c", "vICMSDif", 1);
            campo("N17", "vICMS", 1);
            if (de400 && algumAcimaDeZero({icms.vBCFCP, icms.pFCP, icms.vFCP})) {
                campo("N17a", "vBCFCP", 1);
                campo("N17b", "pFCP", 1);
                campo("N17c", "vFCP", 1);
            }
            // The deferred-FCP trio is written from 4.00 when any of its values is above zero;
            // vFCPEfet stays optional within it.
            if (de400 && algumAcimaDeZero({icms.pFCPDif, icms.vFCPDif, icms.vFCPEfet})) {
                campo("N17d", "pFCPDif", 1);
                campo("N17e", "vFCPDif", 1);
                campo("N17f", "vFCPEfet", 0);
            }
            break;

        case cst60:
            // Below 2.00, CST 60 carries only vBCST and vICMSST. From 2.00 it uses the retained
            // block with the IDs N26a and N23a.
            if (abaixoDe(versao, 2.00)) {
                campo("N21", "vBCST", 1);
                campo("N23", "vICMSST", 1);
                break;
            }
            blocoRetido("N26a", "N23a");
            break;

        case cst70:
            campo("N13", "modBC", 1);
            campo("N14", "pRedBC", 1);
            campo("N15", "vBC", 1);
            campo("N16", "pICMS", 1);
            campo("N17", "vICMS", 1);
            // CST 70 gives its own FCP fields the IDs N23a, N23b and N23d, not the N17a to N17c of
            // CST 10, 20 and 51. Its desoneration is gated from 3.00.
            if (de400 && algumAcimaDeZero({icms.vBCFCP, icms.pFCP, icms.vFCP})) {
                campo("N23a", "vBCFCP", 1);
                campo("N23b", "pFCP", 1);
                campo("N23d", "vFCP", 1);
            }
            blocoST();
            blocoFCPST(1);
            blocoDeson(aPartirDe(versao, 3.00));
            if (de400 && acimaDeZero(icms.vICMSSTDeson)) {
                campo("N33a", "vICMSSTDeson", 1);
                campo("N33b", "motDesICMSST", 1);
            }
            break;

        // The element (ICMS80 or ICMS81) carries only orig and CST.
        case cst80:
        case cst81:
            break;

        case cst90:
        case cstPart90: {
            const bool part = icms.CST == cstPart90;
            // The own-ICMS fields are written only when vBC or vICMS is above zero. ST is gated
            // separately by vBCST, vICMSST or pICMSST, and its pMVAST is always two decimals.
            if (algumAcimaDeZero({icms.vBC, icms.vICMS})) {
                campo("N13", "modBC", 1);
                campo("N15", "vBC", 1);
                campo("N14", "pRedBC", 0);
                campo("N16", "pICMS", 1);
                campo("N17", "vICMS", 1);
            }
            if (!part && de400 && algumAcimaDeZero({icms.vBCFCP, icms.pFCP, icms.vFCP})) {
                campo("N17a", "vBCFCP", 0);
                campo("N17b", "pFCP", 0);
                campo("N17c", "vFCP", 0);
            }
            if (algumAcimaDeZero({icms.vBCST, icms.vICMSST, icms.pICMSST})) {
                campo("N18", "modBCST", 1);
                campo.comTipo("N19", "pMVAST", 0, tcDe2, 1, 5);
                campo("N20", "pRedBCST", 0);
                campo("N21", "vBCST", 1);
                campo("N22", "pICMSST", 1);
                campo("N23", "vICMSST", 1);
            }
            blocoFCPST(0);
            if (!part)
                blocoDeson(de310);
            if (part && (!icms.UFST.empty() || !icms.pBCOp.IsZero())) {
                campo("N25", "pBCOp", 1);
                campo("N24", "UFST", 1);
            }
            if (!part && de400 && acimaDeZero(icms.vICMSSTDeson)) {
                campo("N33a", "vICMSSTDeson", 1);
                campo("N33b", "motDesICMSST", 1);
            }
            break;
        }

        case cstRep41:
        case cstRep60:
            // vBCSTRet, vICMSSTRet and both destination fields are written even when zero. The
            // retained FCP trio here is not limited to 4.00, and neither is the effective group.
            campo.comDescricao("N26", "vBCSTRet", 1, "BC do ICMS ST retido");
            if (de400) {
                campo("N26a", "pST", f938 ? 1 : 0);
                campo("N26b", "vICMSSubstituto", f938 ? 1 : 0);
            }
            campo("N27", "vICMSSTRet", 1);
            if (algumAcimaDeZero({icms.vBCFCPSTRet, icms.pFCPSTRet, icms.vFCPSTRet})) {
                campo.comDescricao("N27a", "vBCFCPSTRet", 0, "Valor da Base de Cálculo do FCP");
                campo.comDescricao(
                    "N27b", "pFCPSTRet", 0,
                    "Percentual do ICMS relativo ao Fundo de Combate à Pobreza (FCP)");
                campo.comDescricao("N27c", "vFCPSTRet", 0,
                                   "Valor do ICMS relativo ao Fundo de Combate à Pobreza (FCP)");
            }
            campo("N31", "vBCSTDest", 1);
            campo("N32", "vICMSSTDest", 1);
            if (temEfetivo() || f906)
                blocoEfetivo();
            break;

        default:
            // No variant for this CST: the bare element carries orig and the
            // code, and the code is flagged.
            gerador.wAlerta("N12", "CST", kDescricaoCST, kInvalido);
            break;
        }
        gerador.wGrupo("/" + grupo);
    }

    // Simples Nacional: by CSOSN.
    void simplesNacional() const {
        using enum TpcnCSOSNIcms;
        // CSOSN 102, 103, 300, 400 and 900 make orig optional; the others require it.
        const std::string grupo = "ICMSSN" + CSOSNParaSufixoGrupo(icms.CSOSN);
        const bool origOpcional = icms.CSOSN == csosn102 || icms.CSOSN == csosn103 ||
                                  icms.CSOSN == csosn300 || icms.CSOSN == csosn400 ||
                                  icms.CSOSN == csosn900;
        gerador.wGrupo(grupo, concat({"N", CSOSNParaSufixoId(icms.CSOSN)}));
        campo("N11", "orig", origOpcional ? 0 : 1);
        campo("N12a", "CSOSN", 1);

        switch (icms.CSOSN) {
        case csosn101:
            campo("N29", "pCredSN", 1);
            campo("N30", "vCredICMSSN", 1);
            break;
        case csosn102:
        case csosn103:
        case csosn300:
        case csosn400:
            break;
        case csosn201:
        case csosn202:
        case csosn203:
            blocoST();
            blocoFCPST(1);
            if (icms.CSOSN == csosn201) {
                campo("N29", "pCredSN", 1);
                campo("N30", "vCredICMSSN", 1);
            }
            break;
        case csosn500:
            // The retained block is shared with CST 60, but under the IDs N26.1 and N27a.
            blocoRetido("N26.1", "N27a");
            break;
        case csosn900:
            if (algumAcimaDeZero({icms.vBC, icms.vICMS})) {
                campo("N13", "modBC", 1);
                campo("N15", "vBC", 1);
                campo("N14", "pRedBC", 0);
                campo("N16", "pICMS", 1);
                campo("N17", "vICMS", 1);
            }
            // Unlike CST 90, this ST gate looks only at vBCST and vICMSST, not at pICMSST. The
            // credit pair follows only for a pCredSN above zero.
            if (algumAcimaDeZero({icms.vBCST, icms.vICMSST}))
                blocoST();
            blocoFCPST(1);
            if (acimaDeZero(icms.pCredSN)) {
                campo("N29", "pCredSN", 1);
                campo("N30", "vCredICMSSN", 1);
            }
            break;
        default:
            // csosnVazio: no variant.
            gerador.wAlerta("N12a", "CSOSN", kDescricaoCSOSN, kInvalido);
            break;
        }
        gerador.wGrupo("/" + grupo);
    }
};

} // namespace

bool TNFeW::ForcarTag938() const {
    return forcarPorAmbiente(Opcoes.ForcarGerarTagRejeicao938, NFe.Ide.tpAmb);
}

bool TNFeW::ForcarTag906() const {
    // 906 is forced only for a final-consumer operation, and then only in the environments the
    // option allows.
    return NFe.Ide.indFinal == TpcnConsumidorFinal::cfConsumidorFinal &&
           forcarPorAmbiente(Opcoes.ForcarGerarTagRejeicao906, NFe.Ide.tpAmb);
}

void TNFeW::GerarICMS(int i) {
    using enum TpcnCSTIcms;
    // The percentage kind passed below (FormatoValor4ou2) is set by GerarXml, so this must run
    // inside it.
    const TICMS &icms = NFe.Det[i].Imposto.ICMS;
    const double versao = Versao();
    const bool de310 = aPartirDe(versao, 3.10);
    const bool de400 = aPartirDe(versao, 4.00);
    const bool f938 = ForcarTag938();
    const bool f906 = ForcarTag906();
    EscritorICMS campo(Gerador, icms, FormatoValor4ou2, MaxPercentual());

    const ContextoICMS contexto{Gerador, icms, versao, de310, de400, f938, f906, campo};

    // This N01 group wraps exactly one variant element for the item.
    Gerador.wGrupo("ICMS", "N01");

    // The single-phase CSTs take precedence whatever the regime. Otherwise the issuer's CRT picks
    // between CST and CSOSN. For example, a Simples Nacional issuer with CST 00 and CSOSN 102 gets
    // the ICMSSN variant.
    if (icms.CST == cst02 || icms.CST == cst15 || icms.CST == cst53 || icms.CST == cst61)
        contexto.monofasico();
    else if (NFe.Emit.CRT == TpcnCRT::crtSimplesExcessoReceita ||
             NFe.Emit.CRT == TpcnCRT::crtRegimeNormal)
        contexto.regimeNormal();
    else
        contexto.simplesNacional();

    Gerador.wGrupo("/ICMS");
}

} // namespace orvo
