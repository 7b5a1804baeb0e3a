// The goods side of an item: prod with its subgroups and the opening of
// imposto.

#include "serialization/writer/nfe_writer.h"
#include "support/serialization/nfe_writer_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace orvo;
using namespace orvo::testing;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

namespace {

// What one write produces: the full XML and the writer's alert list.
struct Escrito {
    std::string xml;
    std::vector<std::string> alertas;
};

// The clock is null by default. When assinar is true, the signature is filled and always written;
// the tests that run ErrosDeEsquema ask for this.
Escrito Escrever(TNFe &nfe, const Clock *relogio = nullptr, bool assinar = false) {
    TNFeW w(nfe);
    TTimeZoneConf conf;
    conf.SetModoDeteccao(TTimeZoneModoDeteccao::tzPCN);
    w.TimeZoneConf = conf;
    // The import test injects fixed clocks here to move the date the export registration is judged
    // against.
    w.Relogio = relogio;
    if (assinar) {
        PreencherAssinaturaFicticia(nfe);
        w.Opcoes.GerarTagAssinatura = TpcnTagAssinatura::taSempre;
    }
    w.GerarXml();
    return {w.Gerador.ArquivoFormatoXML, w.Gerador.ListaDeAlertas};
}

// Joins alerts one per line, for substring checks across all of them and for readable failure
// messages.
std::string Juntar(const std::vector<std::string> &linhas) {
    std::string texto;
    for (const auto &l : linhas)
        texto += l + "\n";
    return texto;
}

} // namespace

TEST(NFeWriterItens, BlankBarcodesBecomeSemGtinFrom400) {
    TNFe nfe;
    PreencherNFe(nfe);
    TProd &p = nfe.Det[1].Prod;
    // At 4.00, whitespace-only and empty barcodes are rewritten to SEM GTIN in the model itself,
    // which is why p is read back after writing.
    p.cEAN = "  ";
    p.cEANTrib = "";
    const Escrito e = Escrever(nfe);
    EXPECT_EQ(p.cEAN, "SEM GTIN");
    EXPECT_EQ(p.cEANTrib, "SEM GTIN");
    EXPECT_THAT(e.xml, HasSubstr("<cProd>002</cProd><cEAN>SEM GTIN</cEAN>"));
    EXPECT_THAT(e.alertas, IsEmpty());

    TNFe antigo;
    PreencherNFe(antigo);
    // At 3.10, the empty barcode stays empty in the model and is written as an empty element.
    antigo.infNFe.Versao = 3.10;
    antigo.Det[1].Prod.cEAN = "";
    const Escrito e310 = Escrever(antigo);
    EXPECT_EQ(antigo.Det[1].Prod.cEAN, "");
    EXPECT_THAT(e310.xml, HasSubstr("<cProd>002</cProd><cEAN/>"));
}

TEST(NFeWriterItens, WrongGtinIsFlaggedWithTheValidatorMessage) {
    TNFe nfe;
    PreencherNFe(nfe);
    nfe.Det[0].Prod.cEAN = "7891000315508";
    nfe.Det[0].Prod.cEANTrib = "7891000315508";
    const Escrito e = Escrever(nfe);
    // One alert per barcode field, cEAN first, and the value is still written as given.
    ASSERT_EQ(e.alertas.size(), 2u);
    EXPECT_THAT(e.alertas[0], HasSubstr(" ID:I03/cEAN(Código de Barra do Item) - "));
    EXPECT_THAT(e.alertas[1], HasSubstr(" ID:I12/cEANTrib(Código de Barra do Item Tributação) - "));
    EXPECT_THAT(e.xml, HasSubstr("<cEAN>7891000315508</cEAN>"));
}

TEST(NFeWriterItens, NcmMustHoldTwoOrEightDigits) {
    struct Caso {
        const char *ncm;
        int alertas;
    };
    // Two or eight digits pass and four digits raise one alert. An empty NCM raises two, the last
    // one being the invalid-content alert.
    const Caso casos[] = {{"84", 0}, {"84713012", 0}, {"8471", 1}, {"", 2}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.ncm);
        TNFe nfe;
        PreencherNFe(nfe);
        nfe.Det[0].Prod.NCM = c.ncm;
        const Escrito e = Escrever(nfe);
        // On failure, the joined alerts are printed to show which ones came up.
        EXPECT_EQ(static_cast<int>(e.alertas.size()), c.alertas) << Juntar(e.alertas);
        if (c.alertas > 0) {
            EXPECT_THAT(e.alertas.back(), HasSubstr("ID:I05/NCM(Código NCM) - Conteúdo inválido."));
        }
    }
}

TEST(NFeWriterItens, CestAndBenefitGroupsByVersion) {
    TNFe nfe;
    PreencherNFe(nfe);
    TProd &p = nfe.Det[1].Prod;
    // At 4.00 an empty CEST is left out. cBenef and gCred follow NCM directly, and the credit rate
    // gets four decimals.
    p.CEST = "";
    p.cBenef = "SP123456";
    auto &cred = p.CredPresumido.Add();
    cred.cCredPresumido = "SP000001";
    cred.pCredPresumido = 3.5;
    cred.vCredPresumido = 3.15;
    const Escrito e = Escrever(nfe, nullptr, true);
    EXPECT_THAT(e.xml, HasSubstr("<NCM>84713012</NCM><cBenef>SP123456</cBenef><gCred>"
                                 "<cCredPresumido>SP000001</cCredPresumido>"
                                 "<pCredPresumido>3.5000</pCredPresumido>"
                                 "<vCredPresumido>3.15</vCredPresumido></gCred><CFOP>"));
    EXPECT_THAT(e.xml, Not(HasSubstr("<indEscala>")));
    EXPECT_THAT(e.alertas, IsEmpty());
    EXPECT_THAT(ErrosDeEsquema(e.xml), IsEmpty());

    nfe.infNFe.Versao = 3.10;
    // At 3.10 the dotted CEST is written with its dots removed, between NCM and CFOP.
    p.CEST = "21.064.00";
    const Escrito e310 = Escrever(nfe);
    EXPECT_THAT(e310.xml, HasSubstr("<NCM>84713012</NCM><CEST>2106400</CEST><CFOP>"));
}

TEST(NFeWriterItens, ImportDeclarationsExportsAndTraceability) {
    TNFe nfe;
    PreencherNFe(nfe);
    TProd &p = nfe.Det[0].Prod;
    p.NVE.Add().NVE = "AA0001";
    auto &di = p.DI.Add();
    di.nDi = "2412345678";
    di.dDi = DataHora(2024, 2, 1);
    di.xLocDesemb = "SANTOS";
    di.UFDesemb = "SP";
    di.dDesemb = DataHora(2024, 2, 5);
    // Maritime transport: the expected XML carries vAFRMM as 0.00, although it is never set.
    di.tpViaTransp = TpcnTipoViaTransp::tvMaritima;
    di.tpIntermedio = TpcnTipoIntermedio::tiContaPropria;
    di.cExportador = "EXP01";
    auto &adi = di.adi.Add();
    adi.nAdicao = 1;
    // nSeqAdi is written as the nSeqAdic element, just as nDi becomes nDI.
    adi.nSeqAdi = 1;
    adi.cFabricante = "FAB01";
    auto &exp = p.detExport.Add();
    exp.nRE = "240000000001";
    exp.chNFe = "35240311222333000181550010000012341123456781";
    exp.qExport = Currency(2);
    p.xPed = "PED-1";
    p.nItemPed = "0001";
    // The same registration passes under this date and fails under the later clock below.
    FixedClock relogio(DataHora(2024, 3, 15));
    const Escrito e = Escrever(nfe, &relogio, true);

    // NVE sits between NCM and CFOP.
    EXPECT_THAT(e.xml, HasSubstr("<NCM>84713012</NCM><NVE>AA0001</NVE><CFOP>5102</CFOP>"));
    EXPECT_THAT(e.xml, HasSubstr("<indTot>1</indTot><DI><nDI>2412345678</nDI><dDI>2024-02-01</dDI>"
                                 "<xLocDesemb>SANTOS</xLocDesemb><UFDesemb>SP</UFDesemb>"
                                 "<dDesemb>2024-02-05</dDesemb><tpViaTransp>1</tpViaTransp>"
                                 "<vAFRMM>0.00</vAFRMM><tpIntermedio>1</tpIntermedio>"
                                 "<cExportador>EXP01</cExportador><adi><nAdicao>1</nAdicao>"
                                 "<nSeqAdic>1</nSeqAdic><cFabricante>FAB01</cFabricante></adi></DI>"
                                 "<detExport><exportInd><nRE>240000000001</nRE>"
                                 "<chNFe>35240311222333000181550010000012341123456781</chNFe>"
                                 "<qExport>2.0000</qExport></exportInd></detExport>"
                                 "<xPed>PED-1</xPed><nItemPed>0001</nItemPed></prod>"));
    EXPECT_THAT(e.alertas, IsEmpty());
    EXPECT_THAT(ErrosDeEsquema(e.xml), IsEmpty());

    // Another way of transport leaves a zero AFRMM out; the export
    // registration is judged by the injected clock.
    di.tpViaTransp = TpcnTipoViaTransp::tvRodoviaria;
    FixedClock outroAno(DataHora(2030, 1, 1));
    const Escrito e2 = Escrever(nfe, &outroAno);
    EXPECT_THAT(e2.xml, HasSubstr("<tpViaTransp>7</tpViaTransp><tpIntermedio>1</tpIntermedio>"));
    EXPECT_THAT(e2.alertas, ElementsAre(HasSubstr("ID:I53/nRE(Número do Registro de "
                                                  "Exportação) - Conteúdo inválido.")));
}

TEST(NFeWriterItens, ItemChecksRaiseTheirAlerts) {
    TNFe nfe;
    PreencherNFe(nfe);
    TProd &p = nfe.Det[0].Prod;
    p.NVE.Add().NVE = "123456";
    auto &di = p.DI.Add();
    di.UFDesemb = "XX";
    di.UFTerceiro = "YY";
    di.adi.Add().nDraw = "123";
    auto &exp = p.detExport.Add();
    exp.nDraw = "ABC";
    exp.chNFe = "35240311222333000181550010000012341123456780";
    p.nRECOPI = "12345678901234567890";
    // One document carries every malformed value. Each expected alert is looked for in the joined
    // text, so order and any extra alerts do not matter.
    const std::string alertas = Juntar(Escrever(nfe).alertas);
    for (const char *esperado : {
             "ID:I05a/NVE(Nomenclatura de Valor Aduaneiro e Estatística) - Conteúdo inválido.",
             "ID:I22/UFDesemb(Sigla da UF onde ocorreu o Desembaraço Aduaneiro) - Conteúdo "
             "inválido.",
             "ID:I23e/UFTerceiro(Sigla da UF) - Conteúdo inválido.",
             "ID:I29a/nDraw(Número do Drawback) - Conteúdo inválido.",
             "ID:I51/nDraw(Número do Drawback) - Conteúdo inválido.",
             "ID:I54/chNFe(Chave de acesso das NF-e referenciadas) - Conteúdo inválido.",
             "ID:L109/nRECOPI(Número do RECOPI) - Conteúdo inválido.",
         }) {
        EXPECT_THAT(alertas, HasSubstr(esperado));
    }
}

TEST(NFeWriterItens, RepeatedGroupsBeyondTheirLimitAreAllWritten) {
    TNFe nfe;
    PreencherNFe(nfe);
    TProd &p = nfe.Det[0].Prod;
    // Nine NVE exceed the limit of 8, and 101 DI exceed 100. All are still written, and each
    // overflowing group raises its own alert.
    for (int i = 0; i < 9; ++i)
        p.NVE.Add().NVE = "AA0001";
    for (int i = 0; i < 101; ++i) {
        auto &di = p.DI.Add();
        di.nDi = "1";
        di.xLocDesemb = "SANTOS";
        di.UFDesemb = "SP";
        di.cExportador = "E";
    }
    const Escrito e = Escrever(nfe);
    EXPECT_EQ(Contar(e.xml, "NVE"), 9);
    EXPECT_EQ(Contar(e.xml, "DI"), 101);
    const std::string alertas = Juntar(e.alertas);
    EXPECT_THAT(alertas, HasSubstr("ID:I05a/NVE(Numero do item) - Número de ocorrências maior "
                                   "que o máximo permitido - Máximo 8."));
    EXPECT_THAT(alertas, HasSubstr("ID:I18/DI(Numero do item) - Número de ocorrências maior que "
                                   "o máximo permitido - Máximo 100."));
}

TEST(NFeWriterItens, ServiceItemsHaveNoIcmsGroup) {
    TNFe nfe;
    PreencherNFe(nfe);
    // A service situation on the first item removes ICMS from that item only, leaving the second
    // item's single group.
    nfe.Det[0].Imposto.ISSQN.cSitTrib = TpcnISSQNcSitTrib::ISSQNcSitTribNORMAL;
    const std::string xml = Escrever(nfe).xml;
    EXPECT_EQ(Contar(Elemento(xml, "det"), "ICMS"), 0);
    EXPECT_EQ(Contar(xml, "ICMS"), 1); // the second item's

    TNFe lista;
    PreencherNFe(lista);
    // With only cListServ set, 3.0 still writes the item's ICMS00, while 3.10 does not.
    lista.Det[0].Imposto.ISSQN.cListServ = "14.01";
    lista.infNFe.Versao = 3.0;
    EXPECT_THAT(Escrever(lista).xml, HasSubstr("<imposto><ICMS><ICMS00>"));
    lista.infNFe.Versao = 3.10;
    EXPECT_THAT(Escrever(lista).xml, Not(HasSubstr("<imposto><ICMS><ICMS00>")));
}

TEST(NFeWriterItens, ApproximateTaxesAndAdditionalInformation) {
    TNFe nfe;
    PreencherNFe(nfe);
    // vTotTrib opens the imposto group, ahead of ICMS.
    nfe.Det[0].Imposto.vTotTrib = Currency(12.34);
    const Escrito e = Escrever(nfe);
    EXPECT_THAT(e.xml, HasSubstr("<imposto><vTotTrib>12.34</vTotTrib><ICMS>"));
    // Optional and empty: nothing.
    EXPECT_EQ(Contar(Elemento(e.xml, "det"), "infAdProd"), 0);
}
