// Sections after the items: totals, authorised readers, transport, billing,
// payment, additional information, export, purchase, sugar cane, supplement,
// technical responsible, the agricultural groups and the protocol.

#include "model/codes/codes.h"
#include "serialization/ini/nfe_ini_keys.h"
#include "serialization/ini/nfe_ini_writer_groups.h"

namespace orvo::nfeini {

namespace {

// The form's written spelling of these sections.
constexpr std::string_view ObsFiscoW = "ObsFisco";
// Capitalised names used when writing, unlike the lowercase Exporta and Compra in the shared list.
constexpr std::string_view ExportaW = "Exporta";
constexpr std::string_view CompraW = "Compra";

void writeIBSCBSTot(IniFile &ini, const TIBSCBSTot &tot) {
    // The negated test also skips a zero, negative or NaN base, and with it the whole IBS/CBS
    // group, gCBSTot and gMono included.
    if (!(tot.vBCIBSCBS > 0))
        return;
    section(ini, IBSCBSTot).number("vBCIBSCBS", tot.vBCIBSCBS);
    // The state and municipality IBS subtotals are written only together with gIBS, when vIBS is
    // positive.
    if (tot.gIBS.vIBS > 0) {
        const IniOut ibs = section(ini, GIBS);
        ibs.number("vIBS", tot.gIBS.vIBS);
        ibs.number("vCredPres", tot.gIBS.vCredPres);
        const IniOut uf = section(ini, GIBSUFTot);
        uf.number("vDif", tot.gIBS.gIBSUFTot.vDif);
        uf.number("vDevTrib", tot.gIBS.gIBSUFTot.vDevTrib);
        uf.number("vIBSUF", tot.gIBS.gIBSUFTot.vIBSUF);
        const IniOut mun = section(ini, GIBSMunTot);
        mun.number("vDif", tot.gIBS.gIBSMunTot.vDif);
        mun.number("vDevTrib", tot.gIBS.gIBSMunTot.vDevTrib);
        mun.number("vIBSMun", tot.gIBS.gIBSMunTot.vIBSMun);
    }
    // The CBS totals go out whenever any of their values is set, so that
    // none of them is lost.
    if (const TgCBSTot &cbs = tot.gCBS;
        cbs.vDif > 0 || cbs.vDevTrib > 0 || cbs.vCBS > 0 || cbs.vCredPres > 0) {
        const IniOut s = section(ini, GCBSTot);
        s.number("vDif", cbs.vDif);
        s.number("vDevTrib", cbs.vDevTrib);
        s.number("vCBS", cbs.vCBS);
        s.number("vCredPres", cbs.vCredPres);
    }
    // This group depends on vIBSMono alone, unlike gCBSTot above, which goes out when any of its
    // values is set.
    if (const TgMono &m = tot.gMono; m.vIBSMono > 0) {
        const IniOut s = section(ini, GMono);
        s.number("vIBSMono", m.vIBSMono);
        s.number("vCBSMono", m.vCBSMono);
        s.number("vIBSMonoReten", m.vIBSMonoReten);
        s.number("vCBSMonoReten", m.vCBSMonoReten);
        s.number("vIBSMonoRet", m.vIBSMonoRet);
        s.number("vCBSMonoRet", m.vCBSMonoRet);
    }
}

void writeTotals(IniFile &ini, const TTotal &total) {
    const IniOut s = section(ini, Total);
    // keys is built once at compile time; keys[i] and kTotalKeys[i] share an index, so each key is
    // paired with the pointer to a member of ICMSTot that supplies its amount.
    static constexpr auto keys = preparedKeys(kTotalKeys);
    for (std::size_t i = 0; i < keys.size(); ++i)
        s.money(keys[i], total.ICMSTot.*kTotalKeys[i].field);
    // vNFTot is written as a number, not as money like the ICMS totals.
    s.number("vNFTot", total.vNFTot);

    // The IS total goes out only when it is positive.
    if (total.ISTot.vIS > 0)
        section(ini, ISTot).number("vIS", total.ISTot.vIS);
    writeIBSCBSTot(ini, total.IBSCBSTot);

    // ISSQNtot and retTrib are written every time, even when all their values are zero.
    const IniOut iss = section(ini, ISSQNtot);
    const TISSQNtot &t = total.ISSQNtot;
    iss.money("vServ", t.vServ);
    iss.money("vBC", t.vBC);
    iss.money("vISS", t.vISS);
    iss.money("vPIS", t.vPIS);
    iss.money("vCOFINS", t.vCOFINS);
    // dCompet is written with the date-time text, not the date-only one.
    iss.dateTime("dCompet", t.dCompet);
    iss.money("vDeducao", t.vDeducao);
    iss.money("vOutro", t.vOutro);
    iss.money("vDescIncond", t.vDescIncond);
    iss.money("vDescCond", t.vDescCond);
    iss.money("vISSRet", t.vISSRet);
    iss.code("cRegTrib", RegimeTributarioISSQNParaCodigo, t.cRegTrib);

    const IniOut ret = section(ini, RetTrib);
    const TretTrib &r = total.retTrib;
    ret.money("vRetPIS", r.vRetPIS);
    ret.money("vRetCOFINS", r.vRetCOFINS);
    ret.money("vRetCSLL", r.vRetCSLL);
    ret.money("vBCIRRF", r.vBCIRRF);
    ret.money("vIRRF", r.vIRRF);
    ret.money("vBCRetPrev", r.vBCRetPrev);
    ret.money("vRetPrev", r.vRetPrev);
}

void writeTransport(IniFile &ini, const TTransp &transp) {
    const IniOut s = section(ini, Transportador);
    const TTransporta &t = transp.Transporta;
    const TretTransp &r = transp.retTransp;
    // modFrete and the other coded fields are written through their code-conversion function, not
    // as numbers.
    s.code("modFrete", ModalidadeFreteParaCodigo, transp.modFrete);
    s.text("CNPJCPF", t.CNPJCPF);
    s.text("xNome", t.xNome);
    s.text("IE", t.IE);
    s.text("xEnder", t.xEnder);
    s.text("xMun", t.xMun);
    s.text("UF", t.UF);
    s.money("vServ", r.vServ);
    s.money("vBCRet", r.vBCRet);
    s.money("pICMSRet", r.pICMSRet);
    s.money("vICMSRet", r.vICMSRet);
    s.text("CFOP", r.CFOP);
    s.integer("cMunFG", r.cMunFG);
    s.text("Placa", transp.veicTransp.placa);
    s.text("UFPlaca", transp.veicTransp.UF);
    s.text("RNTC", transp.veicTransp.RNTC);
    s.text("vagao", transp.vagao);
    s.text("balsa", transp.balsa);

    int i = 0;
    for (const TReboqueCollectionItem &reboque : transp.Reboque) {
        // The index counts from 1 with width 3, so the first trailer gets index 1.
        const IniOut rs = section(ini, Reboque, {{++i, 3}});
        rs.text("placa", reboque.placa);
        rs.text("UF", reboque.UF);
        rs.text("RNTC", reboque.RNTC);
    }
    i = 0;
    for (const TVolCollectionItem &vol : transp.Vol) {
        // i is incremented on its own line because the seal sections reuse it: seal 3 of volume 2
        // is numbered {2,3},{3,3}.
        ++i;
        const IniOut vs = section(ini, Volume, {{i, 3}});
        vs.integer("qVol", vol.qVol);
        vs.text("esp", vol.esp);
        vs.text("marca", vol.marca);
        vs.text("nVol", vol.nVol);
        vs.money("pesoL", vol.pesoL);
        vs.money("pesoB", vol.pesoB);
        // j restarts at zero for each volume.
        int j = 0;
        for (const TLacresCollectionItem &lacre : vol.Lacres)
            section(ini, Lacre, {{i, 3}, {++j, 3}}).text("nLacre", lacre.nLacre);
    }
}

void writeBillingAndPayment(IniFile &ini, const TNFe &nfe) {
    const IniOut fat = section(ini, Fatura);
    fat.text("nFat", nfe.Cobr.Fat.nFat);
    fat.money("vOrig", nfe.Cobr.Fat.vOrig);
    fat.money("vDesc", nfe.Cobr.Fat.vDesc);
    fat.money("vLiq", nfe.Cobr.Fat.vLiq);
    int i = 0;
    for (const TDupCollectionItem &dup : nfe.Cobr.Dup) {
        // Each instalment gets its own three-digit index, counting from 1.
        const IniOut s = section(ini, Duplicata, {{++i, 3}});
        s.text("nDup", dup.nDup);
        s.date("dVenc", dup.dVenc);
        s.money("vDup", dup.vDup);
    }

    i = 0;
    for (const TpagCollectionItem &pag : nfe.pag) {
        const IniOut s = section(ini, Pag, {{++i, 3}});
        s.code("tPag", MeioPagamentoParaCodigo, pag.tPag);
        s.text("xPag", pag.xPag);
        s.money("vPag", pag.vPag);
        s.date("dPag", pag.dPag);
        s.text("CNPJPag", pag.CNPJPag);
        s.text("UFPag", pag.UFPag);
        s.code("indPag", IndicadorPagamentoParaCodigo, pag.indPag);
        s.code("tpIntegra", TipoIntegracaoPagamentoParaCodigo, pag.tpIntegra);
        s.text("CNPJ", pag.CNPJ);
        s.code("tBand", BandeiraCartaoParaCodigo, pag.tBand);
        s.text("cAut", pag.cAut);
        s.text("CNPJReceb", pag.CNPJReceb);
        s.text("idTermPag", pag.idTermPag);
        // vTroco goes only into the last payment section, once i reaches the count; with no
        // payments it is not written at all.
        if (i == nfe.pag.Count())
            s.money("vTroco", nfe.pag.vTroco);
    }

    // The intermediary section is written every time, even with empty values.
    const IniOut intermed = section(ini, InfIntermed);
    intermed.text("CNPJ", nfe.infIntermed.CNPJ);
    intermed.text("idCadIntTran", nfe.infIntermed.idCadIntTran);
}

void writeAdditionalInfo(IniFile &ini, const TInfAdic &inf) {
    const IniOut s = section(ini, DadosAdicionais);
    s.text("infAdFisco", inf.infAdFisco);
    s.text("infCpl", inf.infCpl);
    int i = 0;
    for (const TobsContCollectionItem &obs : inf.obsCont) {
        // Taxpayer observations go into sections named with InfAdicObs ("InfAdic"), not with
        // ObsCont.
        const IniOut o = section(ini, InfAdicObs, {{++i, 3}});
        o.text("xCampo", obs.xCampo);
        o.text("xTexto", obs.xTexto);
    }
    i = 0;
    for (const TobsFiscoCollectionItem &obs : inf.obsFisco) {
        // Tax-authority observations use the capitalised spelling ObsFiscoW.
        const IniOut o = section(ini, ObsFiscoW, {{++i, 3}});
        o.text("xCampo", obs.xCampo);
        o.text("xTexto", obs.xTexto);
    }
    i = 0;
    for (const TprocRefCollectionItem &proc : inf.procRef) {
        const IniOut p = section(ini, ProcRef, {{++i, 3}});
        p.text("nProc", proc.nProc);
        p.code("indProc", IndicadorProcessoParaCodigo, proc.indProc);
        p.code("tpAto", TipoAtoParaCodigo, proc.tpAto);
    }
}

void writeExportPurchaseAndCane(IniFile &ini, const TNFe &nfe) {
    // The section goes out only when either departure state is set; xLocEmbarq or xLocExporta
    // alone does not cause it to be written.
    if (const TExporta &e = nfe.exporta; !e.UFembarq.empty() || !e.UFSaidaPais.empty()) {
        const IniOut s = section(ini, ExportaW);
        // The keys of the older layout only when set: an empty UFembarq
        // would hide UFSaidaPais from a reader.
        if (!e.UFembarq.empty() || !e.xLocEmbarq.empty()) {
            s.text("UFembarq", e.UFembarq);
            s.text("xLocEmbarq", e.xLocEmbarq);
        }
        s.text("UFSaidaPais", e.UFSaidaPais);
        s.text("xLocExporta", e.xLocExporta);
        s.text("xLocDespacho", e.xLocDespacho);
    }
    // Written when any of its keys is set: the reader takes any of them.
    if (const TCompra &c = nfe.compra; !c.xNEmp.empty() || !c.xPed.empty() || !c.xCont.empty()) {
        const IniOut s = section(ini, CompraW);
        s.text("xNEmp", c.xNEmp);
        s.text("xPed", c.xPed);
        s.text("xCont", c.xCont);
    }

    const Tcana &cana = nfe.cana;
    // The sugar-cane section is written every time, even for an invoice without cane data.
    const IniOut s = section(ini, Cana);
    s.text("safra", cana.safra);
    s.text("ref", cana.ref);
    s.number("qTotMes", cana.qTotMes);
    s.number("qTotAnt", cana.qTotAnt);
    s.number("qTotGer", cana.qTotGer);
    s.money("vFor", cana.vFor);
    s.money("vTotDed", cana.vTotDed);
    s.money("vLiqFor", cana.vLiqFor);
    int i = 0;
    for (const TForDiaCollectionItem &d : cana.fordia) {
        // Daily supply entries and deductions each count from 1, with a three-digit index.
        const IniOut f = section(ini, ForDia, {{++i, 3}});
        f.integer("dia", d.dia);
        f.money("qtde", d.qtde);
    }
    i = 0;
    for (const TDeducCollectionItem &d : cana.deduc) {
        const IniOut f = section(ini, Deduc, {{++i, 3}});
        f.text("xDed", d.xDed);
        f.money("vDed", d.vDed);
    }
}

void writeClosingGroups(IniFile &ini, const TNFe &nfe) {
    // The supplement and technical-responsible sections are written every time.
    const IniOut supl = section(ini, InfNFeSupl);
    supl.text("qrCode", nfe.infNFeSupl.qrCode);
    supl.text("urlChave", nfe.infNFeSupl.urlChave);

    const IniOut resp = section(ini, InfRespTec);
    resp.text("CNPJ", nfe.infRespTec.CNPJ);
    resp.text("xContato", nfe.infRespTec.xContato);
    resp.text("email", nfe.infRespTec.email);
    resp.text("fone", nfe.infRespTec.fone);

    int i = 0;
    for (const TdefensivoCollectionItem &d : nfe.agropecuario.defensivo) {
        // Only two digits are used here, unlike the three used for most repeated groups.
        const IniOut s = section(ini, Defensivo, {{++i, 2}});
        s.text("nReceituario", d.nReceituario);
        s.text("CPFRespTec", d.CPFRespTec);
    }
    // The transit guide is skipped while tpGuia is tpgNenhum.
    if (const TguiaTransito &g = nfe.agropecuario.guiaTransito; g.tpGuia != TtpGuia::tpgNenhum) {
        const IniOut s = section(ini, GuiaTransito);
        s.text("UFGuia", g.UFGuia);
        s.code("tpGuia", TipoGuiaParaCodigo, g.tpGuia);
        s.text("serieGuia", g.serieGuia);
        s.text("nGuia", g.nGuia);
    }

    // The protocol goes out only when nProt is not empty.
    if (const TProcNFe &p = nfe.procNFe; !p.nProt.empty()) {
        const IniOut s = section(ini, ProcNFe);
        s.code("tpAmb", TipoAmbienteParaCodigo, p.tpAmb);
        s.text("verAplic", p.verAplic);
        s.text("chNFe", p.chNFe);
        s.dateTime("dhRecbto", p.dhRecbto);
        s.text("nProt", p.nProt);
        s.text("digVal", p.digVal);
        s.integer("cStat", p.cStat);
        s.text("xMotivo", p.xMotivo);
    }
}

} // namespace

void writeClosing(IniFile &ini, const TNFe &nfe) {
    // Totals come first, then authorised readers, transport, billing and payment, additional
    // information, export, purchase and cane, and last the supplement, technical and agricultural
    // groups and the protocol.
    writeTotals(ini, nfe.Total);
    int i = 0;
    // Authorised readers use a two-digit index, counting from 1.
    for (const TautXMLCollectionItem &aut : nfe.autXML)
        section(ini, AutXML, {{++i, 2}}).text("CNPJCPF", aut.CNPJCPF);
    writeTransport(ini, nfe.Transp);
    writeBillingAndPayment(ini, nfe);
    writeAdditionalInfo(ini, nfe.InfAdic);
    writeExportPurchaseAndCane(ini, nfe);
    writeClosingGroups(ini, nfe);
}

} // namespace orvo::nfeini
