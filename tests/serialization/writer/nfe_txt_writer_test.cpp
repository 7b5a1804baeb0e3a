// The TXT form as the NF-e writer produces it alongside the XML.

#include "serialization/writer/nfe_txt.h"
#include "serialization/writer/nfe_writer.h"
#include "support/model/sample_invoice.h"
#include "support/serialization/nfe_writer_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace orvo {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Date-times follow the state's official zone, whatever the machine's zone is.
std::string gerarTXT(TNFe &nfe, bool ligado = true) {
    TNFeW w(nfe);
    TTimeZoneConf fuso;
    // tzPCN makes the conversion follow the state's zone, so the date-times in the fixtures do not
    // depend on the machine.
    fuso.SetModoDeteccao(TTimeZoneModoDeteccao::tzPCN);
    w.TimeZoneConf = fuso;
    // One GerarXml call builds the XML and, when this option is on, the TXT in
    // Gerador.ArquivoFormatoTXT.
    w.Opcoes.GerarTXTSimultaneamente = ligado;
    w.GerarXml();
    return w.Gerador.ArquivoFormatoTXT;
}

// The writer tests' NF-e with a third item that carries the specific-product
// groups and every item tax, pick-up and delivery places, a trailer, a
// tax-office observation, a referenced process and the sugar-cane supply.
void PreencherNFeTXT(TNFe &nfe, double versao) {
    testing::PreencherNFe(nfe);
    // The version is set after the base fill, so the same data yields both the 3.10 and the 4.00
    // fixtures.
    nfe.infNFe.Versao = versao;

    TRetirada &r = nfe.Retirada;
    r.CNPJCPF = "44555666000172";
    r.xNome = "DEPOSITO CENTRAL";
    r.xLgr = "RUA DO DEPOSITO";
    r.nro = "5";
    r.xBairro = "DISTRITO";
    r.cMun = 3509502;
    r.xMun = "CAMPINAS";
    r.UF = "SP";
    TEntrega &e = nfe.Entrega;
    e.CNPJCPF = "12345678909";
    e.xNome = "RECEBEDOR";
    e.xLgr = "RUA DA ENTREGA";
    e.nro = "S/N";
    e.xCpl = "CASA 2";
    e.xBairro = "VILA";
    e.cMun = 3550308;
    e.xMun = "SAO PAULO";
    e.UF = "SP";

    TDetCollectionItem &det = nfe.Det.Add();
    TProd &p = det.Prod;
    p.nItem = 3;
    p.cProd = "003";
    p.cEAN = "SEM GTIN";
    // The bar inside the name checks that the TXT turns bars in values into blanks.
    p.xProd = "VEICULO IMPORTADO | MODELO X";
    p.NCM = "87032310";
    p.CFOP = "5102";
    p.uCom = "UN";
    p.qCom = Currency(1);
    p.vUnCom = 100.0;
    p.vProd = Currency(100);
    p.cEANTrib = "SEM GTIN";
    p.uTrib = "UN";
    p.qTrib = Currency(1);
    p.vUnTrib = 100.0;
    p.IndTot = TpcnIndicadorTotal::itSomaTotalNFe;
    TDICollectionItem &di = p.DI.Add();
    di.nDi = "2401234567";
    di.dDi = testing::DataHora(2024, 2, 1);
    di.xLocDesemb = "SANTOS";
    di.UFDesemb = "SP";
    di.dDesemb = testing::DataHora(2024, 2, 5);
    di.tpViaTransp = TpcnTipoViaTransp::tvMaritima;
    di.vAFRMM = Currency(12.5);
    di.tpIntermedio = TpcnTipoIntermedio::tiContaPropria;
    di.cExportador = "EXP01";
    TAdiCollectionItem &adi = di.adi.Add();
    adi.nAdicao = 1;
    adi.nSeqAdi = 1;
    adi.cFabricante = "FAB01";
    TdetExportCollectionItem &ex = p.detExport.Add();
    ex.nDraw = "20240000001";
    ex.nRE = "240000000001";
    ex.chNFe = "35240311222333000181550010000000011000000013";
    ex.qExport = Currency(1);
    testing::FillVehicle(p.veicProd);
    det.pDevol = Currency(10);
    det.vIPIDevol = Currency(1);

    TImposto &im = det.Imposto;
    im.ICMS.orig = TpcnOrigemMercadoria::oeEstrangeiraImportacaoDireta;
    im.ICMS.CST = TpcnCSTIcms::cst60;
    im.ICMS.vBCSTRet = Currency(90);
    im.ICMS.pST = Currency(18);
    im.ICMS.vICMSSubstituto = Currency(2);
    im.ICMS.vICMSSTRet = Currency(16.2);
    im.IPI.CST = TpcnCstIpi::ipi50;
    im.IPI.cEnq = "999";
    im.IPI.vBC = Currency(100);
    im.IPI.pIPI = Currency(5);
    im.IPI.vIPI = Currency(5);
    im.II.vBc = Currency(100);
    im.II.vDespAdu = Currency(3);
    im.II.vII = Currency(14);
    im.II.vIOF = Currency(0.5);
    im.PIS.CST = TpcnCstPis::pis01;
    im.PIS.vBC = Currency(100);
    im.PIS.pPIS = Currency(1.65);
    im.PIS.vPIS = Currency(1.65);
    im.PISST.vBc = Currency(100);
    im.PISST.pPis = Currency(0.65);
    im.PISST.vPIS = Currency(0.65);
    im.COFINS.CST = TpcnCstCofins::cof99;
    im.COFINS.vBC = Currency(100);
    im.COFINS.pCOFINS = Currency(7.6);
    im.COFINS.vCOFINS = Currency(7.6);
    im.COFINSST.qBCProd = Currency(2);
    im.COFINSST.vAliqProd = Currency(0.5);
    im.COFINSST.vCOFINS = Currency(1);

    // Aggregate initialization in member order, with the first member left default-initialized.
    nfe.Transp.Reboque.Add() = {{}, "XYZ9A87", "PR", "RNTC9"};
    TobsFiscoCollectionItem &of = nfe.InfAdic.obsFisco.Add();
    of.xCampo = " Lei ";
    // The CR LF inside the text checks that line breaks in values become blanks rather than ending
    // the record.
    of.xTexto = "Art. 1\r\nParagrafo unico";
    TprocRefCollectionItem &pr = nfe.InfAdic.procRef.Add();
    pr.nProc = "PROC-1";
    pr.indProc = TpcnIndicadorProcesso::ipSEFAZ;
    nfe.cana.safra = "2023/2024";
    nfe.cana.ref = "03/2024";
    TForDiaCollectionItem &dia = nfe.cana.fordia.Add();
    dia.dia = 5;
    dia.qtde = Currency(12.5);
    TDeducCollectionItem &ded = nfe.cana.deduc.Add();
    ded.xDed = "TAXA";
    ded.vDed = Currency(3);
}

// The lines of a text, whatever its line breaks.
std::vector<std::string> linhas(const std::string &texto) {
    std::vector<std::string> r;
    std::size_t inicio = 0;
    for (std::size_t i = 0; i < texto.size(); ++i)
        if (texto[i] == '\n') {
            // Drops a CR just before the LF, so CR LF and bare LF both end a line; the i > inicio
            // guard keeps an empty line from reaching before its own start.
            r.push_back(texto.substr(inicio, i - inicio - (i > inicio && texto[i - 1] == '\r')));
            inicio = i + 1;
        }
    // A final line without a line break is still returned.
    if (inicio < texto.size())
        r.push_back(texto.substr(inicio));
    return r;
}

// The TXT of the invoice against the hand-checked records of the fixture,
// record by record; every line of the TXT ends in CR LF.
void expectRegistros(const std::string &txt, const std::string &fixture) {
    ASSERT_FALSE(txt.empty());
    EXPECT_EQ(txt.substr(txt.size() - 2), "\r\n");
    // Checks only the first line break: the first LF must follow right after a CR, and a text with
    // no LF fails because npos + 1 is 0.
    EXPECT_EQ(txt.find('\n'), txt.find("\r\n") + 1);
    const std::vector<std::string> obtidos = linhas(txt);
    const std::vector<std::string> esperados = linhas(testing::readFixture("txt/" + fixture));
    // Comparing up to the shorter length still shows per-record differences when a record is
    // missing or extra; the size check below catches the count.
    for (std::size_t i = 0; i < std::min(obtidos.size(), esperados.size()); ++i)
        EXPECT_EQ(obtidos[i], esperados[i]) << fixture << ", registro " << i + 1;
    EXPECT_EQ(obtidos.size(), esperados.size()) << fixture;
}

TEST(NFeTXTWriter, RepresentativeInvoicesRecordByRecord) {
    {
        TNFe nfe;
        PreencherNFeTXT(nfe, 4.00);
        SCOPED_TRACE("NF-e 4.00");
        expectRegistros(gerarTXT(nfe), "nfe_400.txt");
    }
    {
        TNFe nfe;
        PreencherNFeTXT(nfe, 3.10);
        SCOPED_TRACE("NF-e 3.10");
        expectRegistros(gerarTXT(nfe), "nfe_310.txt");
    }
    {
        TNFe nfce;
        testing::PreencherNFCe(nfce);
        SCOPED_TRACE("NFC-e 4.00");
        expectRegistros(gerarTXT(nfce), "nfce_400.txt");
    }
}

// A field the first item never writes (the scale indicator, the item note)
// stays empty in that item's records although the second item writes it.
TEST(NFeTXTWriter, LaterItemsDoNotFillEarlierRecords) {
    TNFe nfe;
    testing::PreencherNFe(nfe);
    const std::vector<std::string> r = linhas(gerarTXT(nfe));
    std::vector<std::string> itens;
    for (const std::string &l : r)
        if (l.rfind("H|", 0) == 0 || l.rfind("I|", 0) == 0)
            itens.push_back(l);
    ASSERT_EQ(itens.size(), 4u);
    EXPECT_EQ(itens[0], "H|1|");
    EXPECT_EQ(itens[1], "I|001|7891000315507|PRODUTO UM|84713012||5102|UN|2.0000|50.0000000000|"
                        "100.00|SEM GTIN|UN|2.0000|50.0000000000|||||1||||||");
    EXPECT_EQ(itens[2], "H|2|LOTE UNICO");
    EXPECT_EQ(itens[3], "I|002|SEM GTIN|PRODUTO DOIS & CIA|84713012||5102|KG|1.5000|"
                        "60.0000000000|90.00|SEM GTIN|KG|1.5000|60.0000000000|||||1||||S||");
}

TEST(NFeTXTWriter, OptionOffLeavesTheTextEmpty) {
    TNFe nfe;
    testing::PreencherNFe(nfe);
    EXPECT_EQ(gerarTXT(nfe, false), "");

    // Turned off after a run with it on, the next run has no TXT either.
    TNFeW w(nfe);
    w.Opcoes.GerarTXTSimultaneamente = true;
    w.GerarXml();
    EXPECT_NE(w.Gerador.ArquivoFormatoTXT, "");
    w.Opcoes.GerarTXTSimultaneamente = false;
    w.GerarXml();
    EXPECT_EQ(w.Gerador.ArquivoFormatoTXT, "");
    EXPECT_TRUE(w.Gerador.LayoutArquivoTXT.empty());
}

TEST(NFeTXTWriter, StartsWithTheARecordAndTheKey) {
    TNFe nfe;
    testing::PreencherNFe(nfe);
    const std::string txt = gerarTXT(nfe);
    EXPECT_EQ(txt.rfind("A|4.00|NFe35240311222333000181550010000012341123456781\r\n", 0), 0u);
    // The NOTA FISCAL header row of the layout never reaches the output; the text opens with the A
    // record.
    EXPECT_THAT(txt, Not(HasSubstr("NOTA FISCAL")));
    EXPECT_EQ(txt.substr(txt.size() - 2), "\r\n");
}

TEST(NFeTXTWriter, OlderLayoutsGiveNoText) {
    // These versions have no layout table, so the option being on still yields no text.
    for (double versao : {2.00, 1.10}) {
        TNFe nfe;
        testing::PreencherNFe(nfe);
        nfe.infNFe.Versao = versao;
        EXPECT_EQ(gerarTXT(nfe), "") << versao;
    }
}

TEST(NFeTXTWriter, TheXmlIsTheSameWithOrWithoutTheTxt) {
    TNFe a;
    testing::PreencherNFe(a);
    TNFe b;
    // b is a copy of a, so the only difference between the writers is the TXT option; matching XML
    // and alerts show that building the TXT does not change them.
    b.Assign(a);
    TNFeW wa(a);
    TNFeW wb(b);
    wb.Opcoes.GerarTXTSimultaneamente = true;
    wa.GerarXml();
    wb.GerarXml();
    EXPECT_EQ(wa.Gerador.ArquivoFormatoXML, wb.Gerador.ArquivoFormatoXML);
    EXPECT_EQ(wa.Gerador.ListaDeAlertas, wb.Gerador.ListaDeAlertas);
}

} // namespace
} // namespace orvo
