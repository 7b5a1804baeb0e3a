// Round trips: write -> read -> write gives the same text byte for byte, and
// the model read back equals the one written on every field the writer
// writes. The differences the formats cause on purpose are applied in one
// place, each with its reason.

#include "serialization/reader/nfe_reader_test_support.h"

#include "platform/util/numbers.h"
#include "platform/util/strings.h"
#include "serialization/writer/nfe_writer.h"
#include "support/model/sample_invoice.h"
#include "support/serialization/nfe_writer_support.h"

#include <functional>

namespace orvo {
namespace {

using namespace testing;
// Writing takes the model by non-const reference because it changes it: the key, cDV and cNF are
// set during generation, so callers that must keep a model unchanged pass a copy.
std::string escrever(TNFe &nfe) {
    TNFeW w(nfe);
    w.GerarXml();
    return w.Gerador.ArquivoFormatoXML;
}

// The text of the i-th det element (0-based) of a written document.
std::string textoDoItem(const std::string &xml, int i) {
    // Walks to the i-th det by repeated finds. After each match before the wanted one, p moves one
    // past the "<" so the next find cannot hit the same element. Example: for "<det
    // nItem=\"1\">A</det><det nItem=\"2\">B</det>" and i = 1, the first find gives 0 and p becomes
    // 1, and the second find gives 22.
    std::size_t p = 0;
    for (int n = 0; n <= i; ++n) {
        p = xml.find("<det nItem=", p);
        // With fewer det elements than i + 1 the result is empty. Every temTag check then fails,
        // and aplicarDiferencasEsperadas copies all five ICMS codes from the written item.
        if (p == std::string::npos)
            return {};
        if (n < i)
            ++p;
    }
    // The slice runs to the first "</det>" after the start, and fim + 6 takes in that
    // six-character closing tag. In the example above fim is 38, so the slice has length 38 + 6 -
    // 22 = 22. With no closing tag the slice runs to the end of the text.
    const std::size_t fim = xml.find("</det>", p);
    return xml.substr(p, fim == std::string::npos ? std::string::npos : fim + 6 - p);
}

// Only a bare opening tag "<tag>" matches, so a tag written with attributes is not found. The
// closing ">" keeps "<orig>" from matching "<origComb>" inside the fuel group of the same item.
bool temTag(const std::string &texto, const std::string &tag) {
    return texto.find("<" + tag + ">") != std::string::npos;
}

// The values the writer writes as digits only, taken to that form in the
// written model so that they compare with what comes back.
void soDigitos(std::string &s) {
    s = onlyDigits(s);
}

// Applied to the copy kept for comparison, never to the model that was written, so the first text
// keeps the values as given. Only the issuer and recipient documents, the issuer's IE and phone,
// the carrier document, and each item's CFOP and CEST are reduced to digits.
void normalizarEscrito(TNFe &nfe) {
    soDigitos(nfe.Emit.CNPJCPF);
    soDigitos(nfe.Emit.IE);
    soDigitos(nfe.Emit.EnderEmit.fone);
    soDigitos(nfe.Dest.CNPJCPF);
    soDigitos(nfe.Transp.Transporta.CNPJCPF);
    for (TDetCollectionItem &d : nfe.Det) {
        soDigitos(d.Prod.CFOP);
        soDigitos(d.Prod.CEST);
    }
}

// Fields that the XML does not carry back, or carries back in another
// form, copied from the written model onto the one read back.
void aplicarDiferencasEsperadas(const TNFe &escrito, const std::string &xml, TNFe &lido) {
    // From 4.00 indPag lives in the payment, not in ide: ide's reads as the
    // empty text's member.
    if (escrito.infNFe.Versao >= 4)
        lido.Ide.indPag = escrito.Ide.indPag;
    // Carried by the INI form only.
    lido.Ide.cMunFGIBS = escrito.Ide.cMunFGIBS;
    // These debit and credit types and the government purchase group, like the totals below, are
    // taken from the written model unconditionally. The comparison therefore never depends on what
    // the reader leaves in them.
    lido.Ide.tpNFDebito = escrito.Ide.tpNFDebito;
    lido.Ide.tpNFCredito = escrito.Ide.tpNFCredito;
    lido.Ide.gCompraGov = escrito.Ide.gCompraGov;
    // The IS and IBS/CBS totals and vNFTot are overwritten here. A reader that does fill them is
    // not checked on these three.
    lido.Total.ISTot = escrito.Total.ISTot;
    lido.Total.IBSCBSTot = escrito.Total.IBSCBSTot;
    lido.Total.vNFTot = escrito.Total.vNFTot;
    // Kept beside the protocol, never inside it.
    lido.procNFe.Versao = escrito.procNFe.Versao;
    // Paths and raw XML copies held beside the protocol are not in the text, so the read model
    // cannot have them.
    lido.procNFe.PathNFe = escrito.procNFe.PathNFe;
    lido.procNFe.PathRetConsReciNFe = escrito.procNFe.PathRetConsReciNFe;
    lido.procNFe.PathRetConsSitNFe = escrito.procNFe.PathRetConsSitNFe;
    lido.procNFe.XML_NFe = escrito.procNFe.XML_NFe;
    lido.procNFe.XML_prot = escrito.procNFe.XML_prot;
    // The recipient indicator reads as non-contributor when no dest group
    // was written.
    if (lido.Dest == TDest{} || escrito.Ide.modelo == 65)
        lido.Dest.indIEDest = escrito.Dest.indIEDest;
    // Only the items both models share are patched. A count mismatch is left for the ASSERT_EQ in
    // conferirModelo to report, and no index past either collection is ever used.
    for (int i = 0; i < lido.Det.Count() && i < escrito.Det.Count(); ++i) {
        TDetCollectionItem &l = lido.Det[i];
        const TDetCollectionItem &e = escrito.Det[i];
        // Per-item fields the text does not carry back are copied wholesale: the item value, the
        // referenced document, and the IS and IBS/CBS groups.
        l.vItem = e.vItem;
        l.DFeReferenciado = e.DFeReferenciado;
        l.Imposto.ISel = e.Imposto.ISel;
        l.Imposto.IBSCBS = e.Imposto.IBSCBS;
        // indISSRet is not part of the ISSQN group of the layout.
        l.Imposto.ISSQN.indISSRet = e.Imposto.ISSQN.indISSRet;
        // The code of the other tax regime reads as its table's empty
        // member: a normal-regime group has no CSOSN, a Simples Nacional
        // group no CST.
        if (l.Imposto.ICMS.CSOSN == TpcnCSOSNIcms::csosnVazio)
            l.Imposto.ICMS.CSOSN = e.Imposto.ICMS.CSOSN;
        // The test is done separately for CST and CSOSN. When a group carries a CST its CSOSN
        // reads as csosnVazio and is replaced by the written one, and the same happens for a CSOSN
        // group the other way round.
        if (l.Imposto.ICMS.CST == TpcnCSTIcms::cstVazio)
            l.Imposto.ICMS.CST = e.Imposto.ICMS.CST;
        // A code that the item's variant does not write reads as the
        // conversion of the empty text ("not informed" where the table has it).
        const std::string item = textoDoItem(xml, i);
        // Short aliases for the two ICMS groups, used by the five tag checks below.
        TICMS &li = l.Imposto.ICMS;
        const TICMS &ei = e.Imposto.ICMS;
        // Each code is restored only when its tag is absent from this item's written text. When
        // the tag is present, the value read back must match on its own.
        if (!temTag(item, "modBC"))
            li.modBC = ei.modBC;
        if (!temTag(item, "modBCST"))
            li.modBCST = ei.modBCST;
        if (!temTag(item, "motDesICMS"))
            li.motDesICMS = ei.motDesICMS;
        if (!temTag(item, "motDesICMSST"))
            li.motDesICMSST = ei.motDesICMSST;
        // When a variant writes orig, it must come back as the oeEstrangeiraImportacaoDireta set
        // in nfeComUmItem or whatever the case set.
        if (!temTag(item, "orig"))
            li.orig = ei.orig;
    }
}

// Holds both texts and both models of one round trip, so that callers can check them or, as in
// OlderLayouts, look at the texts directly.
struct IdaEVolta {
    std::string primeiro; // written from the model
    std::string segundo;  // written from the model read back
    TNFe escrito;         // the model after writing (key, cDV, cNF set)
    TNFe lido;            // the model read back
};

// The model is taken by value, so the caller's model is never written to. escrito is copied only
// after the first writing, which is what gives it the key, cDV and cNF that the reader will see.
IdaEVolta idaEVolta(TNFe nfe) {
    IdaEVolta r;
    r.primeiro = escrever(nfe);
    r.escrito = nfe;
    normalizarEscrito(r.escrito);
    TNFeR leitor(r.lido);
    leitor.Leitor.Arquivo = r.primeiro;
    // EXPECT rather than ASSERT, since gtest's fatal assertions need a function returning void. A
    // failed read still goes on to the comparisons, which then report the differences.
    EXPECT_TRUE(leitor.LerXml());
    // The second text is written from a copy taken before aplicarDiferencasEsperadas runs. It
    // therefore shows only what the reader produced, and writing does not alter lido before it is
    // compared.
    TNFe copia = r.lido;
    r.segundo = escrever(copia);
    aplicarDiferencasEsperadas(r.escrito, r.primeiro, r.lido);
    return r;
}

// Group by group, so that a difference names where it is.
void conferirModelo(const TNFe &e, const TNFe &l, const std::string &caso) {
    // Every failure reported inside this function is labelled with the case name.
    SCOPED_TRACE(caso);
    EXPECT_TRUE(e.infNFe == l.infNFe) << "infNFe";
    EXPECT_TRUE(e.Ide == l.Ide) << "Ide";
    EXPECT_TRUE(e.Emit == l.Emit) << "Emit";
    EXPECT_TRUE(e.Avulsa == l.Avulsa) << "Avulsa";
    EXPECT_TRUE(e.Dest == l.Dest) << "Dest";
    EXPECT_TRUE(e.Retirada == l.Retirada) << "Retirada";
    EXPECT_TRUE(e.Entrega == l.Entrega) << "Entrega";
    EXPECT_TRUE(e.autXML == l.autXML) << "autXML";
    // Fatal, so a count mismatch ends the comparison here. Without it the loop could index past
    // the shorter collection.
    ASSERT_EQ(e.Det.Count(), l.Det.Count());
    for (int i = 0; i < e.Det.Count(); ++i) {
        const TDetCollectionItem &a = e.Det[i];
        const TDetCollectionItem &b = l.Det[i];
        EXPECT_TRUE(a.Prod == b.Prod) << "Det[" << i << "].Prod";
        // Checked on its own line so that a fuel-group difference is named apart from the rest of
        // Prod.
        EXPECT_TRUE(a.Prod.comb == b.Prod.comb) << "Det[" << i << "].Prod.comb";
        EXPECT_TRUE(a.Imposto.ICMS == b.Imposto.ICMS) << "Det[" << i << "].ICMS";
        EXPECT_TRUE(a.Imposto.IPI == b.Imposto.IPI) << "Det[" << i << "].IPI";
        EXPECT_TRUE(a.Imposto.II == b.Imposto.II) << "Det[" << i << "].II";
        EXPECT_TRUE(a.Imposto.PIS == b.Imposto.PIS) << "Det[" << i << "].PIS";
        EXPECT_TRUE(a.Imposto.PISST == b.Imposto.PISST) << "Det[" << i << "].PISST";
        EXPECT_TRUE(a.Imposto.COFINS == b.Imposto.COFINS) << "Det[" << i << "].COFINS";
        EXPECT_TRUE(a.Imposto.COFINSST == b.Imposto.COFINSST) << "Det[" << i << "].COFINSST";
        EXPECT_TRUE(a.Imposto.ISSQN == b.Imposto.ISSQN) << "Det[" << i << "].ISSQN";
        EXPECT_TRUE(a.Imposto.ICMSUFDest == b.Imposto.ICMSUFDest) << "Det[" << i << "].UFDest";
        // The whole item is compared last, so any field outside the groups listed above is still
        // caught, for example pDevol or obsCont.
        EXPECT_TRUE(a == b) << "Det[" << i << "]";
    }
    // The closing groups are checked only after the items, and they are skipped entirely when the
    // item counts differ.
    EXPECT_TRUE(e.Total == l.Total) << "Total";
    EXPECT_TRUE(e.Transp == l.Transp) << "Transp";
    EXPECT_TRUE(e.Cobr == l.Cobr) << "Cobr";
    EXPECT_TRUE(e.pag == l.pag) << "pag";
    EXPECT_TRUE(e.infIntermed == l.infIntermed) << "infIntermed";
    EXPECT_TRUE(e.InfAdic == l.InfAdic) << "InfAdic";
    EXPECT_TRUE(e.exporta == l.exporta) << "exporta";
    EXPECT_TRUE(e.compra == l.compra) << "compra";
    EXPECT_TRUE(e.cana == l.cana) << "cana";
    EXPECT_TRUE(e.infNFeSupl == l.infNFeSupl) << "infNFeSupl";
    EXPECT_TRUE(e.signature == l.signature) << "signature";
    EXPECT_TRUE(e.procNFe == l.procNFe) << "procNFe";
    EXPECT_TRUE(e.infRespTec == l.infRespTec) << "infRespTec";
    EXPECT_TRUE(e.agropecuario == l.agropecuario) << "agropecuario";
}

// Two checks are made: the two texts must be equal byte for byte, and the written model and the
// read-back model must be equal after normalisation and the expected differences.
void conferirIdaEVolta(const TNFe &nfe, const std::string &caso) {
    const IdaEVolta r = idaEVolta(nfe);
    EXPECT_EQ(r.primeiro, r.segundo) << caso;
    conferirModelo(r.escrito, r.lido, caso);
}

// The three models built by the writer tests are run through the round trip: plain, signed, and a
// signed NFC-e.
TEST(TNFeRIdaEVolta, InvoicesOfTheWriterTests) {
    TNFe nfe;
    testing::PreencherNFe(nfe);
    conferirIdaEVolta(nfe, "NF-e");

    TNFe assinada;
    testing::PreencherNFe(assinada);
    // The fake signature makes the signature group appear in the text, so signature comparison and
    // the NFC-e's infNFeSupl path are exercised.
    testing::PreencherAssinaturaFicticia(assinada);
    conferirIdaEVolta(assinada, "NF-e assinada");

    TNFe nfce;
    testing::PreencherNFCe(nfce);
    testing::PreencherAssinaturaFicticia(nfce);
    conferirIdaEVolta(nfce, "NFC-e");
}

// From the first writing on, the text and the model read back stay the same.
void conferirTextoEstavel(TNFe nfe, const std::string &caso) {
    // Here the model given is never compared with a read-back model. Only the first and second
    // generations are compared, because the first writing may change issuer values on purpose.
    const std::string primeiro = escrever(nfe);
    // Both reads go through lerNFe, so no expected differences are applied. Both models lose the
    // same non-carried fields and still compare equal.
    const TNFe lido1 = lerNFe(primeiro);
    TNFe copia = lido1;
    const std::string segundo = escrever(copia);
    const TNFe lido2 = lerNFe(segundo);
    EXPECT_EQ(primeiro, segundo) << caso;
    conferirModelo(lido1, lido2, caso);
    // Guards against items being dropped, which the lido1/lido2 comparison would miss if both
    // reads lost the same ones.
    EXPECT_EQ(lido1.Det.Count(), nfe.Det.Count()) << caso;
}

// Documents of other issuers hold values the writer changes on the way out
// (accents removed, the homologation name of the recipient, zero-filled
// coupon numbers, fields of older layouts), so they are checked from the
// first writing on.
TEST(TNFeRIdaEVolta, HandWrittenDocumentsReadThenWritten) {
    // Each fixture is read first, and that model becomes the start of the stability check. The
    // fixture's own text is never compared.
    for (const char *nome :
         {"nfe55_proc_ns.xml", "nfce65_ns_nfe_linha.xml", "nfe55_proc_sem_ns_crlf.xml",
          "nfe55_ns_nfeproc_tabs.xml", "nfe55_sem_ns_simples.xml"})
        conferirTextoEstavel(lerNFe(readFixture(std::string("reader/") + nome)), nome);
}

using Preencher = std::function<void(TNFe &, TDetCollectionItem &)>;

// Names one case and holds the lambda that shapes the document for it; the name becomes the
// failure context.
struct Variante {
    const char *nome;
    Preencher preencher;
};

// The NF-e of the writer tests with its first item only, changed by the case.
TNFe nfeComUmItem(const Preencher &preencher) {
    // Each case starts from the writer-test NF-e with a dummy signature and the det at index 1
    // removed.
    TNFe nfe;
    testing::PreencherNFe(nfe);
    testing::PreencherAssinaturaFicticia(nfe);
    nfe.Det.Delete(1);
    TDetCollectionItem &det = nfe.Det[0];
    // The ICMS group is reset so nothing from the sample item's ICMS reaches the case. A fixed
    // origin is then set, which the case may still change.
    det.Imposto.ICMS = TICMS{};
    det.Imposto.ICMS.orig = TpcnOrigemMercadoria::oeEstrangeiraImportacaoDireta;
    preencher(nfe, det);
    return nfe;
}

using enum TpcnCSTIcms;
using enum TpcnCSOSNIcms;

// Own ICMS on a base of 100 at 18% gives vICMS = 100 × 18 / 100 = 18.
void proprio(TICMS &i) {
    i.modBC = TpcnDeterminacaoBaseIcms::dbiValorOperacao;
    i.vBC = Currency(100);
    i.pICMS = Currency(18);
    i.vICMS = Currency(18);
}

// ICMS-ST with a 40% margin and 5% reduction on top of proprio. Traced: base 100 × 1.40 = 140,
// reduced by 5% gives 133. Tax 133 × 18% = 23.94, less the own 18, gives vICMSST 5.94. FCP-ST is
// 133 × 2% = 2.66.
void st(TICMS &i) {
    i.modBCST = TpcnDeterminacaoBaseIcmsST::dbisMargemValorAgregado;
    i.pMVAST = Currency(40);
    i.pRedBCST = Currency(5);
    i.vBCST = Currency(133);
    i.pICMSST = Currency(18);
    i.vICMSST = Currency(5.94);
    i.vBCFCPST = Currency(133);
    i.pFCPST = Currency(2);
    i.vFCPST = Currency(2.66);
}

// Retained ST values. The effective base is 100 reduced by 10%, giving 90, and 90 × 17% gives
// vICMSEfet 15.3.
void retido(TICMS &i) {
    i.vBCSTRet = Currency(100);
    i.pST = Currency(18);
    i.vICMSSubstituto = Currency(10);
    i.vICMSSTRet = Currency(8);
    i.vBCFCPSTRet = Currency(100);
    i.pFCPSTRet = Currency(2);
    i.vFCPSTRet = Currency(2);
    i.pRedBCEfet = Currency(10);
    i.vBCEfet = Currency(90);
    i.pICMSEfet = Currency(17);
    i.vICMSEfet = Currency(15.3);
}

// Every CSOSN case calls this, so the issuer's regime agrees with the CSOSN given to the item.
void simples(TNFe &nfe) {
    nfe.Emit.CRT = TpcnCRT::crtSimplesNacional;
}

// One case per ICMS group. Each sets a CST or CSOSN and fills the fields that group carries,
// reusing proprio, st and retido.
const Variante kICMS[] = {
    {"ICMS00",
     [](TNFe &, TDetCollectionItem &d) {
         d.Imposto.ICMS.CST = cst00;
         proprio(d.Imposto.ICMS);
         d.Imposto.ICMS.pFCP = Currency(2);
         d.Imposto.ICMS.vFCP = Currency(2);
     }},
    {"ICMS10",
     [](TNFe &, TDetCollectionItem &d) {
         d.Imposto.ICMS.CST = cst10;
         proprio(d.Imposto.ICMS);
         st(d.Imposto.ICMS);
         d.Imposto.ICMS.vICMSSTDeson = Currency(1.5);
         d.Imposto.ICMS.motDesICMSST = TpcnMotivoDesoneracaoICMS::mdiProdutorAgropecuario;
     }},
    {"ICMS20",
     [](TNFe &, TDetCollectionItem &d) {
         d.Imposto.ICMS.CST = cst20;
         proprio(d.Imposto.ICMS);
         d.Imposto.ICMS.pRedBC = Currency(10);
         d.Imposto.ICMS.vICMSDeson = Currency(1.8);
         d.Imposto.ICMS.motDesICMS = TpcnMotivoDesoneracaoICMS::mdiOutros;
         d.Imposto.ICMS.indDeduzDeson = TIndicadorEx::tieNao;
     }},
    {"ICMS30",
     [](TNFe &, TDetCollectionItem &d) {
         d.Imposto.ICMS.CST = cst30;
         st(d.Imposto.ICMS);
         d.Imposto.ICMS.vICMSDeson = Currency(3);
         d.Imposto.ICMS.motDesICMS = TpcnMotivoDesoneracaoICMS::mdiSuframa;
     }},
    {"ICMS40",
     [](TNFe &, TDetCollectionItem &d) {
         d.Imposto.ICMS.CST = cst40;
         d.Imposto.ICMS.vICMSDeson = Currency(4);
         d.Imposto.ICMS.motDesICMS = TpcnMotivoDesoneracaoICMS::mdiTaxi;
     }},
    {"ICMS41", [](TNFe &, TDetCollectionItem &d) { d.Imposto.ICMS.CST = cst41; }},
    {"ICMS50", [](TNFe &, TDetCollectionItem &d) { d.Imposto.ICMS.CST = cst50; }},
    {"ICMS51",
     [](TNFe &, TDetCollectionItem &d) {
         d.Imposto.ICMS.CST = cst51;
         proprio(d.Imposto.ICMS);
         d.Imposto.ICMS.pRedBC = Currency(10);
         d.Imposto.ICMS.cBenefRBC = "SP000001";
         d.Imposto.ICMS.vICMSOp = Currency(18);
         d.Imposto.ICMS.pDif = Currency(100);
         d.Imposto.ICMS.vICMSDif = Currency(18);
         // Full deferral: vICMSOp 18 with pDif 100% gives vICMSDif 18, leaving vICMS 18 - 18 = 0.
         d.Imposto.ICMS.vICMS = Currency(0);
     }},
    {"ICMS60",
     [](TNFe &, TDetCollectionItem &d) {
         d.Imposto.ICMS.CST = cst60;
         retido(d.Imposto.ICMS);
     }},
    {"ICMS70",
     [](TNFe &, TDetCollectionItem &d) {
         d.Imposto.ICMS.CST = cst70;
         proprio(d.Imposto.ICMS);
         d.Imposto.ICMS.pRedBC = Currency(20);
         st(d.Imposto.ICMS);
     }},
    {"ICMS90",
     [](TNFe &, TDetCollectionItem &d) {
         d.Imposto.ICMS.CST = cst90;
         proprio(d.Imposto.ICMS);
         st(d.Imposto.ICMS);
     }},
    {"ICMSPart10",
     [](TNFe &, TDetCollectionItem &d) {
         d.Imposto.ICMS.CST = cstPart10;
         proprio(d.Imposto.ICMS);
         st(d.Imposto.ICMS);
         d.Imposto.ICMS.pBCOp = Currency(100);
         d.Imposto.ICMS.UFST = "MG";
     }},
    {"ICMSPart90",
     [](TNFe &, TDetCollectionItem &d) {
         d.Imposto.ICMS.CST = cstPart90;
         proprio(d.Imposto.ICMS);
         st(d.Imposto.ICMS);
         d.Imposto.ICMS.pBCOp = Currency(60);
         d.Imposto.ICMS.UFST = "RJ";
     }},
    {"ICMSST41",
     [](TNFe &, TDetCollectionItem &d) {
         d.Imposto.ICMS.CST = cstRep41;
         d.Imposto.ICMS.vBCSTRet = Currency(100);
         d.Imposto.ICMS.vICMSSTRet = Currency(18);
         d.Imposto.ICMS.vBCSTDest = Currency(100);
         d.Imposto.ICMS.vICMSSTDest = Currency(12);
     }},
    {"ICMSST60",
     [](TNFe &, TDetCollectionItem &d) {
         d.Imposto.ICMS.CST = cstRep60;
         d.Imposto.ICMS.vBCSTRet = Currency(100);
         d.Imposto.ICMS.vICMSSTRet = Currency(18);
         d.Imposto.ICMS.vBCSTDest = Currency(100);
         d.Imposto.ICMS.vICMSSTDest = Currency(12);
     }},
    {"ICMS02",
     [](TNFe &, TDetCollectionItem &d) {
         d.Imposto.ICMS.CST = cst02;
         d.Imposto.ICMS.qBCMono = Currency(100);
         // Single-phase ICMS: 100 × 1.2345 = 123.45.
         d.Imposto.ICMS.adRemICMS = Currency(1.2345);
         d.Imposto.ICMS.vICMSMono = Currency(123.45);
     }},
    {"ICMS15",
     [](TNFe &, TDetCollectionItem &d) {
         d.Imposto.ICMS.CST = cst15;
         d.Imposto.ICMS.qBCMono = Currency(10);
         d.Imposto.ICMS.adRemICMS = Currency(1);
         d.Imposto.ICMS.vICMSMono = Currency(10);
         d.Imposto.ICMS.qBCMonoReten = Currency(5);
         d.Imposto.ICMS.adRemICMSReten = Currency(2);
         // Retained single-phase tax is 5 × 2 = 10; the own part is 10 × 1 = 10.
         d.Imposto.ICMS.vICMSMonoReten = Currency(10);
         d.Imposto.ICMS.pRedAdRem = Currency(10);
         d.Imposto.ICMS.motRedAdRem = TmotRedAdRem::motOutros;
     }},
    {"ICMS53",
     [](TNFe &, TDetCollectionItem &d) {
         d.Imposto.ICMS.CST = cst53;
         d.Imposto.ICMS.qBCMono = Currency(10);
         d.Imposto.ICMS.adRemICMS = Currency(1);
         // Operation tax 10 × 1 = 10, with pDif 50% deferring 5 and leaving vICMSMono 5.
         d.Imposto.ICMS.vICMSMonoOp = Currency(10);
         d.Imposto.ICMS.pDif = Currency(50);
         d.Imposto.ICMS.vICMSMonoDif = Currency(5);
         d.Imposto.ICMS.vICMSMono = Currency(5);
     }},
    {"ICMS61",
     [](TNFe &, TDetCollectionItem &d) {
         d.Imposto.ICMS.CST = cst61;
         d.Imposto.ICMS.qBCMonoRet = Currency(7);
         d.Imposto.ICMS.adRemICMSRet = Currency(1.5);
         // Previously retained single-phase tax: 7 × 1.5 = 10.5.
         d.Imposto.ICMS.vICMSMonoRet = Currency(10.5);
     }},
    {"ICMSSN101",
     [](TNFe &nfe, TDetCollectionItem &d) {
         simples(nfe);
         d.Imposto.ICMS.CSOSN = csosn101;
         d.Imposto.ICMS.pCredSN = Currency(2.56);
         d.Imposto.ICMS.vCredICMSSN = Currency(2.56);
     }},
    {"ICMSSN102",
     [](TNFe &nfe, TDetCollectionItem &d) {
         simples(nfe);
         d.Imposto.ICMS.CSOSN = csosn102;
     }},
    {"ICMSSN201",
     [](TNFe &nfe, TDetCollectionItem &d) {
         simples(nfe);
         d.Imposto.ICMS.CSOSN = csosn201;
         st(d.Imposto.ICMS);
         d.Imposto.ICMS.pCredSN = Currency(1.25);
         d.Imposto.ICMS.vCredICMSSN = Currency(1.25);
     }},
    {"ICMSSN202",
     [](TNFe &nfe, TDetCollectionItem &d) {
         simples(nfe);
         d.Imposto.ICMS.CSOSN = csosn202;
         st(d.Imposto.ICMS);
     }},
    {"ICMSSN500",
     [](TNFe &nfe, TDetCollectionItem &d) {
         simples(nfe);
         d.Imposto.ICMS.CSOSN = csosn500;
         retido(d.Imposto.ICMS);
     }},
    {"ICMSSN900",
     [](TNFe &nfe, TDetCollectionItem &d) {
         simples(nfe);
         d.Imposto.ICMS.CSOSN = csosn900;
         proprio(d.Imposto.ICMS);
         d.Imposto.ICMS.pRedBC = Currency(10);
         st(d.Imposto.ICMS);
         d.Imposto.ICMS.pCredSN = Currency(1);
         d.Imposto.ICMS.vCredICMSSN = Currency(1);
     }},
};

// The round-trip check is run once for each group in kICMS, each item built fresh by nfeComUmItem.
TEST(TNFeRIdaEVolta, OneItemPerICMSVariant) {
    for (const Variante &v : kICMS)
        conferirIdaEVolta(nfeComUmItem(v.preencher), v.nome);
}

// Cases for the other taxes of an item. The test wraps each one with a CST 41 ICMS, which a case
// may replace.
const Variante kOutrosImpostos[] = {
    {"IPITrib aliquota",
     [](TNFe &, TDetCollectionItem &d) {
         d.Imposto.IPI.cEnq = "999";
         d.Imposto.IPI.CNPJProd = "11222333000181";
         d.Imposto.IPI.cSelo = "SELO1";
         d.Imposto.IPI.qSelo = 3;
         d.Imposto.IPI.CST = TpcnCstIpi::ipi50;
         d.Imposto.IPI.vBC = Currency(100);
         d.Imposto.IPI.pIPI = Currency(5);
         // IPI by rate: 100 × 5% = 5.
         d.Imposto.IPI.vIPI = Currency(5);
     }},
    {"IPITrib unidade",
     [](TNFe &, TDetCollectionItem &d) {
         d.Imposto.IPI.cEnq = "999";
         d.Imposto.IPI.CST = TpcnCstIpi::ipi99;
         d.Imposto.IPI.qUnid = Currency(10);
         d.Imposto.IPI.vUnid = Currency(1.2345);
         // IPI by unit: 10 × 1.2345 = 12.345, given as 12.35.
         d.Imposto.IPI.vIPI = Currency(12.35);
     }},
    {"IPINT",
     [](TNFe &, TDetCollectionItem &d) {
         d.Imposto.IPI.cEnq = "301";
         d.Imposto.IPI.CST = TpcnCstIpi::ipi53;
     }},
    {"II",
     [](TNFe &, TDetCollectionItem &d) {
         d.Imposto.II.vBc = Currency(100);
         d.Imposto.II.vDespAdu = Currency(1);
         d.Imposto.II.vII = Currency(2);
         d.Imposto.II.vIOF = Currency(3);
     }},
    {"PIS e COFINS aliquota, ST",
     [](TNFe &, TDetCollectionItem &d) {
         d.Imposto.PIS.CST = TpcnCstPis::pis01;
         d.Imposto.PIS.vBC = Currency(100);
         d.Imposto.PIS.pPIS = Currency(1.65);
         // PIS 100 × 1.65% = 1.65 and COFINS 100 × 7.6% = 7.6. COFINS-ST by quantity is 10 × 0.3 =
         // 3.
         d.Imposto.PIS.vPIS = Currency(1.65);
         d.Imposto.COFINS.CST = TpcnCstCofins::cof01;
         d.Imposto.COFINS.vBC = Currency(100);
         d.Imposto.COFINS.pCOFINS = Currency(7.6);
         d.Imposto.COFINS.vCOFINS = Currency(7.6);
         d.Imposto.PISST.vBc = Currency(100);
         d.Imposto.PISST.pPis = Currency(0.65);
         d.Imposto.PISST.vPIS = Currency(0.65);
         d.Imposto.PISST.indSomaPISST = TIndSomaPISST::ispPISSTCompoe;
         d.Imposto.COFINSST.qBCProd = Currency(10);
         d.Imposto.COFINSST.vAliqProd = Currency(0.3);
         d.Imposto.COFINSST.vCOFINS = Currency(3);
         d.Imposto.COFINSST.indSomaCOFINSST = TIndSomaCOFINSST::iscCOFINSSTNaoCompoe;
     }},
    {"PIS e COFINS quantidade",
     [](TNFe &, TDetCollectionItem &d) {
         d.Imposto.PIS.CST = TpcnCstPis::pis03;
         d.Imposto.PIS.qBCProd = Currency(2);
         d.Imposto.PIS.vAliqProd = Currency(0.1234);
         // 2 × 0.1234 = 0.2468, given as 0.25. COFINS is 2 × 0.5 = 1.
         d.Imposto.PIS.vPIS = Currency(0.25);
         d.Imposto.COFINS.CST = TpcnCstCofins::cof03;
         d.Imposto.COFINS.qBCProd = Currency(2);
         d.Imposto.COFINS.vAliqProd = Currency(0.5);
         d.Imposto.COFINS.vCOFINS = Currency(1);
     }},
    {"PIS e COFINS nao tributados",
     [](TNFe &, TDetCollectionItem &d) {
         d.Imposto.PIS.CST = TpcnCstPis::pis07;
         d.Imposto.COFINS.CST = TpcnCstCofins::cof07;
     }},
    {"PIS e COFINS outras",
     [](TNFe &, TDetCollectionItem &d) {
         d.Imposto.PIS.CST = TpcnCstPis::pis99;
         d.Imposto.PIS.vBC = Currency(10);
         d.Imposto.PIS.pPIS = Currency(1);
         d.Imposto.PIS.vPIS = Currency(0.1);
         d.Imposto.COFINS.CST = TpcnCstCofins::cof49;
         d.Imposto.COFINS.vBC = Currency(10);
         d.Imposto.COFINS.pCOFINS = Currency(3);
         d.Imposto.COFINS.vCOFINS = Currency(0.3);
     }},
    {"ISSQN",
     [](TNFe &, TDetCollectionItem &d) {
         // This clears the CST 41 group set by the wrapper at 701, so the item carries ISSQN with
         // an empty ICMS group. indISSRet is restored by aplicarDiferencasEsperadas and is not
         // compared.
         d.Imposto.ICMS = TICMS{};
         TISSQN &s = d.Imposto.ISSQN;
         s.vBC = Currency(100);
         s.vAliq = Currency(5);
         s.vISSQN = Currency(5);
         s.cMunFG = 3550308;
         s.cListServ = "01.07";
         s.vDeducao = Currency(1);
         s.vOutro = Currency(2);
         s.vDescIncond = Currency(3);
         s.vDescCond = Currency(4);
         s.vISSRet = Currency(5);
         s.indISS = TpcnindISS::iiExigivel;
         s.cServico = "0107";
         s.cMun = 3550308;
         s.cPais = 1058;
         s.nProcesso = "P1";
         s.indIncentivo = TpcnindIncentivo::iiNao;
     }},
    {"ICMSUFDest, devolucao e observacoes",
     [](TNFe &, TDetCollectionItem &d) {
         d.Imposto.ICMS.CST = cst00;
         proprio(d.Imposto.ICMS);
         TICMSUFDest &u = d.Imposto.ICMSUFDest;
         u.vBCUFDest = Currency(100);
         u.vBCFCPUFDest = Currency(100);
         u.pFCPUFDest = Currency(2);
         u.pICMSUFDest = Currency(18);
         u.pICMSInter = Currency(12);
         u.pICMSInterPart = Currency(100);
         u.vFCPUFDest = Currency(2);
         // Interstate difference: 100 × (18 - 12)% = 6 to the destination state, 0 to the sender,
         // plus FCP of 100 × 2% = 2.
         u.vICMSUFDest = Currency(6);
         u.vICMSUFRemet = Currency(0);
         d.pDevol = Currency(50);
         d.vIPIDevol = Currency(2.5);
         d.obsCont.xCampo = "Lote";
         d.obsCont.xTexto = "L1";
         d.obsFisco.xCampo = "Regime";
         d.obsFisco.xTexto = "Art 1";
         d.Imposto.vTotTrib = Currency(12.34);
     }},
};

TEST(TNFeRIdaEVolta, OneItemPerOtherTaxVariant) {
    for (const Variante &v : kOutrosImpostos) {
        // The wrapper sets CST 41 before the case runs, so a case that sets no ICMS still writes a
        // valid ICMS group. Cases can override it, as 655 and 676 do.
        conferirIdaEVolta(nfeComUmItem([&](TNFe &nfe, TDetCollectionItem &d) {
                              d.Imposto.ICMS.CST = cst41;
                              v.preencher(nfe, d);
                          }),
                          v.nome);
    }
}

// Cases for the product's optional groups; the test wraps each with a CST 41 ICMS.
const Variante kProdutos[] = {
    {"importacao, exportacao, rastro, NVE e credito presumido",
     [](TNFe &, TDetCollectionItem &d) {
         TProd &p = d.Prod;
         p.cBarra = "ABC123";
         p.cBarraTrib = "ABC124";
         p.CEST = "2106400";
         p.CNPJFab = "11222333000181";
         p.cBenef = "SP123456";
         p.indEscala = TpcnIndEscala::ieNaoRelevante;
         p.EXTIPI = "01";
         p.vFrete = Currency(1.1);
         p.vSeg = Currency(2.2);
         p.vDesc = Currency(3.3);
         p.vOutro = Currency(4.4);
         p.xPed = "PED1";
         p.nItemPed = "10";
         p.nFCI = "B01F70AF-10BF-4B1F-848C-65FF57F616FE";
         // Two entries each for NVE and the export details, so that repeated elements must come
         // back in order.
         p.NVE.Add().NVE = "AA0001";
         p.NVE.Add().NVE = "BB0002";
         auto &c1 = p.CredPresumido.Add();
         c1.cCredPresumido = "PR000001";
         c1.pCredPresumido = 1.5;
         c1.vCredPresumido = 1.5;
         auto &di = p.DI.Add();
         di.nDi = "2412345678";
         di.dDi = DataHora(2024, 4, 2);
         di.xLocDesemb = "SANTOS";
         di.UFDesemb = "SP";
         di.dDesemb = DataHora(2024, 4, 5);
         di.tpViaTransp = TpcnTipoViaTransp::tvMaritima;
         di.vAFRMM = Currency(45.67);
         di.tpIntermedio = TpcnTipoIntermedio::tiContaOrdem;
         di.CNPJ = "33444555000166";
         di.UFTerceiro = "RJ";
         di.cExportador = "EXP77";
         auto &adi = di.adi.Add();
         adi.nAdicao = 1;
         adi.nSeqAdi = 1;
         adi.cFabricante = "FAB";
         adi.vDescDI = Currency(1.11);
         auto &exp = p.detExport.Add();
         exp.nDraw = "20241111111";
         auto &exp2 = p.detExport.Add();
         exp2.nDraw = "20242222222";
         exp2.nRE = "240000000001";
         exp2.chNFe = "35240512345678000195550010000099991000000012";
         exp2.qExport = Currency(4.5);
     }},
    {"veiculo", [](TNFe &, TDetCollectionItem &d) { FillVehicle(d.Prod.veicProd); }},
    {"medicamento e armas",
     [](TNFe &, TDetCollectionItem &d) {
         auto &m = d.Prod.med.Add();
         m.cProdANVISA = "1234567890123";
         m.xMotivoIsencao = "USO HOSPITALAR";
         m.vPMC = Currency(15.9);
         auto &a1 = d.Prod.arma.Add();
         a1.tpArma = TpcnTipoArma::taUsoRestrito;
         a1.nSerie = "AR1";
         a1.nCano = "CN1";
         a1.descr = "PISTOLA";
         auto &a2 = d.Prod.arma.Add();
         a2.nSerie = "AR2";
         a2.nCano = "CN2";
         a2.descr = "FUZIL";
     }},
    {"combustivel",
     [](TNFe &, TDetCollectionItem &d) {
         TComb &c = d.Prod.comb;
         c.cProdANP = 210203001;
         c.descANP = "GLP";
         c.pGLP = Currency(60.1234);
         c.pGNn = Currency(30.5);
         // The gas shares add up: 60.1234 + 30.5 + 9.3766 = 100.
         c.pGNi = Currency(9.3766);
         c.vPart = Currency(120.5);
         c.CODIF = "123456789";
         c.qTemp = Currency(99.5);
         c.UFcons = "SP";
         c.CIDE.qBCProd = Currency(100);
         c.CIDE.vAliqProd = Currency(0.05);
         c.CIDE.vCIDE = Currency(5);
         c.encerrante.nBico = 3;
         c.encerrante.nBomba = 2;
         c.encerrante.nTanque = 1;
         c.encerrante.vEncIni = Currency(1000);
         // The meter readings give 1100 - 1000 = 100, the same as the CIDE base above.
         c.encerrante.vEncFin = Currency(1100);
         c.pBio = Currency(12);
         auto &o = c.origComb.Add();
         o.indImport = TindImport::iiImportado;
         o.cUFOrig = 33;
         o.pOrig = Currency(100);
     }},
};

// Each product case is run with the same CST 41 wrapper as the other-tax test.
TEST(TNFeRIdaEVolta, OneItemPerSpecificProductGroup) {
    for (const Variante &v : kProdutos) {
        conferirIdaEVolta(nfeComUmItem([&](TNFe &nfe, TDetCollectionItem &d) {
                              d.Imposto.ICMS.CST = cst41;
                              v.preencher(nfe, d);
                          }),
                          v.nome);
    }
}

// Every closing and head group that the writer tests leave out.
TEST(TNFeRIdaEVolta, HeadAndClosingGroupsWithProtocol) {
    // One document holds the head and closing groups the other cases leave empty. It includes
    // contingency with time and reason, and five references of different kinds.
    TNFe nfe = nfeComUmItem([](TNFe &nfe, TDetCollectionItem &d) {
        d.Imposto.ICMS.CST = cst41;
        TIde &ide = nfe.Ide;
        ide.tpAmb = TpcnTipoAmbiente::taHomologacao;
        ide.tpEmis = TpcnTipoEmissao::teSVCAN;
        ide.dhCont = DataHora(2024, 3, 15, 9, 0, 0);
        ide.xJust = "CONTINGENCIA POR FALHA DE COMUNICACAO";
        auto &r1 = ide.NFref.Add();
        r1.refNFe = "35240312345678000195550010000011111000000011";
        auto &r2 = ide.NFref.Add();
        r2.RefNF.cUF = 35;
        r2.RefNF.AAMM = "2401";
        r2.RefNF.CNPJ = "12345678000195";
        r2.RefNF.modelo = 1;
        r2.RefNF.serie = 2;
        r2.RefNF.nNF = 555;
        auto &r3 = ide.NFref.Add();
        r3.RefNFP.cUF = 41;
        r3.RefNFP.AAMM = "2312";
        r3.RefNFP.CNPJCPF = "12345678909";
        r3.RefNFP.IE = "ISENTO";
        r3.RefNFP.modelo = "4";
        r3.RefNFP.serie = 0;
        r3.RefNFP.nNF = 77;
        auto &r4 = ide.NFref.Add();
        r4.refCTe = "35240312345678000195570010000000011000000019";
        auto &r5 = ide.NFref.Add();
        r5.RefECF.modelo = TpcnECFModRef::ECFModRef2D;
        r5.RefECF.nECF = "012";
        r5.RefECF.nCOO = "000345";

        // With tpAmb in homologation, the recipient name is given as the homologation text, so the
        // writer's change to that name leaves it as given.
        nfe.Dest.xNome = "NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL";
        nfe.Dest.indIEDest = TpcnindIEDest::inContribuinte;
        nfe.Dest.IE = "111222333444";
        nfe.Dest.ISUF = "123456789";
        nfe.Dest.IM = "998877";
        nfe.Retirada.CNPJCPF = "12345678000276";
        nfe.Retirada.xNome = "DEPOSITO NORTE";
        nfe.Retirada.xLgr = "RUA DO PORTO";
        nfe.Retirada.nro = "5";
        nfe.Retirada.xBairro = "CAIS";
        nfe.Retirada.cMun = 3548500;
        nfe.Retirada.xMun = "SANTOS";
        nfe.Retirada.UF = "SP";
        nfe.Entrega.CNPJCPF = "12345678909";
        nfe.Entrega.xNome = "JOSE DA SILVA";
        nfe.Entrega.xLgr = "RUA SETE";
        nfe.Entrega.nro = "10";
        nfe.Entrega.xBairro = "VILA";
        nfe.Entrega.cMun = 4106902;
        nfe.Entrega.xMun = "CURITIBA";
        nfe.Entrega.UF = "PR";
        nfe.autXML.Add().CNPJCPF = "11222333000181";
        nfe.autXML.Add().CNPJCPF = "98765432100";

        TTotal &t = nfe.Total;
        t.retTrib.vRetPIS = Currency(1.01);
        t.retTrib.vRetCOFINS = Currency(2.02);
        t.retTrib.vRetCSLL = Currency(3.03);
        t.retTrib.vBCIRRF = Currency(4.04);
        t.retTrib.vIRRF = Currency(5.05);
        t.retTrib.vBCRetPrev = Currency(6.06);
        t.retTrib.vRetPrev = Currency(7.07);

        TTransp &tr = nfe.Transp;
        tr.retTransp.vServ = Currency(500);
        tr.retTransp.vBCRet = Currency(500);
        tr.retTransp.pICMSRet = Currency(12);
        tr.retTransp.vICMSRet = Currency(60);
        tr.retTransp.CFOP = "5353";
        tr.retTransp.cMunFG = 3518800;
        auto &rb = tr.Reboque.Add();
        rb.placa = "XYZ9A87";
        rb.UF = "SP";
        rb.RNTC = "R1";

        nfe.infIntermed.CNPJ = "55666777000188";
        nfe.infIntermed.idCadIntTran = "LOJA-XYZ";
        nfe.InfAdic.infAdFisco = "REGIME ESPECIAL";
        auto &of = nfe.InfAdic.obsFisco.Add();
        of.xCampo = "Processo";
        of.xTexto = "PA 1";
        auto &pr = nfe.InfAdic.procRef.Add();
        pr.nProc = "0001234";
        pr.indProc = TpcnIndicadorProcesso::ipJusticaFederal;
        pr.tpAto = TtpAto::taTermoAcordo;
        nfe.exporta.UFSaidaPais = "SP";
        nfe.exporta.xLocExporta = "PORTO DE SANTOS";
        nfe.exporta.xLocDespacho = "RECINTO";
        nfe.compra.xNEmp = "NE1";
        nfe.compra.xPed = "PC2";
        nfe.compra.xCont = "CT3";
        Tcana &cana = nfe.cana;
        cana.safra = "2023/2024";
        cana.ref = "07/2024";
        auto &f1 = cana.fordia.Add();
        f1.dia = 1;
        f1.qtde = Currency(10.5);
        // The monthly total is the one daily entry, 10.5. The grand total is 100 + 10.5 = 110.5,
        // and the net is 1000 - 5 = 995.
        cana.qTotMes = 10.5;
        cana.qTotAnt = 100;
        cana.qTotGer = 110.5;
        auto &dd = cana.deduc.Add();
        dd.xDed = "TAXA";
        dd.vDed = Currency(5);
        cana.vFor = Currency(1000);
        cana.vTotDed = Currency(5);
        cana.vLiqFor = Currency(995);
        nfe.agropecuario.guiaTransito.UFGuia = "MT";
        nfe.agropecuario.guiaTransito.tpGuia = TtpGuia::tpgGTA;
        nfe.agropecuario.guiaTransito.serieGuia = "A";
        nfe.agropecuario.guiaTransito.nGuia = "123";

        // A protocol is filled, so the text goes out with the protocol group and procNFe is
        // compared field by field. Its Versao is copied back by aplicarDiferencasEsperadas.
        TProcNFe &p = nfe.procNFe;
        p.tpAmb = TpcnTipoAmbiente::taHomologacao;
        p.verAplic = "SP_NFE_PL009_V4";
        p.chNFe = "35240311222333000181550010000012341123456786";
        p.dhRecbto = DataHora(2024, 3, 15, 10, 31, 5);
        p.nProt = "135240000123456";
        p.digVal = "nVx5wqk3vX2p7aU3tgd1e8gL6wQ=";
        p.cStat = 100;
        p.xMotivo = "Autorizado o uso da NF-e";
        p.Versao = "4.00";
    });
    conferirIdaEVolta(nfe, "grupos de abertura e fechamento com protocolo");

    // A second document carries the avulsa group and two agricultural-defensive entries.
    TNFe defensivos = nfeComUmItem([](TNFe &nfe, TDetCollectionItem &d) {
        d.Imposto.ICMS.CST = cst41;
        auto &d1 = nfe.agropecuario.defensivo.Add();
        d1.nReceituario = "REC1";
        d1.CPFRespTec = "11122233396";
        auto &d2 = nfe.agropecuario.defensivo.Add();
        d2.nReceituario = "REC2";
        d2.CPFRespTec = "44455566677";
        nfe.Avulsa.CNPJ = "87958674000181";
        nfe.Avulsa.xOrgao = "SEFAZ";
        nfe.Avulsa.matr = "123";
        nfe.Avulsa.xAgente = "ANA";
        nfe.Avulsa.UF = "SP";
        nfe.Avulsa.nDAR = "DAR1";
        nfe.Avulsa.dEmi = DataHora(2024, 3, 14);
        nfe.Avulsa.vDAR = Currency(12.34);
        nfe.Avulsa.repEmi = "SAO PAULO";
        nfe.Avulsa.dPag = DataHora(2024, 3, 15);
    });
    conferirIdaEVolta(defensivos, "avulsa e defensivos");
}

// Older layouts leave out fields of 4.00 (FCP, the intermediary indicator,
// the payment of an NF-e...), so they are checked from the first writing on.
// The repass of retained ICMS (cstRep60) is written below 4.00 as a plain
// ICMS60 group and reads back as cst60: its destination values are not
// written again.
TEST(TNFeRIdaEVolta, OlderLayouts) {
    // Each older version is combined with each ICMS variant. formatDecimal turns the version into
    // text that is used only in the failure messages.
    for (double versao : {3.10, 3.00, 2.00}) {
        const std::string v = formatDecimal(versao, 2, '.');
        for (const Variante &var : kICMS) {
            TNFe nfe = nfeComUmItem(var.preencher);
            nfe.infNFe.Versao = versao;
            // The repass of retained ICMS is checked on its own terms. It must read back as cst60,
            // and its destination values must appear in the first text but not in the second.
            if (nfe.Det[0].Imposto.ICMS.CST == cstRep60) {
                const IdaEVolta r = idaEVolta(nfe);
                EXPECT_EQ(r.lido.Det[0].Imposto.ICMS.CST, cst60) << v;
                // The value comes from Currency(100) in the ICMSST60 case.
                EXPECT_NE(r.primeiro.find("<vBCSTDest>100.00</vBCSTDest>"), std::string::npos);
                EXPECT_EQ(r.segundo.find("<vBCSTDest>"), std::string::npos) << v;
                continue;
            }
            // Every other variant only has to stay stable from the first writing on, since fields
            // of 4.00 are dropped on the way out.
            conferirTextoEstavel(nfe, std::string(var.nome) + " " + v);
        }
        // The full writer-test NF-e is checked at each older version as well.
        TNFe nfe;
        testing::PreencherNFe(nfe);
        nfe.infNFe.Versao = versao;
        conferirTextoEstavel(nfe, "NF-e " + v);
    }
}

} // namespace
} // namespace orvo
