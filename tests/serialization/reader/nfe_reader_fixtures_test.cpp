// Documents written by hand from the layout, as other issuers write them
// (indented or not, with and without nfeProc, with the default namespace on
// NFe and/or nfeProc or stripped), read field by field.

#include "serialization/reader/nfe_reader_test_support.h"

namespace orvo {
namespace {

using namespace testing;

// The document is read once for all the tests of the group.
class NFe55ComProtocolo : public ::testing::Test {
protected:
    // lido returns a reference to a function-local static, so the fixture is read and parsed only
    // on the first call and every later test of the group gets the same const TNFe. The const
    // return keeps any test from changing what the others read. If lerNFe throws during that first
    // call, the static stays uninitialised, and the next call tries the read again.
    static const TNFe &lido() {
        static const TNFe nfe = lerNFe(readFixture("reader/nfe55_proc_ns.xml"));
        return nfe;
    }
    // Each test object binds this reference when it is constructed. It points at the shared
    // static, so the tests read through nfe without parsing the file again.
    const TNFe &nfe = lido();
};

// Checks the identification group field by field, then the five referenced-document entries, each
// of which fills a different alternative group.
TEST_F(NFe55ComProtocolo, IdentificationAndReferencedDocuments) {
    const TIde &ide = nfe.Ide;
    // natOp expects a literal ampersand, so XML entities in text must come back unescaped.
    // Date-times go through dataHora and are compared in ISO form without an offset. hSaiEnt and
    // dhCont are expected as zero and xJust as empty in this document. Enumerated fields are
    // compared by their enumerator names, such as tnSaida or taHomologacao.
    conferir({
        {"infNFe.ID", nfe.infNFe.ID, "NFe35240512345678000195550010000012341123456786"},
        {"infNFe.Versao", v(nfe.infNFe.Versao), "4"},
        {"cUF", v(ide.cUF), "35"},
        {"cNF", v(ide.cNF), "12345678"},
        {"natOp", ide.natOp, "Venda de produção & revenda"},
        {"mod", v(ide.modelo), "55"},
        {"serie", v(ide.serie), "1"},
        {"nNF", v(ide.nNF), "1234"},
        {"dhEmi", dataHora(ide.dEmi), "2024-05-10T14:30:00"},
        {"dhSaiEnt", dataHora(ide.dSaiEnt), "2024-05-11T08:15:30"},
        {"hSaiEnt", v(ide.hSaiEnt), "0"},
        {"tpNF", v(ide.tpNF), "tnSaida"},
        {"idDest", v(ide.idDest), "doInterestadual"},
        {"cMunFG", v(ide.cMunFG), "3550308"},
        {"tpImp", v(ide.tpImp), "tiRetrato"},
        {"tpEmis", v(ide.tpEmis), "teNormal"},
        {"cDV", v(ide.cDV), "6"},
        {"tpAmb", v(ide.tpAmb), "taHomologacao"},
        {"finNFe", v(ide.finNFe), "fnNormal"},
        {"indFinal", v(ide.indFinal), "cfNao"},
        {"indPres", v(ide.indPres), "pcOutros"},
        {"indIntermed", v(ide.indIntermed), "iiOperacaoComIntermediador"},
        {"procEmi", v(ide.procEmi), "peAplicativoContribuinte"},
        {"verProc", ide.verProc, "Orvo 1.0"},
        {"dhCont", v(ide.dhCont), "0"},
        {"xJust", ide.xJust, ""},
    });

    // The count is asserted before r[0] to r[4] are indexed. On failure, ASSERT_EQ returns from
    // the test body, so a short list cannot be read past its end.
    ASSERT_EQ(ide.NFref.Count(), 5);
    // Short alias for the list, used only to keep the entries below readable.
    const auto &r = ide.NFref;
    // Each entry fills only one alternative, such as refNFe, RefNF, RefNFP, refCTe or RefECF. The
    // groups an entry does not use are checked at their empty values (empty refNFe, cUF 0,
    // ECFModRefVazio), so data from one entry must not leak into a sibling group or into the next
    // entry. RefNFP.modelo is passed without v, unlike RefNF.modelo, so it is held and compared as
    // text.
    conferir({
        {"NFref[0].refNFe", r[0].refNFe, "35240412345678000195550010000011111000000011"},
        {"NFref[0].RefECF.modelo", v(r[0].RefECF.modelo), "ECFModRefVazio"},
        {"NFref[1].refNFe", r[1].refNFe, ""},
        {"NFref[1].RefNF.cUF", v(r[1].RefNF.cUF), "35"},
        {"NFref[1].RefNF.AAMM", r[1].RefNF.AAMM, "2401"},
        {"NFref[1].RefNF.CNPJ", r[1].RefNF.CNPJ, "12345678000195"},
        {"NFref[1].RefNF.modelo", v(r[1].RefNF.modelo), "1"},
        {"NFref[1].RefNF.serie", v(r[1].RefNF.serie), "2"},
        {"NFref[1].RefNF.nNF", v(r[1].RefNF.nNF), "555"},
        {"NFref[1].RefECF.modelo", v(r[1].RefECF.modelo), "ECFModRefVazio"},
        {"NFref[1].RefNFP.cUF", v(r[1].RefNFP.cUF), "0"},
        {"NFref[2].RefNFP.cUF", v(r[2].RefNFP.cUF), "41"},
        {"NFref[2].RefNFP.AAMM", r[2].RefNFP.AAMM, "2312"},
        {"NFref[2].RefNFP.CNPJCPF", r[2].RefNFP.CNPJCPF, "12345678909"},
        {"NFref[2].RefNFP.IE", r[2].RefNFP.IE, "ISENTO"},
        {"NFref[2].RefNFP.modelo", r[2].RefNFP.modelo, "4"},
        {"NFref[2].RefNFP.serie", v(r[2].RefNFP.serie), "0"},
        {"NFref[2].RefNFP.nNF", v(r[2].RefNFP.nNF), "77"},
        {"NFref[2].RefNF.cUF", v(r[2].RefNF.cUF), "0"},
        {"NFref[3].refCTe", r[3].refCTe, "35240312345678000195570010000000011000000019"},
        {"NFref[4].RefECF.modelo", v(r[4].RefECF.modelo), "ECFModRef2D"},
        {"NFref[4].RefECF.nECF", r[4].RefECF.nECF, "12"},
        {"NFref[4].RefECF.nCOO", r[4].RefECF.nCOO, "345"},
    });
}

// Covers issuer, recipient, pickup and delivery places, and the authorised-download list.
TEST_F(NFe55ComProtocolo, Parties) {
    const TEmit &e = nfe.Emit;
    const TDest &d = nfe.Dest;
    // cPais and xPais are absent from enderDest, yet they are expected as 1058 and BRASIL. The
    // same absent fields of retirada further down expect 0 and an empty string. Each address group
    // therefore has its own value for an omitted country. enderDest.xCpl is expected to be empty,
    // while enderEmit.xCpl carries Sala 2.
    conferir({
        {"emit.CNPJCPF", e.CNPJCPF, "12345678000195"},
        {"emit.xNome", e.xNome, "Indústria Exemplo Ltda"},
        {"emit.xFant", e.xFant, "Exemplo"},
        {"emit.IE", e.IE, "111222333444"},
        {"emit.IEST", e.IEST, "555666777888"},
        {"emit.IM", e.IM, "12345"},
        {"emit.CNAE", e.CNAE, "2222600"},
        {"emit.CRT", v(e.CRT), "crtRegimeNormal"},
        {"enderEmit.xLgr", e.EnderEmit.xLgr, "Rua das Flores"},
        {"enderEmit.nro", e.EnderEmit.nro, "100"},
        {"enderEmit.xCpl", e.EnderEmit.xCpl, "Sala 2"},
        {"enderEmit.xBairro", e.EnderEmit.xBairro, "Centro"},
        {"enderEmit.cMun", v(e.EnderEmit.cMun), "3550308"},
        {"enderEmit.xMun", e.EnderEmit.xMun, "São Paulo"},
        {"enderEmit.UF", e.EnderEmit.UF, "SP"},
        {"enderEmit.CEP", v(e.EnderEmit.CEP), "1001000"},
        {"enderEmit.cPais", v(e.EnderEmit.cPais), "1058"},
        {"enderEmit.xPais", e.EnderEmit.xPais, "Brasil"},
        {"enderEmit.fone", e.EnderEmit.fone, "1133334444"},
        {"dest.CNPJCPF", d.CNPJCPF, "98765432000198"},
        {"dest.xNome", d.xNome, "Comércio Destino S/A"},
        {"dest.indIEDest", v(d.indIEDest), "inContribuinte"},
        {"dest.IE", d.IE, "1234567890"},
        {"dest.ISUF", d.ISUF, "123456789"},
        {"dest.IM", d.IM, "998877"},
        {"dest.email", d.Email, "compras@destino.com.br"},
        {"enderDest.xLgr", d.EnderDest.xLgr, "Avenida Brasil"},
        {"enderDest.nro", d.EnderDest.nro, "2000"},
        {"enderDest.xCpl", d.EnderDest.xCpl, ""},
        {"enderDest.xBairro", d.EnderDest.xBairro, "Jardim"},
        {"enderDest.cMun", v(d.EnderDest.cMun), "4106902"},
        {"enderDest.xMun", d.EnderDest.xMun, "Curitiba"},
        {"enderDest.UF", d.EnderDest.UF, "PR"},
        {"enderDest.CEP", v(d.EnderDest.CEP), "80010000"},
        {"enderDest.cPais (absent)", v(d.EnderDest.cPais), "1058"},
        {"enderDest.xPais (absent)", d.EnderDest.xPais, "BRASIL"},
        {"enderDest.fone", d.EnderDest.fone, "4130304040"},
    });

    // retirada and entrega keep the address fields directly on the group, unlike Emit and Dest,
    // which nest them in EnderEmit and EnderDest.
    const TRetirada &r = nfe.Retirada;
    const TEntrega &g = nfe.Entrega;
    // For retirada, the absent country fields stay at zero and empty, in contrast with enderDest
    // above. Entrega carries a CPF in CNPJCPF and a non-numeric nro (S/N), so nro is held as text.
    conferir({
        {"retirada.CNPJCPF", r.CNPJCPF, "12345678000276"},
        {"retirada.xNome", r.xNome, "Depósito Norte"},
        {"retirada.xLgr", r.xLgr, "Rua do Porto"},
        {"retirada.nro", r.nro, "5"},
        {"retirada.xBairro", r.xBairro, "Cais"},
        {"retirada.cMun", v(r.cMun), "3548500"},
        {"retirada.xMun", r.xMun, "Santos"},
        {"retirada.UF", r.UF, "SP"},
        {"retirada.CEP", v(r.CEP), "11010000"},
        {"retirada.cPais (absent)", v(r.cPais), "0"},
        {"retirada.xPais (absent)", r.xPais, ""},
        {"retirada.fone", r.fone, "1332221111"},
        {"retirada.email", r.Email, "deposito@exemplo.com.br"},
        {"retirada.IE", r.IE, "633111222333"},
        {"entrega.CNPJCPF", g.CNPJCPF, "12345678909"},
        {"entrega.xNome", g.xNome, "José da Silva"},
        {"entrega.nro", g.nro, "S/N"},
        {"entrega.xCpl", g.xCpl, "Fundos"},
        {"entrega.xBairro", g.xBairro, "Vila Nova"},
        {"entrega.cPais", v(g.cPais), "1058"},
        {"entrega.xPais", g.xPais, "BRASIL"},
        {"entrega.fone", g.fone, "41999998888"},
        {"entrega.email", g.Email, "jose@exemplo.com"},
        {"entrega.IE", g.IE, "9012345678"},
    });

    // Two autXML entries are expected in document order. The first holds a CNPJ and the second a
    // CPF, and both land in the same CNPJCPF field.
    ASSERT_EQ(nfe.autXML.Count(), 2);
    EXPECT_EQ(nfe.autXML[0].CNPJCPF, "11222333000181");
    EXPECT_EQ(nfe.autXML[1].CNPJCPF, "98765432100");
}

// Reads the first of four items: product fields, the NVE and gCred lists, one import declaration
// with its additions, export details and traceability.
TEST_F(NFe55ComProtocolo, FirstItemProductAndItsLists) {
    // Det has four items. The other tests in this group read Det[1], Det[2] and Det[3].
    ASSERT_EQ(nfe.Det.Count(), 4);
    const TDetCollectionItem &d = nfe.Det[0];
    const TProd &p = d.Prod;
    // The fixture values agree with each other. qCom 10 times vUnCom 12.3456789012 gives
    // 123.456789012, which rounds to vProd 123.46, and vUnCom keeps all ten decimals. nItemPed is
    // text, so its leading zeros are expected intact. infAdProd belongs to the item rather than to
    // Prod, which is why it is read from d.
    conferir({
        {"nItem", v(p.nItem), "1"},
        {"cProd", p.cProd, "P-001"},
        {"cEAN", p.cEAN, "7891234567895"},
        {"xProd", p.xProd, "Parafuso sextavado M8"},
        {"NCM", p.NCM, "73181500"},
        {"CEST", p.CEST, "1000100"},
        {"indEscala", v(p.indEscala), "ieRelevante"},
        {"CNPJFab", p.CNPJFab, "11222333000181"},
        {"cBenef", p.cBenef, "SP123456"},
        {"EXTIPI", p.EXTIPI, "01"},
        {"CFOP", p.CFOP, "6101"},
        {"uCom", p.uCom, "UN"},
        {"qCom", v(p.qCom), "10"},
        {"vUnCom", v(p.vUnCom), "12.3456789012"},
        {"vProd", v(p.vProd), "123.46"},
        {"cEANTrib", p.cEANTrib, "7891234567895"},
        {"uTrib", p.uTrib, "CX"},
        {"qTrib", v(p.qTrib), "1"},
        {"vUnTrib", v(p.vUnTrib), "123.46"},
        {"vFrete", v(p.vFrete), "5.1"},
        {"vSeg", v(p.vSeg), "1.2"},
        {"vDesc", v(p.vDesc), "2.3"},
        {"vOutro", v(p.vOutro), "0.4"},
        {"indTot", v(p.IndTot), "itSomaTotalNFe"},
        {"xPed", p.xPed, "PED-9"},
        {"nItemPed", p.nItemPed, "000010"},
        {"nFCI", p.nFCI, "B01F70AF-10BF-4B1F-848C-65FF57F616FE"},
        {"infAdProd", d.infAdProd, "Lote conferido"},
    });

    // NVE can repeat, and both values must be kept in document order.
    ASSERT_EQ(p.NVE.Count(), 2);
    EXPECT_EQ(p.NVE[0].NVE, "AA0001");
    EXPECT_EQ(p.NVE[1].NVE, "BB0002");

    // The labels use the document tag gCred, while the list on TProd is CredPresumido. Two entries
    // are expected.
    ASSERT_EQ(p.CredPresumido.Count(), 2);
    // Each credit entry keeps its own code, rate and value. The expected values 3 and 4.5 carry no
    // trailing zeros.
    conferir({
        {"gCred[0].cCredPresumido", p.CredPresumido[0].cCredPresumido, "PR000001"},
        {"gCred[0].pCredPresumido", v(p.CredPresumido[0].pCredPresumido), "1.5"},
        {"gCred[0].vCredPresumido", v(p.CredPresumido[0].vCredPresumido), "3"},
        {"gCred[1].cCredPresumido", p.CredPresumido[1].cCredPresumido, "PR000002"},
        {"gCred[1].pCredPresumido", v(p.CredPresumido[1].pCredPresumido), "2.25"},
        {"gCred[1].vCredPresumido", v(p.CredPresumido[1].vCredPresumido), "4.5"},
    });

    // One import declaration is expected. Its own list of additions is asserted separately below.
    ASSERT_EQ(p.DI.Count(), 1);
    const TDICollectionItem &di = p.DI[0];
    // Plain dates go through data and are compared as YYYY-MM-DD. tpViaTransp and tpIntermedio are
    // compared by enumerator name.
    conferir({
        {"DI.nDI", di.nDi, "2412345678"},
        {"DI.dDI", data(di.dDi), "2024-04-02"},
        {"DI.xLocDesemb", di.xLocDesemb, "Porto de Santos"},
        {"DI.UFDesemb", di.UFDesemb, "SP"},
        {"DI.dDesemb", data(di.dDesemb), "2024-04-05"},
        {"DI.tpViaTransp", v(di.tpViaTransp), "tvMaritima"},
        {"DI.vAFRMM", v(di.vAFRMM), "45.67"},
        {"DI.tpIntermedio", v(di.tpIntermedio), "tiContaOrdem"},
        {"DI.CNPJ", di.CNPJ, "33444555000166"},
        {"DI.UFTerceiro", di.UFTerceiro, "RJ"},
        {"DI.cExportador", di.cExportador, "EXP-77"},
    });
    // Two additions must be read under the single DI and not flattened into the item.
    ASSERT_EQ(di.adi.Count(), 2);
    // adi[1].vDescDI is expected as 0 while adi[0] carries 1.11, so a value from one addition must
    // not carry over to the next. adi[1].nAdicao is not checked.
    conferir({
        {"adi[0].nAdicao", v(di.adi[0].nAdicao), "1"},
        {"adi[0].nSeqAdic", v(di.adi[0].nSeqAdi), "1"},
        {"adi[0].cFabricante", di.adi[0].cFabricante, "FAB-A"},
        {"adi[0].vDescDI", v(di.adi[0].vDescDI), "1.11"},
        {"adi[0].nDraw", di.adi[0].nDraw, "20249999999"},
        {"adi[1].nSeqAdic", v(di.adi[1].nSeqAdi), "2"},
        {"adi[1].cFabricante", di.adi[1].cFabricante, "FAB-B"},
        {"adi[1].vDescDI", v(di.adi[1].vDescDI), "0"},
    });

    // Two export entries are expected. The second one has an empty nRE and a zero qExport, while
    // the first has both set.
    ASSERT_EQ(p.detExport.Count(), 2);
    // The first entry carries nRE, chNFe and qExport. The second entry expects those fields at
    // their empty values, so they must not be copied over from the first.
    conferir({
        {"detExport[0].nDraw", p.detExport[0].nDraw, "20241111111"},
        {"detExport[0].nRE", p.detExport[0].nRE, "240000000001"},
        {"detExport[0].chNFe", p.detExport[0].chNFe,
         "35240512345678000195550010000099991000000012"},
        {"detExport[0].qExport", v(p.detExport[0].qExport), "4.5"},
        {"detExport[1].nDraw", p.detExport[1].nDraw, "20242222222"},
        {"detExport[1].nRE", p.detExport[1].nRE, ""},
        {"detExport[1].qExport", v(p.detExport[1].qExport), "0"},
    });

    // One traceability batch, with its quantity and both dates read through data.
    ASSERT_EQ(p.rastro.Count(), 1);
    conferir({
        {"rastro.nLote", p.rastro[0].nLote, "L2024A"},
        {"rastro.qLote", v(p.rastro[0].qLote), "10"},
        {"rastro.dFab", data(p.rastro[0].dFab), "2024-01-15"},
        {"rastro.dVal", data(p.rastro[0].dVal), "2026-01-15"},
        {"rastro.cAgreg", p.rastro[0].cAgreg, "AG01"},
    });
}

// Reads the first item's ICMS, IPI, PIS, COFINS and interstate ICMSUFDest groups, the returned-IPI
// fields and the item observations.
TEST_F(NFe55ComProtocolo, FirstItemTaxesReturnedTaxAndObservations) {
    const TDetCollectionItem &d = nfe.Det[0];
    const TImposto &i = d.Imposto;
    // The amounts follow from base 123.46. ICMS at 12% is 14.8152, which rounds to 14.82, and FCP
    // at 2% is 2.4692, which rounds to 2.47. IPI at 5% is 6.173, giving 6.17. PIS at 1.65% gives
    // 2.04, and COFINS at 7.6% gives 9.38. The ICMSUFDest differential of 18 minus 12, or 6%,
    // gives 7.41. At pDevol 50, vIPIDevol 3.08 is half of 6.17. The absent modBCST and motDesICMS
    // are expected as 255, and the absent indDeduzDeson as tieNenhum.
    conferir({
        {"vTotTrib", v(i.vTotTrib), "30.12"},
        {"ICMS.orig", v(i.ICMS.orig), "oeEstrangeiraImportacaoDireta"},
        {"ICMS.CST", v(i.ICMS.CST), "cst00"},
        {"ICMS.CSOSN", v(i.ICMS.CSOSN), "csosnVazio"},
        {"ICMS.modBC", v(i.ICMS.modBC), "dbiValorOperacao"},
        {"ICMS.vBC", v(i.ICMS.vBC), "123.46"},
        {"ICMS.pICMS", v(i.ICMS.pICMS), "12"},
        {"ICMS.vICMS", v(i.ICMS.vICMS), "14.82"},
        {"ICMS.pFCP", v(i.ICMS.pFCP), "2"},
        {"ICMS.vFCP", v(i.ICMS.vFCP), "2.47"},
        {"ICMS.modBCST (absent)", v(i.ICMS.modBCST), "255"},
        {"ICMS.motDesICMS (absent)", v(i.ICMS.motDesICMS), "255"},
        {"ICMS.indDeduzDeson (absent)", v(i.ICMS.indDeduzDeson), "tieNenhum"},
        {"IPI.CNPJProd", i.IPI.CNPJProd, "11222333000181"},
        {"IPI.cEnq", i.IPI.cEnq, "999"},
        {"IPI.CST", v(i.IPI.CST), "ipi50"},
        {"IPI.vBC", v(i.IPI.vBC), "123.46"},
        {"IPI.pIPI", v(i.IPI.pIPI), "5"},
        {"IPI.vIPI", v(i.IPI.vIPI), "6.17"},
        {"PIS.CST", v(i.PIS.CST), "pis01"},
        {"PIS.vBC", v(i.PIS.vBC), "123.46"},
        {"PIS.pPIS", v(i.PIS.pPIS), "1.65"},
        {"PIS.vPIS", v(i.PIS.vPIS), "2.04"},
        {"COFINS.CST", v(i.COFINS.CST), "cof01"},
        {"COFINS.vBC", v(i.COFINS.vBC), "123.46"},
        {"COFINS.pCOFINS", v(i.COFINS.pCOFINS), "7.6"},
        {"COFINS.vCOFINS", v(i.COFINS.vCOFINS), "9.38"},
        {"ICMSUFDest.vBCUFDest", v(i.ICMSUFDest.vBCUFDest), "123.46"},
        {"ICMSUFDest.vBCFCPUFDest", v(i.ICMSUFDest.vBCFCPUFDest), "123.46"},
        {"ICMSUFDest.pFCPUFDest", v(i.ICMSUFDest.pFCPUFDest), "1"},
        {"ICMSUFDest.pICMSUFDest", v(i.ICMSUFDest.pICMSUFDest), "18"},
        {"ICMSUFDest.pICMSInter", v(i.ICMSUFDest.pICMSInter), "12"},
        {"ICMSUFDest.pICMSInterPart", v(i.ICMSUFDest.pICMSInterPart), "100"},
        {"ICMSUFDest.vFCPUFDest", v(i.ICMSUFDest.vFCPUFDest), "1.23"},
        {"ICMSUFDest.vICMSUFDest", v(i.ICMSUFDest.vICMSUFDest), "7.41"},
        {"ICMSUFDest.vICMSUFRemet", v(i.ICMSUFDest.vICMSUFRemet), "0"},
        {"pDevol", v(d.pDevol), "50"},
        {"vIPIDevol", v(d.vIPIDevol), "3.08"},
        {"obsCont.xCampo", d.obsCont.xCampo, "Pedido"},
        {"obsCont.xTexto", d.obsCont.xTexto, "Pedido 9 & 10"},
        {"obsFisco.xCampo", d.obsFisco.xCampo, "Regime"},
        {"obsFisco.xTexto", d.obsFisco.xTexto, "Art. 12"},
    });
}

// Checks the vehicle detail of the second item, its shared ICMS with substitution, and the
// non-taxed IPI and PIS/COFINS codes.
TEST_F(NFe55ComProtocolo, VehicleItemWithSharedICMSAndNonTaxedIPI) {
    const TDetCollectionItem &d = nfe.Det[1];
    const TveicProd &vp = d.Prod.veicProd;
    const TImposto &i = d.Imposto;
    // cEAN keeps the text SEM GTIN. indEscala is absent here and is expected as ieNenhum. The
    // numbers are consistent: vBCST 110500 equals 85000 × 1.3 at pMVAST 30. That base at 18% gives
    // 19890, and subtracting 85000 × 12% = 10200 gives vICMSST 9690. CMT, pot and tpComb are text,
    // so CMT keeps 1.5000 as written.
    conferir({
        {"nItem", v(d.Prod.nItem), "2"},
        {"cEAN", d.Prod.cEAN, "SEM GTIN"},
        {"indEscala (absent)", v(d.Prod.indEscala), "ieNenhum"},
        {"veicProd.tpOp", v(vp.tpOP), "toVendaConcessionaria"},
        {"veicProd.chassi", vp.chassi, "9BWZZZ377VT004251"},
        {"veicProd.cCor", vp.cCor, "0001"},
        {"veicProd.xCor", vp.xCor, "Prata"},
        {"veicProd.pot", vp.pot, "150"},
        {"veicProd.cilin", vp.Cilin, "1998"},
        {"veicProd.pesoL", vp.pesoL, "1200"},
        {"veicProd.pesoB", vp.pesoB, "1350"},
        {"veicProd.nSerie", vp.nSerie, "SER12345"},
        {"veicProd.tpComb", vp.tpComb, "16"},
        {"veicProd.nMotor", vp.nMotor, "MOT998877"},
        {"veicProd.CMT", vp.CMT, "1.5000"},
        {"veicProd.dist", vp.dist, "2600"},
        {"veicProd.anoMod", v(vp.anoMod), "2025"},
        {"veicProd.anoFab", v(vp.anoFab), "2024"},
        {"veicProd.tpPint", vp.tpPint, "M"},
        {"veicProd.tpVeic", v(vp.tpVeic), "6"},
        {"veicProd.espVeic", v(vp.espVeic), "1"},
        {"veicProd.VIN", vp.VIN, "N"},
        {"veicProd.condVeic", v(vp.condVeic), "cvAcabado"},
        {"veicProd.cMod", vp.cMod, "123456"},
        {"veicProd.cCorDENATRAN", vp.cCorDENATRAN, "10"},
        {"veicProd.lota", v(vp.lota), "5"},
        {"veicProd.tpRest", v(vp.tpRest), "0"},
        {"ICMS.CST", v(i.ICMS.CST), "cstPart10"},
        {"ICMS.orig", v(i.ICMS.orig), "oeNacional"},
        {"ICMS.modBCST", v(i.ICMS.modBCST), "dbisMargemValorAgregado"},
        {"ICMS.pMVAST", v(i.ICMS.pMVAST), "30"},
        {"ICMS.vBCST", v(i.ICMS.vBCST), "110500"},
        {"ICMS.pICMSST", v(i.ICMS.pICMSST), "18"},
        {"ICMS.vICMSST", v(i.ICMS.vICMSST), "9690"},
        {"ICMS.pBCOp", v(i.ICMS.pBCOp), "100"},
        {"ICMS.UFST", i.ICMS.UFST, "PR"},
        {"IPI.CST", v(i.IPI.CST), "ipi52"},
        {"IPI.vBC", v(i.IPI.vBC), "0"},
        {"PIS.CST", v(i.PIS.CST), "pis07"},
        {"COFINS.CST", v(i.COFINS.CST), "cof07"},
    });
}

// Checks the third item's medicine and weapon lists, ICMS repass with retained ST, and PIS/COFINS
// computed per quantity.
TEST_F(NFe55ComProtocolo, MedicineWeaponsAndRepassICMS) {
    const TDetCollectionItem &d = nfe.Det[2];
    const TProd &p = d.Prod;
    const TImposto &i = d.Imposto;
    ASSERT_EQ(p.med.Count(), 1);
    ASSERT_EQ(p.arma.Count(), 2);
    // PIS is 3 × 0.1234 = 0.3702, which rounds to 0.37. COFINS is 3 × 0.5678 = 1.7034, which
    // rounds to 1.7. med.nLote is expected empty. IPI carries clEnq, cSelo, qSelo and cEnq, and
    // its CST is expected as ipi53, which the label marks as the exit-note default. The entry-note
    // document later expects ipi03.
    conferir({
        {"med.cProdANVISA", p.med[0].cProdANVISA, "1234567890123"},
        {"med.xMotivoIsencao", p.med[0].xMotivoIsencao, "Uso hospitalar"},
        {"med.nLote", p.med[0].nLote, ""},
        {"med.vPMC", v(p.med[0].vPMC), "15.9"},
        {"arma[0].tpArma", v(p.arma[0].tpArma), "taUsoPermitido"},
        {"arma[0].nSerie", p.arma[0].nSerie, "AR-1"},
        {"arma[0].nCano", p.arma[0].nCano, "CN-1"},
        {"arma[0].descr", p.arma[0].descr, "Pistola calibre .380"},
        {"arma[1].tpArma", v(p.arma[1].tpArma), "taUsoRestrito"},
        {"arma[1].descr", p.arma[1].descr, "Fuzil"},
        {"ICMS.CST", v(i.ICMS.CST), "cstRep41"},
        {"ICMS.orig", v(i.ICMS.orig), "oeEstrangeiraAdquiridaBrasil"},
        {"ICMS.vBCSTRet", v(i.ICMS.vBCSTRet), "30"},
        {"ICMS.vICMSSTRet", v(i.ICMS.vICMSSTRet), "5.4"},
        {"ICMS.vBCSTDest", v(i.ICMS.vBCSTDest), "30"},
        {"ICMS.vICMSSTDest", v(i.ICMS.vICMSSTDest), "3.6"},
        {"IPI.clEnq", i.IPI.clEnq, "00001"},
        {"IPI.cSelo", i.IPI.cSelo, "SELO-9"},
        {"IPI.qSelo", v(i.IPI.qSelo), "3"},
        {"IPI.cEnq", i.IPI.cEnq, "301"},
        {"IPI.CST (exit note default)", v(i.IPI.CST), "ipi53"},
        {"PIS.CST", v(i.PIS.CST), "pis03"},
        {"PIS.qBCProd", v(i.PIS.qBCProd), "3"},
        {"PIS.vAliqProd", v(i.PIS.vAliqProd), "0.1234"},
        {"PIS.vPIS", v(i.PIS.vPIS), "0.37"},
        {"COFINS.CST", v(i.COFINS.CST), "cof03"},
        {"COFINS.qBCProd", v(i.COFINS.qBCProd), "3"},
        {"COFINS.vAliqProd", v(i.COFINS.vAliqProd), "0.5678"},
        {"COFINS.vCOFINS", v(i.COFINS.vCOFINS), "1.7"},
    });
}

// Checks the fuel item: comb with CIDE, the pump meter reading and origin shares, then ICMS 60
// with effective values and PIS/COFINS with their ST counterparts.
TEST_F(NFe55ComProtocolo, FuelItemWithRetainedICMSAndSubstitutionContributions) {
    const TDetCollectionItem &d = nfe.Det[3];
    const TComb &c = d.Prod.comb;
    const TImposto &i = d.Imposto;
    ASSERT_EQ(c.origComb.Count(), 2);
    // The gas shares add up: 60.1234 + 30.5 + 9.3766 = 100. CIDE is 100 × 0.05 = 5, the meter
    // moves 1100 − 1000 = 100, and the origin shares are 70 + 30 = 100. comb.UFcons is PR while
    // ICMSCons.UFcons stays empty, so the two fields are distinct. pMixGN is absent and is
    // expected as 0.
    conferir({
        {"indTot", v(d.Prod.IndTot), "itNaoSomaTotalNFe"},
        {"comb.cProdANP", v(c.cProdANP), "210203001"},
        {"comb.pMixGN (absent)", v(c.pMixGN), "0"},
        {"comb.descANP", c.descANP, "GLP"},
        {"comb.pGLP", v(c.pGLP), "60.1234"},
        {"comb.pGNn", v(c.pGNn), "30.5"},
        {"comb.pGNi", v(c.pGNi), "9.3766"},
        {"comb.vPart", v(c.vPart), "120.5"},
        {"comb.CODIF", c.CODIF, "123456789012345678901"},
        {"comb.qTemp", v(c.qTemp), "99.5"},
        {"comb.UFCons", c.UFcons, "PR"},
        {"comb.ICMSCons.UFCons (no ICMSCons)", c.ICMSCons.UFcons, ""},
        {"comb.pBio", v(c.pBio), "12"},
        {"CIDE.qBCProd", v(c.CIDE.qBCProd), "100"},
        {"CIDE.vAliqProd", v(c.CIDE.vAliqProd), "0.05"},
        {"CIDE.vCIDE", v(c.CIDE.vCIDE), "5"},
        {"encerrante.nBico", v(c.encerrante.nBico), "3"},
        {"encerrante.nBomba", v(c.encerrante.nBomba), "2"},
        {"encerrante.nTanque", v(c.encerrante.nTanque), "1"},
        {"encerrante.vEncIni", v(c.encerrante.vEncIni), "1000"},
        {"encerrante.vEncFin", v(c.encerrante.vEncFin), "1100"},
        {"origComb[0].indImport", v(c.origComb[0].indImport), "iiNacional"},
        {"origComb[0].cUFOrig", v(c.origComb[0].cUFOrig), "35"},
        {"origComb[0].pOrig", v(c.origComb[0].pOrig), "70"},
        {"origComb[1].indImport", v(c.origComb[1].indImport), "iiImportado"},
        {"origComb[1].cUFOrig", v(c.origComb[1].cUFOrig), "33"},
        {"origComb[1].pOrig", v(c.origComb[1].pOrig), "30"},
        {"ICMS.CST", v(i.ICMS.CST), "cst60"},
        {"ICMS.vBCSTRet", v(i.ICMS.vBCSTRet), "750"},
        {"ICMS.pST", v(i.ICMS.pST), "18"},
        {"ICMS.vICMSSubstituto", v(i.ICMS.vICMSSubstituto), "40"},
        {"ICMS.vICMSSTRet", v(i.ICMS.vICMSSTRet), "95"},
        {"ICMS.vBCFCPSTRet", v(i.ICMS.vBCFCPSTRet), "750"},
        {"ICMS.pFCPSTRet", v(i.ICMS.pFCPSTRet), "2"},
        {"ICMS.vFCPSTRet", v(i.ICMS.vFCPSTRet), "15"},
        {"ICMS.pRedBCEfet", v(i.ICMS.pRedBCEfet), "10"},
        {"ICMS.vBCEfet", v(i.ICMS.vBCEfet), "675"},
        {"ICMS.pICMSEfet", v(i.ICMS.pICMSEfet), "17"},
        {"ICMS.vICMSEfet", v(i.ICMS.vICMSEfet), "114.75"},
        {"IPI.CST (no IPI group)", v(i.IPI.CST), "ipi00"},
        {"PIS.CST", v(i.PIS.CST), "pis99"},
        {"PIS.vBC", v(i.PIS.vBC), "750"},
        {"PIS.pPIS", v(i.PIS.pPIS), "0.65"},
        {"PIS.vPIS", v(i.PIS.vPIS), "4.88"},
        {"PISST.vBC", v(i.PISST.vBc), "750"},
        {"PISST.pPIS", v(i.PISST.pPis), "0.65"},
        {"PISST.vPIS", v(i.PISST.vPIS), "4.88"},
        {"PISST.indSomaPISST", v(i.PISST.indSomaPISST), "ispPISSTCompoe"},
        {"COFINS.CST", v(i.COFINS.CST), "cof99"},
        {"COFINS.vCOFINS", v(i.COFINS.vCOFINS), "22.5"},
        {"COFINSST.qBCProd", v(i.COFINSST.qBCProd), "100"},
        {"COFINSST.vAliqProd", v(i.COFINSST.vAliqProd), "0.2"},
        {"COFINSST.vCOFINS", v(i.COFINSST.vCOFINS), "20"},
        {"COFINSST.indSomaCOFINSST", v(i.COFINSST.indSomaCOFINSST), "iscCOFINSSTNaoCompoe"},
    });
}

// Checks the document totals, the retained-tax totals, transport with trailers and volumes, and
// billing with its installments.
TEST_F(NFe55ComProtocolo, TotalsTransportAndBilling) {
    const TICMSTot &t = nfe.Total.ICMSTot;
    // The totals match the items. vPIS is 2.04 + 0.37 + 4.88 = 7.29, and vCOFINS is 9.38 + 1.7 +
    // 22.5 = 33.58. vBC is 123.46 + 85000 = 85123.46, and vICMS is 14.82 + 10200 = 10214.82. vBCST
    // and vST repeat the vehicle item, and vFCPSTRet repeats the fuel item. ISSQNtot is absent,
    // yet its cRegTrib is expected as RTISSMicroempresaMunicipal.
    conferir({
        {"vBC", v(t.vBC), "85123.46"},
        {"vICMS", v(t.vICMS), "10214.82"},
        {"vICMSDeson", v(t.vICMSDeson), "0"},
        {"vFCPUFDest", v(t.vFCPUFDest), "1.23"},
        {"vICMSUFDest", v(t.vICMSUFDest), "7.41"},
        {"vFCP", v(t.vFCP), "2.47"},
        {"vBCST", v(t.vBCST), "110500"},
        {"vST", v(t.vST), "9690"},
        {"vFCPSTRet", v(t.vFCPSTRet), "15"},
        {"qBCMono", v(t.qBCMono), "1.5"},
        {"vICMSMono", v(t.vICMSMono), "2.5"},
        {"qBCMonoReten", v(t.qBCMonoReten), "3.5"},
        {"vICMSMonoReten", v(t.vICMSMonoReten), "4.5"},
        {"qBCMonoRet", v(t.qBCMonoRet), "5.5"},
        {"vICMSMonoRet", v(t.vICMSMonoRet), "6.5"},
        {"vProd", v(t.vProd), "85903.46"},
        {"vFrete", v(t.vFrete), "5.1"},
        {"vSeg", v(t.vSeg), "1.2"},
        {"vDesc", v(t.vDesc), "2.3"},
        {"vIPI", v(t.vIPI), "6.17"},
        {"vIPIDevol", v(t.vIPIDevol), "3.08"},
        {"vPIS", v(t.vPIS), "7.29"},
        {"vCOFINS", v(t.vCOFINS), "33.58"},
        {"vOutro", v(t.vOutro), "0.4"},
        {"vNF", v(t.vNF), "95606.73"},
        {"vTotTrib", v(t.vTotTrib), "30.12"},
        {"ISSQNtot.cRegTrib (no ISSQNtot)", v(nfe.Total.ISSQNtot.cRegTrib),
         "RTISSMicroempresaMunicipal"},
        {"retTrib.vRetPIS", v(nfe.Total.retTrib.vRetPIS), "1.01"},
        {"retTrib.vRetCOFINS", v(nfe.Total.retTrib.vRetCOFINS), "2.02"},
        {"retTrib.vRetCSLL", v(nfe.Total.retTrib.vRetCSLL), "3.03"},
        {"retTrib.vBCIRRF", v(nfe.Total.retTrib.vBCIRRF), "4.04"},
        {"retTrib.vIRRF", v(nfe.Total.retTrib.vIRRF), "5.05"},
        {"retTrib.vBCRetPrev", v(nfe.Total.retTrib.vBCRetPrev), "6.06"},
        {"retTrib.vRetPrev", v(nfe.Total.retTrib.vRetPrev), "7.07"},
    });

    // Reboque, Vol and the first volume's Lacres are asserted first, so the indexes used below
    // cannot run past the end of any list.
    const TTransp &tr = nfe.Transp;
    ASSERT_EQ(tr.Reboque.Count(), 2);
    ASSERT_EQ(tr.Vol.Count(), 2);
    ASSERT_EQ(tr.Vol[0].Lacres.Count(), 2);
    // vol[1] must end with no seals. The two seals belong to vol[0] only and must not also be
    // added to the next volume. reboque[1].RNTC is expected empty while reboque[0] carries R1.
    conferir({
        {"modFrete", v(tr.modFrete), "mfContaEmitente"},
        {"transporta.CNPJCPF", tr.Transporta.CNPJCPF, "44555666000177"},
        {"transporta.xNome", tr.Transporta.xNome, "Transportes Rápidos Ltda"},
        {"transporta.IE", tr.Transporta.IE, "123123123123"},
        {"transporta.xEnder", tr.Transporta.xEnder, "Rodovia BR-116, km 10"},
        {"transporta.xMun", tr.Transporta.xMun, "Guarulhos"},
        {"transporta.UF", tr.Transporta.UF, "SP"},
        {"retTransp.vServ", v(tr.retTransp.vServ), "500"},
        {"retTransp.vBCRet", v(tr.retTransp.vBCRet), "500"},
        {"retTransp.pICMSRet", v(tr.retTransp.pICMSRet), "12"},
        {"retTransp.vICMSRet", v(tr.retTransp.vICMSRet), "60"},
        {"retTransp.CFOP", tr.retTransp.CFOP, "5353"},
        {"retTransp.cMunFG", v(tr.retTransp.cMunFG), "3518800"},
        {"veicTransp.placa", tr.veicTransp.placa, "ABC1D23"},
        {"veicTransp.UF", tr.veicTransp.UF, "SP"},
        {"veicTransp.RNTC", tr.veicTransp.RNTC, "12345678"},
        {"reboque[0].placa", tr.Reboque[0].placa, "XYZ9A87"},
        {"reboque[0].RNTC", tr.Reboque[0].RNTC, "R1"},
        {"reboque[1].placa", tr.Reboque[1].placa, "QWE4R56"},
        {"reboque[1].UF", tr.Reboque[1].UF, "MG"},
        {"reboque[1].RNTC", tr.Reboque[1].RNTC, ""},
        {"vol[0].qVol", v(tr.Vol[0].qVol), "10"},
        {"vol[0].esp", tr.Vol[0].esp, "CAIXA"},
        {"vol[0].marca", tr.Vol[0].marca, "EXEMPLO"},
        {"vol[0].nVol", tr.Vol[0].nVol, "1-10"},
        {"vol[0].pesoL", v(tr.Vol[0].pesoL), "120.5"},
        {"vol[0].pesoB", v(tr.Vol[0].pesoB), "130.75"},
        {"vol[0].lacres[0]", tr.Vol[0].Lacres[0].nLacre, "LAC-1"},
        {"vol[0].lacres[1]", tr.Vol[0].Lacres[1].nLacre, "LAC-2"},
        {"vol[1].qVol", v(tr.Vol[1].qVol), "1"},
        {"vol[1].esp", tr.Vol[1].esp, "PALETE"},
        {"vol[1].lacres", v(tr.Vol[1].Lacres.Count()), "0"},
    });

    // Three installments are expected.
    const TCobr &cb = nfe.Cobr;
    ASSERT_EQ(cb.Dup.Count(), 3);
    // fat.vOrig 95609.03 minus vDesc 2.3 equals vLiq 95606.73, which is also vNF. The three
    // installments of 31868.91 add up to the same 95606.73. dup[1].nDup is not checked, and dup[0]
    // is the only entry whose amount is compared.
    conferir({
        {"fat.nFat", cb.Fat.nFat, "FAT-1234"},
        {"fat.vOrig", v(cb.Fat.vOrig), "95609.03"},
        {"fat.vDesc", v(cb.Fat.vDesc), "2.3"},
        {"fat.vLiq", v(cb.Fat.vLiq), "95606.73"},
        {"dup[0].nDup", cb.Dup[0].nDup, "001"},
        {"dup[0].dVenc", data(cb.Dup[0].dVenc), "2024-06-10"},
        {"dup[0].vDup", v(cb.Dup[0].vDup), "31868.91"},
        {"dup[1].dVenc", data(cb.Dup[1].dVenc), "2024-07-10"},
        {"dup[2].nDup", cb.Dup[2].nDup, "003"},
        {"dup[2].dVenc", data(cb.Dup[2].dVenc), "2024-08-10"},
    });
}

// Checks payment, intermediary, additional information, purchase, technical contact, the XML
// signature and the authorisation protocol read from the surrounding nfeProc.
TEST_F(NFe55ComProtocolo, PaymentClosingGroupsSignatureAndProtocol) {
    ASSERT_EQ(nfe.pag.Count(), 1);
    const TpagCollectionItem &pg = nfe.pag[0];
    const TInfAdic &ia = nfe.InfAdic;
    ASSERT_EQ(ia.obsCont.Count(), 2);
    ASSERT_EQ(ia.obsFisco.Count(), 1);
    ASSERT_EQ(ia.procRef.Count(), 1);
    // vTroco is absent and is expected as 0, and tBand with no card group is expected as 255.
    // signature.URI is # followed by infNFe.ID. protNFe.chNFe is the same ID without its NFe
    // prefix, and digVal equals the signature DigestValue. The protocol's Versao is expected
    // empty.
    conferir({
        {"pag.vTroco (absent)", v(nfe.pag.vTroco), "0"},
        {"detPag.indPag", v(pg.indPag), "ipPrazo"},
        {"detPag.tPag", v(pg.tPag), "fpBoletoBancario"},
        {"detPag.vPag", v(pg.vPag), "95606.73"},
        {"detPag.dPag", data(pg.dPag), "2024-05-10"},
        {"detPag.CNPJPag", pg.CNPJPag, "12345678000195"},
        {"detPag.UFPag", pg.UFPag, "SP"},
        {"detPag.tBand (no card)", v(pg.tBand), "255"},
        {"infIntermed.CNPJ", nfe.infIntermed.CNPJ, "55666777000188"},
        {"infIntermed.idCadIntTran", nfe.infIntermed.idCadIntTran, "LOJA-XYZ"},
        {"infAdFisco", ia.infAdFisco, "Regime especial 123"},
        {"infCpl", ia.infCpl, "Entrega em horário comercial"},
        {"obsCont[0].xCampo", ia.obsCont[0].xCampo, "Vendedor"},
        {"obsCont[0].xTexto", ia.obsCont[0].xTexto, "Maria"},
        {"obsCont[1].xCampo", ia.obsCont[1].xCampo, "Loja"},
        {"obsCont[1].xTexto", ia.obsCont[1].xTexto, "Matriz"},
        {"obsFisco[0].xCampo", ia.obsFisco[0].xCampo, "Processo"},
        {"obsFisco[0].xTexto", ia.obsFisco[0].xTexto, "PA 1/2024"},
        {"procRef.nProc", ia.procRef[0].nProc, "0001234-56.2024"},
        {"procRef.indProc", v(ia.procRef[0].indProc), "ipJusticaFederal"},
        {"procRef.tpAto", v(ia.procRef[0].tpAto), "taTermoAcordo"},
        {"compra.xNEmp", nfe.compra.xNEmp, "NE-1"},
        {"compra.xPed", nfe.compra.xPed, "PC-2"},
        {"compra.xCont", nfe.compra.xCont, "CT-3"},
        {"infRespTec.CNPJ", nfe.infRespTec.CNPJ, "77888999000100"},
        {"infRespTec.xContato", nfe.infRespTec.xContato, "Suporte Orvo"},
        {"infRespTec.email", nfe.infRespTec.email, "suporte@orvo.com.br"},
        {"infRespTec.fone", nfe.infRespTec.fone, "1140040000"},
        {"infRespTec.idCSRT", v(nfe.infRespTec.idCSRT), "1"},
        {"infRespTec.hashCSRT", nfe.infRespTec.hashCSRT, "aWv6LeEM4X6u4+qBI2OYZ8grigw="},
        {"signature.URI", nfe.signature.URI, "#NFe35240512345678000195550010000012341123456786"},
        {"signature.DigestValue", nfe.signature.DigestValue, "nVx5wqk3vX2p7aU3tgd1e8gL6wQ="},
        {"signature.SignatureValue", nfe.signature.SignatureValue, "SIGNATUREVALUEBASE64=="},
        {"signature.X509Certificate", nfe.signature.X509Certificate, "MIIC0zCCAbugAwIBAgIJAP"},
        {"protNFe.tpAmb", v(nfe.procNFe.tpAmb), "taHomologacao"},
        {"protNFe.verAplic", nfe.procNFe.verAplic, "SP_NFE_PL009_V4"},
        {"protNFe.chNFe", nfe.procNFe.chNFe, "35240512345678000195550010000012341123456786"},
        {"protNFe.dhRecbto", dataHora(nfe.procNFe.dhRecbto), "2024-05-10T14:31:05"},
        {"protNFe.nProt", nfe.procNFe.nProt, "135240000123456"},
        {"protNFe.digVal", nfe.procNFe.digVal, "nVx5wqk3vX2p7aU3tgd1e8gL6wQ="},
        {"protNFe.cStat", v(nfe.procNFe.cStat), "100"},
        {"protNFe.xMotivo", nfe.procNFe.xMotivo, "Autorizado o uso da NF-e"},
        {"protNFe.cMsg", v(nfe.procNFe.cMsg), "0"},
        {"protNFe.Versao (not read)", nfe.procNFe.Versao, ""},
    });
}

// Reads a one-line consumer invoice without a protocol wrapper, parsing it directly because this
// test has no fixture class.
TEST(NFCe65UmaLinhaComNamespace, ReadsConsumerInvoiceWithSupplementAndPayments) {
    const TNFe nfe = lerNFe(readFixture("reader/nfce65_ns_nfe_linha.xml"));
    const TIde &ide = nfe.Ide;
    // This test reads dhCont through dataHora, where the first document expected it as zero.
    // dSaiEnt and xFant are absent and expected as 0 and empty. With no dest group, indIEDest is
    // expected as inNaoContribuinte and CNPJCPF as empty.
    conferir({
        {"infNFe.ID", nfe.infNFe.ID, "NFe41240698765432000198650020000456789876543210"},
        {"mod", v(ide.modelo), "65"},
        {"cNF", v(ide.cNF), "87654321"},
        {"dhEmi", dataHora(ide.dEmi), "2024-06-01T09:05:07"},
        {"dSaiEnt (absent)", v(ide.dSaiEnt), "0"},
        {"tpImp", v(ide.tpImp), "tiNFCe"},
        {"tpEmis", v(ide.tpEmis), "teOffLine"},
        {"tpAmb", v(ide.tpAmb), "taProducao"},
        {"indFinal", v(ide.indFinal), "cfConsumidorFinal"},
        {"indPres", v(ide.indPres), "pcPresencial"},
        {"indIntermed", v(ide.indIntermed), "iiOperacaoSemIntermediador"},
        {"dhCont", dataHora(ide.dhCont), "2024-06-01T09:00:00"},
        {"xJust", ide.xJust, "Sem conexao com a SEFAZ autorizadora"},
        {"emit.CRT", v(nfe.Emit.CRT), "crtSimplesNacional"},
        {"emit.xFant (absent)", nfe.Emit.xFant, ""},
        {"dest.indIEDest (no dest)", v(nfe.Dest.indIEDest), "inNaoContribuinte"},
        {"dest.CNPJCPF (no dest)", nfe.Dest.CNPJCPF, ""},
    });

    // Two items are expected before d1 and d2 are bound.
    ASSERT_EQ(nfe.Det.Count(), 2);
    const TDetCollectionItem &d1 = nfe.Det[0];
    const TDetCollectionItem &d2 = nfe.Det[1];
    // An item carrying a CSOSN leaves CST as cstVazio. vNF is built from the items: 6 × 4.59 =
    // 27.54, minus vDesc 0.54, is 27.00. Then 0.735 × 15.99 = 11.75265, which rounds to 11.75.
    // Together they make 38.75.
    conferir({
        {"det[0].qCom", v(d1.Prod.qCom), "6"},
        {"det[0].vUnCom", v(d1.Prod.vUnCom), "4.59"},
        {"det[0].vDesc", v(d1.Prod.vDesc), "0.54"},
        {"det[0].CEST", d1.Prod.CEST, "0300700"},
        {"det[0].ICMS.CSOSN", v(d1.Imposto.ICMS.CSOSN), "csosn500"},
        {"det[0].ICMS.CST", v(d1.Imposto.ICMS.CST), "cstVazio"},
        {"det[0].ICMS.vBCSTRet", v(d1.Imposto.ICMS.vBCSTRet), "25"},
        {"det[0].ICMS.pST", v(d1.Imposto.ICMS.pST), "18"},
        {"det[0].ICMS.vICMSSTRet", v(d1.Imposto.ICMS.vICMSSTRet), "4.5"},
        {"det[0].PIS.CST", v(d1.Imposto.PIS.CST), "pis04"},
        {"det[0].COFINS.CST", v(d1.Imposto.COFINS.CST), "cof04"},
        {"det[1].qCom", v(d2.Prod.qCom), "0.735"},
        {"det[1].vUnCom", v(d2.Prod.vUnCom), "15.99"},
        {"det[1].ICMS.CSOSN", v(d2.Imposto.ICMS.CSOSN), "csosn102"},
        {"det[1].PIS.CST", v(d2.Imposto.PIS.CST), "pis49"},
        {"det[1].infAdProd", d2.infAdProd, "Pesado na balanca 3"},
        {"vNF", v(nfe.Total.ICMSTot.vNF), "38.75"},
        {"modFrete", v(nfe.Transp.modFrete), "mfSemFrete"},
    });

    // Two payment entries are expected, the second with a card group.
    ASSERT_EQ(nfe.pag.Count(), 2);
    // The payments of 20 + 25 make 45, and 45 − 38.75 = 6.25, the change in vTroco.
    // detPag[1].indPag is absent and expected as ipNenhum. The qrCode expectation is two adjacent
    // literals that the compiler joins with no separator. With no protNFe, nProt is expected empty
    // and cStat 0.
    conferir({
        {"pag.vTroco", v(nfe.pag.vTroco), "6.25"},
        {"detPag[0].indPag", v(nfe.pag[0].indPag), "ipVista"},
        {"detPag[0].tPag", v(nfe.pag[0].tPag), "fpDinheiro"},
        {"detPag[0].vPag", v(nfe.pag[0].vPag), "20"},
        {"detPag[0].tBand", v(nfe.pag[0].tBand), "255"},
        {"detPag[1].indPag (absent)", v(nfe.pag[1].indPag), "ipNenhum"},
        {"detPag[1].tPag", v(nfe.pag[1].tPag), "fpCartaoCredito"},
        {"detPag[1].vPag", v(nfe.pag[1].vPag), "25"},
        {"card.tpIntegra", v(nfe.pag[1].tpIntegra), "tiPagNaoIntegrado"},
        {"card.CNPJ", nfe.pag[1].CNPJ, "01027058000191"},
        {"card.tBand", v(nfe.pag[1].tBand), "bcMasterCard"},
        {"card.cAut", nfe.pag[1].cAut, "A1B2C3"},
        {"infCpl", nfe.InfAdic.infCpl, "Tributos aproximados: R$ 9,30 (Fonte: IBPT)"},
        {"infRespTec.xContato", nfe.infRespTec.xContato, "Suporte PDV"},
        {"infRespTec.idCSRT (absent)", v(nfe.infRespTec.idCSRT), "0"},
        {"qrCode", nfe.infNFeSupl.qrCode,
         "http://www.fazenda.pr.gov.br/nfce/qrcode?p=41240698765432000198650020000456789876543210"
         "|2|1|01|38.75|6a6b|1|ABCDEF"},
        {"urlChave", nfe.infNFeSupl.urlChave, "http://www.fazenda.pr.gov.br/nfce/consulta"},
        {"signature.URI", nfe.signature.URI, "#NFe41240698765432000198650020000456789876543210"},
        {"signature.DigestValue", nfe.signature.DigestValue, "Zm9vYmFyZGlnZXN0dmFsdWU="},
        {"signature.SignatureValue", nfe.signature.SignatureValue, "c2lnbmF0dXJl"},
        {"signature.X509Certificate", nfe.signature.X509Certificate, "Y2VydGlmaWNhdGU="},
        {"protNFe (bare NFe)", nfe.procNFe.nProt, ""},
        {"protNFe.cStat (bare NFe)", v(nfe.procNFe.cStat), "0"},
    });
}

// Reads a protocol-wrapped document without namespaces and with CRLF line ends, focused on
// services, export, the sugar-cane supply and the transit guide.
TEST(NFe55ProcSemNamespaceCRLF, ReadsServicesExportSugarCaneAndGuide) {
    const TNFe nfe = lerNFe(readFixture("reader/nfe55_proc_sem_ns_crlf.xml"));
    const TIde &ide = nfe.Ide;
    const TDest &dest = nfe.Dest;
    // cNF is absent and expected as −2, the same value the Simples test expects for an all-zero
    // cNF. The issuer carries a CPF in CNPJCPF. The foreign recipient leaves CNPJCPF empty and
    // uses idEstrangeiro with UF EX. The absent issuer country falls back to 1058 and BRASIL.
    conferir({
        {"infNFe.ID", nfe.infNFe.ID, "NFe33240711222333000181550030000000421000000429"},
        {"infNFe.Versao", v(nfe.infNFe.Versao), "4"},
        {"cNF (absent)", v(ide.cNF), "-2"},
        {"natOp", ide.natOp, "Prestacao de servico e exportacao"},
        {"idDest", v(ide.idDest), "doExterior"},
        {"tpImp", v(ide.tpImp), "tiPaisagem"},
        {"indPres", v(ide.indPres), "pcInternet"},
        {"procEmi", v(ide.procEmi), "peContribuinteAplicativoFisco"},
        {"emit.CNPJCPF (CPF)", nfe.Emit.CNPJCPF, "12345678909"},
        {"emit.CRT", v(nfe.Emit.CRT), "crtSimplesExcessoReceita"},
        {"emit.IM", nfe.Emit.IM, "55443"},
        {"enderEmit.cPais (absent)", v(nfe.Emit.EnderEmit.cPais), "1058"},
        {"enderEmit.xPais (absent)", nfe.Emit.EnderEmit.xPais, "BRASIL"},
        {"dest.CNPJCPF", dest.CNPJCPF, ""},
        {"dest.idEstrangeiro", dest.idEstrangeiro, "AR-998877"},
        {"dest.indIEDest", v(dest.indIEDest), "inNaoContribuinte"},
        {"enderDest.cPais", v(dest.EnderDest.cPais), "639"},
        {"enderDest.xPais", dest.EnderDest.xPais, "ARGENTINA"},
        {"enderDest.UF", dest.EnderDest.UF, "EX"},
    });

    ASSERT_EQ(nfe.Det.Count(), 2);
    const TDetCollectionItem &s = nfe.Det[0];
    const TISSQN &iss = s.Imposto.ISSQN;
    const TDetCollectionItem &e = nfe.Det[1];
    // qCom written with a comma is expected as 10.5, and a grouped vProd is expected as 2100,
    // which is 10.5 × 200. The CR LF inside infAdProd is removed with no space put in its place.
    // ISSQN is 2100 × 5% = 105. cSitTrib is absent and expected as ISSQNcSitTribVazio, and
    // indISSRet, marked as not read, is expected as iirSim. II.vBC is expected as 0.
    conferir({
        {"det[0].nItem", v(s.Prod.nItem), "1"},
        {"det[0].qCom (comma)", v(s.Prod.qCom), "10.5"},
        {"det[0].vUnCom (comma)", v(s.Prod.vUnCom), "200"},
        {"det[0].vProd (grouped)", v(s.Prod.vProd), "2100"},
        {"det[0].infAdProd (CR LF dropped)", s.infAdProd, "Primeira linhasegunda linha"},
        {"ISSQN.vBC", v(iss.vBC), "2100"},
        {"ISSQN.vAliq", v(iss.vAliq), "5"},
        {"ISSQN.vISSQN", v(iss.vISSQN), "105"},
        {"ISSQN.cMunFG", v(iss.cMunFG), "3304557"},
        {"ISSQN.cListServ", iss.cListServ, "01.07"},
        {"ISSQN.cSitTrib (absent)", v(iss.cSitTrib), "ISSQNcSitTribVazio"},
        {"ISSQN.vDeducao", v(iss.vDeducao), "10"},
        {"ISSQN.vOutro", v(iss.vOutro), "1"},
        {"ISSQN.vDescIncond", v(iss.vDescIncond), "2"},
        {"ISSQN.vDescCond", v(iss.vDescCond), "3"},
        {"ISSQN.vISSRet", v(iss.vISSRet), "4"},
        {"ISSQN.indISS", v(iss.indISS), "iiExportacao"},
        {"ISSQN.cServico", iss.cServico, "0107"},
        {"ISSQN.cMun", v(iss.cMun), "3304557"},
        {"ISSQN.cPais", v(iss.cPais), "1058"},
        {"ISSQN.nProcesso", iss.nProcesso, "PROC-1"},
        {"ISSQN.indIncentivo", v(iss.indIncentivo), "iiNao"},
        {"ISSQN.indISSRet (not read)", v(iss.indISSRet), "iirSim"},
        {"det[0].PIS.CST", v(s.Imposto.PIS.CST), "pis02"},
        {"det[0].COFINS.vCOFINS", v(s.Imposto.COFINS.vCOFINS), "63"},
        {"det[1].nItem", v(e.Prod.nItem), "2"},
        {"det[1].ICMS.CST", v(e.Imposto.ICMS.CST), "cst41"},
        {"II.vBC", v(e.Imposto.II.vBc), "0"},
        {"II.vDespAdu", v(e.Imposto.II.vDespAdu), "10"},
        {"II.vII", v(e.Imposto.II.vII), "20"},
        {"II.vIOF", v(e.Imposto.II.vIOF), "30"},
        {"det[1].PIS.CST", v(e.Imposto.PIS.CST), "pis08"},
    });

    // fordia must hold two entries and deduc one before any of them are indexed.
    const TISSQNtot &it = nfe.Total.ISSQNtot;
    const Tcana &cana = nfe.cana;
    ASSERT_EQ(cana.fordia.Count(), 2);
    ASSERT_EQ(cana.deduc.Count(), 1);
    // ISSQNtot.vPIS is 2100 × 0.65% = 13.65, and vCOFINS is 2100 × 3% = 63, the same as
    // det[0].COFINS. For cana, qTotMes is 10.5 + 20.25 = 30.75, and adding qTotAnt 100 gives
    // 130.75. vLiqFor is 1000 − 5 = 995. xDed expects the angle brackets unescaped. UFembarq is
    // empty while UFSaidaPais is RJ. An unsigned document leaves every signature field empty.
    conferir({
        {"ISSQNtot.vServ", v(it.vServ), "2100"},
        {"ISSQNtot.vBC", v(it.vBC), "2100"},
        {"ISSQNtot.vISS", v(it.vISS), "105"},
        {"ISSQNtot.vPIS", v(it.vPIS), "13.65"},
        {"ISSQNtot.vCOFINS", v(it.vCOFINS), "63"},
        {"ISSQNtot.dCompet", data(it.dCompet), "2024-07-15"},
        {"ISSQNtot.vDeducao", v(it.vDeducao), "10"},
        {"ISSQNtot.vOutro", v(it.vOutro), "1"},
        {"ISSQNtot.vDescIncond", v(it.vDescIncond), "2"},
        {"ISSQNtot.vDescCond", v(it.vDescCond), "3"},
        {"ISSQNtot.vISSRet", v(it.vISSRet), "4"},
        {"ISSQNtot.cRegTrib", v(it.cRegTrib), "RTISSMEI"},
        {"transp.modFrete", v(nfe.Transp.modFrete), "mfSemFrete"},
        {"transp.vagao", nfe.Transp.vagao, "VG-1"},
        {"transp.balsa", nfe.Transp.balsa, ""},
        {"detPag.tPag", v(nfe.pag[0].tPag), "fpSemPagamento"},
        {"exporta.UFEmbarq", nfe.exporta.UFembarq, ""},
        {"exporta.UFSaidaPais", nfe.exporta.UFSaidaPais, "RJ"},
        {"exporta.xLocExporta", nfe.exporta.xLocExporta, "Porto do Rio"},
        {"exporta.xLocDespacho", nfe.exporta.xLocDespacho, "Recinto alfandegado"},
        {"cana.safra", cana.safra, "2023/2024"},
        {"cana.ref", cana.ref, "07/2024"},
        {"forDia[0].dia", v(cana.fordia[0].dia), "1"},
        {"forDia[0].qtde", v(cana.fordia[0].qtde), "10.5"},
        {"forDia[1].dia", v(cana.fordia[1].dia), "2"},
        {"forDia[1].qtde", v(cana.fordia[1].qtde), "20.25"},
        {"cana.qTotMes", v(cana.qTotMes), "30.75"},
        {"cana.qTotAnt", v(cana.qTotAnt), "100"},
        {"cana.qTotGer", v(cana.qTotGer), "130.75"},
        {"deduc.xDed", cana.deduc[0].xDed, "Taxa <A>"},
        {"deduc.vDed", v(cana.deduc[0].vDed), "5"},
        {"cana.vFor", v(cana.vFor), "1000"},
        {"cana.vTotDed", v(cana.vTotDed), "5"},
        {"cana.vLiqFor", v(cana.vLiqFor), "995"},
        {"guiaTransito.UFGuia", nfe.agropecuario.guiaTransito.UFGuia, "RJ"},
        {"guiaTransito.tpGuia", v(nfe.agropecuario.guiaTransito.tpGuia), "tpgDTA"},
        {"guiaTransito.serieGuia", nfe.agropecuario.guiaTransito.serieGuia, "A"},
        {"guiaTransito.nGuia", nfe.agropecuario.guiaTransito.nGuia, "123"},
        {"defensivo", v(nfe.agropecuario.defensivo.Count()), "0"},
        {"signature.URI (unsigned)", nfe.signature.URI, ""},
        {"signature.DigestValue (unsigned)", nfe.signature.DigestValue, ""},
        {"protNFe.verAplic", nfe.procNFe.verAplic, "RJ-NFE-4"},
        {"protNFe.dhRecbto", dataHora(nfe.procNFe.dhRecbto), "2024-07-15T10:01:02"},
        {"protNFe.nProt", nfe.procNFe.nProt, "333240000000042"},
        {"protNFe.cMsg", v(nfe.procNFe.cMsg), "200"},
        {"protNFe.xMsg", nfe.procNFe.xMsg, "Mensagem da SEFAZ"},
    });
}

// Reads a document with the namespace on nfeProc and tab indentation, covering the separate-issue
// group, deferred and reduced ICMS, and pesticide prescriptions.
TEST(NFe55NamespaceNoNfeProcComTabs, ReadsSeparateIssueDeferralExemptionAndPesticides) {
    const TNFe nfe = lerNFe(readFixture("reader/nfe55_ns_nfeproc_tabs.xml"));
    const TIde &ide = nfe.Ide;
    const TAvulsa &a = nfe.Avulsa;
    // indIntermed is absent and expected as iiSemOperacao. The issuer carries both a CNPJ and a
    // CPF, and CNPJCPF expects the CNPJ. The recipient is inIsento, and its absent IE stays empty.
    conferir({
        {"cNF", v(ide.cNF), "777"},
        {"tpNF", v(ide.tpNF), "tnEntrada"},
        {"finNFe", v(ide.finNFe), "fnDevolucao"},
        {"indPres", v(ide.indPres), "pcNao"},
        {"indIntermed (absent)", v(ide.indIntermed), "iiSemOperacao"},
        {"procEmi", v(ide.procEmi), "peAvulsaFisco"},
        {"emit.CNPJCPF (CNPJ and CPF)", nfe.Emit.CNPJCPF, "11222333000181"},
        {"avulsa.CNPJ", a.CNPJ, "87958674000181"},
        {"avulsa.xOrgao", a.xOrgao, "Secretaria da Fazenda RS"},
        {"avulsa.matr", a.matr, "12345"},
        {"avulsa.xAgente", a.xAgente, "Ana Fiscal"},
        {"avulsa.fone", a.fone, "5132141000"},
        {"avulsa.UF", a.UF, "RS"},
        {"avulsa.nDAR", a.nDAR, "DAR-555"},
        {"avulsa.dEmi", data(a.dEmi), "2024-08-19"},
        {"avulsa.vDAR", v(a.vDAR), "123.45"},
        {"avulsa.repEmi", a.repEmi, "Porto Alegre"},
        {"avulsa.dPag", data(a.dPag), "2024-08-20"},
        {"dest.indIEDest", v(nfe.Dest.indIEDest), "inIsento"},
        {"dest.IE (absent)", nfe.Dest.IE, ""},
    });

    // Two items are expected before the ICMS 51 and ICMS 20 groups are bound.
    ASSERT_EQ(nfe.Det.Count(), 2);
    const TICMS &i51 = nfe.Det[0].Imposto.ICMS;
    const TICMS &i20 = nfe.Det[1].Imposto.ICMS;
    // For ICMS 51, the base of 3600 at 17% gives vICMSOp 612. pDif 100 defers all of it, so
    // vICMSDif is 612 and vICMS is 0. FCP is 3600 × 2% = 72, also fully deferred, which leaves
    // vFCPEfet at 0. IPI has no CST in the document and expects the entry-note default ipi03.
    // Billing has no vDesc and no installments. obsCont stays empty even though obsFisco is
    // present.
    conferir({
        {"ICMS51.CST", v(i51.CST), "cst51"},
        {"ICMS51.modBC", v(i51.modBC), "dbiValorOperacao"},
        {"ICMS51.pRedBC", v(i51.pRedBC), "10"},
        {"ICMS51.cBenefRBC", i51.cBenefRBC, "RS000001"},
        {"ICMS51.vBC", v(i51.vBC), "3600"},
        {"ICMS51.pICMS", v(i51.pICMS), "17"},
        {"ICMS51.vICMSOp", v(i51.vICMSOp), "612"},
        {"ICMS51.pDif", v(i51.pDif), "100"},
        {"ICMS51.vICMSDif", v(i51.vICMSDif), "612"},
        {"ICMS51.vICMS", v(i51.vICMS), "0"},
        {"ICMS51.vBCFCP", v(i51.vBCFCP), "3600"},
        {"ICMS51.pFCP", v(i51.pFCP), "2"},
        {"ICMS51.vFCP", v(i51.vFCP), "72"},
        {"ICMS51.pFCPDif", v(i51.pFCPDif), "100"},
        {"ICMS51.vFCPDif", v(i51.vFCPDif), "72"},
        {"ICMS51.vFCPEfet", v(i51.vFCPEfet), "0"},
        {"det[0].IPI.CST (entry note default)", v(nfe.Det[0].Imposto.IPI.CST), "ipi03"},
        {"det[0].IPI.cEnq", nfe.Det[0].Imposto.IPI.cEnq, "999"},
        {"det[0].PIS.CST", v(nfe.Det[0].Imposto.PIS.CST), "pis09"},
        {"ICMS20.CST", v(i20.CST), "cst20"},
        {"ICMS20.orig", v(i20.orig), "oeNacionalConteudoImportacaoSuperior40"},
        {"ICMS20.modBC", v(i20.modBC), "dbiMargemValorAgregado"},
        {"ICMS20.pRedBC", v(i20.pRedBC), "20"},
        {"ICMS20.vICMS", v(i20.vICMS), "95.2"},
        {"ICMS20.vICMSDeson", v(i20.vICMSDeson), "23.8"},
        {"ICMS20.motDesICMS", v(i20.motDesICMS), "mdiOutros"},
        {"ICMS20.indDeduzDeson", v(i20.indDeduzDeson), "tieSim"},
        {"det[1].obsFisco.xCampo", nfe.Det[1].obsFisco.xCampo, "Suspensao"},
        {"det[1].obsFisco.xTexto", nfe.Det[1].obsFisco.xTexto, "Retorno em 180 dias"},
        {"det[1].obsCont.xCampo (absent)", nfe.Det[1].obsCont.xCampo, ""},
        {"transporta.CNPJCPF", nfe.Transp.Transporta.CNPJCPF, "98765432100"},
        {"transporta.xNome", nfe.Transp.Transporta.xNome, "Carreteiro Autonomo"},
        {"fat.nFat", nfe.Cobr.Fat.nFat, "F-777"},
        {"fat.vDesc (absent)", v(nfe.Cobr.Fat.vDesc), "0"},
        {"fat.vLiq", v(nfe.Cobr.Fat.vLiq), "4676.2"},
        {"dup", v(nfe.Cobr.Dup.Count()), "0"},
    });

    // Two pesticide prescriptions are expected before they are indexed.
    const Tagropecuario &ag = nfe.agropecuario;
    ASSERT_EQ(ag.defensivo.Count(), 2);
    // With no guiaTransito group, tpGuia is expected as tpgNenhum. The signature and protocol are
    // read from the namespaced nfeProc in the same way as from the unprefixed first document.
    conferir({
        {"defensivo[0].nReceituario", ag.defensivo[0].nReceituario, "REC-1"},
        {"defensivo[0].CPFRespTec", ag.defensivo[0].CPFRespTec, "11122233396"},
        {"defensivo[1].nReceituario", ag.defensivo[1].nReceituario, "REC-2"},
        {"defensivo[1].CPFRespTec", ag.defensivo[1].CPFRespTec, "44455566677"},
        {"guiaTransito.tpGuia (absent)", v(ag.guiaTransito.tpGuia), "tpgNenhum"},
        {"signature.URI", nfe.signature.URI, "#NFe43240811222333000181550010000007771000007771"},
        {"signature.DigestValue", nfe.signature.DigestValue, "ZGlnZXN0LXJz"},
        {"signature.SignatureValue", nfe.signature.SignatureValue, "c2lnLXJz"},
        {"signature.X509Certificate", nfe.signature.X509Certificate, "Y2VydC1ycw=="},
        {"protNFe.nProt", nfe.procNFe.nProt, "143240000000777"},
        {"protNFe.verAplic", nfe.procNFe.verAplic, "RS20240801"},
        {"protNFe.cStat", v(nfe.procNFe.cStat), "100"},
    });
}

// Reads a document without namespaces from a Simples Nacional issuer: one item uses CSOSN 101 and
// the other CSOSN 900, each with a credit.
TEST(NFe55SemNamespaceSimplesNacional, ReadsSimplesNacionalItemsAndTheirCredit) {
    const TNFe nfe = lerNFe(readFixture("reader/nfe55_sem_ns_simples.xml"));
    ASSERT_EQ(nfe.Det.Count(), 2);
    const TICMS &sn101 = nfe.Det[0].Imposto.ICMS;
    const TICMS &sn900 = nfe.Det[1].Imposto.ICMS;
    // SN900 gives 30 × 18% = 5.4 and a credit of 30 × 1% = 0.3. PIS per quantity is 2 × 0.1 = 0.2,
    // and COFINS is 2 × 0.3 = 0.6. cNF written as zeros is expected as −2. CST is cstVazio
    // whenever a CSOSN is read. infAdic.obsCont is expected to end with no entries.
    conferir({
        {"cNF (zeros)", v(nfe.Ide.cNF), "-2"},
        {"dhSaiEnt", dataHora(nfe.Ide.dSaiEnt), "2024-09-02T11:30:00"},
        {"emit.CRT", v(nfe.Emit.CRT), "crtSimplesNacional"},
        {"dest.CNPJCPF", nfe.Dest.CNPJCPF, "12345678909"},
        {"dest.email", nfe.Dest.Email, "cliente@exemplo.com"},
        {"enderDest.cPais (absent)", v(nfe.Dest.EnderDest.cPais), "1058"},
        {"SN101.CSOSN", v(sn101.CSOSN), "csosn101"},
        {"SN101.CST", v(sn101.CST), "cstVazio"},
        {"SN101.orig", v(sn101.orig), "oeNacional"},
        {"SN101.pCredSN", v(sn101.pCredSN), "2.56"},
        {"SN101.vCredICMSSN", v(sn101.vCredICMSSN), "2.55"},
        {"det[0].PIS.CST", v(nfe.Det[0].Imposto.PIS.CST), "pis99"},
        {"det[0].PIS.qBCProd", v(nfe.Det[0].Imposto.PIS.qBCProd), "2"},
        {"det[0].PIS.vAliqProd", v(nfe.Det[0].Imposto.PIS.vAliqProd), "0.1"},
        {"det[0].COFINS.vAliqProd", v(nfe.Det[0].Imposto.COFINS.vAliqProd), "0.3"},
        {"det[0].COFINS.vCOFINS", v(nfe.Det[0].Imposto.COFINS.vCOFINS), "0.6"},
        {"SN900.CSOSN", v(sn900.CSOSN), "csosn900"},
        {"SN900.modBC", v(sn900.modBC), "dbiValorOperacao"},
        {"SN900.vBC", v(sn900.vBC), "30"},
        {"SN900.pICMS", v(sn900.pICMS), "18"},
        {"SN900.vICMS", v(sn900.vICMS), "5.4"},
        {"SN900.modBCST", v(sn900.modBCST), "dbisValordaOperacao"},
        {"SN900.vBCST", v(sn900.vBCST), "30"},
        {"SN900.pICMSST", v(sn900.pICMSST), "18"},
        {"SN900.pCredSN", v(sn900.pCredSN), "1"},
        {"SN900.vCredICMSSN", v(sn900.vCredICMSSN), "0.3"},
        {"det[1].PIS.CST", v(nfe.Det[1].Imposto.PIS.CST), "pis06"},
        {"detPag.tPag", v(nfe.pag[0].tPag), "fpPagamentoInstantaneo"},
        {"infCpl", nfe.InfAdic.infCpl,
         "Documento emitido por ME ou EPP optante pelo Simples Nacional"},
        {"infAdic.obsCont (cleared)", v(nfe.InfAdic.obsCont.Count()), "0"},
    });
}

} // namespace
} // namespace orvo
