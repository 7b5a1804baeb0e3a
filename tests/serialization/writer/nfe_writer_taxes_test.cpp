// The item taxes other than ICMS: IPI, II, PIS, PISST, COFINS, COFINSST,
// ISSQN, ICMSUFDest, and the item groups impostoDevol and obsItem. Each case
// writes one item and checks the group it produced, the alerts and, for
// layout 4.00, the schema.

#include "serialization/writer/nfe_writer.h"
#include "support/serialization/nfe_writer_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

using namespace orvo;
using namespace orvo::testing;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

namespace {

using Resultado = ResultadoItem;

// See EscreverUmItem.
Resultado Escrever(const std::function<void(TNFe &, TDetCollectionItem &)> &preencher,
                   double versao = 4.0) {
    // Both the NF-e and its first item are passed on, so a case can also change Ide. Layout 4.00
    // is the default.
    return EscreverUmItem(preencher, versao);
}

// The imposto element of the only item.
std::string Imposto(const Resultado &r) {
    // Taking the imposto element first keeps later searches, such as for II or `<ICMS>`, inside
    // the item's taxes.
    return Elemento(r.xml, "imposto");
}

// Turns the item into a service item at layouts above 3.00 (no ICMS group).
void Servico(TDetCollectionItem &det) {
    // These values make a valid service item at 4.00. cListServ uses the five-character dotted
    // form, because "1401" raises a size alert at 4.00. cMunFG 3550308 is accepted, while 3550309
    // raises an invalid-content alert.
    TISSQN &iss = det.Imposto.ISSQN;
    iss.vBC = Currency(100);
    iss.vAliq = Currency(5);
    iss.vISSQN = Currency(5);
    iss.cMunFG = 3550308;
    iss.cListServ = "14.01";
    iss.indISS = TpcnindISS::iiExigivel;
    iss.indIncentivo = TpcnindIncentivo::iiNao;
}

// ---------------------------------------------------------------- IPI

struct SituacaoIPI {
    TpcnCstIpi cst;
    // The same input is used for every situation, so only the choice of subgroup changes the
    // expected output.
    const char *esperado; // the IPI element for cEnq 999 and a rate of 10% on 100
};

// CSTs 00, 49, 50 and 99 write IPITrib in the rate form. Every other CST writes IPINT with only
// the CST, and drops the values that were set.
const SituacaoIPI kSituacoesIPI[] = {
    {TpcnCstIpi::ipi00, "<IPI><cEnq>999</cEnq><IPITrib><CST>00</CST><vBC>100.00</vBC>"
                        "<pIPI>10.0000</pIPI><vIPI>10.00</vIPI></IPITrib></IPI>"},
    {TpcnCstIpi::ipi49, "<IPI><cEnq>999</cEnq><IPITrib><CST>49</CST><vBC>100.00</vBC>"
                        "<pIPI>10.0000</pIPI><vIPI>10.00</vIPI></IPITrib></IPI>"},
    {TpcnCstIpi::ipi50, "<IPI><cEnq>999</cEnq><IPITrib><CST>50</CST><vBC>100.00</vBC>"
                        "<pIPI>10.0000</pIPI><vIPI>10.00</vIPI></IPITrib></IPI>"},
    {TpcnCstIpi::ipi99, "<IPI><cEnq>999</cEnq><IPITrib><CST>99</CST><vBC>100.00</vBC>"
                        "<pIPI>10.0000</pIPI><vIPI>10.00</vIPI></IPITrib></IPI>"},
    {TpcnCstIpi::ipi01, "<IPI><cEnq>999</cEnq><IPINT><CST>01</CST></IPINT></IPI>"},
    {TpcnCstIpi::ipi02, "<IPI><cEnq>999</cEnq><IPINT><CST>02</CST></IPINT></IPI>"},
    {TpcnCstIpi::ipi03, "<IPI><cEnq>999</cEnq><IPINT><CST>03</CST></IPINT></IPI>"},
    {TpcnCstIpi::ipi04, "<IPI><cEnq>999</cEnq><IPINT><CST>04</CST></IPINT></IPI>"},
    {TpcnCstIpi::ipi05, "<IPI><cEnq>999</cEnq><IPINT><CST>05</CST></IPINT></IPI>"},
    {TpcnCstIpi::ipi51, "<IPI><cEnq>999</cEnq><IPINT><CST>51</CST></IPINT></IPI>"},
    {TpcnCstIpi::ipi52, "<IPI><cEnq>999</cEnq><IPINT><CST>52</CST></IPINT></IPI>"},
    {TpcnCstIpi::ipi53, "<IPI><cEnq>999</cEnq><IPINT><CST>53</CST></IPINT></IPI>"},
    {TpcnCstIpi::ipi54, "<IPI><cEnq>999</cEnq><IPINT><CST>54</CST></IPINT></IPI>"},
    {TpcnCstIpi::ipi55, "<IPI><cEnq>999</cEnq><IPINT><CST>55</CST></IPINT></IPI>"},
};

TEST(NFeWriterIPI, EverySituationWritesTaxedOrNonTaxedGroup) {
    for (const auto &s : kSituacoesIPI) {
        // Each failure is labeled with the situation's code.
        SCOPED_TRACE(CSTIPIParaCodigo(s.cst));
        const Resultado r = Escrever([&](TNFe &, TDetCollectionItem &det) {
            TIPI &ipi = det.Imposto.IPI;
            ipi.CST = s.cst;
            ipi.cEnq = "999";
            ipi.vBC = Currency(100);
            ipi.pIPI = Currency(10);
            ipi.vIPI = Currency(10);
        });
        // pIPI gets four decimals (10.0000), while vBC and vIPI get two.
        EXPECT_EQ(Elemento(r.xml, "IPI"), s.esperado);
        EXPECT_THAT(r.alertas, IsEmpty());
        EXPECT_THAT(r.errosEsquema, IsEmpty());
    }
}

// Only the quantity form is filled: qUnid and vUnid, with no vBC or pIPI.
TEST(NFeWriterIPI, QuantityFormAndProducerFields) {
    const Resultado r = Escrever([](TNFe &, TDetCollectionItem &det) {
        TIPI &ipi = det.Imposto.IPI;
        ipi.CST = TpcnCstIpi::ipi50;
        ipi.CNPJProd = "11222333000181";
        ipi.cSelo = "SELO-1";
        ipi.qSelo = 12;
        ipi.cEnq = "301";
        ipi.qUnid = Currency(2);
        ipi.vUnid = Currency(1.5);
        ipi.vIPI = Currency(3);
    });
    // The producer's CNPJ and the seal fields come before cEnq. qUnid and vUnid each get four
    // decimals.
    EXPECT_EQ(Elemento(r.xml, "IPI"),
              "<IPI><CNPJProd>11222333000181</CNPJProd><cSelo>SELO-1</cSelo><qSelo>12</qSelo>"
              "<cEnq>301</cEnq><IPITrib><CST>50</CST><qUnid>2.0000</qUnid><vUnid>1.5000</vUnid>"
              "<vIPI>3.00</vIPI></IPITrib></IPI>");
    EXPECT_THAT(r.alertas, IsEmpty());
    EXPECT_THAT(r.errosEsquema, IsEmpty());
}

TEST(NFeWriterIPI, PresenceByModelAndData) {
    // Untouched IPI of an NF-e: no group.
    Resultado r = Escrever([](TNFe &, TDetCollectionItem &) {});
    EXPECT_EQ(Elemento(r.xml, "IPI"), "");
    EXPECT_THAT(r.alertas, IsEmpty());

    // Only the framework code set: rate form with zeros.
    r = Escrever([](TNFe &, TDetCollectionItem &det) { det.Imposto.IPI.cEnq = "123"; });
    EXPECT_EQ(Elemento(r.xml, "IPI"),
              "<IPI><cEnq>123</cEnq><IPITrib><CST>00</CST><vBC>0.00</vBC><pIPI>0.0000</pIPI>"
              "<vIPI>0.00</vIPI></IPITrib></IPI>");
    EXPECT_THAT(r.errosEsquema, IsEmpty());

    // An NFC-e never carries IPI, whatever its data.
    TNFe nfce;
    PreencherNFCe(nfce);
    TIPI &ipi = nfce.Det[0].Imposto.IPI;
    ipi.CST = TpcnCstIpi::ipi50;
    ipi.cEnq = "999";
    ipi.vBC = Currency(15);
    ipi.pIPI = Currency(10);
    ipi.vIPI = Currency(1.5);
    TNFeW w(nfce);
    w.GerarXml();
    // Even with a full taxed situation, the NFC-e output has no IPI group.
    EXPECT_THAT(w.Gerador.ArquivoFormatoXML, Not(HasSubstr("<IPI>")));
}

TEST(NFeWriterIPI, EmptyFrameworkCodeBecomes999InTheModel) {
    // Only the CST is set; cEnq is left empty.
    const Resultado r =
        Escrever([](TNFe &, TDetCollectionItem &det) { det.Imposto.IPI.CST = TpcnCstIpi::ipi53; });
    // The empty cEnq is written as 999.
    EXPECT_EQ(Elemento(r.xml, "IPI"), "<IPI><cEnq>999</cEnq><IPINT><CST>53</CST></IPINT></IPI>");

    TNFe nfe;
    PreencherNFe(nfe);
    nfe.Det[0].Imposto.IPI.CST = TpcnCstIpi::ipi53;
    TNFeW w(nfe);
    w.GerarXml();
    // Writing changes the input model: GerarXml puts 999 into the item's cEnq. Code that reuses a
    // model after writing sees this value.
    EXPECT_EQ(nfe.Det[0].Imposto.IPI.cEnq, "999");
    // An item without a written IPI group keeps its empty code.
    EXPECT_EQ(nfe.Det[1].Imposto.IPI.cEnq, "");
}

// Both the rate fields and the quantity fields are set at once.
TEST(NFeWriterIPI, RateAndQuantityTogetherAlertAndWriteTheQuantityForm) {
    const Resultado r = Escrever([](TNFe &, TDetCollectionItem &det) {
        TIPI &ipi = det.Imposto.IPI;
        ipi.cEnq = "999";
        ipi.vBC = Currency(100);
        ipi.pIPI = Currency(10);
        ipi.qUnid = Currency(3);
        ipi.vUnid = Currency(2);
        ipi.vIPI = Currency(6);
    });
    // The quantity form wins: vBC and pIPI are dropped and the default CST 00 is written. The O07
    // alert reports the conflict.
    EXPECT_EQ(Elemento(r.xml, "IPITrib"),
              "<IPITrib><CST>00</CST><qUnid>3.0000</qUnid><vUnid>2.0000</vUnid>"
              "<vIPI>6.00</vIPI></IPITrib>");
    EXPECT_THAT(r.alertas,
                ElementsAre("TAG:<det nItem=\"1\"><imposto><IPI> ID:O07/IPITrib(IPI Tributável) - "
                            "As TAG <vBC> e <pIPI> não podem ser informadas em conjunto com as TAG "
                            "<qUnid> e <vUnid>."));
}

// One input is written at three layouts to show clEnq and the decimals of the rate changing.
TEST(NFeWriterIPI, ClassOfFrameworkOnlyBelow400AndRatesWithTwoDecimalsBelow310) {
    const auto preencher = [](TNFe &, TDetCollectionItem &det) {
        TIPI &ipi = det.Imposto.IPI;
        ipi.clEnq = "ABC12";
        ipi.cEnq = "999";
        ipi.vBC = Currency(100);
        ipi.pIPI = Currency(12.5);
        ipi.vIPI = Currency(12.5);
    };
    // clEnq is not written at 4.00.
    EXPECT_THAT(Elemento(Escrever(preencher, 4.0).xml, "IPI"), Not(HasSubstr("clEnq")));
    // At 3.10, clEnq comes before cEnq and pIPI 12.5 is written with four decimals.
    EXPECT_EQ(Elemento(Escrever(preencher, 3.10).xml, "IPI"),
              "<IPI><clEnq>ABC12</clEnq><cEnq>999</cEnq><IPITrib><CST>00</CST><vBC>100.00</vBC>"
              "<pIPI>12.5000</pIPI><vIPI>12.50</vIPI></IPITrib></IPI>");
    // At 3.0 the same rate is written with two decimals, 12.50.
    EXPECT_THAT(Elemento(Escrever(preencher, 3.0).xml, "IPI"), HasSubstr("<pIPI>12.50</pIPI>"));
}

TEST(NFeWriterIPI, ServiceItemCarriesIpiFrom300Only) {
    const auto preencher = [](TNFe &, TDetCollectionItem &det) {
        Servico(det);
        // cSitTrib is set because the older ISSQN layouts write it.
        det.Imposto.ISSQN.cSitTrib = TpcnISSQNcSitTrib::ISSQNcSitTribNORMAL;
        det.Imposto.IPI.CST = TpcnCstIpi::ipi53;
    };
    // At 3.0 a service item can still carry an IPI group. At 2.0 the same item has no IPI group at
    // all.
    EXPECT_THAT(Elemento(Escrever(preencher, 3.0).xml, "IPI"), HasSubstr("<CST>53</CST>"));
    EXPECT_EQ(Elemento(Escrever(preencher, 2.0).xml, "IPI"), "");
}

// ---------------------------------------------------------------- II

TEST(NFeWriterII, WrittenForValuesOrImports) {
    Resultado r = Escrever([](TNFe &, TDetCollectionItem &det) {
        // With the II reset to its defaults and CFOP "3102", the group is still written, with four
        // zero values. The schema accepts it.
        det.Prod.CFOP = "3102";
        det.Imposto.II = TII();
    });
    EXPECT_EQ(Elemento(Imposto(r), "II"),
              "<II><vBC>0.00</vBC><vDespAdu>0.00</vDespAdu><vII>0.00</vII><vIOF>0.00</vIOF></II>");
    EXPECT_THAT(r.errosEsquema, IsEmpty());

    // With CFOP "5102" and no values, there is no II group.
    r = Escrever([](TNFe &, TDetCollectionItem &det) { det.Prod.CFOP = "5102"; });
    EXPECT_EQ(Elemento(Imposto(r), "II"), "");

    r = Escrever([](TNFe &, TDetCollectionItem &det) {
        TII &ii = det.Imposto.II;
        // The model field is vBc, but the tag is vBC.
        ii.vBc = Currency(1000);
        ii.vDespAdu = Currency(50.5);
        ii.vII = Currency(120);
        ii.vIOF = Currency(3.8);
    });
    // With values set and the CFOP from the sample, the group is written. Each value gets two
    // decimals.
    EXPECT_EQ(Elemento(Imposto(r), "II"), "<II><vBC>1000.00</vBC><vDespAdu>50.50</vDespAdu>"
                                          "<vII>120.00</vII><vIOF>3.80</vIOF></II>");
    EXPECT_THAT(r.alertas, IsEmpty());
    EXPECT_THAT(r.errosEsquema, IsEmpty());
    // ICMS, IPI, II, then the contributions.
    EXPECT_THAT(Imposto(r), HasSubstr("</ICMS><II>"));
    // II comes directly before PIS inside imposto.
    EXPECT_THAT(Imposto(r), HasSubstr("</II><PIS>"));
}

// ---------------------------------------------------------------- PIS and COFINS

struct SituacaoContribuicao {
    TpcnCstPis pis;
    TpcnCstCofins cofins;
    const char *codigo;
    // The subgroup name is added to the group name, so "Aliq" on PIS gives the element PISAliq.
    const char *subgrupo; // Aliq, Qtde, NT or Outr
};

// Every situation of PIS and COFINS and the subgroup it selects.
const SituacaoContribuicao kSituacoes[] = {
    {TpcnCstPis::pis01, TpcnCstCofins::cof01, "01", "Aliq"},
    {TpcnCstPis::pis02, TpcnCstCofins::cof02, "02", "Aliq"},
    {TpcnCstPis::pis03, TpcnCstCofins::cof03, "03", "Qtde"},
    {TpcnCstPis::pis04, TpcnCstCofins::cof04, "04", "NT"},
    {TpcnCstPis::pis05, TpcnCstCofins::cof05, "05", "NT"},
    {TpcnCstPis::pis06, TpcnCstCofins::cof06, "06", "NT"},
    {TpcnCstPis::pis07, TpcnCstCofins::cof07, "07", "NT"},
    {TpcnCstPis::pis08, TpcnCstCofins::cof08, "08", "NT"},
    {TpcnCstPis::pis09, TpcnCstCofins::cof09, "09", "NT"},
    {TpcnCstPis::pis49, TpcnCstCofins::cof49, "49", "Outr"},
    {TpcnCstPis::pis50, TpcnCstCofins::cof50, "50", "Outr"},
    {TpcnCstPis::pis51, TpcnCstCofins::cof51, "51", "Outr"},
    {TpcnCstPis::pis52, TpcnCstCofins::cof52, "52", "Outr"},
    {TpcnCstPis::pis53, TpcnCstCofins::cof53, "53", "Outr"},
    {TpcnCstPis::pis54, TpcnCstCofins::cof54, "54", "Outr"},
    {TpcnCstPis::pis55, TpcnCstCofins::cof55, "55", "Outr"},
    {TpcnCstPis::pis56, TpcnCstCofins::cof56, "56", "Outr"},
    {TpcnCstPis::pis60, TpcnCstCofins::cof60, "60", "Outr"},
    {TpcnCstPis::pis61, TpcnCstCofins::cof61, "61", "Outr"},
    {TpcnCstPis::pis62, TpcnCstCofins::cof62, "62", "Outr"},
    {TpcnCstPis::pis63, TpcnCstCofins::cof63, "63", "Outr"},
    {TpcnCstPis::pis64, TpcnCstCofins::cof64, "64", "Outr"},
    {TpcnCstPis::pis65, TpcnCstCofins::cof65, "65", "Outr"},
    {TpcnCstPis::pis66, TpcnCstCofins::cof66, "66", "Outr"},
    {TpcnCstPis::pis67, TpcnCstCofins::cof67, "67", "Outr"},
    {TpcnCstPis::pis70, TpcnCstCofins::cof70, "70", "Outr"},
    {TpcnCstPis::pis71, TpcnCstCofins::cof71, "71", "Outr"},
    {TpcnCstPis::pis72, TpcnCstCofins::cof72, "72", "Outr"},
    {TpcnCstPis::pis73, TpcnCstCofins::cof73, "73", "Outr"},
    {TpcnCstPis::pis74, TpcnCstCofins::cof74, "74", "Outr"},
    {TpcnCstPis::pis75, TpcnCstCofins::cof75, "75", "Outr"},
    {TpcnCstPis::pis98, TpcnCstCofins::cof98, "98", "Outr"},
    {TpcnCstPis::pis99, TpcnCstCofins::cof99, "99", "Outr"},
};

// What a situation writes for the values of the PIS/COFINS tests: rate
// 1.65 on 100 (quantity 10 at 0.5 for the quantity situation).
std::string Esperado(const std::string &grupo, const SituacaoContribuicao &s) {
    // Esperado builds the expected group from the subgroup name. For PIS with CST 03 (Qtde) it
    // gives
    // `<PIS><PISQtde><CST>03</CST><qBCProd>10.0000</qBCProd><vAliqProd>0.5000</vAliqProd><vPIS>5.00</vPIS></PISQtde></PIS>`.
    const std::string sub = std::string(s.subgrupo);
    const std::string abre = "<" + grupo + "><" + grupo + sub + "><CST>" + s.codigo + "</CST>";
    const std::string fecha = "</" + grupo + sub + "></" + grupo + ">";
    const std::string aliquota = grupo == "PIS" ? "pPIS" : "pCOFINS";
    const std::string valor = grupo == "PIS" ? "vPIS" : "vCOFINS";
    // NT situations write only the CST, whatever values were set.
    if (sub == "NT")
        return abre + fecha;
    if (sub == "Qtde")
        return abre + "<qBCProd>10.0000</qBCProd><vAliqProd>0.5000</vAliqProd><" + valor +
               ">5.00</" + valor + ">" + fecha;
    // Aliq and Outr share the rate form: a vBC of 100 with rate 1.65 gives vBC 100.00, rate 1.6500
    // and value 1.65.
    return abre + "<vBC>100.00</vBC><" + aliquota + ">1.6500</" + aliquota + "><" + valor +
           ">1.65</" + valor + ">" + fecha;
}

TEST(NFeWriterPIS, EverySituationSelectsItsSubgroup) {
    for (const auto &s : kSituacoes) {
        SCOPED_TRACE(s.codigo);
        const TpcnCstPis cst = s.pis;
        const Resultado r = Escrever([&](TNFe &, TDetCollectionItem &det) {
            TPIS &pis = det.Imposto.PIS;
            pis.CST = cst;
            // Only the quantity situation gets the quantity fields. Every other situation gets the
            // rate fields, including the NT ones, which drop them.
            if (std::string(s.subgrupo) == "Qtde") {
                pis.qBCProd = Currency(10);
                pis.vAliqProd = Currency(0.5);
                pis.vPIS = Currency(5);
            } else {
                pis.vBC = Currency(100);
                pis.pPIS = Currency(1.65);
                pis.vPIS = Currency(1.65);
            }
        });
        // No alerts and a schema-valid result for all 33 situations.
        EXPECT_EQ(Elemento(r.xml, "PIS"), Esperado("PIS", s));
        EXPECT_THAT(r.alertas, IsEmpty());
        EXPECT_THAT(r.errosEsquema, IsEmpty());
    }
}

TEST(NFeWriterCOFINS, EverySituationSelectsItsSubgroup) {
    for (const auto &s : kSituacoes) {
        SCOPED_TRACE(s.codigo);
        const TpcnCstCofins cst = s.cofins;
        const Resultado r = Escrever([&](TNFe &, TDetCollectionItem &det) {
            TCOFINS &cofins = det.Imposto.COFINS;
            cofins.CST = cst;
            if (std::string(s.subgrupo) == "Qtde") {
                cofins.qBCProd = Currency(10);
                cofins.vAliqProd = Currency(0.5);
                cofins.vCOFINS = Currency(5);
                // vBCProd is set but the expected string leaves it out, so this model field never
                // reaches the COFINSQtde group.
                cofins.vBCProd = Currency(777); // not written
            } else {
                cofins.vBC = Currency(100);
                cofins.pCOFINS = Currency(1.65);
                cofins.vCOFINS = Currency(1.65);
            }
        });
        EXPECT_EQ(Elemento(r.xml, "COFINS"), Esperado("COFINS", s));
        EXPECT_THAT(r.alertas, IsEmpty());
        EXPECT_THAT(r.errosEsquema, IsEmpty());
    }
}

// CST 99 can take the quantity form inside PISOutr. With only quantity fields set, no alert is
// raised.
TEST(NFeWriterPIS, OtherOperationsInQuantityFormAndMixedAlert) {
    Resultado r = Escrever([](TNFe &, TDetCollectionItem &det) {
        TPIS &pis = det.Imposto.PIS;
        pis.CST = TpcnCstPis::pis99;
        pis.qBCProd = Currency(10);
        pis.vAliqProd = Currency(0.5);
        pis.vPIS = Currency(5);
    });
    EXPECT_EQ(Elemento(r.xml, "PISOutr"),
              "<PISOutr><CST>99</CST><qBCProd>10.0000</qBCProd><vAliqProd>0.5000</vAliqProd>"
              "<vPIS>5.00</vPIS></PISOutr>");
    EXPECT_THAT(r.alertas, IsEmpty());
    EXPECT_THAT(r.errosEsquema, IsEmpty());

    r = Escrever([](TNFe &, TDetCollectionItem &det) {
        TPIS &pis = det.Imposto.PIS;
        // Here vBC is set together with the quantity fields, which mixes the two forms.
        pis.CST = TpcnCstPis::pis49;
        pis.vBC = Currency(100);
        pis.qBCProd = Currency(10);
        pis.vAliqProd = Currency(0.5);
        pis.vPIS = Currency(5);
    });
    // The quantity form is written and vBC is dropped, as with IPI. The Q05 alert reports the
    // conflict.
    EXPECT_EQ(Elemento(r.xml, "PISOutr"),
              "<PISOutr><CST>49</CST><qBCProd>10.0000</qBCProd><vAliqProd>0.5000</vAliqProd>"
              "<vPIS>5.00</vPIS></PISOutr>");
    EXPECT_THAT(r.alertas, ElementsAre("TAG:<det nItem=\"1\"><imposto><PIS> ID:Q05/PISOutr(Grupo "
                                       "PIS outras operações) - As TAG <vBC> e <pPIS> não podem "
                                       "ser informadas em conjunto com as TAG <qBCProd> e "
                                       "<vAliqProd>."));
}

TEST(NFeWriterCOFINS, OtherOperationsMixedAlert) {
    const Resultado r = Escrever([](TNFe &, TDetCollectionItem &det) {
        TCOFINS &c = det.Imposto.COFINS;
        c.CST = TpcnCstCofins::cof99;
        // Only pCOFINS and vAliqProd are set, one from each form. That is enough to count as
        // mixing them.
        c.pCOFINS = Currency(7.6);
        c.vAliqProd = Currency(0.5);
    });
    // The quantity form is written with qBCProd and vCOFINS at zero, and pCOFINS is dropped.
    EXPECT_EQ(Elemento(r.xml, "COFINSOutr"),
              "<COFINSOutr><CST>99</CST><qBCProd>0.0000</qBCProd><vAliqProd>0.5000</vAliqProd>"
              "<vCOFINS>0.00</vCOFINS></COFINSOutr>");
    ASSERT_EQ(r.alertas.size(), 1u);
    // The alert is checked only in its parts: the ID and the message.
    EXPECT_THAT(r.alertas[0], HasSubstr(" ID:S05/COFINSOutr("));
    EXPECT_THAT(r.alertas[0], HasSubstr(") - As TAG <vBC> e <pCOFINS> não podem ser informadas em "
                                        "conjunto com as TAG <qBCProd> e <vAliqProd>."));
}

TEST(NFeWriterPIS, NFCeLeavesOutEmptyContributionsOfTaxedSituations) {
    struct Caso {
        TpcnCstPis pis;
        TpcnCstCofins cofins;
        const char *pisEsperado; // empty: no group
        const char *cofinsEsperado;
    };
    // CSTs 01 and 50 with no values write no group. CST 07 writes only its NT subgroup. CSTs 49
    // and 99 keep their Outr group, filled with zeros.
    const Caso casos[] = {
        {TpcnCstPis::pis01, TpcnCstCofins::cof01, "", ""},
        {TpcnCstPis::pis50, TpcnCstCofins::cof50, "", ""},
        {TpcnCstPis::pis07, TpcnCstCofins::cof07, "<PIS><PISNT><CST>07</CST></PISNT></PIS>",
         "<COFINS><COFINSNT><CST>07</CST></COFINSNT></COFINS>"},
        {TpcnCstPis::pis49, TpcnCstCofins::cof49,
         "<PIS><PISOutr><CST>49</CST><vBC>0.00</vBC><pPIS>0.0000</pPIS><vPIS>0.00</vPIS>"
         "</PISOutr></PIS>",
         "<COFINS><COFINSOutr><CST>49</CST><vBC>0.00</vBC><pCOFINS>0.0000</pCOFINS>"
         "<vCOFINS>0.00</vCOFINS></COFINSOutr></COFINS>"},
        {TpcnCstPis::pis99, TpcnCstCofins::cof99,
         "<PIS><PISOutr><CST>99</CST><vBC>0.00</vBC><pPIS>0.0000</pPIS><vPIS>0.00</vPIS>"
         "</PISOutr></PIS>",
         "<COFINS><COFINSOutr><CST>99</CST><vBC>0.00</vBC><pCOFINS>0.0000</pCOFINS>"
         "<vCOFINS>0.00</vCOFINS></COFINSOutr></COFINS>"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(CSTPISParaCodigo(c.pis));
        TNFe nfce;
        PreencherNFCe(nfce);
        // The placeholder signature and the forced signature tag match what the Escrever helper
        // does, so ErrosDeEsquema sees a signed NFC-e.
        PreencherAssinaturaFicticia(nfce);
        nfce.Det[0].Imposto.PIS.CST = c.pis;
        nfce.Det[0].Imposto.COFINS.CST = c.cofins;
        TNFeW w(nfce);
        w.Opcoes.GerarTagAssinatura = TpcnTagAssinatura::taSempre;
        w.GerarXml();
        const std::string &xml = w.Gerador.ArquivoFormatoXML;
        EXPECT_EQ(Elemento(xml, "PIS"), c.pisEsperado);
        EXPECT_EQ(Elemento(xml, "COFINS"), c.cofinsEsperado);
        EXPECT_THAT(w.Gerador.ListaDeAlertas, IsEmpty());
        // In every case the NFC-e stays schema-valid and raises no alert, including the cases
        // where the contributions are left out.
        EXPECT_THAT(ErrosDeEsquema(xml), IsEmpty());
    }

    // A filled value keeps the group of a taxed situation on an NFC-e.
    TNFe nfce;
    PreencherNFCe(nfce);
    // Any nonzero value, here vPIS 0.1, keeps the PISAliq group of CST 01.
    nfce.Det[0].Imposto.PIS.vPIS = Currency(0.1);
    TNFeW w(nfce);
    w.GerarXml();
    EXPECT_THAT(Elemento(w.Gerador.ArquivoFormatoXML, "PIS"), HasSubstr("<PISAliq><CST>01</CST>"));
}

TEST(NFeWriterPIS, UntouchedContributionsOfAnNFeAreWrittenWithZeros) {
    // Unlike an NFC-e, an untouched NF-e item writes PISAliq and COFINSAliq with CST 01 and zeros,
    // and the result is schema-valid.
    const Resultado r = Escrever([](TNFe &, TDetCollectionItem &) {});
    EXPECT_EQ(Elemento(r.xml, "PIS"), "<PIS><PISAliq><CST>01</CST><vBC>0.00</vBC>"
                                      "<pPIS>0.0000</pPIS><vPIS>0.00</vPIS></PISAliq></PIS>");
    EXPECT_EQ(Elemento(r.xml, "COFINS"),
              "<COFINS><COFINSAliq><CST>01</CST><vBC>0.00</vBC><pCOFINS>0.0000</pCOFINS>"
              "<vCOFINS>0.00</vCOFINS></COFINSAliq></COFINS>");
    EXPECT_THAT(r.alertas, IsEmpty());
    EXPECT_THAT(r.errosEsquema, IsEmpty());
}

TEST(NFeWriterPIS, RatesHaveTwoDecimalsBelow310) {
    const Resultado r = Escrever(
        [](TNFe &, TDetCollectionItem &det) {
            det.Imposto.PIS.vBC = Currency(100);
            det.Imposto.PIS.pPIS = Currency(1.65);
            det.Imposto.PIS.vPIS = Currency(1.65);
        },
        3.0);
    // At 3.0 pPIS gets two decimals (1.65), not the four used from 3.10.
    EXPECT_EQ(Elemento(r.xml, "PIS"), "<PIS><PISAliq><CST>01</CST><vBC>100.00</vBC>"
                                      "<pPIS>1.65</pPIS><vPIS>1.65</vPIS></PISAliq></PIS>");
}

// ---------------------------------------------------------------- PISST and COFINSST

TEST(NFeWriterPISST, RateQuantityOrBothForms) {
    struct Caso {
        const char *nome;
        std::function<void(TPISST &, TCOFINSST &)> preencher;
        const char *pisst;
        const char *cofinsst;
        // When true, both the rate and the quantity forms are set, and the case expects one alert
        // for each group.
        bool alerta;
    };
    const Caso casos[] = {
        {"aliquota",
         [](TPISST &p, TCOFINSST &c) {
             // The model names this field vBc and the rate pPis, but they are written as the tags
             // vBC and pPIS.
             p.vBc = Currency(100);
             p.pPis = Currency(1.65);
             p.vPIS = Currency(1.65);
             // ispPISSTCompoe is written as 1 and iscCOFINSSTNaoCompoe as 0.
             p.indSomaPISST = TIndSomaPISST::ispPISSTCompoe;
             c.vBC = Currency(100);
             c.pCOFINS = Currency(7.6);
             c.vCOFINS = Currency(7.6);
             c.indSomaCOFINSST = TIndSomaCOFINSST::iscCOFINSSTNaoCompoe;
         },
         "<PISST><vBC>100.00</vBC><pPIS>1.6500</pPIS><vPIS>1.65</vPIS>"
         "<indSomaPISST>1</indSomaPISST></PISST>",
         "<COFINSST><vBC>100.00</vBC><pCOFINS>7.6000</pCOFINS><vCOFINS>7.60</vCOFINS>"
         "<indSomaCOFINSST>0</indSomaCOFINSST></COFINSST>",
         false},
        {"quantidade sem indicador",
         [](TPISST &p, TCOFINSST &c) {
             p.qBCProd = Currency(10);
             p.vAliqProd = Currency(0.2);
             p.vPIS = Currency(2);
             c.qBCProd = Currency(10);
             c.vAliqProd = Currency(0.9);
             c.vCOFINS = Currency(9);
         },
         "<PISST><qBCProd>10.0000</qBCProd><vAliqProd>0.2000</vAliqProd><vPIS>2.00</vPIS>"
         "</PISST>",
         "<COFINSST><qBCProd>10.0000</qBCProd><vAliqProd>0.9000</vAliqProd>"
         "<vCOFINS>9.00</vCOFINS></COFINSST>",
         false},
        {"somente o valor",
         [](TPISST &p, TCOFINSST &c) {
             // A value with neither a base nor a quantity writes no PISST or COFINSST group.
             p.vPIS = Currency(2);
             c.vCOFINS = Currency(9);
         },
         "", "", false},
        {"as duas formas",
         [](TPISST &p, TCOFINSST &c) {
             // With both forms set, each tax writes two groups: the rate form first, then the
             // quantity form. Each repeats the same value, and any field that was not set is
             // written as zero.
             p.vBc = Currency(100);
             p.qBCProd = Currency(10);
             p.vPIS = Currency(2);
             c.pCOFINS = Currency(7.6);
             c.vAliqProd = Currency(0.9);
             c.vCOFINS = Currency(9);
         },
         "<PISST><vBC>100.00</vBC><pPIS>0.0000</pPIS><vPIS>2.00</vPIS></PISST>"
         "<PISST><qBCProd>10.0000</qBCProd><vAliqProd>0.0000</vAliqProd><vPIS>2.00</vPIS>"
         "</PISST>",
         "<COFINSST><vBC>0.00</vBC><pCOFINS>7.6000</pCOFINS><vCOFINS>9.00</vCOFINS></COFINSST>"
         "<COFINSST><qBCProd>0.0000</qBCProd><vAliqProd>0.9000</vAliqProd>"
         "<vCOFINS>9.00</vCOFINS></COFINSST>",
         true},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        const Resultado r = Escrever([&](TNFe &, TDetCollectionItem &det) {
            c.preencher(det.Imposto.PISST, det.Imposto.COFINSST);
        });
        const std::string imposto = Imposto(r);
        const auto inicioPISST = imposto.find("<PISST>");
        const auto fimPISST = imposto.rfind("</PISST>");
        const std::string pisst = inicioPISST == std::string::npos
                                      ? ""
                                      : imposto.substr(inicioPISST, fimPISST + 8 - inicioPISST);
        const auto inicioCOFINSST = imposto.find("<COFINSST>");
        // 11 is the length of `</COFINSST>`.
        const auto fimCOFINSST = imposto.rfind("</COFINSST>");
        const std::string cofinsst =
            inicioCOFINSST == std::string::npos
                ? ""
                : imposto.substr(inicioCOFINSST, fimCOFINSST + 11 - inicioCOFINSST);
        EXPECT_EQ(pisst, c.pisst);
        EXPECT_EQ(cofinsst, c.cofinsst);
        if (c.alerta) {
            // The PISST alert (R01) comes before the COFINSST alert (T01).
            ASSERT_EQ(r.alertas.size(), 2u);
            EXPECT_THAT(r.alertas[0], HasSubstr(" ID:R01/PISST("));
            EXPECT_THAT(r.alertas[0], HasSubstr(") - As TAG <vBC> e <pPIS> não podem ser "
                                                "informadas em conjunto com as TAG <qBCProd> e "
                                                "<vAliqProd>."));
            EXPECT_EQ(r.alertas[1],
                      "TAG:<det nItem=\"1\"><imposto> ID:T01/COFINSST(Grupo de COFINS "
                      "Substituição Tributária) - As TAG <vBC> e <pCOFINS> não podem ser "
                      "informadas em conjunto com as TAG <qBCProd> e <vAliqProd>.");
        } else {
            // The "somente o valor" case also counts here, so a tax with no groups must stay
            // schema-valid.
            EXPECT_THAT(r.alertas, IsEmpty());
            EXPECT_THAT(r.errosEsquema, IsEmpty());
        }
    }
}

TEST(NFeWriterPISST, SumIndicatorsOnlyFrom400) {
    const auto preencher = [](TNFe &, TDetCollectionItem &det) {
        det.Imposto.PISST.vBc = Currency(100);
        det.Imposto.PISST.indSomaPISST = TIndSomaPISST::ispPISSTNaoCompoe;
        det.Imposto.COFINSST.vBC = Currency(100);
        det.Imposto.COFINSST.indSomaCOFINSST = TIndSomaCOFINSST::iscCOFINSSTCompoe;
    };
    const Resultado r310 = Escrever(preencher, 3.10);
    // At 3.10 the sum indicators are not written. The unset rates and values are written as zeros.
    EXPECT_EQ(Elemento(r310.xml, "PISST"),
              "<PISST><vBC>100.00</vBC><pPIS>0.0000</pPIS><vPIS>0.00</vPIS></PISST>");
    EXPECT_EQ(Elemento(r310.xml, "COFINSST"),
              "<COFINSST><vBC>100.00</vBC><pCOFINS>0.0000</pCOFINS><vCOFINS>0.00</vCOFINS>"
              "</COFINSST>");
    const Resultado r400 = Escrever(preencher, 4.0);
    // At 4.00 ispPISSTNaoCompoe is written as 0 and iscCOFINSSTCompoe as 1.
    EXPECT_THAT(Elemento(r400.xml, "PISST"), HasSubstr("<indSomaPISST>0</indSomaPISST></PISST>"));
    EXPECT_THAT(Elemento(r400.xml, "COFINSST"),
                HasSubstr("<indSomaCOFINSST>1</indSomaCOFINSST></COFINSST>"));
    EXPECT_THAT(r400.errosEsquema, IsEmpty());
}

// ---------------------------------------------------------------- ISSQN

TEST(NFeWriterISSQN, ServiceItemAt400) {
    const Resultado r = Escrever([](TNFe &, TDetCollectionItem &det) {
        Servico(det);
        TISSQN &iss = det.Imposto.ISSQN;
        iss.vDeducao = Currency(10);
        iss.vOutro = Currency(1);
        iss.vDescIncond = Currency(2);
        iss.vDescCond = Currency(3);
        iss.vISSRet = Currency(4);
        // indISSRet is set but does not appear in the expected output.
        iss.indISSRet = TpcnindISSRet::iirSim; // not written
        iss.cServico = "SRV-01";
        iss.cMun = 3550308;
        iss.cPais = 1058;
        iss.nProcesso = "123/2024";
        iss.indIncentivo = TpcnindIncentivo::iiSim;
    });
    // vAliq gets four decimals at 4.00. indISS iiExigivel is written as 1 and indIncentivo iiSim
    // as 1.
    EXPECT_EQ(Elemento(r.xml, "ISSQN"),
              "<ISSQN><vBC>100.00</vBC><vAliq>5.0000</vAliq><vISSQN>5.00</vISSQN>"
              "<cMunFG>3550308</cMunFG><cListServ>14.01</cListServ><vDeducao>10.00</vDeducao>"
              "<vOutro>1.00</vOutro><vDescIncond>2.00</vDescIncond><vDescCond>3.00</vDescCond>"
              "<vISSRet>4.00</vISSRet><indISS>1</indISS><cServico>SRV-01</cServico>"
              "<cMun>3550308</cMun><cPais>1058</cPais><nProcesso>123/2024</nProcesso>"
              "<indIncentivo>1</indIncentivo></ISSQN>");
    // A service item has no ICMS and no II.
    EXPECT_THAT(Imposto(r), Not(HasSubstr("<ICMS>")));
    // No II appears either, and nothing raises an alert.
    EXPECT_THAT(r.alertas, IsEmpty());
    EXPECT_THAT(r.errosEsquema, IsEmpty());
}

TEST(NFeWriterISSQN, VersionBranches) {
    // 2.00: service list item of 3 to 4 characters and the taxation code.
    Resultado r = Escrever(
        [](TNFe &, TDetCollectionItem &det) {
            Servico(det);
            // The four-digit form of the list item is valid at 2.0.
            det.Imposto.ISSQN.cListServ = "1401";
            det.Imposto.ISSQN.cSitTrib = TpcnISSQNcSitTrib::ISSQNcSitTribRETIDA;
        },
        2.0);
    // At 2.0, vAliq gets two decimals and cSitTrib RETIDA is written as R. There are no indISS or
    // indIncentivo tags.
    EXPECT_EQ(Elemento(r.xml, "ISSQN"),
              "<ISSQN><vBC>100.00</vBC><vAliq>5.00</vAliq><vISSQN>5.00</vISSQN>"
              "<cMunFG>3550308</cMunFG><cListServ>1401</cListServ><cSitTrib>R</cSitTrib>"
              "</ISSQN>");
    EXPECT_THAT(r.alertas, IsEmpty());

    // 3.10: no taxation code; the requirement and incentive indicators.
    r = Escrever(
        [](TNFe &, TDetCollectionItem &det) {
            Servico(det);
            // cSitTrib is set but is not written at 3.10.
            det.Imposto.ISSQN.cSitTrib = TpcnISSQNcSitTrib::ISSQNcSitTribNORMAL;
            det.Imposto.ISSQN.indISS = TpcnindISS::iiExportacao;
        },
        3.10);
    // indISS iiExportacao is written as 4 and the iiNao from Servico as 2.
    EXPECT_EQ(Elemento(r.xml, "ISSQN"),
              "<ISSQN><vBC>100.00</vBC><vAliq>5.0000</vAliq><vISSQN>5.00</vISSQN>"
              "<cMunFG>3550308</cMunFG><cListServ>14.01</cListServ><indISS>4</indISS>"
              "<indIncentivo>2</indIncentivo></ISSQN>");

    // 4.00 with a 4-character list item: the field writer's size alert.
    r = Escrever([](TNFe &, TDetCollectionItem &det) {
        Servico(det);
        det.Imposto.ISSQN.cListServ = "1401";
    });
    // The alert includes the value it rejects, "[1401]", and is still written.
    EXPECT_THAT(r.alertas, ElementsAre("TAG:<det nItem=\"1\"><imposto><ISSQN> "
                                       "ID:U06/cListServ(Lista Prestação de Serviços) - Tamanho "
                                       "menor que o mínimo permitido [1401]."));
}

TEST(NFeWriterISSQN, InvalidMunicipalityAlertsAndEmptyGroupIsLeftOut) {
    Resultado r = Escrever([](TNFe &, TDetCollectionItem &det) {
        Servico(det);
        // 3550309 differs from the accepted code only in its last digit. It is written but raises
        // the U05 alert.
        det.Imposto.ISSQN.cMunFG = 3550309;
    });
    EXPECT_THAT(Elemento(r.xml, "ISSQN"), HasSubstr("<cMunFG>3550309</cMunFG>"));
    EXPECT_THAT(r.alertas,
                ElementsAre("TAG:<det nItem=\"1\"><imposto><ISSQN> ID:U05/cMunFG(Código do "
                            "Município FG) - Conteúdo inválido."));

    // A service item by its taxation code alone, with nothing to write.
    r = Escrever(
        [](TNFe &, TDetCollectionItem &det) {
            // Only cSitTrib is set, and at 3.10 that alone makes the item a service item.
            det.Imposto.ISSQN.cSitTrib = TpcnISSQNcSitTrib::ISSQNcSitTribISENTA;
        },
        3.10);
    EXPECT_EQ(Elemento(r.xml, "ISSQN"), "");
    // ISSQN is left out because nothing is set, yet ICMS is also missing, as for a service item.
    EXPECT_THAT(Imposto(r), Not(HasSubstr("<ICMS>")));
}

// ---------------------------------------------------------------- ICMSUFDest

TEST(NFeWriterICMSUFDest, FieldsByVersion) {
    const auto preencher = [](TNFe &nfe, TDetCollectionItem &det) {
        // An interstate sale to a final consumer is the operation this test sets up for the group.
        nfe.Ide.idDest = TpcnDestinoOperacao::doInterestadual;
        nfe.Ide.indFinal = TpcnConsumidorFinal::cfConsumidorFinal;
        TICMSUFDest &d = det.Imposto.ICMSUFDest;
        d.vBCUFDest = Currency(100);
        d.vBCFCPUFDest = Currency(100);
        d.pFCPUFDest = Currency(2);
        d.pICMSUFDest = Currency(18);
        d.pICMSInter = Currency(12);
        d.pICMSInterPart = Currency(100);
        d.vFCPUFDest = Currency(2);
        d.vICMSUFDest = Currency(6);
        d.vICMSUFRemet = Currency(0);
    };
    const Resultado r400 = Escrever(preencher);
    // At 4.00, pICMSInter gets two decimals while the other percentages get four. vBCFCPUFDest is
    // written.
    EXPECT_EQ(Elemento(r400.xml, "ICMSUFDest"),
              "<ICMSUFDest><vBCUFDest>100.00</vBCUFDest><vBCFCPUFDest>100.00</vBCFCPUFDest>"
              "<pFCPUFDest>2.0000</pFCPUFDest><pICMSUFDest>18.0000</pICMSUFDest>"
              "<pICMSInter>12.00</pICMSInter><pICMSInterPart>100.0000</pICMSInterPart>"
              "<vFCPUFDest>2.00</vFCPUFDest><vICMSUFDest>6.00</vICMSUFDest>"
              "<vICMSUFRemet>0.00</vICMSUFRemet></ICMSUFDest>");
    // ICMSUFDest comes directly after COFINS.
    EXPECT_THAT(Imposto(r400), HasSubstr("</COFINS><ICMSUFDest>"));
    EXPECT_THAT(r400.alertas, IsEmpty());
    EXPECT_THAT(r400.errosEsquema, IsEmpty());

    // At 3.10, vBCFCPUFDest is dropped even though it is set.
    EXPECT_EQ(Elemento(Escrever(preencher, 3.10).xml, "ICMSUFDest"),
              "<ICMSUFDest><vBCUFDest>100.00</vBCUFDest>"
              "<pFCPUFDest>2.0000</pFCPUFDest><pICMSUFDest>18.0000</pICMSUFDest>"
              "<pICMSInter>12.00</pICMSInter><pICMSInterPart>100.0000</pICMSInterPart>"
              "<vFCPUFDest>2.00</vFCPUFDest><vICMSUFDest>6.00</vICMSUFDest>"
              "<vICMSUFRemet>0.00</vICMSUFRemet></ICMSUFDest>");
    // At 3.0 every percentage is written with two decimals, including pICMSInterPart, which
    // becomes 100.00.
    EXPECT_THAT(Elemento(Escrever(preencher, 3.0).xml, "ICMSUFDest"),
                HasSubstr("<pFCPUFDest>2.00</pFCPUFDest><pICMSUFDest>18.00</pICMSUFDest>"
                          "<pICMSInter>12.00</pICMSInter><pICMSInterPart>100.00</pICMSInterPart>"));

    // No share percentage: no group at all.
    const Resultado semPartilha = Escrever([&](TNFe &nfe, TDetCollectionItem &det) {
        preencher(nfe, det);
        // With a zero share percentage the group is dropped, even though the other eight values
        // are set.
        det.Imposto.ICMSUFDest.pICMSInterPart = Currency(0);
    });
    EXPECT_EQ(Elemento(semPartilha.xml, "ICMSUFDest"), "");
}

// ---------------------------------------------------------------- impostoDevol

TEST(NFeWriterImpostoDevol, WrittenAfterImpostoWhenAPercentageIsReturned) {
    Resultado r = Escrever([](TNFe &nfe, TDetCollectionItem &det) {
        // The return purpose is set together with a percentage of 50.
        nfe.Ide.finNFe = TpcnFinalidadeNFe::fnDevolucao;
        det.pDevol = Currency(50);
        det.vIPIDevol = Currency(12.34);
    });
    // impostoDevol follows imposto and is the last child of det. pDevol and vIPIDevol each get two
    // decimals.
    EXPECT_THAT(r.xml, HasSubstr("</imposto><impostoDevol><pDevol>50.00</pDevol><IPI>"
                                 "<vIPIDevol>12.34</vIPIDevol></IPI></impostoDevol>"
                                 "</det>"));
    EXPECT_THAT(r.alertas, IsEmpty());
    EXPECT_THAT(r.errosEsquema, IsEmpty());

    // vIPIDevol without pDevol writes no impostoDevol.
    r = Escrever([](TNFe &, TDetCollectionItem &det) { det.vIPIDevol = Currency(12.34); });
    EXPECT_EQ(Elemento(r.xml, "impostoDevol"), "");
}

// ---------------------------------------------------------------- obsItem

TEST(NFeWriterObsItem, ObservationsFollowTheAdditionalInformation) {
    Resultado r = Escrever([](TNFe &, TDetCollectionItem &det) {
        det.infAdProd = "ITEM COM LOTE";
        det.obsFisco.xCampo = "Lote";
        det.obsFisco.xTexto = "L-77";
    });
    // obsItem follows infAdProd and closes det. The name goes in the xCampo attribute and the text
    // in xTexto.
    EXPECT_THAT(r.xml, HasSubstr("<infAdProd>ITEM COM LOTE</infAdProd><obsItem>"
                                 "<obsFisco xCampo=\"Lote\"><xTexto>L-77</xTexto></obsFisco>"
                                 "</obsItem></det>"));
    EXPECT_THAT(r.alertas, IsEmpty());
    EXPECT_THAT(r.errosEsquema, IsEmpty());

    r = Escrever([](TNFe &, TDetCollectionItem &det) {
        det.obsCont.xCampo = "Pedido";
        det.obsCont.xTexto = "PED-1";
        det.obsFisco.xCampo = "Processo";
        det.obsFisco.xTexto = "PROC-2";
    });
    // When both are present, obsCont comes before obsFisco.
    EXPECT_EQ(Elemento(r.xml, "obsItem"),
              "<obsItem><obsCont xCampo=\"Pedido\"><xTexto>PED-1</xTexto></obsCont>"
              "<obsFisco xCampo=\"Processo\"><xTexto>PROC-2</xTexto></obsFisco></obsItem>");
    EXPECT_THAT(r.alertas, IsEmpty());
    EXPECT_THAT(r.errosEsquema, IsEmpty());

    // Names without texts: nothing.
    r = Escrever([](TNFe &, TDetCollectionItem &det) {
        det.obsCont.xCampo = "Pedido";
        det.obsFisco.xCampo = "Processo";
    });
    // A name without a text writes no group and raises no alert.
    EXPECT_EQ(Elemento(r.xml, "obsItem"), "");
}

TEST(NFeWriterObsItem, NameIsCheckedTrimmedAndWrittenEscaped) {
    struct Caso {
        const char *nome;
        std::string xCampo;
        // The expected text of the xCampo attribute, after escaping.
        std::string atributo;
        std::vector<std::string> alertas;
    };
    // In all four cases the name is written, even when an alert is raised. A 21-character name
    // gets the too-long alert. The accented name padded with spaces is 19 characters once trimmed,
    // so it passes, yet it is written with its spaces. The limit therefore counts trimmed
    // characters rather than UTF-8 bytes (22 of them trimmed). A blank name counts as empty.
    const Caso casos[] = {
        {"21 caracteres",
         "ABCDEFGHIJKLMNOPQRSTU",
         "ABCDEFGHIJKLMNOPQRSTU",
         {"TAG:<det nItem=\"1\"><obsItem> ID:VA03/xCampo(Identificação do Campo) - Tamanho maior "
          "que o máximo permitido."}},
        {"20 caracteres com acentos e brancos",
         "  Observação número 1  ",
         "  Observação número 1  ",
         {}},
        {"em branco",
         "   ",
         "   ",
         {"TAG:<det nItem=\"1\"><obsItem> ID:VA03/xCampo(Identificação do Campo) - Nenhum valor "
          "informado."}},
        {"aspas e e-comercial", "A\"B&C<D", "A&quot;B&amp;C&lt;D", {}},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        const Resultado r = Escrever([&](TNFe &, TDetCollectionItem &det) {
            det.obsCont.xCampo = c.xCampo;
            det.obsCont.xTexto = "TEXTO";
        });
        // Quote, ampersand and less-than are escaped in the attribute. Apart from that, the name
        // is written as it was given.
        EXPECT_EQ(Elemento(r.xml, "obsItem"), "<obsItem><obsCont xCampo=\"" + c.atributo +
                                                  "\"><xTexto>TEXTO</xTexto></obsCont></obsItem>");
        EXPECT_EQ(r.alertas, c.alertas);
    }

    // The tax office's observation has IDs of its own.
    const Resultado r =
        Escrever([](TNFe &, TDetCollectionItem &det) { det.obsFisco.xTexto = "TEXTO"; });
    // obsFisco uses ID VA06 where obsCont uses VA03.
    EXPECT_THAT(r.alertas,
                ElementsAre("TAG:<det nItem=\"1\"><obsItem> ID:VA06/xCampo(Identificação "
                            "do Campo) - Nenhum valor informado."));
}

// Records what the writer hands the TXT form: group IDs and field values.
class SaidaTXTGravada final : public SaidaTXTDoGerador {
public:
    // Only groups with a non-empty ID are recorded, in the order the writer opens them.
    void Nivel(TGerador &, const std::string &ID) override {
        if (!ID.empty())
            niveis.push_back(ID);
    }
    void Campo(TGerador &, const std::string &Tag, const std::string &Conteudo) override {
        // Each field is recorded as Tag=Conteudo, with the value exactly as the writer passes it.
        campos.push_back(Tag + "=" + Conteudo);
    }
    std::vector<std::string> niveis;
    std::vector<std::string> campos;
};

TEST(NFeWriterObsItem, TxtFormReceivesTheNameUnescapedAndTheGroupIds) {
    TNFe nfe;
    PreencherNFe(nfe);
    // Deleting the second item leaves a single det.
    nfe.Det.Delete(1);
    TDetCollectionItem &det = nfe.Det[0];
    det.obsFisco.xCampo = "A&B";
    det.obsFisco.xTexto = "TEXTO";
    // CST 53 with no cEnq sets up the 999 default, which should also reach the TXT output.
    det.Imposto.IPI.CST = TpcnCstIpi::ipi53;
    det.pDevol = Currency(10);
    SaidaTXTGravada saida;
    TNFeW w(nfe);
    // saida is a local that is only pointed to, so it must outlive GerarXml.
    w.Gerador.SaidaTXT = &saida;
    w.GerarXml();
    EXPECT_THAT(w.Gerador.ArquivoFormatoXML, HasSubstr("<obsFisco xCampo=\"A&amp;B\">"));
    // The XML escapes the ampersand in xCampo, but the TXT output gets the raw A&B.
    EXPECT_THAT(saida.campos, ::testing::Contains("xCampo=A&B"));
    // The cEnq filled in during writing reaches the TXT output as 999.
    EXPECT_THAT(saida.campos, ::testing::Contains("cEnq=999"));
    // IsSupersetOf allows other IDs as well. The list covers the IPI, PIS, COFINS, impostoDevol
    // and obsItem groups of this item.
    EXPECT_THAT(saida.niveis, ::testing::IsSupersetOf({"O01", "O08", "Q01", "Q02", "S01", "S02",
                                                       "U50", "U60", "VA01", "VA05"}));
}

// ---------------------------------------------------------------- reform taxes

TEST(NFeWriterImposto, ReformTaxGroupsAreNotWritten) {
    const Resultado r = Escrever([](TNFe &, TDetCollectionItem &det) {
        // The IBSCBS and IS groups are filled with a CST and values.
        det.Imposto.IBSCBS.CST = TCSTIBSCBS::cst000;
        det.Imposto.IBSCBS.gIBSCBS.vBC = 100;
        det.Imposto.ISel.CSTIS = TCSTIS::cstis000;
        det.Imposto.ISel.vBCIS = 100;
        det.Imposto.ISel.vIS = 1;
    });
    // None of these groups appears in the output, and the result stays schema-valid with no
    // alerts.
    EXPECT_THAT(r.xml, Not(HasSubstr("IBSCBS")));
    EXPECT_THAT(r.xml, Not(HasSubstr("<IS>")));
    EXPECT_THAT(r.xml, Not(HasSubstr("<gIBSCBS>")));
    EXPECT_THAT(r.alertas, IsEmpty());
    EXPECT_THAT(r.errosEsquema, IsEmpty());
}

} // namespace
