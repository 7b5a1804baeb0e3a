/*
 * Tests the text builders of TOrvoNFeDANFEClass for a DANFE. These cover the tax and discount
 * figures, the per-item detail blocks (vehicle, medicine, weapon, fuel, traceability, approximate
 * taxes), and the additional-data texts built from referenced documents, contingency, protocol,
 * SUFRAMA registration and payments. Each test sets fields on a TNFe, often one from notaComItem,
 * and compares the exact string, so separators and CRLFs matter. QuebraLinhaEmDetalhamentos
 * switches detail separators between CRLF and " - ", and the Det* sets choose which lines a block
 * prints.
 */
#include "printing/base/danfe_class.h"

#include "platform/types/datetime.h"

#include <gtest/gtest.h>

#include <string>

namespace orvo {
namespace {

// The line break the builders emit while QuebraLinhaEmDetalhamentos is left at its default.
const std::string CRLF = "\r\n";

// Builds a note with the given layout version and one item worth 200, which is the base for the
// percentages in the item tests; those tests all read item 0.
TNFe notaComItem(double versao = 4.0) {
    TNFe nfe;
    nfe.infNFe.Versao = versao;
    TDetCollectionItem &item = nfe.Det.Add();
    item.Prod.xProd = "PRODUTO";
    item.Prod.vProd = 200;
    return nfe;
}

// --- Settings -----------------------------------------------------------------------

TEST(TOrvoNFeDANFEClass, PersonalisedPercentageOnlyWithItsBase) {
    TOrvoNFeDANFEClass r;
    // A custom percentage set before the mode is ptPersonalizado is dropped, and leaving that mode
    // resets it to 0.
    r.SetTributosPercentualPersonalizado(7);
    EXPECT_EQ(r.TributosPercentualPersonalizado(), 0);
    r.SetTributosPercentual(TpcnPercentualTributos::ptPersonalizado);
    r.SetTributosPercentualPersonalizado(7);
    EXPECT_EQ(r.TributosPercentualPersonalizado(), 7);
    // In custom mode the stored 7 comes back whatever tax and bases are passed.
    EXPECT_DOUBLE_EQ(r.ManterVTribPerc(10, 100, 200), 7);
    r.SetTributosPercentual(TpcnPercentualTributos::ptValorNF);
    EXPECT_EQ(r.TributosPercentualPersonalizado(), 0);
}

TEST(TOrvoNFeDANFEClass, TaxPercentageByBase) {
    TOrvoNFeDANFEClass r;
    // By default the tax is taken over the second argument, so 10 of 100 is 10%. A zero base gives
    // 0 instead of a division.
    EXPECT_DOUBLE_EQ(r.ManterVTribPerc(10, 100, 200), 10);
    EXPECT_DOUBLE_EQ(r.ManterVTribPerc(10, 0, 200), 0);
    r.SetTributosPercentual(TpcnPercentualTributos::ptValorNF);
    // ptValorNF divides by the third argument instead: 10 of 200 is 5%.
    EXPECT_DOUBLE_EQ(r.ManterVTribPerc(10, 100, 200), 5);
    EXPECT_DOUBLE_EQ(r.ManterVTribPerc(10, 100, 0), 0);
}

TEST(TOrvoNFeDANFEClass, DiscountAsValueOrPercentageAndItsColumn) {
    TOrvoNFeDANFEClass r;
    // As a value, the discount comes back unchanged.
    EXPECT_DOUBLE_EQ(r.ManterVDesc(5, 10, 2), 5);
    r.ImprimeDescPorPercentual = true;
    // As a percentage, it is the discount over the product of the other two arguments: 5 / (10 ×
    // 2) × 100 = 25.
    EXPECT_DOUBLE_EQ(r.ManterVDesc(5, 10, 2), 25);
    EXPECT_DOUBLE_EQ(r.ManterVDesc(5, 0, 2), 0);
    EXPECT_DOUBLE_EQ(r.ManterVDesc(0, 10, 2), 0);

    // By default the column shows even with no discount. idaiNunca hides it even with one, and
    // idaiComValor shows it for any nonzero value.
    EXPECT_TRUE(r.ManterColunaDesconto(0));
    r.ImprimeDescAcrescItem = TpcnImprimeDescAcrescItem::idaiNunca;
    EXPECT_FALSE(r.ManterColunaDesconto(5));
    r.ImprimeDescAcrescItem = TpcnImprimeDescAcrescItem::idaiComValor;
    EXPECT_FALSE(r.ManterColunaDesconto(0));
    EXPECT_TRUE(r.ManterColunaDesconto(0.01));
}

// --- Item details --------------------------------------------------------------------

TEST(TOrvoNFeDANFEClass, VehicleLinesOfTheDefaultSet) {
    TOrvoNFeDANFEClass r;
    TNFe nfe = notaComItem();
    TveicProd &v = nfe.Det[0].Prod.veicProd;
    // An item without vehicle data prints nothing.
    EXPECT_EQ(r.ManterVeiculos(nfe, 0), "");
    v.chassi = "9BWZZZ377VT004251";
    v.cCor = "01";
    v.xCor = "PRATA";
    v.nSerie = "123";
    v.tpComb = "02";
    v.nMotor = "MOT1";
    v.anoMod = 2024;
    v.anoFab = 2023;
    v.pot = "100";
    // The default set leaves out colour code and power, and the fuel code is printed with its
    // name. Each line is preceded by CRLF, with one more after the last.
    EXPECT_EQ(r.ManterVeiculos(nfe, 0), CRLF + "CHASSI: 9BWZZZ377VT004251" + CRLF +
                                            "NOME DA COR: PRATA" + CRLF + "NÚMERO DE SÉRIE: 123" +
                                            CRLF + "COMBUSTÍVEL: 02-GASOLINA" + CRLF +
                                            "NÚMERO DO MOTOR: MOT1" + CRLF + "ANO DO MODELO: 2024" +
                                            CRLF + "ANO DE FABRICAÇÃO: 2023" + CRLF);
    r.DetVeiculos = {TDetVeiculo::dv_pot, TDetVeiculo::dv_cCor};
    r.QuebraLinhaEmDetalhamentos = false;
    // Lines follow a fixed order, not the order of the set: colour code comes before power
    // although dv_pot is listed first. Without line breaks, " - " opens, joins and closes the
    // lines.
    EXPECT_EQ(r.ManterVeiculos(nfe, 0), " - CÓDIGO DA COR: 01 - POTÊNCIA DO MOTOR: 100 - ");
    // An item index past the end gives an empty text.
    EXPECT_EQ(r.ManterVeiculos(nfe, 3), "");
}

TEST(TOrvoNFeDANFEClass, MedicineLinesByLayoutVersion) {
    TOrvoNFeDANFEClass r;
    TNFe nfe = notaComItem(4.0);
    TMedCollectionItem &med = nfe.Det[0].Prod.med.Add();
    med.cProdANVISA = "1234567890123";
    med.nLote = "L1";
    med.qLote = 2.5;
    med.dFab = EncodeDate(2024, 1, 2);
    med.dVal = EncodeDate(2026, 3, 4);
    med.vPMC = 1234.5;
    // Layout 4.0 prints only the ANVISA registration and the PMC, the PMC in Brazilian money
    // format.
    EXPECT_EQ(r.ManterMedicamentos(nfe, 0),
              CRLF + "Registro ANVISA 1234567890123" + CRLF + "PMC: R$1.234,50" + CRLF);

    nfe.infNFe.Versao = 3.10;
    // Below 4.0, lot, quantity with three decimals and the dates as dd/mm/yyyy come before the
    // PMC, and the registration is not printed.
    EXPECT_EQ(r.ManterMedicamentos(nfe, 0), CRLF + "LOTE: L1" + CRLF + "QTD: 2,500" + CRLF +
                                                "FAB: 02/01/2024" + CRLF + "VAL: 04/03/2026" +
                                                CRLF + "PMC: R$1.234,50" + CRLF);
    med.vPMC = 0;
    r.DetMedicamentos = {TDetMedicamento::dm_nLote, TDetMedicamento::dm_vPMC};
    // A zero PMC is left out even though dm_vPMC is selected.
    EXPECT_EQ(r.ManterMedicamentos(nfe, 0), CRLF + "LOTE: L1" + CRLF);
}

TEST(TOrvoNFeDANFEClass, WeaponLinesPerEntry) {
    TOrvoNFeDANFEClass r;
    TNFe nfe = notaComItem();
    EXPECT_EQ(r.ManterArma(nfe, 0), "");
    for (const char *serie : {"S1", "S2"}) {
        TArmaCollectionItem &arma = nfe.Det[0].Prod.arma.Add();
        arma.nSerie = serie;
        arma.nCano = "C";
        arma.descr = "D";
    }
    r.DetArmamentos = {TDetArmamento::da_nSerie, TDetArmamento::da_descr};
    r.QuebraLinhaEmDetalhamentos = false;
    // Each weapon entry gets its own run of the selected lines, one after the other.
    EXPECT_EQ(r.ManterArma(nfe, 0), " - No. SÉRIE ARMA: S1 - DESCRIÇÃO ARMA: D - "
                                    "No. SÉRIE ARMA: S2 - DESCRIÇÃO ARMA: D - ");
}

TEST(TOrvoNFeDANFEClass, FuelLinesCideAndPumpReading) {
    TOrvoNFeDANFEClass r;
    r.QuebraLinhaEmDetalhamentos = false;
    TNFe nfe = notaComItem();
    TComb &comb = nfe.Det[0].Prod.comb;
    EXPECT_EQ(r.ManterCombustivel(nfe, 0), "");
    comb.cProdANP = 320102001;
    comb.UFcons = "SP";
    // Unset fields are left out, so only the ANP code and consumption state show.
    EXPECT_EQ(r.ManterCombustivel(nfe, 0), " - CÓD. PRODUTO ANP: 320102001 - UF DE CONSUMO: SP - ");

    comb.CODIF = "99";
    comb.qTemp = 1000.5;
    comb.CIDE.qBCProd = 10;
    comb.CIDE.vAliqProd = 0.1;
    comb.CIDE.vCIDE = 1;
    comb.encerrante.nBico = 2;
    comb.encerrante.nTanque = 3;
    comb.encerrante.vEncIni = 100;
    comb.encerrante.vEncFin = 150.25;
    const std::string encerrante = "ENCERRANTE - BICO: 2 - TANQUE: 3 - NO INÍCIO: 100,000 - "
                                   "NO FINAL: 150,250 - ";
    // The ambient-temperature quantity and the CIDE base and rate take four decimals, the CIDE
    // value two and the pump readings three. The pump reading comes after the CIDE lines.
    EXPECT_EQ(r.ManterCombustivel(nfe, 0),
              " - CÓD. PRODUTO ANP: 320102001 - AUTORIZAÇÃO/CODIF: 99 - "
              "QTD. FATURADA TEMP. AMBIENTE: 1.000,5000 - UF DE CONSUMO: SP - "
              "BASE DE CÁLCULO CIDE: 10,0000 - ALÍQUOTA CIDE: 0,1000 - VALOR CIDE: 1,00 - " +
                  encerrante);

    // The pump reading is printed whatever the set holds.
    r.DetCombustiveis.clear();
    comb.encerrante.nBomba = 7;
    // With the set empty only the pump reading remains, and the nonzero pump number now appears
    // between nozzle and tank.
    EXPECT_EQ(r.ManterCombustivel(nfe, 0),
              " - ENCERRANTE - BICO: 2 - BOMBA: 7 - TANQUE: 3 - NO INÍCIO: 100,000 - "
              "NO FINAL: 150,250 - ");
}

TEST(TOrvoNFeDANFEClass, TraceabilityLines) {
    TOrvoNFeDANFEClass r;
    TNFe nfe = notaComItem();
    TRastroCollectionItem &rastro = nfe.Det[0].Prod.rastro.Add();
    rastro.nLote = "A7";
    rastro.qLote = 3;
    rastro.dFab = EncodeDate(2025, 12, 31);
    rastro.dVal = EncodeDate(2027, 1, 1);
    // The default set prints lot, quantity and dates. The aggregation code appears only when
    // selected, and an empty set prints nothing.
    EXPECT_EQ(r.ManterRastro(nfe, 0), CRLF + "LOTE: A7" + CRLF + "QTD: 3,000" + CRLF +
                                          "FAB: 31/12/2025" + CRLF + "VAL: 01/01/2027" + CRLF);
    rastro.cAgreg = "AG";
    r.DetRastros = {TDetRastro::dr_cAgreg};
    EXPECT_EQ(r.ManterRastro(nfe, 0), CRLF + "C.AGREGAÇÃO: AG" + CRLF);
    r.DetRastros.clear();
    EXPECT_EQ(r.ManterRastro(nfe, 0), "");
}

TEST(TOrvoNFeDANFEClass, ApproximateTaxesOfTheItem) {
    TOrvoNFeDANFEClass r;
    TNFe nfe = notaComItem();
    TDetCollectionItem &item = nfe.Det[0];
    item.Imposto.vTotTrib = 30;
    item.Prod.vFrete = 20;
    item.Prod.vOutro = 10;
    item.Prod.vSeg = 5;
    item.Imposto.IPI.vIPI = 40;
    item.Imposto.ICMS.vICMSST = 25;
    // No tax text is built unless ExibeTotalTributosItem is on.
    EXPECT_EQ(r.ManterValAprox(nfe, 0), "");
    r.ExibeTotalTributosItem = true;
    // The default base is the product value: 30 of 200 is 15%.
    EXPECT_EQ(r.ManterValAprox(nfe, 0), CRLF + "Val Aprox Tributos: 30,00 (15,00%)");
    r.SetTributosPercentual(TpcnPercentualTributos::ptValorNF);
    // Under ptValorNF the base here comes to 200 + 20 + 10 + 5 + 40 + 25 = 300, and 30 of 300 is
    // 10%.
    EXPECT_EQ(r.ManterValAprox(nfe, 0), CRLF + "Val Aprox Tributos: 30,00 (10,00%)");
    item.Prod.vProd = 0;
    r.SetTributosPercentual(TpcnPercentualTributos::ptValorProdutos);
    // With a zero base the percentage is dropped but the value stays; a zero tax drops the whole
    // line.
    EXPECT_EQ(r.ManterValAprox(nfe, 0), CRLF + "Val Aprox Tributos: 30,00");
    item.Imposto.vTotTrib = 0;
    EXPECT_EQ(r.ManterValAprox(nfe, 0), "");
}

TEST(TOrvoNFeDANFEClass, ItemTextOrderOfTheA4) {
    TOrvoNFeDANFEClass r;
    r.QuebraLinhaEmDetalhamentos = false;
    r.ExibeTotalTributosItem = true;
    TNFe nfe = notaComItem();
    TDetCollectionItem &item = nfe.Det[0];
    item.infAdProd = "obs";
    item.Imposto.vTotTrib = 20;
    item.Prod.veicProd.chassi = "CH";
    item.Prod.rastro.Add().nLote = "R";
    item.Prod.arma.Add().nSerie = "AR";
    item.Prod.comb.cProdANP = 1;
    r.DetVeiculos = {TDetVeiculo::dv_chassi};
    r.DetRastros = {TDetRastro::dr_nLote};
    r.DetArmamentos = {TDetArmamento::da_nSerie};
    r.DetCombustiveis = {TDetCombustivel::dc_cProdANP};
    nfe.Det[0].Prod.med.Add().cProdANVISA = "M";
    // The order is the item's own text, the tax, then the vehicle, medicine, traceability, weapon
    // and fuel blocks. Each block brings its own " - " ends, which is why " -  - " appears between
    // them.
    EXPECT_EQ(r.ManterinfAdProd(nfe, 0),
              " - obs - Val Aprox Tributos: 20,00 (10,00%) - CHASSI: CH -  - Registro ANVISA M - "
              " - LOTE: R -  - No. SÉRIE ARMA: AR -  - CÓD. PRODUTO ANP: 1 - ");
    r.ImprimeDetalhamentoEspecifico = false;
    // Without the specific detail the blocks disappear, leaving the text and tax with no trailing
    // separator.
    EXPECT_EQ(r.ManterinfAdProd(nfe, 0), " - obs - Val Aprox Tributos: 20,00 (10,00%)");
}

// --- Additional data ----------------------------------------------------------------

TEST(TOrvoNFeDANFEClass, ReferencedDocuments) {
    const std::string nfe1 = "35200114200166000187550010000000071123456780";
    const std::string nfe2 = "35200114200166000187550010000000081123456781";
    const std::string nfce = "35200114200166000187650010000000091123456782";
    const std::string sat = "35200114200166000187590010000000091123456782";
    // Splits a key into blocks of four digits joined by one blank, the form in which the builder
    // prints keys.
    auto blocos = [](const std::string &k) {
        std::string out;
        for (std::size_t i = 0; i < k.size(); i += 4)
            out += (i ? " " : "") + k.substr(i, 4);
        return out;
    };
    TOrvoNFeDANFEClass r;
    TNFe nota;
    EXPECT_EQ(r.ManterDocreferenciados(nota), "");
    nota.Ide.NFref.Add().refNFe = nfe1;
    nota.Ide.NFref.Add().refNFe = nfe2;
    // References of one kind share a group joined by ", ", and with line breaks on the text ends
    // in CRLF.
    EXPECT_EQ(r.ManterDocreferenciados(nota),
              "NFe Ref.:(" + blocos(nfe1) + "), (" + blocos(nfe2) + ")" + CRLF);

    nota.Ide.NFref.Add().refNFe = nfce;
    nota.Ide.NFref.Add().refNFe = sat;
    TNFrefCollectionItem &ecf = nota.Ide.NFref.Add();
    ecf.RefECF.modelo = TpcnECFModRef::ECFModRef2D;
    ecf.RefECF.nECF = "001";
    ecf.RefECF.nCOO = "000123";
    TNFrefCollectionItem &nf = nota.Ide.NFref.Add();
    nf.RefNF.CNPJ = "12345678000195";
    nf.RefNF.serie = 1;
    nf.RefNF.nNF = 55;
    nf.RefNF.modelo = 1;
    TNFrefCollectionItem &nfp = nota.Ide.NFref.Add();
    nfp.RefNFP.nNF = 9;
    nfp.RefNFP.serie = 2;
    nfp.RefNFP.modelo = "04";
    nfp.RefNFP.CNPJCPF = "12345678909";
    nfp.RefNFP.IE = "ISENTO";
    nfp.RefNFP.cUF = 35;
    nota.Ide.NFref.Add().refCTe = nfe1;
    r.QuebraLinhaEmDetalhamentos = false;
    // Each kind gets its own group in a fixed order, and the NF and NFP issuers get CNPJ and CPF
    // punctuation. cUF 35 prints as SP. With line breaks off, the text ends in " - " instead.
    EXPECT_EQ(r.ManterDocreferenciados(nota),
              "NFe Ref.:(" + blocos(nfe1) + "), (" + blocos(nfe2) + "), NFCe Ref.:(" +
                  blocos(nfce) + "), CFe-SAT Ref.:(" + blocos(sat) +
                  "), ECF Ref.:(modelo: 2D ECF: 001 COO: 000123)"
                  ", NF Ref.:(série: 1 número: 55 emit: 12.345.678/0001-95 modelo: 1)"
                  ", NFP Ref.:(série: 2 número: 9 modelo: 04 emit: 123.456.789-09 IE: ISENTO "
                  "UF: SP), CTe Ref.:(" +
                  blocos(nfe1) + ") - ");
    r.ExibeDadosDocReferenciados = false;
    // Turning the display off empties the text whatever is referenced.
    EXPECT_EQ(r.ManterDocreferenciados(nota), "");
}

TEST(TOrvoNFeDANFEClass, ContingencyText) {
    TOrvoNFeDANFEClass r;
    TNFe nfe;
    // Normal emission gives no contingency text.
    EXPECT_EQ(r.ManterContingencia(nfe), "");
    nfe.Ide.tpEmis = TpcnTipoEmissao::teFSDA;
    EXPECT_EQ(r.ManterContingencia(nfe),
              "DANFE EM CONTINGÊNCIA, IMPRESSO EM DECORRÊNCIA DE PROBLEMAS TÉCNICOS|");
    nfe.Ide.tpEmis = TpcnTipoEmissao::teDPEC;
    // DPEC prints its date and reason labels even when both are unset.
    EXPECT_EQ(r.ManterContingencia(nfe),
              "DANFE IMPRESSO EM CONTINGÊNCIA - DPEC REGULARMENTE RECEBIDA PELA RECEITA FEDERAL "
              "DO BRASIL|DATA/HORA INÍCIO:  |MOTIVO CONTINGÊNCIA:  |");
    nfe.Ide.dhCont = EncodeDateTime(2024, 2, 3, 4, 5, 6, 0);
    nfe.Ide.xJust = "SEM CONEXAO";
    // Each part ends in "|", which the additional-data builder turns into a line break.
    EXPECT_EQ(r.ManterContingencia(nfe),
              "DANFE IMPRESSO EM CONTINGÊNCIA - DPEC REGULARMENTE RECEBIDA PELA RECEITA FEDERAL "
              "DO BRASIL|DATA/HORA INÍCIO: 03/02/2024 04:05:06|MOTIVO CONTINGÊNCIA: SEM CONEXAO|");
}

TEST(TOrvoNFeDANFEClass, ProtocolOnlyForContingencyInvoicesAuthorised) {
    TOrvoNFeDANFEClass r;
    TNFe nfe;
    nfe.procNFe.cStat = 100;
    nfe.procNFe.nProt = "135240000000001";
    nfe.procNFe.dhRecbto = EncodeDateTime(2024, 5, 6, 17, 8, 9, 0);
    // Under normal emission the protocol is not printed, even when authorised.
    EXPECT_EQ(r.ManterProtocolo(nfe), "");
    for (TpcnTipoEmissao tp : {TpcnTipoEmissao::teFSDA, TpcnTipoEmissao::teContingencia}) {
        nfe.Ide.tpEmis = tp;
        EXPECT_EQ(r.ManterProtocolo(nfe),
                  "PROTOCOLO DE AUTORIZAÇÃO DE USO: 135240000000001 06/05/2024 17:08:09|");
    }
    nfe.procNFe.cStat = 110;
    // Any status other than 100 hides the protocol.
    EXPECT_EQ(r.ManterProtocolo(nfe), "");
}

TEST(TOrvoNFeDANFEClass, SuframaAndPayments) {
    TOrvoNFeDANFEClass r;
    TNFe nfe;
    EXPECT_EQ(r.ManterSuframa(nfe), "");
    nfe.Dest.ISUF = "123456789";
    // The SUFRAMA registration is shown by default when present.
    EXPECT_EQ(r.ManterSuframa(nfe), "INSCRIÇÃO SUFRAMA: 123456789|");
    r.ExibeDadosInscricaoSuframa = false;
    EXPECT_EQ(r.ManterSuframa(nfe), "");

    TpagCollectionItem &dinheiro = nfe.pag.Add();
    dinheiro.tPag = TpcnFormaPagamento::fpDinheiro;
    dinheiro.vPag = 10;
    // Payments are listed only in eipAdicionais mode, each as its name and value, joined by ", ".
    EXPECT_EQ(r.ManterPagamentos(nfe), "");
    r.ExibeCampoDePagamento = TpcnInformacoesDePagamento::eipAdicionais;
    EXPECT_EQ(r.ManterPagamentos(nfe), "Pagamento(s): (Dinheiro R$10,00)" + CRLF);
    TpagCollectionItem &cheque = nfe.pag.Add();
    cheque.tPag = TpcnFormaPagamento::fpCheque;
    cheque.vPag = 5;
    EXPECT_EQ(r.ManterPagamentos(nfe), "Pagamento(s): (Dinheiro R$10,00, Cheque R$5,00)" + CRLF);
    r.ExibeCampoDePagamento = TpcnInformacoesDePagamento::eipQuadro;
    EXPECT_EQ(r.ManterPagamentos(nfe), "");
    // With SUFRAMA hidden, payments in the box and normal emission, the additional data is empty.
    EXPECT_EQ(r.ManterInformacoesDadosAdicionais(nfe), "");
}

TEST(TOrvoNFeDANFEClass, AdditionalDataInOrderWithMarkersAsLineBreaks) {
    TOrvoNFeDANFEClass r;
    r.ExibeCampoDePagamento = TpcnInformacoesDePagamento::eipAdicionais;
    r.QuebraLinhaEmDetalhamentos = false;
    TNFe nfe;
    nfe.Ide.tpEmis = TpcnTipoEmissao::teFSDA;
    nfe.procNFe.cStat = 100;
    nfe.procNFe.nProt = "P1";
    nfe.procNFe.dhRecbto = EncodeDateTime(2024, 5, 6, 17, 8, 9, 0);
    nfe.Dest.ISUF = "S1";
    TpagCollectionItem &pag = nfe.pag.Add();
    pag.tPag = TpcnFormaPagamento::fpDinheiro;
    pag.vPag = 1;
    nfe.Ide.NFref.Add().refCTe = "1234";
    nfe.InfAdic.infAdFisco = "FISCO";
    nfe.InfAdic.obsFisco.Add() = {{}, "F", "1"};
    nfe.InfAdic.procRef.Add() = {{}, "9", TpcnIndicadorProcesso::ipSEFAZ, {}};
    nfe.InfAdic.obsCont.Add() = {{}, "C", "2"};
    nfe.InfAdic.infCpl = "linha1|linha2";
    // Parts come in a fixed order: protocol, SUFRAMA, payments, references, infAdFisco, obsFisco,
    // procRef, obsCont, infCpl, and contingency last. Every "|" becomes CRLF, including those
    // inside infCpl. The obsFisco, procRef and obsCont lines carry a blank after their break, and
    // payments and references end in " - " because line breaks are off.
    EXPECT_EQ(r.ManterInformacoesDadosAdicionais(nfe),
              "PROTOCOLO DE AUTORIZAÇÃO DE USO: P1 06/05/2024 17:08:09\r\n"
              "INSCRIÇÃO SUFRAMA: S1\r\n"
              "Pagamento(s): (Dinheiro R$1,00) - "
              "CTe Ref.:(1234) - "
              "FISCO\r\n"
              "F: 1\r\n "
              "PROCESSO OU ATO CONCESSÓRIO Nº: 9 - ORIGEM: SEFAZ\r\n "
              "C: 2\r\n "
              "linha1\r\nlinha2"
              "DANFE EM CONTINGÊNCIA, IMPRESSO EM DECORRÊNCIA DE PROBLEMAS TÉCNICOS\r\n");
}

} // namespace
} // namespace orvo
