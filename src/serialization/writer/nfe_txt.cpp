/*
 * Builds the TXT form of an NF-e from fixed layout tables and fills it as the XML writer runs.
 * MontarLayoutTXT turns a version's table into layout text, and LinhasLayoutTXT splits it into the
 * rows kept in the writer's LayoutArquivoTXT. While the XML is written, SaidaTXTDaNFe::Nivel
 * appends a copy of the rows keyed by each group opened, and Campo replaces a "|NAME¨" place in
 * the latest copies of the current group with "|value". All state lives in the TGerador, so one
 * shared instance serves every writer. gtAjustarRegistros must run last: it drops unfilled copies,
 * empties open places and strips the keys.
 */
#include "serialization/writer/nfe_txt.h"

#include "platform/util/strings.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <span>

namespace orvo {

namespace {

// One layout row: the ID of the group that copies it, in angle brackets, and
// the record with a "|name¨" place per field.
struct LinhaLayout {
    // Compared as whole text with "<ID>" keys; several rows may share one key and are then copied
    // together.
    std::string_view chave;
    // Starts with the record name; each "|name¨" in it becomes "|value" when filled and "|" when
    // left open.
    std::string_view registro;
};

// The 4.00 layout in record order. Rows without any "¨" place, such as "NOTA FISCAL|1", "N|" or
// "A|4.00|^id^", are never dropped by the final pass, so they appear once per opening of their
// group.
constexpr LinhaLayout kLayout400[] = {
    {"<B>", "NOTA FISCAL|1"},
    {"<B01>", "A|4.00|^id^"},
    {"<B01>", "B|cUF¨|cNF¨|NatOp¨|mod¨|serie¨|nNF¨|dhEmi¨|dhSaiEnt¨|tpNF¨|idDest¨|cMunFG¨|tpImp¨|"
              "tpEmis¨|CDV¨|tpAmb¨|finNFe¨|indFinal¨|indPres¨|procEmi¨|verProc¨|dhCont¨|xJust¨"},
    {"<BA>", "BA02|refNFe¨"},
    {"<BA03>", "BA03|cUF¨|AAMM¨|CNPJ¨|Mod¨|serie¨|nNF¨"},
    {"<BA10>", "BA10|cUF¨|AAMM¨|IE¨|Mod¨|serie¨|nNF¨|refCTe¨"},
    {"<BA13>", "BA13|CNPJ¨"},
    {"<BA14>", "BA14|CPF¨"},
    {"<BA20>", "BA20|mod¨|nECF¨|nCOO¨"},
    {"<C01>", "C|XNome¨|XFant¨|IE¨|IEST¨|IM¨|CNAE¨|CRT¨"},
    {"<C01>", "C02|CNPJ¨"},
    {"<C01>", "C02a|CPF¨"},
    {"<C05>", "C05|XLgr¨|Nro¨|xCpl¨|xBairro¨|CMun¨|XMun¨|UF¨|CEP¨|CPais¨|XPais¨|Fone¨"},
    {"<D01>", "D|CNPJ¨|XOrgao¨|Matr¨|XAgente¨|Fone¨|UF¨|NDAR¨|DEmi¨|VDAR¨|RepEmi¨|DPag¨"},
    {"<E01>", "E|XNome¨|indIEDest¨|IE¨|ISUF¨|IM¨|EMAIL¨"},
    {"<E01>", "E02|CNPJ¨"},
    {"<E01>", "E03|CPF¨"},
    {"<E01>", "E03a|idEstrangeiro¨"},
    {"<E05>", "E05|XLgr¨|Nro¨|XCpl¨|XBairro¨|CMun¨|XMun¨|UF¨|CEP¨|CPais¨|XPais¨|Fone¨"},
    {"<F01>", "F|XLgr¨|Nro¨|XCpl¨|XBairro¨|CMun¨|XMun¨|UF¨|CEP¨|CPais¨|XPais¨|Fone¨|Email¨|IE¨"},
    {"<F01>", "F02|CNPJ¨"},
    {"<F01>", "F02a|CPF¨"},
    {"<F01>", "F02b|XNome¨"},
    {"<G01>", "G|XLgr¨|Nro¨|XCpl¨|XBairro¨|CMun¨|XMun¨|UF¨|CEP¨|CPais¨|XPais¨|Fone¨|Email¨|IE¨"},
    {"<G01>", "G02|CNPJ¨"},
    {"<G01>", "G02a|CPF¨"},
    {"<G01>", "G02b|XNome¨"},
    {"<G01>", "GA02|CNPJ¨"},
    {"<G01>", "GA03|CPF¨"},
    {"<H01>", "H|NItem¨|InfAdProd¨"},
    {"<I01>", "I|CProd¨|CEAN¨|XProd¨|NCM¨|EXTIPI¨|CFOP¨|UCom¨|QCom¨|VUnCom¨|VProd¨|CEANTrib¨|"
              "UTrib¨|QTrib¨|VUnTrib¨|VFrete¨|VSeg¨|VDesc¨|VOutro¨|indTot¨|xPed¨|nItemPed¨|nFCI¨|"
              "indEscala¨|CNPJFab¨|cBenef¨"},
    {"<I05A>", "I05a|NVE¨"},
    {"<I05c>", "I05c|CEST¨"},
    {"<I18>", "I18|NDI¨|DDI¨|XLocDesemb¨|UFDesemb¨|DDesemb¨|tpViaTransp¨|vAFRMM¨|tpIntermedio¨|"
              "CNPJ¨|UFTerceiro¨|CExportador¨"},
    {"<I25>", "I25|NAdicao¨|NSeqAdic¨|CFabricante¨|VDescDI¨|nDraw¨"},
    {"<I50>", "I50|nDraw¨"},
    {"<I52>", "I52|nRE¨|chNFe¨|qExport¨"},
    {"<I80>", "I80|nLote¨|qLote¨|dFab¨|dVal¨|cAgreg¨"},
    {"<J01>",
     "JA|tpOp¨|chassi¨|cCor¨|xCor¨|pot¨|Cilin¨|pesoL¨|pesoB¨|NSerie¨|TpComb¨|NMotor¨|CMT¨|Dist¨|"
     "AnoMod¨|AnoFab¨|TpPint¨|TpVeic¨|EspVeic¨|VIN¨|CondVeic¨|CMod¨|cCorDENATRAN¨|lota¨|tpRest¨"},
    {"<K01>", "K|cProdANVISA¨|xMotivoIsencao¨|vPMC¨"},
    {"<L01>", "L|TpArma¨|NSerie¨|NCano¨|Descr¨"},
    {"<LA>", "LA|cProdANP¨|descANP¨|pGLP¨|pGNn¨|pGNi¨|vPart¨|CODIF¨|qTemp¨|UFCons¨"},
    {"<LA07>", "LA07|QBCProd¨|VAliqProd¨|VCIDE¨"},
    {"<LA11>", "LA11|nBico¨|nBomba¨|nTanque¨|vEncIni¨|vEncFin¨"},
    {"<LB>", "LB|nRECOPI¨"},
    {"<M01>", "M|VTotTrib¨"},
    {"<N01>", "N|"},
    {"<N02>", "N02|Orig¨|CST¨|ModBC¨|VBC¨|PICMS¨|VICMS¨|pFCP¨|vFCP¨"},
    {"<N03>", "N03|Orig¨|CST¨|ModBC¨|VBC¨|PICMS¨|VICMS¨|vBCFCP¨|pFCP¨|vFCP¨|ModBCST¨|PMVAST¨|"
              "PRedBCST¨|VBCST¨|PICMSST¨|VICMSST¨|vBCFCPST¨|pFCPST¨|vFCPST¨"},
    {"<N04>", "N04|Orig¨|CST¨|ModBC¨|PRedBC¨|VBC¨|PICMS¨|VICMS¨|vBCFCP¨|pFCP¨|vFCP¨|VICMSDeson¨|"
              "MotDesICMS¨"},
    {"<N05>", "N05|Orig¨|CST¨|ModBCST¨|PMVAST¨|PRedBCST¨|VBCST¨|PICMSST¨|VICMSST¨|vBCFCPST¨|"
              "pFCPST¨|vFCPST¨|VICMSDeson¨|MotDesICMS¨"},
    {"<N06>", "N06|Orig¨|CST¨|vICMSDeson¨|MotDesICMS¨"},
    {"<N07>", "N07|Orig¨|CST¨|ModBC¨|PRedBC¨|VBC¨|PICMS¨|VICMSOp¨|PDif¨|VICMSDif¨|VICMS¨|vBCFCP¨|"
              "pFCP¨|vFCP¨"},
    {"<N08>", "N08|Orig¨|CST¨|VBCSTRet¨|pST¨|vICMSSubstituto¨|vICMSSTRet¨|vBCFCPSTRet¨|pFCPSTRet¨|"
              "vFCPSTRet¨|pRedBCEfet¨|vBCEfet¨|pICMSEfet¨|vICMSEfet¨"},
    {"<N09>",
     "N09|Orig¨|CST¨|ModBC¨|PRedBC¨|VBC¨|PICMS¨|VICMS¨|vBCFCP¨|pFCP¨|vFCP¨|ModBCST¨|PMVAST¨|"
     "PRedBCST¨|VBCST¨|PICMSST¨|VICMSST¨|vBCFCPST¨|pFCPST¨|vFCPST¨|VICMSDeson¨|MotDesICMS¨"},
    {"<N10>",
     "N10|Orig¨|CST¨|ModBC¨|VBC¨|PRedBC¨|PICMS¨|VICMS¨|vBCFCP¨|pFCP¨|vFCP¨|ModBCST¨|PMVAST¨|"
     "PRedBCST¨|VBCST¨|PICMSST¨|VICMSST¨|vBCFCPST¨|pFCPST¨|vFCPST¨|VICMSDeson¨|MotDesICMS¨"},
    {"<N10a>", "N10a|Orig¨|CST¨|ModBC¨|VBC¨|PRedBC¨|PICMS¨|VICMS¨|ModBCST¨|PMVAST¨|PRedBCST¨|"
               "VBCST¨|PICMSST¨|VICMSST¨|pBCOp¨|UFST¨"},
    {"<N10b>",
     "N10b|Orig¨|CST¨|vBCSTRet¨|pST¨|vICMSSubstituto¨|vICMSSTRet¨|vBCFCPSTRet¨|pFCPSTRet¨|"
     "vFCPSTRet¨|vBCSTDest¨|vICMSSTDest¨|pRedBCEfet¨|vBCEfet¨|pICMSEfet¨|vICMSEfet¨"},
    {"<N10c>", "N10c|Orig¨|CSOSN¨|pCredSN¨|vCredICMSSN¨"},
    {"<N10d>", "N10d|Orig¨|CSOSN¨"},
    {"<N10e>", "N10e|Orig¨|CSOSN¨|modBCST¨|pMVAST¨|pRedBCST¨|vBCST¨|pICMSST¨|vICMSST¨|vBCFCPST¨|"
               "pFCPST¨|vFCPST¨|pCredSN¨|vCredICMSSN¨"},
    {"<N10f>", "N10f|Orig¨|CSOSN¨|modBCST¨|pMVAST¨|pRedBCST¨|vBCST¨|pICMSST¨|vICMSST¨|vBCFCPST¨|"
               "pFCPST¨|vFCPST¨"},
    {"<N10g>", "N10g|Orig¨|CSOSN¨|vBCSTRet¨|pST¨|vICMSSubstituto¨|vICMSSTRet¨|vBCFCPSTRet¨|"
               "pFCPSTRet¨|vFCPSTRet¨|pRedBCEfet¨|vBCEfet¨|pICMSEfet¨|vICMSEfet¨"},
    {"<N10h>", "N10h|Orig¨|CSOSN¨|modBC¨|vBC¨|pRedBC¨|pICMS¨|vICMS¨|modBCST¨|pMVAST¨|pRedBCST¨|"
               "vBCST¨|pICMSST¨|vICMSST¨|vBCFCPST¨|pFCPST¨|vFCPST¨|pCredSN¨|vCredICMSSN¨"},
    {"<NA>", "NA|vBCUFDest¨|vBCFCPUFDest¨|pFCPUFDest¨|pICMSUFDest¨|pICMSInter¨|pICMSInterPart¨|"
             "vFCPUFDest¨|vICMSUFDest¨|vICMSUFRemet¨"},
    {"<O01>", "O|CNPJProd¨|CSelo¨|QSelo¨|CEnq¨"},
    {"<O07>", "O07|CST¨|VIPI¨"},
    {"<O07>", "O10|VBC¨|PIPI¨|VIPI¨"},
    {"<O07>", "O11|QUnid¨|VUnid¨|VIPI¨"},
    {"<O08>", "O08|CST¨"},
    {"<P01>", "P|VBC¨|VDespAdu¨|VII¨|VIOF¨"},
    {"<Q01>", "Q"},
    {"<Q02>", "Q02|CST¨|VBC¨|PPIS¨|VPIS¨"},
    {"<Q03>", "Q03|CST¨|QBCProd¨|VAliqProd¨|VPIS¨"},
    {"<Q04>", "Q04|CST¨"},
    {"<Q05>", "Q05|CST¨|VPIS¨"},
    {"<Q05>", "Q07|VBC¨|PPIS¨|VPIS¨"},
    {"<Q05>", "Q10|QBCProd¨|VAliqProd¨"},
    {"<R01>", "R|VPIS¨"},
    {"<R01>", "R02|VBC¨|PPIS¨|VPIS¨"},
    {"<R01>", "R04|QBCProd¨|VAliqProd¨|VPIS¨"},
    {"<S01>", "S"},
    {"<S02>", "S02|CST¨|VBC¨|PCOFINS¨|VCOFINS¨"},
    {"<S03>", "S03|CST¨|QBCProd¨|VAliqProd¨|VCOFINS¨"},
    {"<S04>", "S04|CST¨"},
    {"<S05>", "S05|CST¨|VCOFINS¨"},
    {"<S05>", "S07|VBC¨|PCOFINS¨"},
    {"<S05>", "S09|QBCProd¨|VAliqProd¨"},
    {"<T01>", "T|VCOFINS¨"},
    {"<T01>", "T02|VBC¨|PCOFINS¨"},
    {"<T01>", "T04|QBCProd¨|VAliqProd¨"},
    {"<U01>", "U|VBC¨|VAliq¨|VISSQN¨|CMunFG¨|CListServ¨|VDeducao¨|VOutro¨|VDescIncond¨|VDescCond¨|"
              "VISSRet¨|IndISS¨|CServico¨|CMun¨|CPais¨|NProcesso¨|IndIncentivo¨"},
    {"<U50>", "UA|PDevol¨"},
    {"<U60>", "UA3|vIPIDevol¨"},
    {"<W01>", "W"},
    {"<W02>", "W02|vBC¨|vICMS¨|vICMSDeson¨|vFCP¨|vBCST¨|vST¨|vFCPST¨|vFCPSTRet¨|vProd¨|vFrete¨|"
              "vSeg¨|vDesc¨|vII¨|vIPI¨|vIPIDevol¨|vPIS¨|vCOFINS¨|vOutro¨|vNF¨|vTotTrib¨"},
    {"<W04c>", "W04c|vFCPUFDest¨"},
    {"<W04e>", "W04e|vICMSUFDest¨"},
    {"<W04g>", "W04g|vICMSUFRemet¨"},
    {"<W17>", "W17|VServ¨|VBC¨|VISS¨|VPIS¨|VCOFINS¨|dCompet¨|vDeducao¨|vOutro¨|vDescIncond¨|"
              "vDescCond¨|vISSRet¨|cRegTrib¨"},
    {"<W23>", "W23|VRetPIS¨|VRetCOFINS¨|VRetCSLL¨|VBCIRRF¨|VIRRF¨|VBCRetPrev¨|VRetPrev¨"},
    {"<X01>", "X|ModFrete¨"},
    {"<X03>", "X03|XNome¨|IE¨|XEnder¨|XMun¨|UF¨"},
    {"<X03>", "X04|CNPJ¨"},
    {"<X03>", "X05|CPF¨"},
    {"<X11>", "X11|VServ¨|VBCRet¨|PICMSRet¨|VICMSRet¨|CFOP¨|CMunFG¨"},
    {"<X18>", "X18|Placa¨|UF¨|RNTC¨"},
    {"<X22>", "X22|Placa¨|UF¨|RNTC¨"},
    {"<X25a>", "X25a|Vagao¨"},
    {"<X25b>", "X25b|Balsa¨"},
    {"<X26>", "X26|QVol¨|Esp¨|Marca¨|NVol¨|PesoL¨|PesoB¨"},
    {"<X26>", "X33|NLacre¨"},
    {"<Y01>", "Y"},
    {"<Y02>", "Y02|NFat¨|VOrig¨|VDesc¨|VLiq¨"},
    {"<Y07>", "Y07|NDup¨|DVenc¨|VDup¨"},
    {"<YA01>", "YA"},
    {"<YA01a>", "YA01|indPag¨|tPag¨|vPag¨"},
    {"<YA04>", "YA04|CNPJ¨|tBand¨|cAut¨"},
    {"<YA09>", "YA09|vTroco¨"},
    {"<Z01>", "Z|InfAdFisco¨|InfCpl¨"},
    {"<Z04>", "Z04|XCampo¨|XTexto¨"},
    {"<Z07>", "Z07|XCampo¨|XTexto¨"},
    {"<Z10>", "Z10|NProc¨|IndProc¨"},
    {"<ZA>", "ZA|UFSaidaPais¨|XLocExporta¨|XLocDespacho¨"},
    {"<ZB>", "ZB|XNEmp¨|XPed¨|XCont¨"},
    {"<ZC>", "ZB|Safra¨|Ref¨|QTotMes¨|QTotAnt¨|QTotGer¨|VFor¨|VTotDed¨|VLiqFor¨"},
    {"<ZC04>", "ZC04|Dia¨|Qtde¨"},
    {"<ZC10>", "ZC10|XDed¨|VDed¨"},
    {"<ZD01>", "ZD01|CNPJ¨|xContato¨|email¨|fone¨"},
    {"<ZD07>", "ZD07|idCSRT¨|hashCSRT¨"},
};
// 3.10 rows that take the place of the 4.00 row with the same key and record name, e.g. a B row
// that still carries indPag.
constexpr LinhaLayout kDiferencas310[] = {
    {"<B01>", "A|3.10|^id^"},
    {"<B01>",
     "B|cUF¨|cNF¨|NatOp¨|indPag¨|mod¨|serie¨|nNF¨|dhEmi¨|dhSaiEnt¨|tpNF¨|idDest¨|cMunFG¨|tpImp¨|"
     "tpEmis¨|CDV¨|tpAmb¨|finNFe¨|indFinal¨|indPres¨|procEmi¨|verProc¨|dhCont¨|xJust¨"},
    {"<F01>", "F|XLgr¨|Nro¨|XCpl¨|XBairro¨|CMun¨|XMun¨|UF¨"},
    {"<G01>", "G|XLgr¨|Nro¨|XCpl¨|XBairro¨|CMun¨|XMun¨|UF¨"},
    {"<I01>", "I|CProd¨|CEAN¨|XProd¨|NCM¨|EXTIPI¨|CFOP¨|UCom¨|QCom¨|VUnCom¨|VProd¨|CEANTrib¨|"
              "UTrib¨|QTrib¨|VUnTrib¨|VFrete¨|VSeg¨|VDesc¨|VOutro¨|indTot¨|xPed¨|nItemPed¨|nFCI¨"},
    {"<K01>", "K|NLote¨|QLote¨|DFab¨|DVal¨|VPMC¨"},
    {"<LA>", "LA|CProdANP¨|PpMixGN¨|CODIF¨|QTemp¨|UFCons¨"},
    {"<N01>", "N"},
    {"<N02>", "N02|Orig¨|CST¨|ModBC¨|VBC¨|PICMS¨|VICMS¨"},
    {"<N03>", "N03|Orig¨|CST¨|ModBC¨|VBC¨|PICMS¨|VICMS¨|ModBCST¨|PMVAST¨|PRedBCST¨|VBCST¨|PICMSST¨|"
              "VICMSST¨"},
    {"<N04>", "N04|Orig¨|CST¨|ModBC¨|PRedBC¨|VBC¨|PICMS¨|VICMS¨|VICMSDeson¨|MotDesICMS¨"},
    {"<N05>",
     "N05|Orig¨|CST¨|ModBCST¨|PMVAST¨|PRedBCST¨|VBCST¨|PICMSST¨|VICMSST¨|VICMSDeson¨|MotDesICMS¨"},
    {"<N07>", "N07|Orig¨|CST¨|ModBC¨|PRedBC¨|VBC¨|PICMS¨|VICMSOp¨|PDif¨|VICMSDif¨|VICMS¨"},
    {"<N08>", "N08|Orig¨|CST¨|VBCSTRet¨|VICMSSTRet¨"},
    {"<N09>", "N09|Orig¨|CST¨|ModBC¨|PRedBC¨|VBC¨|PICMS¨|VICMS¨|ModBCST¨|PMVAST¨|PRedBCST¨|VBCST¨|"
              "PICMSST¨|VICMSST¨|VICMSDeson¨|MotDesICMS¨"},
    {"<N10>", "N10|Orig¨|CST¨|ModBC¨|VBC¨|PRedBC¨|PICMS¨|VICMS¨|ModBCST¨|PMVAST¨|PRedBCST¨|VBCST¨|"
              "PICMSST¨|VICMSST¨|VICMSDeson¨|MotDesICMS¨"},
    {"<N10b>", "N10b|Orig¨|CST¨|vBCSTRet¨|vICMSSTRet¨|vBCSTDest¨|vICMSSTDest¨"},
    {"<N10e>",
     "N10e|Orig¨|CSOSN¨|modBCST¨|pMVAST¨|pRedBCST¨|vBCST¨|pICMSST¨|vICMSST¨|pCredSN¨|vCredICMSSN¨"},
    {"<N10f>", "N10f|Orig¨|CSOSN¨|modBCST¨|pMVAST¨|pRedBCST¨|vBCST¨|pICMSST¨|vICMSST¨"},
    {"<N10g>", "N10g|Orig¨|CSOSN¨|vBCSTRet¨|vICMSSTRet¨"},
    {"<N10h>", "N10h|Orig¨|CSOSN¨|modBC¨|vBC¨|pRedBC¨|pICMS¨|vICMS¨|modBCST¨|pMVAST¨|pRedBCST¨|"
               "vBCST¨|pICMSST¨|vICMSST¨|pCredSN¨|vCredICMSSN¨"},
    {"<NA>", "NA|vBCUFDest¨|pFCPUFDest¨|pICMSUFDest¨|pICMSInter¨|pICMSInterPart¨|vFCPUFDest¨|"
             "vICMSUFDest¨|vICMSUFRemet¨"},
    {"<O01>", "O|ClEnq¨|CNPJProd¨|CSelo¨|QSelo¨|CEnq¨"},
    {"<R01>", "R02|VBC¨|PPIS¨"},
    {"<R01>", "R04|QBCProd¨|VAliqProd¨"},
    {"<UA>", "UA|ImpostoDevol¨|PDevol¨|IPI¨|VIPIDevol¨"},
    {"<W02>", "W02|vBC¨|vICMS¨|vICMSDeson¨|vBCST¨|vST¨|vProd¨|vFrete¨|vSeg¨|vDesc¨|vII¨|vIPI¨|"
              "vPIS¨|vCOFINS¨|vOutro¨|vNF¨|vTotTrib¨"},
    {"<X22>", "X22|Placa¨|UF¨|RNTC¨|Vagao¨|Balsa¨"},
    {"<YA>", "YA|TPag¨|VPag¨|Card¨|CNPJ¨|TBand¨|CAut¨"},
};
// Only key and record name, in 3.10 order; fields come from the two tables above. A 4.00 row whose
// pair is not listed here, e.g. under <I80> or <ZD01>, has no 3.10 row.
constexpr LinhaLayout kRegistros310[] = {
    {"<B>", "NOTA FISCAL"}, {"<B01>", "A"},     {"<B01>", "B"},     {"<BA>", "BA02"},
    {"<BA03>", "BA03"},     {"<BA10>", "BA10"}, {"<BA13>", "BA13"}, {"<BA14>", "BA14"},
    {"<BA20>", "BA20"},     {"<C01>", "C"},     {"<C01>", "C02"},   {"<C01>", "C02a"},
    {"<C05>", "C05"},       {"<D01>", "D"},     {"<E01>", "E"},     {"<E01>", "E02"},
    {"<E01>", "E03"},       {"<E01>", "E03a"},  {"<E05>", "E05"},   {"<F01>", "F"},
    {"<F01>", "F02"},       {"<F01>", "F02a"},  {"<G01>", "G"},     {"<G01>", "G02"},
    {"<G01>", "G02a"},      {"<G01>", "GA02"},  {"<G01>", "GA03"},  {"<H01>", "H"},
    {"<I01>", "I"},         {"<I05A>", "I05a"}, {"<I05c>", "I05c"}, {"<I18>", "I18"},
    {"<I25>", "I25"},       {"<I50>", "I50"},   {"<I52>", "I52"},   {"<J01>", "JA"},
    {"<K01>", "K"},         {"<L01>", "L"},     {"<LA>", "LA"},     {"<LA07>", "LA07"},
    {"<LB>", "LB"},         {"<M01>", "M"},     {"<N01>", "N"},     {"<N02>", "N02"},
    {"<N03>", "N03"},       {"<N04>", "N04"},   {"<N05>", "N05"},   {"<N06>", "N06"},
    {"<N07>", "N07"},       {"<N08>", "N08"},   {"<N09>", "N09"},   {"<N10>", "N10"},
    {"<N10a>", "N10a"},     {"<N10b>", "N10b"}, {"<N10c>", "N10c"}, {"<N10d>", "N10d"},
    {"<N10e>", "N10e"},     {"<N10f>", "N10f"}, {"<N10g>", "N10g"}, {"<N10h>", "N10h"},
    {"<NA>", "NA"},         {"<O01>", "O"},     {"<O07>", "O07"},   {"<O07>", "O10"},
    {"<O07>", "O11"},       {"<O08>", "O08"},   {"<P01>", "P"},     {"<Q01>", "Q"},
    {"<Q02>", "Q02"},       {"<Q03>", "Q03"},   {"<Q04>", "Q04"},   {"<Q05>", "Q05"},
    {"<Q05>", "Q07"},       {"<Q05>", "Q10"},   {"<R01>", "R"},     {"<R01>", "R02"},
    {"<R01>", "R04"},       {"<S01>", "S"},     {"<S02>", "S02"},   {"<S03>", "S03"},
    {"<S04>", "S04"},       {"<S05>", "S05"},   {"<S05>", "S07"},   {"<S05>", "S09"},
    {"<T01>", "T"},         {"<T01>", "T02"},   {"<T01>", "T04"},   {"<U01>", "U"},
    {"<UA>", "UA"},         {"<W01>", "W"},     {"<W02>", "W02"},   {"<W04c>", "W04c"},
    {"<W04e>", "W04e"},     {"<W04g>", "W04g"}, {"<W17>", "W17"},   {"<W23>", "W23"},
    {"<X01>", "X"},         {"<X03>", "X03"},   {"<X03>", "X04"},   {"<X03>", "X05"},
    {"<X11>", "X11"},       {"<X18>", "X18"},   {"<X22>", "X22"},   {"<X26>", "X26"},
    {"<X26>", "X33"},       {"<Y01>", "Y"},     {"<Y02>", "Y02"},   {"<Y07>", "Y07"},
    {"<YA>", "YA"},         {"<Z01>", "Z"},     {"<Z04>", "Z04"},   {"<Z07>", "Z07"},
    {"<Z10>", "Z10"},       {"<ZA>", "ZA"},     {"<ZB>", "ZB"},     {"<ZC>", "ZB"},
    {"<ZC04>", "ZC04"},     {"<ZC10>", "ZC10"},
};

// The record name of a row: the text before its first "|".
std::string_view nomeRegistro(std::string_view registro) {
    // A row with no "|" has find return npos, so the whole text is the name: "Q" gives "Q".
    return registro.substr(0, registro.find('|'));
}

// The 3.10 rows: those of 4.00 under the same key and record name, except
// where 3.10 has a row of its own.
std::vector<LinhaLayout> layout310() {
    std::vector<LinhaLayout> linhas;
    // Finds the first row of a table with the same key whose record name equals the listed name.
    const auto achar = [](std::span<const LinhaLayout> tabela,
                          const LinhaLayout &r) -> const LinhaLayout * {
        for (const LinhaLayout &l : tabela)
            if (l.chave == r.chave && nomeRegistro(l.registro) == r.registro)
                return &l;
        return nullptr;
    };
    // The 3.10 table is searched first, then 4.00; a pair found in neither adds no row.
    for (const LinhaLayout &r : kRegistros310) {
        if (const LinhaLayout *p = achar(kDiferencas310, r))
            linhas.push_back(*p);
        else if (const LinhaLayout *q = achar(kLayout400, r))
            linhas.push_back(*q);
    }
    return linhas;
}

// The key padded to an aligned column, then the record: what a row of the
// layout text looks like.
std::string textoLinha(const LinhaLayout &l) {
    std::string texto(l.chave);
    // Pads to at least 10 characters with at least one blank: "<B01>" (5) gets 5 blanks, "<N10a>"
    // (6) gets 4, a key of 10 or more gets 1.
    texto.resize(std::max<std::size_t>(texto.size() + 1, 10), ' ');
    texto += l.registro;
    return texto;
}

// A value as it may stand in a record: "|" and line breaks (CR LF, CR, LF)
// become a blank each.
std::string valorDeRegistro(std::string_view valor) {
    std::string limpo;
    limpo.reserve(valor.size());
    for (std::size_t i = 0; i < valor.size(); ++i) {
        const char c = valor[i];
        // A CR followed by LF is skipped so the pair yields one blank: "a|b\r\nc" becomes "a b c".
        if (c == '\r' && i + 1 < valor.size() && valor[i + 1] == '\n')
            continue;
        limpo += (c == '|' || c == '\r' || c == '\n') ? ' ' : c;
    }
    return limpo;
}

// A key found elsewhere in a line, such as "<B01>" inside a filled value, is not taken as the
// start of a row.
bool inicioDeLinha(const std::string &texto, std::size_t pos) {
    return pos == 0 || texto[pos - 1] == '\r' || texto[pos - 1] == '\n';
}

} // namespace

std::string MontarLayoutTXT(std::string_view versao) {
    std::vector<LinhaLayout> linhas;
    // Any other version text yields no rows and so the empty layout.
    if (versao == "4.00")
        linhas.assign(std::begin(kLayout400), std::end(kLayout400));
    else if (versao == "3.10")
        linhas = layout310();
    std::string texto;
    for (const LinhaLayout &l : linhas)
        texto += upperAscii(textoLinha(l)) + "\n\r";
    return texto;
}

std::vector<std::string> LinhasLayoutTXT(std::string_view layout) {
    std::vector<std::string> linhas;
    std::size_t inicio = 0;
    // Runs one past the end so that a last line without a terminator is still kept.
    for (std::size_t i = 0; i <= layout.size(); ++i) {
        if (i < layout.size() && layout[i] != '\r' && layout[i] != '\n')
            continue;
        if (i == layout.size()) {
            // A text ending in a terminator adds no trailing entry here.
            if (inicio < layout.size())
                linhas.emplace_back(layout.substr(inicio));
            break;
        }
        linhas.emplace_back(layout.substr(inicio, i - inicio));
        // CR LF ends one line only; LF CR, as written by MontarLayoutTXT, is two ends.
        if (layout[i] == '\r' && i + 1 < layout.size() && layout[i + 1] == '\n')
            ++i;
        inicio = i + 1;
    }
    return linhas;
}

void SaidaTXTDaNFe::Nivel(TGerador &Gerador, const std::string &ID) {
    // Closing groups pass an empty ID, so only openings copy rows.
    if (Gerador.LayoutArquivoTXT.empty() || ID.empty())
        return;
    const std::string chave = concat({"<", upperAscii(ID), ">"});
    // Rows are appended in layout order, each followed by CR; "<B01>" in 4.00 copies the A row and
    // the B row.
    for (const std::string &linha : Gerador.LayoutArquivoTXT)
        if (upperAscii(linha).find(chave) != std::string::npos)
            Gerador.ArquivoFormatoTXT += linha + "\r";
}

void SaidaTXTDaNFe::Campo(TGerador &Gerador, const std::string &Tag,
                          const std::string &ConteudoProcessado) {
    // Without a current group no row can be chosen, so the value is dropped.
    if (Gerador.LayoutArquivoTXT.empty() || Gerador.IDNivel.empty())
        return;
    // IDNivel is already upper case, matching the upper-cased layout rows.
    const std::string chave = "<" + Gerador.IDNivel + ">";
    // The rows the latest opening of the group copied: the last as many
    // lines with its key as the layout has rows under it.
    const std::size_t copiadas = static_cast<std::size_t>(std::count_if(
        Gerador.LayoutArquivoTXT.begin(), Gerador.LayoutArquivoTXT.end(),
        [&](const std::string &linha) { return linha.find(chave) != std::string::npos; }));
    // The count of layout rows under the key is how many row starts, counted back from the end,
    // belong to the latest opening; with 3 rows under "<C01>", only the last 3 copies of C, C02
    // and C02a are touched.
    std::size_t restantes = copiadas;
    if (restantes == 0)
        return;

    // Tag " xNome " becomes "|XNOME¨", the form of a place in an upper-cased row.
    const std::string lugar = concat({"|", upperAscii(trim(Tag)), MarcaCampoTXT});
    const std::string valor = concat({"|", valorDeRegistro(ConteudoProcessado)});
    std::string &texto = Gerador.ArquivoFormatoTXT;
    std::size_t fim = texto.size();
    // Walks backwards from the end, one key occurrence at a time, until the latest copies have all
    // been visited.
    while (restantes > 0 && fim > 0) {
        const std::size_t pos = texto.rfind(chave, fim - 1);
        if (pos == std::string::npos)
            break;
        fim = pos;
        // Occurrences not at a line start still move fim back but do not count as a row.
        if (!inicioDeLinha(texto, pos))
            continue;
        --restantes;
        const std::size_t fimLinha = texto.find_first_of("\r\n", pos);
        const std::size_t tamanho = (fimLinha == std::string::npos ? texto.size() : fimLinha) - pos;
        // Searches only within this row up to its line end, so a place in a later row is not
        // filled here. Only the first matching place of the row is replaced.
        const std::size_t p = texto.substr(pos, tamanho).find(lugar);
        if (p != std::string::npos)
            texto.replace(pos + p, lugar.size(), valor);
    }
}

SaidaTXTDaNFe &SaidaTXTNFe() {
    // A function-local static is built once on first use; it holds no data, so sharing it between
    // writers is harmless.
    static SaidaTXTDaNFe saida;
    return saida;
}

void gtAjustarRegistros(TGerador &Gerador, const std::string &ID) {
    const std::vector<std::string> &tabela = Gerador.LayoutArquivoTXT;
    if (tabela.empty())
        return;
    // A line equal to a layout row is a copy none of whose places was filled.
    const std::set<std::string> entradas(tabela.begin(), tabela.end());

    // The places of the layout's fields.
    std::set<std::string> lugares;
    for (const std::string &entrada : tabela) {
        std::size_t p = 0;
        while ((p = entrada.find('|', p)) != std::string::npos) {
            // Collects places such as "|XNOME¨": a bar followed by the mark before any further
            // bar. The search stops at the first bar with no mark after it.
            const std::size_t marca = entrada.find(MarcaCampoTXT, p);
            if (marca == std::string::npos)
                break;
            const std::size_t proximo = entrada.find('|', p + 1);
            if (proximo == std::string::npos || proximo > marca)
                lugares.insert(entrada.substr(p, marca + MarcaCampoTXT.size() - p));
            // p lands on the next bar, which the loop's find returns at once.
            p = proximo == std::string::npos ? entrada.size() : proximo;
        }
    }

    std::string resultado;
    for (std::string linha : splitTextLines(Gerador.ArquivoFormatoTXT)) {
        const bool copiaIntacta = entradas.count(linha) > 0;
        // An unfilled copy that has places is dropped; copies without places, such as "NOTA
        // FISCAL|1", stay.
        if (copiaIntacta && linha.find(MarcaCampoTXT) != std::string::npos)
            continue;
        // The document's ID goes only into the row that asks for it, never
        // into a value.
        if (copiaIntacta) {
            // Only the first "^ID^" is replaced, and only in an unfilled copy such as the A row;
            // filled rows are never searched, so a value holding that text is left as it is.
            if (const std::size_t p = linha.find("^ID^"); p != std::string::npos && p > 0)
                linha.replace(p, 4, ID);
        }

        // Places still open are emptied.
        std::size_t p = 0;
        while ((p = linha.find('|', p)) != std::string::npos) {
            const std::size_t marca = linha.find(MarcaCampoTXT, p);
            const std::size_t proximo = linha.find('|', p + 1);
            // Only text that exactly matches a layout place is emptied, so a value containing "¨"
            // elsewhere stays.
            if (marca != std::string::npos && (proximo == std::string::npos || proximo > marca) &&
                lugares.count(linha.substr(p, marca + MarcaCampoTXT.size() - p)))
                linha.erase(p + 1, marca + MarcaCampoTXT.size() - p - 1);
            ++p;
        }

        // The first ">" ends the key, since every copied row starts with its key.
        if (const std::size_t maior = linha.find('>'); maior != std::string::npos) {
            // Trimming removes the blanks that padded the key to its column.
            linha = trim(std::string_view(linha).substr(maior + 1));
            const std::size_t barra = linha.find('|');
            const std::size_t tamanhoNome = barra == std::string::npos ? linha.size() : barra;
            // Restores the lower-case last letter that upper-casing removed: "N10A|..." becomes
            // "N10a|...". Names of one or two characters such as "JA", names ending in a digit
            // such as "BA02", and "NOTA FISCAL" are left as they are.
            if (tamanhoNome > 2 && upperAscii(linha.substr(0, tamanhoNome)) != "NOTA FISCAL" &&
                !std::isdigit(static_cast<unsigned char>(linha[tamanhoNome - 1])))
                linha[tamanhoNome - 1] = static_cast<char>(
                    std::tolower(static_cast<unsigned char>(linha[tamanhoNome - 1])));
        }
        // Every output line, the last included, ends in CR LF.
        resultado += linha + "\r\n";
    }
    // Replaces the TXT built so far with the final records.
    Gerador.ArquivoFormatoTXT = std::move(resultado);
}

} // namespace orvo
