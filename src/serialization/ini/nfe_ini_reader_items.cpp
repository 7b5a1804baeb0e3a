// Item sections: product, its subgroups and the item taxes.

#include "model/codes/codes.h"
#include "platform/util/numbers.h"
#include "serialization/ini/nfe_ini_keys.h"
#include "serialization/ini/nfe_ini_reader_groups.h"

#include <string>

namespace orvo::nfeini {

namespace {

// Fills the product and the item-level fields from the item's own section. The tributary unit,
// quantity and unit price are read after their commercial counterparts because those serve as
// their defaults.
void readProduct(const IniSection &s, TDetCollectionItem &det) {
    TProd &prod = det.Prod;
    det.infAdProd = s.text({"infAdProd"});
    prod.cProd = s.text({"cProd", "Codigo"});
    // cEAN and cEANTrib are replaced only by a non-empty value, keeping whatever the model held
    // otherwise.
    if (std::string ean = s.text({"cEAN", "EAN"}); !ean.empty())
        prod.cEAN = ean;
    prod.cBarra = s.text({"cBarra"});
    prod.xProd = s.text({"xProd", "Descricao"});
    prod.NCM = s.text({"NCM"});
    prod.CEST = s.text({"CEST"});
    prod.indEscala = s.code(CodigoParaIndicadorEscala, {"indEscala"});
    prod.CNPJFab = s.text({"CNPJFab"});
    prod.cBenef = s.text({"cBenef"});
    prod.EXTIPI = s.text({"EXTIPI"});
    // CFOP goes through SetCFOP rather than a plain assignment, taking the raw text as read.
    prod.SetCFOP(s.text({"CFOP"}));
    prod.uCom = s.text({"uCom", "Unidade"});
    prod.qCom = s.money({"qCom", "Quantidade"});
    prod.vUnCom = s.number({"vUnCom", "ValorUnitario"});
    prod.vProd = s.money({"vProd", "ValorTotal"});
    if (std::string ean = s.text({"cEANTrib"}); !ean.empty())
        prod.cEANTrib = ean;
    prod.cBarraTrib = s.text({"cBarraTrib"});
    // Defaults use the commercial values just read. With qCom 10 and no qTrib, qTrib becomes 10;
    // moving these lines above the commercial reads would break that.
    prod.uTrib = s.text({"uTrib"}, prod.uCom);
    prod.qTrib = s.money({"qTrib"}, prod.qCom);
    prod.vUnTrib = s.number({"vUnTrib"}, prod.vUnCom);
    prod.vFrete = s.money({"vFrete"});
    prod.vSeg = s.money({"vSeg"});
    prod.vDesc = s.money({"vDesc", "ValorDesconto"});
    prod.vOutro = s.money({"vOutro"});
    // indTot defaults to code 1 when the section does not give it.
    prod.IndTot = s.code(CodigoParaIndicadorTotal, {"indTot"}, "1");
    prod.xPed = s.text({"xPed"});
    prod.nItemPed = s.text({"nItemPed"});
    prod.nFCI = s.text({"nFCI"});
    prod.nRECOPI = s.text({"nRECOPI"});
    // pDevol and vIPIDevol may be overwritten later by readImpostoDevol when its section informs
    // pDevol.
    det.pDevol = s.money({"pDevol"});
    det.vIPIDevol = s.money({"vIPIDevol"});
    det.Imposto.vTotTrib = s.money({"vTotTrib"});
    det.vItem = s.money({"vItem"});
}

void readCredPresumido(const IniFile &ini, int item, TCredPresumidoCollection &list) {
    // Entries are numbered by the item, with three digits, and then by a one-digit index. The
    // first index without cCredPresumido ends the list.
    for (int j = 1; j <= maxIniIndex(1); ++j) {
        const IniSection s(ini, numberedSection(GCred, {{item, 3}, {j, 1}}));
        const std::string code = s.text({"cCredPresumido"});
        if (code.empty())
            return;
        TCredPresumidoCollectionItem &cred = list.Add();
        cred.cCredPresumido = code;
        cred.pCredPresumido = s.number({"pCredPresumido"});
        cred.vCredPresumido = s.number({"vCredPresumido"});
    }
}

void readNVE(const IniFile &ini, int item, TNVECollection &list) {
    // NVE entries stop at the first index whose NVE text is empty, so a gap ends the list.
    for (int j = 1; j <= maxIniIndex(3); ++j) {
        const std::string nve =
            IniSection(ini, numberedSection(NVE, {{item, 3}, {j, 3}})).text({"NVE"});
        if (nve.empty())
            return;
        list.Add().NVE = nve;
    }
}

void readRastro(const IniFile &ini, int item, TRastroCollection &list) {
    for (int j = 1; j <= maxIniIndex(3); ++j) {
        const IniSection s(ini, numberedSection(Rastro, {{item, 3}, {j, 3}}));
        // A lot is kept only when nLote is given, and the first missing one ends the list.
        const std::string lote = s.text({"nLote"});
        if (lote.empty())
            return;
        TRastroCollectionItem &rastro = list.Add();
        rastro.nLote = lote;
        rastro.qLote = s.money({"qLote"});
        rastro.dFab = s.date({"dFab"});
        rastro.dVal = s.date({"dVal"});
        rastro.cAgreg = s.text({"cAgreg"});
    }
}

void readAdditions(const IniFile &ini, int item, int di, TAdiCollection &list) {
    for (int k = 1; k <= maxIniIndex(3); ++k) {
        // Each addition has three levels of index: item, declaration and addition. At every index
        // LADI is tried before Adi.
        const IniSection s = pickSection(ini, LADI, Adi, {{item, 3}, {di, 3}, {k, 3}});
        // Fim as the default tells an absent number from a given one. Either that or a blank
        // number ends the additions.
        const std::string number = s.text({"nAdicao", "NumeroAdicao"}, Fim);
        if (number == Fim || number.empty())
            return;
        TAdiCollectionItem &adi = list.Add();
        adi.nAdicao = parseInt(number);
        // nSeqAdi falls back to the loop index, so the third addition read gets 3 unless the
        // section says otherwise.
        adi.nSeqAdi = s.integer({"nSeqAdi"}, k);
        adi.cFabricante = s.text({"cFabricante", "CodigoFabricante"});
        adi.vDescDI = s.money({"vDescDI", "DescontoADI"});
        adi.nDraw = s.text({"nDraw"});
    }
}

void readDI(const IniFile &ini, int item, TDICollection &list) {
    for (int j = 1; j <= maxIniIndex(3); ++j) {
        // Declarations are numbered under the item, and the first one without a number ends the
        // list.
        const IniSection s(ini, numberedSection(DI, {{item, 3}, {j, 3}}));
        // The legacy name wins here: NumeroDI is read last.
        const std::string number = s.text({"NumeroDI"}, s.text({"nDi"}));
        if (number.empty())
            return;
        TDICollectionItem &decl = list.Add();
        decl.nDi = number;
        decl.dDi = s.date({"dDi", "DataRegistroDI"});
        decl.xLocDesemb = s.text({"xLocDesemb", "LocalDesembaraco"});
        decl.UFDesemb = s.text({"UFDesemb", "UFDesembaraco"});
        decl.dDesemb = s.date({"dDesemb", "DataDesembaraco"});
        decl.tpViaTransp = s.code(CodigoParaTipoViaTransp, {"tpViaTransp"});
        decl.vAFRMM = s.money({"vAFRMM"});
        decl.tpIntermedio = s.code(CodigoParaTipoIntermedio, {"tpIntermedio"});
        decl.CNPJ = s.text({"CNPJ"});
        decl.UFTerceiro = s.text({"UFTerceiro"});
        decl.cExportador = s.text({"cExportador", "CodigoExportador"});
        // Additions are looked up under the same declaration index j, so they belong to the
        // declaration just added.
        readAdditions(ini, item, j, decl.adi);
    }
}

void readDetExport(const IniFile &ini, int item, TdetExportCollection &list) {
    for (int j = 1; j <= maxIniIndex(3); ++j) {
        const IniSection s(ini, numberedSection(DetExport, {{item, 3}, {j, 3}}));
        // An export entry is kept when any one of nRE, chNFe or nDraw is informed. The first index
        // with none of them ends the list.
        if (!s.informed({"nRE"}) && !s.informed({"chNFe"}) && !s.informed({"nDraw"}))
            return;
        TdetExportCollectionItem &exp = list.Add();
        exp.nDraw = s.text({"nDraw"});
        exp.nRE = s.text({"nRE"});
        exp.chNFe = s.text({"chNFe"});
        exp.qExport = s.money({"qExport"});
    }
}

void readImpostoDevol(const IniFile &ini, int item, TDetCollectionItem &det) {
    const IniSection s(ini, numberedSection(ImpostoDevol, {{item, 3}}));
    // The devolution section overrides pDevol and vIPIDevol from the product section only when it
    // informs pDevol.
    if (!s.informed({"pDevol"}))
        return;
    det.pDevol = s.money({"pDevol"});
    det.vIPIDevol = s.money({"vIPIDevol"});
}

void readVeiculo(const IniFile &ini, int item, TveicProd &veic) {
    // Veiculo is tried before VeicProd. Without Chassi the vehicle group keeps the model's values.
    const IniSection s = pickSection(ini, Veiculo, VeicProd, {{item, 3}});
    if (!s.informed({"Chassi"}))
        return;
    veic.chassi = s.text({"Chassi"});
    veic.tpOP = s.code(CodigoParaTipoOperacaoVeiculo, {"tpOP"}, "0");
    veic.cCor = s.text({"cCor"});
    veic.xCor = s.text({"xCor"});
    veic.pot = s.text({"pot"});
    veic.Cilin = s.text({"Cilin", "CM3"});
    veic.pesoL = s.text({"pesoL"});
    veic.pesoB = s.text({"pesoB"});
    veic.nSerie = s.text({"nSerie"});
    veic.tpComb = s.text({"tpComb"});
    veic.nMotor = s.text({"nMotor"});
    veic.CMT = s.text({"CMT", "CMKG"});
    veic.dist = s.text({"dist"});
    veic.anoMod = s.integer({"anoMod"});
    veic.anoFab = s.integer({"anoFab"});
    veic.tpPint = s.text({"tpPint"});
    veic.tpVeic = s.integer({"tpVeic"});
    veic.espVeic = s.integer({"espVeic"});
    veic.VIN = s.text({"VIN"});
    veic.condVeic = s.code(CodigoParaCondicaoVeiculo, {"condVeic"}, "1");
    veic.cMod = s.text({"cMod"});
    veic.cCorDENATRAN = s.text({"cCorDENATRAN"});
    veic.lota = s.integer({"lota"});
    veic.tpRest = s.integer({"tpRest"});
}

void readMed(const IniFile &ini, int item, TMedCollection &list) {
    for (int j = 1; j <= maxIniIndex(3); ++j) {
        // Medicine entries take Medicamento before Med at each index and stop at the first without
        // cProdANVISA.
        const IniSection s = pickSection(ini, Medicamento, Med, {{item, 3}, {j, 3}});
        if (!s.informed({"cProdANVISA"}))
            return;
        TMedCollectionItem &med = list.Add();
        med.cProdANVISA = s.text({"cProdANVISA"});
        med.nLote = s.text({"nLote"});
        med.xMotivoIsencao = s.text({"xMotivoIsencao"});
        med.qLote = s.money({"qLote"});
        med.dFab = s.date({"dFab"});
        med.dVal = s.date({"dVal"});
        med.vPMC = s.money({"vPMC"});
    }
}

void readArma(const IniFile &ini, int item, TArmaCollection &list) {
    for (int j = 1; j <= maxIniIndex(3); ++j) {
        const IniSection s(ini, numberedSection(Arma, {{item, 3}, {j, 3}}));
        // A weapon entry needs nSerie; the first index without it ends the list.
        if (!s.informed({"nSerie"}))
            return;
        TArmaCollectionItem &arma = list.Add();
        arma.nSerie = s.text({"nSerie"});
        arma.tpArma = s.code(CodigoParaTipoArma, {"tpArma"}, "0");
        arma.nCano = s.text({"nCano"});
        arma.descr = s.text({"descr"});
    }
}

void readOrigComb(const IniFile &ini, int item, TorigCombCollection &list) {
    // Fuel origins use a two-digit second index, unlike the three-digit sub-lists above.
    for (int j = 1; j <= maxIniIndex(2); ++j) {
        const IniSection s(ini, numberedSection(OrigComb, {{item, 3}, {j, 2}}));
        if (!s.informed({"cUFOrig"}))
            return;
        TorigCombCollectionItem &orig = list.Add();
        orig.indImport = s.code(CodigoParaIndicadorImportacao, {"indImport"}, "0");
        // cUFOrig is parsed from text with 0 as the fallback.
        orig.cUFOrig = parseIntDef(s.text({"cUFOrig"}), 0);
        orig.pOrig = s.money({"pOrig"});
    }
}

void readComb(const IniFile &ini, int item, TComb &comb) {
    const IniSection s = pickSection(ini, Combustivel, Comb, {{item, 3}});
    // No cProdANP means no fuel group at all. Origins, CIDE, encerrante and the fuel ICMS sections
    // are then not read either.
    if (!s.informed({"cProdANP"}))
        return;
    comb.cProdANP = s.integer({"cProdANP"});
    comb.pMixGN = s.money({"pMixGN"});
    comb.descANP = s.text({"descANP"});
    comb.pGLP = s.money({"pGLP"});
    comb.pGNn = s.money({"pGNn"});
    comb.pGNi = s.money({"pGNi"});
    comb.vPart = s.money({"vPart"});
    comb.CODIF = s.text({"CODIF"});
    comb.qTemp = s.money({"qTemp"});
    comb.UFcons = s.text({"UFCons"});
    comb.pBio = s.money({"pBio"});

    readOrigComb(ini, item, comb.origComb);

    // CIDE, encerrante and fuel ICMS are read without a key test once the fuel group is present.
    const IniSection cide(ini, numberedSection(CIDE, {{item, 3}}));
    comb.CIDE.qBCProd = cide.money({"qBCprod"});
    comb.CIDE.vAliqProd = cide.money({"vAliqProd"});
    comb.CIDE.vCIDE = cide.money({"vCIDE"});

    const IniSection enc(ini, numberedSection(Encerrante, {{item, 3}}));
    comb.encerrante.nBico = enc.integer({"nBico"});
    comb.encerrante.nBomba = enc.integer({"nBomba"});
    comb.encerrante.nTanque = enc.integer({"nTanque"});
    comb.encerrante.vEncIni = enc.money({"vEncIni"});
    comb.encerrante.vEncFin = enc.money({"vEncFin"});

    const IniSection icms(ini, numberedSection(ICMSComb, {{item, 3}}));
    comb.ICMS.vBCICMS = icms.money({"vBCICMS"});
    comb.ICMS.vICMS = icms.money({"vICMS"});
    comb.ICMS.vBCICMSST = icms.money({"vBCICMSST"});
    comb.ICMS.vICMSST = icms.money({"vICMSST"});

    const IniSection inter(ini, numberedSection(ICMSInter, {{item, 3}}));
    // The interstate and consumption groups are filled only when their base key is informed.
    if (inter.informed({"vBCICMSSTDest"})) {
        comb.ICMSInter.vBCICMSSTDest = inter.money({"vBCICMSSTDest"});
        comb.ICMSInter.vICMSSTDest = inter.money({"vICMSSTDest"});
    }

    const IniSection cons(ini, numberedSection(ICMSCons, {{item, 3}}));
    if (cons.informed({"vBCICMSSTCons"})) {
        comb.ICMSCons.vBCICMSSTCons = cons.money({"vBCICMSSTCons"});
        comb.ICMSCons.vICMSSTCons = cons.money({"vICMSSTCons"});
        comb.ICMSCons.UFcons = cons.text({"UFCons"});
    }
}

Currency moneyWithLegacy(const IniSection &s, std::string_view key, std::string_view legacy) {
    // An empty legacy name asks only for the current key. A key with a legacy name is looked up
    // under both.
    return legacy.empty() ? s.money({IniFile::Key(key)})
                          : s.money({IniFile::Key(key), IniFile::Key(legacy)});
}

void readICMS(const IniFile &ini, int item, TICMS &icms) {
    const IniSection s(ini, numberedSection(ICMS, {{item, 3}}));
    // ICMS is read when either CST or CSOSN is informed. CST defaults to 00, so a section holding
    // only CSOSN still stores that CST.
    if (!s.informed({"CST"}) && !s.informed({"CSOSN"}))
        return;
    icms.orig = s.code(CodigoParaOrigemMercadoria, {"orig", "Origem"}, "0");
    icms.CST = s.code(CodigoParaCSTICMS, {"CST"}, "00");
    icms.CSOSN = s.code(CodigoParaCSOSN, {"CSOSN"});
    icms.modBC = s.code(CodigoParaDeterminacaoBaseICMS, {"modBC", "Modalidade"}, "0");
    icms.cBenefRBC = s.text({"cBenefRBC"});
    icms.modBCST = s.code(CodigoParaDeterminacaoBaseICMSST, {"modBCST", "ModalidadeST"}, "0");
    icms.UFST = s.text({"UFST"});
    icms.motDesICMS = s.code(CodigoParaMotivoDesoneracaoICMS, {"motDesICMS"}, "0");
    icms.motDesICMSST = s.code(CodigoParaMotivoDesoneracaoICMS, {"motDesICMSST"}, "0");
    icms.motRedAdRem = s.code(CodigoParaMotivoReducaoAdRem, {"motRedAdRem"}, "0");
    icms.indDeduzDeson = s.code(CodigoParaIndicadorEx, {"indDeduzDeson"});
    // The money fields come from the kIcmsMoney table, each row giving a member pointer, its key
    // and a legacy key that may be empty. A new field needs only a new row.
    for (const IcmsMoneyKey &k : kIcmsMoney)
        icms.*k.field = moneyWithLegacy(s, k.key, k.legacy);
}

void readICMSUFDest(const IniFile &ini, int item, TICMSUFDest &dest) {
    const IniSection s(ini, numberedSection(ICMSUFDest, {{item, 3}}));
    // Without vBCUFDest the destination-state group is left untouched.
    if (!s.informed({"vBCUFDest"}))
        return;
    dest.vBCUFDest = s.money({"vBCUFDest"});
    dest.vBCFCPUFDest = s.money({"vBCFCPUFDest"});
    dest.pFCPUFDest = s.money({"pFCPUFDest"});
    dest.pICMSUFDest = s.money({"pICMSUFDest"});
    dest.pICMSInter = s.money({"pICMSInter"});
    dest.pICMSInterPart = s.money({"pICMSInterPart"});
    dest.vFCPUFDest = s.money({"vFCPUFDest"});
    dest.vICMSUFDest = s.money({"vICMSUFDest"});
    dest.vICMSUFRemet = s.money({"vICMSUFRemet"});
}

void readIPI(const IniFile &ini, int item, TIPI &ipi) {
    const IniSection s(ini, numberedSection(IPI, {{item, 3}}));
    if (!s.informed({"CST"}))
        return;
    bool known = false;
    // known reports whether the CST matched the table. An unmatched CST is still stored, but none
    // of the other fields are read.
    ipi.CST = s.code(CodigoParaCSTIPI, {"CST"}, {}, &known);
    if (!known)
        return;
    ipi.clEnq = s.text({"clEnq", "ClasseEnquadramento"});
    ipi.CNPJProd = s.text({"CNPJProd", "CNPJProdutor"});
    ipi.cSelo = s.text({"cSelo", "CodigoSeloIPI"});
    ipi.qSelo = s.integer({"qSelo", "QuantidadeSelos"});
    ipi.cEnq = s.text({"cEnq", "CodigoEnquadramento"});
    ipi.vBC = s.money({"vBC", "ValorBase"});
    ipi.qUnid = s.money({"qUnid", "Quantidade"});
    ipi.vUnid = s.money({"vUnid", "ValorUnidade"});
    ipi.pIPI = s.money({"pIPI", "Aliquota"});
    ipi.vIPI = s.money({"vIPI", "Valor"});
}

void readII(const IniFile &ini, int item, TII &ii) {
    const IniSection s(ini, numberedSection(II, {{item, 3}}));
    // Import tax is read only when the base is informed under either name.
    if (!s.informed({"vBC", "ValorBase"}))
        return;
    ii.vBc = s.money({"vBC", "ValorBase"});
    ii.vDespAdu = s.money({"vDespAdu", "ValorDespAduaneiras"});
    ii.vII = s.money({"vII", "ValorII"});
    ii.vIOF = s.money({"vIOF", "ValorIOF"});
}

void readPIS(const IniFile &ini, int item, TPIS &pis) {
    const IniSection s(ini, numberedSection(PIS, {{item, 3}}));
    if (!s.informed({"CST"}))
        return;
    bool known = false;
    // PIS and COFINS below follow the same rule as IPI: nothing past the CST is read unless it
    // matched its table.
    pis.CST = s.code(CodigoParaCSTPIS, {"CST"}, {}, &known);
    if (!known)
        return;
    pis.vBC = s.money({"vBC", "ValorBase"});
    pis.pPIS = s.money({"pPIS", "Aliquota"});
    pis.qBCProd = s.money({"qBCProd", "Quantidade"});
    pis.vAliqProd = s.money({"vAliqProd", "ValorAliquota"});
    pis.vPIS = s.money({"vPIS", "Valor"});
}

void readCOFINS(const IniFile &ini, int item, TCOFINS &cofins) {
    const IniSection s(ini, numberedSection(COFINS, {{item, 3}}));
    if (!s.informed({"CST"}))
        return;
    bool known = false;
    cofins.CST = s.code(CodigoParaCSTCOFINS, {"CST"}, {}, &known);
    if (!known)
        return;
    cofins.vBC = s.money({"vBC", "ValorBase"});
    cofins.pCOFINS = s.money({"pCOFINS", "Aliquota"});
    cofins.qBCProd = s.money({"qBCProd", "Quantidade"});
    cofins.vAliqProd = s.money({"vAliqProd", "ValorAliquota"});
    cofins.vCOFINS = s.money({"vCOFINS", "Valor"});
}

// PIS-ST and COFINS-ST are read when the base or the quantity is given: the
// legacy keys are looked at first, "F" and "IM" standing for absent ones.
bool substitutionGiven(const IniSection &s) {
    // The absent-key defaults are joined so that one comparison covers both keys. Only when the
    // legacy pair compares equal to Fim are vBC and qBCProd tried in the same way.
    std::string test = s.text({"ValorBase"}, "F") + s.text({"Quantidade"}, "IM");
    if (test == Fim)
        test = s.text({"vBC"}, "F") + s.text({"qBCProd"}, "IM");
    // A blank result, from keys present but empty, also counts as not given.
    return test != Fim && !test.empty();
}

void readPISST(const IniFile &ini, int item, TPISST &pisst) {
    const IniSection s(ini, numberedSection(PISST, {{item, 3}}));
    if (!substitutionGiven(s))
        return;
    pisst.vBc = s.money({"vBC", "ValorBase"});
    // The rate keys differ between the current and legacy names, so AliquotaPerc and AliquotaValor
    // are not the same as the Aliquota used for PIS.
    pisst.pPis = s.money({"pPis", "AliquotaPerc"});
    pisst.qBCProd = s.money({"qBCProd", "Quantidade"});
    pisst.vAliqProd = s.money({"vAliqProd", "AliquotaValor"});
    pisst.vPIS = s.money({"vPIS", "ValorPISST"});
    pisst.indSomaPISST = s.code(CodigoParaIndicadorSomaPISST, {"indSomaPISST"});
}

void readCOFINSST(const IniFile &ini, int item, TCOFINSST &cofinsst) {
    const IniSection s(ini, numberedSection(COFINSST, {{item, 3}}));
    if (!substitutionGiven(s))
        return;
    cofinsst.vBC = s.money({"vBC", "ValorBase"});
    cofinsst.pCOFINS = s.money({"pCOFINS", "AliquotaPerc"});
    cofinsst.qBCProd = s.money({"qBCProd", "Quantidade"});
    cofinsst.vAliqProd = s.money({"vAliqProd", "AliquotaValor"});
    cofinsst.vCOFINS = s.money({"vCOFINS", "ValorCOFINSST"});
    cofinsst.indSomaCOFINSST = s.code(CodigoParaIndicadorSomaCOFINSST, {"indSomaCOFINSST"});
}

void readISSQN(const IniFile &ini, int item, TISSQN &issqn) {
    const IniSection s(ini, numberedSection(ISSQN, {{item, 3}}));
    // The legacy name wins here: ValorBase is read last.
    const std::string base = s.text({"ValorBase"}, s.text({"vBC"}, Fim));
    // The group is skipped when the base is absent, blank or not above zero; for example, a base
    // of 0 leaves ISSQN unread.
    if (base == Fim || base.empty() || iniNumber(base) <= 0)
        return;
    // vBC reuses the text already chosen, so the legacy precedence above also decides the stored
    // base.
    issqn.vBC = Currency(iniNumber(base));
    issqn.vAliq = s.money({"vAliq", "Aliquota"});
    issqn.vISSQN = s.money({"vISSQN", "ValorISSQN"});
    issqn.cMunFG = s.strictInteger({"cMunFG", "MunicipioFatoGerador"});
    issqn.cListServ = s.text({"cListServ", "CodigoServico"});
    issqn.cSitTrib = s.code(CodigoParaSituacaoTributariaISSQN, {"cSitTrib"});
    issqn.vDeducao = s.money({"vDeducao", "ValorDeducao"});
    issqn.vOutro = s.money({"vOutro", "ValorOutro"});
    issqn.vDescIncond = s.money({"vDescIncond", "ValorDescontoIncondicional"});
    issqn.vDescCond = s.money({"vDescCond", "vDescontoCondicional"});
    issqn.vISSRet = s.money({"vISSRet", "ValorISSRetido"});
    issqn.indISS = s.code(CodigoParaIndicadorISS, {"indISS"});
    issqn.cServico = s.text({"cServico"});
    issqn.cMun = s.integer({"cMun"});
    // The service country defaults to the same code used for addresses.
    issqn.cPais = s.integer({"cPais"}, 1058);
    issqn.nProcesso = s.text({"nProcesso"});
    issqn.indIncentivo = s.code(CodigoParaIndicadorIncentivo, {"indIncentivo"});
}

void readIS(const IniFile &ini, int item, TgIS &is) {
    const IniSection s(ini, numberedSection(IS, {{item, 3}}));
    // The selective tax is read whenever its section exists, even with no keys in it.
    if (!s.exists())
        return;
    is.CSTIS = s.tableCode(CodigoParaCSTIS, {"CSTIS"});
    is.cClassTribIS = s.tableCode(CodigoParaClassTribIS, {"cClassTribIS"});
    is.vBCIS = s.number({"vBCIS"});
    is.pIS = s.number({"pIS"});
    is.pISEspec = s.number({"pISEspec"});
    is.uTrib = s.text({"uTrib"});
    is.qTrib = s.number({"qTrib"});
    is.vIS = s.number({"vIS"});
}

// The deferral, returned tax and reduced rate of a state, municipal or CBS
// part of IBS/CBS.
template <typename Part> void readIbsCbsPart(const IniSection &s, Part &part) {
    // Deferral, returned tax and reduced rate share their key names, so one template fills any of
    // the three parts from that part's section.
    part.gDif.pDif = s.number({"pDif"});
    part.gDif.vDif = s.number({"vDif"});
    part.gDevTrib.vDevTrib = s.number({"vDevTrib"});
    part.gRed.pRedAliq = s.number({"pRedAliq"});
    part.gRed.pAliqEfet = s.number({"pAliqEfet"});
}

void readCredPres(const IniSection &s, TgIBSCBSCredPres &cred) {
    // Both the IBS and the CBS presumed credits are read from identical keys in their own
    // sections.
    cred.cCredPres = s.tableCode(CodigoParaCredPres, {"cCredPres"});
    cred.pCredPres = s.number({"pCredPres"});
    cred.vCredPres = s.number({"vCredPres"});
    cred.vCredPresCondSus = s.number({"vCredPresCondSus"});
}

void readGIBSCBS(const IniFile &ini, int item, TgIBSCBS &g) {
    // Every subgroup section is numbered by the item alone.
    const auto section = [&](std::string_view name) {
        return IniSection(ini, numberedSection(name, {{item, 3}}));
    };
    const IniSection s = section(GIBSCBS);
    // The IBS/CBS group and all its subgroups are skipped when the section itself is missing.
    if (!s.exists())
        return;
    g.vBC = s.number({"vBC"});
    // Each subgroup is filled only when its own section exists. The rates and values specific to
    // the part are read before the shared deferral and reduction keys.
    if (const IniSection uf = section(GIBSUF); uf.exists()) {
        g.gIBSUF.pIBSUF = uf.number({"pIBSUF"});
        g.gIBSUF.vIBSUF = uf.number({"vIBSUF"});
        readIbsCbsPart(uf, g.gIBSUF);
    }
    if (const IniSection mun = section(GIBSMun); mun.exists()) {
        g.gIBSMun.pIBSMun = mun.number({"pIBSMun"});
        g.gIBSMun.vIBSMun = mun.number({"vIBSMun"});
        readIbsCbsPart(mun, g.gIBSMun);
    }
    if (const IniSection cbs = section(GCBS); cbs.exists()) {
        g.gCBS.pCBS = cbs.number({"pCBS"});
        g.gCBS.vCBS = cbs.number({"vCBS"});
        readIbsCbsPart(cbs, g.gCBS);
    }
    if (const IniSection reg = section(GTribRegular); reg.exists()) {
        TgTribRegular &r = g.gTribRegular;
        // CSTReg and cClassTribReg default to the same codes as the item's CST and cClassTrib.
        r.CSTReg = reg.tableCode(CodigoParaCSTIBSCBS, {"CSTReg"}, "000");
        r.cClassTribReg = reg.tableCode(CodigoParaClassTrib, {"cClassTribReg"}, "000001");
        r.pAliqEfetRegIBSUF = reg.number({"pAliqEfetRegIBSUF"});
        r.vTribRegIBSUF = reg.number({"vTribRegIBSUF"});
        r.pAliqEfetRegIBSMun = reg.number({"pAliqEfetRegIBSMun"});
        r.vTribRegIBSMun = reg.number({"vTribRegIBSMun"});
        r.pAliqEfetRegCBS = reg.number({"pAliqEfetRegCBS"});
        r.vTribRegCBS = reg.number({"vTribRegCBS"});
    }
    if (const IniSection cred = section(GIBSCredPres); cred.exists())
        readCredPres(cred, g.gIBSCredPres);
    if (const IniSection cred = section(GCBSCredPres); cred.exists())
        readCredPres(cred, g.gCBSCredPres);
}

void readIBSCBS(const IniFile &ini, int item, TIBSCBS &ibscbs) {
    const IniSection s(ini, numberedSection(IBSCBS, {{item, 3}}));
    if (!s.exists())
        return;
    // CST and cClassTrib take table codes with defaults, read before the nested group that depends
    // on the same item index.
    ibscbs.CST = s.tableCode(CodigoParaCSTIBSCBS, {"CST"}, "000");
    ibscbs.cClassTrib = s.tableCode(CodigoParaClassTrib, {"cClassTrib"}, "000001");
    readGIBSCBS(ini, item, ibscbs.gIBSCBS);
    // Monophase values are set through kMonoKeys, one member pointer and key per row, and only
    // when the monophase section exists.
    if (const IniSection mono(ini, numberedSection(GIBSCBSMono, {{item, 3}})); mono.exists())
        for (const MonoKey &k : kMonoKeys)
            ibscbs.gIBSCBSMono.*k.field = mono.number({IniFile::Key(k.key)});
    // The credit transfer group is filled only when its section exists.
    if (const IniSection transf(ini, numberedSection(GTransfCred, {{item, 3}})); transf.exists()) {
        ibscbs.gTransfCred.vIBS = transf.number({"vIBS"});
        ibscbs.gTransfCred.vCBS = transf.number({"vCBS"});
    }
}

void readObsItem(const IniFile &ini, std::string_view name, int item, TobsItem &obs) {
    const IniSection s(ini, numberedSection(name, {{item, 3}}));
    // Observations are read without a presence test, so each item's obsCont and obsFisco are
    // assigned on every item.
    obs.xCampo = s.text({"xCampo"});
    obs.xTexto = s.text({"xTexto"});
}

void readItem(const IniFile &ini, const IniSection &s, int i, TDetCollectionItem &det) {
    // nItem is the index of the item section, not a value read from the form.
    det.Prod.nItem = i;
    readProduct(s, det);
    TProd &prod = det.Prod;
    readCredPresumido(ini, i, prod.CredPresumido);
    readNVE(ini, i, prod.NVE);
    readRastro(ini, i, prod.rastro);
    readDI(ini, i, prod.DI);
    readDetExport(ini, i, prod.detExport);
    // readImpostoDevol runs after readProduct, so its pDevol and vIPIDevol take precedence over
    // the product section's.
    readImpostoDevol(ini, i, det);
    readVeiculo(ini, i, prod.veicProd);
    readMed(ini, i, prod.med);
    readArma(ini, i, prod.arma);
    readComb(ini, i, prod.comb);

    TImposto &imposto = det.Imposto;
    // Each tax reader tests its own section and returns early, leaving its tax group as the model
    // had it when the test fails.
    readICMS(ini, i, imposto.ICMS);
    readICMSUFDest(ini, i, imposto.ICMSUFDest);
    readIPI(ini, i, imposto.IPI);
    readII(ini, i, imposto.II);
    readPIS(ini, i, imposto.PIS);
    readPISST(ini, i, imposto.PISST);
    readCOFINS(ini, i, imposto.COFINS);
    readCOFINSST(ini, i, imposto.COFINSST);
    readISSQN(ini, i, imposto.ISSQN);
    readIS(ini, i, imposto.ISel);
    readIBSCBS(ini, i, imposto.IBSCBS);

    readObsItem(ini, ObsContItem, i, det.obsCont);
    readObsItem(ini, ObsFiscoItem, i, det.obsFisco);
    // The referenced document is set only when its section exists.
    if (const IniSection ref(ini, numberedSection(DFeReferenciado, {{i, 3}})); ref.exists()) {
        det.DFeReferenciado.chaveAcesso = ref.text({"chaveAcesso"});
        det.DFeReferenciado.nItem = ref.integer({"nItem"});
    }
}

} // namespace

void readItems(const IniFile &ini, TNFe &nfe) {
    for (int i = 1; i <= maxIniIndex(3); ++i) {
        // Produto is tried before Det for each index.
        const IniSection s = pickSection(ini, Produto, Det, {{i, 3}});
        // An empty product code does not end the items; a missing one does
        // (and a product whose code is "FIM" is a product like any other).
        if (!s.present({"Codigo", "cProd"}))
            return;
        // The item is added to nfe.Det before it is read, so the collection order follows the
        // section index.
        readItem(ini, s, i, nfe.Det.Add());
    }
}

} // namespace orvo::nfeini
