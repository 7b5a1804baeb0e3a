// Item sections: product, its subgroups and the item taxes.

#include "model/codes/codes.h"
#include "serialization/ini/nfe_ini_keys.h"
#include "serialization/ini/nfe_ini_writer_groups.h"

#include <array>
#include <string>

namespace orvo::nfeini {

namespace {

// The form's written spelling of these item sections.
constexpr std::string_view RastroW = "Rastro";
// This section name is used only by writeICMSUFDest below.
constexpr std::string_view ICMSUFDESTW = "ICMSUFDEST";

// The caller has already made the section from the item number, so this function only fills in
// keys. pDevol and vIPIDevol are written here for every item, and writeItem also repeats them in a
// separate section when pDevol is above zero.
void writeProduct(const IniOut &s, const TDetCollectionItem &det) {
    const TProd &prod = det.Prod;
    s.integer("nItem", prod.nItem);
    s.text("cProd", prod.cProd);
    s.text("cEAN", prod.cEAN);
    s.text("cBarra", prod.cBarra);
    s.text("xProd", prod.xProd);
    s.text("NCM", prod.NCM);
    s.text("CEST", prod.CEST);
    s.code("indEscala", IndicadorEscalaParaCodigo, prod.indEscala);
    s.text("CNPJFab", prod.CNPJFab);
    s.text("cBenef", prod.cBenef);
    s.text("EXTIPI", prod.EXTIPI);
    s.text("CFOP", prod.CFOP);
    s.text("uCom", prod.uCom);
    s.money("qCom", prod.qCom);
    // The unit prices go through number (double) rather than money, while the quantities and
    // totals next to them are fixed-point amounts.
    s.number("vUnCom", prod.vUnCom);
    s.money("vProd", prod.vProd);
    s.text("cEANTrib", prod.cEANTrib);
    s.text("cBarraTrib", prod.cBarraTrib);
    s.text("uTrib", prod.uTrib);
    s.money("qTrib", prod.qTrib);
    s.number("vUnTrib", prod.vUnTrib);
    s.money("vFrete", prod.vFrete);
    s.money("vSeg", prod.vSeg);
    s.money("vDesc", prod.vDesc);
    s.money("vOutro", prod.vOutro);
    s.code("IndTot", IndicadorTotalParaCodigo, prod.IndTot);
    s.text("xPed", prod.xPed);
    s.text("nItemPed", prod.nItemPed);
    s.text("nFCI", prod.nFCI);
    s.text("nRECOPI", prod.nRECOPI);
    s.text("infAdProd", det.infAdProd);
    s.money("pDevol", det.pDevol);
    s.money("vIPIDevol", det.vIPIDevol);
    s.money("vTotTrib", det.Imposto.vTotTrib);
    s.money("vItem", det.vItem);
}

// j numbers the import declarations of one item from 1, and every DI section is keyed by both the
// item and j. Its additions get a third index k, which restarts for each declaration. Example: the
// second addition of the first DI of item 4 is numbered (4, 1, 2).
void writeDI(IniFile &ini, int item, const TDICollection &list) {
    int j = 0;
    for (const TDICollectionItem &di : list) {
        ++j;
        const IniOut s = section(ini, DI, {{item, 3}, {j, 3}});
        s.text("nDi", di.nDi);
        s.date("dDi", di.dDi);
        s.text("xLocDesemb", di.xLocDesemb);
        s.text("UFDesemb", di.UFDesemb);
        s.date("dDesemb", di.dDesemb);
        s.text("cExportador", di.cExportador);
        // The transport-route key is written only when the member converts to a non-empty code.
        // vAFRMM belongs only to the maritime route, so it is nested inside that test.
        if (!TipoViaTranspParaCodigo(di.tpViaTransp).empty()) {
            s.code("tpViaTransp", TipoViaTranspParaCodigo, di.tpViaTransp);
            if (di.tpViaTransp == TpcnTipoViaTransp::tvMaritima)
                s.money("vAFRMM", di.vAFRMM);
        }
        if (!TipoIntermedioParaCodigo(di.tpIntermedio).empty())
            s.code("tpIntermedio", TipoIntermedioParaCodigo, di.tpIntermedio);
        // Authorised invoices carry these on their own account too.
        if (!di.CNPJ.empty())
            s.text("CNPJ", di.CNPJ);
        if (!di.UFTerceiro.empty())
            s.text("UFTerceiro", di.UFTerceiro);
        // Addition numbering starts again for each declaration, so a reader can index additions
        // under their own DI.
        int k = 0;
        for (const TAdiCollectionItem &adi : di.adi) {
            ++k;
            const IniOut a = section(ini, LADI, {{item, 3}, {j, 3}, {k, 3}});
            a.integer("nAdicao", adi.nAdicao);
            a.integer("nSeqAdi", adi.nSeqAdi);
            a.text("cFabricante", adi.cFabricante);
            a.money("vDescDI", adi.vDescDI);
            a.text("nDraw", adi.nDraw);
        }
    }
}

// A vehicle without a chassis writes no vehicle section at all.
void writeVeiculo(IniFile &ini, int item, const TveicProd &veic) {
    if (veic.chassi.empty())
        return;
    const IniOut s = section(ini, Veiculo, {{item, 3}});
    s.code("tpOP", TipoOperacaoVeiculoParaCodigo, veic.tpOP);
    s.text("Chassi", veic.chassi);
    s.text("cCor", veic.cCor);
    s.text("xCor", veic.xCor);
    s.text("pot", veic.pot);
    s.text("Cilin", veic.Cilin);
    s.text("pesoL", veic.pesoL);
    s.text("pesoB", veic.pesoB);
    s.text("nSerie", veic.nSerie);
    s.text("tpComb", veic.tpComb);
    s.text("nMotor", veic.nMotor);
    s.text("CMT", veic.CMT);
    s.text("dist", veic.dist);
    s.integer("anoMod", veic.anoMod);
    s.integer("anoFab", veic.anoFab);
    s.text("tpPint", veic.tpPint);
    s.integer("tpVeic", veic.tpVeic);
    s.integer("espVeic", veic.espVeic);
    s.text("VIN", veic.VIN);
    s.code("condVeic", CondicaoVeiculoParaCodigo, veic.condVeic);
    s.text("cMod", veic.cMod);
    s.text("cCorDENATRAN", veic.cCorDENATRAN);
    s.integer("lota", veic.lota);
    s.integer("tpRest", veic.tpRest);
}

// Only the main fuel section depends on cProdANP. The origin list, CIDE, Encerrante and ICMSComb
// sections further down are not gated on it.
void writeComb(IniFile &ini, int item, const TComb &comb) {
    if (comb.cProdANP > 0) {
        const IniOut s = section(ini, Combustivel, {{item, 3}});
        s.integer("cProdANP", comb.cProdANP);
        s.money("pMixGN", comb.pMixGN);
        s.text("descANP", comb.descANP);
        s.money("pGLP", comb.pGLP);
        s.money("pGNn", comb.pGNn);
        s.money("pGNi", comb.pGNi);
        s.money("vPart", comb.vPart);
        s.text("CODIF", comb.CODIF);
        s.money("qTemp", comb.qTemp);
        s.text("UFCons", comb.UFcons);
        s.money("pBio", comb.pBio);
    }
    int j = 0;
    for (const TorigCombCollectionItem &orig : comb.origComb) {
        // The pre-increment inside the index list makes the origins 1-based, and their index uses
        // width 2 where most other lists use 3.
        const IniOut s = section(ini, OrigComb, {{item, 3}, {++j, 2}});
        s.code("indImport", IndicadorImportacaoParaCodigo, orig.indImport);
        s.integer("cUFOrig", orig.cUFOrig);
        s.money("pOrig", orig.pOrig);
    }

    const IniOut cide = section(ini, CIDE, {{item, 3}});
    cide.money("qBCprod", comb.CIDE.qBCProd);
    cide.money("vAliqProd", comb.CIDE.vAliqProd);
    cide.money("vCIDE", comb.CIDE.vCIDE);

    const IniOut enc = section(ini, Encerrante, {{item, 3}});
    enc.integer("nBico", comb.encerrante.nBico);
    enc.integer("nBomba", comb.encerrante.nBomba);
    enc.integer("nTanque", comb.encerrante.nTanque);
    enc.money("vEncIni", comb.encerrante.vEncIni);
    enc.money("vEncFin", comb.encerrante.vEncFin);

    const IniOut icms = section(ini, ICMSComb, {{item, 3}});
    icms.money("vBCICMS", comb.ICMS.vBCICMS);
    icms.money("vICMS", comb.ICMS.vICMS);
    icms.money("vBCICMSST", comb.ICMS.vBCICMSST);
    icms.money("vICMSST", comb.ICMS.vICMSST);

    // ICMSInter and ICMSCons are written only when their base is above a default-constructed
    // Currency.
    if (comb.ICMSInter.vBCICMSSTDest > Currency()) {
        const IniOut s = section(ini, ICMSInter, {{item, 3}});
        s.money("vBCICMSSTDest", comb.ICMSInter.vBCICMSSTDest);
        s.money("vICMSSTDest", comb.ICMSInter.vICMSSTDest);
    }
    if (comb.ICMSCons.vBCICMSSTCons > Currency()) {
        const IniOut s = section(ini, ICMSCons, {{item, 3}});
        s.money("vBCICMSSTCons", comb.ICMSCons.vBCICMSSTCons);
        s.money("vICMSSTCons", comb.ICMSCons.vICMSSTCons);
        s.text("UFCons", comb.ICMSCons.UFcons);
    }
}

// The code text that reads back as this CST. The shared, other-state and
// repass members are written by the XML writer as the plain CST of their
// group; in this form they keep their own texts ("10part", "91", "41rep"),
// so that an item taxed under them is read back as such.
std::string cstIcmsText(TpcnCSTIcms cst) {
    // The candidates are tried in order, and the first one whose decoding gives back this same CST
    // is returned. The left side of && runs first, so ok already holds that call's result when it
    // is tested. Example: if the plain code decodes to a different member but plain + "part"
    // decodes to this one, the "part" text is written. When no candidate maps back, the plain code
    // is used.
    const std::string plain = CSTICMSParaCodigo(cst);
    for (const std::string &candidate : {plain, plain + "part", plain + "rep", std::string("91")}) {
        bool ok = false;
        if (CodigoParaCSTICMS(ok, candidate) == cst && ok)
            return candidate;
    }
    return plain;
}

void writeICMS(IniFile &ini, int item, const TICMS &icms) {
    const IniOut s = section(ini, ICMS, {{item, 3}});
    s.code("orig", OrigemMercadoriaParaCodigo, icms.orig);
    s.text("CST", cstIcmsText(icms.CST));
    s.code("CSOSN", CSOSNParaCodigo, icms.CSOSN);
    s.code("modBC", DeterminacaoBaseICMSParaCodigo, icms.modBC);
    s.code("modBCST", DeterminacaoBaseICMSSTParaCodigo, icms.modBCST);
    s.code("motDesICMS", MotivoDesoneracaoICMSParaCodigo, icms.motDesICMS);
    s.code("motDesICMSST", MotivoDesoneracaoICMSParaCodigo, icms.motDesICMSST);
    s.code("motRedAdRem", MotivoReducaoAdRemParaCodigo, icms.motRedAdRem);
    s.code("indDeduzDeson", IndicadorExParaCodigo, icms.indDeduzDeson);
    s.text("cBenefRBC", icms.cBenefRBC);
    s.text("UFST", icms.UFST);
    // The keys are built once, as a static constexpr array. Entry i of keys is paired with entry i
    // of kIcmsMoney, whose pointer-to-member names the field the amount is read from.
    static constexpr auto keys = preparedKeys(kIcmsMoney);
    for (std::size_t i = 0; i < keys.size(); ++i)
        s.money(keys[i], icms.*kIcmsMoney[i].field);
}

// ICMSUFDEST has no condition, so it is written for every item.
void writeICMSUFDest(IniFile &ini, int item, const TICMSUFDest &d) {
    const IniOut s = section(ini, ICMSUFDESTW, {{item, 3}});
    s.money("vBCUFDest", d.vBCUFDest);
    s.money("vBCFCPUFDest", d.vBCFCPUFDest);
    s.money("pICMSUFDest", d.pICMSUFDest);
    s.money("pICMSInter", d.pICMSInter);
    s.money("pICMSInterPart", d.pICMSInterPart);
    s.money("vICMSUFDest", d.vICMSUFDest);
    s.money("vICMSUFRemet", d.vICMSUFRemet);
    s.money("pFCPUFDest", d.pFCPUFDest);
    s.money("vFCPUFDest", d.vFCPUFDest);
}

// The IPI group is written only when an enquadramento code (cEnq) is present.
void writeIPI(IniFile &ini, int item, const TIPI &ipi) {
    if (ipi.cEnq.empty())
        return;
    const IniOut s = section(ini, IPI, {{item, 3}});
    s.code("CST", CSTIPIParaCodigo, ipi.CST);
    s.text("cEnq", ipi.cEnq);
    s.text("clEnq", ipi.clEnq);
    s.text("CNPJProd", ipi.CNPJProd);
    s.text("cSelo", ipi.cSelo);
    s.integer("qSelo", ipi.qSelo);
    s.money("vBC", ipi.vBC);
    s.money("qUnid", ipi.qUnid);
    s.money("vUnid", ipi.vUnid);
    s.money("pIPI", ipi.pIPI);
    s.money("vIPI", ipi.vIPI);
}

// Which values of PIS and COFINS go with the CST: the rate form for 01 and
// 02, the quantity form for 03, none for the exempt 04 to 09, and every value
// for the others (49 to 99), whose values the layout allows in either form.
enum class PisCofinsForma { Nenhum, Aliquota, Quantidade, Todos };

PisCofinsForma formaPisCofins(const std::string &cst) {
    if (cst == "01" || cst == "02")
        return PisCofinsForma::Aliquota;
    if (cst == "03")
        return PisCofinsForma::Quantidade;
    if (cst >= "04" && cst <= "09")
        return PisCofinsForma::Nenhum;
    return PisCofinsForma::Todos;
}

// PIS (TPIS) and COFINS (TCOFINS), `rate` and `value` naming the keys and
// fields of the tax.
template <typename Tax>
void writePisCofins(const IniOut &s, const std::string &cst, const Tax &tax,
                    const IniOut::Key &rateKey, Currency rate, const IniOut::Key &valueKey,
                    Currency value) {
    // The CST is written for every form, so even an exempt code leaves a section holding only its
    // CST.
    s.text("CST", cst);
    switch (formaPisCofins(cst)) {
    case PisCofinsForma::Nenhum:
        break;
    case PisCofinsForma::Aliquota:
        s.money("vBC", tax.vBC);
        s.money(rateKey, rate);
        s.money(valueKey, value);
        break;
    case PisCofinsForma::Quantidade:
        s.money("qBCProd", tax.qBCProd);
        s.money("vAliqProd", tax.vAliqProd);
        s.money(valueKey, value);
        break;
    case PisCofinsForma::Todos:
        s.money("vBC", tax.vBC);
        s.money(rateKey, rate);
        s.money("qBCProd", tax.qBCProd);
        s.money("vAliqProd", tax.vAliqProd);
        s.money(valueKey, value);
        break;
    }
}

void writeSubstitutionTaxes(IniFile &ini, int item, const TImposto &imposto) {
    // The CST is converted to its code once, and that code text serves both as the written key and
    // as the selector of the form. The section is a temporary that lives only for the length of
    // the call.
    writePisCofins(section(ini, PIS, {{item, 3}}), CSTPISParaCodigo(imposto.PIS.CST), imposto.PIS,
                   "pPIS", imposto.PIS.pPIS, "vPIS", imposto.PIS.vPIS);
    // The PIS substitution section is written only when its base is positive. Its base and rate
    // keys are spelled vBc and pPis, as they are read here.
    if (const TPISST &st = imposto.PISST; st.vBc > Currency()) {
        const IniOut s = section(ini, PISST, {{item, 3}});
        s.money("vBc", st.vBc);
        s.money("pPis", st.pPis);
        s.money("qBCProd", st.qBCProd);
        s.money("vAliqProd", st.vAliqProd);
        s.money("vPIS", st.vPIS);
        s.code("indSomaPISST", IndicadorSomaPISSTParaCodigo, st.indSomaPISST);
    }
    writePisCofins(section(ini, COFINS, {{item, 3}}), CSTCOFINSParaCodigo(imposto.COFINS.CST),
                   imposto.COFINS, "pCOFINS", imposto.COFINS.pCOFINS, "vCOFINS",
                   imposto.COFINS.vCOFINS);
    // Like PISST, the COFINS substitution section depends only on a positive base.
    if (const TCOFINSST &st = imposto.COFINSST; st.vBC > Currency()) {
        const IniOut s = section(ini, COFINSST, {{item, 3}});
        s.money("vBC", st.vBC);
        s.money("pCOFINS", st.pCOFINS);
        s.money("qBCProd", st.qBCProd);
        s.money("vAliqProd", st.vAliqProd);
        s.money("vCOFINS", st.vCOFINS);
        s.code("indSomaCOFINSST", IndicadorSomaCOFINSSTParaCodigo, st.indSomaCOFINSST);
    }
}

void writeISSQN(IniFile &ini, int item, const TISSQN &iss) {
    // Written as a negated comparison, so any base not above a default Currency skips the service
    // tax.
    if (!(iss.vBC > Currency()))
        return;
    const IniOut s = section(ini, ISSQN, {{item, 3}});
    s.money("vBC", iss.vBC);
    s.money("vAliq", iss.vAliq);
    s.money("vISSQN", iss.vISSQN);
    s.integer("cMunFG", iss.cMunFG);
    s.text("cListServ", iss.cListServ);
    s.code("cSitTrib", SituacaoTributariaISSQNParaCodigo, iss.cSitTrib);
    s.money("vDeducao", iss.vDeducao);
    s.money("vOutro", iss.vOutro);
    s.money("vDescIncond", iss.vDescIncond);
    s.money("vDescCond", iss.vDescCond);
    s.money("vISSRet", iss.vISSRet);
    s.code("indISS", IndicadorISSParaCodigo, iss.indISS);
    s.text("cServico", iss.cServico);
    s.integer("cMun", iss.cMun);
    s.integer("cPais", iss.cPais);
    s.text("nProcesso", iss.nProcesso);
    s.code("indIncentivo", IndicadorIncentivoParaCodigo, iss.indIncentivo);
}

void writeIS(IniFile &ini, int item, const TgIS &is) {
    // The selective tax is written only when its base is above zero.
    if (!(is.vBCIS > 0))
        return;
    const IniOut s = section(ini, IS, {{item, 3}});
    s.code("CSTIS", CSTISParaCodigo, is.CSTIS);
    s.code("cClassTribIS", ClassTribISParaCodigo, is.cClassTribIS);
    s.number("vBCIS", is.vBCIS);
    s.number("pIS", is.pIS);
    s.number("pISEspec", is.pISEspec);
    s.text("uTrib", is.uTrib);
    s.number("qTrib", is.qTrib);
    s.number("vIS", is.vIS);
}

// This is the tail shared by the UF, municipal and CBS groups: deferral, tax return and rate
// reduction. Part only needs the members gDif, gDevTrib and gRed.
template <typename Part> void writeIbsCbsPart(const IniOut &s, const Part &part) {
    s.number("pDif", part.gDif.pDif);
    s.number("vDif", part.gDif.vDif);
    s.number("vDevTrib", part.gDevTrib.vDevTrib);
    s.number("pRedAliq", part.gRed.pRedAliq);
    s.number("pAliqEfet", part.gRed.pAliqEfet);
}

void writeCredPres(const IniOut &s, const TgIBSCBSCredPres &cred) {
    s.code("cCredPres", CredPresParaCodigo, cred.cCredPres);
    s.number("pCredPres", cred.pCredPres);
    // Exactly one of the two credit values is written. The suspended-condition value is used
    // whenever vCredPres is not above zero.
    if (cred.vCredPres > 0)
        s.number("vCredPres", cred.vCredPres);
    else
        s.number("vCredPresCondSus", cred.vCredPresCondSus);
}

void writeIBSCBS(IniFile &ini, int item, const TIBSCBS &t) {
    const TgIBSCBS &g = t.gIBSCBS;
    // The whole IBS/CBS block, including its CST, is left out unless a base, an ad-rem rate or a
    // transferred credit is positive.
    if (!(g.vBC > 0 || t.gIBSCBSMono.adRemIBS > 0 || t.gTransfCred.vIBS > 0 ||
          t.gTransfCred.vCBS > 0))
        return;
    // Each call to sec makes a new IniOut, so sec(GIBSCBS).number writes into a temporary, and
    // that section holds only vBC.
    const auto sec = [&](std::string_view name) { return section(ini, name, {{item, 3}}); };
    const IniOut s = sec(IBSCBS);
    s.code("CST", CSTIBSCBSParaCodigo, t.CST);
    s.code("cClassTrib", ClassTribParaCodigo, t.cClassTrib);
    // These branches exclude one another, and the full group takes priority over the single-phase
    // group. Transferred credit is written only under CST 800, so positive transfer values under
    // any other CST leave only the CST and cClassTrib keys.
    if (g.vBC > 0) {
        sec(GIBSCBS).number("vBC", g.vBC);
        const IniOut uf = sec(GIBSUF);
        uf.number("pIBSUF", g.gIBSUF.pIBSUF);
        uf.number("vIBSUF", g.gIBSUF.vIBSUF);
        writeIbsCbsPart(uf, g.gIBSUF);
        const IniOut mun = sec(GIBSMun);
        mun.number("pIBSMun", g.gIBSMun.pIBSMun);
        mun.number("vIBSMun", g.gIBSMun.vIBSMun);
        writeIbsCbsPart(mun, g.gIBSMun);
        const IniOut cbs = sec(GCBS);
        cbs.number("pCBS", g.gCBS.pCBS);
        cbs.number("vCBS", g.gCBS.vCBS);
        writeIbsCbsPart(cbs, g.gCBS);
        // The regular-taxation group depends on the UF effective rate alone, even though the group
        // writes all three rates.
        if (const TgTribRegular &r = g.gTribRegular; r.pAliqEfetRegIBSUF > 0) {
            const IniOut reg = sec(GTribRegular);
            reg.code("CSTReg", CSTIBSCBSParaCodigo, r.CSTReg);
            reg.code("cClassTribReg", ClassTribParaCodigo, r.cClassTribReg);
            reg.number("pAliqEfetRegIBSUF", r.pAliqEfetRegIBSUF);
            reg.number("vTribRegIBSUF", r.vTribRegIBSUF);
            reg.number("pAliqEfetRegIBSMun", r.pAliqEfetRegIBSMun);
            reg.number("vTribRegIBSMun", r.vTribRegIBSMun);
            reg.number("pAliqEfetRegCBS", r.pAliqEfetRegCBS);
            reg.number("vTribRegCBS", r.vTribRegCBS);
        }
        // The IBS and CBS presumed credits are tested on their own rates, so either one can appear
        // without the other.
        if (g.gIBSCredPres.pCredPres > 0)
            writeCredPres(sec(GIBSCredPres), g.gIBSCredPres);
        if (g.gCBSCredPres.pCredPres > 0)
            writeCredPres(sec(GCBSCredPres), g.gCBSCredPres);
    } else if (t.gIBSCBSMono.adRemIBS > 0) {
        const IniOut mono = sec(GIBSCBSMono);
        // The same pairing as for ICMS: key i is written from the field named by kMonoKeys[i].
        static constexpr auto keys = preparedKeys(kMonoKeys);
        for (std::size_t i = 0; i < keys.size(); ++i)
            mono.number(keys[i], t.gIBSCBSMono.*kMonoKeys[i].field);
    } else if (t.CST == TCSTIBSCBS::cst800) {
        const IniOut transf = sec(GTransfCred);
        transf.number("vIBS", t.gTransfCred.vIBS);
        transf.number("vCBS", t.gTransfCred.vCBS);
    }
}

// i is the 1-based item number, and every subsection of this item uses it as its first index.
// versao selects the medicine keys further down.
void writeItem(IniFile &ini, int i, const TDetCollectionItem &det, double versao) {
    const TProd &prod = det.Prod;
    writeProduct(section(ini, Produto, {{i, 3}}), det);

    // j is reset before each list, so every sub-list of the item counts from 1 again.
    int j = 0;
    for (const TNVECollectionItem &nve : prod.NVE)
        section(ini, NVE, {{i, 3}, {++j, 3}}).text("NVE", nve.NVE);

    j = 0;
    for (const TRastroCollectionItem &r : prod.rastro) {
        const IniOut s = section(ini, RastroW, {{i, 3}, {++j, 3}});
        s.text("nLote", r.nLote);
        s.money("qLote", r.qLote);
        s.dateTime("dFab", r.dFab);
        s.dateTime("dVal", r.dVal);
        s.text("cAgreg", r.cAgreg);
    }

    writeDI(ini, i, prod.DI);

    j = 0;
    for (const TdetExportCollectionItem &e : prod.detExport) {
        const IniOut s = section(ini, DetExport, {{i, 3}, {++j, 3}});
        s.text("nDraw", e.nDraw);
        s.text("nRe", e.nRE);
        s.text("chNFe", e.chNFe);
        s.money("qExport", e.qExport);
    }

    if (det.pDevol > Currency()) {
        const IniOut s = section(ini, ImpostoDevol, {{i, 3}});
        s.money("pDevol", det.pDevol);
        s.money("vIPIDevol", det.vIPIDevol);
    }

    writeVeiculo(ini, i, prod.veicProd);

    j = 0;
    for (const TMedCollectionItem &med : prod.med) {
        const IniOut s = section(ini, Medicamento, {{i, 3}, {++j, 3}});
        // From version 4 on, a medicine carries ANVISA data. Before that it carries the lot
        // fields. vPMC is written under both.
        if (versao >= 4) {
            s.text("cProdANVISA", med.cProdANVISA);
            s.text("xMotivoIsencao", med.xMotivoIsencao);
        } else {
            s.text("nLote", med.nLote);
            s.money("qLote", med.qLote);
            s.date("dFab", med.dFab);
            s.date("dVal", med.dVal);
        }
        s.money("vPMC", med.vPMC);
    }

    j = 0;
    for (const TArmaCollectionItem &arma : prod.arma) {
        const IniOut s = section(ini, Arma, {{i, 3}, {++j, 3}});
        s.code("tpArma", TipoArmaParaCodigo, arma.tpArma);
        s.text("nSerie", arma.nSerie);
        s.text("nCano", arma.nCano);
        s.text("descr", arma.descr);
    }

    writeComb(ini, i, prod.comb);

    j = 0;
    for (const TCredPresumidoCollectionItem &cred : prod.CredPresumido) {
        // The presumed-credit list uses an index width of 1, unlike the other item lists.
        const IniOut s = section(ini, GCred, {{i, 3}, {++j, 1}});
        s.text("cCredPresumido", cred.cCredPresumido);
        s.number("pCredPresumido", cred.pCredPresumido);
        s.number("vCredPresumido", cred.vCredPresumido);
    }

    const TImposto &imposto = det.Imposto;
    writeICMS(ini, i, imposto.ICMS);
    writeICMSUFDest(ini, i, imposto.ICMSUFDest);
    writeIPI(ini, i, imposto.IPI);
    // The import tax is written only when its base is positive.
    if (const TII &ii = imposto.II; ii.vBc > Currency()) {
        const IniOut s = section(ini, II, {{i, 3}});
        s.money("vBc", ii.vBc);
        s.money("vDespAdu", ii.vDespAdu);
        s.money("vII", ii.vII);
        s.money("vIOF", ii.vIOF);
    }
    writeSubstitutionTaxes(ini, i, imposto);
    writeISSQN(ini, i, imposto.ISSQN);
    writeIS(ini, i, imposto.ISel);
    writeIBSCBS(ini, i, imposto.IBSCBS);

    // Each observation is written only when it has text, and an xCampo without text is dropped
    // with it.
    if (!det.obsCont.xTexto.empty()) {
        const IniOut s = section(ini, ObsContItem, {{i, 3}});
        s.text("xCampo", det.obsCont.xCampo);
        s.text("xTexto", det.obsCont.xTexto);
    }
    if (!det.obsFisco.xTexto.empty()) {
        const IniOut s = section(ini, ObsFiscoItem, {{i, 3}});
        s.text("xCampo", det.obsFisco.xCampo);
        s.text("xTexto", det.obsFisco.xTexto);
    }
    // The referenced-document section has no condition, so it is written for every item.
    const IniOut ref = section(ini, DFeReferenciado, {{i, 3}});
    ref.text("chaveAcesso", det.DFeReferenciado.chaveAcesso);
    ref.integer("nItem", det.DFeReferenciado.nItem);
}

} // namespace

// The pre-increment numbers items from 1 in collection order. The version is handed down so that
// each item picks its medicine keys.
void writeItems(IniFile &ini, const TNFe &nfe) {
    int i = 0;
    for (const TDetCollectionItem &det : nfe.Det)
        writeItem(ini, ++i, det, nfe.infNFe.Versao);
}

} // namespace orvo::nfeini
