/*
 * Checks what a default-constructed invoice and newly appended list items hold, so code that reads
 * an unfilled invoice knows what to expect. Most values come from the types themselves, but a few
 * are set by the TNFe constructor, and one test shows which ones by contrasting them with
 * standalone groups. Enumerations are pinned to named members, and every list starts empty.
 */
#include "model/nfe.h"

#include <gtest/gtest.h>

namespace orvo {
namespace {

// Strings start empty and numbers, dates and versions start at zero, so an unfilled invoice
// carries no identity, protocol or signature.
TEST(NFeDefaults, NewInvoiceHasEmptyIdentityAndVersionZero) {
    TNFe nfe;
    EXPECT_EQ(nfe.infNFe.ID, "");
    EXPECT_EQ(nfe.infNFe.Versao, 0.0);
    EXPECT_EQ(nfe.Ide.cNF, 0);
    EXPECT_EQ(nfe.Ide.modelo, 0);
    EXPECT_EQ(nfe.Ide.dEmi, 0.0);
    EXPECT_EQ(nfe.Ide.verProc, "");
    EXPECT_EQ(nfe.procNFe.nProt, "");
    EXPECT_EQ(nfe.procNFe.cStat, 0);
    EXPECT_EQ(nfe.signature.DigestValue, "");
}

// These values differ from the defaults of the groups' own types and are set when a TNFe is built,
// so a group constructed on its own does not get them.
TEST(NFeDefaults, ConstructorOverrides) {
    TNFe nfe;
    EXPECT_EQ(nfe.Emit.CRT, TpcnCRT::crtRegimeNormal);
    EXPECT_EQ(nfe.Emit.EnderEmit.cPais, 1058);
    EXPECT_EQ(nfe.Emit.EnderEmit.xPais, "BRASIL");
    EXPECT_EQ(nfe.Dest.EnderDest.cPais, 1058);
    EXPECT_EQ(nfe.Dest.EnderDest.xPais, "BRASIL");
    EXPECT_EQ(nfe.pag.vTroco, Currency(0));
    EXPECT_EQ(nfe.agropecuario.guiaTransito.tpGuia, TtpGuia::tpgNenhum);
    // The other places keep their own empty country.
    EXPECT_EQ(nfe.Retirada.cPais, 0);
    EXPECT_EQ(nfe.Entrega.xPais, "");
    // The address defaults belong to the invoice, not to the address types.
    EXPECT_EQ(TenderEmit{}.cPais, 0);
    EXPECT_EQ(TEnderDest{}.xPais, "");
}

// Comparing with named members pins each default, so reordering an enumeration would change what a
// new invoice holds and fail here.
TEST(NFeDefaults, EnumerationsStartAtTheirFirstMember) {
    TNFe nfe;
    EXPECT_EQ(nfe.Ide.indPag, TpcnIndicadorPagamento::ipVista);
    EXPECT_EQ(nfe.Ide.tpNF, TpcnTipoNFe::tnEntrada);
    EXPECT_EQ(nfe.Ide.tpAmb, TpcnTipoAmbiente::taProducao);
    EXPECT_EQ(nfe.Ide.tpEmis, TpcnTipoEmissao::teNormal);
    EXPECT_EQ(nfe.Ide.finNFe, TpcnFinalidadeNFe::fnNormal);
    EXPECT_EQ(nfe.Ide.gCompraGov.tpEnteGov, TtpEnteGov::tcgUniao);
    EXPECT_EQ(nfe.Dest.indIEDest, TpcnindIEDest::inContribuinte);
    EXPECT_EQ(nfe.Transp.modFrete, TpcnModalidadeFrete::mfContaEmitente);
    EXPECT_EQ(nfe.Total.ISSQNtot.cRegTrib, TpcnRegTribISSQN::RTISSMicroempresaMunicipal);
    EXPECT_EQ(nfe.procNFe.tpAmb, TpcnTipoAmbiente::taProducao);
}

// Every list of a new invoice is empty, so GetItem(0) on any of them throws until an item is
// added.
TEST(NFeDefaults, EveryListOfANewInvoiceIsEmpty) {
    TNFe nfe;
    EXPECT_EQ(nfe.Ide.NFref.Count(), 0);
    EXPECT_EQ(nfe.autXML.Count(), 0);
    EXPECT_EQ(nfe.Det.Count(), 0);
    EXPECT_EQ(nfe.Transp.Vol.Count(), 0);
    EXPECT_EQ(nfe.Transp.Reboque.Count(), 0);
    EXPECT_EQ(nfe.Cobr.Dup.Count(), 0);
    EXPECT_EQ(nfe.pag.Count(), 0);
    EXPECT_EQ(nfe.InfAdic.obsCont.Count(), 0);
    EXPECT_EQ(nfe.InfAdic.obsFisco.Count(), 0);
    EXPECT_EQ(nfe.InfAdic.procRef.Count(), 0);
    EXPECT_EQ(nfe.cana.fordia.Count(), 0);
    EXPECT_EQ(nfe.cana.deduc.Count(), 0);
    EXPECT_EQ(nfe.agropecuario.defensivo.Count(), 0);
}

// New appends an item and returns it by reference. Its nested lists start empty and its quantities
// and prices start at zero.
TEST(NFeDefaults, NewItemDefaults) {
    TNFe nfe;
    auto &det = nfe.Det.New();
    const auto &prod = det.Prod;
    EXPECT_EQ(prod.indEscala, TpcnIndEscala::ieNenhum);
    EXPECT_EQ(prod.IndTot, TpcnIndicadorTotal::itSomaTotalNFe);
    EXPECT_EQ(prod.CFOP, "");
    EXPECT_EQ(prod.qCom, Currency(0));
    EXPECT_EQ(prod.vUnCom, 0.0);
    EXPECT_EQ(prod.veicProd.tpOP, TpcnTipoOperacao::toVendaConcessionaria);
    EXPECT_EQ(prod.DI.Count(), 0);
    EXPECT_EQ(prod.NVE.Count(), 0);
    EXPECT_EQ(prod.detExport.Count(), 0);
    EXPECT_EQ(prod.rastro.Count(), 0);
    EXPECT_EQ(prod.med.Count(), 0);
    EXPECT_EQ(prod.arma.Count(), 0);
    EXPECT_EQ(prod.CredPresumido.Count(), 0);
    EXPECT_EQ(prod.comb.origComb.Count(), 0);
    EXPECT_EQ(prod.comb.cProdANP, 0);

    const auto &icms = det.Imposto.ICMS;
    EXPECT_EQ(icms.indDeduzDeson, TIndicadorEx::tieNenhum);
    EXPECT_EQ(icms.CST, TpcnCSTIcms::cst00);
    EXPECT_EQ(icms.CSOSN, TpcnCSOSNIcms::csosnVazio);
    EXPECT_EQ(icms.orig, TpcnOrigemMercadoria::oeNacional);
    EXPECT_EQ(icms.modBCST, TpcnDeterminacaoBaseIcmsST::dbisPrecoTabelado);
    EXPECT_EQ(det.Imposto.IPI.CST, TpcnCstIpi::ipi00);
    EXPECT_EQ(det.Imposto.PIS.CST, TpcnCstPis::pis01);
    EXPECT_EQ(det.Imposto.COFINS.CST, TpcnCstCofins::cof01);
    EXPECT_EQ(det.Imposto.IPI.cEnq, "");
    EXPECT_EQ(det.pDevol, Currency(0));
}

// The item is built directly rather than through a list. The last check compares the whole group
// with a default TIBSCBS, which also catches fields not named above.
TEST(NFeDefaults, NewItemHasEveryReformGroupAtZero) {
    TDetCollectionItem det;
    const auto &ibs = det.Imposto.IBSCBS;
    EXPECT_EQ(ibs.CST, TCSTIBSCBS::cstNenhum);
    EXPECT_EQ(ibs.cClassTrib, TcClassTrib::ctNenhum);
    EXPECT_EQ(ibs.gIBSCBS.vBC, 0.0);
    EXPECT_EQ(ibs.gIBSCBS.gIBSUF.gDif.pDif, 0.0);
    EXPECT_EQ(ibs.gIBSCBS.gIBSMun.gRed.pAliqEfet, 0.0);
    EXPECT_EQ(ibs.gIBSCBS.gCBS.gDevTrib.vDevTrib, 0.0);
    EXPECT_EQ(ibs.gIBSCBS.gTribRegular.vTribRegCBS, 0.0);
    EXPECT_EQ(ibs.gIBSCBS.gIBSCredPres.cCredPres, TcCredPres::cpNenhum);
    EXPECT_EQ(ibs.gIBSCBS.gCBSCredPres.vCredPresCondSus, 0.0);
    EXPECT_EQ(ibs.gIBSCBSMono.vTotCBSMonoItem, 0.0);
    EXPECT_EQ(ibs.gTransfCred.vIBS, 0.0);
    EXPECT_EQ(det.Imposto.ISel.CSTIS, TCSTIS::cstisNenhum);
    EXPECT_EQ(det.Imposto.ISel.vIS, 0.0);
    EXPECT_EQ(det.vItem, Currency(0));
    EXPECT_EQ(det.DFeReferenciado.nItem, 0);
    EXPECT_EQ(TIBSCBS{}, ibs);
}

// The payment list's vTroco is zero whether the list stands alone or sits in an invoice, unlike
// the address country values, which only the invoice sets.
TEST(NFeDefaults, NewPaymentItem) {
    TNFe nfe;
    auto &pag = nfe.pag.New();
    EXPECT_EQ(pag.indPag, TpcnIndicadorPagamento::ipNenhum);
    EXPECT_EQ(static_cast<int>(pag.tBand), 255);
    EXPECT_EQ(pag.tPag, TpcnFormaPagamento::fpDinheiro);
    EXPECT_EQ(pag.tpIntegra, TtpIntegra::tiNaoInformado);
    EXPECT_EQ(pag.vPag, Currency(0));
    EXPECT_EQ(TpagCollection{}.vTroco, Currency(0));
}

// Items that own nested lists start with them empty, and Add appends a fresh item just as New
// does. A standalone TguiaTransito gets tpgNenhum by itself, the same value the invoice has.
TEST(NFeDefaults, NewListItemsHaveTheirOwnedGroups) {
    TNFe nfe;
    auto &ref = nfe.Ide.NFref.New();
    EXPECT_EQ(ref.RefNF.nNF, 0);
    EXPECT_EQ(ref.RefNFP.modelo, "");
    EXPECT_EQ(ref.RefECF.modelo, TpcnECFModRef::ECFModRefVazio);
    auto &vol = nfe.Transp.Vol.Add();
    EXPECT_EQ(vol.Lacres.Count(), 0);
    EXPECT_EQ(vol.pesoB, Currency(0));
    auto &di = nfe.Det.New().Prod.DI.New();
    EXPECT_EQ(di.adi.Count(), 0);
    EXPECT_EQ(di.tpViaTransp, TpcnTipoViaTransp::tvMaritima);
    EXPECT_EQ(TguiaTransito{}.tpGuia, TtpGuia::tpgNenhum);
}

} // namespace
} // namespace orvo
