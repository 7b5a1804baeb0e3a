/*
 * Builds one sample NF-e model: a TNFe with many optional groups filled with fixed values. It also
 * lists the addresses of the elements of its repeated groups. FillNFe sets the id and version,
 * then calls one helper per part of the document in turn: identification, parties, items, totals,
 * transport and billing, payment, and closing data. The item helpers nest FillProd, FillVehicle,
 * FillImposto, FillICMS and FillReform. Dates are offsets from two constants, so the data is the
 * same on every run. ListItemAddresses walks the lists FillNFe extends with New.
 */
#include "support/model/sample_invoice.h"

#include "platform/types/datetime.h"

namespace orvo::testing {

namespace {

// Shared reference points. Every date in the sample is one of these two or an offset from them;
// only hSaiEnt uses a separate EncodeTime value.
const TDateTime kEmissao = EncodeDateTime(2025, 3, 14, 10, 30, 15);
const TDateTime kVencimento = EncodeDate(2025, 4, 14);

// Fills the identification group, choosing contingency emission in homologation with a return
// purpose, and adds two references to other documents.
void FillIde(TIde &ide) {
    ide.cUF = 35;
    ide.cNF = 12345678;
    ide.natOp = "VENDA DE MERCADORIA";
    ide.indPag = TpcnIndicadorPagamento::ipPrazo;
    ide.modelo = 55;
    ide.serie = 1;
    ide.nNF = 4321;
    ide.dEmi = kEmissao;
    // dSaiEnt falls one unit after emission and dhCont half a unit before it, so the three
    // timestamps all differ.
    ide.dSaiEnt = kEmissao + 1;
    ide.hSaiEnt = EncodeTime(8, 0, 0);
    ide.tpNF = TpcnTipoNFe::tnSaida;
    ide.idDest = TpcnDestinoOperacao::doInterestadual;
    ide.cMunFG = 3550308;
    // Two referenced documents that differ only by index. refNFe is the 43-character prefix plus
    // "0" or "1", giving 44 characters, and the trailing numbers of RefNF and RefNFP become
    // 300/301 and 400/401.
    for (int i = 0; i < 2; ++i) {
        auto &ref = ide.NFref.New();
        ref.refNFe = "3525031234567800019955001000000001100000001" + std::to_string(i);
        ref.refNFeSig = "sig" + std::to_string(i);
        ref.refCTe = "cte" + std::to_string(i);
        ref.RefNF = {{}, 35, "2503", "12345678000199", 1, 2, 300 + i};
        ref.RefNFP = {{}, 41, "2502", "12345678901", "1234567890", "04", 3, 400 + i};
        ref.RefECF = {{}, TpcnECFModRef::ECFModRef2D, "001", "000123"};
    }
    ide.tpImp = TpcnTipoImpressao::tiPaisagem;
    ide.tpEmis = TpcnTipoEmissao::teContingencia;
    ide.cDV = 7;
    ide.tpAmb = TpcnTipoAmbiente::taHomologacao;
    ide.finNFe = TpcnFinalidadeNFe::fnDevolucao;
    ide.indFinal = TpcnConsumidorFinal::cfConsumidorFinal;
    ide.indPres = TpcnPresencaComprador::pcInternet;
    ide.indIntermed = TindIntermed::iiOperacaoComIntermediador;
    ide.procEmi = TpcnProcessoEmissao::peAvulsaContribuinte;
    ide.verProc = "OrvoNFe 1.0";
    ide.dhCont = kEmissao - 0.5;
    ide.xJust = "Falha de comunicacao com a SEFAZ";
    ide.cMunFGIBS = 3550308;
    ide.tpNFDebito = TtpNFDebito::tdAnulacao;
    ide.tpNFCredito = TtpNFCredito::tc01;
    ide.gCompraGov.tpEnteGov = TtpEnteGov::tcgMunicipios;
    ide.gCompraGov.pRedutor = 12.5;
}

// Fills the issuer, a separate issuing agency, the recipient, the pickup and delivery places, and
// two authorised downloaders.
void FillParties(TNFe &nfe) {
    auto &emit = nfe.Emit;
    emit.CNPJCPF = "12345678000199";
    emit.xNome = "EMITENTE LTDA";
    emit.xFant = "EMITENTE";
    emit.EnderEmit = {{},          "RUA A", "100",   "SALA 1", "CENTRO", 3550308,
                      "SAO PAULO", "SP",    1001000, 1058,     "BRASIL", "1133334444"};
    emit.IE = "123456789012";
    emit.IEST = "987654321";
    emit.IM = "555";
    emit.CNAE = "4751201";
    emit.CRT = TpcnCRT::crtSimplesNacional;

    auto &avulsa = nfe.Avulsa;
    avulsa.CNPJ = "98765432000155";
    avulsa.xOrgao = "SEFAZ";
    avulsa.matr = "M-1";
    avulsa.xAgente = "AGENTE";
    avulsa.fone = "1130000000";
    avulsa.UF = "SP";
    avulsa.nDAR = "DAR-9";
    avulsa.dEmi = kEmissao;
    avulsa.vDAR = Currency(99.99);
    avulsa.repEmi = "REPARTICAO";
    avulsa.dPag = kVencimento;

    auto &dest = nfe.Dest;
    dest.CNPJCPF = "11122233344";
    dest.idEstrangeiro = "EX-77";
    dest.xNome = "DESTINATARIO";
    dest.EnderDest = {{},         "AV B", "200",    "AP 2", "BAIRRO", 4106902,
                      "CURITIBA", "PR",   80000000, 1058,   "BRASIL", "4133334444"};
    dest.indIEDest = TpcnindIEDest::inNaoContribuinte;
    dest.IE = "ISENTO";
    dest.ISUF = "123456789";
    dest.IM = "777";
    dest.Email = "dest@example.com";

    // Pickup reuses the issuer's CNPJ and delivery the issuing agency's CNPJ, each with its own
    // address and contact.
    nfe.Retirada = {{},       "12345678000199", "RETIRADA",      "RUA R", "1",     "FUNDOS",
                    "CENTRO", 3550308,          "SAO PAULO",     "SP",    1002000, 1058,
                    "BRASIL", "1144445555",     "r@example.com", "111"};
    nfe.Entrega = {{},       "98765432000155", "ENTREGA",       "RUA E", "2",      "LOJA",
                   "BAIRRO", 4106902,          "CURITIBA",      "PR",    80010000, 1058,
                   "BRASIL", "4144445555",     "e@example.com", "222"};

    // The two autXML entries repeat the issuer's CNPJ and the recipient's CPF.
    nfe.autXML.New().CNPJCPF = "12345678000199";
    nfe.autXML.New().CNPJCPF = "11122233344";
}

// Fills item n. Only cProd, nItem and xProd depend on n ("P1", 1, "PRODUTO 1" for n = 1), so the
// three items are otherwise equal.
void FillProd(TProd &prod, int n) {
    prod.cProd = "P" + std::to_string(n);
    prod.nItem = n;
    prod.cEAN = "7891234567895";
    prod.xProd = "PRODUTO " + std::to_string(n);
    prod.NCM = "22030000";
    prod.EXTIPI = "01";
    prod.SetCFOP("5102");
    prod.uCom = "UN";
    // Quantities and prices agree to the cent: 2.5 × 10.1234567891 ≈ 25.3086 and 1.25 × 20.25 =
    // 25.3125 both round to vProd 25.31.
    prod.qCom = Currency(2.5);
    prod.vUnCom = 10.1234567891;
    prod.vProd = Currency(25.31);
    prod.cEANTrib = "7891234567895";
    prod.uTrib = "CX";
    prod.qTrib = Currency(1.25);
    prod.vUnTrib = 20.25;
    prod.vFrete = Currency(1.1);
    prod.vSeg = Currency(1.2);
    prod.vDesc = Currency(1.3);
    prod.vOutro = Currency(1.4);
    prod.IndTot = TpcnIndicadorTotal::itNaoSomaTotalNFe;
    // Two import declarations with three additions each. For a = 0, 1, 2 an addition gets the
    // values (1, 10), (2, 11), (3, 12), Currency 0 to 2, and a string ending in the digit a.
    for (int d = 0; d < 2; ++d) {
        auto &di = prod.DI.New();
        di.nDi = "DI" + std::to_string(d);
        di.dDi = kEmissao - 10;
        di.xLocDesemb = "SANTOS";
        di.UFDesemb = "SP";
        di.dDesemb = kEmissao - 9;
        di.tpViaTransp = TpcnTipoViaTransp::tvAerea;
        di.vAFRMM = Currency(3.3);
        di.tpIntermedio = TpcnTipoIntermedio::tiEncomenda;
        di.CNPJ = "12345678000199";
        di.UFTerceiro = "RJ";
        di.cExportador = "EXP";
        for (int a = 0; a < 3; ++a)
            di.adi.New() = {{},    a + 1,       a + 10,
                            "FAB", Currency(a), "20250000000" + std::to_string(a)};
    }
    prod.xPed = "PED-1";
    prod.nItemPed = "000001";
    // Adds one export detail, one batch (dated 30 before and 300 after emission), one medicine (60
    // before and 600 after) and one weapon.
    prod.detExport.New() = {{}, "20250000001", "123456789012", "chave", Currency(4.5)};
    prod.rastro.New() = {{}, "LOTE1", Currency(7), kEmissao - 30, kEmissao + 300, "AGREG"};
    // FillVehicle is the same routine exposed outside this file, so an item's veicProd matches a
    // vehicle filled on its own.
    FillVehicle(prod.veicProd);
    prod.med.New() = {
        {}, "1234567890123", "", "L-M", Currency(2), kEmissao - 60, kEmissao + 600, Currency(15.9)};
    prod.arma.New() = {{}, TpcnTipoArma::taUsoRestrito, "SERIE", "CANO", "PISTOLA"};
    auto &comb = prod.comb;
    // Gas shares add up: pGLP 60 + pGNn 30 + pGNi 10 = 100, and the two origComb entries split 40
    // / 60.
    comb.cProdANP = 210203001;
    comb.pMixGN = Currency(1.5);
    comb.descANP = "GLP";
    comb.pGLP = Currency(60);
    comb.pGNn = Currency(30);
    comb.pGNi = Currency(10);
    comb.vPart = Currency(5.5);
    comb.CODIF = "CODIF";
    comb.qTemp = Currency(20.1234);
    comb.UFcons = "SP";
    comb.CIDE = {{}, Currency(1), Currency(2), Currency(3)};
    comb.ICMS = {{}, Currency(4), Currency(5), Currency(6), Currency(7)};
    comb.ICMSInter = {{}, Currency(8), Currency(9)};
    comb.ICMSCons = {{}, Currency(10), Currency(11), "RJ"};
    comb.encerrante = {{}, 1, 2, 3, Currency(1000.123), Currency(1100.456)};
    comb.pBio = Currency(12);
    comb.origComb.New() = {{}, TindImport::iiImportado, 35, Currency(40)};
    comb.origComb.New() = {{}, TindImport::iiNacional, 41, Currency(60)};
    prod.nRECOPI = "20250101123456789012";
    prod.nFCI = "B01F70AF-10BF-4B1F-848C-65FF57F616FE";
    prod.NVE.New().NVE = "AA0001";
    prod.CEST = "0300100";
    prod.indEscala = TpcnIndEscala::ieRelevante;
    prod.CNPJFab = "12345678000199";
    prod.cBenef = "SP123456";
    prod.cBarra = "BARRA";
    prod.cBarraTrib = "BARRATRIB";
    prod.CredPresumido.New() = {{}, "CRED", 2.5, 3.75};
}

// Sets both CST and CSOSN and every ICMS amount. The Currency fields get the distinct values 1 to
// 51 in the order written here, so any value seen in output points back to one field.
void FillICMS(TICMS &icms) {
    icms.orig = TpcnOrigemMercadoria::oeEstrangeiraImportacaoDireta;
    icms.CST = TpcnCSTIcms::cst90;
    icms.CSOSN = TpcnCSOSNIcms::csosn900;
    icms.modBC = TpcnDeterminacaoBaseIcms::dbiValorOperacao;
    icms.pRedBC = Currency(1);
    icms.vBC = Currency(2);
    icms.pICMS = Currency(3);
    icms.vICMS = Currency(4);
    icms.modBCST = TpcnDeterminacaoBaseIcmsST::dbisListaNeutra;
    icms.pMVAST = Currency(5);
    icms.pRedBCST = Currency(6);
    icms.vBCST = Currency(7);
    icms.pICMSST = Currency(8);
    icms.vICMSST = Currency(9);
    icms.UFST = "MG";
    icms.pBCOp = Currency(10);
    icms.vBCSTRet = Currency(11);
    icms.vICMSSTRet = Currency(12);
    icms.motDesICMS = TpcnMotivoDesoneracaoICMS::mdiProdutorAgropecuario;
    icms.pCredSN = Currency(13);
    icms.vCredICMSSN = Currency(14);
    icms.vBCSTDest = Currency(15);
    icms.vICMSSTDest = Currency(16);
    icms.vICMSDeson = Currency(17);
    icms.vICMSOp = Currency(18);
    icms.pDif = Currency(19);
    icms.vICMSDif = Currency(20);
    icms.vBCFCP = Currency(21);
    icms.pFCP = Currency(22);
    icms.vFCP = Currency(23);
    icms.vBCFCPST = Currency(24);
    icms.pFCPST = Currency(25);
    icms.vFCPST = Currency(26);
    icms.vBCFCPSTRet = Currency(27);
    icms.pFCPSTRet = Currency(28);
    icms.vFCPSTRet = Currency(29);
    icms.pST = Currency(30);
    icms.pRedBCEfet = Currency(31);
    icms.vBCEfet = Currency(32);
    icms.pICMSEfet = Currency(33);
    icms.vICMSEfet = Currency(34);
    icms.vICMSSubstituto = Currency(35);
    icms.vICMSSTDeson = Currency(36);
    icms.motDesICMSST = TpcnMotivoDesoneracaoICMS::mdiDeficienteFisico;
    icms.vFCPDif = Currency(37);
    icms.vFCPEfet = Currency(38);
    icms.pFCPDif = Currency(39);
    icms.adRemICMS = Currency(40);
    icms.vICMSMono = Currency(41);
    icms.adRemICMSReten = Currency(42);
    icms.vICMSMonoReten = Currency(43);
    icms.vICMSMonoDif = Currency(44);
    icms.adRemICMSRet = Currency(45);
    icms.vICMSMonoRet = Currency(46);
    icms.qBCMono = Currency(47);
    icms.qBCMonoReten = Currency(48);
    icms.pRedAdRem = Currency(49);
    icms.motRedAdRem = TmotRedAdRem::motOutros;
    icms.vICMSMonoOp = Currency(50);
    icms.qBCMonoRet = Currency(51);
    icms.indDeduzDeson = TIndicadorEx::tieSim;
    icms.cBenefRBC = "RBC0001";
}

void FillReform(TImposto &imp) {
    imp.ISel = {{}, TCSTIS::cstis000, TcClassTribIS::ctis000001, 100.5, 1.5, 0.25, "KG", 3, 1.51};
    auto &ibs = imp.IBSCBS;
    ibs.CST = TCSTIBSCBS::cst200;
    ibs.cClassTrib = TcClassTrib::ct000002;
    auto &g = ibs.gIBSCBS;
    g.vBC = 1000.5;
    g.gIBSUF = {{}, 0.1, {{}, 1.1, 1.2}, {{}, 1.3}, {{}, 1.4, 1.5}, 1.6};
    g.gIBSMun = {{}, 0.2, {{}, 2.1, 2.2}, {{}, 2.3}, {{}, 2.4, 2.5}, 2.6};
    g.gCBS = {{}, 0.9, {{}, 3.1, 3.2}, {{}, 3.3}, {{}, 3.4, 3.5}, 3.6};
    g.gTribRegular = {{}, TCSTIBSCBS::cst000, TcClassTrib::ct000001, 4.1, 4.2, 4.3, 4.4, 4.5, 4.6};
    g.gIBSCredPres = {{}, TcCredPres::cp00, 5.1, 5.2, 5.3};
    g.gCBSCredPres = {{}, TcCredPres::cp00, 6.1, 6.2, 6.3};
    ibs.gIBSCBSMono = {{},   7.01, 7.02, 7.03, 7.04, 7.05, 7.06, 7.07, 7.08, 7.09, 7.10,
                       7.11, 7.12, 7.13, 7.14, 7.15, 7.16, 7.17, 7.18, 7.19, 7.20, 7.21};
    ibs.gTransfCred = {{}, 8.1, 8.2};
}

// Where amounts meet they agree: PIS and COFINS pair base 100 with 1.65 and 7.6, which are those
// percentages of 100, and ISSQN at 5 on base 50 gives 2.5. IPI, II and ICMSUFDest use plain
// counting values.
void FillImposto(TImposto &imp) {
    imp.vTotTrib = Currency(12.34);
    FillICMS(imp.ICMS);
    imp.IPI = {{},          "CL",          "12345678000199",  "SELO",
               5,           "999",         TpcnCstIpi::ipi50, Currency(100),
               Currency(2), Currency(3.5), Currency(10),      Currency(10)};
    imp.II = {{}, Currency(200), Currency(20), Currency(30), Currency(2)};
    imp.PIS = {{},          TpcnCstPis::pis49, Currency(100), Currency(1.65), Currency(1.65),
               Currency(3), Currency(0.5)};
    // PISST and COFINSST take opposite sum indicators, so both cases of that flag appear in one
    // sample.
    imp.PISST = {{},
                 Currency(100),
                 Currency(1.65),
                 Currency(2),
                 Currency(0.3),
                 Currency(1.65),
                 TIndSomaPISST::ispPISSTCompoe};
    imp.COFINS = {{},           TpcnCstCofins::cof49, Currency(100), Currency(7.6), Currency(7.6),
                  Currency(90), Currency(0.7),        Currency(4)};
    imp.COFINSST = {{},
                    Currency(100),
                    Currency(7.6),
                    Currency(2),
                    Currency(0.7),
                    Currency(7.6),
                    TIndSomaCOFINSST::iscCOFINSSTNaoCompoe};
    auto &iss = imp.ISSQN;
    iss.vBC = Currency(50);
    iss.vAliq = Currency(5);
    iss.vISSQN = Currency(2.5);
    iss.cMunFG = 3550308;
    iss.cListServ = "01.01";
    iss.cSitTrib = TpcnISSQNcSitTrib::ISSQNcSitTribRETIDA;
    iss.vDeducao = Currency(1);
    iss.vOutro = Currency(2);
    iss.vDescIncond = Currency(3);
    iss.vDescCond = Currency(4);
    iss.indISSRet = TpcnindISSRet::iirNao;
    iss.vISSRet = Currency(5);
    iss.indISS = TpcnindISS::iiIsencao;
    iss.cServico = "SERV";
    iss.cMun = 3550308;
    iss.cPais = 1058;
    iss.nProcesso = "PROC";
    iss.indIncentivo = TpcnindIncentivo::iiNao;
    imp.ICMSUFDest = {{},          Currency(1), Currency(2), Currency(3), Currency(4),
                      Currency(5), Currency(6), Currency(7), Currency(8), Currency(9)};
    FillReform(imp);
}

// Three items with n = 1 to 3. vItem is 30 + n (31, 32, 33), and each DFeReferenciado names the
// same 44-character key with item number n.
void FillItems(TNFe &nfe) {
    for (int n = 1; n <= 3; ++n) {
        auto &det = nfe.Det.New();
        FillProd(det.Prod, n);
        FillImposto(det.Imposto);
        det.pDevol = Currency(10);
        det.vIPIDevol = Currency(1.5);
        det.infAdProd = "INFO ITEM " + std::to_string(n);
        det.obsCont = {{}, "CAMPO", "TEXTO CONT"};
        det.obsFisco = {{}, "FISCO", "TEXTO FISCO"};
        det.vItem = Currency(30 + n);
        det.DFeReferenciado = {{}, "35250312345678000199550010000000011000000010", n};
    }
}

// Totals are sequential counters (ICMSTot runs 1 to 29 in field order). They are set directly, not
// summed from the items.
void FillTotals(TNFe &nfe) {
    auto &t = nfe.Total;
    auto &icms = t.ICMSTot;
    icms.vBC = Currency(1);
    icms.vICMS = Currency(2);
    icms.vICMSDeson = Currency(3);
    icms.vFCPUFDest = Currency(4);
    icms.vICMSUFDest = Currency(5);
    icms.vICMSUFRemet = Currency(6);
    icms.vFCP = Currency(7);
    icms.vBCST = Currency(8);
    icms.vST = Currency(9);
    icms.vFCPST = Currency(10);
    icms.vFCPSTRet = Currency(11);
    icms.vProd = Currency(12);
    icms.vFrete = Currency(13);
    icms.vSeg = Currency(14);
    icms.vDesc = Currency(15);
    icms.vII = Currency(16);
    icms.vIPI = Currency(17);
    icms.vIPIDevol = Currency(18);
    icms.vPIS = Currency(19);
    icms.vCOFINS = Currency(20);
    icms.vOutro = Currency(21);
    icms.vNF = Currency(22);
    icms.vTotTrib = Currency(23);
    icms.vICMSMono = Currency(24);
    icms.vICMSMonoReten = Currency(25);
    icms.vICMSMonoRet = Currency(26);
    icms.qBCMono = Currency(27);
    icms.qBCMonoReten = Currency(28);
    icms.qBCMonoRet = Currency(29);
    // The one date among the ISSQN totals is kEmissao; every other field is a counter from 1 to
    // 10.
    t.ISSQNtot = {{},
                  Currency(1),
                  Currency(2),
                  Currency(3),
                  Currency(4),
                  Currency(5),
                  kEmissao,
                  Currency(6),
                  Currency(7),
                  Currency(8),
                  Currency(9),
                  Currency(10),
                  TpcnRegTribISSQN::RTISSEstimativa};
    t.retTrib = {{},          Currency(1), Currency(2), Currency(3),
                 Currency(4), Currency(5), Currency(6), Currency(7)};
    // Reform totals are doubles, like the reform groups inside the items.
    t.ISTot.vIS = 1.5;
    t.IBSCBSTot.vBCIBSCBS = 100.25;
    t.IBSCBSTot.gIBS = {{}, {{}, 1.1, 1.2, 1.3}, {{}, 2.1, 2.2, 2.3}, 3.4, 3.5};
    t.IBSCBSTot.gCBS = {{}, 4.1, 4.2, 4.3, 4.4};
    t.IBSCBSTot.gMono = {{}, 5.1, 5.2, 5.3, 5.4, 5.5, 5.6};
    t.vNFTot = 123.45;
}

// Freight paid by third parties. The retained freight figures are consistent: 12% of 90 is 10.8.
void FillTransport(TNFe &nfe) {
    auto &tr = nfe.Transp;
    tr.modFrete = TpcnModalidadeFrete::mfContaTerceiros;
    tr.Transporta = {{}, "12345678000199", "TRANSPORTADORA", "123456789", "RUA T", "SANTOS", "SP"};
    tr.retTransp = {{}, Currency(100), Currency(90), Currency(12), Currency(10.8), "5353", 3548500};
    tr.veicTransp = {{}, "ABC1D23", "SP", "RNTC1"};
    // Two volumes, each with two seals. Seal numbers join the volume and seal index, giving "L00",
    // "L01", "L10", "L11".
    for (int v = 0; v < 2; ++v) {
        auto &vol = tr.Vol.New();
        vol.qVol = v + 1;
        vol.esp = "CAIXA";
        vol.marca = "MARCA";
        vol.nVol = "V" + std::to_string(v);
        vol.pesoL = Currency(10.125);
        vol.pesoB = Currency(11.25);
        for (int l = 0; l < 2; ++l)
            vol.Lacres.New().nLacre = "L" + std::to_string(v) + std::to_string(l);
    }
    tr.Reboque.New() = {{}, "XYZ9876", "PR", "RNTC2"};
    tr.vagao = "VAGAO";
    tr.balsa = "BALSA";

    // The bill and its instalments agree: 100 − 10 = 90, split into two duplicates of 45, due at
    // kVencimento and 30 units later.
    nfe.Cobr.Fat = {{}, "FAT-1", Currency(100), Currency(10), Currency(90)};
    nfe.Cobr.Dup.New() = {{}, "001", kVencimento, Currency(45)};
    nfe.Cobr.Dup.New() = {{}, "002", kVencimento + 30, Currency(45)};
}

// Two card payments of 50 and 51. vTroco is set on the list object itself, before entries are
// added with New.
void FillPayment(TNFe &nfe) {
    nfe.pag.vTroco = Currency(5.5);
    for (int p = 0; p < 2; ++p) {
        auto &pag = nfe.pag.New();
        pag.tPag = TpcnFormaPagamento::fpCartaoCredito;
        pag.xPag = "CARTAO";
        pag.vPag = Currency(50 + p);
        pag.tpIntegra = TtpIntegra::tiPagIntegrado;
        pag.CNPJ = "11222333000181";
        pag.tBand = TpcnBandeiraCartao::bcElo;
        pag.cAut = "AUT" + std::to_string(p);
        pag.indPag = TpcnIndicadorPagamento::ipVista;
        pag.dPag = kEmissao;
        pag.CNPJPag = "12345678000199";
        pag.UFPag = "SP";
        pag.CNPJReceb = "99888777000166";
        pag.idTermPag = "TERM-1";
    }
    nfe.infIntermed = {{}, "55666777000188", "vendedor-1"};
}

// Fills the closing groups: additional info, export, purchase, sugar-cane supply, supplementary QR
// data, signature, authorisation protocol, technical contact and agricultural data.
void FillClosing(TNFe &nfe) {
    auto &ad = nfe.InfAdic;
    ad.infAdFisco = "FISCO";
    ad.infCpl = "COMPLEMENTO";
    ad.obsCont.New() = {{}, "Campo1", "Texto1"};
    ad.obsFisco.New() = {{}, "Campo2", "Texto2"};
    ad.procRef.New() = {
        {}, "PROC-1", TpcnIndicadorProcesso::ipJusticaFederal, TtpAto::taRegimeEspecial};
    nfe.exporta = {{}, "SP", "SANTOS", "RJ", "RIO", "DESPACHO"};
    nfe.compra = {{}, "EMPENHO", "PEDIDO", "CONTRATO"};
    // Cane figures add up: daily 100.5 + 200.25 = qTotMes 300.75, plus qTotAnt 1000.5 gives
    // qTotGer 1301.25. vFor 5000 minus the single deduction of 12 (vTotDed) gives vLiqFor 4988.
    auto &cana = nfe.cana;
    cana.safra = "2024/2025";
    cana.ref = "03/2025";
    cana.fordia.New() = {{}, 1, Currency(100.5)};
    cana.fordia.New() = {{}, 2, Currency(200.25)};
    cana.qTotMes = 300.75;
    cana.qTotAnt = 1000.5;
    cana.qTotGer = 1301.25;
    cana.deduc.New() = {{}, "TAXA", Currency(12)};
    cana.vFor = Currency(5000);
    cana.vTotDed = Currency(12);
    cana.vLiqFor = Currency(4988);
    nfe.infNFeSupl = {{}, "https://example.com/qrcode?p=123", "https://example.com/consulta"};
    nfe.signature = {{}, "#NFe123", "ZGlnZXN0", "c2lnbmF0dXJl", "Y2VydGlmaWNhdGU=", ""};
    // chNFe equals infNFe.ID without its "NFe" prefix, and cStat 100 is paired with the
    // authorised-use message.
    auto &proc = nfe.procNFe;
    proc.tpAmb = TpcnTipoAmbiente::taHomologacao;
    proc.verAplic = "SP_NFE_PL009";
    proc.chNFe = "35250312345678000199550010000043211123456787";
    proc.dhRecbto = kEmissao + 0.01;
    proc.nProt = "135250000012345";
    proc.digVal = "ZGlnVmFs";
    proc.cStat = 100;
    proc.xMotivo = "Autorizado o uso da NF-e";
    proc.cMsg = 200;
    proc.xMsg = "Mensagem";
    proc.PathNFe = "/tmp/nfe.xml";
    proc.PathRetConsReciNFe = "/tmp/rec.xml";
    proc.PathRetConsSitNFe = "/tmp/sit.xml";
    proc.Versao = "4.00";
    proc.XML_NFe = "<NFe/>";
    proc.XML_prot = "<protNFe/>";
    nfe.infRespTec = {{}, "12345678000199", "CONTATO", "contato@example.com", "1133335555",
                      1,  "aGFzaENTUlQ="};
    nfe.agropecuario.defensivo.New() = {{}, "REC-1", "12345678901"};
    nfe.agropecuario.guiaTransito = {{}, "MT", TtpGuia::tpgGTA, "A", "123"};
}

// Calls fn with a const reference to each element, so a callback that takes an address gets the
// element stored in the container, not a copy.
template <typename List, typename Fn> void eachItem(const List &list, Fn fn) {
    for (const auto &item : list)
        fn(item);
}

} // namespace

// Outside the anonymous namespace, unlike the helpers above, so code in other files can fill a
// TveicProd alone. FillProd also calls it.
void FillVehicle(TveicProd &vehicle) {
    vehicle.tpOP = TpcnTipoOperacao::toVendaDireta;
    vehicle.chassi = "9BWZZZ377VT004251";
    vehicle.cCor = "01";
    vehicle.xCor = "PRATA";
    vehicle.pot = "150";
    vehicle.Cilin = "1600";
    vehicle.pesoL = "1100";
    vehicle.pesoB = "1250";
    vehicle.nSerie = "SER123";
    vehicle.tpComb = "16";
    vehicle.nMotor = "MOT987";
    vehicle.CMT = "1800";
    vehicle.dist = "2600";
    vehicle.anoMod = 2024;
    vehicle.anoFab = 2023;
    vehicle.tpPint = "M";
    vehicle.tpVeic = 6;
    vehicle.espVeic = 1;
    vehicle.VIN = "R";
    vehicle.condVeic = TpcnCondicaoVeiculo::cvSemiAcabado;
    vehicle.cMod = "123456";
    vehicle.cCorDENATRAN = "10";
    vehicle.lota = 5;
    vehicle.tpRest = 4;
}

// infNFe.ID is "NFe" followed by the 44-character key that procNFe.chNFe repeats. Each helper
// fills its own section, with items before the totals.
void FillNFe(TNFe &nfe) {
    nfe.infNFe.ID = "NFe35250312345678000199550010000043211123456787";
    nfe.infNFe.Versao = 4.0;
    FillIde(nfe.Ide);
    FillParties(nfe);
    FillItems(nfe);
    FillTotals(nfe);
    FillTransport(nfe);
    FillPayment(nfe);
    FillClosing(nfe);
}

// Collects addresses from the repeated groups, parents before their children: an item, then each
// DI followed by its additions, then that item's other lists; a volume, then its seals. FillNFe
// makes 73 New calls on these lists: 2 references, 2 downloaders, 17 per item over 3 items, 6 for
// volumes and seals, and 12 in trailers, duplicates, payments, closing and agricultural groups.
std::vector<const void *> ListItemAddresses(const TNFe &nfe) {
    std::vector<const void *> out;
    // The parameter is a const reference, so &item is the address of the element held by the
    // container.
    auto add = [&out](const auto &item) { out.push_back(&item); };
    eachItem(nfe.Ide.NFref, add);
    eachItem(nfe.autXML, add);
    for (const auto &det : nfe.Det) {
        add(det);
        const auto &prod = det.Prod;
        for (const auto &di : prod.DI) {
            add(di);
            eachItem(di.adi, add);
        }
        eachItem(prod.detExport, add);
        eachItem(prod.rastro, add);
        eachItem(prod.med, add);
        eachItem(prod.arma, add);
        eachItem(prod.NVE, add);
        eachItem(prod.CredPresumido, add);
        eachItem(prod.comb.origComb, add);
    }
    for (const auto &vol : nfe.Transp.Vol) {
        add(vol);
        eachItem(vol.Lacres, add);
    }
    eachItem(nfe.Transp.Reboque, add);
    eachItem(nfe.Cobr.Dup, add);
    eachItem(nfe.pag, add);
    eachItem(nfe.InfAdic.obsCont, add);
    eachItem(nfe.InfAdic.obsFisco, add);
    eachItem(nfe.InfAdic.procRef, add);
    eachItem(nfe.cana.fordia, add);
    eachItem(nfe.cana.deduc, add);
    eachItem(nfe.agropecuario.defensivo, add);
    return out;
}

} // namespace orvo::testing
