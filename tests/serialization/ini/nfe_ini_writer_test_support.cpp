/*
 * Builds one fully populated NFe model and compares two models group by group, as support for the
 * INI writer tests. NFeCompleta fills a fresh TNFe in a fixed order: the header groups, then three
 * Det items (a fuel item with nested collections, a Simples item, a repasse item), then totals,
 * transport, billing, payment and the closing groups. The helpers share no state; each writes only
 * into the model or item reference it receives. ExpectMesmoModelo checks a read-back model (lido)
 * against an expected one (esperado) using the types' operator==. It reports named subgroups
 * before their enclosing group, so a failure message points at the narrowest part that differs.
 */
#include "serialization/ini/nfe_ini_writer_test_support.h"

#include "support/model/sample_invoice.h"
#include "support/serialization/nfe_writer_support.h"

namespace orvo::testing {

namespace {

// Sets values in the header-level groups: Ide with six document references, Emit, Avulsa, Dest,
// Retirada, Entrega and autXML. The ID is "NFe" followed by kChave, the same constant that later
// fills detExport.chNFe and DFeReferenciado.chaveAcesso.
void PreencherCabecalho(TNFe &nfe) {
    nfe.infNFe.ID = std::string("NFe") + kChave;
    nfe.infNFe.Versao = 4.0;

    TIde &ide = nfe.Ide;
    ide.cUF = 35;
    ide.cNF = 12345678;
    // The ampersand puts a markup-special character into a text field, so whatever escaping the
    // text path applies is covered by the comparison.
    ide.natOp = "VENDA & REMESSA";
    ide.indPag = TpcnIndicadorPagamento::ipPrazo;
    ide.modelo = 55;
    ide.serie = 7;
    ide.nNF = 1234;
    // dEmi carries a time of day while dSaiEnt is date only, so both shapes of DataHora appear in
    // the same group.
    ide.dEmi = DataHora(2024, 3, 15, 10, 30, 5);
    ide.dSaiEnt = DataHora(2024, 3, 16);
    ide.tpNF = TpcnTipoNFe::tnEntrada;
    ide.idDest = TpcnDestinoOperacao::doInterestadual;
    ide.cMunFG = 3550308;
    ide.tpImp = TpcnTipoImpressao::tiPaisagem;
    ide.tpEmis = TpcnTipoEmissao::teSVCAN;
    ide.tpAmb = TpcnTipoAmbiente::taHomologacao;
    ide.finNFe = TpcnFinalidadeNFe::fnDevolucao;
    ide.indFinal = TpcnConsumidorFinal::cfConsumidorFinal;
    ide.indPres = TpcnPresencaComprador::pcInternet;
    ide.indIntermed = TindIntermed::iiOperacaoComIntermediador;
    ide.procEmi = TpcnProcessoEmissao::peAvulsaFisco;
    ide.verProc = "OrvoNFe 2.1";
    ide.dhCont = DataHora(2024, 3, 14, 23, 0, 0);
    ide.xJust = "SEFAZ FORA DO AR POR MANUTENCAO";
    ide.cMunFGIBS = 3304557;
    ide.tpNFDebito = TtpNFDebito::tdMultaJuros;
    ide.tpNFCredito = TtpNFCredito::tc01;
    ide.gCompraGov.tpEnteGov = TtpEnteGov::tcgMunicipios;
    ide.gCompraGov.pRedutor = 12.3456;

    // Each Add() appends a new reference item and returns it. Each of the six items sets only one
    // reference kind, in this order: refNFe, refNFeSig, RefNF, RefNFP, refCTe, RefECF.
    ide.NFref.Add().refNFe = "35240311222333000181550010000000011000000013";
    ide.NFref.Add().refNFeSig = "35240311222333000181550010000000021000000028";
    // A named reference is kept here because several RefNF fields are set on the same new item.
    TNFrefCollectionItem &nf = ide.NFref.Add();
    nf.RefNF.cUF = 33;
    nf.RefNF.AAMM = "2312";
    nf.RefNF.CNPJ = "44555666000172";
    nf.RefNF.modelo = 1;
    nf.RefNF.serie = 3;
    nf.RefNF.nNF = 4567;
    TNFrefCollectionItem &nfp = ide.NFref.Add();
    nfp.RefNFP.cUF = 31;
    nfp.RefNFP.AAMM = "2311";
    nfp.RefNFP.CNPJCPF = "12345678909";
    nfp.RefNFP.IE = "ISENTO";
    nfp.RefNFP.modelo = "04";
    nfp.RefNFP.serie = 2;
    nfp.RefNFP.nNF = 89;
    ide.NFref.Add().refCTe = "35240311222333000181570010000000031000000030";
    TNFrefCollectionItem &ecf = ide.NFref.Add();
    ecf.RefECF.modelo = TpcnECFModRef::ECFModRef2C;
    ecf.RefECF.nECF = "012";
    ecf.RefECF.nCOO = "345678";

    TEmit &emit = nfe.Emit;
    emit.CNPJCPF = "11222333000181";
    emit.xNome = "EMPRESA EMITENTE LTDA";
    emit.xFant = "EMITENTE";
    emit.IE = "123456789110";
    emit.IEST = "987654321";
    emit.IM = "5550001";
    emit.CNAE = "4711302";
    emit.CRT = TpcnCRT::crtSimplesExcessoReceita;
    emit.EnderEmit.xLgr = "RUA DAS FLORES";
    emit.EnderEmit.nro = "100";
    emit.EnderEmit.xCpl = "SALA 2";
    emit.EnderEmit.xBairro = "CENTRO";
    emit.EnderEmit.cMun = 3550308;
    emit.EnderEmit.xMun = "SAO PAULO";
    emit.EnderEmit.UF = "SP";
    emit.EnderEmit.CEP = 1001000;
    emit.EnderEmit.cPais = 1058;
    emit.EnderEmit.xPais = "BRASIL";
    emit.EnderEmit.fone = "1133334444";

    TAvulsa &av = nfe.Avulsa;
    av.CNPJ = "00394460005887";
    av.xOrgao = "SEFAZ SP";
    av.matr = "M123";
    av.xAgente = "FULANO";
    av.fone = "1130000000";
    av.UF = "SP";
    av.nDAR = "DAR-9";
    av.dEmi = DataHora(2024, 3, 10);
    av.vDAR = Currency(150.25);
    av.repEmi = "REP01";
    av.dPag = DataHora(2024, 3, 11);

    TDest &dest = nfe.Dest;
    dest.CNPJCPF = "44555666000172";
    dest.idEstrangeiro = "PASS-778";
    dest.xNome = "CLIENTE DESTINATARIO SA";
    dest.indIEDest = TpcnindIEDest::inIsento;
    dest.IE = "ISENTO";
    dest.ISUF = "123456789";
    dest.IM = "778899";
    dest.Email = "compras@cliente.com.br";
    dest.EnderDest.xLgr = "AVENIDA BRASIL";
    dest.EnderDest.nro = "2000";
    dest.EnderDest.xCpl = "BLOCO B";
    dest.EnderDest.xBairro = "JARDIM";
    dest.EnderDest.cMun = 3304557;
    dest.EnderDest.xMun = "RIO DE JANEIRO";
    dest.EnderDest.UF = "RJ";
    dest.EnderDest.CEP = 20000000;
    dest.EnderDest.cPais = 1058;
    dest.EnderDest.xPais = "BRASIL";
    dest.EnderDest.fone = "2122223333";

    // The generic lambda takes auto& so one body can fill both Retirada and Entrega. The two
    // differ only in the document number and street, and xNome is derived from the street, e.g.
    // "LOCAL RUA DA ENTREGA".
    const auto local = [](auto &p, const std::string &doc, const std::string &rua) {
        p.CNPJCPF = doc;
        p.xNome = "LOCAL " + rua;
        p.xLgr = rua;
        p.nro = "10";
        p.xCpl = "FUNDOS";
        p.xBairro = "INDUSTRIAL";
        p.cMun = 3106200;
        p.xMun = "BELO HORIZONTE";
        p.UF = "MG";
        p.CEP = 30110000;
        p.cPais = 1600;
        p.xPais = "CHINA";
        p.fone = "3133334444";
        p.Email = "local@exemplo.com";
        p.IE = "0620001234567";
    };
    local(nfe.Retirada, "12345678909", "RUA DA RETIRADA");
    local(nfe.Entrega, "44555666000172", "RUA DA ENTREGA");

    // Two authorized-access entries, one with an 11-digit and one with a 14-digit document.
    nfe.autXML.Add().CNPJCPF = "12345678909";
    nfe.autXML.Add().CNPJCPF = "44555666000172";
}

// Fills one ICMS group with both the normal-regime CST and the Simples CSOSN, every mode and
// reason enum, and each listed Currency field. Two items share nothing, because each caller passes
// its own TICMS.
void PreencherICMSCompleto(TICMS &icms) {
    icms.orig = TpcnOrigemMercadoria::oeEstrangeiraAdquiridaBrasil;
    // CST and CSOSN are both set, so the group holds codes of both regimes at once.
    icms.CST = TpcnCSTIcms::cstPart10;
    icms.CSOSN = TpcnCSOSNIcms::csosn201;
    icms.modBC = TpcnDeterminacaoBaseIcms::dbiPrecoTabelado;
    icms.modBCST = TpcnDeterminacaoBaseIcmsST::dbisMargemValorAgregado;
    icms.motDesICMS = TpcnMotivoDesoneracaoICMS::mdiSuframa;
    icms.motDesICMSST = TpcnMotivoDesoneracaoICMS::mdiOutros;
    icms.motRedAdRem = TmotRedAdRem::motOutros;
    icms.indDeduzDeson = TIndicadorEx::tieSim;
    icms.cBenefRBC = "SP123456";
    icms.UFST = "PR";
    // Every money field a different value: n/100 for the n-th field.
    Currency TICMS::*const campos[] = {
        &TICMS::pRedBC,
        &TICMS::vBC,
        &TICMS::pICMS,
        &TICMS::vICMS,
        &TICMS::vBCFCP,
        &TICMS::pFCP,
        &TICMS::vFCP,
        &TICMS::pMVAST,
        &TICMS::pRedBCST,
        &TICMS::vBCST,
        &TICMS::pICMSST,
        &TICMS::vICMSST,
        &TICMS::vBCFCPST,
        &TICMS::pFCPST,
        &TICMS::vFCPST,
        &TICMS::pBCOp,
        &TICMS::vBCSTRet,
        &TICMS::pST,
        &TICMS::vICMSSTRet,
        &TICMS::vBCFCPSTRet,
        &TICMS::pFCPSTRet,
        &TICMS::vFCPSTRet,
        &TICMS::pCredSN,
        &TICMS::vCredICMSSN,
        &TICMS::vBCSTDest,
        &TICMS::vICMSSTDest,
        &TICMS::vICMSDeson,
        &TICMS::vICMSOp,
        &TICMS::pDif,
        &TICMS::vICMSDif,
        &TICMS::pRedBCEfet,
        &TICMS::vBCEfet,
        &TICMS::pICMSEfet,
        &TICMS::vICMSEfet,
        &TICMS::vICMSSubstituto,
        &TICMS::vICMSSTDeson,
        &TICMS::pFCPDif,
        &TICMS::vFCPDif,
        &TICMS::vFCPEfet,
        &TICMS::adRemICMS,
        &TICMS::vICMSMono,
        &TICMS::adRemICMSReten,
        &TICMS::vICMSMonoReten,
        &TICMS::vICMSMonoDif,
        &TICMS::adRemICMSRet,
        &TICMS::vICMSMonoRet,
        &TICMS::qBCMono,
        &TICMS::qBCMonoReten,
        &TICMS::pRedAdRem,
        &TICMS::qBCMonoRet,
        &TICMS::vICMSMonoOp,
    };
    // n starts at 100 and is pre-incremented, so pRedBC gets 101/100.0 = 1.01, vBC gets 1.02, and
    // the 51st entry, vICMSMonoOp, gets 1.51. No two listed fields share a value, so a value that
    // lands in the wrong field changes the model. Adding a member to the table shifts the values
    // of every entry after it.
    int n = 100;
    for (Currency TICMS::*campo : campos)
        icms.*campo = Currency(++n / 100.0);
}

// Builds item 1 (nItem 1). Most repeating subgroups get two entries, and the ICMS group is filled
// through PreencherICMSCompleto. vUnCom and vUnTrib are plain doubles with ten decimals, while the
// quantities and values go through Currency.
void PreencherItemCombustivel(TDetCollectionItem &det) {
    TProd &p = det.Prod;
    p.nItem = 1;
    p.cProd = "GAS-01";
    p.cEAN = "7891234567895";
    p.cBarra = "ABC123";
    p.xProd = "GASOLINA COMUM";
    p.NCM = "27101259";
    p.CEST = "0600200";
    p.indEscala = TpcnIndEscala::ieNaoRelevante;
    p.CNPJFab = "33000167000101";
    p.cBenef = "RJ850001";
    p.EXTIPI = "01";
    p.CFOP = "5656";
    p.uCom = "L";
    p.qCom = Currency(1500.1234);
    p.vUnCom = 5.8912345678;
    p.vProd = Currency(8837.58);
    p.cEANTrib = "7891234567888";
    p.cBarraTrib = "DEF456";
    p.uTrib = "M3";
    p.qTrib = Currency(1.5001);
    p.vUnTrib = 5891.2345678901;
    p.vFrete = Currency(10.5);
    p.vSeg = Currency(2.25);
    p.vDesc = Currency(3.75);
    p.vOutro = Currency(1.1);
    p.IndTot = TpcnIndicadorTotal::itNaoSomaTotalNFe;
    p.xPed = "PED-77";
    p.nItemPed = "000001";
    p.nFCI = "B01F70AF-10BF-4B1F-848C-65FF57F616FE";
    p.nRECOPI = "20240315123456789012";
    det.infAdProd = "LOTE ESPECIAL";
    det.pDevol = Currency(50);
    det.vIPIDevol = Currency(12.34);
    det.Imposto.vTotTrib = Currency(2500.99);
    det.vItem = Currency(8848.43);

    // Two NVE entries, so the collection's count and order are part of what the comparison sees.
    p.NVE.Add().NVE = "AA0001";
    p.NVE.Add().NVE = "BB0002";
    // For i = 1 and 2 this gives nLote "LOTE1"/"LOTE2", qLote 10.0/20.0, dFab on 1 and 2 January
    // at 08:15, and dVal on the same days one year later.
    for (int i = 1; i <= 2; ++i) {
        TRastroCollectionItem &r = p.rastro.Add();
        r.nLote = "LOTE" + std::to_string(i);
        r.qLote = Currency(10.0 * i);
        r.dFab = DataHora(2024, 1, i, 8, 15, 0);
        r.dVal = DataHora(2025, 1, i);
        r.cAgreg = "AGREG" + std::to_string(i);
    }
    // One DI whose adi collection holds two additions.
    TDICollectionItem &di = p.DI.Add();
    di.nDi = "2401234567";
    di.dDi = DataHora(2024, 2, 1);
    di.xLocDesemb = "PORTO DE SANTOS";
    di.UFDesemb = "SP";
    di.dDesemb = DataHora(2024, 2, 5);
    di.tpViaTransp = TpcnTipoViaTransp::tvMaritima;
    di.vAFRMM = Currency(321.09);
    di.tpIntermedio = TpcnTipoIntermedio::tiContaOrdem;
    di.CNPJ = "55666777000130";
    di.UFTerceiro = "ES";
    di.cExportador = "EXP-CN-01";
    // For k = 1 and 2: nSeqAdi is 11 and 12, vDescDI is 1.5 and 3.0, and nDraw is "20240000001"
    // and "20240000002".
    for (int k = 1; k <= 2; ++k) {
        TAdiCollectionItem &adi = di.adi.Add();
        adi.nAdicao = k;
        adi.nSeqAdi = 10 + k;
        adi.cFabricante = "FAB" + std::to_string(k);
        adi.vDescDI = Currency(1.5 * k);
        adi.nDraw = "2024000000" + std::to_string(k);
    }
    // For j = 1 and 2 the string concatenation gives nRE "240000000001" and "240000000002", and
    // qExport 7.5 and 15.0.
    for (int j = 1; j <= 2; ++j) {
        TdetExportCollectionItem &e = p.detExport.Add();
        e.nDraw = "2024111111" + std::to_string(j);
        e.nRE = "24000000000" + std::to_string(j);
        e.chNFe = kChave;
        e.qExport = Currency(7.5 * j);
    }
    // The vehicle group comes from the shared writer support helper, not from this file.
    FillVehicle(p.veicProd);
    TMedCollectionItem &med = p.med.Add();
    med.cProdANVISA = "1234567890123";
    med.xMotivoIsencao = "ISENCAO POR RESOLUCAO";
    med.vPMC = Currency(99.9);
    TArmaCollectionItem &arma = p.arma.Add();
    arma.tpArma = TpcnTipoArma::taUsoRestrito;
    arma.nSerie = "ARM-1";
    arma.nCano = "CANO-1";
    arma.descr = "PISTOLA";

    // The fuel group, with its nested CIDE, encerrante, ICMS, ICMSInter and ICMSCons subgroups and
    // two origComb entries.
    TComb &c = p.comb;
    c.cProdANP = 320102001;
    c.pMixGN = Currency(1.25);
    c.descANP = "GASOLINA C COMUM";
    c.pGLP = Currency(10.1);
    c.pGNn = Currency(20.2);
    c.pGNi = Currency(30.3);
    c.vPart = Currency(4.44);
    c.CODIF = "CODIF-1";
    c.qTemp = Currency(1499.5);
    c.UFcons = "SP";
    c.pBio = Currency(15);
    // j = 1 gives a domestic origin in UF 35 at 60%, and j = 2 an imported origin in UF 33 at 40%,
    // so the two pOrig values add up to 100.
    for (int j = 1; j <= 2; ++j) {
        TorigCombCollectionItem &o = c.origComb.Add();
        o.indImport = j == 1 ? TindImport::iiNacional : TindImport::iiImportado;
        o.cUFOrig = j == 1 ? 35 : 33;
        o.pOrig = Currency(j == 1 ? 60 : 40);
    }
    c.CIDE.qBCProd = Currency(1500);
    c.CIDE.vAliqProd = Currency(0.1);
    c.CIDE.vCIDE = Currency(150);
    c.encerrante.nBico = 3;
    c.encerrante.nBomba = 2;
    c.encerrante.nTanque = 1;
    c.encerrante.vEncIni = Currency(1000.125);
    c.encerrante.vEncFin = Currency(2500.25);
    c.ICMS.vBCICMS = Currency(800);
    c.ICMS.vICMS = Currency(144);
    c.ICMS.vBCICMSST = Currency(900);
    c.ICMS.vICMSST = Currency(18);
    c.ICMSInter.vBCICMSSTDest = Currency(700);
    c.ICMSInter.vICMSSTDest = Currency(84);
    c.ICMSCons.vBCICMSSTCons = Currency(600);
    c.ICMSCons.vICMSSTCons = Currency(72);
    // ICMSCons has its own UFcons ("MG"), separate from comb.UFcons ("SP"), so swapping the two
    // fields would be visible.
    c.ICMSCons.UFcons = "MG";

    // cCredPresumido becomes "RS100001" and "RS200001". The double fields get 1.5/3.0 and
    // 12.345678/24.691356, which keeps six decimal places in a plain double.
    for (int j = 1; j <= 2; ++j) {
        TCredPresumidoCollectionItem &cred = p.CredPresumido.Add();
        cred.cCredPresumido = "RS" + std::to_string(j) + "00001";
        cred.pCredPresumido = 1.5 * j;
        cred.vCredPresumido = 12.345678 * j;
    }

    TImposto &im = det.Imposto;
    // Reuses the complete ICMS fill, so item 1 carries all 51 listed Currency values plus both
    // regime codes.
    PreencherICMSCompleto(im.ICMS);
    TICMSUFDest &uf = im.ICMSUFDest;
    uf.vBCUFDest = Currency(1000);
    uf.vBCFCPUFDest = Currency(1001);
    uf.pFCPUFDest = Currency(2);
    uf.pICMSUFDest = Currency(18);
    uf.pICMSInter = Currency(12);
    uf.pICMSInterPart = Currency(100);
    uf.vFCPUFDest = Currency(20.02);
    uf.vICMSUFDest = Currency(60);
    uf.vICMSUFRemet = Currency(0.5);

    TIPI &ipi = im.IPI;
    ipi.CST = TpcnCstIpi::ipi50;
    ipi.cEnq = "999";
    ipi.clEnq = "CL1";
    ipi.CNPJProd = "33000167000101";
    ipi.cSelo = "SELO-9";
    ipi.qSelo = 12;
    ipi.vBC = Currency(100);
    ipi.qUnid = Currency(3);
    ipi.vUnid = Currency(1.5);
    ipi.pIPI = Currency(5);
    ipi.vIPI = Currency(4.5);

    im.II.vBc = Currency(200);
    im.II.vDespAdu = Currency(20);
    im.II.vII = Currency(30);
    im.II.vIOF = Currency(4);

    // CST 50: every value of the tax, both forms.
    TPIS &pis = im.PIS;
    // pis50 with both the percentage form (vBC, pPIS) and the quantity form (qBCProd, vAliqProd)
    // present.
    pis.CST = TpcnCstPis::pis50;
    pis.vBC = Currency(100);
    pis.pPIS = Currency(1.65);
    pis.qBCProd = Currency(10);
    pis.vAliqProd = Currency(0.2);
    pis.vPIS = Currency(1.65);
    // PISST uses the compoe value of its summing flag while COFINSST below uses the não-compoe
    // value, so both enum values appear in one item.
    TPISST &pisst = im.PISST;
    pisst.vBc = Currency(50);
    pisst.pPis = Currency(0.65);
    pisst.qBCProd = Currency(5);
    pisst.vAliqProd = Currency(0.1);
    pisst.vPIS = Currency(0.33);
    pisst.indSomaPISST = TIndSomaPISST::ispPISSTCompoe;
    TCOFINS &cof = im.COFINS;
    // cof99, again filling both the percentage form and the quantity form.
    cof.CST = TpcnCstCofins::cof99;
    cof.vBC = Currency(100);
    cof.pCOFINS = Currency(7.6);
    cof.qBCProd = Currency(11);
    cof.vAliqProd = Currency(0.3);
    cof.vCOFINS = Currency(7.6);
    TCOFINSST &cofst = im.COFINSST;
    cofst.vBC = Currency(60);
    cofst.pCOFINS = Currency(3);
    cofst.qBCProd = Currency(6);
    cofst.vAliqProd = Currency(0.2);
    cofst.vCOFINS = Currency(1.8);
    cofst.indSomaCOFINSST = TIndSomaCOFINSST::iscCOFINSSTNaoCompoe;

    // ISSQN is set on the same item as ICMS and IPI. Its enum and code fields also get values:
    // cSitTrib RETIDA, indISS exportação, indIncentivo sim.
    TISSQN &iss = im.ISSQN;
    iss.vBC = Currency(300);
    iss.vAliq = Currency(5);
    iss.vISSQN = Currency(15);
    iss.cMunFG = 3550308;
    iss.cListServ = "14.01";
    iss.cSitTrib = TpcnISSQNcSitTrib::ISSQNcSitTribRETIDA;
    iss.vDeducao = Currency(1);
    iss.vOutro = Currency(2);
    iss.vDescIncond = Currency(3);
    iss.vDescCond = Currency(4);
    iss.vISSRet = Currency(5);
    iss.indISS = TpcnindISS::iiExportacao;
    iss.cServico = "1401";
    iss.cMun = 3304557;
    iss.cPais = 1600;
    iss.nProcesso = "PROC-1";
    iss.indIncentivo = TpcnindIncentivo::iiSim;

    // pISEspec carries fifteen decimal places, the most precise double in the fixture.
    TgIS &is = im.ISel;
    is.CSTIS = TCSTIS::cstis000;
    is.cClassTribIS = TcClassTribIS::ctis000001;
    is.vBCIS = 1000.5;
    is.pIS = 2.75;
    is.pISEspec = 0.123456789012345;
    is.uTrib = "UN";
    is.qTrib = 3.5;
    is.vIS = 27.51;

    TIBSCBS &ibs = im.IBSCBS;
    ibs.CST = TCSTIBSCBS::cst200;
    ibs.cClassTrib = TcClassTrib::ct200001;
    TgIBSCBS &g = ibs.gIBSCBS;
    g.vBC = 8000.25;
    // The lambda fills the same subgroups in the UF, municipal and CBS parts from a base. For base
    // 1 that gives pDif 1.1, vDif 1.2, vDevTrib 1.3, pRedAliq 1.4 and pAliqEfet 1.5; bases 2 and 3
    // give 2.1–2.5 and 3.1–3.5.
    const auto parte = [](auto &pt, double base) {
        pt.gDif.pDif = base + 0.1;
        pt.gDif.vDif = base + 0.2;
        pt.gDevTrib.vDevTrib = base + 0.3;
        pt.gRed.pRedAliq = base + 0.4;
        pt.gRed.pAliqEfet = base + 0.5;
    };
    g.gIBSUF.pIBSUF = 0.1;
    g.gIBSUF.vIBSUF = 8.0;
    parte(g.gIBSUF, 1);
    g.gIBSMun.pIBSMun = 0.05;
    g.gIBSMun.vIBSMun = 4.0;
    parte(g.gIBSMun, 2);
    g.gCBS.pCBS = 0.9;
    g.gCBS.vCBS = 72.0;
    parte(g.gCBS, 3);
    // The regular-taxation subgroup uses a different CST and class (010) from the item's own
    // (200).
    g.gTribRegular.CSTReg = TCSTIBSCBS::cst010;
    g.gTribRegular.cClassTribReg = TcClassTrib::ct010001;
    g.gTribRegular.pAliqEfetRegIBSUF = 0.11;
    g.gTribRegular.vTribRegIBSUF = 8.8;
    g.gTribRegular.pAliqEfetRegIBSMun = 0.06;
    g.gTribRegular.vTribRegIBSMun = 4.8;
    g.gTribRegular.pAliqEfetRegCBS = 0.91;
    g.gTribRegular.vTribRegCBS = 72.8;
    // The IBS credit sets vCredPres while the CBS credit sets vCredPresCondSus, so each of the two
    // value fields appears once.
    g.gIBSCredPres.cCredPres = TcCredPres::cp00;
    g.gIBSCredPres.pCredPres = 1.1;
    g.gIBSCredPres.vCredPres = 2.2;
    g.gCBSCredPres.cCredPres = TcCredPres::cp00;
    g.gCBSCredPres.pCredPres = 3.3;
    g.gCBSCredPres.vCredPresCondSus = 4.4;

    // Item-level obsCont and obsFisco are single groups, unlike the two-entry collections under
    // InfAdic.
    det.obsCont.xCampo = "CAMPO-C";
    det.obsCont.xTexto = "TEXTO DO CONTRIBUINTE";
    det.obsFisco.xCampo = "CAMPO-F";
    det.obsFisco.xTexto = "TEXTO DO FISCO";
    det.DFeReferenciado.chaveAcesso = kChave;
    det.DFeReferenciado.nItem = 3;
}

// Builds item 2: an empty CST with CSOSN 900, PIS in the percentage form, COFINS CST 03 in the
// quantity form, and an IBS/CBS monophase group filled from a member-pointer table.
void PreencherItemSimples(TDetCollectionItem &det) {
    TProd &p = det.Prod;
    p.nItem = 2;
    p.cProd = "SN-02";
    p.cEAN = "SEM GTIN";
    p.xProd = "PRODUTO DO SIMPLES";
    p.NCM = "22030000";
    p.CFOP = "5102";
    p.uCom = "UN";
    p.qCom = Currency(2);
    p.vUnCom = 10;
    p.vProd = Currency(20);
    p.cEANTrib = "SEM GTIN";
    p.uTrib = "UN";
    p.qTrib = Currency(2);
    p.vUnTrib = 10;
    TICMS &icms = det.Imposto.ICMS;
    icms.orig = TpcnOrigemMercadoria::oeNacional;
    icms.CST = TpcnCSTIcms::cstVazio;
    icms.CSOSN = TpcnCSOSNIcms::csosn900;
    icms.vBC = Currency(20);
    icms.pICMS = Currency(18);
    icms.vICMS = Currency(3.6);
    det.Imposto.PIS.CST = TpcnCstPis::pis01;
    det.Imposto.PIS.vBC = Currency(20);
    det.Imposto.PIS.pPIS = Currency(0.65);
    det.Imposto.PIS.vPIS = Currency(0.13);
    det.Imposto.COFINS.CST = TpcnCstCofins::cof03;
    det.Imposto.COFINS.qBCProd = Currency(2);
    det.Imposto.COFINS.vAliqProd = Currency(0.45);
    det.Imposto.COFINS.vCOFINS = Currency(0.9);
    TIBSCBS &ibs = det.Imposto.IBSCBS;
    ibs.CST = TCSTIBSCBS::cst620;
    ibs.cClassTrib = TcClassTrib::ct000001;
    // n starts at 0 and is pre-incremented, so the 21 fields get 1.125 (qBCMono) through 21.125
    // (vTotCBSMonoItem). The totals' gMono values 4.125, 5.125, 8.125, 10.125, 13.125 and 15.125
    // equal this item's vIBSMono, vCBSMono, vIBSMonoReten, vCBSMonoReten, vIBSMonoRet and
    // vCBSMonoRet.
    int n = 0;
    double TgIBSCBSMono::*const campos[] = {
        &TgIBSCBSMono::qBCMono,         &TgIBSCBSMono::adRemIBS,
        &TgIBSCBSMono::adRemCBS,        &TgIBSCBSMono::vIBSMono,
        &TgIBSCBSMono::vCBSMono,        &TgIBSCBSMono::qBCMonoReten,
        &TgIBSCBSMono::adRemIBSReten,   &TgIBSCBSMono::vIBSMonoReten,
        &TgIBSCBSMono::adRemCBSReten,   &TgIBSCBSMono::vCBSMonoReten,
        &TgIBSCBSMono::qBCMonoRet,      &TgIBSCBSMono::adRemIBSRet,
        &TgIBSCBSMono::vIBSMonoRet,     &TgIBSCBSMono::adRemCBSRet,
        &TgIBSCBSMono::vCBSMonoRet,     &TgIBSCBSMono::pDifIBS,
        &TgIBSCBSMono::vIBSMonoDif,     &TgIBSCBSMono::pDifCBS,
        &TgIBSCBSMono::vCBSMonoDif,     &TgIBSCBSMono::vTotIBSMonoItem,
        &TgIBSCBSMono::vTotCBSMonoItem,
    };
    for (double TgIBSCBSMono::*campo : campos)
        ibs.gIBSCBSMono.*campo = ++n + 0.125;
}

// Builds item 3: ICMS CST 41 with the retained and destination ST values, PIS CST 04 with no
// values, and IBS/CBS CST 800 carrying only gTransfCred. The unit values are extremes: 1e-10 for
// vUnCom and 123456789.123456 for vUnTrib.
void PreencherItemRepasse(TDetCollectionItem &det) {
    TProd &p = det.Prod;
    p.nItem = 3;
    p.cProd = "REP-03";
    p.xProd = "PRODUTO COM REPASSE";
    p.NCM = "22030000";
    p.CFOP = "6102";
    p.uCom = "CX";
    p.qCom = Currency(1);
    p.vUnCom = 0.0000000001;
    p.vProd = Currency(1);
    p.uTrib = "CX";
    p.qTrib = Currency(1);
    p.vUnTrib = 123456789.123456;
    det.Imposto.ICMS.CST = TpcnCSTIcms::cstRep41;
    det.Imposto.ICMS.vBCSTRet = Currency(100);
    det.Imposto.ICMS.vICMSSTRet = Currency(18);
    det.Imposto.ICMS.vBCSTDest = Currency(90);
    det.Imposto.ICMS.vICMSSTDest = Currency(10.8);
    det.Imposto.PIS.CST = TpcnCstPis::pis04;
    det.Imposto.COFINS.CST = TpcnCstCofins::cof75;
    det.Imposto.COFINS.vBC = Currency(1);
    det.Imposto.COFINS.pCOFINS = Currency(7.6);
    det.Imposto.COFINS.vCOFINS = Currency(0.08);
    TIBSCBS &ibs = det.Imposto.IBSCBS;
    ibs.CST = TCSTIBSCBS::cst800;
    ibs.cClassTrib = TcClassTrib::ct000001;
    ibs.gTransfCred.vIBS = 1.23;
    ibs.gTransfCred.vCBS = 4.56;
}

// Fills totals, transport, billing, payment, additional information, export, purchase, cana, the
// supplementary QR data, the technical contact and the agro groups. The totals are fixed numbers,
// not computed from the items.
void PreencherFechamento(TNFe &nfe) {
    TICMSTot &t = nfe.Total.ICMSTot;
    Currency TICMSTot::*const campos[] = {
        &TICMSTot::vBC,
        &TICMSTot::vICMS,
        &TICMSTot::vICMSDeson,
        &TICMSTot::vFCPUFDest,
        &TICMSTot::vICMSUFDest,
        &TICMSTot::vICMSUFRemet,
        &TICMSTot::vFCP,
        &TICMSTot::vBCST,
        &TICMSTot::vST,
        &TICMSTot::vFCPST,
        &TICMSTot::vFCPSTRet,
        &TICMSTot::vProd,
        &TICMSTot::vFrete,
        &TICMSTot::vSeg,
        &TICMSTot::vDesc,
        &TICMSTot::vII,
        &TICMSTot::vIPI,
        &TICMSTot::vIPIDevol,
        &TICMSTot::vPIS,
        &TICMSTot::vCOFINS,
        &TICMSTot::vOutro,
        &TICMSTot::vNF,
        &TICMSTot::vTotTrib,
        &TICMSTot::vICMSMono,
        &TICMSTot::vICMSMonoReten,
        &TICMSTot::vICMSMonoRet,
        &TICMSTot::qBCMono,
        &TICMSTot::qBCMonoReten,
        &TICMSTot::qBCMonoRet,
    };
    // n runs from 1 to 29, and each field gets 1000 + n + 0.0001·n: vBC is 1001.0001, vICMS is
    // 1002.0002, and the last entry, qBCMonoRet, is 1029.0029. This keeps four decimals that
    // differ in each field.
    int n = 0;
    for (Currency TICMSTot::*campo : campos) {
        ++n;
        t.*campo = Currency(1000 + n + 0.0001 * n);
    }
    nfe.Total.vNFTot = 9999.123456;
    nfe.Total.ISTot.vIS = 27.51;
    TIBSCBSTot &ibs = nfe.Total.IBSCBSTot;
    ibs.vBCIBSCBS = 8000.25;
    ibs.gIBS.vIBS = 12;
    ibs.gIBS.vCredPres = 2.2;
    // In these brace initializers, the leading {} value-initializes whatever comes first in the
    // aggregate, and the remaining values go to the following members in declaration order.
    // Reordering members of these types changes which field each value lands in.
    ibs.gIBS.gIBSUFTot = {{}, 2.2, 2.3, 8.0};
    ibs.gIBS.gIBSMunTot = {{}, 3.2, 3.3, 4.0};
    ibs.gCBS = {{}, 0, 4.3, 72.0, 4.4};
    ibs.gMono = {{}, 4.125, 5.125, 8.125, 10.125, 13.125, 15.125};

    TISSQNtot &iss = nfe.Total.ISSQNtot;
    iss.vServ = Currency(300);
    iss.vBC = Currency(301);
    iss.vISS = Currency(15);
    iss.vPIS = Currency(1.95);
    iss.vCOFINS = Currency(9);
    iss.dCompet = DataHora(2024, 3, 1);
    iss.vDeducao = Currency(1);
    iss.vOutro = Currency(2);
    iss.vDescIncond = Currency(3);
    iss.vDescCond = Currency(4);
    iss.vISSRet = Currency(5);
    iss.cRegTrib = TpcnRegTribISSQN::RTISSCooperativa;
    TretTrib &r = nfe.Total.retTrib;
    // retTrib gets 1 through 7 in declaration order.
    r = {{},          Currency(1), Currency(2), Currency(3),
         Currency(4), Currency(5), Currency(6), Currency(7)};

    TTransp &tr = nfe.Transp;
    tr.modFrete = TpcnModalidadeFrete::mfContaTerceiros;
    tr.Transporta = {
        {},  "77888999000155", "TRANSPORTADORA XYZ", "111222333444", "RODOVIA 1 KM 2", "CAMPINAS",
        "SP"};
    tr.retTransp.vServ = Currency(500);
    tr.retTransp.vBCRet = Currency(500);
    tr.retTransp.pICMSRet = Currency(12);
    tr.retTransp.vICMSRet = Currency(60);
    tr.retTransp.CFOP = "5352";
    tr.retTransp.cMunFG = 3509502;
    tr.veicTransp = {{}, "ABC1D23", "SP", "RNTC1"};
    tr.vagao = "VAGAO-9";
    tr.balsa = "BALSA-8";
    // Two trailers, with placa "REB0001"/"REB0002".
    for (int i = 1; i <= 2; ++i) {
        TReboqueCollectionItem &rb = tr.Reboque.Add();
        rb.placa = "REB000" + std::to_string(i);
        rb.UF = "PR";
        rb.RNTC = "RNTC-R" + std::to_string(i);
    }
    // Volume i gets qVol 3·i and i seals, so volume 1 has "L11" and volume 2 has "L21" and "L22".
    // pesoL is 10.125 and 20.25.
    for (int i = 1; i <= 2; ++i) {
        TVolCollectionItem &v = tr.Vol.Add();
        v.qVol = i * 3;
        v.esp = "CAIXA";
        v.marca = "MARCA" + std::to_string(i);
        v.nVol = "V" + std::to_string(i);
        v.pesoL = Currency(10.125 * i);
        v.pesoB = Currency(11.25 * i);
        for (int j = 1; j <= i; ++j)
            v.Lacres.Add().nLacre = "L" + std::to_string(i) + std::to_string(j);
    }

    // The invoice is 100 minus a 10 discount, net 90. The two duplicates of 45 each also total 90,
    // due on 15 May and 15 June.
    nfe.Cobr.Fat = {{}, "FAT-1", Currency(100), Currency(10), Currency(90)};
    for (int i = 1; i <= 2; ++i) {
        TDupCollectionItem &d = nfe.Cobr.Dup.Add();
        d.nDup = "00" + std::to_string(i);
        d.dVenc = DataHora(2024, 4 + i, 15);
        d.vDup = Currency(45);
    }
    // Two payments, a card payment of 60 with all card fields set and a cash payment of 35, plus
    // vTroco 5.
    TpagCollectionItem &p1 = nfe.pag.Add();
    p1.tPag = TpcnFormaPagamento::fpCartaoCredito;
    p1.xPag = "CARTAO";
    p1.vPag = Currency(60);
    p1.dPag = DataHora(2024, 3, 15);
    p1.CNPJPag = "11222333000181";
    p1.UFPag = "SP";
    p1.indPag = TpcnIndicadorPagamento::ipPrazo;
    p1.tpIntegra = TtpIntegra::tiPagIntegrado;
    p1.CNPJ = "01027058000191";
    p1.tBand = TpcnBandeiraCartao::bcMasterCard;
    p1.cAut = "AUT123";
    p1.CNPJReceb = "44555666000172";
    p1.idTermPag = "TERM-1";
    TpagCollectionItem &p2 = nfe.pag.Add();
    p2.tPag = TpcnFormaPagamento::fpDinheiro;
    p2.vPag = Currency(35);
    p2.indPag = TpcnIndicadorPagamento::ipVista;
    nfe.pag.vTroco = Currency(5);
    nfe.infIntermed = {{}, "99888777000166", "LOJA-ONLINE"};

    TInfAdic &inf = nfe.InfAdic;
    inf.infAdFisco = "INFORMACOES DO FISCO";
    inf.infCpl = "PEDIDO 77; ENTREGA EM HORARIO COMERCIAL";
    // Each pass adds one entry to each of obsCont, obsFisco and procRef, so each collection ends
    // with two.
    for (int i = 1; i <= 2; ++i) {
        TobsContCollectionItem &o = inf.obsCont.Add();
        o.xCampo = "OC" + std::to_string(i);
        o.xTexto = "TEXTO OC" + std::to_string(i);
        TobsFiscoCollectionItem &f = inf.obsFisco.Add();
        f.xCampo = "OF" + std::to_string(i);
        f.xTexto = "TEXTO OF" + std::to_string(i);
        TprocRefCollectionItem &pr = inf.procRef.Add();
        pr.nProc = "PROC" + std::to_string(i);
        pr.indProc = TpcnIndicadorProcesso::ipJusticaEstadual;
        pr.tpAto = TtpAto::taRegimeEspecial;
    }
    nfe.exporta = {{}, "SP", "PORTO DE SANTOS", "SP", "SANTOS", "RECINTO 1"};
    nfe.compra = {{}, "EMPENHO-1", "PEDIDO-2", "CONTRATO-3"};
    Tcana &cana = nfe.cana;
    cana.safra = "2023/2024";
    cana.ref = "03/2024";
    cana.qTotMes = 1234.5678901;
    cana.qTotAnt = 200.25;
    cana.qTotGer = 1434.8178901;
    cana.vFor = Currency(5000);
    cana.vTotDed = Currency(100);
    cana.vLiqFor = Currency(4900);
    // Two daily supply entries (qtde 10.5 and 21.0) and two deductions of 50 each.
    for (int i = 1; i <= 2; ++i) {
        TForDiaCollectionItem &d = cana.fordia.Add();
        d.dia = i;
        d.qtde = Currency(10.5 * i);
        TDeducCollectionItem &dd = cana.deduc.Add();
        dd.xDed = "DEDUCAO " + std::to_string(i);
        dd.vDed = Currency(50);
    }
    // The QR string holds '?' and '|' characters.
    nfe.infNFeSupl = {{}, "https://qr.exemplo/?p=1|2|3", "https://consulta.exemplo"};
    nfe.infRespTec.CNPJ = "11222333000181";
    nfe.infRespTec.xContato = "SUPORTE";
    nfe.infRespTec.email = "suporte@exemplo.com";
    nfe.infRespTec.fone = "1140041234";
    for (int i = 1; i <= 2; ++i) {
        TdefensivoCollectionItem &d = nfe.agropecuario.defensivo.Add();
        d.nReceituario = "REC" + std::to_string(i);
        d.CPFRespTec = "12345678909";
    }
    // guiaTransito is given in brace form too, so the positional rule above applies.
    nfe.agropecuario.guiaTransito = {{}, "MT", TtpGuia::tpgGTV, "A", "123456"};
}

} // namespace

// Returns the model by value. The order of the Det.Add calls sets the item positions, which match
// the nItem values 1, 2 and 3.
TNFe NFeCompleta() {
    TNFe nfe;
    PreencherCabecalho(nfe);
    PreencherItemCombustivel(nfe.Det.Add());
    PreencherItemSimples(nfe.Det.Add());
    PreencherItemRepasse(nfe.Det.Add());
    PreencherFechamento(nfe);
    return nfe;
}

// Compares the two models group by group with EXPECT_TRUE on operator==, so one call reports every
// differing group instead of stopping at the first. signature and procNFe are compared as well,
// though NFeCompleta leaves them at their defaults.
void ExpectMesmoModelo(const TNFe &lido, const TNFe &esperado) {
// #g stringizes the member path, so a failure reads e.g. "grupo Total.ICMSTot". Subgroups are
// listed before the group that contains them.
#define ORVO_GRUPO(g) EXPECT_TRUE(lido.g == esperado.g) << "grupo " #g
    ORVO_GRUPO(infNFe);
    ORVO_GRUPO(Emit);
    ORVO_GRUPO(Avulsa);
    ORVO_GRUPO(Dest);
    ORVO_GRUPO(Retirada);
    ORVO_GRUPO(Entrega);
    ORVO_GRUPO(autXML);
    ORVO_GRUPO(Total.ICMSTot);
    ORVO_GRUPO(Total.ISSQNtot);
    ORVO_GRUPO(Total.retTrib);
    ORVO_GRUPO(Total.ISTot);
    ORVO_GRUPO(Total.IBSCBSTot);
    ORVO_GRUPO(Total);
    ORVO_GRUPO(Cobr);
    ORVO_GRUPO(pag);
    ORVO_GRUPO(pag.vTroco);
    ORVO_GRUPO(Transp);
    ORVO_GRUPO(infIntermed);
    ORVO_GRUPO(InfAdic);
    ORVO_GRUPO(exporta);
    ORVO_GRUPO(compra);
    ORVO_GRUPO(cana);
    ORVO_GRUPO(infNFeSupl);
    ORVO_GRUPO(signature);
    ORVO_GRUPO(procNFe);
    ORVO_GRUPO(infRespTec);
    ORVO_GRUPO(agropecuario);
    ORVO_GRUPO(Ide.NFref);
    ORVO_GRUPO(Ide);
#undef ORVO_GRUPO
    // ASSERT_EQ returns from this function on a mismatch. That keeps the loop from indexing
    // esperado.Det past its end when lido has more items.
    ASSERT_EQ(lido.Det.Count(), esperado.Det.Count());
    for (int i = 0; i < lido.Det.Count(); ++i) {
        const TDetCollectionItem &a = lido.Det[i];
        const TDetCollectionItem &b = esperado.Det[i];
// i + 1 makes the message 1-based, matching the nItem values set by the fill helpers.
#define ORVO_ITEM(g) EXPECT_TRUE(a.g == b.g) << "item " << i + 1 << " grupo " #g
        ORVO_ITEM(Prod.NVE);
        ORVO_ITEM(Prod.rastro);
        ORVO_ITEM(Prod.DI);
        ORVO_ITEM(Prod.detExport);
        ORVO_ITEM(Prod.veicProd);
        ORVO_ITEM(Prod.med);
        ORVO_ITEM(Prod.arma);
        ORVO_ITEM(Prod.comb);
        ORVO_ITEM(Prod.CredPresumido);
        ORVO_ITEM(Prod);
        ORVO_ITEM(Imposto.ICMS);
        ORVO_ITEM(Imposto.IPI);
        ORVO_ITEM(Imposto.II);
        ORVO_ITEM(Imposto.PIS);
        ORVO_ITEM(Imposto.PISST);
        ORVO_ITEM(Imposto.COFINS);
        ORVO_ITEM(Imposto.COFINSST);
        ORVO_ITEM(Imposto.ISSQN);
        ORVO_ITEM(Imposto.ICMSUFDest);
        ORVO_ITEM(Imposto.ISel);
        ORVO_ITEM(Imposto.IBSCBS);
        ORVO_ITEM(Imposto);
        ORVO_ITEM(pDevol);
        ORVO_ITEM(vIPIDevol);
        ORVO_ITEM(infAdProd);
        ORVO_ITEM(obsCont);
        ORVO_ITEM(obsFisco);
        ORVO_ITEM(vItem);
        ORVO_ITEM(DFeReferenciado);
#undef ORVO_ITEM
    }
}

} // namespace orvo::testing
