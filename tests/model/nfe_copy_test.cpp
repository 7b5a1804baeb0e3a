/*
 * Checks that copying an invoice with Assign yields an equal invoice that shares no list item with
 * its source and stays independent of it. FillNFe fills every group and list, so a field the copy
 * skips shows up as an inequality. ListItemAddresses lets the tests compare item identity across
 * two invoices. The equality operator is the yardstick of every test, so one test first shows that
 * it notices a single changed field, a changed scalar or an extra nested item.
 */
#include "model/nfe.h"
#include "support/model/sample_invoice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>

namespace orvo {
namespace {

using testing::FillNFe;
using testing::ListItemAddresses;

// The fixture is what the copy tests rely on: it must leave no group at its
// defaults and no list empty, or a group the copy forgets could go unseen.
TEST(NFeCopy, FixtureFillsEveryGroupAndEveryList) {
    // Each EXPECT_NE below compares one group of the filled invoice with the same group of a
    // default-constructed one, so a group that FillNFe leaves untouched fails here instead of
    // hiding a gap in the copy.
    TNFe nfe;
    FillNFe(nfe);
    const TNFe empty;
    EXPECT_NE(nfe.infNFe, empty.infNFe);
    EXPECT_NE(nfe.Ide, empty.Ide);
    EXPECT_NE(nfe.Ide.gCompraGov, empty.Ide.gCompraGov);
    EXPECT_NE(nfe.Emit, empty.Emit);
    EXPECT_NE(nfe.Emit.EnderEmit, empty.Emit.EnderEmit);
    EXPECT_NE(nfe.Avulsa, empty.Avulsa);
    EXPECT_NE(nfe.Dest, empty.Dest);
    EXPECT_NE(nfe.Dest.EnderDest, empty.Dest.EnderDest);
    EXPECT_NE(nfe.Retirada, empty.Retirada);
    EXPECT_NE(nfe.Entrega, empty.Entrega);
    EXPECT_NE(nfe.Total.ICMSTot, empty.Total.ICMSTot);
    EXPECT_NE(nfe.Total.ISSQNtot, empty.Total.ISSQNtot);
    EXPECT_NE(nfe.Total.retTrib, empty.Total.retTrib);
    EXPECT_NE(nfe.Total.ISTot, empty.Total.ISTot);
    EXPECT_NE(nfe.Total.IBSCBSTot, empty.Total.IBSCBSTot);
    EXPECT_NE(nfe.Transp.Transporta, empty.Transp.Transporta);
    EXPECT_NE(nfe.Transp.retTransp, empty.Transp.retTransp);
    EXPECT_NE(nfe.Transp.veicTransp, empty.Transp.veicTransp);
    EXPECT_NE(nfe.Cobr.Fat, empty.Cobr.Fat);
    EXPECT_NE(nfe.infIntermed, empty.infIntermed);
    EXPECT_NE(nfe.InfAdic, empty.InfAdic);
    EXPECT_NE(nfe.exporta, empty.exporta);
    EXPECT_NE(nfe.compra, empty.compra);
    EXPECT_NE(nfe.cana, empty.cana);
    EXPECT_NE(nfe.infNFeSupl, empty.infNFeSupl);
    EXPECT_NE(nfe.signature, empty.signature);
    EXPECT_NE(nfe.procNFe, empty.procNFe);
    EXPECT_NE(nfe.infRespTec, empty.infRespTec);
    EXPECT_NE(nfe.agropecuario.guiaTransito, empty.agropecuario.guiaTransito);

    // List items are compared with a default item because a new invoice has no items at all.
    // GetItem throws EArgumentOutOfRange on an empty list, so an empty Det fails here before the
    // count check further down.
    const TDetCollectionItem emptyItem;
    const auto &det = nfe.Det.GetItem(0);
    const auto &prod = det.Prod;
    EXPECT_NE(prod.veicProd, emptyItem.Prod.veicProd);
    EXPECT_NE(prod.comb.CIDE, emptyItem.Prod.comb.CIDE);
    EXPECT_NE(prod.comb.ICMS, emptyItem.Prod.comb.ICMS);
    EXPECT_NE(prod.comb.ICMSInter, emptyItem.Prod.comb.ICMSInter);
    EXPECT_NE(prod.comb.ICMSCons, emptyItem.Prod.comb.ICMSCons);
    EXPECT_NE(prod.comb.encerrante, emptyItem.Prod.comb.encerrante);
    const auto &imp = det.Imposto;
    const auto &none = emptyItem.Imposto;
    EXPECT_NE(imp.ICMS, none.ICMS);
    EXPECT_NE(imp.IPI, none.IPI);
    EXPECT_NE(imp.II, none.II);
    EXPECT_NE(imp.PIS, none.PIS);
    EXPECT_NE(imp.PISST, none.PISST);
    EXPECT_NE(imp.COFINS, none.COFINS);
    EXPECT_NE(imp.COFINSST, none.COFINSST);
    EXPECT_NE(imp.ISSQN, none.ISSQN);
    EXPECT_NE(imp.ICMSUFDest, none.ICMSUFDest);
    EXPECT_NE(imp.ISel, none.ISel);
    const auto &g = imp.IBSCBS.gIBSCBS;
    const auto &g0 = none.IBSCBS.gIBSCBS;
    EXPECT_NE(g.gIBSUF.gDif, g0.gIBSUF.gDif);
    EXPECT_NE(g.gIBSUF.gDevTrib, g0.gIBSUF.gDevTrib);
    EXPECT_NE(g.gIBSUF.gRed, g0.gIBSUF.gRed);
    EXPECT_NE(g.gIBSMun.gDif, g0.gIBSMun.gDif);
    EXPECT_NE(g.gCBS.gRed, g0.gCBS.gRed);
    EXPECT_NE(g.gTribRegular, g0.gTribRegular);
    EXPECT_NE(g.gIBSCredPres, g0.gIBSCredPres);
    EXPECT_NE(g.gCBSCredPres, g0.gCBSCredPres);
    EXPECT_NE(imp.IBSCBS.gIBSCBSMono, none.IBSCBS.gIBSCBSMono);
    EXPECT_NE(imp.IBSCBS.gTransfCred, none.IBSCBS.gTransfCred);
    EXPECT_NE(det.obsCont, emptyItem.obsCont);
    EXPECT_NE(det.obsFisco, emptyItem.obsFisco);
    EXPECT_NE(det.DFeReferenciado, emptyItem.DFeReferenciado);

    const auto &ref = nfe.Ide.NFref.GetItem(0);
    EXPECT_NE(ref.RefNF, TRefNF{});
    EXPECT_NE(ref.RefNFP, TRefNFP{});
    EXPECT_NE(ref.RefECF, TRefECF{});

    // Every list, nested ones included, holds items.
    EXPECT_GT(nfe.Ide.NFref.Count(), 0);
    EXPECT_GT(nfe.autXML.Count(), 0);
    EXPECT_GT(nfe.Det.Count(), 0);
    EXPECT_GT(prod.DI.Count(), 0);
    EXPECT_GT(prod.DI.GetItem(0).adi.Count(), 0);
    EXPECT_GT(prod.detExport.Count(), 0);
    EXPECT_GT(prod.rastro.Count(), 0);
    EXPECT_GT(prod.med.Count(), 0);
    EXPECT_GT(prod.arma.Count(), 0);
    EXPECT_GT(prod.NVE.Count(), 0);
    EXPECT_GT(prod.CredPresumido.Count(), 0);
    EXPECT_GT(prod.comb.origComb.Count(), 0);
    EXPECT_GT(nfe.Transp.Vol.Count(), 0);
    EXPECT_GT(nfe.Transp.Vol.GetItem(0).Lacres.Count(), 0);
    EXPECT_GT(nfe.Transp.Reboque.Count(), 0);
    EXPECT_GT(nfe.Cobr.Dup.Count(), 0);
    EXPECT_GT(nfe.pag.Count(), 0);
    // vTroco is a value on the payment list itself rather than a list, so it is checked against
    // zero instead of by count.
    EXPECT_NE(nfe.pag.vTroco, Currency(0));
    EXPECT_GT(nfe.InfAdic.obsCont.Count(), 0);
    EXPECT_GT(nfe.InfAdic.obsFisco.Count(), 0);
    EXPECT_GT(nfe.InfAdic.procRef.Count(), 0);
    EXPECT_GT(nfe.cana.fordia.Count(), 0);
    EXPECT_GT(nfe.cana.deduc.Count(), 0);
    EXPECT_GT(nfe.agropecuario.defensivo.Count(), 0);
}

// Each round starts from two separately filled invoices that compare equal and then makes one
// change: a string three lists deep, the change value of the payment list, or an extra default
// item in a nested list. Resetting b to TNFe{} before FillNFe gives a fresh equal pair for the
// next round.
TEST(NFeCopy, EqualityNoticesAChangeAnywhere) {
    TNFe a;
    FillNFe(a);
    TNFe b;
    FillNFe(b);
    ASSERT_EQ(a, b);
    // Reaching item 2 of Det, item 1 of its DI and item 2 of that adi relies on FillNFe creating
    // at least three, two and three items there.
    b.Det.GetItem(2).Prod.DI.GetItem(1).adi.GetItem(2).nDraw = "outro";
    EXPECT_NE(a, b);
    b = TNFe{};
    FillNFe(b);
    ASSERT_EQ(a, b);
    b.pag.vTroco = Currency(0);
    EXPECT_NE(a, b);
    b = TNFe{};
    FillNFe(b);
    // The added seal holds only defaults, so only the item count differs. Equality must therefore
    // compare list lengths, not just the items both lists have.
    b.Transp.Vol.GetItem(1).Lacres.New();
    EXPECT_NE(a, b);
}

// ListItemAddresses walks both invoices the same way, so equal sizes mean the copy has as many
// list items as the source. No target address appearing among the source addresses means every
// item was newly allocated.
TEST(NFeCopy, AssignGivesAnEqualInvoiceThatSharesNothing) {
    TNFe source;
    FillNFe(source);
    TNFe target;
    target.Assign(source);
    EXPECT_EQ(target, source);

    const auto fromSource = ListItemAddresses(source);
    const auto fromTarget = ListItemAddresses(target);
    ASSERT_EQ(fromSource.size(), fromTarget.size());
    const std::set<const void *> sourceSet(fromSource.begin(), fromSource.end());
    for (const void *p : fromTarget)
        EXPECT_EQ(sourceSet.count(p), 0u);
}

// A second, independently filled invoice serves as the reference. Comparing the source with the
// changed copy would only show that they differ, not that the source is untouched.
TEST(NFeCopy, ChangingTheCopyLeavesTheSourceAsItWas) {
    TNFe source;
    FillNFe(source);
    TNFe reference;
    FillNFe(reference);
    TNFe copy;
    copy.Assign(source);

    copy.Ide.NFref.GetItem(0).RefNF.nNF = 1;
    copy.Ide.gCompraGov.pRedutor = 0;
    copy.Emit.EnderEmit.xMun = "OUTRA";
    copy.autXML.Clear();
    copy.Det.GetItem(0).Prod.DI.GetItem(0).adi.New();
    copy.Det.GetItem(1).Imposto.IBSCBS.gIBSCBS.gCBS.gRed.pAliqEfet = 99;
    copy.Det.GetItem(2).Prod.comb.origComb.GetItem(0).pOrig = Currency(1);
    copy.Det.Delete(0);
    copy.Transp.Vol.GetItem(0).Lacres.GetItem(1).nLacre = "trocado";
    copy.pag.vTroco = Currency(1);
    copy.pag.GetItem(1).tBand = TpcnBandeiraCartao::bcVisa;
    copy.cana.deduc.Clear();
    copy.signature.Clear();
    copy.procNFe.nProt = "";
    copy.agropecuario.defensivo.GetItem(0).CPFRespTec = "";

    EXPECT_EQ(source, reference);
    EXPECT_NE(copy, source);
}

// The source is destroyed before the target is read, so anything the target still pointed into
// would be freed. The checks read values FillNFe writes: three items with PRODUTO 3 third, two
// payments with 51 second, and L11 as a seal.
TEST(NFeCopy, TargetOutlivesTheSource) {
    auto source = std::make_unique<TNFe>();
    FillNFe(*source);
    TNFe target;
    target.Assign(*source);
    source.reset();

    TNFe reference;
    FillNFe(reference);
    EXPECT_EQ(target, reference);
    ASSERT_EQ(target.Det.Count(), 3);
    EXPECT_EQ(target.Det.GetItem(2).Prod.xProd, "PRODUTO 3");
    ASSERT_EQ(target.pag.Count(), 2);
    EXPECT_EQ(target.pag.GetItem(1).vPag, Currency(51));
    ASSERT_EQ(target.Transp.Vol.Count(), 2);
    EXPECT_EQ(target.Transp.Vol.GetItem(1).Lacres.GetItem(1).nLacre, "L11");
}

// The target starts with more items than the source holds, so the counts after Assign show that
// the old items were dropped rather than overwritten in place. FillNFe names the products P1 to
// P3.
TEST(NFeCopy, CopyReplacesWhatTheTargetHeld) {
    TNFe source;
    FillNFe(source);
    TNFe target;
    for (int i = 0; i < 5; ++i)
        target.Det.New().Prod.cProd = "OLD" + std::to_string(i);
    target.pag.New();
    target.pag.New();
    target.pag.New();
    target.Transp.Vol.New().Lacres.New();
    target.Assign(source);
    ASSERT_EQ(target.Det.Count(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(target.Det.GetItem(i).Prod.cProd, "P" + std::to_string(i + 1));
    EXPECT_EQ(target.pag.Count(), 2);
    EXPECT_EQ(target, source);
}

// Copying a default invoice restores the constructor's values rather than zeroing everything: the
// issuer country code comes back as 1058, as a new TNFe sets it.
TEST(NFeCopy, CopyOfAnEmptyInvoiceEmptiesTheTarget) {
    TNFe target;
    FillNFe(target);
    const TNFe empty;
    target.Assign(empty);
    EXPECT_EQ(target, empty);
    EXPECT_EQ(target.Emit.EnderEmit.cPais, 1058);
    EXPECT_EQ(target.Det.Count(), 0);
    EXPECT_EQ(target.pag.vTroco, Currency(0));
}

// The source is built by hand with only a few reform and pesticide values set, so the copy is also
// checked on a sparse invoice, not only on the fully filled one.
TEST(NFeCopy, ReformValuesAndPesticidesAreCopied) {
    TNFe source;
    auto &ibs = source.Det.New().Imposto.IBSCBS;
    ibs.CST = TCSTIBSCBS::cst410;
    ibs.gIBSCBS.gIBSMun.gDif.vDif = 3.25;
    ibs.gIBSCBSMono.vIBSMonoRet = 0.5;
    source.Total.IBSCBSTot.gIBS.gIBSUFTot.vIBSUF = 7.75;
    source.agropecuario.defensivo.New() = {{}, "REC-9", "98765432100"};
    TNFe target;
    target.Assign(source);
    const auto &copied = target.Det.GetItem(0).Imposto.IBSCBS;
    EXPECT_EQ(copied.CST, TCSTIBSCBS::cst410);
    // 3.25, 0.5 and 7.75 are exact in binary floating point, so exact equality holds after the
    // copy.
    EXPECT_EQ(copied.gIBSCBS.gIBSMun.gDif.vDif, 3.25);
    EXPECT_EQ(copied.gIBSCBSMono.vIBSMonoRet, 0.5);
    EXPECT_EQ(target.Total.IBSCBSTot.gIBS.gIBSUFTot.vIBSUF, 7.75);
    ASSERT_EQ(target.agropecuario.defensivo.Count(), 1);
    EXPECT_EQ(target.agropecuario.defensivo.GetItem(0).nReceituario, "REC-9");
    EXPECT_EQ(target.agropecuario.defensivo.GetItem(0).CPFRespTec, "98765432100");
}

// Assigning a whole list with operator= replaces the invoice's one item by copies of the two given
// ones. The distinct addresses and the later change to given show the copies are separate, and
// given keeps its two items.
TEST(NFeCopy, AssigningAListPropertyCopiesItsItems) {
    TautXMLCollection given;
    given.New().CNPJCPF = "12345678000199";
    given.New().CNPJCPF = "11122233344";
    TNFe nfe;
    nfe.autXML.New().CNPJCPF = "99999999999";
    nfe.autXML = given;
    ASSERT_EQ(given.Count(), 2);
    EXPECT_EQ(given.GetItem(1).CNPJCPF, "11122233344");
    ASSERT_EQ(nfe.autXML.Count(), 2);
    EXPECT_EQ(nfe.autXML.GetItem(0).CNPJCPF, "12345678000199");
    EXPECT_NE(&nfe.autXML.GetItem(0), &given.GetItem(0));
    given.GetItem(0).CNPJCPF = "changed";
    EXPECT_EQ(nfe.autXML.GetItem(0).CNPJCPF, "12345678000199");
}

// The payment list's Assign copies its own vTroco besides the items: the target's two blank
// payments give way to the one source payment.
TEST(NFeCopy, PaymentListCopiesChangeAndPayments) {
    TpagCollection source;
    source.vTroco = Currency(2.5);
    source.New().vPag = Currency(10);
    TpagCollection target;
    target.New();
    target.New();
    target.Assign(source);
    EXPECT_EQ(target.vTroco, Currency(2.5));
    ASSERT_EQ(target.Count(), 1);
    EXPECT_EQ(target.GetItem(0).vPag, Currency(10));
    // indPag and tBand were never set in the source item, so they carry the same new-item defaults
    // a fresh payment gets. The self-assignment that follows must leave the list equal to the
    // source.
    EXPECT_EQ(target.GetItem(0).indPag, TpcnIndicadorPagamento::ipNenhum);
    EXPECT_EQ(static_cast<int>(target.GetItem(0).tBand), 255);
    target.Assign(target);
    EXPECT_EQ(target, source);
}

// Assign on the protocol group alone copies every field FillNFe writes. dhRecbto is compared with
// the source because no literal is given for it.
TEST(NFeCopy, ProtocolCopiesEveryField) {
    TNFe filled;
    FillNFe(filled);
    TProcNFe target;
    target.Assign(filled.procNFe);
    EXPECT_EQ(target.tpAmb, TpcnTipoAmbiente::taHomologacao);
    EXPECT_EQ(target.verAplic, "SP_NFE_PL009");
    EXPECT_EQ(target.chNFe, "35250312345678000199550010000043211123456787");
    EXPECT_EQ(target.dhRecbto, filled.procNFe.dhRecbto);
    EXPECT_EQ(target.nProt, "135250000012345");
    EXPECT_EQ(target.digVal, "ZGlnVmFs");
    EXPECT_EQ(target.cStat, 100);
    EXPECT_EQ(target.xMotivo, "Autorizado o uso da NF-e");
    EXPECT_EQ(target.cMsg, 200);
    EXPECT_EQ(target.xMsg, "Mensagem");
    EXPECT_EQ(target.PathNFe, "/tmp/nfe.xml");
    EXPECT_EQ(target.PathRetConsReciNFe, "/tmp/rec.xml");
    EXPECT_EQ(target.PathRetConsSitNFe, "/tmp/sit.xml");
    EXPECT_EQ(target.Versao, "4.00");
    EXPECT_EQ(target.XML_NFe, "<NFe/>");
    EXPECT_EQ(target.XML_prot, "<protNFe/>");
}

// Clear resets all four values to those of a default signature and touches only the target, as the
// last check on the source shows.
TEST(NFeCopy, SignatureCopiesAndClearsItsFourValues) {
    TSignature source;
    source.URI = "#NFe1";
    source.DigestValue = "d";
    source.SignatureValue = "s";
    source.X509Certificate = "c";
    TSignature target;
    target.Assign(source);
    EXPECT_EQ(target.URI, "#NFe1");
    EXPECT_EQ(target.DigestValue, "d");
    EXPECT_EQ(target.SignatureValue, "s");
    EXPECT_EQ(target.X509Certificate, "c");
    target.Clear();
    EXPECT_EQ(target, TSignature{});
    EXPECT_EQ(source.X509Certificate, "c");
}

// Self-assignment must not discard the items before reading them. The invoice is compared with a
// freshly filled reference because comparing it with itself would prove nothing.
TEST(NFeCopy, AssigningAnInvoiceToItselfChangesNothing) {
    TNFe nfe;
    FillNFe(nfe);
    nfe.Assign(nfe);
    TNFe reference;
    FillNFe(reference);
    EXPECT_EQ(nfe, reference);
}

} // namespace
} // namespace orvo
