// Groups after the items: totals, transport, billing, payment, closing
// groups, the supplement, the signature values and the protocol.

#include "serialization/reader/nfe_reader_test_support.h"

#include "platform/exceptions.h"

namespace orvo {
namespace {

using namespace testing;

// Builds a minimal NF-e with Id "NFe1", the given version and only cUF 35 in ide, with `grupos`
// placed right after ide and no items. There is no default total, so an empty `grupos` yields a
// text with no total at all. A caller can reach outside infNFe by starting `grupos` with
// "</infNFe>" and ending it with "<infNFe>", which the protocol, supplement and signature cases
// do.
std::string comFechamento(const std::string &grupos, const std::string &versao = "4.00") {
    return "<NFe><infNFe Id=\"NFe1\" versao=\"" + versao + "\"><ide><cUF>35</cUF></ide>" + grupos +
           "</infNFe></NFe>";
}

// The whole TTotal, and then each subgroup missing beside ICMSTot, must equal a
// default-constructed value. The vNF written as "10,00" must still print as "10" through v.
TEST(TNFeRTotais, AbsentTotalOrSubgroupKeepsItsConstructedValues) {
    const TNFe sem = lerNFe(comFechamento(""));
    EXPECT_EQ(sem.Total, TTotal{});

    const TNFe soICMS = lerNFe(comFechamento("<total><ICMSTot><vNF>10,00</vNF></ICMSTot></total>"));
    EXPECT_EQ(v(soICMS.Total.ICMSTot.vNF), "10");
    EXPECT_EQ(soICMS.Total.ISSQNtot, TISSQNtot{});
    EXPECT_EQ(soICMS.Total.retTrib, TretTrib{});
}

TEST(TNFeRTotais, ServiceTotalsByVersionAndTheirRegime) {
    const std::string issqn = "<total><ISSQNtot><vServ>10.00</vServ><dCompet>2024-01-31"
                              "</dCompet><vISSRet>1.00</vISSRet>REGIME</ISSQNtot></total>";
    // Swaps the six-letter placeholder REGIME for the given cRegTrib element, or for nothing, and
    // reads the result under the given layout version.
    auto com = [&](const std::string &regime, const std::string &versao) {
        std::string t = issqn;
        t.replace(t.find("REGIME"), 6, regime);
        return lerNFe(comFechamento(t, versao)).Total.ISSQNtot;
    };
    // Under 4.00 an absent cRegTrib reads as RTISSNenhum, while dCompet and vISSRet are taken from
    // the text.
    const TISSQNtot semRegime = com("", "4.00");
    EXPECT_EQ(semRegime.cRegTrib, TpcnRegTribISSQN::RTISSNenhum);
    EXPECT_EQ(data(semRegime.dCompet), "2024-01-31");
    EXPECT_EQ(v(semRegime.vISSRet), "1");
    EXPECT_EQ(com("<cRegTrib>6</cRegTrib>", "4.00").cRegTrib, TpcnRegTribISSQN::RTISSMEEPP);

    // Under 2.00 vServ is still read, but dCompet, vISSRet and cRegTrib keep their constructed
    // values even though the text holds all three.
    const TISSQNtot v2 = com("<cRegTrib>6</cRegTrib>", "2.00");
    EXPECT_EQ(v(v2.vServ), "10");
    EXPECT_EQ(v2.dCompet, 0);
    EXPECT_EQ(v(v2.vISSRet), "0");
    EXPECT_EQ(v2.cRegTrib, TISSQNtot{}.cRegTrib);
}

TEST(TNFeRPagamento, PaymentsByVersion) {
    const std::string v4 = "<pag><detPag><tPag>01</tPag><vPag>10.00</vPag></detPag><detPag>"
                           "<tPag>04</tPag><vPag>5.00</vPag></detPag><vTroco>5.00</vTroco></pag>";
    const std::string v3 = "<pag><tPag>01</tPag><vPag>10.00</vPag></pag><pag><tPag>04</tPag>"
                           "<vPag>5.00</vPag><vTroco>5.00</vTroco></pag>";

    // The entry added beforehand shows that version 4.00 replaces the payment list: two detPag
    // give a count of 2, not 3. vTroco comes from inside pag.
    TNFe nfe4;
    nfe4.pag.New();
    TNFeR l4(nfe4);
    l4.Leitor.Arquivo = comFechamento(v4);
    l4.LerXml();
    ASSERT_EQ(nfe4.pag.Count(), 2);
    EXPECT_EQ(v(nfe4.pag.vTroco), "5");
    EXPECT_EQ(nfe4.pag[0].tPag, TpcnFormaPagamento::fpDinheiro);
    EXPECT_EQ(nfe4.pag[1].tPag, TpcnFormaPagamento::fpCartaoDebito);
    EXPECT_EQ(v(nfe4.pag[1].vPag), "5");

    TNFe nfe3;
    // Under 3.10 each pag element is one payment. A vTroco inside pag is not taken, so the preset
    // 7 must survive.
    nfe3.pag.vTroco = Currency(7);
    TNFeR l3(nfe3);
    l3.Leitor.Arquivo = comFechamento(v3, "3.10");
    l3.LerXml();
    ASSERT_EQ(nfe3.pag.Count(), 2);
    EXPECT_EQ(v(nfe3.pag.vTroco), "7");
    EXPECT_EQ(nfe3.pag[1].tPag, TpcnFormaPagamento::fpCartaoDebito);

    // Version 3.10 clears the payments even when the text holds none.
    TNFe vazio3;
    vazio3.pag.New();
    TNFeR lv(vazio3);
    lv.Leitor.Arquivo = comFechamento("", "3.10");
    lv.LerXml();
    EXPECT_EQ(vazio3.pag.Count(), 0);

    // Under 2.00 the pag elements are not read at all, so the entry set beforehand stays as the
    // only one.
    TNFe nfe2;
    nfe2.pag.New().xPag = "mantido";
    TNFeR l2(nfe2);
    l2.Leitor.Arquivo = comFechamento(v3, "2.00");
    l2.LerXml();
    ASSERT_EQ(nfe2.pag.Count(), 1);
    EXPECT_EQ(nfe2.pag[0].xPag, "mantido");
}

TEST(TNFeRPagamento, CardBrandIsNotInformedWithoutCardOrWithoutBrand) {
    const TNFe nfe = lerNFe(comFechamento(
        "<pag><detPag><tPag>03</tPag><vPag>1.00</vPag></detPag><detPag><tPag>03</tPag>"
        "<vPag>1.00</vPag><card><tpIntegra>1</tpIntegra></card></detPag><detPag><tPag>99"
        "</tPag><xPag>Outro meio</xPag><vPag>1.00</vPag><card><tpIntegra>1</tpIntegra>"
        "<CNPJ>1</CNPJ><tBand>99</tBand><cAut>X</cAut><CNPJReceb>2</CNPJReceb><idTermPag>T9"
        "</idTermPag></card></detPag></pag>"));
    // The first payment has no card and the second has a card without tBand; both keep tBand as
    // 255. That value has no enum name, so v prints its number. tpIntegra becomes tiNaoInformado
    // only when card is absent. The third payment reads every card field.
    ASSERT_EQ(nfe.pag.Count(), 3);
    conferir({
        {"[0].tBand", v(nfe.pag[0].tBand), "255"},
        {"[0].tpIntegra", v(nfe.pag[0].tpIntegra), "tiNaoInformado"},
        {"[1].tBand", v(nfe.pag[1].tBand), "255"},
        {"[1].tpIntegra", v(nfe.pag[1].tpIntegra), "tiPagIntegrado"},
        {"[2].tPag", v(nfe.pag[2].tPag), "fpOutro"},
        {"[2].xPag", nfe.pag[2].xPag, "Outro meio"},
        {"[2].tBand", v(nfe.pag[2].tBand), "bcOutros"},
        {"[2].CNPJ", nfe.pag[2].CNPJ, "1"},
        {"[2].cAut", nfe.pag[2].cAut, "X"},
        {"[2].CNPJReceb", nfe.pag[2].CNPJReceb, "2"},
        {"[2].idTermPag", nfe.pag[2].idTermPag, "T9"},
    });
}

TEST(TNFeRCobranca, InstalmentsAreReadOnlyInsideABillingGroup) {
    const std::string dups = "<dup><nDup>1</nDup><dVenc>2024-01-10</dVenc><vDup>1.00</vDup>"
                             "</dup><dup><nDup>2</nDup></dup>";
    // With cobr present, both dup elements are read and an absent fat leaves Fat
    // default-constructed. A dup missing its date still counts.
    const TNFe com = lerNFe(comFechamento("<cobr>" + dups + "</cobr>"));
    ASSERT_EQ(com.Cobr.Dup.Count(), 2);
    EXPECT_EQ(data(com.Cobr.Dup[0].dVenc), "2024-01-10");
    EXPECT_EQ(com.Cobr.Dup[1].nDup, "2");
    EXPECT_EQ(com.Cobr.Fat, TFat{});

    // The same dup elements with no enclosing cobr add no instalment.
    const TNFe sem = lerNFe(comFechamento(dups));
    EXPECT_EQ(sem.Cobr.Dup.Count(), 0);
}

// Repeated groups are cut by their tags as written: a namesake in other
// letters is neither a group nor the end of one.
TEST(TNFeRTotais, RepeatedGroupsCountOnlyTagsWrittenAlike) {
    // Only the two lowercase dup elements become instalments. DUP and Dup are skipped, and they do
    // not end the group being read either.
    const TNFe nfe = lerNFe(comFechamento(
        "<cobr><dup><nDup>1</nDup></dup><DUP><nDup>2</nDup></DUP><dup><nDup>3</nDup></dup>"
        "<Dup><nDup>4</nDup></Dup></cobr>"));
    ASSERT_EQ(nfe.Cobr.Dup.Count(), 2);
    EXPECT_EQ(nfe.Cobr.Dup[0].nDup, "1");
    EXPECT_EQ(nfe.Cobr.Dup[1].nDup, "3");
}

TEST(TNFeRAgropecuario, GuideOrPesticides) {
    // The pesticide entry set beforehand must survive: when guiaTransito is read, the defensivo
    // elements of the same group are not.
    TNFe guia;
    guia.agropecuario.defensivo.New().nReceituario = "mantido";
    TNFeR l(guia);
    l.Leitor.Arquivo = comFechamento(
        "<agropecuario><guiaTransito><UFGuia>MT</UFGuia><tpGuia>7</tpGuia><nGuia>0042</nGuia>"
        "</guiaTransito><defensivo><nReceituario>R</nReceituario></defensivo></agropecuario>");
    l.LerXml();
    // tpGuia 7 maps to tpgGuiaFlorestal, and nGuia is read as a number, so "0042" comes back as
    // "42". The absent serieGuia stays empty.
    EXPECT_EQ(guia.agropecuario.guiaTransito.tpGuia, TtpGuia::tpgGuiaFlorestal);
    EXPECT_EQ(guia.agropecuario.guiaTransito.nGuia, "42");
    EXPECT_EQ(guia.agropecuario.guiaTransito.serieGuia, "");
    ASSERT_EQ(guia.agropecuario.defensivo.Count(), 1);
    EXPECT_EQ(guia.agropecuario.defensivo[0].nReceituario, "mantido");

    // A guide without tpGuia or nGuia gives tpgNenhum, and its number reads as "0".
    const TNFe semTipo = lerNFe(comFechamento(
        "<agropecuario><guiaTransito><UFGuia>MT</UFGuia></guiaTransito></agropecuario>"));
    EXPECT_EQ(semTipo.agropecuario.guiaTransito.tpGuia, TtpGuia::tpgNenhum);
    EXPECT_EQ(semTipo.agropecuario.guiaTransito.nGuia, "0");
}

TEST(TNFeRErros, ConversionErrorsOfTheClosingGroupsStopTheReading) {
    struct Caso {
        const char *grupos;
        const char *mensagem; // empty: any conversion error
    } casos[] = {
        {"<agropecuario><guiaTransito><tpGuia>9</tpGuia></guiaTransito></agropecuario>",
         "Valor string inválido para TtpGuia: 9"},
        {"<transp><modFrete>0</modFrete><retTransp><vServ>1.00</vServ></retTransp></transp>", ""},
        {"<transp><retTransp><cMunFG>35A</cMunFG></retTransp></transp>", ""},
        {"<cana><safra>2024</safra><forDia><qtde>1.0</qtde></forDia></cana>", ""},
        {"<cana><forDia dia='x'><qtde>1.0</qtde></forDia></cana>", ""},
        {"<cobr><dup><nDup>1</nDup><dVenc>2024-02-30</dVenc></dup></cobr>", "Data inválida"},
        {"<pag><detPag><dPag>10/05/2024</dPag></detPag></pag>", ""},
        // The protocol is read from its place beside NFe.
        {"</infNFe></NFe><protNFe><infProt><dhRecbto>2024-05-10T24:00:00</dhRecbto></infProt>"
         "</protNFe><NFe><infNFe>",
         "Hora inválida"},
    };
    // Each case is wrapped in nfeProc so that a protNFe placed beside NFe is reached. The reading
    // must end in an exception. An EOrvoDFeException counts as a failure. An EOrvoException must
    // carry exactly the expected message. An EConvertError passes with any message unless one is
    // expected.
    for (const auto &c : casos) {
        TNFe nfe;
        TNFeR leitor(nfe);
        leitor.Leitor.Arquivo = "<nfeProc>" + comFechamento(c.grupos) + "</nfeProc>";
        try {
            leitor.LerXml();
            ADD_FAILURE() << "sem erro: " << c.grupos;
        } catch (const EOrvoDFeException &e) {
            ADD_FAILURE() << e.what() << " em " << c.grupos;
        } catch (const EOrvoException &e) {
            EXPECT_STREQ(e.what(), c.mensagem) << c.grupos;
        } catch (const EConvertError &e) {
            if (*c.mensagem) {
                EXPECT_STREQ(e.what(), c.mensagem) << c.grupos;
            }
        }
        // ide comes before every failing group, so the model must keep the cUF read before the
        // error stopped the reading.
        EXPECT_EQ(nfe.Ide.cUF, 35) << c.grupos;
    }
}

TEST(TNFeRFechamento, AdditionalInformationListsAreReplacedWhenTheGroupExists) {
    TNFe nfe;
    // The lists filled beforehand must be replaced, not extended, because the text holds infAdic.
    nfe.InfAdic.obsCont.New().xTexto = "antigo";
    nfe.InfAdic.procRef.New().nProc = "antigo";
    TNFeR l(nfe);
    l.Leitor.Arquivo =
        comFechamento("<infAdic><obsCont xCampo=\"A\"><xTexto>1</xTexto></obsCont>"
                      "<procRef><nProc>P</nProc><indProc>9</indProc><tpAto>15</tpAto></procRef>"
                      "</infAdic>");
    l.LerXml();
    ASSERT_EQ(nfe.InfAdic.obsCont.Count(), 1);
    EXPECT_EQ(nfe.InfAdic.obsCont[0].xCampo, "A");
    EXPECT_EQ(nfe.InfAdic.obsFisco.Count(), 0);
    ASSERT_EQ(nfe.InfAdic.procRef.Count(), 1);
    // indProc 9 maps to ipOutros and tpAto 15 maps to taConvenioICMS. obsFisco stays empty because
    // the text has none.
    EXPECT_EQ(nfe.InfAdic.procRef[0].indProc, TpcnIndicadorProcesso::ipOutros);
    EXPECT_EQ(nfe.InfAdic.procRef[0].tpAto, TtpAto::taConvenioICMS);

    // Without infAdic in the text, the obsCont entry made beforehand is kept.
    TNFe semGrupo;
    semGrupo.InfAdic.obsCont.New();
    TNFeR l2(semGrupo);
    l2.Leitor.Arquivo = comFechamento("");
    l2.LerXml();
    EXPECT_EQ(semGrupo.InfAdic.obsCont.Count(), 1);
}

TEST(TNFeRFechamento, ExportReadsTheTagsOfBothLayouts) {
    const TNFe nfe = lerNFe(comFechamento(
        "<exporta><UFEmbarq>SP</UFEmbarq><xLocEmbarq>Santos</xLocEmbarq><UFSaidaPais>PR"
        "</UFSaidaPais><xLocExporta>Paranagua</xLocExporta></exporta>",
        "2.00"));
    // Under version 2.00 both pairs of export tags are read into the model fields, whose names are
    // used as they stand.
    EXPECT_EQ(nfe.exporta.UFembarq, "SP");
    EXPECT_EQ(nfe.exporta.xLocEmbarq, "Santos");
    EXPECT_EQ(nfe.exporta.UFSaidaPais, "PR");
    EXPECT_EQ(nfe.exporta.xLocExporta, "Paranagua");
}

TEST(TNFeRFechamento, QrCodeLosesItsCDATAWrapper) {
    struct Caso {
        const char *qr;
        const char *esperado;
    } casos[] = {
        {"<![CDATA[https://nfce.fazenda/qr?p=1|2|3]]>", "https://nfce.fazenda/qr?p=1|2|3"},
        {"https://nfce.fazenda/qr?p=1|2|3", "https://nfce.fazenda/qr?p=1|2|3"},
    };
    // The supplement is placed after infNFe by closing and reopening it. A qrCode wrapped in CDATA
    // and a bare one must read as the same text.
    for (const auto &c : casos) {
        const TNFe nfe =
            lerNFe(comFechamento("</infNFe><infNFeSupl><qrCode>" + std::string(c.qr) +
                                 "</qrCode><urlChave>u</urlChave></infNFeSupl><infNFe>"));
        EXPECT_EQ(nfe.infNFeSupl.qrCode, c.esperado);
        EXPECT_EQ(nfe.infNFeSupl.urlChave, "u");
    }
}

TEST(TNFeRFechamento, TheInvoiceSignatureIsTheFirstOneOfTheText) {
    const TNFe nfe = lerNFe(
        "<nfeProc><NFe><infNFe Id=\"NFe1\" versao=\"4.00\"></infNFe><Signature><SignedInfo>"
        "<Reference URI=\"#NFe1\"><DigestValue>D1</DigestValue></Reference></SignedInfo>"
        "<SignatureValue>S1</SignatureValue></Signature></NFe><protNFe><infProt>"
        "<nProt>P</nProt></infProt><Signature><SignedInfo><Reference URI=\"#ID2\">"
        "<DigestValue>D2</DigestValue></Reference></SignedInfo><SignatureValue>S2"
        "</SignatureValue><KeyInfo><X509Data><X509Certificate>C2</X509Certificate></X509Data>"
        "</KeyInfo></Signature></protNFe></nfeProc>");
    // URI, DigestValue and SignatureValue come from the first Signature in the text, which belongs
    // to NFe; the protocol's Signature with ID2 and D2 is ignored.
    EXPECT_EQ(nfe.signature.URI, "#NFe1");
    EXPECT_EQ(nfe.signature.DigestValue, "D1");
    EXPECT_EQ(nfe.signature.SignatureValue, "S1");
    // Only the invoice's own Signature is read: the protocol's certificate
    // is not the invoice's.
    EXPECT_EQ(nfe.signature.X509Certificate, "");
    // The protocol group is still read from beside NFe.
    EXPECT_EQ(nfe.procNFe.nProt, "P");
}

} // namespace
} // namespace orvo
