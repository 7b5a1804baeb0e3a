// Sections after the items: totals, transport, billing, payment, additional
// information, export, purchase, sugar cane, supplement, technical
// responsible and the agricultural groups.

#include "model/codes/codes.h"
#include "platform/util/numbers.h"
#include "serialization/ini/nfe_ini_keys.h"
#include "serialization/ini/nfe_ini_reader_groups.h"

#include <string>

namespace orvo::nfeini {

namespace {

// The IBS/CBS totals are read only when their section exists. Each subgroup is read only when its
// own section exists, and the UF and municipal subgroups only inside an existing IBS section, so
// an absent section leaves the model's values as they were.
void readIBSCBSTot(const IniFile &ini, TIBSCBSTot &tot) {
    // The section names are string_view constants, and IniSection takes a std::string.
    const auto section = [&](std::string_view name) { return IniSection(ini, std::string(name)); };
    const IniSection s = section(IBSCBSTot);
    if (!s.exists())
        return;
    tot.vBCIBSCBS = s.number({"vBCIBSCBS"});
    if (const IniSection ibs = section(GIBS); ibs.exists()) {
        tot.gIBS.vIBS = ibs.number({"vIBS"});
        tot.gIBS.vCredPres = ibs.number({"vCredPres"});
        // Nested check: a present UF total section is ignored when the IBS section is missing.
        if (const IniSection uf = section(GIBSUFTot); uf.exists()) {
            tot.gIBS.gIBSUFTot.vDif = uf.number({"vDif"});
            tot.gIBS.gIBSUFTot.vDevTrib = uf.number({"vDevTrib"});
            tot.gIBS.gIBSUFTot.vIBSUF = uf.number({"vIBSUF"});
        }
        if (const IniSection mun = section(GIBSMunTot); mun.exists()) {
            tot.gIBS.gIBSMunTot.vDif = mun.number({"vDif"});
            tot.gIBS.gIBSMunTot.vDevTrib = mun.number({"vDevTrib"});
            tot.gIBS.gIBSMunTot.vIBSMun = mun.number({"vIBSMun"});
        }
    }
    // The CBS and single-phase totals depend only on the IBS/CBS section, not on the IBS one.
    if (const IniSection cbs = section(GCBSTot); cbs.exists()) {
        tot.gCBS.vDif = cbs.number({"vDif"});
        tot.gCBS.vDevTrib = cbs.number({"vDevTrib"});
        tot.gCBS.vCBS = cbs.number({"vCBS"});
        tot.gCBS.vCredPres = cbs.number({"vCredPres"});
    }
    if (const IniSection mono = section(GMono); mono.exists()) {
        tot.gMono.vIBSMono = mono.number({"vIBSMono"});
        tot.gMono.vCBSMono = mono.number({"vCBSMono"});
        tot.gMono.vIBSMonoReten = mono.number({"vIBSMonoReten"});
        tot.gMono.vCBSMonoReten = mono.number({"vCBSMonoReten"});
        tot.gMono.vIBSMonoRet = mono.number({"vIBSMonoRet"});
        tot.gMono.vCBSMonoRet = mono.number({"vCBSMonoRet"});
    }
}

// Unlike the IBS/CBS totals, the keys of the Total, ISSQNtot and RetTrib sections are assigned on
// every call, whether those sections exist or not.
void readTotals(const IniFile &ini, TTotal &total) {
    const IniSection s(ini, std::string(Total));
    // The two-name list is built only when an older name exists, so an empty legacy is never
    // looked up as a key.
    for (const TotalKey &k : kTotalKeys)
        total.ICMSTot.*k.field = k.legacy.empty()
                                     ? s.money({IniFile::Key(k.key)})
                                     : s.money({IniFile::Key(k.key), IniFile::Key(k.legacy)});
    // vNFTot is not in kTotalKeys and is read as a number rather than as money.
    total.vNFTot = s.number({"vNFTot"});

    // The IS total is read only when its section exists.
    if (const IniSection is(ini, std::string(ISTot)); is.exists())
        total.ISTot.vIS = is.number({"vIS"});
    readIBSCBSTot(ini, total.IBSCBSTot);

    const IniSection iss(ini, std::string(ISSQNtot));
    TISSQNtot &t = total.ISSQNtot;
    t.vServ = iss.money({"vServ", "ValorServicos"});
    t.vBC = iss.money({"vBC", "ValorBaseISS"});
    t.vISS = iss.money({"vISS", "ValorISSQN"});
    t.vPIS = iss.money({"vPIS", "ValorPISISS"});
    t.vCOFINS = iss.money({"vCOFINS", "ValorCONFINSISS"});
    t.dCompet = iss.date({"dCompet"});
    t.vDeducao = iss.money({"vDeducao"});
    t.vOutro = iss.money({"vOutro"});
    t.vDescIncond = iss.money({"vDescIncond"});
    t.vDescCond = iss.money({"vDescCond"});
    t.vISSRet = iss.money({"vISSRet"});
    // cRegTrib passes "0" as the default text to the code converter.
    t.cRegTrib = iss.code(CodigoParaRegimeTributarioISSQN, {"cRegTrib"}, "0");

    const IniSection ret(ini, std::string(RetTrib));
    TretTrib &r = total.retTrib;
    r.vRetPIS = ret.money({"vRetPIS"});
    r.vRetCOFINS = ret.money({"vRetCOFINS"});
    r.vRetCSLL = ret.money({"vRetCSLL"});
    r.vBCIRRF = ret.money({"vBCIRRF"});
    r.vIRRF = ret.money({"vIRRF"});
    r.vBCRetPrev = ret.money({"vBCRetPrev"});
    r.vRetPrev = ret.money({"vRetPrev"});
}

// Seal sections are numbered by the volume index and the seal index, three digits each. The first
// index without nLacre ends the list, so a gap hides every later seal.
void readSeals(const IniFile &ini, int volume, TLacresCollection &list) {
    for (int j = 1; j <= maxIniIndex(3); ++j) {
        const IniSection s = pickSection(ini, Lacres, Lacre, {{volume, 3}, {j, 3}});
        if (!s.informed({"nLacre"}))
            return;
        list.Add().nLacre = s.text({"nLacre"});
    }
}

// A volume is added only when at least one of its six key lists has text. The first index with
// none ends the list, and later volumes are not read.
void readVolumes(const IniFile &ini, TVolCollection &list) {
    const Keys qVol = {"qVol", "Quantidade"};
    const Keys esp = {"esp", "Especie"};
    const Keys marca = {"Marca"};
    const Keys nVol = {"nVol", "Numeracao"};
    const Keys pesoL = {"pesoL", "PesoLiquido"};
    const Keys pesoB = {"pesoB", "PesoBruto"};
    for (int i = 1; i <= maxIniIndex(3); ++i) {
        const IniSection s = pickSection(ini, Volume, Vol, {{i, 3}});
        bool any = false;
        // Testing all six keeps a volume that has only, for example, its gross weight.
        for (const Keys &keys : {qVol, esp, marca, nVol, pesoL, pesoB})
            if (!s.text(keys).empty()) {
                any = true;
                break;
            }
        if (!any)
            return;
        TVolCollectionItem &vol = list.Add();
        vol.qVol = s.integer(qVol);
        vol.esp = s.text(esp);
        vol.marca = s.text(marca);
        vol.nVol = s.text(nVol);
        vol.pesoL = s.money(pesoL);
        vol.pesoB = s.money(pesoB);
        // Since a gap stops the loop, i is also the volume's 1-based position, and the seal
        // sections are numbered by it.
        readSeals(ini, i, vol.Lacres);
    }
}

// Carrier, retained ICMS and vehicle data share one section, read unconditionally; trailers and
// volumes come from numbered sections.
void readTransport(const IniFile &ini, TTransp &transp) {
    const IniSection s = pickSection(ini, Transportador, Transp);
    transp.modFrete = s.code(CodigoParaModalidadeFrete, {"modFrete", "FretePorConta"}, "0");
    TTransporta &t = transp.Transporta;
    t.CNPJCPF = s.text({"CNPJCPF"});
    t.xNome = s.text({"xNome", "NomeRazao"});
    t.IE = s.text({"IE"});
    t.xEnder = s.text({"xEnder", "Endereco"});
    t.xMun = s.text({"xMun", "Cidade"});
    t.UF = s.text({"UF"});
    TretTransp &r = transp.retTransp;
    r.vServ = s.money({"vServ", "ValorServico"});
    r.vBCRet = s.money({"vBCRet", "ValorBase"});
    r.pICMSRet = s.money({"pICMSRet", "Aliquota"});
    r.vICMSRet = s.money({"vICMSRet", "Valor"});
    r.CFOP = s.text({"CFOP"});
    r.cMunFG = s.integer({"cMunFG", "CidadeCod"});
    // The vehicle keys have single names, Placa and UFPlaca, with no schema-style alternative.
    transp.veicTransp.placa = s.text({"Placa"});
    transp.veicTransp.UF = s.text({"UFPlaca"});
    transp.veicTransp.RNTC = s.text({"RNTC"});
    transp.vagao = s.text({"vagao"});
    transp.balsa = s.text({"balsa"});

    // The first trailer without placa ends this loop with break, not return, so the volumes after
    // it are still read.
    for (int i = 1; i <= maxIniIndex(3); ++i) {
        const IniSection trailer(ini, numberedSection(Reboque, {{i, 3}}));
        if (!trailer.informed({"placa"}))
            break;
        TReboqueCollectionItem &reboque = transp.Reboque.Add();
        reboque.placa = trailer.text({"placa"});
        reboque.UF = trailer.text({"UF"});
        reboque.RNTC = trailer.text({"RNTC"});
    }
    readVolumes(ini, transp.Vol);
}

// The invoice data is read unconditionally. Duplicates follow in numbered sections until the first
// one without nDup or Numero.
void readBilling(const IniFile &ini, TCobr &cobr) {
    const IniSection s = pickSection(ini, Fatura, Fat);
    cobr.Fat.nFat = s.text({"nFat", "Numero"});
    cobr.Fat.vOrig = s.money({"vOrig", "ValorOriginal"});
    cobr.Fat.vDesc = s.money({"vDesc", "ValorDesconto"});
    cobr.Fat.vLiq = s.money({"vLiq", "ValorLiquido"});

    for (int i = 1; i <= maxIniIndex(3); ++i) {
        const IniSection d = pickSection(ini, Duplicata, Dup, {{i, 3}});
        if (!d.informed({"nDup", "Numero"}))
            return;
        TDupCollectionItem &dup = cobr.Dup.Add();
        dup.nDup = d.text({"nDup", "Numero"});
        dup.dVenc = d.date({"dVenc", "DataVencimento"});
        dup.vDup = d.money({"vDup", "Valor"});
    }
}

// Payment sections have a single name, and the first without tpag ends the list. Each payment
// whose vTroco is above the default Currency value overwrites the collection's change, so the last
// such one wins and a zero vTroco never clears it.
void readPayments(const IniFile &ini, TpagCollection &list) {
    for (int i = 1; i <= maxIniIndex(3); ++i) {
        const IniSection s(ini, numberedSection(Pag, {{i, 3}}));
        if (!s.informed({"tpag"}))
            return;
        TpagCollectionItem &pag = list.Add();
        // tpag has no default; indPag, tpIntegra and tBand likewise pass none to their converters.
        pag.tPag = s.code(CodigoParaMeioPagamento, {"tpag"});
        pag.xPag = s.text({"xPag"});
        pag.vPag = s.money({"vPag"});
        pag.dPag = s.date({"dPag"});
        pag.CNPJPag = s.text({"CNPJPag"});
        pag.UFPag = s.text({"UFPag"});
        pag.indPag = s.code(CodigoParaIndicadorPagamento, {"indPag"});
        pag.tpIntegra = s.code(CodigoParaTipoIntegracaoPagamento, {"tpIntegra"});
        pag.CNPJ = s.text({"CNPJ"});
        pag.tBand = s.code(CodigoParaBandeiraCartao, {"tBand"});
        pag.cAut = s.text({"cAut"});
        pag.CNPJReceb = s.text({"CNPJReceb"});
        pag.idTermPag = s.text({"idTermPag"});
        // The change is kept with the payments as a whole.
        if (const Currency troco = s.money({"vTroco"}); troco > Currency())
            list.vTroco = troco;
    }
}

// Each of the three lists stops at its first index without its key; break is used so that the next
// list is still read.
void readAdditionalInfo(const IniFile &ini, TInfAdic &inf) {
    const IniSection s = pickSection(ini, DadosAdicionais, InfAdic);
    inf.infAdFisco = s.text({"infAdFisco", "Fisco"});
    inf.infCpl = s.text({"infCpl", "Complemento"});

    for (int i = 1; i <= maxIniIndex(3); ++i) {
        const IniSection o = pickSection(ini, ObsCont, InfAdicObs, {{i, 3}});
        if (!o.informed({"xCampo", "Campo"}))
            break;
        TobsContCollectionItem &obs = inf.obsCont.Add();
        obs.xCampo = o.text({"xCampo", "Campo"});
        obs.xTexto = o.text({"xTexto", "Texto"});
    }
    for (int i = 1; i <= maxIniIndex(3); ++i) {
        // Fisco observations have one section name but accept the same older Campo and Texto keys
        // as the contributor's observations.
        const IniSection o(ini, numberedSection(ObsFisco, {{i, 3}}));
        if (!o.informed({"xCampo", "Campo"}))
            break;
        TobsFiscoCollectionItem &obs = inf.obsFisco.Add();
        obs.xCampo = o.text({"xCampo", "Campo"});
        obs.xTexto = o.text({"xTexto", "Texto"});
    }
    for (int i = 1; i <= maxIniIndex(3); ++i) {
        const IniSection p(ini, numberedSection(ProcRef, {{i, 3}}));
        if (!p.informed({"nProc"}))
            break;
        TprocRefCollectionItem &proc = inf.procRef.Add();
        proc.nProc = p.text({"nProc"});
        // indProc falls back to "0"; tpAto passes no default.
        proc.indProc = p.code(CodigoParaIndicadorProcesso, {"indProc"}, "0");
        proc.tpAto = p.code(CodigoParaTipoAto, {"tpAto"});
    }
}

// The export group is filled only when either state key is given, and the purchase group only when
// any of its three keys has text; otherwise both groups keep their values.
void readExportAndPurchase(const IniFile &ini, TNFe &nfe) {
    if (const IniSection s(ini, std::string(Exporta));
        s.informed({"UFembarq"}) || s.informed({"UFSaidaPais"})) {
        nfe.exporta.UFembarq = s.text({"UFembarq"});
        nfe.exporta.xLocEmbarq = s.text({"xLocEmbarq"});
        nfe.exporta.UFSaidaPais = s.text({"UFSaidaPais"});
        nfe.exporta.xLocExporta = s.text({"xLocExporta"});
        nfe.exporta.xLocDespacho = s.text({"xLocDespacho"});
    }
    const IniSection c(ini, std::string(Compra));
    if (!c.text({"xNEmp"}).empty() || !c.text({"xPed"}).empty() || !c.text({"xCont"}).empty()) {
        nfe.compra.xNEmp = c.text({"xNEmp"});
        nfe.compra.xPed = c.text({"xPed"});
        nfe.compra.xCont = c.text({"xCont"});
    }
}

// Sugar cane data is assigned unconditionally. Daily supplies stop at the first section whose dia
// is missing, empty or Fim, and deductions at the first without xDed.
void readCana(const IniFile &ini, Tcana &cana) {
    const IniSection s(ini, std::string(Cana));
    cana.safra = s.text({"safra"});
    cana.ref = s.text({"ref"});
    cana.qTotMes = s.number({"qTotMes"});
    cana.qTotAnt = s.number({"qTotAnt"});
    cana.qTotGer = s.number({"qTotGer"});
    cana.vFor = s.money({"vFor"});
    cana.vTotDed = s.money({"vTotDed"});
    cana.vLiqFor = s.money({"vLiqFor"});

    for (int i = 1; i <= maxIniIndex(3); ++i) {
        const IniSection d(ini, numberedSection(ForDia, {{i, 3}}));
        // Passing Fim as the default makes an absent dia read as Fim, so both cases end the list.
        const std::string dia = d.text({"dia"}, Fim);
        if (dia == Fim || dia.empty())
            break;
        TForDiaCollectionItem &fordia = cana.fordia.Add();
        // dia is converted to an integer only now, after the end tests on its text.
        fordia.dia = parseInt(dia);
        fordia.qtde = d.money({"qtde"});
    }
    for (int i = 1; i <= maxIniIndex(3); ++i) {
        const IniSection d(ini, numberedSection(Deduc, {{i, 3}}));
        if (!d.informed({"xDed"}))
            break;
        TDeducCollectionItem &deduc = cana.deduc.Add();
        deduc.xDed = d.text({"xDed"});
        deduc.vDed = d.money({"vDed"});
    }
}

// The supplement and technical responsible groups are read only when their sections exist.
// defensivo sections use two-digit indexes up to maxIniIndex(2), unlike the three-digit ones
// elsewhere.
void readClosingGroups(const IniFile &ini, TNFe &nfe) {
    if (const IniSection s(ini, std::string(InfNFeSupl)); s.exists()) {
        nfe.infNFeSupl.qrCode = s.text({"qrCode"});
        nfe.infNFeSupl.urlChave = s.text({"urlChave"});
    }
    if (const IniSection s(ini, std::string(InfRespTec)); s.exists()) {
        nfe.infRespTec.CNPJ = s.text({"CNPJ"});
        nfe.infRespTec.xContato = s.text({"xContato"});
        nfe.infRespTec.email = s.text({"email"});
        nfe.infRespTec.fone = s.text({"fone"});
    }
    for (int i = 1; i <= maxIniIndex(2); ++i) {
        const IniSection s(ini, numberedSection(Defensivo, {{i, 2}}));
        if (!s.informed({"nReceituario"}))
            break;
        TdefensivoCollectionItem &def = nfe.agropecuario.defensivo.Add();
        def.nReceituario = s.text({"nReceituario"});
        def.CPFRespTec = s.text({"CPFRespTec"});
    }
    // The transit guide is read only when its section exists; nGuia defaults to "0" and tpGuia
    // goes through tableCode.
    if (const IniSection s(ini, std::string(GuiaTransito)); s.exists()) {
        TguiaTransito &guia = nfe.agropecuario.guiaTransito;
        guia.UFGuia = s.text({"UFGuia"});
        guia.tpGuia = s.tableCode(CodigoParaTipoGuia, {"tpGuia"});
        guia.serieGuia = s.text({"serieGuia"});
        guia.nGuia = s.text({"nGuia"}, "0");
    }
}

} // namespace

// Runs after the header and items. Each step reads its own sections into its own part of the
// model, and the intermediary's CNPJ and id are assigned even when their section is absent.
void readClosing(const IniFile &ini, TNFe &nfe) {
    readTotals(ini, nfe.Total);
    readTransport(ini, nfe.Transp);
    readBilling(ini, nfe.Cobr);
    readPayments(ini, nfe.pag);
    const IniSection intermed(ini, std::string(InfIntermed));
    nfe.infIntermed.CNPJ = intermed.text({"CNPJ"});
    nfe.infIntermed.idCadIntTran = intermed.text({"idCadIntTran"});
    readAdditionalInfo(ini, nfe.InfAdic);
    readExportAndPurchase(ini, nfe);
    readCana(ini, nfe.cana);
    readClosingGroups(ini, nfe);
}

} // namespace orvo::nfeini
