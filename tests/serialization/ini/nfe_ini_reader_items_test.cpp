// INI form of an invoice: item sections.

#include "ini_reader_test_support.h"

#include "platform/exceptions.h"

#include <gtest/gtest.h>

using namespace orvo;
using namespace orvo::testing;

namespace {

const std::string kChave = "35240112345678000195550010000045671123456780";

} // namespace

// Reads one document that holds every item section and key, then checks the result row by row.
// Legacy section names (Produto001, Veiculo001, Combustivel001, Medicamento001001, LADI001001001)
// and legacy keys (Codigo, Descricao, ValorUnitario, CM3, CMKG) sit beside schema names (det002,
// veicProd002, med002001, comb002, adi001001002), so both spellings must reach the same fields.
// Section suffixes carry the indexes: three digits for the item, then three more for a nested
// entry, so NVE001002 maps to Det[0].Prod.NVE[1]. gCred uses a single digit after the item and
// origComb uses two.
TEST(NFeIniReaderItems, EveryItemKeyLandsInItsField) {
    // Each row gives the section, the key, the raw value, the text the field is expected to show,
    // and the field. Where the raw value and the expected text differ, the reader converts. A
    // comma decimal "2,5" becomes 2.5, and trailing zeros drop ("6,10" becomes 6.1). Codes become
    // enumerator names ("N" becomes ieNaoRelevante, "1" becomes tvMaritima). Dates gain "
    // 00:00:00". The nItem row writes 7 but expects 1. The det002 rows check qCom, uCom and vUnCom
    // against qTrib, uTrib and vUnTrib. The ICMS002 row checks that CST reads cst00 in a section
    // that sets only orig and CSOSN.
    const std::vector<FieldCase> rows = {
        // product, legacy section name and keys
        {"Produto001", "Codigo", "P-1", "P-1", INI_FIELD(Det[0].Prod.cProd)},
        {"Produto001", "infAdProd", "Lote especial", "Lote especial", INI_FIELD(Det[0].infAdProd)},
        {"Produto001", "EAN", "7891234567895", "7891234567895", INI_FIELD(Det[0].Prod.cEAN)},
        {"Produto001", "cBarra", "ABC123", "ABC123", INI_FIELD(Det[0].Prod.cBarra)},
        {"Produto001", "Descricao", "Café torrado", "Café torrado", INI_FIELD(Det[0].Prod.xProd)},
        {"Produto001", "NCM", "09012100", "09012100", INI_FIELD(Det[0].Prod.NCM)},
        {"Produto001", "CEST", "1700100", "1700100", INI_FIELD(Det[0].Prod.CEST)},
        {"Produto001", "indEscala", "N", "ieNaoRelevante", INI_FIELD(Det[0].Prod.indEscala)},
        {"Produto001", "CNPJFab", "11222333000181", "11222333000181",
         INI_FIELD(Det[0].Prod.CNPJFab)},
        {"Produto001", "cBenef", "SP123456", "SP123456", INI_FIELD(Det[0].Prod.cBenef)},
        {"Produto001", "EXTIPI", "01", "01", INI_FIELD(Det[0].Prod.EXTIPI)},
        {"Produto001", "CFOP", "5102", "5102", INI_FIELD(Det[0].Prod.CFOP)},
        {"Produto001", "Unidade", "KG", "KG", INI_FIELD(Det[0].Prod.uCom)},
        {"Produto001", "Quantidade", "2,5", "2.5", INI_FIELD(Det[0].Prod.qCom)},
        {"Produto001", "ValorUnitario", "10,123456", "10.123456", INI_FIELD(Det[0].Prod.vUnCom)},
        {"Produto001", "ValorTotal", "25.31", "25.31", INI_FIELD(Det[0].Prod.vProd)},
        {"Produto001", "cEANTrib", "7891234567895", "7891234567895",
         INI_FIELD(Det[0].Prod.cEANTrib)},
        {"Produto001", "cBarraTrib", "DEF456", "DEF456", INI_FIELD(Det[0].Prod.cBarraTrib)},
        {"Produto001", "uTrib", "UN", "UN", INI_FIELD(Det[0].Prod.uTrib)},
        {"Produto001", "qTrib", "5", "5", INI_FIELD(Det[0].Prod.qTrib)},
        {"Produto001", "vUnTrib", "5.0615", "5.0615", INI_FIELD(Det[0].Prod.vUnTrib)},
        {"Produto001", "vFrete", "1,10", "1.1", INI_FIELD(Det[0].Prod.vFrete)},
        {"Produto001", "vSeg", "0,20", "0.2", INI_FIELD(Det[0].Prod.vSeg)},
        {"Produto001", "ValorDesconto", "0,30", "0.3", INI_FIELD(Det[0].Prod.vDesc)},
        {"Produto001", "vOutro", "0,40", "0.4", INI_FIELD(Det[0].Prod.vOutro)},
        {"Produto001", "indTot", "0", "itNaoSomaTotalNFe", INI_FIELD(Det[0].Prod.IndTot)},
        {"Produto001", "xPed", "PED-9", "PED-9", INI_FIELD(Det[0].Prod.xPed)},
        {"Produto001", "nItemPed", "3", "3", INI_FIELD(Det[0].Prod.nItemPed)},
        {"Produto001", "nFCI", "B01F70AF-10BF-4B1F-848C-65FF57F616FE",
         "B01F70AF-10BF-4B1F-848C-65FF57F616FE", INI_FIELD(Det[0].Prod.nFCI)},
        {"Produto001", "nRECOPI", "20240101123456789012", "20240101123456789012",
         INI_FIELD(Det[0].Prod.nRECOPI)},
        {"Produto001", "vTotTrib", "3,21", "3.21", INI_FIELD(Det[0].Imposto.vTotTrib)},
        {"Produto001", "vItem", "26,71", "26.71", INI_FIELD(Det[0].vItem)},
        {"Produto001", "nItem", "7", "1", INI_FIELD(Det[0].Prod.nItem)},
        // presumed credits, NVE, batches
        {"gCred0011", "cCredPresumido", "SP000001", "SP000001",
         INI_FIELD(Det[0].Prod.CredPresumido[0].cCredPresumido)},
        {"gCred0011", "pCredPresumido", "1,5", "1.5",
         INI_FIELD(Det[0].Prod.CredPresumido[0].pCredPresumido)},
        {"gCred0011", "vCredPresumido", "0,38", "0.38",
         INI_FIELD(Det[0].Prod.CredPresumido[0].vCredPresumido)},
        {"NVE001001", "NVE", "AA0001", "AA0001", INI_FIELD(Det[0].Prod.NVE[0].NVE)},
        {"NVE001002", "NVE", "AB0002", "AB0002", INI_FIELD(Det[0].Prod.NVE[1].NVE)},
        {"rastro001001", "nLote", "L-77", "L-77", INI_FIELD(Det[0].Prod.rastro[0].nLote)},
        {"rastro001001", "qLote", "2,5", "2.5", INI_FIELD(Det[0].Prod.rastro[0].qLote)},
        {"rastro001001", "dFab", "01/01/2024", "01/01/2024 00:00:00",
         INI_DATE(Det[0].Prod.rastro[0].dFab)},
        {"rastro001001", "dVal", "01/01/2025", "01/01/2025 00:00:00",
         INI_DATE(Det[0].Prod.rastro[0].dVal)},
        {"rastro001001", "cAgreg", "AG1", "AG1", INI_FIELD(Det[0].Prod.rastro[0].cAgreg)},
        // import declaration with two additions (legacy and schema names)
        {"DI001001", "NumeroDI", "2401234567", "2401234567", INI_FIELD(Det[0].Prod.DI[0].nDi)},
        {"DI001001", "DataRegistroDI", "10/01/2024", "10/01/2024 00:00:00",
         INI_DATE(Det[0].Prod.DI[0].dDi)},
        {"DI001001", "LocalDesembaraco", "Santos", "Santos",
         INI_FIELD(Det[0].Prod.DI[0].xLocDesemb)},
        {"DI001001", "UFDesembaraco", "SP", "SP", INI_FIELD(Det[0].Prod.DI[0].UFDesemb)},
        {"DI001001", "DataDesembaraco", "12/01/2024", "12/01/2024 00:00:00",
         INI_DATE(Det[0].Prod.DI[0].dDesemb)},
        {"DI001001", "tpViaTransp", "1", "tvMaritima", INI_FIELD(Det[0].Prod.DI[0].tpViaTransp)},
        {"DI001001", "vAFRMM", "100,5", "100.5", INI_FIELD(Det[0].Prod.DI[0].vAFRMM)},
        {"DI001001", "tpIntermedio", "2", "tiContaOrdem",
         INI_FIELD(Det[0].Prod.DI[0].tpIntermedio)},
        {"DI001001", "CNPJ", "11222333000181", "11222333000181", INI_FIELD(Det[0].Prod.DI[0].CNPJ)},
        {"DI001001", "UFTerceiro", "RJ", "RJ", INI_FIELD(Det[0].Prod.DI[0].UFTerceiro)},
        {"DI001001", "CodigoExportador", "EXP1", "EXP1", INI_FIELD(Det[0].Prod.DI[0].cExportador)},
        {"LADI001001001", "NumeroAdicao", "1", "1", INI_FIELD(Det[0].Prod.DI[0].adi[0].nAdicao)},
        {"LADI001001001", "nSeqAdi", "5", "5", INI_FIELD(Det[0].Prod.DI[0].adi[0].nSeqAdi)},
        {"LADI001001001", "CodigoFabricante", "FAB1", "FAB1",
         INI_FIELD(Det[0].Prod.DI[0].adi[0].cFabricante)},
        {"LADI001001001", "DescontoADI", "1,25", "1.25",
         INI_FIELD(Det[0].Prod.DI[0].adi[0].vDescDI)},
        {"LADI001001001", "nDraw", "20249999999", "20249999999",
         INI_FIELD(Det[0].Prod.DI[0].adi[0].nDraw)},
        {"adi001001002", "nAdicao", "2", "2", INI_FIELD(Det[0].Prod.DI[0].adi[1].nAdicao)},
        {"adi001001002", "cFabricante", "FAB2", "FAB2",
         INI_FIELD(Det[0].Prod.DI[0].adi[1].cFabricante)},
        // export details
        {"detExport001001", "nDraw", "20241111111", "20241111111",
         INI_FIELD(Det[0].Prod.detExport[0].nDraw)},
        {"detExport001001", "nRE", "123456789012", "123456789012",
         INI_FIELD(Det[0].Prod.detExport[0].nRE)},
        {"detExport001001", "chNFe", kChave, kChave, INI_FIELD(Det[0].Prod.detExport[0].chNFe)},
        {"detExport001001", "qExport", "3", "3", INI_FIELD(Det[0].Prod.detExport[0].qExport)},
        // returned tax replaces the product's values
        {"impostoDevol001", "pDevol", "50", "50", INI_FIELD(Det[0].pDevol)},
        {"impostoDevol001", "vIPIDevol", "2,5", "2.5", INI_FIELD(Det[0].vIPIDevol)},
        // vehicle, legacy section name
        {"Veiculo001", "Chassi", "9BWZZZ377VT004251", "9BWZZZ377VT004251",
         INI_FIELD(Det[0].Prod.veicProd.chassi)},
        {"Veiculo001", "tpOP", "2", "toFaturamentoDireto", INI_FIELD(Det[0].Prod.veicProd.tpOP)},
        {"Veiculo001", "cCor", "01", "01", INI_FIELD(Det[0].Prod.veicProd.cCor)},
        {"Veiculo001", "xCor", "Prata", "Prata", INI_FIELD(Det[0].Prod.veicProd.xCor)},
        {"Veiculo001", "pot", "110", "110", INI_FIELD(Det[0].Prod.veicProd.pot)},
        {"Veiculo001", "CM3", "1600", "1600", INI_FIELD(Det[0].Prod.veicProd.Cilin)},
        {"Veiculo001", "pesoL", "1100", "1100", INI_FIELD(Det[0].Prod.veicProd.pesoL)},
        {"Veiculo001", "pesoB", "1200", "1200", INI_FIELD(Det[0].Prod.veicProd.pesoB)},
        {"Veiculo001", "nSerie", "S1", "S1", INI_FIELD(Det[0].Prod.veicProd.nSerie)},
        {"Veiculo001", "tpComb", "16", "16", INI_FIELD(Det[0].Prod.veicProd.tpComb)},
        {"Veiculo001", "nMotor", "M1", "M1", INI_FIELD(Det[0].Prod.veicProd.nMotor)},
        {"Veiculo001", "CMKG", "1500", "1500", INI_FIELD(Det[0].Prod.veicProd.CMT)},
        {"Veiculo001", "dist", "2500", "2500", INI_FIELD(Det[0].Prod.veicProd.dist)},
        {"Veiculo001", "anoMod", "2025", "2025", INI_FIELD(Det[0].Prod.veicProd.anoMod)},
        {"Veiculo001", "anoFab", "2024", "2024", INI_FIELD(Det[0].Prod.veicProd.anoFab)},
        {"Veiculo001", "tpPint", "M", "M", INI_FIELD(Det[0].Prod.veicProd.tpPint)},
        {"Veiculo001", "tpVeic", "6", "6", INI_FIELD(Det[0].Prod.veicProd.tpVeic)},
        {"Veiculo001", "espVeic", "1", "1", INI_FIELD(Det[0].Prod.veicProd.espVeic)},
        {"Veiculo001", "VIN", "N", "N", INI_FIELD(Det[0].Prod.veicProd.VIN)},
        {"Veiculo001", "condVeic", "2", "cvInacabado", INI_FIELD(Det[0].Prod.veicProd.condVeic)},
        {"Veiculo001", "cMod", "123456", "123456", INI_FIELD(Det[0].Prod.veicProd.cMod)},
        {"Veiculo001", "cCorDENATRAN", "10", "10", INI_FIELD(Det[0].Prod.veicProd.cCorDENATRAN)},
        {"Veiculo001", "lota", "5", "5", INI_FIELD(Det[0].Prod.veicProd.lota)},
        {"Veiculo001", "tpRest", "0", "0", INI_FIELD(Det[0].Prod.veicProd.tpRest)},
        // medicine, weapon
        {"Medicamento001001", "cProdANVISA", "1234567890123", "1234567890123",
         INI_FIELD(Det[0].Prod.med[0].cProdANVISA)},
        {"Medicamento001001", "xMotivoIsencao", "Isento", "Isento",
         INI_FIELD(Det[0].Prod.med[0].xMotivoIsencao)},
        {"Medicamento001001", "nLote", "ML1", "ML1", INI_FIELD(Det[0].Prod.med[0].nLote)},
        {"Medicamento001001", "qLote", "10", "10", INI_FIELD(Det[0].Prod.med[0].qLote)},
        {"Medicamento001001", "dFab", "01/06/2024", "01/06/2024 00:00:00",
         INI_DATE(Det[0].Prod.med[0].dFab)},
        {"Medicamento001001", "dVal", "01/06/2026", "01/06/2026 00:00:00",
         INI_DATE(Det[0].Prod.med[0].dVal)},
        {"Medicamento001001", "vPMC", "35,9", "35.9", INI_FIELD(Det[0].Prod.med[0].vPMC)},
        {"Arma001001", "nSerie", "AR-1", "AR-1", INI_FIELD(Det[0].Prod.arma[0].nSerie)},
        {"Arma001001", "tpArma", "1", "taUsoRestrito", INI_FIELD(Det[0].Prod.arma[0].tpArma)},
        {"Arma001001", "nCano", "C-1", "C-1", INI_FIELD(Det[0].Prod.arma[0].nCano)},
        {"Arma001001", "descr", "Pistola", "Pistola", INI_FIELD(Det[0].Prod.arma[0].descr)},
        // fuel with its subgroups, legacy section name
        {"Combustivel001", "cProdANP", "210203001", "210203001",
         INI_FIELD(Det[0].Prod.comb.cProdANP)},
        {"Combustivel001", "pMixGN", "1,5", "1.5", INI_FIELD(Det[0].Prod.comb.pMixGN)},
        {"Combustivel001", "descANP", "GLP", "GLP", INI_FIELD(Det[0].Prod.comb.descANP)},
        {"Combustivel001", "pGLP", "60", "60", INI_FIELD(Det[0].Prod.comb.pGLP)},
        {"Combustivel001", "pGNn", "30", "30", INI_FIELD(Det[0].Prod.comb.pGNn)},
        {"Combustivel001", "pGNi", "10", "10", INI_FIELD(Det[0].Prod.comb.pGNi)},
        {"Combustivel001", "vPart", "4,5", "4.5", INI_FIELD(Det[0].Prod.comb.vPart)},
        {"Combustivel001", "CODIF", "123", "123", INI_FIELD(Det[0].Prod.comb.CODIF)},
        {"Combustivel001", "qTemp", "100,5", "100.5", INI_FIELD(Det[0].Prod.comb.qTemp)},
        {"Combustivel001", "UFCons", "SP", "SP", INI_FIELD(Det[0].Prod.comb.UFcons)},
        {"Combustivel001", "pBio", "12", "12", INI_FIELD(Det[0].Prod.comb.pBio)},
        {"origComb00101", "cUFOrig", "35", "35", INI_FIELD(Det[0].Prod.comb.origComb[0].cUFOrig)},
        {"origComb00101", "indImport", "1", "iiImportado",
         INI_FIELD(Det[0].Prod.comb.origComb[0].indImport)},
        {"origComb00101", "pOrig", "100", "100", INI_FIELD(Det[0].Prod.comb.origComb[0].pOrig)},
        {"CIDE001", "qBCprod", "10", "10", INI_FIELD(Det[0].Prod.comb.CIDE.qBCProd)},
        {"CIDE001", "vAliqProd", "0,1", "0.1", INI_FIELD(Det[0].Prod.comb.CIDE.vAliqProd)},
        {"CIDE001", "vCIDE", "1", "1", INI_FIELD(Det[0].Prod.comb.CIDE.vCIDE)},
        {"encerrante001", "nBico", "2", "2", INI_FIELD(Det[0].Prod.comb.encerrante.nBico)},
        {"encerrante001", "nBomba", "3", "3", INI_FIELD(Det[0].Prod.comb.encerrante.nBomba)},
        {"encerrante001", "nTanque", "4", "4", INI_FIELD(Det[0].Prod.comb.encerrante.nTanque)},
        {"encerrante001", "vEncIni", "1000,5", "1000.5",
         INI_FIELD(Det[0].Prod.comb.encerrante.vEncIni)},
        {"encerrante001", "vEncFin", "1010,5", "1010.5",
         INI_FIELD(Det[0].Prod.comb.encerrante.vEncFin)},
        {"ICMSComb001", "vBCICMS", "11", "11", INI_FIELD(Det[0].Prod.comb.ICMS.vBCICMS)},
        {"ICMSComb001", "vICMS", "12", "12", INI_FIELD(Det[0].Prod.comb.ICMS.vICMS)},
        {"ICMSComb001", "vBCICMSST", "13", "13", INI_FIELD(Det[0].Prod.comb.ICMS.vBCICMSST)},
        {"ICMSComb001", "vICMSST", "14", "14", INI_FIELD(Det[0].Prod.comb.ICMS.vICMSST)},
        {"ICMSInter001", "vBCICMSSTDest", "15", "15",
         INI_FIELD(Det[0].Prod.comb.ICMSInter.vBCICMSSTDest)},
        {"ICMSInter001", "vICMSSTDest", "16", "16",
         INI_FIELD(Det[0].Prod.comb.ICMSInter.vICMSSTDest)},
        {"ICMSCons001", "vBCICMSSTCons", "17", "17",
         INI_FIELD(Det[0].Prod.comb.ICMSCons.vBCICMSSTCons)},
        {"ICMSCons001", "vICMSSTCons", "18", "18",
         INI_FIELD(Det[0].Prod.comb.ICMSCons.vICMSSTCons)},
        {"ICMSCons001", "UFCons", "MG", "MG", INI_FIELD(Det[0].Prod.comb.ICMSCons.UFcons)},
        // ICMS: the codes, a few legacy keys and the money keys
        {"ICMS001", "Origem", "2", "oeEstrangeiraAdquiridaBrasil",
         INI_FIELD(Det[0].Imposto.ICMS.orig)},
        {"ICMS001", "CST", "10", "cst10", INI_FIELD(Det[0].Imposto.ICMS.CST)},
        {"ICMS001", "CSOSN", "900", "csosn900", INI_FIELD(Det[0].Imposto.ICMS.CSOSN)},
        {"ICMS001", "Modalidade", "3", "dbiValorOperacao", INI_FIELD(Det[0].Imposto.ICMS.modBC)},
        {"ICMS001", "PercentualReducao", "10", "10", INI_FIELD(Det[0].Imposto.ICMS.pRedBC)},
        {"ICMS001", "cBenefRBC", "RBC1", "RBC1", INI_FIELD(Det[0].Imposto.ICMS.cBenefRBC)},
        {"ICMS001", "ValorBase", "100", "100", INI_FIELD(Det[0].Imposto.ICMS.vBC)},
        {"ICMS001", "Aliquota", "18", "18", INI_FIELD(Det[0].Imposto.ICMS.pICMS)},
        {"ICMS001", "Valor", "18,00", "18", INI_FIELD(Det[0].Imposto.ICMS.vICMS)},
        {"ICMS001", "vBCFCP", "100", "100", INI_FIELD(Det[0].Imposto.ICMS.vBCFCP)},
        {"ICMS001", "pFCP", "2", "2", INI_FIELD(Det[0].Imposto.ICMS.pFCP)},
        {"ICMS001", "vFCP", "2", "2", INI_FIELD(Det[0].Imposto.ICMS.vFCP)},
        {"ICMS001", "ModalidadeST", "4", "dbisMargemValorAgregado",
         INI_FIELD(Det[0].Imposto.ICMS.modBCST)},
        {"ICMS001", "pMVAST", "40", "40", INI_FIELD(Det[0].Imposto.ICMS.pMVAST)},
        {"ICMS001", "pRedBCST", "5", "5", INI_FIELD(Det[0].Imposto.ICMS.pRedBCST)},
        {"ICMS001", "vBCST", "140", "140", INI_FIELD(Det[0].Imposto.ICMS.vBCST)},
        {"ICMS001", "pICMSST", "18", "18", INI_FIELD(Det[0].Imposto.ICMS.pICMSST)},
        {"ICMS001", "vICMSST", "7,2", "7.2", INI_FIELD(Det[0].Imposto.ICMS.vICMSST)},
        {"ICMS001", "vBCFCPST", "140", "140", INI_FIELD(Det[0].Imposto.ICMS.vBCFCPST)},
        {"ICMS001", "pFCPST", "2", "2", INI_FIELD(Det[0].Imposto.ICMS.pFCPST)},
        {"ICMS001", "vFCPST", "0,8", "0.8", INI_FIELD(Det[0].Imposto.ICMS.vFCPST)},
        {"ICMS001", "UFST", "SP", "SP", INI_FIELD(Det[0].Imposto.ICMS.UFST)},
        {"ICMS001", "pBCOp", "60", "60", INI_FIELD(Det[0].Imposto.ICMS.pBCOp)},
        {"ICMS001", "vBCSTRet", "21", "21", INI_FIELD(Det[0].Imposto.ICMS.vBCSTRet)},
        {"ICMS001", "pST", "22", "22", INI_FIELD(Det[0].Imposto.ICMS.pST)},
        {"ICMS001", "vICMSSTRet", "23", "23", INI_FIELD(Det[0].Imposto.ICMS.vICMSSTRet)},
        {"ICMS001", "ValorBaseFCPSTRes", "24", "24", INI_FIELD(Det[0].Imposto.ICMS.vBCFCPSTRet)},
        {"ICMS001", "PercentualFCPSTRet", "25", "25", INI_FIELD(Det[0].Imposto.ICMS.pFCPSTRet)},
        {"ICMS001", "ValorFCPSTRet", "26", "26", INI_FIELD(Det[0].Imposto.ICMS.vFCPSTRet)},
        {"ICMS001", "motDesICMS", "9", "mdiOutros", INI_FIELD(Det[0].Imposto.ICMS.motDesICMS)},
        {"ICMS001", "pCredSN", "1,25", "1.25", INI_FIELD(Det[0].Imposto.ICMS.pCredSN)},
        {"ICMS001", "vCredICMSSN", "1,5", "1.5", INI_FIELD(Det[0].Imposto.ICMS.vCredICMSSN)},
        {"ICMS001", "vBCSTDest", "27", "27", INI_FIELD(Det[0].Imposto.ICMS.vBCSTDest)},
        {"ICMS001", "vICMSSTDest", "28", "28", INI_FIELD(Det[0].Imposto.ICMS.vICMSSTDest)},
        {"ICMS001", "vICMSDeson", "29", "29", INI_FIELD(Det[0].Imposto.ICMS.vICMSDeson)},
        {"ICMS001", "vICMSOp", "30", "30", INI_FIELD(Det[0].Imposto.ICMS.vICMSOp)},
        {"ICMS001", "pDif", "31", "31", INI_FIELD(Det[0].Imposto.ICMS.pDif)},
        {"ICMS001", "vICMSDif", "32", "32", INI_FIELD(Det[0].Imposto.ICMS.vICMSDif)},
        {"ICMS001", "pRedBCEfet", "33", "33", INI_FIELD(Det[0].Imposto.ICMS.pRedBCEfet)},
        {"ICMS001", "vBCEfet", "34", "34", INI_FIELD(Det[0].Imposto.ICMS.vBCEfet)},
        {"ICMS001", "pICMSEfet", "35", "35", INI_FIELD(Det[0].Imposto.ICMS.pICMSEfet)},
        {"ICMS001", "vICMSEfet", "36", "36", INI_FIELD(Det[0].Imposto.ICMS.vICMSEfet)},
        {"ICMS001", "vICMSSubstituto", "37", "37", INI_FIELD(Det[0].Imposto.ICMS.vICMSSubstituto)},
        {"ICMS001", "vICMSSTDeson", "38", "38", INI_FIELD(Det[0].Imposto.ICMS.vICMSSTDeson)},
        {"ICMS001", "motDesICMSST", "3", "mdiProdutorAgropecuario",
         INI_FIELD(Det[0].Imposto.ICMS.motDesICMSST)},
        {"ICMS001", "pFCPDif", "39", "39", INI_FIELD(Det[0].Imposto.ICMS.pFCPDif)},
        {"ICMS001", "vFCPDif", "40", "40", INI_FIELD(Det[0].Imposto.ICMS.vFCPDif)},
        {"ICMS001", "vFCPEfet", "41", "41", INI_FIELD(Det[0].Imposto.ICMS.vFCPEfet)},
        {"ICMS001", "adRemICMS", "42", "42", INI_FIELD(Det[0].Imposto.ICMS.adRemICMS)},
        {"ICMS001", "vICMSMono", "43", "43", INI_FIELD(Det[0].Imposto.ICMS.vICMSMono)},
        {"ICMS001", "adRemICMSReten", "44", "44", INI_FIELD(Det[0].Imposto.ICMS.adRemICMSReten)},
        {"ICMS001", "vICMSMonoReten", "45", "45", INI_FIELD(Det[0].Imposto.ICMS.vICMSMonoReten)},
        {"ICMS001", "vICMSMonoDif", "46", "46", INI_FIELD(Det[0].Imposto.ICMS.vICMSMonoDif)},
        {"ICMS001", "adRemICMSRet", "47", "47", INI_FIELD(Det[0].Imposto.ICMS.adRemICMSRet)},
        {"ICMS001", "vICMSMonoRet", "48", "48", INI_FIELD(Det[0].Imposto.ICMS.vICMSMonoRet)},
        {"ICMS001", "qBCMono", "49", "49", INI_FIELD(Det[0].Imposto.ICMS.qBCMono)},
        {"ICMS001", "qBCMonoReten", "50", "50", INI_FIELD(Det[0].Imposto.ICMS.qBCMonoReten)},
        {"ICMS001", "pRedAdRem", "51", "51", INI_FIELD(Det[0].Imposto.ICMS.pRedAdRem)},
        {"ICMS001", "motRedAdRem", "1", "motTranspColetivo",
         INI_FIELD(Det[0].Imposto.ICMS.motRedAdRem)},
        {"ICMS001", "qBCMonoRet", "52", "52", INI_FIELD(Det[0].Imposto.ICMS.qBCMonoRet)},
        {"ICMS001", "vICMSMonoOp", "53", "53", INI_FIELD(Det[0].Imposto.ICMS.vICMSMonoOp)},
        {"ICMS001", "indDeduzDeson", "1", "tieSim", INI_FIELD(Det[0].Imposto.ICMS.indDeduzDeson)},
        // ICMS for the destination state
        {"ICMSUFDest001", "vBCUFDest", "100", "100",
         INI_FIELD(Det[0].Imposto.ICMSUFDest.vBCUFDest)},
        {"ICMSUFDest001", "vBCFCPUFDest", "101", "101",
         INI_FIELD(Det[0].Imposto.ICMSUFDest.vBCFCPUFDest)},
        {"ICMSUFDest001", "pFCPUFDest", "2", "2", INI_FIELD(Det[0].Imposto.ICMSUFDest.pFCPUFDest)},
        {"ICMSUFDest001", "pICMSUFDest", "18", "18",
         INI_FIELD(Det[0].Imposto.ICMSUFDest.pICMSUFDest)},
        {"ICMSUFDest001", "pICMSInter", "12", "12",
         INI_FIELD(Det[0].Imposto.ICMSUFDest.pICMSInter)},
        {"ICMSUFDest001", "pICMSInterPart", "100", "100",
         INI_FIELD(Det[0].Imposto.ICMSUFDest.pICMSInterPart)},
        {"ICMSUFDest001", "vFCPUFDest", "2,02", "2.02",
         INI_FIELD(Det[0].Imposto.ICMSUFDest.vFCPUFDest)},
        {"ICMSUFDest001", "vICMSUFDest", "6", "6",
         INI_FIELD(Det[0].Imposto.ICMSUFDest.vICMSUFDest)},
        {"ICMSUFDest001", "vICMSUFRemet", "0", "0",
         INI_FIELD(Det[0].Imposto.ICMSUFDest.vICMSUFRemet)},
        // IPI, import tax, PIS, COFINS and their substitutions
        {"IPI001", "CST", "50", "ipi50", INI_FIELD(Det[0].Imposto.IPI.CST)},
        {"IPI001", "ClasseEnquadramento", "C1", "C1", INI_FIELD(Det[0].Imposto.IPI.clEnq)},
        {"IPI001", "CNPJProdutor", "11222333000181", "11222333000181",
         INI_FIELD(Det[0].Imposto.IPI.CNPJProd)},
        {"IPI001", "CodigoSeloIPI", "S1", "S1", INI_FIELD(Det[0].Imposto.IPI.cSelo)},
        {"IPI001", "QuantidadeSelos", "4", "4", INI_FIELD(Det[0].Imposto.IPI.qSelo)},
        {"IPI001", "CodigoEnquadramento", "999", "999", INI_FIELD(Det[0].Imposto.IPI.cEnq)},
        {"IPI001", "ValorBase", "100", "100", INI_FIELD(Det[0].Imposto.IPI.vBC)},
        {"IPI001", "Quantidade", "2", "2", INI_FIELD(Det[0].Imposto.IPI.qUnid)},
        {"IPI001", "ValorUnidade", "1,5", "1.5", INI_FIELD(Det[0].Imposto.IPI.vUnid)},
        {"IPI001", "Aliquota", "10", "10", INI_FIELD(Det[0].Imposto.IPI.pIPI)},
        {"IPI001", "Valor", "10", "10", INI_FIELD(Det[0].Imposto.IPI.vIPI)},
        {"II001", "ValorBase", "200", "200", INI_FIELD(Det[0].Imposto.II.vBc)},
        {"II001", "ValorDespAduaneiras", "5", "5", INI_FIELD(Det[0].Imposto.II.vDespAdu)},
        {"II001", "ValorII", "20", "20", INI_FIELD(Det[0].Imposto.II.vII)},
        {"II001", "ValorIOF", "1", "1", INI_FIELD(Det[0].Imposto.II.vIOF)},
        {"PIS001", "CST", "99", "pis99", INI_FIELD(Det[0].Imposto.PIS.CST)},
        {"PIS001", "ValorBase", "100", "100", INI_FIELD(Det[0].Imposto.PIS.vBC)},
        {"PIS001", "Aliquota", "1,65", "1.65", INI_FIELD(Det[0].Imposto.PIS.pPIS)},
        {"PIS001", "Quantidade", "3", "3", INI_FIELD(Det[0].Imposto.PIS.qBCProd)},
        {"PIS001", "ValorAliquota", "0,5", "0.5", INI_FIELD(Det[0].Imposto.PIS.vAliqProd)},
        {"PIS001", "Valor", "1,65", "1.65", INI_FIELD(Det[0].Imposto.PIS.vPIS)},
        {"PISST001", "ValorBase", "100", "100", INI_FIELD(Det[0].Imposto.PISST.vBc)},
        {"PISST001", "AliquotaPerc", "1,65", "1.65", INI_FIELD(Det[0].Imposto.PISST.pPis)},
        {"PISST001", "Quantidade", "3", "3", INI_FIELD(Det[0].Imposto.PISST.qBCProd)},
        {"PISST001", "AliquotaValor", "0,5", "0.5", INI_FIELD(Det[0].Imposto.PISST.vAliqProd)},
        {"PISST001", "ValorPISST", "1,65", "1.65", INI_FIELD(Det[0].Imposto.PISST.vPIS)},
        {"PISST001", "indSomaPISST", "1", "ispPISSTCompoe",
         INI_FIELD(Det[0].Imposto.PISST.indSomaPISST)},
        {"COFINS001", "CST", "01", "cof01", INI_FIELD(Det[0].Imposto.COFINS.CST)},
        {"COFINS001", "vBC", "100", "100", INI_FIELD(Det[0].Imposto.COFINS.vBC)},
        {"COFINS001", "pCOFINS", "7,6", "7.6", INI_FIELD(Det[0].Imposto.COFINS.pCOFINS)},
        {"COFINS001", "qBCProd", "3", "3", INI_FIELD(Det[0].Imposto.COFINS.qBCProd)},
        {"COFINS001", "vAliqProd", "0,7", "0.7", INI_FIELD(Det[0].Imposto.COFINS.vAliqProd)},
        {"COFINS001", "vCOFINS", "7,6", "7.6", INI_FIELD(Det[0].Imposto.COFINS.vCOFINS)},
        {"COFINSST001", "vBC", "100", "100", INI_FIELD(Det[0].Imposto.COFINSST.vBC)},
        {"COFINSST001", "pCOFINS", "7,6", "7.6", INI_FIELD(Det[0].Imposto.COFINSST.pCOFINS)},
        {"COFINSST001", "qBCProd", "3", "3", INI_FIELD(Det[0].Imposto.COFINSST.qBCProd)},
        {"COFINSST001", "vAliqProd", "0,7", "0.7", INI_FIELD(Det[0].Imposto.COFINSST.vAliqProd)},
        {"COFINSST001", "ValorCOFINSST", "7,6", "7.6", INI_FIELD(Det[0].Imposto.COFINSST.vCOFINS)},
        {"COFINSST001", "indSomaCOFINSST", "0", "iscCOFINSSTNaoCompoe",
         INI_FIELD(Det[0].Imposto.COFINSST.indSomaCOFINSST)},
        // ISSQN
        {"ISSQN001", "vBC", "300", "300", INI_FIELD(Det[0].Imposto.ISSQN.vBC)},
        {"ISSQN001", "Aliquota", "5", "5", INI_FIELD(Det[0].Imposto.ISSQN.vAliq)},
        {"ISSQN001", "ValorISSQN", "15", "15", INI_FIELD(Det[0].Imposto.ISSQN.vISSQN)},
        {"ISSQN001", "MunicipioFatoGerador", "3550308", "3550308",
         INI_FIELD(Det[0].Imposto.ISSQN.cMunFG)},
        {"ISSQN001", "CodigoServico", "14.01", "14.01", INI_FIELD(Det[0].Imposto.ISSQN.cListServ)},
        {"ISSQN001", "cSitTrib", "R", "ISSQNcSitTribRETIDA",
         INI_FIELD(Det[0].Imposto.ISSQN.cSitTrib)},
        {"ISSQN001", "ValorDeducao", "1", "1", INI_FIELD(Det[0].Imposto.ISSQN.vDeducao)},
        {"ISSQN001", "ValorOutro", "2", "2", INI_FIELD(Det[0].Imposto.ISSQN.vOutro)},
        {"ISSQN001", "ValorDescontoIncondicional", "3", "3",
         INI_FIELD(Det[0].Imposto.ISSQN.vDescIncond)},
        {"ISSQN001", "vDescontoCondicional", "4", "4", INI_FIELD(Det[0].Imposto.ISSQN.vDescCond)},
        {"ISSQN001", "ValorISSRetido", "5", "5", INI_FIELD(Det[0].Imposto.ISSQN.vISSRet)},
        {"ISSQN001", "indISS", "2", "iiNaoIncidencia", INI_FIELD(Det[0].Imposto.ISSQN.indISS)},
        {"ISSQN001", "cServico", "SRV1", "SRV1", INI_FIELD(Det[0].Imposto.ISSQN.cServico)},
        {"ISSQN001", "cMun", "3550308", "3550308", INI_FIELD(Det[0].Imposto.ISSQN.cMun)},
        {"ISSQN001", "cPais", "1058", "1058", INI_FIELD(Det[0].Imposto.ISSQN.cPais)},
        {"ISSQN001", "nProcesso", "PROC1", "PROC1", INI_FIELD(Det[0].Imposto.ISSQN.nProcesso)},
        {"ISSQN001", "indIncentivo", "1", "iiSim", INI_FIELD(Det[0].Imposto.ISSQN.indIncentivo)},
        // selective tax, IBS and CBS
        {"IS001", "CSTIS", "000", "cstis000", INI_FIELD(Det[0].Imposto.ISel.CSTIS)},
        {"IS001", "cClassTribIS", "000001", "ctis000001",
         INI_FIELD(Det[0].Imposto.ISel.cClassTribIS)},
        {"IS001", "vBCIS", "100", "100", INI_FIELD(Det[0].Imposto.ISel.vBCIS)},
        {"IS001", "pIS", "1,5", "1.5", INI_FIELD(Det[0].Imposto.ISel.pIS)},
        {"IS001", "pISEspec", "0,25", "0.25", INI_FIELD(Det[0].Imposto.ISel.pISEspec)},
        {"IS001", "uTrib", "LT", "LT", INI_FIELD(Det[0].Imposto.ISel.uTrib)},
        {"IS001", "qTrib", "2", "2", INI_FIELD(Det[0].Imposto.ISel.qTrib)},
        {"IS001", "vIS", "1,75", "1.75", INI_FIELD(Det[0].Imposto.ISel.vIS)},
        {"IBSCBS001", "CST", "200", "cst200", INI_FIELD(Det[0].Imposto.IBSCBS.CST)},
        {"IBSCBS001", "cClassTrib", "200001", "ct200001",
         INI_FIELD(Det[0].Imposto.IBSCBS.cClassTrib)},
        {"gIBSCBS001", "vBC", "100", "100", INI_FIELD(Det[0].Imposto.IBSCBS.gIBSCBS.vBC)},
        {"gIBSUF001", "pIBSUF", "0,1", "0.1",
         INI_FIELD(Det[0].Imposto.IBSCBS.gIBSCBS.gIBSUF.pIBSUF)},
        {"gIBSUF001", "vIBSUF", "0,2", "0.2",
         INI_FIELD(Det[0].Imposto.IBSCBS.gIBSCBS.gIBSUF.vIBSUF)},
        {"gIBSUF001", "pDif", "0,3", "0.3",
         INI_FIELD(Det[0].Imposto.IBSCBS.gIBSCBS.gIBSUF.gDif.pDif)},
        {"gIBSUF001", "vDif", "0,4", "0.4",
         INI_FIELD(Det[0].Imposto.IBSCBS.gIBSCBS.gIBSUF.gDif.vDif)},
        {"gIBSUF001", "vDevTrib", "0,5", "0.5",
         INI_FIELD(Det[0].Imposto.IBSCBS.gIBSCBS.gIBSUF.gDevTrib.vDevTrib)},
        {"gIBSUF001", "pRedAliq", "0,6", "0.6",
         INI_FIELD(Det[0].Imposto.IBSCBS.gIBSCBS.gIBSUF.gRed.pRedAliq)},
        {"gIBSUF001", "pAliqEfet", "0,7", "0.7",
         INI_FIELD(Det[0].Imposto.IBSCBS.gIBSCBS.gIBSUF.gRed.pAliqEfet)},
        {"gIBSMun001", "pIBSMun", "1,1", "1.1",
         INI_FIELD(Det[0].Imposto.IBSCBS.gIBSCBS.gIBSMun.pIBSMun)},
        {"gIBSMun001", "vIBSMun", "1,2", "1.2",
         INI_FIELD(Det[0].Imposto.IBSCBS.gIBSCBS.gIBSMun.vIBSMun)},
        {"gIBSMun001", "pDif", "1,3", "1.3",
         INI_FIELD(Det[0].Imposto.IBSCBS.gIBSCBS.gIBSMun.gDif.pDif)},
        {"gIBSMun001", "vDif", "1,4", "1.4",
         INI_FIELD(Det[0].Imposto.IBSCBS.gIBSCBS.gIBSMun.gDif.vDif)},
        {"gIBSMun001", "vDevTrib", "1,5", "1.5",
         INI_FIELD(Det[0].Imposto.IBSCBS.gIBSCBS.gIBSMun.gDevTrib.vDevTrib)},
        {"gIBSMun001", "pRedAliq", "1,6", "1.6",
         INI_FIELD(Det[0].Imposto.IBSCBS.gIBSCBS.gIBSMun.gRed.pRedAliq)},
        {"gIBSMun001", "pAliqEfet", "1,7", "1.7",
         INI_FIELD(Det[0].Imposto.IBSCBS.gIBSCBS.gIBSMun.gRed.pAliqEfet)},
        {"gCBS001", "pCBS", "2,1", "2.1", INI_FIELD(Det[0].Imposto.IBSCBS.gIBSCBS.gCBS.pCBS)},
        {"gCBS001", "vCBS", "2,2", "2.2", INI_FIELD(Det[0].Imposto.IBSCBS.gIBSCBS.gCBS.vCBS)},
        {"gCBS001", "pDif", "2,3", "2.3", INI_FIELD(Det[0].Imposto.IBSCBS.gIBSCBS.gCBS.gDif.pDif)},
        {"gCBS001", "vDif", "2,4", "2.4", INI_FIELD(Det[0].Imposto.IBSCBS.gIBSCBS.gCBS.gDif.vDif)},
        {"gCBS001", "vDevTrib", "2,5", "2.5",
         INI_FIELD(Det[0].Imposto.IBSCBS.gIBSCBS.gCBS.gDevTrib.vDevTrib)},
        {"gCBS001", "pRedAliq", "2,6", "2.6",
         INI_FIELD(Det[0].Imposto.IBSCBS.gIBSCBS.gCBS.gRed.pRedAliq)},
        {"gCBS001", "pAliqEfet", "2,7", "2.7",
         INI_FIELD(Det[0].Imposto.IBSCBS.gIBSCBS.gCBS.gRed.pAliqEfet)},
        {"gTribRegular001", "CSTReg", "410", "cst410",
         INI_FIELD(Det[0].Imposto.IBSCBS.gIBSCBS.gTribRegular.CSTReg)},
        {"gTribRegular001", "cClassTribReg", "410001", "ct410001",
         INI_FIELD(Det[0].Imposto.IBSCBS.gIBSCBS.gTribRegular.cClassTribReg)},
        {"gTribRegular001", "pAliqEfetRegIBSUF", "3,1", "3.1",
         INI_FIELD(Det[0].Imposto.IBSCBS.gIBSCBS.gTribRegular.pAliqEfetRegIBSUF)},
        {"gTribRegular001", "vTribRegIBSUF", "3,2", "3.2",
         INI_FIELD(Det[0].Imposto.IBSCBS.gIBSCBS.gTribRegular.vTribRegIBSUF)},
        {"gTribRegular001", "pAliqEfetRegIBSMun", "3,3", "3.3",
         INI_FIELD(Det[0].Imposto.IBSCBS.gIBSCBS.gTribRegular.pAliqEfetRegIBSMun)},
        {"gTribRegular001", "vTribRegIBSMun", "3,4", "3.4",
         INI_FIELD(Det[0].Imposto.IBSCBS.gIBSCBS.gTribRegular.vTribRegIBSMun)},
        {"gTribRegular001", "pAliqEfetRegCBS", "3,5", "3.5",
         INI_FIELD(Det[0].Imposto.IBSCBS.gIBSCBS.gTribRegular.pAliqEfetRegCBS)},
        {"gTribRegular001", "vTribRegCBS", "3,6", "3.6",
         INI_FIELD(Det[0].Imposto.IBSCBS.gIBSCBS.gTribRegular.vTribRegCBS)},
        {"gIBSCredPres001", "cCredPres", "00", "cp00",
         INI_FIELD(Det[0].Imposto.IBSCBS.gIBSCBS.gIBSCredPres.cCredPres)},
        {"gIBSCredPres001", "pCredPres", "4,1", "4.1",
         INI_FIELD(Det[0].Imposto.IBSCBS.gIBSCBS.gIBSCredPres.pCredPres)},
        {"gIBSCredPres001", "vCredPres", "4,2", "4.2",
         INI_FIELD(Det[0].Imposto.IBSCBS.gIBSCBS.gIBSCredPres.vCredPres)},
        {"gIBSCredPres001", "vCredPresCondSus", "4,3", "4.3",
         INI_FIELD(Det[0].Imposto.IBSCBS.gIBSCBS.gIBSCredPres.vCredPresCondSus)},
        {"gCBSCredPres001", "pCredPres", "5,1", "5.1",
         INI_FIELD(Det[0].Imposto.IBSCBS.gIBSCBS.gCBSCredPres.pCredPres)},
        {"gCBSCredPres001", "vCredPres", "5,2", "5.2",
         INI_FIELD(Det[0].Imposto.IBSCBS.gIBSCBS.gCBSCredPres.vCredPres)},
        {"gCBSCredPres001", "vCredPresCondSus", "5,3", "5.3",
         INI_FIELD(Det[0].Imposto.IBSCBS.gIBSCBS.gCBSCredPres.vCredPresCondSus)},
        {"gIBSCBSMono001", "qBCMono", "6,01", "6.01",
         INI_FIELD(Det[0].Imposto.IBSCBS.gIBSCBSMono.qBCMono)},
        {"gIBSCBSMono001", "adRemIBS", "6,02", "6.02",
         INI_FIELD(Det[0].Imposto.IBSCBS.gIBSCBSMono.adRemIBS)},
        {"gIBSCBSMono001", "adRemCBS", "6,03", "6.03",
         INI_FIELD(Det[0].Imposto.IBSCBS.gIBSCBSMono.adRemCBS)},
        {"gIBSCBSMono001", "vIBSMono", "6,04", "6.04",
         INI_FIELD(Det[0].Imposto.IBSCBS.gIBSCBSMono.vIBSMono)},
        {"gIBSCBSMono001", "vCBSMono", "6,05", "6.05",
         INI_FIELD(Det[0].Imposto.IBSCBS.gIBSCBSMono.vCBSMono)},
        {"gIBSCBSMono001", "qBCMonoReten", "6,06", "6.06",
         INI_FIELD(Det[0].Imposto.IBSCBS.gIBSCBSMono.qBCMonoReten)},
        {"gIBSCBSMono001", "adRemIBSReten", "6,07", "6.07",
         INI_FIELD(Det[0].Imposto.IBSCBS.gIBSCBSMono.adRemIBSReten)},
        {"gIBSCBSMono001", "vIBSMonoReten", "6,08", "6.08",
         INI_FIELD(Det[0].Imposto.IBSCBS.gIBSCBSMono.vIBSMonoReten)},
        {"gIBSCBSMono001", "adRemCBSReten", "6,09", "6.09",
         INI_FIELD(Det[0].Imposto.IBSCBS.gIBSCBSMono.adRemCBSReten)},
        {"gIBSCBSMono001", "vCBSMonoReten", "6,10", "6.1",
         INI_FIELD(Det[0].Imposto.IBSCBS.gIBSCBSMono.vCBSMonoReten)},
        {"gIBSCBSMono001", "qBCMonoRet", "6,11", "6.11",
         INI_FIELD(Det[0].Imposto.IBSCBS.gIBSCBSMono.qBCMonoRet)},
        {"gIBSCBSMono001", "adRemIBSRet", "6,12", "6.12",
         INI_FIELD(Det[0].Imposto.IBSCBS.gIBSCBSMono.adRemIBSRet)},
        {"gIBSCBSMono001", "vIBSMonoRet", "6,13", "6.13",
         INI_FIELD(Det[0].Imposto.IBSCBS.gIBSCBSMono.vIBSMonoRet)},
        {"gIBSCBSMono001", "adRemCBSRet", "6,14", "6.14",
         INI_FIELD(Det[0].Imposto.IBSCBS.gIBSCBSMono.adRemCBSRet)},
        {"gIBSCBSMono001", "vCBSMonoRet", "6,15", "6.15",
         INI_FIELD(Det[0].Imposto.IBSCBS.gIBSCBSMono.vCBSMonoRet)},
        {"gIBSCBSMono001", "pDifIBS", "6,16", "6.16",
         INI_FIELD(Det[0].Imposto.IBSCBS.gIBSCBSMono.pDifIBS)},
        {"gIBSCBSMono001", "vIBSMonoDif", "6,17", "6.17",
         INI_FIELD(Det[0].Imposto.IBSCBS.gIBSCBSMono.vIBSMonoDif)},
        {"gIBSCBSMono001", "pDifCBS", "6,18", "6.18",
         INI_FIELD(Det[0].Imposto.IBSCBS.gIBSCBSMono.pDifCBS)},
        {"gIBSCBSMono001", "vCBSMonoDif", "6,19", "6.19",
         INI_FIELD(Det[0].Imposto.IBSCBS.gIBSCBSMono.vCBSMonoDif)},
        {"gIBSCBSMono001", "vTotIBSMonoItem", "6,20", "6.2",
         INI_FIELD(Det[0].Imposto.IBSCBS.gIBSCBSMono.vTotIBSMonoItem)},
        {"gIBSCBSMono001", "vTotCBSMonoItem", "6,21", "6.21",
         INI_FIELD(Det[0].Imposto.IBSCBS.gIBSCBSMono.vTotCBSMonoItem)},
        {"gTransfCred001", "vIBS", "7,1", "7.1", INI_FIELD(Det[0].Imposto.IBSCBS.gTransfCred.vIBS)},
        {"gTransfCred001", "vCBS", "7,2", "7.2", INI_FIELD(Det[0].Imposto.IBSCBS.gTransfCred.vCBS)},
        // item observations and referenced document
        {"obsContItem001", "xCampo", "Campo1", "Campo1", INI_FIELD(Det[0].obsCont.xCampo)},
        {"obsContItem001", "xTexto", "Texto1", "Texto1", INI_FIELD(Det[0].obsCont.xTexto)},
        {"obsFiscoItem001", "xCampo", "Campo2", "Campo2", INI_FIELD(Det[0].obsFisco.xCampo)},
        {"obsFiscoItem001", "xTexto", "Texto2", "Texto2", INI_FIELD(Det[0].obsFisco.xTexto)},
        {"DFeReferenciado001", "chaveAcesso", kChave, kChave,
         INI_FIELD(Det[0].DFeReferenciado.chaveAcesso)},
        {"DFeReferenciado001", "nItem", "3", "3", INI_FIELD(Det[0].DFeReferenciado.nItem)},
        // a second item under the schema name, with schema subgroup names
        {"det002", "cProd", "P-2", "P-2", INI_FIELD(Det[1].Prod.cProd)},
        {"det002", "qCom", "4", "4", INI_FIELD(Det[1].Prod.qTrib)},
        {"det002", "uCom", "CX", "CX", INI_FIELD(Det[1].Prod.uTrib)},
        {"det002", "vUnCom", "2,5", "2.5", INI_FIELD(Det[1].Prod.vUnTrib)},
        {"det002", "pDevol", "1,5", "1.5", INI_FIELD(Det[1].pDevol)},
        {"det002", "vIPIDevol", "0,75", "0.75", INI_FIELD(Det[1].vIPIDevol)},
        {"veicProd002", "Chassi", "CH2", "CH2", INI_FIELD(Det[1].Prod.veicProd.chassi)},
        {"veicProd002", "Cilin", "2000", "2000", INI_FIELD(Det[1].Prod.veicProd.Cilin)},
        {"med002001", "cProdANVISA", "ISENTO", "ISENTO", INI_FIELD(Det[1].Prod.med[0].cProdANVISA)},
        {"comb002", "cProdANP", "320102001", "320102001", INI_FIELD(Det[1].Prod.comb.cProdANP)},
        {"CIDE002", "vCIDE", "9", "9", INI_FIELD(Det[1].Prod.comb.CIDE.vCIDE)},
        {"ICMS002", "CSOSN", "102", "csosn102", INI_FIELD(Det[1].Imposto.ICMS.CSOSN)},
        {"ICMS002", "orig", "0", "cst00", INI_FIELD(Det[1].Imposto.ICMS.CST)},
    };
    // The invoice starts default-constructed. The checks below read nfe after expectFields, so
    // they see what the rows' document left in it.
    TNFe nfe;
    expectFields(nfe, rows);
    // There are exactly two items: Produto001 for index 1 and det002 for index 2. No section names
    // item 3, so the item family stops after two.
    ASSERT_EQ(nfe.Det.Count(), 2);
    // The second item gets nItem 2 with no nItem key of its own. Together with the first row,
    // where nItem=7 still yields 1, this shows the item number follows the section index and not
    // the key.
    EXPECT_EQ(nfe.Det[1].Prod.nItem, 2);
    // NVE001001 and NVE001002 each add one entry to the first item's NVE list, so the list holds
    // two.
    EXPECT_EQ(nfe.Det[0].Prod.NVE.Count(), 2);
    // Additions under LADI001001001 and adi001001002 join the same declaration's list. A nested
    // family may therefore switch between the legacy and the schema section name from one index to
    // the next.
    EXPECT_EQ(nfe.Det[0].Prod.DI[0].adi.Count(), 2);
}

// A per-item impostoDevol section overrides the pDevol and vIPIDevol written in the det section. A
// FIM value for pDevol in that section leaves the det values in place.
TEST(NFeIniReaderItems, ReturnedTaxSectionReplacesTheProductsValues) {
    // Item 1 has impostoDevol001 with only pDevol. Item 2 has impostoDevol002, whose pDevol is FIM
    // and whose vIPIDevol is 9.
    const TNFe nfe = readIni("[det001]\ncProd=A\npDevol=1\nvIPIDevol=3\n"
                             "[impostoDevol001]\npDevol=2\n"
                             "[det002]\ncProd=B\npDevol=1\nvIPIDevol=3\n"
                             "[impostoDevol002]\npDevol=FIM\nvIPIDevol=9\n");
    // pDevol is 2 from impostoDevol001, not the 1 written under det001.
    EXPECT_EQ(nfe.Det[0].pDevol, Currency(2));
    // vIPIDevol falls to 0 instead of keeping det001's 3. Once impostoDevol001 is read, both
    // values come from it, and the key missing there reads as zero.
    EXPECT_EQ(nfe.Det[0].vIPIDevol, Currency(0));
    // pDevol=FIM makes impostoDevol002 be passed over. det002's pDevol 1 and vIPIDevol 3 survive,
    // and the section's vIPIDevol=9 is never applied.
    EXPECT_EQ(nfe.Det[1].pDevol, Currency(1));
    EXPECT_EQ(nfe.Det[1].vIPIDevol, Currency(3));
}

// Items are read while their section carries a product-code key. An empty value still counts as
// present, but a missing key ends the item family, even when later items exist.
TEST(NFeIniReaderItems, ItemFamilyEndsOnlyWithoutAProductCode) {
    // Produto001 has cProd present but empty, and det002 uses the legacy key Codigo. det003
    // carries no code key at all, and det004 lies past that gap.
    const TNFe nfe = readIni("[Produto001]\ncProd=\nxProd=Sem codigo\n"
                             "[det002]\nCodigo=B\n"
                             "[det003]\nxProd=Sem chave de codigo\n"
                             "[det004]\ncProd=D\n");
    // Only two items are read: det003 stops the family, so det004 is never reached.
    ASSERT_EQ(nfe.Det.Count(), 2);
    // The first item is kept despite its empty code, as its description shows.
    EXPECT_EQ(nfe.Det[0].Prod.xProd, "Sem codigo");
    // The legacy key Codigo fills cProd inside a schema-named section.
    EXPECT_EQ(nfe.Det[1].Prod.cProd, "B");

    // Both a legacy and a schema section name item 1 here, with different codes, to show which one
    // is read.
    const TNFe both = readIni("[Produto001]\ncProd=LEGADO\n[det001]\ncProd=SCHEMA\n");
    // The two sections yield one item, not two, because both name index 1.
    ASSERT_EQ(both.Det.Count(), 1);
    // The code comes from Produto001, so the legacy section name is checked first and the det001
    // section is ignored.
    EXPECT_EQ(both.Det[0].Prod.cProd, "LEGADO");
}

// When a section carries both the schema key and the legacy key for the declaration number or the
// service tax base, the legacy key's value is used.
TEST(NFeIniReaderItems, TheLegacyNameWinsForDeclarationNumberAndServiceBase) {
    // DI001001 gives nDi=A and NumeroDI=B. ISSQN001 gives vBC=100 and ValorBase=0, plus a
    // municipality that would show up if the group were read.
    const TNFe nfe = readIni("[det001]\ncProd=A\n[DI001001]\nnDi=A\nNumeroDI=B\n"
                             "[ISSQN001]\nvBC=100\nValorBase=0\ncMunFG=1\n");
    // The declaration section yields a single entry for the first item.
    ASSERT_EQ(nfe.Det[0].Prod.DI.Count(), 1);
    // The number is B from NumeroDI, not A from nDi.
    EXPECT_EQ(nfe.Det[0].Prod.DI[0].nDi, "B");
    // ValorBase=0 is taken over vBC=100, so the base that decides whether the group is read is
    // zero.
    EXPECT_EQ(nfe.Det[0].Imposto.ISSQN.vBC, Currency(0)) << "a base of 0 skips the group";
    // With the group skipped, cMunFG=1 is never applied and the municipality stays 0.
    EXPECT_EQ(nfe.Det[0].Imposto.ISSQN.cMunFG, 0);

    // Here the legacy base is non-zero, so the group is read. cMunFG is supplied because
    // StrictNumbersRaise shows that a read ISSQN group without a whole-number municipality raises.
    const TNFe legacyBase = readIni("[det001]\ncProd=A\n[ISSQN001]\nvBC=100\nValorBase=250,5\n"
                                    "cMunFG=3550308\n");
    // "250,5" is read with its comma decimal as 250.5 and wins over vBC=100.
    EXPECT_EQ(legacyBase.Det[0].Imposto.ISSQN.vBC, Currency(250.5));
}

// PISST and COFINSST are read only when their section opens with a base or quantity key. A value
// key written after those lines shows whether the rest of the section was read.
TEST(NFeIniReaderItems, SubstitutionGroupsCombinedTest) {
    // Each case holds the lines placed at the top of both sections and whether the value after
    // them must come through.
    struct Case {
        std::string lines;
        bool read;
    };
    // vBC alone or qBCProd alone lets the group be read. pPis alone does not, and neither do empty
    // vBC and qBCProd together. ValorBase=10 lets it be read even with an empty Quantidade.
    const Case cases[] = {
        {"vBC=10", true},
        {"qBCProd=2", true},
        {"ValorBase=", true}, // "" + "IM" is not the end marker
        {"pPis=1", false},
        {"vBC=\nqBCProd=", false},
        {"ValorBase=10\nQuantidade=", true},
    };
    // Each case builds a fresh document with the same lines under both sections, so PISST and
    // COFINSST are held to one rule. For example, "pPis=1" must leave both vPIS and vCOFINS
    // unread.
    for (const Case &c : cases) {
        const TNFe nfe = readIni("[det001]\ncProd=A\n[PISST001]\n" + c.lines +
                                 "\nvPIS=9\n[COFINSST001]\n" + c.lines + "\nvCOFINS=8\n");
        // Comparing the boolean with c.read makes one check cover both directions: vPIS must equal
        // 9 when the group is read and must differ from 9 when it is not.
        EXPECT_EQ(nfe.Det[0].Imposto.PISST.vPIS == Currency(9), c.read) << c.lines;
        // vCOFINS=8 plays the same role for COFINSST.
        EXPECT_EQ(nfe.Det[0].Imposto.COFINSST.vCOFINS == Currency(8), c.read) << c.lines;
    }
}

// An unrecognised tax situation code ends reading of the IPI, PIS and COFINS groups. The code
// keeps its default and the keys after it in the section are not applied.
TEST(NFeIniReaderItems, UnknownTaxSituationStopsTheTaxGroup) {
    // Each group gets CST=77 followed by keys whose values would be visible if reading went on.
    const TNFe nfe = readIni("[det001]\ncProd=A\n"
                             "[IPI001]\nCST=77\nvIPI=5\ncEnq=999\n"
                             "[PIS001]\nCST=77\nvPIS=5\n"
                             "[COFINS001]\nCST=77\nvCOFINS=5\n");
    const TImposto &imp = nfe.Det[0].Imposto;
    // IPI keeps ipi00, and neither vIPI=5 nor cEnq=999 is applied.
    EXPECT_EQ(imp.IPI.CST, TpcnCstIpi::ipi00);
    EXPECT_EQ(imp.IPI.vIPI, Currency(0));
    EXPECT_EQ(imp.IPI.cEnq, "");
    // PIS keeps pis01 and COFINS keeps cof01. The defaults differ per tax, so each group is
    // checked against its own.
    EXPECT_EQ(imp.PIS.CST, TpcnCstPis::pis01);
    EXPECT_EQ(imp.PIS.vPIS, Currency(0));
    EXPECT_EQ(imp.COFINS.CST, TpcnCstCofins::cof01);
    EXPECT_EQ(imp.COFINS.vCOFINS, Currency(0));
}

// Without a fuel section for the item, its CIDE, encerrante, ICMSComb and origComb sections are
// ignored. Comparing against a default TComb checks every fuel field at once.
TEST(NFeIniReaderItems, FuelSubgroupsNeedTheFuelSection) {
    const TNFe nfe = readIni("[det001]\ncProd=A\n[CIDE001]\nvCIDE=1\n[encerrante001]\nnBico=2\n"
                             "[ICMSComb001]\nvICMS=3\n[origComb00101]\ncUFOrig=35\n");
    EXPECT_TRUE(nfe.Det[0].Prod.comb == TComb());
}

// Reform tax subgroups are read only under their parent section. gIBSUF needs gIBSCBS, while
// gIBSCBSMono needs only IBSCBS.
TEST(NFeIniReaderItems, ReformTaxSubgroupsNeedTheirParent) {
    // IBSCBS001 is present but empty, and gIBSUF001 appears without gIBSCBS001 between them.
    const TNFe nfe = readIni("[det001]\ncProd=A\n[IBSCBS001]\n"
                             "[gIBSUF001]\npIBSUF=1\n[gIBSCBSMono001]\nqBCMono=2\n");
    const TIBSCBS &ibs = nfe.Det[0].Imposto.IBSCBS;
    EXPECT_EQ(ibs.CST, TCSTIBSCBS::cst000) << "an empty section still sets the defaults";
    // The empty section still sets cClassTrib to ct000001, alongside the CST default checked
    // above.
    EXPECT_EQ(ibs.cClassTrib, TcClassTrib::ct000001);
    // pIBSUF stays 0 because gIBSUF001 has no gIBSCBS001 parent.
    EXPECT_EQ(ibs.gIBSCBS.gIBSUF.pIBSUF, 0);
    // gIBSCBSMono001 is read directly under IBSCBS001, giving qBCMono 2.
    EXPECT_EQ(ibs.gIBSCBSMono.qBCMono, 2);

    // Without IBSCBS001, gIBSCBS001 is ignored. [IS] has no item index, so the selective tax
    // section is not found either.
    const TNFe none = readIni("[det001]\ncProd=A\n[gIBSCBS001]\nvBC=1\n[IS]\nvIS=1\n");
    // Both structures must equal their defaults, which covers every field in each.
    EXPECT_TRUE(none.Det[0].Imposto.IBSCBS == TIBSCBS());
    EXPECT_TRUE(none.Det[0].Imposto.ISel == TgIS());
}

// Numbered families stop at the first index that is missing or fails its entry check. Later
// indexes are not read even when their sections exist.
TEST(NFeIniReaderItems, FamiliesStopAtTheirFirstGap) {
    // The cases are: an empty NVE at index 2, a rastro family that skips index 2, a weapon whose
    // serial is FIM, presumed credits at indexes 1 and 2 plus a wider-suffixed section, and two
    // export details whose nRE is FIM.
    const TNFe nfe = readIni("[det001]\ncProd=A\n"
                             "[NVE001001]\nNVE=AA0001\n[NVE001002]\nNVE=\n[NVE001003]\nNVE=AA0003\n"
                             "[rastro001001]\nnLote=L1\n[rastro001003]\nnLote=L3\n"
                             "[Arma001001]\nnSerie=FIM\n"
                             "[gCred0011]\ncCredPresumido=C1\n[gCred0012]\ncCredPresumido=C2\n"
                             "[gCred001001]\ncCredPresumido=WIDTH3\n"
                             "[detExport001001]\nnRE=FIM\nchNFe=\nnDraw=D1\n"
                             "[detExport001002]\nnRE=FIM\n");
    const TProd &prod = nfe.Det[0].Prod;
    // NVE001002 has an empty NVE, so the list ends at one entry and NVE001003 is never reached.
    EXPECT_EQ(prod.NVE.Count(), 1);
    // rastro001002 does not exist, so rastro001003 is skipped.
    EXPECT_EQ(prod.rastro.Count(), 1);
    // nSerie=FIM ends the weapon family before its first entry.
    EXPECT_EQ(prod.arma.Count(), 0);
    // gCred0011 and gCred0012 are read. gCred0013 is absent, so the list stops at two, and
    // gCred001001, written with a three-digit index, is not taken as a third entry.
    ASSERT_EQ(prod.CredPresumido.Count(), 2);
    // The second presumed credit holds C2 from gCred0012.
    EXPECT_EQ(prod.CredPresumido[1].cCredPresumido, "C2");
    // detExport001001 is kept even though its nRE is FIM; it also carries chNFe and nDraw.
    // detExport001002, holding only nRE=FIM, ends the family.
    ASSERT_EQ(prod.detExport.Count(), 1);
    EXPECT_EQ(prod.detExport[0].nRE, "FIM") << "read again without default";
    // nDraw from the kept entry is D1, so that section was read past nRE.
    EXPECT_EQ(prod.detExport[0].nDraw, "D1");
}

// Whole-number fields throw EConvertError on text that is not an integer. This includes a
// municipality that is missing or empty once an ISSQN base is present.
TEST(NFeIniReaderItems, StrictNumbersRaise) {
    struct Case {
        std::string lines;
    };
    // The bad inputs are "1a" for nAdicao under a legacy LADI section and "x" for NumeroAdicao
    // under a schema adi section. The ISSQN cases give a base of 100 with cMunFG absent, empty, or
    // "35,5".
    const Case cases[] = {
        {"[LADI001001001]\nnAdicao=1a\n"},
        {"[adi001001001]\nNumeroAdicao=x\n"},
        {"[ISSQN001]\nvBC=100\n"},
        {"[ISSQN001]\nvBC=100\ncMunFG=\n"},
        {"[ISSQN001]\nvBC=100\nMunicipioFatoGerador=35,5\n"},
    };
    // A fresh invoice and reader per case keeps one case's partial read out of the next.
    for (const Case &c : cases) {
        TNFe nfe;
        // The reader is bound to nfe, so what LerIni stored before throwing stays visible after
        // the exception.
        TNFeIniReader reader(nfe);
        // DI001001 precedes the case lines so the addition sections have a declaration to belong
        // to.
        EXPECT_THROW(reader.LerIni("[det001]\ncProd=A\n[DI001001]\nnDi=1\n" + c.lines),
                     EConvertError)
            << c.lines;
        // The throw does not roll the invoice back: item 1, read before the failing section, stays
        // with its code.
        ASSERT_EQ(nfe.Det.Count(), 1) << "the item read so far stays";
        EXPECT_EQ(nfe.Det[0].Prod.cProd, "A");
    }
}

// Unknown reform tax codes raise an exception whose message names the enum type and the rejected
// text. Absent codes fall back to a Nenhum value instead.
TEST(NFeIniReaderItems, ReformTaxCodesRaiseWhenUnknown) {
    struct Case {
        std::string lines;
        std::string message;
    };
    // The gTribRegular and gCBSCredPres cases include the whole parent chain so that the subgroup
    // is actually read and its code converted. CSTReg reports TCSTIBSCBS, the same type as the
    // group's own CST.
    const Case cases[] = {
        {"[IS001]\nCSTIS=1", "Valor string inválido para TCSTIS: 1"},
        {"[IS001]\ncClassTribIS=9", "Valor string inválido para TcClassTribIS: 9"},
        {"[IBSCBS001]\nCST=999", "Valor string inválido para TCSTIBSCBS: 999"},
        {"[IBSCBS001]\ncClassTrib=1", "Valor string inválido para TcClassTrib: 1"},
        {"[IBSCBS001]\n[gIBSCBS001]\n[gTribRegular001]\nCSTReg=12",
         "Valor string inválido para TCSTIBSCBS: 12"},
        {"[IBSCBS001]\n[gIBSCBS001]\n[gCBSCredPres001]\ncCredPres=99",
         "Valor string inválido para TcCredPres: 99"},
    };
    for (const Case &c : cases) {
        TNFe nfe;
        TNFeIniReader reader(nfe);
        // If LerIni raises nothing, the comparison fails showing this text instead of passing
        // silently.
        std::string message = "<nothing raised>";
        try {
            // The trailing newline ends the last key line of each case.
            reader.LerIni("[det001]\ncProd=A\n" + c.lines + "\n");
        } catch (const EOrvoException &e) {
            message = e.what();
        }
        EXPECT_EQ(message, c.message) << c.lines;
    }
    // Absent codes of the selective tax and of the presumed credit are accepted.
    const TNFe nfe = readIni(
        "[det001]\ncProd=A\n[IS001]\nvIS=1\n[IBSCBS001]\n[gIBSCBS001]\n[gIBSCredPres001]\n");
    // With CSTIS absent, the selective tax code reads cstisNenhum instead of raising.
    EXPECT_EQ(nfe.Det[0].Imposto.ISel.CSTIS, TCSTIS::cstisNenhum);
    // With cCredPres absent, the presumed credit code reads cpNenhum.
    EXPECT_EQ(nfe.Det[0].Imposto.IBSCBS.gIBSCBS.gIBSCredPres.cCredPres, TcCredPres::cpNenhum);
}

// When nSeqAdi is absent, an addition's sequence number defaults to its index. Where both section
// names exist for one index, the LADI section is the one read.
TEST(NFeIniReaderItems, AdditionSequenceDefaultsToItsIndex) {
    // Neither addition sets nSeqAdi. adi001001002 competes with LADI001001002 for index 2, with
    // nAdicao 9 against 1.
    const TNFe nfe = readIni("[det001]\ncProd=A\n[DI001001]\nnDi=1\n"
                             "[adi001001001]\nnAdicao=1\n[LADI001001002]\nnAdicao=1\n"
                             "[adi001001002]\nnAdicao=9\n");
    const TAdiCollection &adi = nfe.Det[0].Prod.DI[0].adi;
    // Index 2 yields one addition, not two, so the count is 2.
    ASSERT_EQ(adi.Count(), 2);
    // nSeqAdi is 1 and 2, taken from the indexes.
    EXPECT_EQ(adi[0].nSeqAdi, 1);
    EXPECT_EQ(adi[1].nSeqAdi, 2);
    // nAdicao is 1 from LADI001001002, not 9 from adi001001002.
    EXPECT_EQ(adi[1].nAdicao, 1) << "[LADI...] is tested first";
}
