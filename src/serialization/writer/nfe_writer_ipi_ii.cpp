// TNFeW: the IPI group (taxed IPITrib or non-taxed IPINT) and the import tax
// group II of one item.

#include "serialization/writer/nfe_writer.h"
#include "serialization/writer/nfe_writer_internal.h"

namespace orvo {

using namespace nfew;

namespace {

// Shared by the CST field of both IPINT and IPITrib; the trailing space is part of the text as
// held.
const char *const kDescricaoCST = "Código da situação tributária ";

// ipi00, ipi49, ipi50 and ipi99 are taxed; every other situation is not.
bool IPITributado(TpcnCstIpi cst) {
    using enum TpcnCstIpi;
    // Any CST outside these four sends GerarIPI to the IPINT branch, which writes only the CST.
    return cst == ipi00 || cst == ipi49 || cst == ipi50 || cst == ipi99;
}

} // namespace

// Writes nothing for any model other than 55.
void TNFeW::GerarIPI(int i) {
    if (NFe.Ide.modelo != 55)
        return;
    // A non-const reference, because the default cEnq below is written back into the document's
    // own data.
    TIPI &ipi = NFe.Det[i].Imposto.IPI;
    // A group still at its defaults (no cEnq, CST ipi00, every amount zero) counts as not informed
    // and is left out entirely.
    if (ipi.cEnq.empty() && ipi.CST == TpcnCstIpi::ipi00 && ipi.vBC.IsZero() &&
        ipi.qUnid.IsZero() && ipi.vUnid.IsZero() && ipi.pIPI.IsZero() && ipi.vIPI.IsZero())
        return;

    // The legal framework code is required; "999" is the code of "others".
    if (ipi.cEnq.empty())
        ipi.cEnq = "999";

    Gerador.wGrupo("IPI", "O01");
    // clEnq is written only for layouts below 4.00.
    if (abaixoDe(Versao(), 4.00))
        Campo(Gerador, tcStr, "O02", "clEnq", 1, 5, 0, ipi.clEnq,
              "Classe de enquadramento do IPI para Cigarros e Bebidas");
    Campo(Gerador, tcStr, "O03", "CNPJProd", 14, 14, 0, ipi.CNPJProd,
          "CNPJ do produtor da mercadoria, quando diferente do emitente");
    Campo(Gerador, tcStr, "O04", "cSelo", 1, 60, 0, ipi.cSelo, "Código do selo");
    Campo(Gerador, tcInt, "O05", "qSelo", 1, 12, 0, ipi.qSelo, "Quantidade de selo de controle");
    Campo(Gerador, tcStr, "O06", "cEnq", 3, 3, 1, ipi.cEnq, "Código de Enquadramento Legal do IPI");

    // Non-taxed situations close both IPINT and IPI here, so none of the taxed fields follow.
    if (!IPITributado(ipi.CST)) {
        Gerador.wGrupo("IPINT", "O08");
        Campo(Gerador, tcStr, "O09", "CST", 2, 2, 1, CSTIPIParaCodigo(ipi.CST), kDescricaoCST);
        Gerador.wGrupo("/IPINT");
        Gerador.wGrupo("/IPI");
        return;
    }

    // A form counts as filled when its two amounts sum above zero. Example: vBC 100 and pIPI 10
    // with qUnid 5 makes both true. That raises the alert and then writes the quantity form.
    const bool porAliquota = somaAcimaDeZero(ipi.pIPI, ipi.vBC);
    const bool porQuantidade = somaAcimaDeZero(ipi.vUnid, ipi.qUnid);
    if (porAliquota && porQuantidade)
        Gerador.wAlerta("O07", "IPITrib", "IPI Tributável",
                        "As TAG <vBC> e <pIPI> não podem ser informadas em conjunto com as TAG "
                        "<qUnid> e <vUnid>");

    Gerador.wGrupo("IPITrib", "O07");
    Campo(Gerador, tcStr, "O09", "CST", 2, 2, 1, CSTIPIParaCodigo(ipi.CST), kDescricaoCST);
    // When neither form is filled, the rate form is still written with its zero values.
    if (!porQuantidade) {
        Campo(Gerador, tcDe2, "O10", "vBC", 1, 15, 1, ipi.vBC, "Valor da BC do ICMS");
        Campo(Gerador, FormatoValor4ou2, "O13", "pIPI", 1, MaxPercentual(), 1, ipi.pIPI,
              "Alíquota do IPI");
    } else {
        Campo(Gerador, tcDe4, "O11", "qUnid", 1, 16, 1, ipi.qUnid,
              "Quantidade total na unidade padrão para tributação (somente para os "
              "produtos tributados por unidade)");
        Campo(Gerador, tcDe4, "O12", "vUnid", 1, 15, 1, ipi.vUnid, "Valor por Unidade Tributável");
    }
    Campo(Gerador, tcDe2, "O14", "vIPI", 1, 15, 1, ipi.vIPI,
          "Valor do Imposto sobre Produtos Industrializados");
    Gerador.wGrupo("/IPITrib");
    Gerador.wGrupo("/IPI");
}

void TNFeW::GerarII(int i) {
    const TII &ii = NFe.Det[i].Imposto.II;
    const std::string &cfop = NFe.Det[i].Prod.CFOP;
    // Imports (CFOP 3xxx) always carry the group, even with zero values.
    const bool importacao = !cfop.empty() && cfop.front() == '3';
    // Outside imports, the group is omitted unless at least one of the four amounts is strictly
    // above zero; negative amounts count as empty.
    if (!algumAcimaDeZero({ii.vBc, ii.vDespAdu, ii.vII, ii.vIOF}) && !importacao)
        return;

    Gerador.wGrupo("II", "P01");
    Campo(Gerador, tcDe2, "P02", "vBC", 1, 15, 1, ii.vBc, "Valor da BC do ICMS");
    Campo(Gerador, tcDe2, "P03", "vDespAdu", 1, 15, 1, ii.vDespAdu,
          "Valor das despesas aduaneiras");
    Campo(Gerador, tcDe2, "P04", "vII", 1, 15, 1, ii.vII, "Valor do Imposto de Importação");
    Campo(Gerador, tcDe2, "P05", "vIOF", 1, 15, 1, ii.vIOF,
          "Valor do Imposto sobre operações Financeiras");
    Gerador.wGrupo("/II");
}

} // namespace orvo
