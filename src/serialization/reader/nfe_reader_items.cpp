// The items of the NF-e XML reader: product with its subgroups (import
// declarations, export details, traceability, vehicle, medicine, weapons,
// fuel), the item taxes, the returned-tax group and the item observations.

#include "model/codes/codes.h"
#include "platform/util/numbers.h"
#include "platform/util/strings.h"
#include "serialization/reader/nfe_reader_campos.h"

#include <cstring>
#include <string>

namespace orvo::nfereader {

namespace {

// Reads each det item of the invoice, with its product, taxes, returned-tax group and
// observations, into a fresh entry of nfe.Det. lerItens takes the span from the first "<det
// nItem=" up to the first "<total" and splits it into items that each end at "</det>". Each item
// is read either in place, by narrowing the level-1 search base to its part of the document, or
// from a short "Item " text that replaces the reader's text when the span holds CR LF pairs.
// Inside an item, Campos::grupo cuts groups by level and every field read takes its value from the
// group cut last, so the order of cuts and reads matters. lerItens reads nfe.infNFe.Versao and
// nfe.Ide.tpNF, so it must run after the header has been read. An item is found only when its
// start tag is written exactly as this marker, with one space before nItem.
constexpr std::string_view InicioItem = "<det nItem=";

// Position of `marca` in `texto` from `de`; npos when absent.
std::size_t achar(std::string_view texto, std::string_view marca, std::size_t de) {
    // A start past the end finds nothing; a start equal to the size searches an empty range.
    if (de > texto.size())
        return std::string_view::npos;
    // memmem compares raw bytes over an explicit length, so the view needs no terminating nul and
    // can point into the middle of a larger string.
    const void *p = memmem(texto.data() + de, texto.size() - de, marca.data(), marca.size());
    return p == nullptr ? std::string_view::npos
                        : static_cast<std::size_t>(static_cast<const char *>(p) - texto.data());
}

// The product is read in two passes: the identity fields first, then the gCred pairs, which cut
// level-2 groups of their own, then prod is cut again for the rest of its fields and subgroups.
void lerProd(Campos &c, TProd &prod, double versao) {
    if (c.grupo(2, "prod")) {
        prod.cProd = c.texto("cProd");
        prod.cEAN = c.texto("cEAN");
        prod.cBarra = c.texto("cBarra");
        prod.xProd = c.texto("xProd");
        prod.NCM = c.texto("NCM");
        prod.CEST = c.texto("CEST");
        // Below version 4, indEscala, CNPJFab and cBenef are not read and keep the values the
        // model already had.
        if (versao >= 4) {
            prod.indEscala = c.codigo(CodigoParaIndicadorEscala, "indEscala");
            prod.CNPJFab = c.texto("CNPJFab");
            prod.cBenef = c.texto("cBenef");
        }
    }

    // The n-th gCred pairs with the n-th pCredPresumido and vCredPresumido
    // of the item.
    if (versao >= 4) {
        // The list is cleared before it is refilled; the loop stops at the first index for which
        // no gCred is found.
        prod.CredPresumido.Clear();
        for (int i = 1; c.grupo(2, "gCred", i); ++i) {
            TCredPresumidoCollectionItem &cred = prod.CredPresumido.New();
            cred.cCredPresumido = c.texto("cCredPresumido");
            // pCredPresumido and vCredPresumido are cut as groups by themselves, at the same index
            // i, so the field is then read from inside that cut.
            c.grupo(2, "pCredPresumido", i);
            cred.pCredPresumido = c.decimal("pCredPresumido");
            c.grupo(2, "vCredPresumido", i);
            cred.vCredPresumido = c.decimal("vCredPresumido");
        }
    }

    // gCred moved the current level-2 group away from prod, so prod has to be cut again before the
    // remaining fields are read; without prod nothing further is read for this item.
    if (!c.grupo(2, "prod"))
        return;
    prod.EXTIPI = c.texto("EXTIPI");
    // CFOP is kept as written, without decoding character references.
    prod.CFOP = c.bruto("CFOP");
    prod.uCom = c.texto("uCom");
    // Quantities and amounts go through moeda and are rounded to four decimals, while the unit
    // values stay as doubles: a qCom of 1.23456 is stored as 1.2346, a vUnCom of 1.23456 stays
    // 1.23456.
    prod.qCom = c.moeda("qCom");
    prod.vUnCom = c.decimal("vUnCom");
    prod.vProd = c.moeda("vProd");
    prod.cEANTrib = c.texto("cEANTrib");
    prod.cBarraTrib = c.texto("cBarraTrib");
    prod.uTrib = c.texto("uTrib");
    prod.qTrib = c.moeda("qTrib");
    prod.vUnTrib = c.decimal("vUnTrib");
    prod.vFrete = c.moeda("vFrete");
    prod.vSeg = c.moeda("vSeg");
    prod.vDesc = c.moeda("vDesc");
    prod.vOutro = c.moeda("vOutro");
    {
        bool ok = false;
        // indTot is read as a number and formatted back to text before the code lookup, so the
        // lookup sees the number's formatted text rather than the text as written.
        prod.IndTot = CodigoParaIndicadorTotal(ok, formatGeneral(c.decimal("indTot")));
    }
    prod.xPed = c.texto("xPed");
    prod.nItemPed = c.texto("nItemPed");
    prod.nRECOPI = c.texto("nRECOPI");
    prod.nFCI = c.texto("nFCI");

    // NVE entries are level-3 groups inside prod; each one found adds one entry.
    prod.NVE.Clear();
    for (int i = 1; c.grupo(3, "NVE", i); ++i)
        prod.NVE.New().NVE = c.texto("NVE");

    prod.DI.Clear();
    // Each DI adds an entry; its adi groups are cut at level 4 inside the DI cut at level 3, so
    // adi numbering restarts at 1 for every DI.
    for (int i = 1; c.grupo(3, "DI", i); ++i) {
        TDICollectionItem &di = prod.DI.New();
        di.nDi = c.texto("nDI");
        di.dDi = c.data("dDI");
        di.xLocDesemb = c.texto("xLocDesemb");
        di.UFDesemb = c.texto("UFDesemb");
        di.dDesemb = c.data("dDesemb");
        // tpViaTransp goes through its integer reading, so a leading zero is dropped and an absent
        // value is looked up as "0".
        di.tpViaTransp = c.codigoInteiro(CodigoParaTipoViaTransp, "tpViaTransp");
        di.vAFRMM = c.moeda("vAFRMM");
        di.tpIntermedio = c.codigoInteiro(CodigoParaTipoIntermedio, "tpIntermedio");
        di.CNPJ = c.cnpjcpf();
        di.UFTerceiro = c.texto("UFTerceiro");
        di.cExportador = c.texto("cExportador");
        di.adi.Clear();
        for (int j = 1; c.grupo(4, "adi", j); ++j) {
            TAdiCollectionItem &adi = di.adi.New();
            adi.nAdicao = c.inteiro("nAdicao");
            // The model field nSeqAdi is filled from the tag nSeqAdic.
            adi.nSeqAdi = c.inteiro("nSeqAdic");
            adi.cFabricante = c.texto("cFabricante");
            adi.vDescDI = c.moeda("vDescDI");
            adi.nDraw = c.texto("nDraw");
        }
    }

    prod.detExport.Clear();
    for (int i = 1; c.grupo(3, "detExport", i); ++i) {
        TdetExportCollectionItem &exp = prod.detExport.New();
        // nDraw is read before exportInd is cut, so it comes from detExport itself and not from
        // exportInd.
        exp.nDraw = c.texto("nDraw");
        c.grupo(4, "exportInd"); // absent: the three fields read empty
        exp.nRE = c.texto("nRE");
        exp.chNFe = c.texto("chNFe");
        exp.qExport = c.moeda("qExport");
    }

    prod.rastro.Clear();
    for (int i = 1; c.grupo(3, "rastro", i); ++i) {
        TRastroCollectionItem &r = prod.rastro.New();
        r.nLote = c.texto("nLote");
        r.qLote = c.moeda("qLote");
        r.dFab = c.data("dFab");
        r.dVal = c.data("dVal");
        r.cAgreg = c.texto("cAgreg");
    }

    // veicProd is a single group that is not reset; when it is absent the vehicle fields keep
    // their earlier values.
    if (c.grupo(3, "veicProd")) {
        TveicProd &v = prod.veicProd;
        // The tag is read as "tpOp" and the cylinder capacity as "cilin", in the case written
        // here.
        v.tpOP = c.codigo(CodigoParaTipoOperacaoVeiculo, "tpOp");
        v.chassi = c.texto("chassi");
        v.cCor = c.texto("cCor");
        v.xCor = c.texto("xCor");
        v.pot = c.texto("pot");
        v.Cilin = c.texto("cilin");
        v.pesoL = c.texto("pesoL");
        v.pesoB = c.texto("pesoB");
        v.nSerie = c.texto("nSerie");
        v.tpComb = c.texto("tpComb");
        v.nMotor = c.texto("nMotor");
        v.CMT = c.texto("CMT");
        v.dist = c.texto("dist");
        v.anoMod = c.inteiro("anoMod");
        v.anoFab = c.inteiro("anoFab");
        v.tpPint = c.texto("tpPint");
        v.tpVeic = c.inteiro("tpVeic");
        v.espVeic = c.inteiro("espVeic");
        v.VIN = c.texto("VIN");
        v.condVeic = c.codigo(CodigoParaCondicaoVeiculo, "condVeic");
        v.cMod = c.texto("cMod");
        v.cCorDENATRAN = c.texto("cCorDENATRAN");
        v.lota = c.inteiro("lota");
        v.tpRest = c.inteiro("tpRest");
    }

    // med, arma and origComb are lists that are cleared and then refilled one entry per group
    // found, in document order.
    prod.med.Clear();
    for (int i = 1; c.grupo(3, "med", i); ++i) {
        TMedCollectionItem &m = prod.med.New();
        m.cProdANVISA = c.texto("cProdANVISA");
        m.xMotivoIsencao = c.texto("xMotivoIsencao");
        m.nLote = c.texto("nLote");
        m.qLote = c.moeda("qLote");
        m.dFab = c.data("dFab");
        m.dVal = c.data("dVal");
        m.vPMC = c.moeda("vPMC");
    }

    prod.arma.Clear();
    for (int i = 1; c.grupo(3, "arma", i); ++i) {
        TArmaCollectionItem &a = prod.arma.New();
        a.tpArma = c.codigo(CodigoParaTipoArma, "tpArma");
        a.nSerie = c.texto("nSerie");
        a.nCano = c.texto("nCano");
        a.descr = c.texto("descr");
    }

    // Without comb the product ends here and the fuel fields keep their earlier values.
    if (!c.grupo(3, "comb"))
        return;
    TComb &comb = prod.comb;
    comb.cProdANP = c.inteiro("cProdANP");
    comb.pMixGN = c.moeda("pMixGN");
    comb.descANP = c.texto("descANP");
    comb.pGLP = c.moeda("pGLP");
    comb.pGNn = c.moeda("pGNn");
    comb.pGNi = c.moeda("pGNi");
    comb.vPart = c.moeda("vPart");
    comb.CODIF = c.bruto("CODIF");
    comb.qTemp = c.moeda("qTemp");
    // The comb field UFcons is read from the tag UFCons while the whole comb group is current.
    comb.UFcons = c.texto("UFCons");
    comb.pBio = c.moeda("pBio");

    comb.origComb.Clear();
    // origComb, CIDE, encerrante, ICMSComb, ICMSInter and ICMSCons are all level-4 cuts inside
    // comb; each of CIDE through ICMSCons fills its fields only when found.
    for (int i = 1; c.grupo(4, "origComb", i); ++i) {
        TorigCombCollectionItem &o = comb.origComb.New();
        o.indImport = c.codigo(CodigoParaIndicadorImportacao, "indImport");
        o.cUFOrig = c.inteiro("cUFOrig");
        o.pOrig = c.moeda("pOrig");
    }
    if (c.grupo(4, "CIDE")) {
        comb.CIDE.qBCProd = c.moeda("qBCProd");
        comb.CIDE.vAliqProd = c.moeda("vAliqProd");
        comb.CIDE.vCIDE = c.moeda("vCIDE");
    }
    if (c.grupo(4, "encerrante")) {
        comb.encerrante.nBico = c.inteiro("nBico");
        comb.encerrante.nBomba = c.inteiro("nBomba");
        comb.encerrante.nTanque = c.inteiro("nTanque");
        comb.encerrante.vEncIni = c.moeda("vEncIni");
        comb.encerrante.vEncFin = c.moeda("vEncFin");
    }
    if (c.grupo(4, "ICMSComb")) {
        comb.ICMS.vBCICMS = c.moeda("vBCICMS");
        comb.ICMS.vICMS = c.moeda("vICMS");
        comb.ICMS.vBCICMSST = c.moeda("vBCICMSST");
        comb.ICMS.vICMSST = c.moeda("vICMSST");
    }
    if (c.grupo(4, "ICMSInter")) {
        comb.ICMSInter.vBCICMSSTDest = c.moeda("vBCICMSSTDest");
        comb.ICMSInter.vICMSSTDest = c.moeda("vICMSSTDest");
    }
    // The consumption state of ICMSCons comes from that group only.
    if (c.grupo(4, "ICMSCons")) {
        comb.ICMSCons.vBCICMSSTCons = c.moeda("vBCICMSSTCons");
        comb.ICMSCons.vICMSSTCons = c.moeda("vICMSSTCons");
        comb.ICMSCons.UFcons = c.texto("UFCons");
    }
}

// Every ICMS field is read from the group that is current, whatever ICMS variant element holds
// them; a field the variant lacks reads as zero or empty, or as the first member of its code
// table.
void lerICMS(Campos &c, TICMS &icms) {
    icms.orig = c.codigo(CodigoParaOrigemMercadoria, "orig");
    icms.CST = c.codigo(CodigoParaCSTICMS, "CST");
    // CSOSN goes through its integer reading: "0101" would be looked up as "101", and an absent
    // CSOSN as "0".
    icms.CSOSN = c.codigoInteiro(CodigoParaCSOSN, "CSOSN");
    icms.modBC = c.codigo(CodigoParaDeterminacaoBaseICMS, "modBC");
    icms.pRedBC = c.moeda("pRedBC");
    icms.vBC = c.moeda("vBC");
    icms.pICMS = c.moeda("pICMS");
    icms.vICMSOp = c.moeda("vICMSOp");
    icms.pDif = c.moeda("pDif");
    icms.vICMSDif = c.moeda("vICMSDif");
    icms.vICMS = c.moeda("vICMS");
    icms.vBCFCP = c.moeda("vBCFCP");
    icms.pFCP = c.moeda("pFCP");
    icms.vFCP = c.moeda("vFCP");
    icms.modBCST = c.codigo(CodigoParaDeterminacaoBaseICMSST, "modBCST");
    icms.pMVAST = c.moeda("pMVAST");
    icms.pRedBCST = c.moeda("pRedBCST");
    icms.vBCST = c.moeda("vBCST");
    icms.pICMSST = c.moeda("pICMSST");
    icms.vICMSST = c.moeda("vICMSST");
    icms.vBCFCPST = c.moeda("vBCFCPST");
    icms.pFCPST = c.moeda("pFCPST");
    icms.vFCPST = c.moeda("vFCPST");
    icms.UFST = c.texto("UFST");
    icms.pBCOp = c.moeda("pBCOp");
    icms.vBCSTRet = c.moeda("vBCSTRet");
    icms.vICMSSTRet = c.moeda("vICMSSTRet");
    icms.vICMSDeson = c.moeda("vICMSDeson");
    icms.vBCFCPSTRet = c.moeda("vBCFCPSTRet");
    icms.pFCPSTRet = c.moeda("pFCPSTRet");
    icms.vFCPSTRet = c.moeda("vFCPSTRet");
    icms.pST = c.moeda("pST");
    icms.motDesICMS = c.codigo(CodigoParaMotivoDesoneracaoICMS, "motDesICMS");
    icms.pCredSN = c.moeda("pCredSN");
    icms.vCredICMSSN = c.moeda("vCredICMSSN");
    icms.vBCSTDest = c.moeda("vBCSTDest");
    icms.vICMSSTDest = c.moeda("vICMSSTDest");
    icms.pRedBCEfet = c.moeda("pRedBCEfet");
    icms.vBCEfet = c.moeda("vBCEfet");
    icms.pICMSEfet = c.moeda("pICMSEfet");
    icms.vICMSEfet = c.moeda("vICMSEfet");
    icms.vICMSSTDeson = c.moeda("vICMSSTDeson");
    icms.motDesICMSST = c.codigo(CodigoParaMotivoDesoneracaoICMS, "motDesICMSST");
    icms.pFCPDif = c.moeda("pFCPDif");
    icms.vFCPDif = c.moeda("vFCPDif");
    icms.vFCPEfet = c.moeda("vFCPEfet");
    icms.adRemICMS = c.moeda("adRemICMS");
    icms.vICMSMono = c.moeda("vICMSMono");
    icms.adRemICMSReten = c.moeda("adRemICMSReten");
    icms.vICMSMonoReten = c.moeda("vICMSMonoReten");
    icms.vICMSMonoDif = c.moeda("vICMSMonoDif");
    icms.adRemICMSRet = c.moeda("adRemICMSRet");
    icms.vICMSMonoRet = c.moeda("vICMSMonoRet");
    icms.qBCMono = c.moeda("qBCMono");
    icms.qBCMonoReten = c.moeda("qBCMonoReten");
    icms.pRedAdRem = c.moeda("pRedAdRem");
    // motRedAdRem is read only when pRedAdRem is not zero; otherwise the model keeps its earlier
    // value.
    if (!icms.pRedAdRem.IsZero())
        icms.motRedAdRem = c.codigo(CodigoParaMotivoReducaoAdRem, "motRedAdRem");
    icms.qBCMonoRet = c.moeda("qBCMonoRet");
    icms.vICMSMonoOp = c.moeda("vICMSMonoOp");
    icms.vICMSSubstituto = c.moeda("vICMSSubstituto");
    const std::string deduz = c.texto("indDeduzDeson");
    // Only "1" and "0" give an answer; any other text, including an absent tag, gives tieNenhum.
    icms.indDeduzDeson = deduz == "1"   ? TIndicadorEx::tieSim
                         : deduz == "0" ? TIndicadorEx::tieNao
                                        : TIndicadorEx::tieNenhum;
    icms.cBenefRBC = c.texto("cBenefRBC");

    // The element holding the fields is not looked at by name: the shared
    // and the repass groups are told apart by their subgroups.
    if (c.grupo(4, "ICMSPart")) {
        // ICMSPart is tried first: with it, CST 10 becomes cstPart10 and CST 90 becomes cstPart90,
        // and any other CST stays as read.
        if (icms.CST == TpcnCSTIcms::cst10)
            icms.CST = TpcnCSTIcms::cstPart10;
        else if (icms.CST == TpcnCSTIcms::cst90)
            icms.CST = TpcnCSTIcms::cstPart90;
    } else if (c.grupo(4, "ICMSST")) {
        // Only when there is no ICMSPart, an ICMSST subgroup turns CST 41 into cstRep41 and CST 60
        // into cstRep60; any other CST stays as read.
        if (icms.CST == TpcnCSTIcms::cst41)
            icms.CST = TpcnCSTIcms::cstRep41;
        else if (icms.CST == TpcnCSTIcms::cst60)
            icms.CST = TpcnCSTIcms::cstRep60;
    }
}

void lerImposto(Campos &c, TDetCollectionItem &det, TpcnTipoNFe tpNF) {
    TImposto &imp = det.Imposto;
    // vTotTrib is read before the test on temImposto, so it is set for every item, even one
    // without imposto.
    const bool temImposto = c.grupo(2, "imposto");
    imp.vTotTrib = c.moeda("vTotTrib");
    if (temImposto) {
        // Each tax group is a level-3 cut under imposto; a group that is absent leaves that part
        // of the model unchanged.
        if (c.grupo(3, "ICMS"))
            lerICMS(c, imp.ICMS);

        if (c.grupo(3, "ICMSUFDest")) {
            TICMSUFDest &u = imp.ICMSUFDest;
            u.vBCUFDest = c.moeda("vBCUFDest");
            u.vBCFCPUFDest = c.moeda("vBCFCPUFDest");
            u.pFCPUFDest = c.moeda("pFCPUFDest");
            u.pICMSUFDest = c.moeda("pICMSUFDest");
            u.pICMSInter = c.moeda("pICMSInter");
            u.pICMSInterPart = c.moeda("pICMSInterPart");
            u.vFCPUFDest = c.moeda("vFCPUFDest");
            u.vICMSUFDest = c.moeda("vICMSUFDest");
            u.vICMSUFRemet = c.moeda("vICMSUFRemet");
        }

        if (c.grupo(3, "IPI")) {
            TIPI &ipi = imp.IPI;
            ipi.clEnq = c.texto("clEnq");
            ipi.CNPJProd = c.texto("CNPJProd");
            ipi.cSelo = c.texto("cSelo");
            ipi.qSelo = c.inteiro("qSelo");
            ipi.cEnq = c.texto("cEnq");
            // Without IPITrib or IPINT the CST follows the kind of the note.
            ipi.CST = tpNF == TpcnTipoNFe::tnEntrada ? TpcnCstIpi::ipi03 : TpcnCstIpi::ipi53;
            // IPITrib and IPINT are cut at level 3 like IPI itself; each one found replaces the
            // default CST, and when both are found the CST of IPINT wins because it is read last.
            if (c.grupo(3, "IPITrib")) {
                ipi.CST = c.codigo(CodigoParaCSTIPI, "CST");
                ipi.vBC = c.moeda("vBC");
                ipi.qUnid = c.moeda("qUnid");
                ipi.vUnid = c.moeda("vUnid");
                ipi.pIPI = c.moeda("pIPI");
                ipi.vIPI = c.moeda("vIPI");
            }
            if (c.grupo(3, "IPINT"))
                ipi.CST = c.codigo(CodigoParaCSTIPI, "CST");
        }

        if (c.grupo(3, "II")) {
            // The II field vBc is filled from the tag vBC.
            imp.II.vBc = c.moeda("vBC");
            imp.II.vDespAdu = c.moeda("vDespAdu");
            imp.II.vII = c.moeda("vII");
            imp.II.vIOF = c.moeda("vIOF");
        }

        // PIS and COFINS: the CST alone tells the variant, whatever
        // subgroup holds the fields.
        if (c.grupo(3, "PIS")) {
            // All PIS fields are read from the PIS group as a whole, so a field of the variant
            // that is not used reads as zero.
            imp.PIS.CST = c.codigo(CodigoParaCSTPIS, "CST");
            imp.PIS.vBC = c.moeda("vBC");
            imp.PIS.pPIS = c.moeda("pPIS");
            imp.PIS.vPIS = c.moeda("vPIS");
            imp.PIS.qBCProd = c.moeda("qBCProd");
            imp.PIS.vAliqProd = c.moeda("vAliqProd");
        }
        if (c.grupo(3, "PISST")) {
            imp.PISST.vBc = c.moeda("vBC");
            imp.PISST.pPis = c.moeda("pPIS");
            imp.PISST.qBCProd = c.moeda("qBCProd");
            imp.PISST.vAliqProd = c.moeda("vAliqProd");
            imp.PISST.vPIS = c.moeda("vPIS");
            // indSomaPISST, like indSomaCOFINSST below, is looked up in its code table, so an
            // absent tag gives the table's first member.
            imp.PISST.indSomaPISST = c.codigo(CodigoParaIndicadorSomaPISST, "indSomaPISST");
        }
        if (c.grupo(3, "COFINS")) {
            imp.COFINS.CST = c.codigo(CodigoParaCSTCOFINS, "CST");
            imp.COFINS.vBC = c.moeda("vBC");
            imp.COFINS.pCOFINS = c.moeda("pCOFINS");
            imp.COFINS.qBCProd = c.moeda("qBCProd");
            imp.COFINS.vAliqProd = c.moeda("vAliqProd");
            imp.COFINS.vCOFINS = c.moeda("vCOFINS");
        }
        if (c.grupo(3, "COFINSST")) {
            imp.COFINSST.vBC = c.moeda("vBC");
            imp.COFINSST.pCOFINS = c.moeda("pCOFINS");
            imp.COFINSST.qBCProd = c.moeda("qBCProd");
            imp.COFINSST.vAliqProd = c.moeda("vAliqProd");
            imp.COFINSST.vCOFINS = c.moeda("vCOFINS");
            imp.COFINSST.indSomaCOFINSST =
                c.codigo(CodigoParaIndicadorSomaCOFINSST, "indSomaCOFINSST");
        }

        if (c.grupo(3, "ISSQN")) {
            TISSQN &iss = imp.ISSQN;
            iss.vBC = c.moeda("vBC");
            iss.vAliq = c.moeda("vAliq");
            iss.vISSQN = c.moeda("vISSQN");
            // cMunFG, cMun and cPais go through inteiro, so only their digits are kept and an
            // absent code reads 0.
            iss.cMunFG = c.inteiro("cMunFG");
            iss.cListServ = c.texto("cListServ");
            iss.cSitTrib = c.codigo(CodigoParaSituacaoTributariaISSQN, "cSitTrib");
            iss.vDeducao = c.moeda("vDeducao");
            iss.vOutro = c.moeda("vOutro");
            iss.vDescIncond = c.moeda("vDescIncond");
            iss.vDescCond = c.moeda("vDescCond");
            iss.vISSRet = c.moeda("vISSRet");
            iss.indISS = c.codigo(CodigoParaIndicadorISS, "indISS");
            iss.cServico = c.texto("cServico");
            iss.cMun = c.inteiro("cMun");
            iss.cPais = c.inteiro("cPais");
            iss.nProcesso = c.texto("nProcesso");
            iss.indIncentivo = c.codigo(CodigoParaIndicadorIncentivo, "indIncentivo");
        }
    }

    // impostoDevol is cut at level 2 whether or not imposto was found; vIPIDevol is read only when
    // an IPI group is also cut after it.
    if (c.grupo(2, "impostoDevol")) {
        det.pDevol = c.moeda("pDevol");
        if (c.grupo(3, "IPI"))
            det.vIPIDevol = c.moeda("vIPIDevol");
    }

    if (c.grupo(2, "obsItem")) {
        if (c.grupo(3, "obsCont")) {
            // xCampo is an attribute of the start tag of the cut group, read by name from that
            // group's text; xTexto is the element inside it.
            det.obsCont.xCampo = c.atributo("xCampo");
            det.obsCont.xTexto = c.texto("xTexto");
        }
        if (c.grupo(3, "obsFisco")) {
            det.obsFisco.xCampo = c.atributo("xCampo");
            det.obsFisco.xTexto = c.texto("xTexto");
        }
    }
}

// The text between the quotes that follow "nItem=" (either quote, as long as
// both ends match), and the quote itself.
struct NumeroItem {
    // texto is empty when no quoted value follows nItem=.
    std::string texto;
    // The quote that opened the value, used to rebuild the start tag exactly as the document wrote
    // it; a double quote when none was found.
    char aspas = '"';
};

// For <det nItem="3"> this gives "3" with a double quote, and for <det nItem='12'> it gives "12"
// with a single quote. An unquoted value gives an empty text with the default quote, and a missing
// closing quote keeps the quote but leaves the text empty.
NumeroItem numeroDoItem(std::string_view item) {
    NumeroItem n;
    const std::size_t p = item.find("nItem=");
    const std::size_t inicio = p + 6;
    if (p == std::string_view::npos || inicio >= item.size())
        return n;
    const char q = item[inicio];
    if (q != '"' && q != '\'')
        return n;
    n.aspas = q;
    const std::size_t fim = item.find(q, inicio + 1);
    if (fim != std::string_view::npos)
        n.texto = std::string(item.substr(inicio + 1, fim - inicio - 1));
    return n;
}

} // namespace

namespace {

void lerItem(Campos &c, TNFe &nfe, std::string_view item) {
    const NumeroItem numero = numeroDoItem(item);
    // The number is converted before any det is added, so an item whose number does not convert
    // raises here and leaves Det without an entry for it.
    const int nItem = parseInt(numero.texto);
    // The level-1 cut searches only the item, either its part of the document or the short text,
    // so it always finds this item's own det; for nItem="3" the start tag sought is det nItem="3".
    c.grupo(1, "det nItem=" + std::string(1, numero.aspas) + numero.texto + numero.aspas, "det");

    TDetCollectionItem &det = nfe.Det.New();
    det.Prod.nItem = nItem;
    // infAdProd is read while the whole det is the current group, before prod narrows it.
    det.infAdProd = c.texto("infAdProd");
    // The version and the kind of note must already be in the model, because they choose which
    // product fields are read and the default IPI CST.
    lerProd(c, det.Prod, nfe.infNFe.Versao);
    lerImposto(c, det, nfe.Ide.tpNF);
}

// The next item of `itens` from `de`, from its opening up to its "</det>";
// `de` moves past it. False when no further complete item follows.
bool proximoItem(std::string_view itens, std::size_t &de, std::string_view &item) {
    // Only the start marker is searched from de; the end is searched from the start, so an item
    // runs to the first "</det>" after its opening. An item without "</det>" stops the reading,
    // and any items after it are skipped.
    const std::size_t p = achar(itens, InicioItem, de);
    if (p == std::string::npos)
        return false;
    const std::size_t fim = achar(itens, "</det>", p);
    if (fim == std::string::npos)
        return false;
    // 6 is the length of "</det>", so de moves just past the item: for "<det nItem=\"1\">x</det>"
    // the item runs from 0 to 22.
    de = fim + 6;
    item = itens.substr(p, de - p);
    return true;
}

// Each item is read as a text of its own: "Item " followed by the item.
// Without CR LF pairs between the items, that text is the item's part of
// the document as it stands (the prefix holds no tag), so the item is
// read in place; the text itself is made only when a read fails, so that
// the reader is left as it would have been.
void lerItensNoLugar(Campos &c, TNFe &nfe, std::string_view itens) {
    std::size_t de = 0;
    std::string_view item;
    try {
        while (proximoItem(itens, de, item)) {
            // The item view points into the reader's own text, which stays unchanged while Campos
            // lives unless trocarTexto is called.
            c.baseParte(item);
            lerItem(c, nfe, item);
        }
    } catch (...) {
        std::string texto;
        // The 5 extra bytes are for the "Item " prefix.
        texto.reserve(item.size() + 5);
        texto.append("Item ").append(item);
        c.trocarTexto(std::move(texto));
        throw;
    }
    // Level-1 cuts go back to searching the whole document, for the groups read after the items.
    c.baseToda();
}

} // namespace

void lerItens(Campos &c, TNFe &nfe) {
    // Det is cleared first, so with no items, no "<total", or a "<total" before the first item,
    // the note ends up with no items.
    nfe.Det.Clear();
    const std::string_view texto = c.textoTodo();

    // Every item is read from its own short text, without CR LF pairs.
    const std::size_t inicio = achar(texto, InicioItem, 0);
    // "<total" is searched from the start of the text, so the span ends at its first occurrence:
    // with the first item at 1200 and "<total" at 5400, the span is 4200 bytes long.
    const std::size_t total = achar(texto, "<total", 0);
    if (inicio == std::string::npos || total == std::string::npos || total < inicio)
        return;
    const std::string_view parte = texto.substr(inicio, total - inicio);
    // Without CR LF pairs the items are read in place, with no copies of their text.
    if (parte.find("\r\n") == std::string_view::npos) {
        lerItensNoLugar(c, nfe, parte);
        return;
    }
    // The items are copied out with the CR LF pairs removed before the document is set aside, so
    // they no longer depend on the reader's text; a lone CR or LF stays.
    const std::string itens = replaceAll(parte, "\r\n", "");
    // From here on the reader's text is the item being read; the document is kept aside until all
    // the items are done.
    std::string *documento = c.retirarTexto();

    std::size_t de = 0;
    std::string_view item;
    while (proximoItem(itens, de, item)) {
        std::string texto;
        texto.reserve(item.size() + 5);
        texto.append("Item ").append(item);
        // Each item becomes the reader's whole text, so its level-1 cut searches only that item.
        c.trocarTexto(std::move(texto));
        lerItem(c, nfe, item);
    }
    // An exception from lerItem skips this line, leaving the failing item's text in the reader.
    c.voltarTexto(documento);
}

} // namespace orvo::nfereader
