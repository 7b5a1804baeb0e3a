// The specific-product groups inside prod: vehicles, medicines, weapons and
// fuel. Each case writes one item and checks the group, the alerts and, for
// layout 4.00, the schema.

#include "serialization/writer/nfe_writer.h"
#include "support/model/sample_invoice.h"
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

// An NF-e with the first item of PreencherNFe only, its product changed by
// `preencher`, written with a placeholder Signature.
Resultado Escrever(const std::function<void(TProd &)> &preencher, double versao = 4.0) {
    // Only the product of the item reaches `preencher`. The lambda holds `preencher` by reference,
    // so it is valid only while this call runs. Layout 4.00 is the default, and cases that pass no
    // second argument check the current form.
    return EscreverUmItem([&](TNFe &, TDetCollectionItem &det) { preencher(det.Prod); }, versao);
}

// Every group of the given tag, one after the other.
std::string Todos(const std::string &xml, const std::string &tag) {
    // The span runs from the first opening tag to the last closing tag, so repeated sibling groups
    // come back as one string. It also keeps anything written between them. Only a bare `<tag>`
    // matches, so a tag written with attributes is not found and the result is empty.
    const auto inicio = xml.find("<" + tag + ">");
    const auto fim = xml.rfind("</" + tag + ">");
    if (inicio == std::string::npos || fim == std::string::npos)
        return {};
    // The closing tag adds three characters to the name: for "arma", `</arma>` is 4 + 3 = 7. So
    // the length is fim + 7 − inicio, and the span ends just after the last `>`.
    return xml.substr(inicio, fim + tag.size() + 3 - inicio);
}

// ---------------------------------------------------------------- veicProd

TEST(NFeWriterVeicProd, NewVehicleAt400) {
    // FillVehicle fills every vehicle field, so the expected string fixes both the 4.00 tag names
    // (cilin, CMT) and the full field order.
    const Resultado r = Escrever([](TProd &p) { FillVehicle(p.veicProd); });
    EXPECT_EQ(Elemento(r.xml, "veicProd"),
              "<veicProd><tpOp>3</tpOp><chassi>9BWZZZ377VT004251</chassi><cCor>01</cCor>"
              "<xCor>PRATA</xCor><pot>150</pot><cilin>1600</cilin><pesoL>1100</pesoL>"
              "<pesoB>1250</pesoB><nSerie>SER123</nSerie><tpComb>16</tpComb>"
              "<nMotor>MOT987</nMotor><CMT>1800</CMT><dist>2600</dist><anoMod>2024</anoMod>"
              "<anoFab>2023</anoFab><tpPint>M</tpPint><tpVeic>6</tpVeic><espVeic>1</espVeic>"
              "<VIN>R</VIN><condVeic>3</condVeic><cMod>123456</cMod>"
              "<cCorDENATRAN>10</cCorDENATRAN><lota>5</lota><tpRest>4</tpRest></veicProd>");
    // The group must come directly after indTot inside prod, with nothing in between.
    EXPECT_THAT(r.xml, HasSubstr("</indTot><veicProd>"));
    EXPECT_THAT(r.alertas, IsEmpty());
    EXPECT_THAT(r.errosEsquema, IsEmpty());
}

// The same vehicle at layout 1.10 shows the older tag names and the fields that layout leaves out.
TEST(NFeWriterVeicProd, OlderTagsBelow200) {
    const Resultado r = Escrever(
        [](TProd &p) {
            FillVehicle(p.veicProd);
            // CMT is given zero-padded and comes back as `<CMKG>000001500</CMKG>`, so the writer
            // writes this text as it is and does not reformat it as a number.
            p.veicProd.CMT = "000001500";
        },
        1.10);
    // cilin comes out as CM3 and CMT as CMKG, while cCorDENATRAN, lota and tpRest are left out at
    // this layout.
    EXPECT_EQ(Elemento(r.xml, "veicProd"),
              "<veicProd><tpOp>3</tpOp><chassi>9BWZZZ377VT004251</chassi><cCor>01</cCor>"
              "<xCor>PRATA</xCor><pot>150</pot><CM3>1600</CM3><pesoL>1100</pesoL>"
              "<pesoB>1250</pesoB><nSerie>SER123</nSerie><tpComb>16</tpComb>"
              "<nMotor>MOT987</nMotor><CMKG>000001500</CMKG><dist>2600</dist>"
              "<anoMod>2024</anoMod><anoFab>2023</anoFab><tpPint>M</tpPint><tpVeic>6</tpVeic>"
              "<espVeic>1</espVeic><VIN>R</VIN><condVeic>3</condVeic><cMod>123456</cMod>"
              "</veicProd>");
}

TEST(NFeWriterVeicProd, BlankChassisWritesNothing) {
    const Resultado r = Escrever([](TProd &p) {
        FillVehicle(p.veicProd);
        // A chassis of spaces and a tab counts as blank. That alone drops the whole group, even
        // though every other vehicle field is filled.
        p.veicProd.chassi = " \t ";
    });
    EXPECT_THAT(r.xml, Not(HasSubstr("veicProd")));
    EXPECT_THAT(r.alertas, IsEmpty());
}

TEST(NFeWriterVeicProd, RequiredTextsAreWrittenEmpty) {
    // Only the chassis is set, and that is enough to make the writer emit the group.
    const Resultado r = Escrever([](TProd &p) { p.veicProd.chassi = "9BWZZZ377VT004251"; });
    const std::string veic = Elemento(r.xml, "veicProd");
    // The required text fields are written as empty elements instead of being left out.
    EXPECT_THAT(veic, HasSubstr("<cCor/><xCor/><pot/><cilin/><pesoL/><pesoB/>"));
    // Contains is used because each of the other empty required fields may raise an alert of its
    // own; only the one for cCor is pinned.
    EXPECT_THAT(r.alertas, ::testing::Contains("TAG:<det nItem=\"1\"><prod><veicProd> "
                                               "ID:J04/cCor(Cor do Veículo) - Nenhum valor "
                                               "informado."));
}

// ---------------------------------------------------------------- med

TEST(NFeWriterMed, FieldsByVersion) {
    // One set of values serves both layouts, and each layout picks a different subset of the
    // fields.
    const auto preencher = [](TProd &p) {
        auto &m = p.med.Add();
        m.cProdANVISA = "1234567890123";
        m.xMotivoIsencao = "REGISTRO DISPENSADO";
        m.nLote = "L1";
        m.qLote = Currency(10);
        m.dFab = DataHora(2024, 1, 10);
        m.dVal = DataHora(2026, 1, 10);
        m.vPMC = Currency(25.9);
    };
    const Resultado r400 = Escrever(preencher);
    // At 4.00 the batch fields (nLote, qLote, dFab, dVal) are dropped. vPMC 25.9 is written with
    // two decimals as 25.90.
    EXPECT_EQ(Elemento(r400.xml, "med"),
              "<med><cProdANVISA>1234567890123</cProdANVISA>"
              "<xMotivoIsencao>REGISTRO DISPENSADO</xMotivoIsencao><vPMC>25.90</vPMC></med>");
    EXPECT_THAT(r400.alertas, IsEmpty());
    EXPECT_THAT(r400.errosEsquema, IsEmpty());

    const Resultado r310 = Escrever(preencher, 3.10);
    // At 3.10 the ANVISA code and the exemption reason are dropped instead. qLote gets three
    // decimals (10.000), and the dates are written as yyyy-mm-dd.
    EXPECT_EQ(Elemento(r310.xml, "med"),
              "<med><nLote>L1</nLote><qLote>10.000</qLote><dFab>2024-01-10</dFab>"
              "<dVal>2026-01-10</dVal><vPMC>25.90</vPMC></med>");
    EXPECT_THAT(r310.alertas, IsEmpty());
}

TEST(NFeWriterMed, AnvisaCodeOfSixCharactersMustBeIsento) {
    struct Caso {
        const char *codigo;
        std::vector<std::string> alertas;
        // This flag is compared with `errosEsquema.empty()`, so true means no schema errors.
        bool valido; // against the schema
    };
    // "ISENTO" and an 11-digit code pass with no alert. A six-digit code gets the K01a alert and
    // fails the schema. A seven-digit code fails the schema but raises no alert, so the writer's
    // check covers only the six-character case.
    const Caso casos[] = {
        {"ISENTO", {}, true},
        {"123456",
         {"TAG:<det nItem=\"1\"><prod><med> ID:K01a/cProdANVISA(Código de Produto da ANVISA) - "
          "Valor inválido.."},
         false},
        {"1234567", {}, false},
        {"12345678901", {}, true},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.codigo);
        const Resultado r = Escrever([&](TProd &p) {
            auto &m = p.med.Add();
            m.cProdANVISA = c.codigo;
            m.vPMC = Currency(10);
        });
        // The code is written unchanged in every case, including the one that raises an alert.
        EXPECT_THAT(Elemento(r.xml, "med"),
                    HasSubstr(std::string("<cProdANVISA>") + c.codigo + "</cProdANVISA>"));
        EXPECT_EQ(r.alertas, c.alertas);
        EXPECT_EQ(r.errosEsquema.empty(), c.valido);
    }
}

TEST(NFeWriterMed, OccurrenceLimitIsOneFrom400And500Below) {
    // Two groups are one too many at 4.00, where the limit is 1.
    const auto dois = [](TProd &p) {
        for (const char *codigo : {"12345678901", "10987654321"}) {
            auto &m = p.med.Add();
            m.cProdANVISA = codigo;
            m.vPMC = Currency(10);
        }
    };
    const Resultado r = Escrever(dois);
    EXPECT_EQ(Todos(r.xml, "med"),
              "<med><cProdANVISA>12345678901</cProdANVISA><vPMC>10.00</vPMC></med>"
              "<med><cProdANVISA>10987654321</cProdANVISA><vPMC>10.00</vPMC></med>");
    EXPECT_THAT(r.alertas,
                ElementsAre("TAG:<det nItem=\"1\"><prod> ID:K01/med(Numero do item) - Número de "
                            "ocorrências maior que o máximo permitido - Máximo 1."));

    // At 3.10 the limit is 500, so 501 batch-form groups go one over it.
    const Resultado r310 = Escrever(
        [](TProd &p) {
            for (int n = 0; n < 501; ++n) {
                auto &m = p.med.Add();
                m.nLote = "L" + std::to_string(n);
                m.qLote = Currency(1);
                m.dFab = DataHora(2024, 1, 10);
                m.dVal = DataHora(2026, 1, 10);
            }
        },
        3.10);
    // All 501 groups appear in the output; the writer does not cut the list at the limit.
    EXPECT_EQ(Contar(r310.xml, "med"), 501);
    EXPECT_THAT(r310.alertas,
                ElementsAre("TAG:<det nItem=\"1\"><prod> ID:K01/med(Numero do item) - Número de "
                            "ocorrências maior que o máximo permitido - Máximo 500."));
}

// ---------------------------------------------------------------- arma

TEST(NFeWriterArma, WeaponsAndTheirLimit) {
    const Resultado r = Escrever([](TProd &p) {
        auto &a = p.arma.Add();
        // taUsoPermitido is written as 0 and taUsoRestrito as 1.
        a.tpArma = TpcnTipoArma::taUsoPermitido;
        a.nSerie = "A123";
        a.nCano = "C456";
        // The description has an ampersand and an accented letter, to test how the text is
        // escaped.
        a.descr = "PISTOLA CALIBRE .380 & ACESSÓRIOS";
        auto &b = p.arma.Add();
        b.tpArma = TpcnTipoArma::taUsoRestrito;
        b.nSerie = "B1";
        b.nCano = "C2";
        b.descr = "FUZIL";
    });
    // The ampersand becomes `&amp;` and "Ó" comes out as a plain "O", so this field loses its
    // accents.
    EXPECT_EQ(Todos(r.xml, "arma"),
              "<arma><tpArma>0</tpArma><nSerie>A123</nSerie><nCano>C456</nCano>"
              "<descr>PISTOLA CALIBRE .380 &amp; ACESSORIOS</descr></arma>"
              "<arma><tpArma>1</tpArma><nSerie>B1</nSerie><nCano>C2</nCano>"
              "<descr>FUZIL</descr></arma>");
    EXPECT_THAT(r.alertas, IsEmpty());
    EXPECT_THAT(r.errosEsquema, IsEmpty());

    // At 4.00 the weapon limit is 500, while the med limit at 4.00 is 1. Here tpArma is left at
    // its default value.
    const Resultado muitas = Escrever([](TProd &p) {
        for (int n = 0; n < 501; ++n) {
            auto &a = p.arma.Add();
            a.nSerie = "S" + std::to_string(n);
            a.nCano = "C";
            a.descr = "ARMA";
        }
    });
    EXPECT_EQ(Contar(muitas.xml, "arma"), 501);
    EXPECT_THAT(muitas.alertas,
                ElementsAre("TAG:<det nItem=\"1\"><prod> ID:L01/arma(Numero do item) - Número de "
                            "ocorrências maior que o máximo permitido - Máximo 500."));
}

// ---------------------------------------------------------------- comb

// Diesel with every group of the current form, plus older values that the
// current form leaves out.
void Diesel(TComb &c) {
    // Diesel fills the groups of the current form and also pMixGN, ICMS, ICMSInter and ICMSCons.
    // Those last ones appear only in the older forms.
    c.cProdANP = 820101034;
    c.pMixGN = Currency(5);
    c.descANP = "OLEO DIESEL B S10 - COMUM";
    c.CODIF = "123456";
    c.qTemp = Currency(100.5);
    c.UFcons = "SP";
    c.CIDE.qBCProd = Currency(100);
    c.CIDE.vAliqProd = Currency(0.05);
    c.CIDE.vCIDE = Currency(5);
    c.encerrante.nBico = 3;
    c.encerrante.nBomba = 1;
    c.encerrante.nTanque = 2;
    c.encerrante.vEncIni = Currency(1000);
    c.encerrante.vEncFin = Currency(1100.5);
    c.pBio = Currency(12);
    // Diesel adds exactly one origin, so a case that adds 30 more ends up with 31.
    auto &o = c.origComb.Add();
    o.indImport = TindImport::iiImportado;
    o.cUFOrig = 35;
    o.pOrig = Currency(100);
    c.ICMS.vBCICMS = Currency(500);
    c.ICMS.vICMS = Currency(60);
    c.ICMSInter.vBCICMSSTDest = Currency(10);
    c.ICMSCons.vICMSSTCons = Currency(1);
    c.ICMSCons.UFcons = "RJ";
}

TEST(NFeWriterComb, CurrentFormAt400) {
    // At 4.00, pMixGN and the three ICMS groups are left out. The model field UFcons is written
    // under the tag UFCons. qTemp and pBio get four decimals, the meter readings three and vCIDE
    // two.
    const Resultado r = Escrever([](TProd &p) { Diesel(p.comb); });
    EXPECT_EQ(Elemento(r.xml, "comb"),
              "<comb><cProdANP>820101034</cProdANP><descANP>OLEO DIESEL B S10 - COMUM</descANP>"
              "<CODIF>123456</CODIF><qTemp>100.5000</qTemp><UFCons>SP</UFCons>"
              "<CIDE><qBCProd>100.0000</qBCProd><vAliqProd>0.0500</vAliqProd>"
              "<vCIDE>5.00</vCIDE></CIDE>"
              "<encerrante><nBico>3</nBico><nBomba>1</nBomba><nTanque>2</nTanque>"
              "<vEncIni>1000.000</vEncIni><vEncFin>1100.500</vEncFin></encerrante>"
              "<pBio>12.0000</pBio>"
              "<origComb><indImport>1</indImport><cUFOrig>35</cUFOrig><pOrig>100.0000</pOrig>"
              "</origComb></comb>");
    EXPECT_THAT(r.alertas, IsEmpty());
    EXPECT_THAT(r.errosEsquema, IsEmpty());
}

TEST(NFeWriterComb, LiquefiedPetroleumGasPercentages) {
    const Resultado r = Escrever([](TProd &p) {
        TComb &c = p.comb;
        // An LPG product code turns on the blend fields pGLP, pGNn, pGNi and vPart.
        c.cProdANP = 210203001;
        c.descANP = "GLP";
        c.pGLP = Currency(100);
        c.pGNn = Currency(40.5);
        c.vPart = Currency(2.5);
        c.UFcons = "SP";
    });
    // pGNi is never set but is still written as 0.0000. pGLP gets two decimals and pGNn four.
    EXPECT_EQ(Elemento(r.xml, "comb"),
              "<comb><cProdANP>210203001</cProdANP><descANP>GLP</descANP><pGLP>100.00</pGLP>"
              "<pGNn>40.5000</pGNn><pGNi>0.0000</pGNi><vPart>2.50</vPart><UFCons>SP</UFCons>"
              "</comb>");
    EXPECT_THAT(r.alertas, IsEmpty());
    EXPECT_THAT(r.errosEsquema, IsEmpty());

    // Other products carry no blend percentages.
    const Resultado outro = Escrever([](TProd &p) {
        TComb &c = p.comb;
        c.cProdANP = 320102001;
        c.descANP = "GASOLINA C COMUM";
        c.pGLP = Currency(100);
        c.vPart = Currency(2.5);
        c.UFcons = "SP";
    });
    // The gasoline code drops pGLP and vPart even though both are set, so the product code decides
    // whether the blend fields are written.
    EXPECT_EQ(Elemento(outro.xml, "comb"),
              "<comb><cProdANP>320102001</cProdANP><descANP>GASOLINA C COMUM</descANP>"
              "<UFCons>SP</UFCons></comb>");
}

TEST(NFeWriterComb, NoProductCodeNoGroup) {
    const Resultado r = Escrever([](TProd &p) {
        Diesel(p.comb);
        // A product code of zero drops the whole group and raises no alert, even with every other
        // field filled.
        p.comb.cProdANP = 0;
    });
    EXPECT_THAT(r.xml, Not(HasSubstr("<comb>")));
    EXPECT_THAT(r.alertas, IsEmpty());
}

TEST(NFeWriterComb, InvalidStateAndTooManyOrigins) {
    const Resultado r = Escrever([](TProd &p) {
        Diesel(p.comb);
        // "XX" is not a known state code. It raises the L120 alert but is still written.
        p.comb.UFcons = "XX";
        for (int n = 0; n < 30; ++n) {
            auto &o = p.comb.origComb.Add();
            o.cUFOrig = 35;
            o.pOrig = Currency(1);
        }
    });
    // Diesel's one origin plus the 30 added here gives 31, one over the limit of 30. All 31 are
    // written.
    EXPECT_EQ(Contar(r.xml, "origComb"), 31);
    // The state alert comes before the origin alert, which follows the order of the fields in the
    // group.
    EXPECT_THAT(r.alertas,
                ElementsAre("TAG:<det nItem=\"1\"><prod><comb> ID:L120/UFcons(Sigla da UF de "
                            "consumo) - Conteúdo inválido.",
                            "TAG:<det nItem=\"1\"><prod><comb> ID:LA18/origComb(Numero do item) - "
                            "Número de ocorrências maior que o máximo permitido - Máximo 30."));
}

TEST(NFeWriterComb, OlderFormBelow200WhenOlderValuesAreSet) {
    const auto preencher = [](TProd &p) {
        Diesel(p.comb);
        // CODIF and qTemp are values of the current form. Clearing them leaves only the older
        // values (pMixGN and the ICMS groups) set, and those choose the older form below 2.00.
        p.comb.CODIF.clear();
        p.comb.qTemp = Currency(0);
    };
    // The older form has pMixGN, CIDE and the three ICMS groups. It has no descANP, no comb-level
    // UFCons, no encerrante, no pBio and no origComb. The UFCons inside ICMSCons takes its own
    // value, RJ.
    EXPECT_EQ(Elemento(Escrever(preencher, 1.10).xml, "comb"),
              "<comb><cProdANP>820101034</cProdANP><pMixGN>5.0000</pMixGN>"
              "<CIDE><qBCProd>100.0000</qBCProd><vAliqProd>0.0500</vAliqProd>"
              "<vCIDE>5.00</vCIDE></CIDE>"
              "<ICMSComb><vBCICMS>500.00</vBCICMS><vICMS>60.00</vICMS>"
              "<vBCICMSST>0.00</vBCICMSST><vICMSST>0.00</vICMSST></ICMSComb>"
              "<ICMSInter><vBCICMSSTDest>10.00</vBCICMSSTDest><vICMSSTDest>0.00</vICMSSTDest>"
              "</ICMSInter>"
              "<ICMSCons><vBCICMSSTCons>0.00</vBCICMSSTCons><vICMSSTCons>1.00</vICMSSTCons>"
              "<UFCons>RJ</UFCons></ICMSCons></comb>");

    // Only the ICMS of the operation set: ICMSComb always, the other two
    // only with values (ICMSCons also with a state).
    const std::string soICMS = Elemento(Escrever(
                                            [](TProd &p) {
                                                // Only vICMS is set, so ICMSInter and ICMSCons have
                                                // nothing to write and are left out.
                                                p.comb.cProdANP = 820101034;
                                                p.comb.ICMS.vICMS = Currency(60);
                                            },
                                            1.10)
                                            .xml,
                                        "comb");
    // ICMSComb still writes all four of its values, with zero for each one that was not set.
    EXPECT_EQ(soICMS, "<comb><cProdANP>820101034</cProdANP><ICMSComb><vBCICMS>0.00</vBCICMS>"
                      "<vICMS>60.00</vICMS><vBCICMSST>0.00</vBCICMSST><vICMSST>0.00</vICMSST>"
                      "</ICMSComb></comb>");

    // From 2.00 the same values give the current form; pMixGN stays until 4.00.
    EXPECT_EQ(Elemento(Escrever(preencher, 3.10).xml, "comb"),
              "<comb><cProdANP>820101034</cProdANP><pMixGN>5.0000</pMixGN><UFCons>SP</UFCons>"
              "<CIDE><qBCProd>100.0000</qBCProd><vAliqProd>0.0500</vAliqProd>"
              "<vCIDE>5.00</vCIDE></CIDE>"
              "<encerrante><nBico>3</nBico><nBomba>1</nBomba><nTanque>2</nTanque>"
              "<vEncIni>1000.000</vEncIni><vEncFin>1100.500</vEncFin></encerrante>"
              "<pBio>12.0000</pBio>"
              "<origComb><indImport>1</indImport><cUFOrig>35</cUFOrig><pOrig>100.0000</pOrig>"
              "</origComb></comb>");

    // Below 2.00 without older values: the current form.
    EXPECT_EQ(Elemento(Escrever(
                           [](TProd &p) {
                               // With descANP empty, only the code and UFCons appear.
                               p.comb.cProdANP = 820101034;
                               p.comb.UFcons = "SP";
                           },
                           1.10)
                           .xml,
                       "comb"),
              "<comb><cProdANP>820101034</cProdANP><UFCons>SP</UFCons></comb>");
}

// Each subgroup is emptied in a different way. CIDE is reset to its defaults, encerrante gets only
// nBico set to zero, origComb is cleared and pBio is set to zero.
TEST(NFeWriterComb, EmptySubgroupsAreLeftOut) {
    const Resultado r = Escrever([](TProd &p) {
        Diesel(p.comb);
        p.comb.CIDE = TCIDE();
        p.comb.encerrante.nBico = 0;
        p.comb.origComb.Clear();
        p.comb.pBio = Currency(0);
    });
    // encerrante disappears even though its pump, tank and meter values are still set, so a zero
    // nBico alone drops the subgroup.
    EXPECT_EQ(Elemento(r.xml, "comb"),
              "<comb><cProdANP>820101034</cProdANP><descANP>OLEO DIESEL B S10 - COMUM</descANP>"
              "<CODIF>123456</CODIF><qTemp>100.5000</qTemp><UFCons>SP</UFCons></comb>");
    // The schema accepts the group without these subgroups.
    EXPECT_THAT(r.errosEsquema, IsEmpty());
}

} // namespace
