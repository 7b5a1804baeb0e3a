// Items of the NF-e XML reader: how items are found and numbered, the ICMS
// variants, the other item taxes and the product subgroups.

#include "serialization/reader/nfe_reader_test_support.h"

#include "platform/exceptions.h"

namespace orvo {
namespace {

using namespace testing;

std::string item(const std::string &abertura, const std::string &cProd) {
    return abertura + "<prod><cProd>" + cProd + "</cProd></prod></det>";
}

// The items are numbered 7, 1 and 2 in the text, so the checks show the reader keeps the order of
// the text. It neither sorts by nItem nor renumbers by position: the first item read keeps 7.
TEST(TNFeRItens, ItemsKeepDocumentOrderAndTakeTheirNumberFromTheAttribute) {
    const TNFe nfe =
        lerNFe(documento(item("<det nItem=\"7\">", "A") + item("<det nItem=\"1\">", "B") +
                         item("<det nItem=\"2\">", "C")));
    // ASSERT rather than EXPECT, so the indexed checks below never run past the end of Det when
    // fewer items were read.
    ASSERT_EQ(nfe.Det.Count(), 3);
    EXPECT_EQ(nfe.Det[0].Prod.nItem, 7);
    EXPECT_EQ(nfe.Det[0].Prod.cProd, "A");
    EXPECT_EQ(nfe.Det[1].Prod.nItem, 1);
    EXPECT_EQ(nfe.Det[1].Prod.cProd, "B");
    EXPECT_EQ(nfe.Det[2].Prod.nItem, 2);
    EXPECT_EQ(nfe.Det[2].Prod.cProd, "C");
}

// Valid XML may quote the item number with either quote, whatever the quote
// of versao: every item is read with the quote it was written with.
TEST(TNFeRItens, ItemNumberMayBeQuotedEitherWay) {
    // Each row pairs the quote style of versao with the openings of two items. The rows cover
    // single quotes on both items, double quotes on both, and a mix within one document. So the
    // quote of an item is tried apart from the quote of versao and of the other item.
    struct Caso {
        const char *versao;
        const char *item1;
        const char *item2;
    } casos[] = {
        {"versao=\"4.00\"", "<det nItem='1'>", "<det nItem='2'>"},
        {"versao='4.00'", "<det nItem=\"1\">", "<det nItem=\"2\">"},
        {"versao=\"4.00\"", "<det nItem=\"1\">", "<det nItem='2'>"},
        {"versao='4.00'", "<det nItem='1'>", "<det nItem='2'>"},
    };
    for (const auto &c : casos) {
        // The document is built by hand because the quote of versao itself varies per case. The
        // empty total element follows the items, as in the other hand-built documents of this
        // file.
        const std::string xml = std::string("<NFe><infNFe Id=\"NFe1\" ") + c.versao + ">" +
                                item(c.item1, "A") + item(c.item2, "B") +
                                "<total></total></infNFe></NFe>";
        const TNFe nfe = lerNFe(xml);
        // Streaming the document into the failure message shows which of the four cases failed.
        ASSERT_EQ(nfe.Det.Count(), 2) << xml;
        EXPECT_EQ(nfe.Det[0].Prod.nItem, 1) << xml;
        EXPECT_EQ(nfe.Det[0].Prod.cProd, "A") << xml;
        EXPECT_EQ(nfe.Det[1].Prod.nItem, 2) << xml;
        EXPECT_EQ(nfe.Det[1].Prod.cProd, "B") << xml;
    }
}

TEST(TNFeRItens, ItemNumberThatIsNotAnIntegerStopsWithAConversionError) {
    // The four openings give letters, an empty value, a decimal and an unquoted value. Every one
    // of them is expected to end in EConvertError rather than in a zero or a skipped item.
    for (const char *abertura :
         {"<det nItem=\"x\">", "<det nItem=\"\">", "<det nItem=\"1.5\">", "<det nItem=1>"}) {
        TNFe nfe;
        TNFeR leitor(nfe);
        // A valid first item comes before the bad one so the checks below can show that what was
        // already read stays in the model. TNFeR is used directly because LerXml throws and the
        // model must still be inspected afterwards.
        leitor.Leitor.Arquivo = documento(item("<det nItem=\"1\">", "A") + item(abertura, "B"));
        // EXPECT_THROW, not ASSERT_THROW, so the checks on the partly read model still run for
        // every opening.
        EXPECT_THROW(leitor.LerXml(), EConvertError) << abertura;
        // The items before it were read.
        ASSERT_EQ(nfe.Det.Count(), 1) << abertura;
        EXPECT_EQ(nfe.Det[0].Prod.cProd, "A");
    }
}

// A text that is not well-formed XML is read by Leitor itself. A failure in
// the items leaves it on the failing item's text (without line breaks) and
// the levels as the item before it left them, whether or not line breaks
// stand between the items.
TEST(TNFeRItens, FailureInTheItemsLeavesTheReaderOnThatItem) {
    // The loop runs once with nothing between the items and once with CRLF. The bad item then
    // carries a CRLF between its opening and its prod.
    for (const std::string quebra : {"", "\r\n"}) {
        const std::string ruim =
            "<det nItem=\"x\">" + quebra + "<prod><cProd>B</cProd></prod></det>";
        TNFe nfe;
        TNFeR leitor(nfe);
        // The text stops after infNFe without closing NFe, so it is not well-formed. That makes
        // Leitor read it itself, which is the path whose state after a failure is checked here.
        leitor.Leitor.Arquivo = "<NFe><infNFe Id=\"NFe1\" versao=\"4.00\">" +
                                item("<det nItem=\"1\">", "A") + quebra + ruim +
                                "<total></total></infNFe>";
        EXPECT_THROW(leitor.LerXml(), EConvertError);
        const std::string semQuebra = "<det nItem=\"x\"><prod><cProd>B</cProd></prod></det>";
        // After the failure, Arquivo holds "Item " followed by the failing item's text. In the
        // CRLF run the break inside that item is gone, which is why the expected text is the same
        // in both runs.
        EXPECT_EQ(leitor.Leitor.Arquivo, "Item " + semQuebra);
        // Nivel(1) and Nivel(2) still hold the det and prod of item 1, the last item read without
        // error. Grupo is left empty.
        EXPECT_EQ(leitor.Leitor.Nivel(1), "<det nItem=\"1\"><prod><cProd>A</cProd></prod></det>");
        EXPECT_EQ(leitor.Leitor.Nivel(2), "<prod><cProd>A</cProd></prod>");
        EXPECT_EQ(leitor.Leitor.Grupo, "");
        // Only item A reached the model; item B was not added even partly.
        ASSERT_EQ(nfe.Det.Count(), 1);
        EXPECT_EQ(nfe.Det[0].Prod.cProd, "A");
    }
}

// Field tags match in any letter case, group tags only as written; each
// item is judged on its own spelling.
TEST(TNFeRItens, LetterCaseOfTagsIsJudgedItemByItem) {
    for (const std::string quebra : {"", "\r\n"}) {
        // Item 1 has a lower-case group with an upper-case field, and VPROD is still read. Item 2
        // spells its group PROD, so nothing inside it is read, even fields spelled correctly. Item
        // 3 reads CPROD and vprod. In the imposto, the ICMS group holds a lower-case cst field
        // giving cst00. The following group spelled icms, with CST 20, is not taken, so the CST
        // stays cst00.
        const TNFe nfe = lerNFe(documento(
            "<det nItem=\"1\"><prod><cProd>A</cProd><VPROD>1.50</VPROD></prod></det>" + quebra +
            "<det nItem=\"2\"><PROD><cProd>B</cProd><vProd>2.50</vProd></PROD></det>" + quebra +
            "<det nItem=\"3\"><prod><CPROD>C</CPROD><vprod>3.50</vprod></prod>" + quebra +
            "<imposto><ICMS><ICMS00><cst>00</cst></ICMS00></ICMS><icms><ICMS00><CST>20</CST>"
            "</ICMS00></icms></imposto></det>"));
        ASSERT_EQ(nfe.Det.Count(), 3);
        EXPECT_EQ(nfe.Det[0].Prod.cProd, "A");
        EXPECT_EQ(v(nfe.Det[0].Prod.vProd), "1.5");
        // Empty cProd and zero vProd are what an item gets when its prod group is not matched.
        EXPECT_EQ(nfe.Det[1].Prod.cProd, "");
        EXPECT_EQ(v(nfe.Det[1].Prod.vProd), "0");
        EXPECT_EQ(nfe.Det[2].Prod.cProd, "C");
        EXPECT_EQ(v(nfe.Det[2].Prod.vProd), "3.5");
        EXPECT_EQ(nfe.Det[2].Imposto.ICMS.CST, TpcnCSTIcms::cst00);
    }
}

TEST(TNFeRItens, WithoutTotalNoItemIsRead) {
    // The model starts with one item "antigo". After reading a document whose third documento
    // argument is empty, Det holds no item at all: the old item is cleared and the one in the text
    // is not read. LerXml still returns true.
    TNFe nfe;
    nfe.Det.New().Prod.cProd = "antigo";
    TNFeR leitor(nfe);
    leitor.Leitor.Arquivo = documento(item("<det nItem=\"1\">", "A"), "4.00", "");
    ASSERT_TRUE(leitor.LerXml());
    EXPECT_EQ(nfe.Det.Count(), 0);
}

TEST(TNFeRItens, LineBreaksInsideAnItemAreDropped) {
    // The CRLFs sit between tags and also inside the text of infAdProd.
    const TNFe nfe = lerNFe(documento("<det nItem=\"1\">\r\n<prod>\r\n<cProd>A</cProd>\r\n"
                                      "</prod>\r\n<infAdProd>linha 1\r\nlinha 2</infAdProd>\r\n"
                                      "</det>\r\n"));
    ASSERT_EQ(nfe.Det.Count(), 1);
    EXPECT_EQ(nfe.Det[0].Prod.cProd, "A");
    // The break inside the text is removed without putting anything in its place, so the two lines
    // join with no space.
    EXPECT_EQ(nfe.Det[0].infAdProd, "linha 1linha 2");
}

TEST(TNFeRItens, IndTotAbsentGivesNotSummed) {
    // The three items give indTot absent, 1 and 0.
    const TNFe nfe =
        lerNFe(documento("<det nItem=\"1\"><prod><cProd>A</cProd></prod></det>"
                         "<det nItem=\"2\"><prod><cProd>B</cProd><indTot>1</indTot></prod></det>"
                         "<det nItem=\"3\"><prod><cProd>C</cProd><indTot>0</indTot></prod></det>"));
    ASSERT_EQ(nfe.Det.Count(), 3);
    // An absent indTot gives the same itNaoSomaTotalNFe as an explicit 0; only 1 gives
    // itSomaTotalNFe.
    EXPECT_EQ(nfe.Det[0].Prod.IndTot, TpcnIndicadorTotal::itNaoSomaTotalNFe);
    EXPECT_EQ(nfe.Det[1].Prod.IndTot, TpcnIndicadorTotal::itSomaTotalNFe);
    EXPECT_EQ(nfe.Det[2].Prod.IndTot, TpcnIndicadorTotal::itNaoSomaTotalNFe);
}

TEST(TNFeRItens, MalformedItemDateStopsTheReading) {
    // Each date sits in a different item subgroup: DI, rastro and med. The values are a day that
    // does not exist in February, a month with a letter, and digits grouped in the wrong places.
    // All three must stop the reading with EConvertError instead of being stored.
    for (const char *prod : {"<DI><nDI>1</nDI><dDI>2024-02-30</dDI></DI>",
                             "<rastro><nLote>1</nLote><dVal>2024-1x-01</dVal></rastro>",
                             "<med><dFab>20-24-01-01</dFab></med>"}) {
        TNFe nfe;
        TNFeR leitor(nfe);
        leitor.Leitor.Arquivo = documento("<det nItem=\"1\"><prod><cProd>A</cProd>" +
                                          std::string(prod) + "</prod></det>");
        EXPECT_THROW(leitor.LerXml(), EConvertError) << prod;
    }
}

TEST(TNFeRItens, ListsBeforeVersion4KeepCreditAndScaleUnread) {
    // This item holds three fields that only the 4.00 list reads: indEscala, CNPJFab and the gCred
    // subgroup.
    const std::string det = "<det nItem=\"1\"><prod><cProd>A</cProd><indEscala>N</indEscala>"
                            "<CNPJFab>1</CNPJFab><gCred><cCredPresumido>X</cCredPresumido>"
                            "</gCred></prod></det>";
    TNFe v3;
    TNFeR leitor(v3);
    leitor.Leitor.Arquivo = documento(det, "3.10");
    // The return value of LerXml is not checked here; only the model is.
    leitor.LerXml();
    ASSERT_EQ(v3.Det.Count(), 1);
    // With version 3.10 all three stay at their defaults: ieNenhum, an empty CNPJFab and no
    // presumed credit.
    EXPECT_EQ(v3.Det[0].Prod.indEscala, TpcnIndEscala::ieNenhum);
    EXPECT_EQ(v3.Det[0].Prod.CNPJFab, "");
    EXPECT_EQ(v3.Det[0].Prod.CredPresumido.Count(), 0);

    // Read without a version argument, the same item gives indEscala "N" as ieNaoRelevante, and it
    // fills CNPJFab and one gCred entry.
    const TNFe v4 = lerNFe(documento(det));
    EXPECT_EQ(v4.Det[0].Prod.indEscala, TpcnIndEscala::ieNaoRelevante);
    EXPECT_EQ(v4.Det[0].Prod.CNPJFab, "1");
    ASSERT_EQ(v4.Det[0].Prod.CredPresumido.Count(), 1);
    EXPECT_EQ(v4.Det[0].Prod.CredPresumido[0].cCredPresumido, "X");
}

// ICMS: the element holding the fields is not looked at by name; the codes
// and the ICMSPart / ICMSST subgroups decide the variant.
struct CasoICMS {
    const char *xml;
    // Only the fields listed in a case are compared; any field not named is not checked for that
    // case.
    std::vector<std::pair<const char *, const char *>> campos; // field -> expected text
};

// Looks a field up by its tag name and returns its text through v. Enum fields are tried first,
// then the two plain strings, which are returned unchanged, then the Currency table. A name found
// nowhere adds a non-fatal failure and returns an empty string. A misspelt field in a case
// therefore fails the test even when its expected text is empty.
std::string campoICMS(const TICMS &i, std::string_view nome) {
    if (nome == "CST")
        return v(i.CST);
    if (nome == "CSOSN")
        return v(i.CSOSN);
    if (nome == "orig")
        return v(i.orig);
    if (nome == "modBC")
        return v(i.modBC);
    if (nome == "modBCST")
        return v(i.modBCST);
    if (nome == "motDesICMS")
        return v(i.motDesICMS);
    if (nome == "motDesICMSST")
        return v(i.motDesICMSST);
    if (nome == "motRedAdRem")
        return v(i.motRedAdRem);
    if (nome == "indDeduzDeson")
        return v(i.indDeduzDeson);
    if (nome == "UFST")
        return i.UFST;
    if (nome == "cBenefRBC")
        return i.cBenefRBC;
    // The pairs hold copies of the Currency values, taken on every call. The lookup is a linear
    // scan by name.
    const std::pair<std::string_view, Currency> valores[] = {
        {"pRedBC", i.pRedBC},
        {"vBC", i.vBC},
        {"pICMS", i.pICMS},
        {"vICMS", i.vICMS},
        {"pMVAST", i.pMVAST},
        {"pRedBCST", i.pRedBCST},
        {"vBCST", i.vBCST},
        {"pICMSST", i.pICMSST},
        {"vICMSST", i.vICMSST},
        {"vBCFCPST", i.vBCFCPST},
        {"pFCPST", i.pFCPST},
        {"vFCPST", i.vFCPST},
        {"vICMSDeson", i.vICMSDeson},
        {"vICMSSTDeson", i.vICMSSTDeson},
        {"pCredSN", i.pCredSN},
        {"vCredICMSSN", i.vCredICMSSN},
        {"vICMSOp", i.vICMSOp},
        {"pDif", i.pDif},
        {"vICMSDif", i.vICMSDif},
        {"qBCMono", i.qBCMono},
        {"adRemICMS", i.adRemICMS},
        {"vICMSMono", i.vICMSMono},
        {"qBCMonoReten", i.qBCMonoReten},
        {"adRemICMSReten", i.adRemICMSReten},
        {"vICMSMonoReten", i.vICMSMonoReten},
        {"pRedAdRem", i.pRedAdRem},
        {"vICMSMonoOp", i.vICMSMonoOp},
        {"vICMSMonoDif", i.vICMSMonoDif},
        {"qBCMonoRet", i.qBCMonoRet},
        {"adRemICMSRet", i.adRemICMSRet},
        {"vICMSMonoRet", i.vICMSMonoRet},
        {"pBCOp", i.pBCOp},
        {"vBCSTRet", i.vBCSTRet},
        {"vICMSSTRet", i.vICMSSTRet},
        {"vBCSTDest", i.vBCSTDest},
        {"vICMSSTDest", i.vICMSSTDest},
    };
    for (const auto &[n, valor] : valores)
        if (n == nome)
            return v(valor);
    ADD_FAILURE() << "campo desconhecido " << nome;
    return {};
}

TEST(TNFeRICMS, EveryVariantGivesItsCodesAndValues) {
    // Several cases show that the element name does not decide the variant. ICMS40 with CST 50
    // gives cst50, and ICMS90 with CST 99 gives cstVazio. ICMSSN102 with CSOSN 400 gives csosn400,
    // and ICMSSN202 with 203 gives csosn203. CST 90 and 10 inside ICMSPart give cstPart90 and
    // cstPart10, and CST 41 and 60 inside ICMSST give cstRep41 and cstRep60. With no CSOSN, CSOSN
    // prints csosnVazio, and with no CST, CST prints cstVazio. With motDesICMS and indDeduzDeson
    // absent, they print "255" and tieNenhum. The same motRedAdRem 9 gives motOutros when
    // pRedAdRem is 10.00, but motTranspColetivo when it is 0.00.
    const CasoICMS casos[] = {
        {"<ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC><vBC>100.00</vBC>"
         "<pICMS>18.00</pICMS><vICMS>18.00</vICMS></ICMS00>",
         {{"CST", "cst00"},
          {"CSOSN", "csosnVazio"},
          {"modBC", "dbiValorOperacao"},
          {"vBC", "100"},
          {"pICMS", "18"},
          {"vICMS", "18"}}},
        {"<ICMS10><orig>0</orig><CST>10</CST><modBC>0</modBC><vBC>100.00</vBC>"
         "<pICMS>12.00</pICMS><vICMS>12.00</vICMS><modBCST>4</modBCST><pMVAST>40.00</pMVAST>"
         "<vBCST>140.00</vBCST><pICMSST>18.00</pICMSST><vICMSST>13.20</vICMSST>"
         "<vBCFCPST>140.00</vBCFCPST><pFCPST>2.00</pFCPST><vFCPST>2.80</vFCPST>"
         "<vICMSSTDeson>1.10</vICMSSTDeson><motDesICMSST>3</motDesICMSST></ICMS10>",
         {{"CST", "cst10"},
          {"modBCST", "dbisMargemValorAgregado"},
          {"pMVAST", "40"},
          {"vBCST", "140"},
          {"vICMSST", "13.2"},
          {"vBCFCPST", "140"},
          {"pFCPST", "2"},
          {"vFCPST", "2.8"},
          {"vICMSSTDeson", "1.1"},
          {"motDesICMSST", "mdiProdutorAgropecuario"}}},
        {"<ICMS30><orig>0</orig><CST>30</CST><modBCST>6</modBCST><vBCST>50.00</vBCST>"
         "<pICMSST>18.00</pICMSST><vICMSST>9.00</vICMSST><vICMSDeson>4.00</vICMSDeson>"
         "<motDesICMS>7</motDesICMS><indDeduzDeson>0</indDeduzDeson></ICMS30>",
         {{"CST", "cst30"},
          {"modBCST", "dbisValordaOperacao"},
          {"vICMSDeson", "4"},
          {"motDesICMS", "mdiSuframa"},
          {"indDeduzDeson", "tieNao"}}},
        {"<ICMS40><orig>0</orig><CST>40</CST><vICMSDeson>5.00</vICMSDeson>"
         "<motDesICMS>1</motDesICMS><indDeduzDeson>1</indDeduzDeson></ICMS40>",
         {{"CST", "cst40"}, {"motDesICMS", "mdiTaxi"}, {"indDeduzDeson", "tieSim"}}},
        {"<ICMS40><orig>0</orig><CST>50</CST></ICMS40>",
         {{"CST", "cst50"}, {"indDeduzDeson", "tieNenhum"}, {"motDesICMS", "255"}}},
        {"<ICMS60><orig>0</orig><CST>60</CST><vBCSTRet>10.00</vBCSTRet></ICMS60>",
         {{"CST", "cst60"}, {"vBCSTRet", "10"}}},
        {"<ICMS70><orig>0</orig><CST>70</CST><modBC>3</modBC><pRedBC>10.00</pRedBC>"
         "<vBC>90.00</vBC><pICMS>18.00</pICMS><vICMS>16.20</vICMS><modBCST>0</modBCST>"
         "<vBCST>100.00</vBCST><pICMSST>18.00</pICMSST><vICMSST>1.80</vICMSST></ICMS70>",
         {{"CST", "cst70"},
          {"pRedBC", "10"},
          {"modBCST", "dbisPrecoTabelado"},
          {"vICMSST", "1.8"}}},
        {"<ICMS90><orig>5</orig><CST>90</CST><modBC>1</modBC><vBC>1.00</vBC></ICMS90>",
         {{"CST", "cst90"},
          {"orig", "oeNacionalConteudoImportacaoInferiorIgual40"},
          {"modBC", "dbiPauta"}}},
        {"<ICMSPart><orig>0</orig><CST>90</CST><pBCOp>60.00</pBCOp><UFST>MG</UFST></ICMSPart>",
         {{"CST", "cstPart90"}, {"pBCOp", "60"}, {"UFST", "MG"}}},
        {"<ICMSPart><orig>0</orig><CST>10</CST></ICMSPart>", {{"CST", "cstPart10"}}},
        {"<ICMSST><orig>0</orig><CST>41</CST><vBCSTRet>1.00</vBCSTRet><vICMSSTRet>0.18"
         "</vICMSSTRet><vBCSTDest>1.00</vBCSTDest><vICMSSTDest>0.12</vICMSSTDest></ICMSST>",
         {{"CST", "cstRep41"},
          {"vICMSSTRet", "0.18"},
          {"vBCSTDest", "1"},
          {"vICMSSTDest", "0.12"}}},
        {"<ICMSST><orig>0</orig><CST>60</CST></ICMSST>", {{"CST", "cstRep60"}}},
        {"<ICMS02><orig>0</orig><CST>02</CST><qBCMono>100.0000</qBCMono>"
         "<adRemICMS>1.2345</adRemICMS><vICMSMono>123.45</vICMSMono></ICMS02>",
         {{"CST", "cst02"}, {"qBCMono", "100"}, {"adRemICMS", "1.2345"}, {"vICMSMono", "123.45"}}},
        {"<ICMS15><orig>0</orig><CST>15</CST><qBCMono>1.0000</qBCMono><adRemICMS>2.0000"
         "</adRemICMS><vICMSMono>2.00</vICMSMono><qBCMonoReten>3.0000</qBCMonoReten>"
         "<adRemICMSReten>4.0000</adRemICMSReten><vICMSMonoReten>12.00</vICMSMonoReten>"
         "<pRedAdRem>10.00</pRedAdRem><motRedAdRem>9</motRedAdRem></ICMS15>",
         {{"CST", "cst15"},
          {"qBCMonoReten", "3"},
          {"adRemICMSReten", "4"},
          {"vICMSMonoReten", "12"},
          {"pRedAdRem", "10"},
          {"motRedAdRem", "motOutros"}}},
        {"<ICMS15><orig>0</orig><CST>15</CST><pRedAdRem>0.00</pRedAdRem>"
         "<motRedAdRem>9</motRedAdRem></ICMS15>",
         {{"CST", "cst15"}, {"pRedAdRem", "0"}, {"motRedAdRem", "motTranspColetivo"}}},
        {"<ICMS53><orig>0</orig><CST>53</CST><qBCMono>5.0000</qBCMono><adRemICMS>1.0000"
         "</adRemICMS><vICMSMonoOp>5.00</vICMSMonoOp><pDif>50.0000</pDif><vICMSMonoDif>2.50"
         "</vICMSMonoDif><vICMSMono>2.50</vICMSMono></ICMS53>",
         {{"CST", "cst53"},
          {"vICMSMonoOp", "5"},
          {"pDif", "50"},
          {"vICMSMonoDif", "2.5"},
          {"vICMSMono", "2.5"}}},
        {"<ICMS61><orig>0</orig><CST>61</CST><qBCMonoRet>7.0000</qBCMonoRet>"
         "<adRemICMSRet>1.5000</adRemICMSRet><vICMSMonoRet>10.50</vICMSMonoRet></ICMS61>",
         {{"CST", "cst61"},
          {"qBCMonoRet", "7"},
          {"adRemICMSRet", "1.5"},
          {"vICMSMonoRet", "10.5"}}},
        {"<ICMSSN102><orig>0</orig><CSOSN>102</CSOSN></ICMSSN102>",
         {{"CSOSN", "csosn102"}, {"CST", "cstVazio"}}},
        {"<ICMSSN102><orig>0</orig><CSOSN>400</CSOSN></ICMSSN102>", {{"CSOSN", "csosn400"}}},
        {"<ICMSSN201><orig>0</orig><CSOSN>201</CSOSN><modBCST>4</modBCST><pMVAST>30.00"
         "</pMVAST><vBCST>130.00</vBCST><pICMSST>18.00</pICMSST><vICMSST>5.40</vICMSST>"
         "<pCredSN>1.25</pCredSN><vCredICMSSN>1.25</vCredICMSSN></ICMSSN201>",
         {{"CSOSN", "csosn201"}, {"vICMSST", "5.4"}, {"pCredSN", "1.25"}, {"vCredICMSSN", "1.25"}}},
        {"<ICMSSN202><orig>0</orig><CSOSN>203</CSOSN><modBCST>4</modBCST></ICMSSN202>",
         {{"CSOSN", "csosn203"}}},
        {"<ICMS20><orig>0</orig><CST>20</CST><modBC>3</modBC><pRedBC>33.33</pRedBC>"
         "<cBenefRBC>PR810001</cBenefRBC></ICMS20>",
         {{"CST", "cst20"}, {"pRedBC", "33.33"}, {"cBenefRBC", "PR810001"}}},
        {"<ICMS51><orig>0</orig><CST>51</CST><vICMSOp>10.00</vICMSOp><pDif>33.3333</pDif>"
         "<vICMSDif>3.33</vICMSDif></ICMS51>",
         {{"CST", "cst51"}, {"vICMSOp", "10"}, {"pDif", "33.3333"}, {"vICMSDif", "3.33"}}},
        {"<ICMS90><orig>0</orig><CST>99</CST></ICMS90>", {{"CST", "cstVazio"}}},
    };
    for (const CasoICMS &c : casos) {
        // Each case is wrapped in an ICMS group and passed to itemComImposto, so it ends up as the
        // only ICMS group of one item.
        const TNFe nfe =
            lerNFe(documento(itemComImposto("<ICMS>" + std::string(c.xml) + "</ICMS>")));
        ASSERT_EQ(nfe.Det.Count(), 1) << c.xml;
        const TICMS &icms = nfe.Det[0].Imposto.ICMS;
        for (const auto &[campo, esperado] : c.campos)
            EXPECT_EQ(campoICMS(icms, campo), esperado) << campo << " em " << c.xml;
    }
}

TEST(TNFeRICMS, WithoutICMSGroupTheModelKeepsItsValues) {
    // The model starts with one default item, so the check below is on the item built by the
    // reading, not on what was there before.
    TNFe nfe;
    nfe.Det.New(); // replaced by the reading
    TNFeR leitor(nfe);
    leitor.Leitor.Arquivo = documento(itemComImposto("<PIS><PISNT><CST>07</CST></PISNT></PIS>"));
    leitor.LerXml();
    ASSERT_EQ(nfe.Det.Count(), 1);
    // With only PIS in the imposto, ICMS, IPI and ISSQN equal default-built values.
    EXPECT_EQ(nfe.Det[0].Imposto.ICMS, TICMS{});
    EXPECT_EQ(nfe.Det[0].Imposto.IPI, TIPI{});
    EXPECT_EQ(nfe.Det[0].Imposto.ISSQN, TISSQN{});
    EXPECT_EQ(nfe.Det[0].Imposto.PIS.CST, TpcnCstPis::pis07);
}

TEST(TNFeRImpostos, IPIDefaultCSTFollowsTheKindOfNoteUnlessASubgroupGivesIt) {
    // With an IPI group that has no subgroup, tpNF 0 gives ipi03 and tpNF 1 gives ipi53. A CST in
    // IPITrib or IPINT replaces that default whatever tpNF says: 50 with tpNF 1, then 01 and 49
    // with tpNF 0.
    struct Caso {
        const char *tpNF;
        const char *ipi;
        TpcnCstIpi esperado;
    } casos[] = {
        {"0", "<IPI><cEnq>999</cEnq></IPI>", TpcnCstIpi::ipi03},
        {"1", "<IPI><cEnq>999</cEnq></IPI>", TpcnCstIpi::ipi53},
        {"1", "<IPI><cEnq>999</cEnq><IPITrib><CST>50</CST></IPITrib></IPI>", TpcnCstIpi::ipi50},
        {"0", "<IPI><cEnq>999</cEnq><IPINT><CST>01</CST></IPINT></IPI>", TpcnCstIpi::ipi01},
        {"0", "<IPI><cEnq>999</cEnq><IPITrib><CST>49</CST></IPITrib></IPI>", TpcnCstIpi::ipi49},
    };
    for (const auto &c : casos) {
        // Built by hand so that ide can carry the tpNF of each case ahead of the item.
        const std::string xml = "<NFe><infNFe Id=\"NFe1\" versao=\"4.00\"><ide><tpNF>" +
                                std::string(c.tpNF) + "</tpNF></ide>" + itemComImposto(c.ipi) +
                                "<total></total></infNFe></NFe>";
        const TNFe nfe = lerNFe(xml);
        ASSERT_EQ(nfe.Det.Count(), 1);
        EXPECT_EQ(nfe.Det[0].Imposto.IPI.CST, c.esperado) << c.ipi;
    }
}

TEST(TNFeRImpostos, IPITributedValuesAndPerUnitFields) {
    const TNFe nfe = lerNFe(documento(itemComImposto(
        "<IPI><clEnq>1</clEnq><CNPJProd>2</CNPJProd><cSelo>3</cSelo><qSelo>4</qSelo>"
        "<cEnq>5</cEnq><IPITrib><CST>99</CST><qUnid>10.5000</qUnid><vUnid>2.1234</vUnid>"
        "<vIPI>22.30</vIPI></IPITrib></IPI>")));
    const TIPI &ipi = nfe.Det[0].Imposto.IPI;
    // The per-unit form is used: qUnid and vUnid are read while the absent vBC and pIPI print as
    // "0". qSelo goes through v, while clEnq, CNPJProd, cSelo and cEnq are compared as plain text.
    conferir({
        {"clEnq", ipi.clEnq, "1"},
        {"CNPJProd", ipi.CNPJProd, "2"},
        {"cSelo", ipi.cSelo, "3"},
        {"qSelo", v(ipi.qSelo), "4"},
        {"cEnq", ipi.cEnq, "5"},
        {"CST", v(ipi.CST), "ipi99"},
        {"vBC", v(ipi.vBC), "0"},
        {"qUnid", v(ipi.qUnid), "10.5"},
        {"vUnid", v(ipi.vUnid), "2.1234"},
        {"pIPI", v(ipi.pIPI), "0"},
        {"vIPI", v(ipi.vIPI), "22.3"},
    });
}

TEST(TNFeRImpostos, PISAndCOFINSReadTheSameWhateverSubgroupHoldsTheFields) {
    // The two strings differ only in the subgroup names: PISAliq against PISOutr, and COFINSAliq
    // against COFINSOutr.
    const std::string aliq =
        "<PIS><PISAliq><CST>01</CST><vBC>10.00</vBC><pPIS>1.65</pPIS><vPIS>0.17</vPIS>"
        "</PISAliq></PIS><COFINS><COFINSAliq><CST>01</CST><vBC>10.00</vBC><pCOFINS>7.60"
        "</pCOFINS><vCOFINS>0.76</vCOFINS></COFINSAliq></COFINS>";
    const std::string outr =
        "<PIS><PISOutr><CST>01</CST><vBC>10.00</vBC><pPIS>1.65</pPIS><vPIS>0.17</vPIS>"
        "</PISOutr></PIS><COFINS><COFINSOutr><CST>01</CST><vBC>10.00</vBC><pCOFINS>7.60"
        "</pCOFINS><vCOFINS>0.76</vCOFINS></COFINSOutr></COFINS>";
    const TNFe a = lerNFe(documento(itemComImposto(aliq)));
    const TNFe o = lerNFe(documento(itemComImposto(outr)));
    // Whole-struct equality shows the subgroup name changes nothing in what is stored, not only in
    // the fields spot-checked below.
    EXPECT_EQ(a.Det[0].Imposto.PIS, o.Det[0].Imposto.PIS);
    EXPECT_EQ(a.Det[0].Imposto.COFINS, o.Det[0].Imposto.COFINS);
    EXPECT_EQ(v(a.Det[0].Imposto.PIS.pPIS), "1.65");
    EXPECT_EQ(v(a.Det[0].Imposto.COFINS.vCOFINS), "0.76");
}

TEST(TNFeRImpostos, SubstitutionContributionsAndImportTax) {
    const TNFe nfe = lerNFe(documento(itemComImposto(
        "<II><vBC>100.00</vBC><vDespAdu>1.00</vDespAdu><vII>2.00</vII><vIOF>3.00</vIOF></II>"
        "<PISST><qBCProd>5.0000</qBCProd><vAliqProd>0.5000</vAliqProd><vPIS>2.50</vPIS>"
        "</PISST><COFINSST><vBC>10.00</vBC><pCOFINS>3.00</pCOFINS><vCOFINS>0.30</vCOFINS>"
        "<indSomaCOFINSST>1</indSomaCOFINSST></COFINSST>")));
    const TImposto &i = nfe.Det[0].Imposto;
    conferir({
        {"II.vBC", v(i.II.vBc), "100"},
        {"II.vDespAdu", v(i.II.vDespAdu), "1"},
        {"II.vII", v(i.II.vII), "2"},
        {"II.vIOF", v(i.II.vIOF), "3"},
        {"PISST.qBCProd", v(i.PISST.qBCProd), "5"},
        {"PISST.vAliqProd", v(i.PISST.vAliqProd), "0.5"},
        {"PISST.vPIS", v(i.PISST.vPIS), "2.5"},
        {"PISST.indSomaPISST (absent)", v(i.PISST.indSomaPISST), "ispNenhum"},
        {"COFINSST.vBC", v(i.COFINSST.vBC), "10"},
        {"COFINSST.pCOFINS", v(i.COFINSST.pCOFINS), "3"},
        {"COFINSST.vCOFINS", v(i.COFINSST.vCOFINS), "0.3"},
        {"COFINSST.indSomaCOFINSST", v(i.COFINSST.indSomaCOFINSST), "iscCOFINSSTCompoe"},
    });
}

// Wraps the fuel content in the comb group of a single item with cProd 1 and passes the version
// on. The version defaults to "4.00".
std::string itemComComb(const std::string &comb, const std::string &versao = "4.00") {
    return documento(
        "<det nItem=\"1\"><prod><cProd>1</cProd><comb>" + comb + "</comb></prod></det>", versao);
}

// The natural-gas share is read from its own tag.
TEST(TNFeRCombustivel, NaturalGasShareIsReadFromPMixGN) {
    // Under version 3.10, pMixGN is read, while a qMixGN tag with the same value leaves pMixGN at
    // 0.
    const TNFe p =
        lerNFe(itemComComb("<cProdANP>320102001</cProdANP><pMixGN>0.5000</pMixGN>", "3.10"));
    EXPECT_EQ(v(p.Det[0].Prod.comb.pMixGN), "0.5");
    const TNFe q =
        lerNFe(itemComComb("<cProdANP>320102001</cProdANP><qMixGN>0.5000</qMixGN>", "3.10"));
    EXPECT_EQ(v(q.Det[0].Prod.comb.pMixGN), "0");
}

// The consumption state of ICMSCons comes from ICMSCons only, never from the
// fuel group's own UFCons.
TEST(TNFeRCombustivel, ConsumptionStateOfICMSConsComesFromItsOwnTag) {
    // Under the default version, a UFCons directly in comb fills comb.UFcons and leaves
    // ICMSCons.UFcons empty.
    const TNFe atual = lerNFe(itemComComb("<cProdANP>320102001</cProdANP><UFCons>SP</UFCons>"));
    EXPECT_EQ(atual.Det[0].Prod.comb.UFcons, "SP");
    EXPECT_EQ(atual.Det[0].Prod.comb.ICMSCons.UFcons, "");

    // Under version 1.10 the subgroups CIDE, ICMSComb, ICMSInter and ICMSCons are read. Here
    // UFCons sits inside ICMSCons.
    const TNFe antiga = lerNFe(itemComComb(
        "<cProdANP>320102001</cProdANP><CIDE><qBCProd>1.0000</qBCProd></CIDE>"
        "<ICMSComb><vBCICMS>10.00</vBCICMS><vICMS>1.80</vICMS><vBCICMSST>11.00</vBCICMSST>"
        "<vICMSST>0.18</vICMSST></ICMSComb><ICMSInter><vBCICMSSTDest>5.00</vBCICMSSTDest>"
        "<vICMSSTDest>0.60</vICMSSTDest></ICMSInter><ICMSCons><vBCICMSSTCons>7.00"
        "</vBCICMSSTCons><vICMSSTCons>0.84</vICMSSTCons><UFCons>RJ</UFCons></ICMSCons>",
        "1.10"));
    const TComb &c = antiga.Det[0].Prod.comb;
    conferir({
        {"ICMSCons.UFCons", c.ICMSCons.UFcons, "RJ"},
        {"ICMSCons.vBCICMSSTCons", v(c.ICMSCons.vBCICMSSTCons), "7"},
        {"ICMSCons.vICMSSTCons", v(c.ICMSCons.vICMSSTCons), "0.84"},
        {"ICMSComb.vBCICMS", v(c.ICMS.vBCICMS), "10"},
        {"ICMSComb.vICMS", v(c.ICMS.vICMS), "1.8"},
        {"ICMSComb.vBCICMSST", v(c.ICMS.vBCICMSST), "11"},
        {"ICMSComb.vICMSST", v(c.ICMS.vICMSST), "0.18"},
        {"ICMSInter.vBCICMSSTDest", v(c.ICMSInter.vBCICMSSTDest), "5"},
        {"ICMSInter.vICMSSTDest", v(c.ICMSInter.vICMSSTDest), "0.6"},
        {"CIDE.qBCProd", v(c.CIDE.qBCProd), "1"},
    });
}

TEST(TNFeRCombustivel, OriginListIsClearedOnlyWhenTheFuelGroupExists) {
    TNFe nfe;
    // The model starts with one default item, which is replaced by the item read.
    nfe.Det.New();
    TNFeR leitor(nfe);
    leitor.Leitor.Arquivo = itemComComb("<cProdANP>1</cProdANP>");
    leitor.LerXml();
    // The fuel group is present but has no origin entries, so origComb ends empty. The integer
    // cProdANP 1 is read alongside.
    EXPECT_EQ(nfe.Det[0].Prod.comb.origComb.Count(), 0);
    EXPECT_EQ(nfe.Det[0].Prod.comb.cProdANP, 1);
}

TEST(TNFeRItens, ObservationsAndReturnedTaxOfTheItem) {
    // vTotTrib is read from imposto. pDevol and vIPIDevol of impostoDevol are stored straight on
    // the item. The xCampo attribute of obsCont is single-quoted and holds an entity.
    const TNFe nfe = lerNFe(documento(
        "<det nItem=\"1\"><prod><cProd>1</cProd></prod><imposto><vTotTrib>1.00</vTotTrib>"
        "</imposto><impostoDevol><pDevol>100.00</pDevol><IPI><vIPIDevol>9.99</vIPIDevol>"
        "</IPI></impostoDevol><obsItem><obsCont xCampo='Lote &amp; serie'><xTexto>L1</xTexto>"
        "</obsCont></obsItem></det>"));
    const TDetCollectionItem &d = nfe.Det[0];
    conferir({
        {"vTotTrib", v(d.Imposto.vTotTrib), "1"},
        {"pDevol", v(d.pDevol), "100"},
        {"vIPIDevol", v(d.vIPIDevol), "9.99"},
        {"obsCont.xCampo", d.obsCont.xCampo, "Lote & serie"},
        {"obsCont.xTexto", d.obsCont.xTexto, "L1"},
        {"obsFisco.xCampo", d.obsFisco.xCampo, ""},
    });
}

} // namespace
} // namespace orvo
