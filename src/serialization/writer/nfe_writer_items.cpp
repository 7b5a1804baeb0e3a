// TNFeW: the goods side of one item (prod with its general subgroups) and
// the opening of the imposto group.

#include "model/validation/access_key.h"
#include "model/validation/document_checks.h"
#include "model/validation/validador.h"
#include "serialization/writer/nfe_writer.h"
#include "serialization/writer/nfe_writer_internal.h"

namespace orvo {

using namespace nfew;

namespace {

// The same "invalid" alert text is used by every check in this file.
const std::string kInvalido(ERR_MSG_INVALIDO);
// Marker that stands for a missing barcode; values equal to it skip GTIN validation.
const std::string kSemGTIN("SEM GTIN");

} // namespace

// prod is non-const because from 4.00 blank barcodes are replaced in the document itself, not only
// in the output.
void TNFeW::GerarProd(int i) {
    TProd &prod = NFe.Det[i].Prod;
    const double versao = Versao();
    const bool de400 = aPartirDe(versao, 4.00);

    if (de400) {
        // emBranco trims first, so a cEAN of only spaces also becomes "SEM GTIN".
        if (emBranco(prod.cEAN))
            prod.cEAN = kSemGTIN;
        if (emBranco(prod.cEANTrib))
            prod.cEANTrib = kSemGTIN;
    }

    Gerador.wGrupo("prod", "I01");
    Campo(Gerador, tcStr, "I02", "cProd", 1, 60, 1, prod.cProd, "Código do produto ou serviço");
    Campo(Gerador, tcStr, "I03", "cEAN", 0, 14, 1, prod.cEAN, "Código de Barra do Item");
    // Below 4.00 an empty cEAN stays empty; it is written with minimum length 0 and skips
    // validation.
    if (prod.cEAN != kSemGTIN && !prod.cEAN.empty()) {
        const std::string mensagem = MensagemValidacaoGTIN(prod.cEAN);
        if (!mensagem.empty())
            Gerador.wAlerta("I03", "cEAN", "Código de Barra do Item", mensagem);
    }
    Campo(Gerador, tcStr, "I03a", "cBarra", 3, 30, 0, prod.cBarra,
          "Código de Barras próprio ou de terceiros");

    // Only the first item of a model 65 document in the homologation environment qualifies.
    // prod.xProd itself is left unchanged.
    const bool homologacaoNFCe =
        prod.nItem == 1 && NFe.Ide.tpAmb == TpcnTipoAmbiente::taHomologacao && NFe.Ide.modelo == 65;
    Campo(Gerador, tcStr, "I04", "xProd", 1, 120, 1,
          homologacaoNFCe
              ? std::string("NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL")
              : prod.xProd,
          "Descrição do Produto ou Serviço");

    // NCM is passed with occurrence 1 only from layout 2.00.
    Campo(Gerador, tcStr, "I05", "NCM", 2, 8, aPartirDe(versao, 2.00) ? 1 : 0, prod.NCM,
          "Código NCM");
    // Only digits are counted, so "8471.30.12" has 8 and passes. A 4-digit code is still written
    // as held but raises the alert.
    const auto digitosNCM = onlyDigits(prod.NCM).size();
    if (digitosNCM != 2 && digitosNCM != 8)
        Gerador.wAlerta("I05", "NCM", "Código NCM", kInvalido);

    // The NVE entries sit directly after NCM, and the order of calls here fixes the element order
    // in the output.
    GerarNVE(i);

    const std::string cest = onlyDigits(prod.CEST);
    // Before 4.00 CEST is an optional field under ID I05w. From 4.00 it is written only when it
    // has digits, and indEscala and CNPJFab go with it, so an item without CEST never carries
    // those two.
    if (!de400) {
        Campo(Gerador, tcStr, "I05w", "CEST", 7, 7, 0, cest,
              "Código Identificador da Substitução Tributária");
    } else if (!cest.empty()) {
        Campo(Gerador, tcStr, "I05c", "CEST", 7, 7, 1, cest,
              "Código Identificador da Substitução Tributária");
        Campo(Gerador, tcStr, "I05d", "indEscala", 1, 1, 0,
              IndicadorEscalaParaCodigo(prod.indEscala), "Indicador de Escala de Produção");
        Campo(Gerador, tcStr, "I05e", "CNPJFab", 14, 14, 0, prod.CNPJFab,
              "CNPJ do Fabricante da Mercadoria");
    }
    if (de400) {
        // cBenef and the gCred groups exist only from 4.00 and must follow the CEST block.
        Campo(Gerador, tcStr, "I05f", "cBenef", 8, 10, 0, prod.cBenef,
              "Código de Benefício Fiscal na UF aplicado ao item");
        GerarCredPresumido(i);
    }

    Campo(Gerador, tcStr, "I06", "EXTIPI", 2, 3, 0, prod.EXTIPI, "EX_TIPI");
    // CFOP is reduced to its digits and written as the tcEsp kind, which still goes through the
    // text filter.
    Campo(Gerador, tcEsp, "I08", "CFOP", 4, 4, 1, onlyDigits(prod.CFOP), "CFOP");
    Campo(Gerador, tcStr, "I09", "uCom", 1, 6, 1, prod.uCom, "Unidade Comercial");
    Campo(Gerador, tcDe4, "I10", "qCom", 0, 15, 1, prod.qCom, "Quantidade Comercial");
    Campo(Gerador, FormatoValor10ou4, "I10a", "vUnCom", 0, 21, 1, prod.vUnCom,
          "Valor Unitário de Comercialização");
    Campo(Gerador, tcDe2, "I11", "vProd", 0, 15, 1, prod.vProd,
          "Valor Total Bruto dos Produtos ou Serviços");
    Campo(Gerador, tcStr, "I12", "cEANTrib", 0, 14, 1, prod.cEANTrib,
          "Código de Barra do Item Tributação");
    // Same rule as cEAN: the marker and the empty value skip the GTIN check.
    if (prod.cEANTrib != kSemGTIN && !prod.cEANTrib.empty()) {
        const std::string mensagem = MensagemValidacaoGTIN(prod.cEANTrib);
        if (!mensagem.empty())
            Gerador.wAlerta("I12", "cEANTrib", "Código de Barra do Item Tributação", mensagem);
    }
    Campo(Gerador, tcStr, "I12a", "cBarraTrib", 3, 30, 0, prod.cBarraTrib,
          "Código de Barras próprio ou de terceiros (Tributação)");
    Campo(Gerador, tcStr, "I13", "uTrib", 1, 6, 1, prod.uTrib, "Unidade Tributável");
    Campo(Gerador, tcDe4, "I14", "qTrib", 0, 15, 1, prod.qTrib, "Quantidade Tributável");
    Campo(Gerador, FormatoValor10ou4, "I14a", "vUnTrib", 0, 21, 1, prod.vUnTrib,
          "Valor unitário de Tributação");
    Campo(Gerador, tcDe2, "I15", "vFrete", 0, 15, 0, prod.vFrete, "Valor Total do Frete");
    Campo(Gerador, tcDe2, "I16", "vSeg", 0, 15, 0, prod.vSeg, "Valor Total do Seguro");
    Campo(Gerador, tcDe2, "I17", "vDesc", 0, 15, 0, prod.vDesc, "Valor do desconto");
    Campo(Gerador, tcDe2, "I17a", "vOutro", 0, 15, 0, prod.vOutro, "Outras Despesas Acessórias");
    // indTot is written only from layout 2.00.
    if (aPartirDe(versao, 2.00))
        Campo(Gerador, tcStr, "I17b", "indTot", 1, 1, 1, IndicadorTotalParaCodigo(prod.IndTot),
              "Indicador de soma no total da NFe");

    // DI and detExport groups fall between indTot and xPed, in that order.
    GerarDI(i);
    GerarDetExport(i);

    Campo(Gerador, tcStr, "I30", "xPed", 1, 15, 0, prod.xPed, "Pedido");
    // Only the digits of nItemPed are written.
    Campo(Gerador, tcStr, "I31", "nItemPed", 1, 6, 0, onlyDigits(prod.nItemPed),
          "Item do Pedido de Compra da DI – adição");
    Campo(Gerador, tcStr, "I70", "nFCI", 36, 36, 0, prod.nFCI, "Número de Controle da FCI");
    // Traceability batches are written only from layout 4.00.
    if (de400)
        GerarRastro(i);

    // Vehicle, medicine, weapon and fuel groups follow in this fixed order.
    GerarVeicProd(i);
    GerarMed(i);
    GerarArma(i);
    GerarComb(i);

    Campo(Gerador, tcStr, "L109", "nRECOPI", 20, 20, 0, prod.nRECOPI, "Número do RECOPI");
    // Only a non-blank nRECOPI is validated, so leaving it empty never alerts.
    if (!emBranco(prod.nRECOPI) && !NumeroRECOPIValido(prod.nRECOPI))
        Gerador.wAlerta("L109", "nRECOPI", "Número do RECOPI", kInvalido);

    Gerador.wGrupo("/prod");
}

// Each NVE is written and then checked. The count limit is tested only after the loop, so a ninth
// entry is still written and only raises the alert; the other lists in this file work the same
// way.
void TNFeW::GerarNVE(int i) {
    const TNVECollection &lista = NFe.Det[i].Prod.NVE;
    const char *descricao = "Nomenclatura de Valor Aduaneiro e Estatística";
    for (const auto &nve : lista) {
        Campo(Gerador, tcStr, "I05a", "NVE", 6, 6, 0, nve.NVE, descricao);
        if (!CodigoNVEValido(nve.NVE))
            Gerador.wAlerta("I05a", "NVE", descricao, kInvalido);
    }
    if (lista.Count() > 8)
        Gerador.wAlerta("I05a", "NVE", "Numero do item", MensagemMaximo(8));
}

// Up to 4 gCred groups, each carrying all three fields as required.
void TNFeW::GerarCredPresumido(int i) {
    const TCredPresumidoCollection &lista = NFe.Det[i].Prod.CredPresumido;
    for (const auto &cred : lista) {
        Gerador.wGrupo("gCred", "I05g");
        Campo(Gerador, tcStr, "I05h", "cCredPresumido", 8, 10, 1, cred.cCredPresumido,
              "Código de Benefício Fiscal de Crédito Presumido na UF aplicado ao item");
        Campo(Gerador, FormatoValor4ou2, "I05i", "pCredPresumido", 1, MaxPercentual(), 1,
              cred.pCredPresumido, "Percentual do Crédito Presumido");
        Campo(Gerador, tcDe2, "I05j", "vCredPresumido", 1, 15, 1, cred.vCredPresumido,
              "Valor do Crédito Presumido");
        Gerador.wGrupo("/gCred");
    }
    if (lista.Count() > 4)
        Gerador.wAlerta("I05g", "gCred", "Numero do item", MensagemMaximo(4));
}

// Indexed loop, because GerarAdi needs the position d to reach the additions of the same DI.
void TNFeW::GerarDI(int i) {
    const TDICollection &lista = NFe.Det[i].Prod.DI;
    // Computed once for all DI entries; gates the transport, intermediary and third-party fields.
    const bool de300 = aPartirDe(Versao(), 3.00);
    for (int d = 0; d < lista.Count(); ++d) {
        const TDICollectionItem &di = lista[d];
        Gerador.wGrupo("DI", "I18");
        Campo(Gerador, tcStr, "I19", "nDI", 1, 15, 1, di.nDi,
              "Numero do Documento de Importação DI/DSI/DA");
        Campo(Gerador, tcDat, "I20", "dDI", 10, 10, 1, Data(di.dDi),
              "Data de registro da DI/DSI/DA");
        Campo(Gerador, tcStr, "I21", "xLocDesemb", 1, 60, 1, di.xLocDesemb, "Local de Desembaraço");
        Campo(Gerador, tcStr, "I22", "UFDesemb", 2, 2, 1, di.UFDesemb,
              "Sigla da UF onde ocorreu o Desembaraço Aduaneiro");
        // UFDesemb is always validated, so an empty value also alerts.
        if (!SiglaUFValida(di.UFDesemb))
            Gerador.wAlerta("I22", "UFDesemb", "Sigla da UF onde ocorreu o Desembaraço Aduaneiro",
                            kInvalido);
        Campo(Gerador, tcDat, "I23", "dDesemb", 10, 10, 1, Data(di.dDesemb),
              "Data do Desembaraço Aduaneiro");
        if (de300) {
            Campo(Gerador, tcStr, "I23a", "tpViaTransp", 1, 2, 1,
                  TipoViaTranspParaCodigo(di.tpViaTransp), "Via de Transporte Internacional");
            // vAFRMM is passed with occurrence 1 only for maritime transport; any other transport
            // passes 0.
            Campo(Gerador, tcDe2, "I23b", "vAFRMM", 0, 15,
                  di.tpViaTransp == TpcnTipoViaTransp::tvMaritima ? 1 : 0, di.vAFRMM,
                  "Valor da AFRMM");
            Campo(Gerador, tcStr, "I23c", "tpIntermedio", 1, 1, 1,
                  TipoIntermedioParaCodigo(di.tpIntermedio), "Forma de Importação");
            Gerador.wCampoCNPJCPF("I23d", "I23d1", di.CNPJ, false, true);
            Campo(Gerador, tcStr, "I23e", "UFTerceiro", 2, 2, 0, di.UFTerceiro, "Sigla da UF");
            // Unlike UFDesemb, UFTerceiro is checked only when present.
            if (!di.UFTerceiro.empty() && !SiglaUFValida(di.UFTerceiro))
                Gerador.wAlerta("I23e", "UFTerceiro", "Sigla da UF", kInvalido);
        }
        Campo(Gerador, tcStr, "I24", "cExportador", 1, 60, 1, di.cExportador,
              "Código do exportador");
        // The additions are nested inside this DI, before its closing tag.
        GerarAdi(i, d);
        Gerador.wGrupo("/DI");
    }
    if (lista.Count() > 100)
        Gerador.wAlerta("I18", "DI", "Numero do item", MensagemMaximo(100));
}

void TNFeW::GerarAdi(int i, int d) {
    const TAdiCollection &lista = NFe.Det[i].Prod.DI[d].adi;
    for (const auto &adi : lista) {
        Gerador.wGrupo("adi", "I25");
        Campo(Gerador, tcInt, "I26", "nAdicao", 1, 3, 0, adi.nAdicao, "Numero da Adição");
        Campo(Gerador, tcInt, "I27", "nSeqAdic", 1, 5, 1, adi.nSeqAdi,
              "Numero seqüencial do item dentro da adição");
        Campo(Gerador, tcStr, "I28", "cFabricante", 1, 60, 1, adi.cFabricante, "Fabricante");
        Campo(Gerador, tcDe2, "I29", "vDescDI", 0, 15, 0, adi.vDescDI,
              "Valor do desconto do item da DI – adição");
        Campo(Gerador, tcStr, "I29a", "nDraw", 1, 20, 0, adi.nDraw, "Número do Drawback");
        // The drawback number is judged against the current clock, so the same value can pass or
        // fail depending on when the document is written.
        if (!emBranco(adi.nDraw) && !AtoDrawbackValido(adi.nDraw, RelogioAtual()))
            Gerador.wAlerta("I29a", "nDraw", "Número do Drawback", kInvalido);
        Gerador.wGrupo("/adi");
    }
    // Up to 999 additions per DI.
    if (lista.Count() > 999)
        Gerador.wAlerta("I25", "adi", "Numero do item", MensagemMaximo(999));
}

void TNFeW::GerarDetExport(int i) {
    const TdetExportCollection &lista = NFe.Det[i].Prod.detExport;
    for (const auto &exp : lista) {
        Gerador.wGrupo("detExport", "I50");
        Campo(Gerador, tcStr, "I51", "nDraw", 1, 20, 0, exp.nDraw, "Número do Drawback");
        if (!emBranco(exp.nDraw) && !AtoDrawbackValido(exp.nDraw, RelogioAtual()))
            Gerador.wAlerta("I51", "nDraw", "Número do Drawback", kInvalido);
        // exportInd opens when either nRE or chNFe is filled. Once open, all three of its fields
        // are written and both checks run, so an empty nRE next to a filled key still goes through
        // NumeroREValido.
        if (!exp.nRE.empty() || !exp.chNFe.empty()) {
            Gerador.wGrupo("exportInd", "I52");
            Campo(Gerador, tcStr, "I53", "nRE", 0, 12, 1, exp.nRE,
                  "Número do Registro de Exportação");
            if (!NumeroREValido(exp.nRE, RelogioAtual()))
                Gerador.wAlerta("I53", "nRE", "Número do Registro de Exportação", kInvalido);
            // The written key keeps only letters and digits, while ChaveAcessoValida below
            // receives chNFe as held.
            Campo(Gerador, tcEsp, "I54", "chNFe", 44, 44, 1, onlyLettersAndDigits(exp.chNFe),
                  "Chave de acesso das NF-e referenciadas");
            if (!ChaveAcessoValida(exp.chNFe))
                Gerador.wAlerta("I54", "chNFe", "Chave de acesso das NF-e referenciadas",
                                kInvalido);
            Campo(Gerador, tcDe4, "I55", "qExport", 0, 15, 1, exp.qExport, "Qtde Exportada");
            Gerador.wGrupo("/exportInd");
        }
        Gerador.wGrupo("/detExport");
    }
    if (lista.Count() > 500)
        Gerador.wAlerta("I50", "detExport", "Numero do item", MensagemMaximo(500));
}

void TNFeW::GerarRastro(int i) {
    const TRastroCollection &lista = NFe.Det[i].Prod.rastro;
    // Each batch writes its five fields; up to 500 batches are allowed.
    for (const auto &r : lista) {
        Gerador.wGrupo("rastro", "I80");
        Campo(Gerador, tcStr, "I81", "nLote", 1, 20, 1, r.nLote, "Número do Lote do medicamento");
        Campo(Gerador, tcDe3, "I82", "qLote", 0, 11, 1, r.qLote,
              "Quantidade de produto no Lote do medicamento");
        Campo(Gerador, tcDat, "I83", "dFab", 10, 10, 1, Data(r.dFab), "Data de fabricação");
        Campo(Gerador, tcDat, "I84", "dVal", 10, 10, 1, Data(r.dVal), "Data de validade");
        Campo(Gerador, tcStr, "I85", "cAgreg", 1, 20, 0, r.cAgreg, "Código de Agregação");
        Gerador.wGrupo("/rastro");
    }
    if (lista.Count() > 500)
        Gerador.wAlerta("I80", "rastro", "Numero do item", MensagemMaximo(500));
}

// Opens imposto, writes the item's taxes in layout order and closes the group.
void TNFeW::GerarImposto(int i) {
    const TImposto &imposto = NFe.Det[i].Imposto;
    Gerador.wGrupo("imposto", "M01");
    Campo(Gerador, tcDe2, "M02", "vTotTrib", 1, 15, 0, imposto.vTotTrib,
          "Valor Aproximado Total de Tributos");

    // An item is a service when its ISSQN situation is set, or when cListServ is filled on a
    // layout strictly above 3.00. On 3.00 itself, only the situation counts.
    const bool servico = imposto.ISSQN.cSitTrib != TpcnISSQNcSitTrib::ISSQNcSitTribVazio ||
                         (Versao() > 3.00 + 1e-9 && !imposto.ISSQN.cListServ.empty());
    // Service items never get ICMS or II, and they get IPI only from layout 3.00. Goods get ICMS,
    // IPI and II in that order.
    if (servico) {
        if (aPartirDe(Versao(), 3.00))
            GerarIPI(i);
        GerarISSQN(i);
    } else {
        GerarICMS(i);
        GerarIPI(i);
        GerarII(i);
    }

    // PIS, COFINS and their substitution groups are called for services and goods alike; each
    // decides for itself whether to write.
    GerarPIS(i);
    GerarPISST(i);
    GerarCOFINS(i);
    GerarCOFINSST(i);

    // The destination-state group is written only when pICMSInterPart is strictly above zero.
    if (acimaDeZero(imposto.ICMSUFDest.pICMSInterPart))
        GerarICMSUFDest(i);

    Gerador.wGrupo("/imposto");
}

} // namespace orvo
