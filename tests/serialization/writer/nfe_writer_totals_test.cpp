// Totals, transport, billing, payment and the closing groups.

#include "serialization/writer/nfe_writer.h"
#include "support/serialization/nfe_writer_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace orvo;
using namespace orvo::testing;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

namespace {

// Holds what one writer run produced, so a test can check the XML and the alerts from the same
// run.
struct Escrito {
    std::string xml;
    std::vector<std::string> alertas;
};

// Builds a fresh writer over nfe with a fixed time-zone detection mode and returns its XML and
// alert list after one GerarXml call. fatObrigatoria drives Opcoes.CamposFatObrigatorios. When
// assinar is set, the fictitious signature is filled into the caller's nfe, not a copy, so it
// stays on that object for later calls. The signature tag is then forced with taSempre.
Escrito Escrever(TNFe &nfe, bool fatObrigatoria = true, bool assinar = false) {
    TNFeW w(nfe);
    TTimeZoneConf conf;
    conf.SetModoDeteccao(TTimeZoneModoDeteccao::tzPCN);
    w.TimeZoneConf = conf;
    w.Opcoes.CamposFatObrigatorios = fatObrigatoria;
    if (assinar) {
        PreencherAssinaturaFicticia(nfe);
        w.Opcoes.GerarTagAssinatura = TpcnTagAssinatura::taSempre;
    }
    w.GerarXml();
    return {w.Gerador.ArquivoFormatoXML, w.Gerador.ListaDeAlertas};
}

// Prefix of the "too many occurrences" alert. Tests append the limit and a period, e.g. kMaximo +
// "5." for trailers.
const char *kMaximo = "Número de ocorrências maior que o máximo permitido - Máximo ";

} // namespace

// Shows which ICMSTot fields each layout version writes, and in what order.
TEST(NFeWriterTotais, IcmsTotalsByVersion) {
    TNFe nfe;
    PreencherNFCe(nfe);
    // Resets the totals so every value is zero and only the fields set below change the output.
    nfe.Total = TTotal();
    nfe.Total.ICMSTot.vICMSUFDest = Currency(1);
    // At 3.0, vICMSUFDest is 1 but absent from the expected output, as are vICMSDeson and the FCP
    // fields. At 3.10 it appears right after vICMSDeson.
    nfe.infNFe.Versao = 3.0;
    EXPECT_EQ(Elemento(Escrever(nfe).xml, "total"),
              "<total><ICMSTot><vBC>0.00</vBC><vICMS>0.00</vICMS><vBCST>0.00</vBCST>"
              "<vST>0.00</vST><vProd>0.00</vProd><vFrete>0.00</vFrete><vSeg>0.00</vSeg>"
              "<vDesc>0.00</vDesc><vII>0.00</vII><vIPI>0.00</vIPI><vPIS>0.00</vPIS>"
              "<vCOFINS>0.00</vCOFINS><vOutro>0.00</vOutro><vNF>0.00</vNF></ICMSTot></total>");
    nfe.infNFe.Versao = 3.10;
    EXPECT_THAT(Elemento(Escrever(nfe).xml, "total"),
                HasSubstr("<vICMS>0.00</vICMS><vICMSDeson>0.00</vICMSDeson>"
                          "<vICMSUFDest>1.00</vICMSUFDest><vBCST>0.00</vBCST>"));
    nfe.infNFe.Versao = 4.0;
    // Totals are written with two decimals, so 12.345 is expected as 12.35.
    nfe.Total.ICMSTot.qBCMono = Currency(12.345);
    nfe.Total.ICMSTot.vTotTrib = Currency(3.5);
    EXPECT_THAT(Elemento(Escrever(nfe).xml, "total"),
                HasSubstr("<vICMSUFDest>1.00</vICMSUFDest><vFCP>0.00</vFCP><vBCST>0.00</vBCST>"
                          "<vST>0.00</vST><vFCPST>0.00</vFCPST><vFCPSTRet>0.00</vFCPSTRet>"
                          "<qBCMono>12.35</qBCMono><vProd>0.00</vProd>"));
    // A second look at the 4.0 output: vIPIDevol follows vIPI, and vTotTrib (3.5 written as 3.50)
    // is the last field of ICMSTot.
    EXPECT_THAT(Elemento(Escrever(nfe).xml, "total"),
                HasSubstr("<vIPI>0.00</vIPI><vIPIDevol>0.00</vIPIDevol><vPIS>0.00</vPIS>"
                          "<vCOFINS>0.00</vCOFINS><vOutro>0.00</vOutro><vNF>0.00</vNF>"
                          "<vTotTrib>3.50</vTotTrib></ICMSTot></total>"));
}

// ISSQNtot is skipped while vServ is zero, even with a deduction set. Once vServ is nonzero, an
// empty dCompet is still written as an empty element and raises an alert.
TEST(NFeWriterTotais, ServiceTotalsAndRetentions) {
    TNFe nfe;
    PreencherNFe(nfe);
    nfe.Total.ISSQNtot.vDeducao = Currency(5);
    EXPECT_EQ(Contar(Escrever(nfe).xml, "ISSQNtot"), 0);

    nfe.Total.ISSQNtot.vServ = Currency(50);
    // RTISSMEI is expected to be written as cRegTrib 5.
    nfe.Total.ISSQNtot.cRegTrib = TpcnRegTribISSQN::RTISSMEI;
    Escrito e = Escrever(nfe);
    EXPECT_EQ(Elemento(e.xml, "ISSQNtot"),
              "<ISSQNtot><vServ>50.00</vServ><dCompet/><vDeducao>5.00</vDeducao>"
              "<cRegTrib>5</cRegTrib></ISSQNtot>");
    EXPECT_THAT(e.alertas, ElementsAre(HasSubstr("ID:W22a/dCompet(Data da Prestação do Serviço) "
                                                 "- Nenhum valor informado.")));

    nfe.Total.ISSQNtot.dCompet = DataHora(2024, 3, 15);
    // With RTISSNenhum, cRegTrib is left out, so the group ends right after vDeducao. A retTrib
    // with only vRetPIS set writes just that field.
    nfe.Total.ISSQNtot.cRegTrib = TpcnRegTribISSQN::RTISSNenhum;
    nfe.Total.retTrib.vRetPIS = Currency(0.65);
    // Signed output must also pass schema validation, with no alerts.
    e = Escrever(nfe, true, true);
    EXPECT_THAT(e.xml, HasSubstr("<dCompet>2024-03-15</dCompet><vDeducao>5.00</vDeducao>"
                                 "</ISSQNtot><retTrib><vRetPIS>0.65</vRetPIS></retTrib></total>"));
    EXPECT_THAT(e.alertas, IsEmpty());
    EXPECT_THAT(ErrosDeEsquema(e.xml), IsEmpty());
}

// The transporter group writes only the fields that are filled. The withheld-transport group
// writes all its values, including zeros.
TEST(NFeWriterTotais, TransportGroups) {
    TNFe nfe;
    PreencherNFe(nfe);
    nfe.Transp = TTransp();
    nfe.Transp.Transporta.xNome = "SO O NOME";
    EXPECT_EQ(Elemento(Escrever(nfe).xml, "transporta"),
              "<transporta><xNome>SO O NOME</xNome></transporta>");

    // Punctuation is stripped from the IE: "12.345.678-9" becomes 123456789.
    nfe.Transp.Transporta.IE = "12.345.678-9";
    EXPECT_THAT(Elemento(Escrever(nfe).xml, "transporta"), HasSubstr("<IE>123456789</IE>"));

    nfe.Transp = TTransp();
    // The CFOP loses its dot ("5.353" becomes 5353). An unset cMunFG is written as 0 and raises
    // two alerts, one for being too short and one for invalid content.
    nfe.Transp.retTransp.CFOP = "5.353";
    const Escrito e = Escrever(nfe);
    EXPECT_EQ(Elemento(e.xml, "retTransp"),
              "<retTransp><vServ>0.00</vServ><vBCRet>0.00</vBCRet><pICMSRet>0.00</pICMSRet>"
              "<vICMSRet>0.00</vICMSRet><CFOP>5353</CFOP><cMunFG>0</cMunFG></retTransp>");
    EXPECT_THAT(e.alertas,
                ElementsAre(HasSubstr("ID:X17/cMunFG(Código do Município FG) - Tamanho menor que "
                                      "o mínimo permitido [0]."),
                            HasSubstr("ID:X17/cMunFG(Código do Município FG) - Conteúdo "
                                      "inválido.")));

    nfe.Transp = TTransp();
    // Six trailers exceed the limit of five, yet all six are written. The fifth index gets the
    // invalid UF "ZZ", and its alert comes after the count alert.
    for (int i = 0; i < 6; ++i) {
        auto &r = nfe.Transp.Reboque.Add();
        r.placa = "XYZ9876";
        r.UF = i == 5 ? "ZZ" : "PR";
    }
    nfe.Transp.vagao = "V1";
    const Escrito r = Escrever(nfe);
    EXPECT_EQ(Contar(r.xml, "reboque"), 6);
    // vagao is written after the trailers, just before transp closes.
    EXPECT_THAT(r.xml, HasSubstr("<UF>ZZ</UF></reboque><vagao>V1</vagao></transp>"));
    EXPECT_THAT(r.alertas,
                ElementsAre("TAG:<transp> ID:X22/reboque(Reboque) - " + std::string(kMaximo) + "5.",
                            HasSubstr("ID:X24/UF(Sigla da UF) - Conteúdo inválido.")));
}

// An empty fat is omitted. A fat with a value writes nFat, vDesc and vLiq only when they are
// required and the version is 4.0. The duplicate limit is 120.
TEST(NFeWriterTotais, BillingGroups) {
    TNFe nfe;
    PreencherNFe(nfe);
    // Only the fat is reset, so the duplicates filled by PreencherNFe remain and cobr starts
    // directly with dup.
    nfe.Cobr.Fat = TFat();
    EXPECT_THAT(Elemento(Escrever(nfe).xml, "cobr"), HasSubstr("<cobr><dup><nDup>001</nDup>"));

    nfe.Cobr = TCobr();
    nfe.Cobr.Fat.vOrig = Currency(10);
    // With the fat fields required, the empty nFat becomes an empty element and raises the Y03
    // alert. vDesc and vLiq are written as zero.
    Escrito e = Escrever(nfe);
    EXPECT_EQ(Elemento(e.xml, "cobr"), "<cobr><fat><nFat/><vOrig>10.00</vOrig><vDesc>0.00</vDesc>"
                                       "<vLiq>0.00</vLiq></fat></cobr>");
    EXPECT_THAT(e.alertas, ElementsAre(HasSubstr("ID:Y03/nFat(Número da fatura) - Nenhum valor "
                                                 "informado.")));
    // Without the requirement, only vOrig is written. Version 3.10 gives the same result even when
    // the fields are required.
    EXPECT_EQ(Elemento(Escrever(nfe, false).xml, "cobr"),
              "<cobr><fat><vOrig>10.00</vOrig></fat></cobr>");
    nfe.infNFe.Versao = 3.10;
    EXPECT_EQ(Elemento(Escrever(nfe).xml, "cobr"), "<cobr><fat><vOrig>10.00</vOrig></fat></cobr>");

    nfe.infNFe.Versao = 4.0;
    nfe.Cobr = TCobr();
    // 121 duplicates are all written, one over the limit, which produces a single count alert
    // ending in "120.".
    for (int i = 0; i < 121; ++i) {
        auto &d = nfe.Cobr.Dup.Add();
        d.nDup = std::to_string(i + 1);
        d.dVenc = DataHora(2024, 4, 1);
        d.vDup = Currency(1);
    }
    e = Escrever(nfe);
    EXPECT_EQ(Contar(e.xml, "dup"), 121);
    EXPECT_THAT(e.alertas, ElementsAre("TAG:<cobr> ID:Y07/dup(Numero do item) - " +
                                       std::string(kMaximo) + "120."));
}

// Payments follow two layouts. At 3.10 each payment is its own pag element, with card data inline.
// At 4.0 payments are detPag entries inside one pag.
TEST(NFeWriterTotais, PaymentsByVersion) {
    TNFe nfce;
    PreencherNFCe(nfce);
    nfce.infNFe.Versao = 3.10;
    // Expects the NFC-e fixture's two payments, cash and card, with the card's tpIntegra and
    // tBand.
    EXPECT_THAT(Escrever(nfce).xml,
                HasSubstr("</transp><pag><tPag>01</tPag><vPag>10.00</vPag></pag><pag>"
                          "<tPag>03</tPag><vPag>10.00</vPag><card><tpIntegra>2</tpIntegra>"
                          "<tBand>01</tBand></card></pag></infNFe>"));

    TNFe nfe;
    PreencherNFe(nfe);
    // An empty payment list on 4.0 still writes an empty pag between cobr and infAdic.
    nfe.pag.Clear();
    EXPECT_THAT(Escrever(nfe).xml, HasSubstr("</cobr><pag></pag><infAdic>"));

    // A debit card (tPag 04) with integrated processing writes tpIntegra 1. Setting CNPJPag
    // without UFPag writes an empty UFPag and raises an alert.
    auto &p = nfe.pag.Add();
    p.tPag = TpcnFormaPagamento::fpCartaoDebito;
    p.vPag = Currency(190);
    p.tpIntegra = TtpIntegra::tiPagIntegrado;
    p.CNPJ = "11222333000181";
    p.cAut = "AUT123";
    p.CNPJPag = "11222333000181";
    Escrito e = Escrever(nfe);
    EXPECT_EQ(Elemento(e.xml, "pag"),
              "<pag><detPag><tPag>04</tPag><vPag>190.00</vPag><CNPJPag>11222333000181</CNPJPag>"
              "<UFPag/><card><tpIntegra>1</tpIntegra><CNPJ>11222333000181</CNPJ>"
              "<cAut>AUT123</cAut></card></detPag></pag>");
    EXPECT_THAT(e.alertas, ElementsAre(HasSubstr("/UFPag(UF do CNPJ do estabelecimento onde o "
                                                 "pagamento foi processado/transacionado/"
                                                 "recebido) - Nenhum valor informado.")));

    // Filling UFPag clears that alert, so the only remaining alert is the count alert for 101
    // entries against a maximum of 100.
    p.UFPag = "SP";
    for (int i = 0; i < 100; ++i) {
        auto &outro = nfe.pag.Add();
        outro.tPag = TpcnFormaPagamento::fpDinheiro;
        outro.vPag = Currency(1);
    }
    e = Escrever(nfe);
    EXPECT_EQ(Contar(e.xml, "detPag"), 101);
    EXPECT_THAT(e.alertas,
                ElementsAre(HasSubstr("ID:YA01/pag() - " + std::string(kMaximo) + "100.")));
}

// infAdic is skipped when infCpl holds only spaces. procRef writes tpAto after indProc only once
// tpAto is set.
TEST(NFeWriterTotais, AdditionalInformation) {
    TNFe nfe;
    PreencherNFe(nfe);
    nfe.InfAdic = TInfAdic();
    nfe.InfAdic.infCpl = "   ";
    EXPECT_EQ(Contar(Escrever(nfe).xml, "infAdic"), 0);

    auto &proc = nfe.InfAdic.procRef.Add();
    proc.nProc = "0001";
    proc.indProc = TpcnIndicadorProcesso::ipSEFAZ;
    // ipSEFAZ is expected to be written as indProc 0, and taRegimeEspecial as tpAto 10.
    EXPECT_EQ(Elemento(Escrever(nfe).xml, "infAdic"),
              "<infAdic><procRef><nProc>0001</nProc><indProc>0</indProc></procRef></infAdic>");
    proc.tpAto = TtpAto::taRegimeEspecial;
    EXPECT_THAT(Escrever(nfe).xml, HasSubstr("<indProc>0</indProc><tpAto>10</tpAto>"));

    nfe.InfAdic = TInfAdic();
    // Eleven observations exceed the limit of ten, yet all are written. Index 0 has an empty
    // xCampo and index 1 one that is too long. Their alerts follow the count alert in that order.
    for (int i = 0; i < 11; ++i) {
        auto &o = nfe.InfAdic.obsCont.Add();
        o.xCampo = i == 0 ? "" : (i == 1 ? "NOME MUITO LONGO DEMAIS PARA O CAMPO" : "Campo");
        o.xTexto = "Texto";
    }
    const Escrito e = Escrever(nfe);
    EXPECT_EQ(Contar(e.xml, "obsCont"), 11);
    EXPECT_THAT(e.alertas,
                ElementsAre(HasSubstr("ID:Z04/obsCont(Observações de interesse do Contribuite) - " +
                                      std::string(kMaximo) + "10."),
                            HasSubstr("ID:Z05/xCampo(Identificação do Campo) - Nenhum valor "
                                      "informado."),
                            HasSubstr("ID:Z05/xCampo(Identificação do Campo) - Tamanho maior que "
                                      "o máximo permitido.")));
}

// Checks the order of the closing groups: pag, infIntermed, infAdic, exporta, compra, cana,
// infRespTec. The signed result must be schema-valid and free of alerts.
TEST(NFeWriterTotais, ExportPurchaseIntermediaryAndCane) {
    TNFe nfe;
    PreencherNFe(nfe);
    nfe.exporta.UFSaidaPais = "SP";
    nfe.exporta.xLocExporta = "PORTO DE SANTOS";
    nfe.compra.xPed = "PC-9";
    nfe.infIntermed.CNPJ = "11222333000181";
    nfe.infIntermed.idCadIntTran = "loja-01";
    nfe.Ide.indIntermed = TindIntermed::iiOperacaoComIntermediador;
    auto &d = nfe.cana.deduc.Add();
    d.xDed = "TAXA";
    d.vDed = Currency(1);
    auto &dia = nfe.cana.fordia.Add();
    dia.dia = 5;
    dia.qtde = Currency(12.5);
    nfe.cana.qTotMes = 12.5;
    nfe.cana.safra = "2023/2024";
    nfe.cana.ref = "03/2024";
    Escrito e = Escrever(nfe, true, true);
    EXPECT_THAT(e.xml, HasSubstr("</pag><infIntermed><CNPJ>11222333000181</CNPJ>"
                                 "<idCadIntTran>loja-01</idCadIntTran></infIntermed><infAdic>"));
    // Cane quantities use ten decimals, e.g. 12.5 becomes 12.5000000000. forDia carries its day as
    // an attribute, and unset totals are written as zero.
    EXPECT_THAT(e.xml,
                HasSubstr("</infAdic><exporta><UFSaidaPais>SP</UFSaidaPais>"
                          "<xLocExporta>PORTO DE SANTOS</xLocExporta></exporta>"
                          "<compra><xPed>PC-9</xPed></compra><cana><safra>2023/2024"
                          "</safra><ref>03/2024</ref><forDia dia=\"5\"><qtde>12.5000000000</qtde>"
                          "</forDia><qTotMes>12.5000000000</qTotMes>"
                          "<qTotAnt>0.0000000000</qTotAnt><qTotGer>0.0000000000</qTotGer>"
                          "<deduc><xDed>TAXA</xDed><vDed>1.00</vDed></deduc>"
                          "<vFor>0.00</vFor><vTotDed>0.00</vTotDed><vLiqFor>0.00</vLiqFor>"
                          "</cana><infRespTec>"));
    EXPECT_THAT(e.alertas, IsEmpty());
    EXPECT_THAT(ErrosDeEsquema(e.xml), IsEmpty());

    // Only the invalid UF changes, so exactly one alert is expected.
    nfe.exporta.UFSaidaPais = "XX";
    EXPECT_THAT(Escrever(nfe).alertas,
                ElementsAre(HasSubstr("ID:ZA02/UFSaidaPais(Sigla da UF onde ocorrerá o embarque "
                                      "dos produtos) - Conteúdo inválido.")));

    // Version 3.0 writes the older UFEmbarq/xLocEmbarq pair instead of UFSaidaPais/xLocExporta.
    nfe.infNFe.Versao = 3.0;
    nfe.exporta = TExporta();
    nfe.exporta.UFembarq = "RJ";
    nfe.exporta.xLocEmbarq = "PORTO DO RIO";
    EXPECT_EQ(Elemento(Escrever(nfe).xml, "exporta"),
              "<exporta><UFEmbarq>RJ</UFEmbarq><xLocEmbarq>PORTO DO RIO</xLocEmbarq></exporta>");
}

// Days 1 through 32 are all written, each with its own dia attribute. The one entry over the limit
// of 31 produces a single count alert.
TEST(NFeWriterTotais, DailyCaneSupplyCarriesTheDay) {
    TNFe nfe;
    PreencherNFe(nfe);
    for (int dia = 1; dia <= 32; ++dia) {
        auto &f = nfe.cana.fordia.Add();
        f.dia = dia;
        f.qtde = Currency(1.5);
    }
    const Escrito e = Escrever(nfe);
    EXPECT_THAT(e.xml, HasSubstr("<cana><forDia dia=\"1\"><qtde>1.5000000000</qtde></forDia>"
                                 "<forDia dia=\"2\">"));
    EXPECT_EQ(Contar(e.xml, "forDia"), 32);
    EXPECT_THAT(e.alertas,
                ElementsAre(HasSubstr("ID:ZC04/forDia(Grupo de Fornecimento diário de cana) - " +
                                      std::string(kMaximo) + "31.")));
}
