// INI form of an invoice: totals, transport, billing, payment and closing
// sections.

#include "ini_reader_test_support.h"

#include "platform/exceptions.h"

#include <gtest/gtest.h>

using namespace orvo;
using namespace orvo::testing;

// All rows go into one INI text, grouped by section in first-seen order, and are read in a single
// pass, so this also checks that sections do not disturb one another. Descriptive keys (BaseICMS,
// FretePorConta) sit beside schema tag names (vICMSDeson). Comma decimals with dot thousands are
// read (1.000,50 gives 1000.5), numeric codes become enum members (cRegTrib 6 gives RTISSMEEPP),
// and dd/mm/yyyy dates are read at midnight.
TEST(NFeIniReaderClosing, EveryClosingKeyLandsInItsField) {
    // Numbered sections accept several spellings: Volume001 and vol002, lacres001001 and
    // Lacre001002 (volume number, then seal number), Duplicata001 and dup002, InfAdic001 and
    // obsCont002; defensivo takes two digits. vNFTot keeps all six decimals of 1050,123456.
    const std::vector<FieldCase> rows = {
        // ICMS totals, legacy and schema keys mixed
        {"Total", "BaseICMS", "100", "100", INI_FIELD(Total.ICMSTot.vBC)},
        {"Total", "ValorICMS", "18", "18", INI_FIELD(Total.ICMSTot.vICMS)},
        {"Total", "vICMSDeson", "1", "1", INI_FIELD(Total.ICMSTot.vICMSDeson)},
        {"Total", "ValorFCP", "2", "2", INI_FIELD(Total.ICMSTot.vFCP)},
        {"Total", "BaseICMSSubstituicao", "3", "3", INI_FIELD(Total.ICMSTot.vBCST)},
        {"Total", "ValorICMSSubstituicao", "4", "4", INI_FIELD(Total.ICMSTot.vST)},
        {"Total", "ValorFCPST", "5", "5", INI_FIELD(Total.ICMSTot.vFCPST)},
        {"Total", "ValorFCPSTRet", "6", "6", INI_FIELD(Total.ICMSTot.vFCPSTRet)},
        {"Total", "qBCMono", "7", "7", INI_FIELD(Total.ICMSTot.qBCMono)},
        {"Total", "vICMSMono", "8", "8", INI_FIELD(Total.ICMSTot.vICMSMono)},
        {"Total", "qBCMonoReten", "9", "9", INI_FIELD(Total.ICMSTot.qBCMonoReten)},
        {"Total", "vICMSMonoReten", "10", "10", INI_FIELD(Total.ICMSTot.vICMSMonoReten)},
        {"Total", "qBCMonoRet", "11", "11", INI_FIELD(Total.ICMSTot.qBCMonoRet)},
        {"Total", "vICMSMonoRet", "12", "12", INI_FIELD(Total.ICMSTot.vICMSMonoRet)},
        {"Total", "ValorProduto", "1.000,50", "1000.5", INI_FIELD(Total.ICMSTot.vProd)},
        {"Total", "ValorFrete", "13", "13", INI_FIELD(Total.ICMSTot.vFrete)},
        {"Total", "ValorSeguro", "14", "14", INI_FIELD(Total.ICMSTot.vSeg)},
        {"Total", "ValorDesconto", "15", "15", INI_FIELD(Total.ICMSTot.vDesc)},
        {"Total", "ValorII", "16", "16", INI_FIELD(Total.ICMSTot.vII)},
        {"Total", "ValorIPI", "17", "17", INI_FIELD(Total.ICMSTot.vIPI)},
        {"Total", "ValorIPIDevol", "18", "18", INI_FIELD(Total.ICMSTot.vIPIDevol)},
        {"Total", "ValorPIS", "19", "19", INI_FIELD(Total.ICMSTot.vPIS)},
        {"Total", "ValorCOFINS", "20", "20", INI_FIELD(Total.ICMSTot.vCOFINS)},
        {"Total", "ValorOutrasDespesas", "21", "21", INI_FIELD(Total.ICMSTot.vOutro)},
        {"Total", "ValorNota", "1.050,75", "1050.75", INI_FIELD(Total.ICMSTot.vNF)},
        {"Total", "vTotTrib", "22", "22", INI_FIELD(Total.ICMSTot.vTotTrib)},
        {"Total", "vFCPUFDest", "23", "23", INI_FIELD(Total.ICMSTot.vFCPUFDest)},
        {"Total", "vICMSUFDest", "24", "24", INI_FIELD(Total.ICMSTot.vICMSUFDest)},
        {"Total", "vICMSUFRemet", "25", "25", INI_FIELD(Total.ICMSTot.vICMSUFRemet)},
        {"Total", "vNFTot", "1050,123456", "1050.123456", INI_FIELD(Total.vNFTot)},
        // selective tax and IBS/CBS totals
        {"ISTot", "vIS", "1,5", "1.5", INI_FIELD(Total.ISTot.vIS)},
        {"IBSCBSTot", "vBCIBSCBS", "100", "100", INI_FIELD(Total.IBSCBSTot.vBCIBSCBS)},
        {"gIBS", "vIBS", "0,1", "0.1", INI_FIELD(Total.IBSCBSTot.gIBS.vIBS)},
        {"gIBS", "vCredPres", "0,2", "0.2", INI_FIELD(Total.IBSCBSTot.gIBS.vCredPres)},
        {"gIBSUFTot", "vDif", "0,3", "0.3", INI_FIELD(Total.IBSCBSTot.gIBS.gIBSUFTot.vDif)},
        {"gIBSUFTot", "vDevTrib", "0,4", "0.4", INI_FIELD(Total.IBSCBSTot.gIBS.gIBSUFTot.vDevTrib)},
        {"gIBSUFTot", "vIBSUF", "0,5", "0.5", INI_FIELD(Total.IBSCBSTot.gIBS.gIBSUFTot.vIBSUF)},
        {"gIBSMunTot", "vDif", "0,6", "0.6", INI_FIELD(Total.IBSCBSTot.gIBS.gIBSMunTot.vDif)},
        {"gIBSMunTot", "vDevTrib", "0,7", "0.7",
         INI_FIELD(Total.IBSCBSTot.gIBS.gIBSMunTot.vDevTrib)},
        {"gIBSMunTot", "vIBSMun", "0,8", "0.8", INI_FIELD(Total.IBSCBSTot.gIBS.gIBSMunTot.vIBSMun)},
        {"gCBSTot", "vDif", "1,1", "1.1", INI_FIELD(Total.IBSCBSTot.gCBS.vDif)},
        {"gCBSTot", "vDevTrib", "1,2", "1.2", INI_FIELD(Total.IBSCBSTot.gCBS.vDevTrib)},
        {"gCBSTot", "vCBS", "1,3", "1.3", INI_FIELD(Total.IBSCBSTot.gCBS.vCBS)},
        {"gCBSTot", "vCredPres", "1,4", "1.4", INI_FIELD(Total.IBSCBSTot.gCBS.vCredPres)},
        {"gMono", "vIBSMono", "2,1", "2.1", INI_FIELD(Total.IBSCBSTot.gMono.vIBSMono)},
        {"gMono", "vCBSMono", "2,2", "2.2", INI_FIELD(Total.IBSCBSTot.gMono.vCBSMono)},
        {"gMono", "vIBSMonoReten", "2,3", "2.3", INI_FIELD(Total.IBSCBSTot.gMono.vIBSMonoReten)},
        {"gMono", "vCBSMonoReten", "2,4", "2.4", INI_FIELD(Total.IBSCBSTot.gMono.vCBSMonoReten)},
        {"gMono", "vIBSMonoRet", "2,5", "2.5", INI_FIELD(Total.IBSCBSTot.gMono.vIBSMonoRet)},
        {"gMono", "vCBSMonoRet", "2,6", "2.6", INI_FIELD(Total.IBSCBSTot.gMono.vCBSMonoRet)},
        // ISSQN totals and retained taxes
        {"ISSQNtot", "ValorServicos", "300", "300", INI_FIELD(Total.ISSQNtot.vServ)},
        {"ISSQNtot", "ValorBaseISS", "290", "290", INI_FIELD(Total.ISSQNtot.vBC)},
        {"ISSQNtot", "ValorISSQN", "14,5", "14.5", INI_FIELD(Total.ISSQNtot.vISS)},
        {"ISSQNtot", "ValorPISISS", "1,9", "1.9", INI_FIELD(Total.ISSQNtot.vPIS)},
        {"ISSQNtot", "ValorCONFINSISS", "8,7", "8.7", INI_FIELD(Total.ISSQNtot.vCOFINS)},
        {"ISSQNtot", "dCompet", "31/01/2024", "31/01/2024 00:00:00",
         INI_DATE(Total.ISSQNtot.dCompet)},
        {"ISSQNtot", "vDeducao", "1", "1", INI_FIELD(Total.ISSQNtot.vDeducao)},
        {"ISSQNtot", "vOutro", "2", "2", INI_FIELD(Total.ISSQNtot.vOutro)},
        {"ISSQNtot", "vDescIncond", "3", "3", INI_FIELD(Total.ISSQNtot.vDescIncond)},
        {"ISSQNtot", "vDescCond", "4", "4", INI_FIELD(Total.ISSQNtot.vDescCond)},
        {"ISSQNtot", "vISSRet", "5", "5", INI_FIELD(Total.ISSQNtot.vISSRet)},
        {"ISSQNtot", "cRegTrib", "6", "RTISSMEEPP", INI_FIELD(Total.ISSQNtot.cRegTrib)},
        {"retTrib", "vRetPIS", "1", "1", INI_FIELD(Total.retTrib.vRetPIS)},
        {"retTrib", "vRetCOFINS", "2", "2", INI_FIELD(Total.retTrib.vRetCOFINS)},
        {"retTrib", "vRetCSLL", "3", "3", INI_FIELD(Total.retTrib.vRetCSLL)},
        {"retTrib", "vBCIRRF", "4", "4", INI_FIELD(Total.retTrib.vBCIRRF)},
        {"retTrib", "vIRRF", "5", "5", INI_FIELD(Total.retTrib.vIRRF)},
        {"retTrib", "vBCRetPrev", "6", "6", INI_FIELD(Total.retTrib.vBCRetPrev)},
        {"retTrib", "vRetPrev", "7", "7", INI_FIELD(Total.retTrib.vRetPrev)},
        // transport, legacy section and keys
        {"Transportador", "FretePorConta", "1", "mfContaDestinatario", INI_FIELD(Transp.modFrete)},
        {"Transportador", "CNPJCPF", "11222333000181", "11222333000181",
         INI_FIELD(Transp.Transporta.CNPJCPF)},
        {"Transportador", "NomeRazao", "Transportes Ltda", "Transportes Ltda",
         INI_FIELD(Transp.Transporta.xNome)},
        {"Transportador", "IE", "123", "123", INI_FIELD(Transp.Transporta.IE)},
        {"Transportador", "Endereco", "Rodovia 1", "Rodovia 1",
         INI_FIELD(Transp.Transporta.xEnder)},
        {"Transportador", "Cidade", "Campinas", "Campinas", INI_FIELD(Transp.Transporta.xMun)},
        {"Transportador", "UF", "SP", "SP", INI_FIELD(Transp.Transporta.UF)},
        {"Transportador", "ValorServico", "50", "50", INI_FIELD(Transp.retTransp.vServ)},
        {"Transportador", "ValorBase", "50", "50", INI_FIELD(Transp.retTransp.vBCRet)},
        {"Transportador", "Aliquota", "12", "12", INI_FIELD(Transp.retTransp.pICMSRet)},
        {"Transportador", "Valor", "6", "6", INI_FIELD(Transp.retTransp.vICMSRet)},
        {"Transportador", "CFOP", "5353", "5353", INI_FIELD(Transp.retTransp.CFOP)},
        {"Transportador", "CidadeCod", "3509502", "3509502", INI_FIELD(Transp.retTransp.cMunFG)},
        {"Transportador", "Placa", "ABC1D23", "ABC1D23", INI_FIELD(Transp.veicTransp.placa)},
        {"Transportador", "UFPlaca", "SP", "SP", INI_FIELD(Transp.veicTransp.UF)},
        {"Transportador", "RNTC", "12345678", "12345678", INI_FIELD(Transp.veicTransp.RNTC)},
        {"Transportador", "vagao", "V1", "V1", INI_FIELD(Transp.vagao)},
        {"Transportador", "balsa", "B1", "B1", INI_FIELD(Transp.balsa)},
        {"Reboque001", "placa", "XYZ9A87", "XYZ9A87", INI_FIELD(Transp.Reboque[0].placa)},
        {"Reboque001", "UF", "PR", "PR", INI_FIELD(Transp.Reboque[0].UF)},
        {"Reboque001", "RNTC", "87654321", "87654321", INI_FIELD(Transp.Reboque[0].RNTC)},
        // volumes and seals, legacy keys on the first volume
        {"Volume001", "Quantidade", "3", "3", INI_FIELD(Transp.Vol[0].qVol)},
        {"Volume001", "Especie", "CAIXA", "CAIXA", INI_FIELD(Transp.Vol[0].esp)},
        {"Volume001", "Marca", "ACME", "ACME", INI_FIELD(Transp.Vol[0].marca)},
        {"Volume001", "Numeracao", "1-3", "1-3", INI_FIELD(Transp.Vol[0].nVol)},
        {"Volume001", "PesoLiquido", "10,5", "10.5", INI_FIELD(Transp.Vol[0].pesoL)},
        {"Volume001", "PesoBruto", "11,25", "11.25", INI_FIELD(Transp.Vol[0].pesoB)},
        {"lacres001001", "nLacre", "L-1", "L-1", INI_FIELD(Transp.Vol[0].Lacres[0].nLacre)},
        {"Lacre001002", "nLacre", "L-2", "L-2", INI_FIELD(Transp.Vol[0].Lacres[1].nLacre)},
        {"vol002", "qVol", "1", "1", INI_FIELD(Transp.Vol[1].qVol)},
        {"vol002", "esp", "PALETE", "PALETE", INI_FIELD(Transp.Vol[1].esp)},
        {"vol002", "nVol", "9", "9", INI_FIELD(Transp.Vol[1].nVol)},
        {"vol002", "pesoL", "100", "100", INI_FIELD(Transp.Vol[1].pesoL)},
        {"vol002", "pesoB", "110", "110", INI_FIELD(Transp.Vol[1].pesoB)},
        // invoice and duplicates
        {"Fatura", "Numero", "FAT-1", "FAT-1", INI_FIELD(Cobr.Fat.nFat)},
        {"Fatura", "ValorOriginal", "1000", "1000", INI_FIELD(Cobr.Fat.vOrig)},
        {"Fatura", "ValorDesconto", "10", "10", INI_FIELD(Cobr.Fat.vDesc)},
        {"Fatura", "ValorLiquido", "990", "990", INI_FIELD(Cobr.Fat.vLiq)},
        {"Duplicata001", "Numero", "001", "001", INI_FIELD(Cobr.Dup[0].nDup)},
        {"Duplicata001", "DataVencimento", "15/02/2024", "15/02/2024 00:00:00",
         INI_DATE(Cobr.Dup[0].dVenc)},
        {"Duplicata001", "Valor", "495", "495", INI_FIELD(Cobr.Dup[0].vDup)},
        {"dup002", "nDup", "002", "002", INI_FIELD(Cobr.Dup[1].nDup)},
        {"dup002", "dVenc", "15/03/2024", "15/03/2024 00:00:00", INI_DATE(Cobr.Dup[1].dVenc)},
        {"dup002", "vDup", "495", "495", INI_FIELD(Cobr.Dup[1].vDup)},
        // payments
        {"pag001", "tpag", "03", "fpCartaoCredito", INI_FIELD(pag[0].tPag)},
        {"pag001", "xPag", "Crédito", "Crédito", INI_FIELD(pag[0].xPag)},
        {"pag001", "vPag", "1000", "1000", INI_FIELD(pag[0].vPag)},
        {"pag001", "dPag", "10/01/2024", "10/01/2024 00:00:00", INI_DATE(pag[0].dPag)},
        {"pag001", "CNPJPag", "11222333000181", "11222333000181", INI_FIELD(pag[0].CNPJPag)},
        {"pag001", "UFPag", "SP", "SP", INI_FIELD(pag[0].UFPag)},
        {"pag001", "indPag", "1", "ipPrazo", INI_FIELD(pag[0].indPag)},
        {"pag001", "tpIntegra", "1", "tiPagIntegrado", INI_FIELD(pag[0].tpIntegra)},
        {"pag001", "CNPJ", "01027058000191", "01027058000191", INI_FIELD(pag[0].CNPJ)},
        {"pag001", "tBand", "02", "bcMasterCard", INI_FIELD(pag[0].tBand)},
        {"pag001", "cAut", "AUT123", "AUT123", INI_FIELD(pag[0].cAut)},
        {"pag001", "CNPJReceb", "99888777000166", "99888777000166", INI_FIELD(pag[0].CNPJReceb)},
        {"pag001", "idTermPag", "TERM01", "TERM01", INI_FIELD(pag[0].idTermPag)},
        {"pag001", "vTroco", "5,5", "5.5", INI_FIELD(pag.vTroco)},
        // intermediary and additional information
        {"infIntermed", "CNPJ", "55666777000188", "55666777000188", INI_FIELD(infIntermed.CNPJ)},
        {"infIntermed", "idCadIntTran", "LOJA1", "LOJA1", INI_FIELD(infIntermed.idCadIntTran)},
        {"DadosAdicionais", "Fisco", "Info fisco", "Info fisco", INI_FIELD(InfAdic.infAdFisco)},
        {"DadosAdicionais", "Complemento", "Obrigado", "Obrigado", INI_FIELD(InfAdic.infCpl)},
        {"InfAdic001", "Campo", "Pedido", "Pedido", INI_FIELD(InfAdic.obsCont[0].xCampo)},
        {"InfAdic001", "Texto", "123", "123", INI_FIELD(InfAdic.obsCont[0].xTexto)},
        {"obsCont002", "xCampo", "Vendedor", "Vendedor", INI_FIELD(InfAdic.obsCont[1].xCampo)},
        {"obsCont002", "xTexto", "Ana", "Ana", INI_FIELD(InfAdic.obsCont[1].xTexto)},
        {"obsFisco001", "xCampo", "Regime", "Regime", INI_FIELD(InfAdic.obsFisco[0].xCampo)},
        {"obsFisco001", "Texto", "Especial", "Especial", INI_FIELD(InfAdic.obsFisco[0].xTexto)},
        {"procRef001", "nProc", "PROC-1", "PROC-1", INI_FIELD(InfAdic.procRef[0].nProc)},
        {"procRef001", "indProc", "1", "ipJusticaFederal", INI_FIELD(InfAdic.procRef[0].indProc)},
        {"procRef001", "tpAto", "08", "taTermoAcordo", INI_FIELD(InfAdic.procRef[0].tpAto)},
        // export, purchase, sugar cane
        {"exporta", "UFembarq", "SP", "SP", INI_FIELD(exporta.UFembarq)},
        {"exporta", "xLocEmbarq", "Porto de Santos", "Porto de Santos",
         INI_FIELD(exporta.xLocEmbarq)},
        {"exporta", "UFSaidaPais", "SP", "SP", INI_FIELD(exporta.UFSaidaPais)},
        {"exporta", "xLocExporta", "Santos", "Santos", INI_FIELD(exporta.xLocExporta)},
        {"exporta", "xLocDespacho", "Recinto", "Recinto", INI_FIELD(exporta.xLocDespacho)},
        {"compra", "xNEmp", "EMP-1", "EMP-1", INI_FIELD(compra.xNEmp)},
        {"compra", "xPed", "PED-1", "PED-1", INI_FIELD(compra.xPed)},
        {"compra", "xCont", "CONT-1", "CONT-1", INI_FIELD(compra.xCont)},
        {"cana", "safra", "2023/2024", "2023/2024", INI_FIELD(cana.safra)},
        {"cana", "ref", "01/2024", "01/2024", INI_FIELD(cana.ref)},
        {"cana", "qTotMes", "1000,5", "1000.5", INI_FIELD(cana.qTotMes)},
        {"cana", "qTotAnt", "2000,25", "2000.25", INI_FIELD(cana.qTotAnt)},
        {"cana", "qTotGer", "3000,75", "3000.75", INI_FIELD(cana.qTotGer)},
        {"cana", "vFor", "500", "500", INI_FIELD(cana.vFor)},
        {"cana", "vTotDed", "50", "50", INI_FIELD(cana.vTotDed)},
        {"cana", "vLiqFor", "450", "450", INI_FIELD(cana.vLiqFor)},
        {"forDia001", "dia", "1", "1", INI_FIELD(cana.fordia[0].dia)},
        {"forDia001", "qtde", "10,5", "10.5", INI_FIELD(cana.fordia[0].qtde)},
        {"deduc001", "xDed", "Frete", "Frete", INI_FIELD(cana.deduc[0].xDed)},
        {"deduc001", "vDed", "50", "50", INI_FIELD(cana.deduc[0].vDed)},
        // supplement, technical responsible, agricultural groups
        {"infNFeSupl", "qrCode", "https://qr.example/?p=1", "https://qr.example/?p=1",
         INI_FIELD(infNFeSupl.qrCode)},
        {"infNFeSupl", "urlChave", "https://consulta.example", "https://consulta.example",
         INI_FIELD(infNFeSupl.urlChave)},
        {"infRespTec", "CNPJ", "33444555000166", "33444555000166", INI_FIELD(infRespTec.CNPJ)},
        {"infRespTec", "xContato", "Suporte", "Suporte", INI_FIELD(infRespTec.xContato)},
        {"infRespTec", "email", "suporte@example.com", "suporte@example.com",
         INI_FIELD(infRespTec.email)},
        {"infRespTec", "fone", "1130000000", "1130000000", INI_FIELD(infRespTec.fone)},
        {"infRespTec", "idCSRT", "7", "0", INI_FIELD(infRespTec.idCSRT)},
        {"defensivo01", "nReceituario", "REC-1", "REC-1",
         INI_FIELD(agropecuario.defensivo[0].nReceituario)},
        {"defensivo01", "CPFRespTec", "12345678909", "12345678909",
         INI_FIELD(agropecuario.defensivo[0].CPFRespTec)},
        {"defensivo02", "nReceituario", "REC-2", "REC-2",
         INI_FIELD(agropecuario.defensivo[1].nReceituario)},
        {"guiaTransito", "UFGuia", "MT", "MT", INI_FIELD(agropecuario.guiaTransito.UFGuia)},
        {"guiaTransito", "tpGuia", "1", "tpgGTA", INI_FIELD(agropecuario.guiaTransito.tpGuia)},
        {"guiaTransito", "serieGuia", "A", "A", INI_FIELD(agropecuario.guiaTransito.serieGuia)},
        {"guiaTransito", "nGuia", "12345", "12345", INI_FIELD(agropecuario.guiaTransito.nGuia)},
    };
    // A fresh model, so every expected value can only come from the INI.
    TNFe nfe;
    // expectFields also asserts that LerIni returned true before it checks any row.
    expectFields(nfe, rows);
    // Two volumes, matching the two volume sections; the list ends at the first missing number.
    EXPECT_EQ(nfe.Transp.Vol.Count(), 2);
    // Every seal row names volume 001, so the second volume stays without seals.
    EXPECT_EQ(nfe.Transp.Vol[1].Lacres.Count(), 0);
    // defensivo01 and defensivo02 give exactly two entries.
    EXPECT_EQ(nfe.agropecuario.defensivo.Count(), 2);
}

// Pre-filled fields tell apart groups the reader always rewrites from those it touches only when
// their trigger keys are present.
TEST(NFeIniReaderClosing, AbsentTotalsAreZeroedAndOptionalGroupsLeftAlone) {
    TNFe nfe;
    // A reset to zero or empty shows that a group was read, while an unchanged value or antes
    // shows that it was skipped.
    nfe.Total.ICMSTot.vNF = Currency(99);
    nfe.Total.vNFTot = 99;
    nfe.Total.ISTot.vIS = 7;
    nfe.exporta.UFembarq = "antes";
    nfe.compra.xNEmp = "antes";
    nfe.infNFeSupl.qrCode = "antes";
    nfe.infRespTec.CNPJ = "antes";
    nfe.agropecuario.guiaTransito.nGuia = "antes";
    TNFeIniReader reader(nfe);
    // There is no [Total], [ISTot], [IBSCBSTot], [infNFeSupl], [infRespTec] or [guiaTransito]
    // section; [exporta] lacks both UF keys and [compra] has only an empty key.
    reader.LerIni("[gIBS]\nvIBS=1\n[exporta]\nxLocEmbarq=sem UF\n[compra]\nxNEmp=\n");
    // ICMSTot and vNFTot are rewritten even without a [Total] section, so they fall to zero.
    EXPECT_EQ(nfe.Total.ICMSTot.vNF, Currency(0));
    EXPECT_EQ(nfe.Total.vNFTot, 0);
    // ISTot, by contrast, is left alone when its own section is absent.
    EXPECT_EQ(nfe.Total.ISTot.vIS, 7);
    EXPECT_EQ(nfe.Total.IBSCBSTot.gIBS.vIBS, 0) << "[gIBS] needs [IBSCBSTot]";
    // Without UFembarq or UFSaidaPais the export group is skipped, so xLocEmbarq is not read and
    // the old value stays.
    EXPECT_EQ(nfe.exporta.UFembarq, "antes");
    // An empty xNEmp on its own does not start the purchase group.
    EXPECT_EQ(nfe.compra.xNEmp, "antes");
    EXPECT_EQ(nfe.infNFeSupl.qrCode, "antes");
    EXPECT_EQ(nfe.infRespTec.CNPJ, "antes");
    EXPECT_EQ(nfe.agropecuario.guiaTransito.nGuia, "antes");
    // With no transport section the freight mode falls to mfContaEmitente and the ISSQN regime to
    // RTISSNenhum; no payments or volumes are created.
    EXPECT_EQ(nfe.Transp.modFrete, TpcnModalidadeFrete::mfContaEmitente);
    EXPECT_EQ(nfe.Total.ISSQNtot.cRegTrib, TpcnRegTribISSQN::RTISSNenhum);
    EXPECT_EQ(nfe.pag.Count(), 0);
    EXPECT_EQ(nfe.Transp.Vol.Count(), 0);
}

// Volume reading walks the numbers from 001 and stops at the first section whose six keys (qVol,
// esp, Marca, nVol, pesoL, pesoB) are all empty, so Volume003 is never reached even though it has
// a value.
TEST(NFeIniReaderClosing, VolumesEndWhenAllSixKeysAreEmpty) {
    const TNFe nfe = readIni("[Volume001]\nPesoBruto=12,5\n"
                             "[Volume002]\nqVol=\nesp=\nMarca=\nnVol=\npesoL=\npesoB=\n"
                             "[Volume003]\nqVol=9\n");
    ASSERT_EQ(nfe.Transp.Vol.Count(), 1);
    // A single key, PesoBruto here, is enough to keep a volume; the keys it lacks stay at their
    // zero values.
    EXPECT_EQ(nfe.Transp.Vol[0].pesoB, Currency(12.5));
    EXPECT_EQ(nfe.Transp.Vol[0].qVol, 0);

    // Seal sections carry the volume number and then the seal number, and both spellings attach
    // the seal to the right volume.
    const TNFe seals = readIni("[vol001]\nqVol=1\n[lacres001001]\nnLacre=A\n"
                               "[vol002]\nqVol=1\n[Lacre002001]\nnLacre=B\n");
    // Two volumes, each holding the one seal named after it.
    ASSERT_EQ(seals.Transp.Vol.Count(), 2);
    ASSERT_EQ(seals.Transp.Vol[0].Lacres.Count(), 1);
    EXPECT_EQ(seals.Transp.Vol[0].Lacres[0].nLacre, "A");
    ASSERT_EQ(seals.Transp.Vol[1].Lacres.Count(), 1);
    EXPECT_EQ(seals.Transp.Vol[1].Lacres[0].nLacre, "B");
}

// vTroco is a single field on the payment list, and a later payment overwrites it only with a
// value above zero.
TEST(NFeIniReaderClosing, ChangeComesFromTheLastPositivePayment) {
    struct Case {
        std::string second;
        std::string expected;
    };
    // Value of the second payment's vTroco: 7 replaces the 5 from the first payment, while 0,
    // empty and -1 leave 5 in place.
    const Case cases[] = {{"0", "5"}, {"7", "7"}, {"", "5"}, {"-1", "5"}};
    for (const Case &c : cases) {
        // readIni builds a fresh model on every run, so the cases share no state.
        const TNFe nfe =
            readIni("[pag001]\ntpag=01\nvTroco=5\n[pag002]\ntpag=01\nvTroco=" + c.second + "\n");
        // Compared through show, the same text form the field table uses.
        EXPECT_EQ(show(nfe.pag.vTroco), c.expected) << c.second;
    }
    // Payments without any vTroco key keep the value that was already in the model.
    TNFe kept;
    kept.pag.vTroco = Currency(3);
    TNFeIniReader reader(kept);
    reader.LerIni("[pag001]\ntpag=01\nvPag=10\n");
    EXPECT_EQ(kept.pag.vTroco, Currency(3));
}

// Each optional group is read only when certain keys are present, and once read every field is set
// from the INI, empty when missing.
TEST(NFeIniReaderClosing, PresenceTestsOfExportPurchaseAndGuide) {
    const TNFe exporta = readIni("[exporta]\nUFSaidaPais=RJ\nxLocEmbarq=Porto\n");
    // UFSaidaPais is enough to read the export group, and the absent UFembarq becomes empty.
    EXPECT_EQ(exporta.exporta.UFembarq, "");
    EXPECT_EQ(exporta.exporta.UFSaidaPais, "RJ");
    EXPECT_EQ(exporta.exporta.xLocEmbarq, "Porto");

    TNFe compra;
    compra.compra.xNEmp = "antes";
    TNFeIniReader reader(compra);
    reader.LerIni("[compra]\nxCont=C1\n");
    // Once xCont starts the purchase group, the absent xNEmp overwrites the old value with empty.
    EXPECT_EQ(compra.compra.xNEmp, "");
    EXPECT_EQ(compra.compra.xPed, "");
    EXPECT_EQ(compra.compra.xCont, "C1");

    const TNFe guia = readIni("[guiaTransito]\nUFGuia=MT\n");
    // UFGuia starts the guide group; an absent nGuia reads as 0 and an absent tpGuia as tpgNenhum.
    EXPECT_EQ(guia.agropecuario.guiaTransito.nGuia, "0");
    EXPECT_EQ(guia.agropecuario.guiaTransito.tpGuia, TtpGuia::tpgNenhum);
}

// Each pair of sections probes which name or width the reader looks for, and which one wins when
// both are present.
TEST(NFeIniReaderClosing, NumberingWidthsAndLegacyNames) {
    const TNFe nfe = readIni("[defensivo001]\nnReceituario=R3\n"
                             "[obsCont001]\nxCampo=Novo\n[InfAdic001]\nxCampo=Velho\n"
                             "[Fatura]\nnFat=F1\n[fat]\nnFat=F2\nvLiq=9\n"
                             "[pag001]\ntpag=FIM\n[pag002]\ntpag=01\n");
    // The three-digit defensivo001 is not found.
    EXPECT_EQ(nfe.agropecuario.defensivo.Count(), 0) << "pesticides use two digits";
    // When obsCont001 and InfAdic001 both exist, only one entry is read, from obsCont001.
    ASSERT_EQ(nfe.InfAdic.obsCont.Count(), 1);
    EXPECT_EQ(nfe.InfAdic.obsCont[0].xCampo, "Novo");
    // Fatura wins over fat: nFat comes from it, and the vLiq=9 in fat is never read.
    EXPECT_EQ(nfe.Cobr.Fat.nFat, "F1");
    EXPECT_EQ(nfe.Cobr.Fat.vLiq, Currency(0));
    // tpag=FIM ends the payment list at the first section, so pag002 is never read.
    EXPECT_EQ(nfe.pag.Count(), 0);
}

// Every case follows a [Total] section, and a bad value raises an Exception whose message names
// the offending text.
TEST(NFeIniReaderClosing, BadValuesInClosingSections) {
    struct Case {
        std::string text;
        std::string message;
    };
    // The cases are a non-integer, an enum code outside TtpGuia, an ISO date where dd/mm/yyyy is
    // expected, and an impossible day.
    const Case cases[] = {
        {"[forDia001]\ndia=1o\n", "'1o' não é um número inteiro válido"},
        {"[guiaTransito]\ntpGuia=9\n", "Valor string inválido para TtpGuia: 9"},
        {"[dup001]\nnDup=1\ndVenc=2024-02-15\n", "Data inválida: 2024-02-15"},
        {"[ISSQNtot]\ndCompet=31/02/2024\n", "Data inválida: 31/02/2024"},
    };
    for (const Case &c : cases) {
        // A fresh model and reader per case, so a partial read from one case cannot leak into the
        // next.
        TNFe nfe;
        TNFeIniReader reader(nfe);
        // The sentinel makes a case that raises nothing fail with a readable message.
        std::string message = "<nothing raised>";
        try {
            reader.LerIni("[Total]\nvNF=10\n" + c.text);
        } catch (const Exception &e) {
            message = e.what();
        }
        // Messages are matched exactly, so changing any message text breaks this check.
        EXPECT_EQ(message, c.message) << c.text;
    }
    // Unknown payment codes never raise: the table's first member.
    const TNFe nfe = readIni("[pag001]\ntpag=77\ntBand=99\n");
    ASSERT_EQ(nfe.pag.Count(), 1);
    EXPECT_EQ(nfe.pag[0].tPag, TpcnFormaPagamento::fpDinheiro);
}
