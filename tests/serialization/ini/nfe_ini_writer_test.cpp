/*
 * Tests the INI writer in three ways: by round trips, by the raw text and by the access key. Round
 * trips write a model with gravar, parse it back with lerDeVolta and compare it with
 * ExpectMesmoModelo against the original as adjusted by semOQueOFormularioNaoDevolve plus each
 * case's own documented change. Text tests parse the written form with IniFile, or scan it line by
 * line, and check section names, key order, value formats, line breaks and which sections are left
 * out. The last test requires a malformed access key to raise EOrvoNFeException with a fixed
 * message.
 */
#include "serialization/ini/nfe_ini_writer.h"

#include "model/nfe.h"
#include "platform/exceptions.h"
#include "platform/types/ini_file.h"
#include "platform/util/numbers.h"
#include "serialization/ini/nfe_ini_reader.h"
#include "serialization/ini/nfe_ini_writer_groups.h"
#include "serialization/ini/nfe_ini_writer_test_support.h"
#include "support/serialization/nfe_writer_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace orvo {
namespace {

using testing::ExpectMesmoModelo;
using ::testing::HasSubstr;
using testing::kChave;
using testing::NFeCompleta;
using ::testing::Not;

// The result of LerIni is ignored, so a failed read returns a partly filled model and shows up as
// a mismatch in the caller's model comparison.
TNFe lerDeVolta(const std::string &texto) {
    TNFe nfe;
    TNFeIniReader reader(nfe);
    reader.LerIni(texto);
    return nfe;
}

// Each call uses a new writer over the given model, so nothing carries over between writes.
std::string gravar(TNFe &nfe) {
    return TNFeIniWriter(nfe).GravarIni();
}

// What the form does not carry back, whatever the invoice holds: the ID of
// infNFe and the whole protocol are written but not read; hSaiEnt, the check
// digit, the Signature and the technical responsible's CSRT are not written;
// the reader numbers the items itself.
TNFe semOQueOFormularioNaoDevolve(const TNFe &original) {
    // Assign copies the whole original, so only the fields reset below differ from it.
    TNFe esperado;
    esperado.Assign(original);
    // A default-built TNFe supplies the empty value of whole groups, so protocol and signature are
    // reset without listing their fields.
    const TNFe vazio;
    esperado.infNFe.ID.clear();
    esperado.procNFe = vazio.procNFe;
    esperado.signature = vazio.signature;
    esperado.Ide.hSaiEnt = 0;
    esperado.Ide.cDV = 0;
    esperado.infRespTec.idCSRT = 0;
    esperado.infRespTec.hashCSRT.clear();
    // Items are expected to be numbered 1 to Count in list order, whatever nItem the original
    // held; for example, an item at index 0 with nItem 7 comes back as 1.
    for (int i = 0; i < esperado.Det.Count(); ++i)
        esperado.Det[i].Prod.nItem = i + 1;
    return esperado;
}

// ------------------------------------------------------------ round trip

TEST(NFeIniWriterRoundTrip, FullCoverageInvoiceComesBackWithTheDocumentedDifferences) {
    TNFe original = NFeCompleta();
    // Day zero plus a time: the test for zero dates below shows 30/12/1899 as date zero, so this
    // value holds only a time of day.
    original.Ide.hSaiEnt = testing::DataHora(1899, 12, 30, 14, 30, 0);
    // Each field that the form drops is set to a non-default value here, so the expected copy
    // really differs from the original.
    original.Ide.cDV = 1;
    original.infRespTec.idCSRT = 1;
    original.infRespTec.hashCSRT = "aGFzaA==";
    original.procNFe.nProt = "135240000000001";
    // Batch data of a medicine is not carried at 4.00.
    TMedCollectionItem &med = original.Det[0].Prod.med[0];
    med.nLote = "LOTE-MED";
    med.qLote = Currency(3);
    med.dFab = testing::DataHora(2024, 1, 1);
    med.dVal = testing::DataHora(2026, 1, 1);

    const std::string texto = gravar(original);
    const TNFe lido = lerDeVolta(texto);

    TNFe esperado = semOQueOFormularioNaoDevolve(original);
    // These four resets undo the four batch fields set on the original above.
    TMedCollectionItem &semLote = esperado.Det[0].Prod.med[0];
    semLote.nLote.clear();
    semLote.qLote = Currency();
    semLote.dFab = 0;
    semLote.dVal = 0;
    ExpectMesmoModelo(lido, esperado);
}

TEST(NFeIniWriterRoundTrip, WriterTestInvoicesComeBackWhole) {
    for (bool nfce : {false, true}) {
        TNFe original;
        if (nfce)
            testing::PreencherNFCe(original);
        else
            testing::PreencherNFe(original);
        // The writer rejects an invoice whose key is invalid (see the access key test), so a valid
        // ID is set before writing.
        original.infNFe.ID = std::string("NFe") + kChave;
        SCOPED_TRACE(nfce ? "NFC-e" : "NF-e");
        ExpectMesmoModelo(lerDeVolta(gravar(original)), semOQueOFormularioNaoDevolve(original));
    }
}

TEST(NFeIniWriterRoundTrip, NumbersDoNotDependOnTheProcessLocale) {
    // The name is copied into a string because the pointer setlocale returns may be overwritten by
    // the next setlocale call.
    const char *anterior = std::setlocale(LC_ALL, nullptr);
    const std::string salvo = anterior ? anterior : "C";
    // The test is skipped rather than failed on systems that lack this locale.
    if (!std::setlocale(LC_ALL, "pt_BR.UTF-8"))
        GTEST_SKIP() << "pt_BR.UTF-8 indisponível";
    TNFe original = NFeCompleta();
    const std::string texto = gravar(original);
    // The original locale is restored right after writing, so only the writer runs under pt_BR and
    // the read-back and any failure exit leave the process as it was.
    std::setlocale(LC_ALL, salvo.c_str());
    // Even under a locale whose decimal separator is a comma, the writer must use a point.
    EXPECT_THAT(texto, HasSubstr("\r\nvUnCom=5.8912345678\r\n"));
    ExpectMesmoModelo(lerDeVolta(texto), semOQueOFormularioNaoDevolve(original));
}

// Every CST of ICMS reads back as itself, also the shared, other-state,
// repass and Simples Nacional ones that the XML writes as plain codes.
TEST(NFeIniWriterRoundTrip, EveryIcmsCstReadsBackAsItself) {
    struct Caso {
        TpcnCSTIcms cst;
        const char *escrito;
    };
    // Each CST is paired with the text expected under the CST key of ICMS001, including the
    // suffixed forms such as 10part and 41rep.
    const Caso casos[] = {
        {TpcnCSTIcms::cst00, "00"},          {TpcnCSTIcms::cst10, "10"},
        {TpcnCSTIcms::cst41, "41"},          {TpcnCSTIcms::cst60, "60"},
        {TpcnCSTIcms::cst90, "90"},          {TpcnCSTIcms::cst61, "61"},
        {TpcnCSTIcms::cstPart10, "10part"},  {TpcnCSTIcms::cstPart90, "90part"},
        {TpcnCSTIcms::cstRep41, "41rep"},    {TpcnCSTIcms::cstRep60, "60rep"},
        {TpcnCSTIcms::cstICMSOutraUF, "91"}, {TpcnCSTIcms::cstICMSSN, "SN"},
    };
    for (const Caso &c : casos) {
        TNFe original = NFeCompleta();
        original.Det[0].Imposto.ICMS.CST = c.cst;
        const std::string texto = gravar(original);
        IniFile ini(texto);
        // The "?" default makes a missing key fail instead of matching an empty string.
        EXPECT_EQ(ini.ReadString("ICMS001", "CST", "?"), c.escrito);
        // The streamed text names the failing case, because TpcnCSTIcms has no printer of its own.
        EXPECT_EQ(lerDeVolta(texto).Det[0].Imposto.ICMS.CST, c.cst) << c.escrito;
    }
}

// PIS and COFINS: the values that go with each CST, read back whole; the
// exempt CSTs carry none.
TEST(NFeIniWriterRoundTrip, PisAndCofinsValuesOfEveryCstGroup) {
    struct Caso {
        TpcnCstPis pis;
        TpcnCstCofins cofins;
        std::vector<std::string> chavesPIS;
    };
    // These are the keys expected in PIS001 for a rate-based CST, in written order; quantidade is
    // the quantity-based set and todas is every key.
    const std::vector<std::string> aliquota = {"CST", "vBC", "pPIS", "vPIS"};
    const std::vector<std::string> quantidade = {"CST", "qBCProd", "vAliqProd", "vPIS"};
    const std::vector<std::string> todas = {"CST", "vBC", "pPIS", "qBCProd", "vAliqProd", "vPIS"};
    // A case whose key list is {"CST"} alone marks an exempt CST, for which no values are written.
    const Caso casos[] = {
        {TpcnCstPis::pis01, TpcnCstCofins::cof01, aliquota},
        {TpcnCstPis::pis02, TpcnCstCofins::cof02, aliquota},
        {TpcnCstPis::pis03, TpcnCstCofins::cof03, quantidade},
        {TpcnCstPis::pis04, TpcnCstCofins::cof04, {"CST"}},
        {TpcnCstPis::pis09, TpcnCstCofins::cof09, {"CST"}},
        {TpcnCstPis::pis49, TpcnCstCofins::cof49, todas},
        {TpcnCstPis::pis50, TpcnCstCofins::cof50, todas},
        {TpcnCstPis::pis75, TpcnCstCofins::cof75, todas},
        {TpcnCstPis::pis98, TpcnCstCofins::cof98, todas},
        {TpcnCstPis::pis99, TpcnCstCofins::cof99, todas},
    };
    for (const Caso &c : casos) {
        TNFe original = NFeCompleta();
        TImposto &im = original.Det[0].Imposto;
        im.PIS.CST = c.pis;
        im.COFINS.CST = c.cofins;
        // The key list decides how the model is trimmed: values the CST's group does not write are
        // zeroed on the original, so whole-struct equality after reading still holds.
        const bool semValores = c.chavesPIS.size() == 1;
        if (semValores) {
            // For exempt CSTs the groups are rebuilt empty, keeping only the CST; otherwise
            // NFeCompleta's values would be expected back but not written.
            im.PIS = TPIS{};
            im.PIS.CST = c.pis;
            im.COFINS = TCOFINS{};
            im.COFINS.CST = c.cofins;
        } else if (c.chavesPIS == aliquota) {
            im.PIS.qBCProd = im.PIS.vAliqProd = Currency();
            im.COFINS.qBCProd = im.COFINS.vAliqProd = Currency();
        } else if (c.chavesPIS == quantidade) {
            im.PIS.vBC = im.PIS.pPIS = Currency();
            im.COFINS.vBC = im.COFINS.pCOFINS = Currency();
        }
        const std::string texto = gravar(original);
        IniFile ini(texto);
        // ReadSection returns keys in file order, so this also checks the order of the keys, not
        // only which keys are present.
        EXPECT_EQ(ini.ReadSection("PIS001"), c.chavesPIS);
        const TNFe lido = lerDeVolta(texto);
        // The comparison uses the struct's == operator, so every field must survive; the streamed
        // CST points at the failing case.
        EXPECT_TRUE(lido.Det[0].Imposto.PIS == im.PIS) << ini.ReadString("PIS001", "CST", "");
        EXPECT_TRUE(lido.Det[0].Imposto.COFINS == im.COFINS)
            << ini.ReadString("COFINS001", "CST", "");
    }
}

// The entries of a list are numbered one after another and all written; an
// entry whose marker key is empty still ends its family when read back.
TEST(NFeIniWriterRoundTrip, EveryEntryIsWrittenAndNumberedWithoutGaps) {
    TNFe original = NFeCompleta();
    TProd &prod = original.Det[0].Prod;
    // NFeCompleta already holds two NVE codes, so these become NVE001003 (empty) and NVE001004.
    prod.NVE.Add().NVE = "";
    prod.NVE.Add().NVE = "CC0003";
    // An export detail without a drawback number keeps its place.
    prod.detExport[0].nDraw.clear();
    // A referenced document with nothing set takes no number.
    TNFrefCollection refs;
    refs.Add().refNFe = "35240311222333000181550010000000011000000013";
    refs.Add();
    refs.Add().refCTe = "35240311222333000181570010000000031000000030";
    original.Ide.NFref = refs;

    const std::string texto = gravar(original);
    IniFile ini(texto);
    EXPECT_EQ(ini.ReadString("NVE001003", "NVE", "?"), "");
    EXPECT_EQ(ini.ReadString("NVE001004", "NVE", "?"), "CC0003");
    EXPECT_EQ(ini.ReadString("detExport001001", "nRe", "?"), "240000000001");
    EXPECT_EQ(ini.ReadString("detExport001002", "nRe", "?"), "240000000002");
    EXPECT_EQ(ini.ReadString("NFRef002", "Tipo", "?"), "CTe");
    EXPECT_EQ(ini.ReadString("NFRef002", "refCTe", "?"),
              "35240311222333000181570010000000031000000030");
    EXPECT_FALSE(ini.SectionExists("NFRef003"));

    const TNFe lido = lerDeVolta(texto);
    TNFe esperado = semOQueOFormularioNaoDevolve(original);
    // Expected: the empty NVE code ends the codes; the empty reference is gone.
    esperado.Det[0].Prod.NVE.Delete(3);
    esperado.Det[0].Prod.NVE.Delete(2);
    // Index 1 is the empty reference, which the writer skipped.
    esperado.Ide.NFref.Delete(1);
    ExpectMesmoModelo(lido, esperado);
    // Once the empty reference is gone, the CTe reference sits at index 1.
    EXPECT_EQ(lido.Ide.NFref[1].refCTe, "35240311222333000181570010000000031000000030");
}

// Entries with an empty marker key: written, but each ends its family when
// read back, so it and everything after it are not restored.
TEST(NFeIniWriterRoundTrip, EmptyMarkerKeysEndTheirFamiliesWhenReadBack) {
    TNFe original = NFeCompleta();
    // Each line blanks the marker key of one entry: index 0 for some lists and index 1 for others.
    original.Det[0].Prod.rastro[0].nLote.clear();
    original.Transp.Vol[1].Lacres[0].nLacre.clear();
    original.Transp.Reboque[0].placa.clear();
    original.Cobr.Dup[1].nDup.clear();
    original.InfAdic.obsCont[0].xCampo.clear();
    original.agropecuario.defensivo[1].nReceituario.clear();

    const std::string texto = gravar(original);
    IniFile ini(texto);
    // The writer still emits a section for every blanked entry; the loss comes only from reading.
    for (const char *secao :
         {"Rastro001002", "Lacre002001", "Reboque002", "Duplicata002", "InfAdic002", "defensivo02"})
        EXPECT_TRUE(ini.SectionExists(secao)) << secao;

    TNFe esperado = semOQueOFormularioNaoDevolve(original);
    // A blank marker at index 0 loses the whole list, hence Clear; one at index 1 keeps the entry
    // before it, hence Delete(1), which drops a single entry, so those entries are the last of
    // NFeCompleta's lists.
    esperado.Det[0].Prod.rastro.Clear();
    esperado.Transp.Vol[1].Lacres.Clear();
    esperado.Transp.Reboque.Clear();
    esperado.Cobr.Dup.Delete(1);
    esperado.InfAdic.obsCont.Clear();
    esperado.agropecuario.defensivo.Delete(1);
    ExpectMesmoModelo(lerDeVolta(texto), esperado);
}

// The other differences between the written form and its reader that stay:
// each model below comes back with the change listed beside it.
TEST(NFeIniWriterRoundTrip, RemainingDocumentedDifferences) {
    struct Caso {
        const char *descricao;
        std::function<void(TNFe &)> alterar;  // on the original
        std::function<void(TNFe &)> esperado; // what reading back gives instead
    };
    // Each case changes the original and then applies to the expected copy the difference that
    // reading is documented to produce.
    const Caso casos[] = {
        {"cUF of the identification comes from the issuer's state", [](TNFe &n) { n.Ide.cUF = 33; },
         [](TNFe &n) { n.Ide.cUF = 35; }},
        {"fuel subgroups of an item without a fuel section are not read",
         [](TNFe &n) {
             // Item index 1 has no fuel section in NFeCompleta, so these fuel subgroups are
             // written nowhere that the reader looks, and the whole comb group comes back empty.
             n.Det[1].Prod.comb.CIDE.vCIDE = Currency(7);
             n.Det[1].Prod.comb.encerrante.nBico = 4;
             n.Det[1].Prod.comb.ICMS.vICMS = Currency(8);
         },
         [](TNFe &n) { n.Det[1].Prod.comb = TComb{}; }},
        {"values of an exempt PIS or COFINS are not written",
         [](TNFe &n) {
             n.Det[2].Imposto.PIS.vBC = Currency(5);
             // COFINS is switched to an exempt CST so that its value, like the PIS base above, is
             // not written.
             n.Det[2].Imposto.COFINS.CST = TpcnCstCofins::cof06;
             n.Det[2].Imposto.COFINS.vCOFINS = Currency(1);
         },
         [](TNFe &n) {
             n.Det[2].Imposto.PIS.vBC = Currency();
             n.Det[2].Imposto.COFINS = TCOFINS{};
             n.Det[2].Imposto.COFINS.CST = TpcnCstCofins::cof06;
         }},
        {"IPI without a framework code is not written",
         [](TNFe &n) { n.Det[0].Imposto.IPI.cEnq.clear(); },
         [](TNFe &n) { n.Det[0].Imposto.IPI = TIPI{}; }},
        {"substitution PIS and COFINS without a base are not written",
         [](TNFe &n) {
             n.Det[0].Imposto.PISST.vBc = Currency();
             n.Det[0].Imposto.COFINSST.vBC = Currency();
         },
         [](TNFe &n) {
             n.Det[0].Imposto.PISST = TPISST{};
             n.Det[0].Imposto.COFINSST = TCOFINSST{};
         }},
        {"a medicine without its ANVISA code ends the medicines",
         [](TNFe &n) { n.Det[0].Prod.med[0].cProdANVISA.clear(); },
         [](TNFe &n) { n.Det[0].Prod.med.Clear(); }},
    };
    // The expected copy is built after alterar, so it starts from the changed original, and the
    // case's esperado applies the read-back difference on top.
    for (const Caso &c : casos) {
        TNFe original = NFeCompleta();
        c.alterar(original);
        TNFe esperado = semOQueOFormularioNaoDevolve(original);
        c.esperado(esperado);
        SCOPED_TRACE(c.descricao);
        ExpectMesmoModelo(lerDeVolta(gravar(original)), esperado);
    }
}

// Groups that other issuers' invoices fill and that used to be lost on
// write then read.
TEST(NFeIniWriterRoundTrip, GroupsOfRealInvoicesComeBackWhole) {
    struct Caso {
        const char *descricao;
        std::function<void(TNFe &)> alterar;
    };
    // Each case must come back with no difference beyond those of semOQueOFormularioNaoDevolve,
    // except for the escape case handled below.
    const Caso casos[] = {
        {"export group of layout 4.00 (no UFembarq)",
         [](TNFe &n) { n.exporta = {{}, "", "", "SP", "SANTOS", "RECINTO 1"}; }},
        {"DI on own account with the third party's CNPJ and state",
         [](TNFe &n) {
             TDICollectionItem &di = n.Det[0].Prod.DI[0];
             di.tpIntermedio = TpcnTipoIntermedio::tiContaPropria;
             di.CNPJ = "11222333000181";
             di.UFTerceiro = "ES";
         }},
        {"product whose code is FIM, followed by others",
         [](TNFe &n) { n.Det[0].Prod.cProd = "FIM"; }},
        {"a value holding escape text",
         [](TNFe &n) { n.Dest.xNome = "\\x0D\\x0A[Emitente]\\x0D\\x0ACNPJCPF=99999999000191"; }},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.descricao);
        TNFe original = NFeCompleta();
        // The DI case indexes DI[0], so the loop stops here if NFeCompleta has no DI.
        ASSERT_GT(original.Det[0].Prod.DI.Count(), 0);
        c.alterar(original);
        TNFe esperado = semOQueOFormularioNaoDevolve(original);
        // The escape text reads as the characters it stands for, but stays
        // inside its value.
        if (original.Dest.xNome.starts_with("\\x"))
            esperado.Dest.xNome = "\r\n[Emitente]\r\nCNPJCPF=99999999000191";
        ExpectMesmoModelo(lerDeVolta(gravar(original)), esperado);
    }
}

TEST(NFeIniWriterRoundTrip, PickUpAndDeliveryPlacesComeBackWhole) {
    TNFe original = NFeCompleta();
    const std::string texto = gravar(original);
    IniFile ini(texto);
    // Every key of the place is expected, in this order, including Fone, Email and IE.
    EXPECT_EQ(
        ini.ReadSection("Retirada"),
        (std::vector<std::string>{"CNPJCPF", "xNome", "xLgr", "nro", "xCpl", "xBairro", "cMun",
                                  "xMun", "UF", "CEP", "cPais", "xPais", "Fone", "Email", "IE"}));
    const TNFe lido = lerDeVolta(texto);
    EXPECT_TRUE(lido.Retirada == original.Retirada);
    EXPECT_TRUE(lido.Entrega == original.Entrega);

    // Without a street the reader takes no place at all: none is written.
    original.Entrega.xLgr.clear();
    EXPECT_FALSE(IniFile(gravar(original)).SectionExists("Entrega"));
}

TEST(NFeIniWriterRoundTrip, PurchaseWithoutCommitmentNumberIsKept) {
    TNFe original = NFeCompleta();
    // Clearing the commitment number must not drop the purchase section; the order and contract
    // still come back.
    original.compra.xNEmp.clear();
    const TNFe lido = lerDeVolta(gravar(original));
    EXPECT_EQ(lido.compra.xPed, "PEDIDO-2");
    EXPECT_EQ(lido.compra.xCont, "CONTRATO-3");
}

TEST(NFeIniWriterRoundTrip, EcfReferenceKeepsItsModel) {
    TNFe original = NFeCompleta();
    const TNFe lido = lerDeVolta(gravar(original));
    // NFeCompleta has six references, and the sixth is the ECF one, whose model must survive as
    // ECFModRef2C.
    ASSERT_EQ(lido.Ide.NFref.Count(), 6);
    EXPECT_EQ(lido.Ide.NFref[5].RefECF.modelo, TpcnECFModRef::ECFModRef2C);
    EXPECT_EQ(lido.Ide.NFref[5].RefECF.nCOO, "345678");
}

// ------------------------------------------------------------ line breaks

TEST(NFeIniWriterLineBreaks, LineBreaksInValuesBecomeTheMarker) {
    TNFe original = NFeCompleta();
    // All three break forms, CR LF, LF and CR, each become a single | in the written value.
    original.InfAdic.infCpl = "linha 1\r\nlinha 2\nlinha 3\rlinha 4";
    // Text shaped like section headers and keys stays inside the value, so the issuer's CNPJ and
    // the invoice total below come back unchanged.
    original.Emit.xNome = "EMPRESA\r\n[Emitente]\r\nCNPJCPF=99999999000191\n[Total]\nvNF=1";
    const std::string texto = gravar(original);
    EXPECT_THAT(texto, HasSubstr("\r\ninfCpl=linha 1|linha 2|linha 3|linha 4\r\n"));
    EXPECT_THAT(texto, HasSubstr("\r\nxNome=EMPRESA|[Emitente]|CNPJCPF=99999999000191|[Total]|"
                                 "vNF=1\r\n"));
    const TNFe lido = lerDeVolta(texto);
    EXPECT_EQ(lido.Emit.CNPJCPF, "11222333000181");
    EXPECT_EQ(lido.Total.ICMSTot.vNF, original.Total.ICMSTot.vNF);
    // Reading does not turn | back into line breaks, so the value comes back with the markers.
    EXPECT_EQ(lido.InfAdic.infCpl, "linha 1|linha 2|linha 3|linha 4");
}

// ------------------------------------------------------------ the text

TEST(NFeIniWriterText, SectionsLinesAndNoEmptyLines) {
    TNFe nfe = NFeCompleta();
    const std::string texto = gravar(nfe);
    // rfind with position 0 tests whether the text starts with the given string: the form must
    // open with infNFe, its ID and Versao=4.
    EXPECT_EQ(texto.rfind("[infNFe]\r\nID=NFe" + std::string(kChave) + "\r\nVersao=4\r\n", 0), 0u);
    // No blank lines may appear in either line-break form, and the text must end with CR LF.
    EXPECT_THAT(texto, Not(HasSubstr("\r\n\r\n")));
    EXPECT_THAT(texto, Not(HasSubstr("\n\n")));
    EXPECT_EQ(texto.substr(texto.size() - 2), "\r\n");
    // Every line break is CR LF.
    for (std::size_t i = 0; i < texto.size(); ++i) {
        if (texto[i] == '\n') {
            ASSERT_TRUE(i > 0 && texto[i - 1] == '\r') << i;
        }
    }

    const std::vector<std::string> secoes = IniFile(texto).ReadSections();
    // The first 13 sections fix the order of the header; NFRef001 to NFRef006 come from
    // NFeCompleta's six references.
    const std::vector<std::string> inicio(secoes.begin(), secoes.begin() + 13);
    EXPECT_EQ(inicio,
              (std::vector<std::string>{"infNFe", "Identificacao", "NFRef001", "NFRef002",
                                        "NFRef003", "NFRef004", "NFRef005", "NFRef006", "Emitente",
                                        "Avulsa", "Destinatario", "Retirada", "Entrega"}));
    EXPECT_EQ(secoes.back(), "guiaTransito");
}

// The writer appends the keys of a group it has just added without looking
// for them: each section must come once and hold each key once, or a key
// written twice would be saved twice instead of replaced.
TEST(NFeIniWriterText, EverySectionAndKeyIsWrittenOnce) {
    struct Caso {
        const char *nome;
        std::function<void(TNFe &)> preparar;
    };
    const Caso casos[] = {
        {"full coverage", [](TNFe &) {}},
        {"with protocol, layout 3.10",
         [](TNFe &nfe) {
             nfe.procNFe.nProt = "135240000000001";
             nfe.infNFe.Versao = 3.10;
         }},
        {"NFC-e",
         [](TNFe &nfe) {
             // A new TNFe replaces NFeCompleta's model so the NFC-e case holds only what
             // PreencherNFCe sets.
             nfe = TNFe();
             testing::PreencherNFCe(nfe);
             nfe.infNFe.ID = std::string("NFe") + kChave;
         }},
    };
    for (const Caso &c : casos) {
        TNFe nfe = NFeCompleta();
        c.preparar(nfe);
        // Sets detect repeats: names pass through foldIniName first, so two spellings that it
        // folds to the same text count as the same section or key.
        std::set<std::string> secoes;
        std::set<std::string> chaves;
        std::string secao;
        std::istringstream linhas(gravar(nfe));
        // getline splits on LF and leaves the CR at the end of each line; the header line and the
        // keys keep it alike, so repeats are still found.
        for (std::string linha; std::getline(linhas, linha);) {
            if (linha.front() == '[') {
                secao = foldIniName(linha);
                EXPECT_TRUE(secoes.insert(secao).second) << c.nome << ": " << linha;
                continue;
            }
            // Keys are stored with their section prefixed, so the same key in two sections is not
            // a repeat; the key is the text before the first =.
            const std::string chave = secao + foldIniName(linha.substr(0, linha.find('=')));
            EXPECT_TRUE(chaves.insert(chave).second) << c.nome << ": " << secao << " " << linha;
        }
        // More than 100 keys shows the scan really parsed the form and not an almost empty text.
        EXPECT_GT(chaves.size(), 100u) << c.nome;
    }
}

// Money is written from its fixed-point digits: the text must be the one
// the general format gives for the amount as a double, at every size.
TEST(NFeIniWriterText, MoneyTextIsTheGeneralFormatOfTheAmount) {
    // Raw fixed-point values that cover zero, one unit, the edges of 15 and 16 digits and both
    // int64 limits.
    std::vector<std::int64_t> raws = {0,
                                      1,
                                      -1,
                                      10,
                                      125000,
                                      30000,
                                      -1234560,
                                      999999999999999,
                                      -999999999999999,
                                      1000000000000000,
                                      -1000000000000000,
                                      123456789012345678,
                                      std::numeric_limits<std::int64_t>::max(),
                                      std::numeric_limits<std::int64_t>::min()};
    // The fixed seed makes the random values the same on every run.
    std::mt19937_64 random(42);
    for (int digits = 1; digits <= 19; ++digits)
        for (int i = 0; i < 2000; ++i) {
            // limit is 10^digits, capped because the loop stops once it reaches int64 max / 10:
            // for 17 digits it is 10^17, while 18 and 19 digits both give 10^18.
            std::int64_t limit = 1;
            for (int d = 0; d < digits && limit < std::numeric_limits<std::int64_t>::max() / 10;
                 ++d)
                limit *= 10;
            // The remainder lies in [0, limit), and every other value is negated so both signs are
            // covered at each size.
            const auto raw =
                static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(limit));
            raws.push_back(i % 2 == 0 ? raw : -raw);
        }
    for (const std::int64_t raw : raws) {
        const Currency value = Currency::FromRaw(raw);
        // The expected text is formatGeneral of the double, so moneyText must agree with it even
        // where the double rounds the raw digits.
        ASSERT_EQ(nfeini::moneyText(value), formatGeneral(value.ToDouble())) << raw;
    }
}

TEST(NFeIniWriterText, ItemSectionsInTheirOrder) {
    TNFe nfe = NFeCompleta();
    const std::vector<std::string> secoes = IniFile(gravar(nfe)).ReadSections();
    std::vector<std::string> item1;
    // Sections of item 1 contain 001, but so do the first entries of other lists. rfind(prefix, 0)
    // is nonzero when s does not start with prefix, so each such term drops one of those families.
    for (const std::string &s : secoes)
        if (s.find("001") != std::string::npos && s != "NFRef001" && s.rfind("Duplicata", 0) &&
            s.rfind("Volume", 0) && s.rfind("Reboque", 0) && s.rfind("Lacre", 0) &&
            s.rfind("pag", 0) && s.rfind("InfAdic", 0) && s.rfind("ObsFisco", 0) &&
            s.rfind("procRef", 0) && s.rfind("forDia", 0) && s.rfind("deduc", 0))
            item1.push_back(s);
    // The names show how lists nest: NVE001002 is item 1's second code, LADI001001002 is the
    // second addition of the first DI, and origComb00101 and gCred0011 use shorter counters.
    EXPECT_EQ(item1, (std::vector<std::string>{"Produto001",
                                               "NVE001001",
                                               "NVE001002",
                                               "Rastro001001",
                                               "Rastro001002",
                                               "DI001001",
                                               "LADI001001001",
                                               "LADI001001002",
                                               "detExport001001",
                                               "detExport001002",
                                               "impostoDevol001",
                                               "Veiculo001",
                                               "Medicamento001001",
                                               "Arma001001",
                                               "Combustivel001",
                                               "origComb00101",
                                               "origComb00102",
                                               "CIDE001",
                                               "encerrante001",
                                               "ICMSComb001",
                                               "ICMSInter001",
                                               "ICMSCons001",
                                               "gCred0011",
                                               "gCred0012",
                                               "ICMS001",
                                               "ICMSUFDEST001",
                                               "IPI001",
                                               "II001",
                                               "PIS001",
                                               "PISST001",
                                               "COFINS001",
                                               "COFINSST001",
                                               "ISSQN001",
                                               "IS001",
                                               "IBSCBS001",
                                               "gIBSCBS001",
                                               "gIBSUF001",
                                               "gIBSMun001",
                                               "gCBS001",
                                               "gTribRegular001",
                                               "gIBSCredPres001",
                                               "gCBSCredPres001",
                                               "obsContItem001",
                                               "obsFiscoItem001",
                                               "DFeReferenciado001"}));
}

TEST(NFeIniWriterText, IdentificationKeysAndValueForms) {
    TNFe nfe = NFeCompleta();
    // A midnight dhCont is set to check that it keeps its time, unlike dhSaiEnt.
    nfe.Ide.dhCont = testing::DataHora(2024, 3, 14);
    const IniFile ini(gravar(nfe));
    struct Linha {
        const char *secao;
        const char *chave;
        const char *valor;
    };
    // Each row gives a section, key and exact value, covering date forms, the point as decimal
    // separator with no trailing zeros, and a short ECF model code.
    const Linha linhas[] = {
        {"Identificacao", "dhEmi", "15/03/2024 10:30:05"},
        // Midnight leaves the time out, except for dhCont.
        {"Identificacao", "dhSaiEnt", "16/03/2024"},
        {"Identificacao", "dhCont", "14/03/2024 00:00:00"},
        {"Identificacao", "tpemis", "6"},
        {"Identificacao", "Modelo", "55"},
        {"Identificacao", "pRedutor", "12.3456"},
        {"Identificacao", "tpEnteGov", "4"},
        {"Avulsa", "vDAR", "150.25"},
        {"Avulsa", "dEmi", "10/03/2024"},
        {"Produto001", "vUnTrib", "5891.2345678901"},
        {"Produto001", "qCom", "1500.1234"},
        {"Produto001", "IndTot", "0"},
        {"NFRef006", "mod", "2C"},
        {"detExport001001", "nRe", "240000000001"},
        {"Rastro001001", "dFab", "01/01/2024 08:15:00"},
        {"Rastro001001", "dVal", "01/01/2025"},
        {"ISSQNtot", "dCompet", "01/03/2024"},
        {"Total", "vNFTot", "9999.123456"},
        {"cana", "qTotMes", "1234.5678901"},
    };
    for (const Linha &l : linhas)
        EXPECT_EQ(ini.ReadString(l.secao, l.chave, "?"), l.valor) << l.secao << " " << l.chave;
}

TEST(NFeIniWriterText, ZeroDateIsDayZeroAndReadsBackAsZero) {
    TNFe nfe = NFeCompleta();
    // A zero date is written as day zero, 30/12/1899, not left out, and reading that text gives 0
    // again.
    nfe.Ide.dSaiEnt = 0;
    nfe.Cobr.Dup[0].dVenc = 0;
    const std::string texto = gravar(nfe);
    const IniFile ini(texto);
    EXPECT_EQ(ini.ReadString("Identificacao", "dhSaiEnt", "?"), "30/12/1899");
    EXPECT_EQ(ini.ReadString("Duplicata001", "dVenc", "?"), "30/12/1899");
    const TNFe lido = lerDeVolta(texto);
    EXPECT_EQ(lido.Ide.dSaiEnt, 0);
    EXPECT_EQ(lido.Cobr.Dup[0].dVenc, 0);
}

TEST(NFeIniWriterText, ChangeGoesWithTheLastPayment) {
    TNFe nfe = NFeCompleta();
    IniFile ini(gravar(nfe));
    // NFeCompleta has two payments; vTroco goes only under the last one, and its value 5 is
    // written with no decimals.
    EXPECT_FALSE(ini.ValueExists("pag001", "vTroco"));
    EXPECT_EQ(ini.ReadString("pag002", "vTroco", "?"), "5");

    // With no payments, neither a pag section nor a vTroco key is written anywhere.
    nfe.pag.Clear();
    ini.LoadFromText(gravar(nfe));
    EXPECT_FALSE(ini.SectionExists("pag001"));
    EXPECT_THAT(ini.Text(), Not(HasSubstr("vTroco")));
}

TEST(NFeIniWriterText, ConditionalSectionsAreLeftOut) {
    // The minimal model has a key without the NFe prefix, layout 4 and one item with only a
    // product code.
    TNFe nfe;
    nfe.infNFe.ID = kChave;
    nfe.infNFe.Versao = 4;
    nfe.Det.Add().Prod.cProd = "P1";
    const IniFile ini(gravar(nfe));
    // Optional groups of this model must be absent.
    for (const char *secao :
         {"Avulsa",         "Retirada",        "Entrega",         "Veiculo001", "Combustivel001",
          "ICMSInter001",   "ICMSCons001",     "impostoDevol001", "IPI001",     "II001",
          "PISST001",       "COFINSST001",     "ISSQN001",        "IS001",      "IBSCBS001",
          "obsContItem001", "obsFiscoItem001", "ISTot",           "IBSCBSTot",  "Exporta",
          "Compra",         "guiaTransito",    "procNFe",         "pag001"})
        EXPECT_FALSE(ini.SectionExists(secao)) << secao;
    // These sections are written even for the minimal model, including the fuel, ICMS and
    // PIS/COFINS sections of the item.
    for (const char *secao : {"Produto001", "CIDE001", "encerrante001", "ICMSComb001", "ICMS001",
                              "ICMSUFDEST001", "PIS001", "COFINS001", "DFeReferenciado001", "Total",
                              "ISSQNtot", "retTrib", "Transportador", "Fatura", "infIntermed",
                              "DadosAdicionais", "cana", "infNFeSupl", "infRespTec"})
        EXPECT_TRUE(ini.SectionExists(secao)) << secao;
    // An empty foreign ID is left out rather than written as an empty key.
    EXPECT_FALSE(ini.ValueExists("Destinatario", "idEstrangeiro"));
}

TEST(NFeIniWriterText, MedicineKeysFollowTheLayoutVersion) {
    TNFe nfe = NFeCompleta();
    // Under layout 3.10 the medicine batch keys are written, in the order listed below.
    nfe.infNFe.Versao = 3.10;
    TMedCollectionItem &med = nfe.Det[0].Prod.med[0];
    med.nLote = "L1";
    med.qLote = Currency(2);
    med.dFab = testing::DataHora(2024, 1, 2, 10, 0, 0);
    const IniFile ini(gravar(nfe));
    EXPECT_EQ(ini.ReadSection("Medicamento001001"),
              (std::vector<std::string>{"nLote", "qLote", "dFab", "dVal", "vPMC"}));
    // The medicine date is written as date only, although it was set with a time of 10:00.
    EXPECT_EQ(ini.ReadString("Medicamento001001", "dFab", "?"), "02/01/2024");
    // The version is written in general format, so 3.10 appears as 3.1.
    EXPECT_EQ(ini.ReadString("infNFe", "Versao", "?"), "3.1");
}

TEST(NFeIniWriterText, ProtocolSection) {
    TNFe nfe = NFeCompleta();
    TProcNFe &p = nfe.procNFe;
    p.tpAmb = TpcnTipoAmbiente::taHomologacao;
    p.verAplic = "SP_NFE_PL_009";
    p.chNFe = kChave;
    p.dhRecbto = testing::DataHora(2024, 3, 15, 10, 31, 0);
    p.nProt = "135240000000001";
    p.digVal = "q83l0+mrLBs9Ub8ZB0b5ZCSvl0s=";
    p.cStat = 100;
    p.xMotivo = "Autorizado o uso da NF-e";
    const std::string texto = gravar(nfe);
    // procNFe is expected as the last section of the text, with its keys in this order and
    // dhRecbto including the time.
    const std::string esperado = std::string("[procNFe]\r\ntpAmb=2\r\nverAplic=SP_NFE_PL_009\r\n") +
                                 "chNFe=" + kChave +
                                 "\r\ndhRecbto=15/03/2024 10:31:00\r\nnProt=135240000000001\r\n"
                                 "digVal=q83l0+mrLBs9Ub8ZB0b5ZCSvl0s=\r\ncStat=100\r\n"
                                 "xMotivo=Autorizado o uso da NF-e\r\n";
    // The size check keeps substr from throwing on a short text, so that case fails as an
    // assertion.
    ASSERT_GE(texto.size(), esperado.size());
    EXPECT_EQ(texto.substr(texto.size() - esperado.size()), esperado);
}

// ------------------------------------------------------------ access key

TEST(NFeIniWriterKey, InvalidKeyRaisesAndWritesNothing) {
    TNFe nfe = NFeCompleta();
    // A key is accepted with or without the NFe prefix.
    nfe.infNFe.ID = std::string("NFe") + kChave;
    EXPECT_NO_THROW(gravar(nfe));
    nfe.infNFe.ID = kChave;
    EXPECT_NO_THROW(gravar(nfe));

    const std::string chave(kChave);
    // The bad IDs are a key one digit short, an empty ID, and a full-length key whose last
    // character is replaced by 2; since NFe plus kChave was accepted above, this shows the key is
    // checked beyond its length and prefix.
    for (const std::string &id :
         {"NFe" + chave.substr(0, 43), std::string(), "NFe" + chave.substr(0, 43) + "2"}) {
        nfe.infNFe.ID = id;
        try {
            gravar(nfe);
            // Reached only if gravar did not throw.
            ADD_FAILURE() << "sem erro para " << id;
        } catch (const EOrvoNFeException &e) {
            // Another exception type is not caught here and fails the test on its own; for this
            // type the exact message is required.
            EXPECT_STREQ(e.what(), "NFe Inconsistente para gerar INI. Chave Inválida.");
        }
    }
}

} // namespace
} // namespace orvo
