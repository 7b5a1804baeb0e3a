// The groups after the items: totals, transport, billing, payment,
// intermediary, additional information, export, purchase, sugar cane,
// technical responsible, the signature values, the NFC-e supplement, the
// agricultural group and the authorisation protocol.

#include "model/codes/codes.h"
#include "platform/util/strings.h"
#include "serialization/reader/nfe_reader_campos.h"
#include "serialization/writer/valor_campo.h"

#include <string>

namespace orvo::nfereader {

namespace {

// An integer converted strictly: an empty or non-numeric text raises
// EConvertError.
int inteiroEstrito(const std::string &texto) {
    return ValorCampo(texto).AsInteger();
}

// Reads the totals only when a level-1 "total" group is found. Each subgroup fills its part of
// `total` only when its tag is present, so the fields of a missing subgroup keep whatever they
// held before.
void lerTotal(Campos &c, TTotal &total, double versao) {
    if (!c.grupo(1, "total"))
        return;
    // The totals are taken as written; nothing is summed from the items.
    if (c.grupo(2, "ICMSTot")) {
        TICMSTot &t = total.ICMSTot;
        t.vBC = c.moeda("vBC");
        t.vICMS = c.moeda("vICMS");
        t.vICMSDeson = c.moeda("vICMSDeson");
        t.vFCPUFDest = c.moeda("vFCPUFDest");
        t.vICMSUFDest = c.moeda("vICMSUFDest");
        t.vICMSUFRemet = c.moeda("vICMSUFRemet");
        t.vFCP = c.moeda("vFCP");
        t.vBCST = c.moeda("vBCST");
        t.vST = c.moeda("vST");
        t.vFCPST = c.moeda("vFCPST");
        t.vFCPSTRet = c.moeda("vFCPSTRet");
        t.qBCMono = c.moeda("qBCMono");
        t.vICMSMono = c.moeda("vICMSMono");
        t.qBCMonoReten = c.moeda("qBCMonoReten");
        t.vICMSMonoReten = c.moeda("vICMSMonoReten");
        t.qBCMonoRet = c.moeda("qBCMonoRet");
        t.vICMSMonoRet = c.moeda("vICMSMonoRet");
        t.vProd = c.moeda("vProd");
        t.vFrete = c.moeda("vFrete");
        t.vSeg = c.moeda("vSeg");
        t.vDesc = c.moeda("vDesc");
        t.vII = c.moeda("vII");
        t.vIPI = c.moeda("vIPI");
        t.vIPIDevol = c.moeda("vIPIDevol");
        t.vPIS = c.moeda("vPIS");
        t.vCOFINS = c.moeda("vCOFINS");
        t.vOutro = c.moeda("vOutro");
        t.vNF = c.moeda("vNF");
        t.vTotTrib = c.moeda("vTotTrib");
    }
    if (c.grupo(2, "ISSQNtot")) {
        TISSQNtot &t = total.ISSQNtot;
        t.vServ = c.moeda("vServ");
        t.vBC = c.moeda("vBC");
        t.vISS = c.moeda("vISS");
        t.vPIS = c.moeda("vPIS");
        t.vCOFINS = c.moeda("vCOFINS");
        // From version 3 on, the competence date, deductions, other values, discounts, withheld
        // ISS and the regime code are also read. Earlier versions leave these fields untouched.
        if (versao >= 3) {
            t.dCompet = c.data("dCompet");
            t.vDeducao = c.moeda("vDeducao");
            t.vOutro = c.moeda("vOutro");
            t.vDescIncond = c.moeda("vDescIncond");
            t.vDescCond = c.moeda("vDescCond");
            t.vISSRet = c.moeda("vISSRet");
            // The regime starts as RTISSNenhum and is converted only from a non-empty cRegTrib
            // text, so an absent tag always gives RTISSNenhum.
            t.cRegTrib = TpcnRegTribISSQN::RTISSNenhum;
            const std::string regime = c.texto("cRegTrib");
            if (!regime.empty()) {
                bool ok = false;
                t.cRegTrib = CodigoParaRegimeTributarioISSQN(ok, regime);
            }
        }
    }
    if (c.grupo(2, "retTrib")) {
        TretTrib &t = total.retTrib;
        t.vRetPIS = c.moeda("vRetPIS");
        t.vRetCOFINS = c.moeda("vRetCOFINS");
        t.vRetCSLL = c.moeda("vRetCSLL");
        t.vBCIRRF = c.moeda("vBCIRRF");
        t.vIRRF = c.moeda("vIRRF");
        t.vBCRetPrev = c.moeda("vBCRetPrev");
        t.vRetPrev = c.moeda("vRetPrev");
    }
}

// Reads the transport group when a level-1 "transp" is found. The carrier, withholding and vehicle
// subgroups are filled only when present, while the trailer and volume lists are rebuilt from
// scratch.
void lerTransp(Campos &c, TTransp &transp) {
    if (!c.grupo(1, "transp"))
        return;
    transp.modFrete = c.codigo(CodigoParaModalidadeFrete, "modFrete");
    transp.vagao = c.texto("vagao");
    transp.balsa = c.texto("balsa");

    if (c.grupo(2, "transporta")) {
        TTransporta &t = transp.Transporta;
        t.CNPJCPF = c.cnpjcpf();
        t.xNome = c.texto("xNome");
        t.IE = c.texto("IE");
        t.xEnder = c.texto("xEnder");
        t.xMun = c.texto("xMun");
        t.UF = c.texto("UF");
    }
    if (c.grupo(2, "retTransp")) {
        TretTransp &r = transp.retTransp;
        r.vServ = c.moeda("vServ");
        r.vBCRet = c.moeda("vBCRet");
        r.pICMSRet = c.moeda("pICMSRet");
        r.vICMSRet = c.moeda("vICMSRet");
        r.CFOP = c.bruto("CFOP");
        // The municipality code goes through the strict conversion. An empty or non-numeric cMunFG
        // stops the reading with EConvertError instead of giving zero.
        r.cMunFG = inteiroEstrito(c.texto("cMunFG"));
    }
    if (c.grupo(2, "veicTransp")) {
        transp.veicTransp.placa = c.texto("placa");
        transp.veicTransp.UF = c.texto("UF");
        transp.veicTransp.RNTC = c.texto("RNTC");
    }
    // Cleared before the loop so a second read does not append to earlier entries. The loop takes
    // occurrences 1, 2, … until `grupo` finds none.
    transp.Reboque.Clear();
    for (int i = 1; c.grupo(2, "reboque", i); ++i) {
        TReboqueCollectionItem &r = transp.Reboque.New();
        r.placa = c.texto("placa");
        r.UF = c.texto("UF");
        r.RNTC = c.texto("RNTC");
    }
    transp.Vol.Clear();
    for (int i = 1; c.grupo(2, "vol", i); ++i) {
        TVolCollectionItem &v = transp.Vol.New();
        v.qVol = c.inteiro("qVol");
        v.esp = c.texto("esp");
        v.marca = c.texto("marca");
        v.nVol = c.texto("nVol");
        v.pesoL = c.moeda("pesoL");
        v.pesoB = c.moeda("pesoB");
        // The seals are nested one level deeper, inside the current volume, and are rebuilt for
        // each volume.
        v.Lacres.Clear();
        for (int j = 1; c.grupo(3, "lacres", j); ++j)
            v.Lacres.New().nLacre = c.texto("nLacre");
    }
}

// The invoice ("fat") and the duplicates ("dup") are looked up at level 1, the same level as
// "cobr" itself. The duplicate list is cleared and rebuilt only when "cobr" exists.
void lerCobr(Campos &c, TCobr &cobr) {
    if (!c.grupo(1, "cobr"))
        return;
    if (c.grupo(1, "fat")) {
        cobr.Fat.nFat = c.texto("nFat");
        cobr.Fat.vOrig = c.moeda("vOrig");
        cobr.Fat.vDesc = c.moeda("vDesc");
        cobr.Fat.vLiq = c.moeda("vLiq");
    }
    cobr.Dup.Clear();
    for (int i = 1; c.grupo(1, "dup", i); ++i) {
        TDupCollectionItem &d = cobr.Dup.New();
        d.nDup = c.texto("nDup");
        d.dVenc = c.data("dVenc");
        d.vDup = c.moeda("vDup");
    }
}

// Payments exist from version 3. Below that, the function returns before clearing, so the
// collection keeps its previous content. Version 3 repeats "pag" itself as the item. From version
// 4, vTroco is read once from the "pag" group and the items are the repeated "detPag" groups.
void lerPag(Campos &c, TpagCollection &pag, double versao) {
    if (versao < 3)
        return;
    pag.Clear();
    std::string_view itemTag = "pag";
    if (versao >= 4) {
        if (c.grupo(1, "pag"))
            pag.vTroco = c.moeda("vTroco");
        itemTag = "detPag";
    }
    for (int i = 1; c.grupo(1, itemTag, i); ++i) {
        TpagCollectionItem &p = pag.New();
        p.indPag = c.codigo(CodigoParaIndicadorPagamento, "indPag");
        p.tPag = c.codigo(CodigoParaMeioPagamento, "tPag");
        p.xPag = c.texto("xPag");
        p.vPag = c.moeda("vPag");
        p.dPag = c.data("dPag");
        p.CNPJPag = c.texto("CNPJPag");
        p.UFPag = c.texto("UFPag");
        // Card data is read from a "card" subgroup inside the current payment item. Without it,
        // the card fields of the new item stay as `New()` made them.
        if (c.grupo(2, "card")) {
            p.tpIntegra = c.codigo(CodigoParaTipoIntegracaoPagamento, "tpIntegra");
            p.CNPJ = c.texto("CNPJ");
            p.tBand = c.codigo(CodigoParaBandeiraCartao, "tBand");
            p.cAut = c.texto("cAut");
            p.CNPJReceb = c.texto("CNPJReceb");
            p.idTermPag = c.texto("idTermPag");
        }
    }
}

// Reads the additional information when "infAdic" exists. Each observation takes its field name
// from the xCampo attribute and its content from xTexto. All three lists are cleared first.
void lerInfAdic(Campos &c, TInfAdic &inf) {
    if (!c.grupo(1, "infAdic"))
        return;
    inf.infAdFisco = c.texto("infAdFisco");
    inf.infCpl = c.texto("infCpl");
    inf.obsCont.Clear();
    for (int i = 1; c.grupo(2, "obsCont", i); ++i) {
        TobsContCollectionItem &o = inf.obsCont.New();
        o.xCampo = c.atributo("xCampo");
        o.xTexto = c.texto("xTexto");
    }
    inf.obsFisco.Clear();
    for (int i = 1; c.grupo(2, "obsFisco", i); ++i) {
        TobsFiscoCollectionItem &o = inf.obsFisco.New();
        o.xCampo = c.atributo("xCampo");
        o.xTexto = c.texto("xTexto");
    }
    inf.procRef.Clear();
    for (int i = 1; c.grupo(2, "procRef", i); ++i) {
        TprocRefCollectionItem &p = inf.procRef.New();
        p.nProc = c.texto("nProc");
        p.indProc = c.codigo(CodigoParaIndicadorProcesso, "indProc");
        p.tpAto = c.codigo(CodigoParaTipoAto, "tpAto");
    }
}

void lerCana(Campos &c, Tcana &cana) {
    if (!c.grupo(1, "cana"))
        return;
    cana.safra = c.texto("safra");
    cana.ref = c.texto("ref");
    // The quantities are read as decimals, while the money values use `moeda`.
    cana.qTotMes = c.decimal("qTotMes");
    cana.qTotAnt = c.decimal("qTotAnt");
    cana.qTotGer = c.decimal("qTotGer");
    cana.vFor = c.moeda("vFor");
    cana.vTotDed = c.moeda("vTotDed");
    cana.vLiqFor = c.moeda("vLiqFor");
    cana.fordia.Clear();
    for (int i = 1; c.grupo(2, "forDia", i); ++i) {
        TForDiaCollectionItem &f = cana.fordia.New();
        // The day is an attribute of each "forDia" element, converted strictly. An empty or
        // non-numeric day raises EConvertError.
        f.dia = inteiroEstrito(c.atributo("dia"));
        f.qtde = c.moeda("qtde");
    }
    cana.deduc.Clear();
    for (int i = 1; c.grupo(2, "deduc", i); ++i) {
        TDeducCollectionItem &d = cana.deduc.New();
        d.xDed = c.texto("xDed");
        d.vDed = c.moeda("vDed");
    }
}

// The transit guide and the pesticide list are alternatives. When "guiaTransito" is found, the
// function returns before "defensivo" is cleared or read, so that list keeps its earlier entries.
void lerAgropecuario(Campos &c, Tagropecuario &agro) {
    if (!c.grupo(1, "agropecuario"))
        return;
    if (c.grupo(2, "guiaTransito")) {
        TguiaTransito &g = agro.guiaTransito;
        g.UFGuia = c.texto("UFGuia");
        // The guide type is converted from the text alone, without the `c.codigo` helper used
        // elsewhere.
        g.tpGuia = CodigoParaTipoGuia(c.texto("tpGuia"));
        g.serieGuia = c.texto("serieGuia");
        g.nGuia = c.inteiroTexto("nGuia");
        return;
    }
    agro.defensivo.Clear();
    for (int i = 1; c.grupo(2, "defensivo", i); ++i) {
        TdefensivoCollectionItem &d = agro.defensivo.New();
        d.nReceituario = c.texto("nReceituario");
        d.CPFRespTec = c.texto("CPFRespTec");
    }
}

} // namespace

// Reads every group that follows the items, in this order. The version taken from infNFe.Versao is
// passed only to the totals and payment readers, which have version-dependent layouts.
void lerFechamento(Campos &c, TNFe &nfe) {
    const double versao = nfe.infNFe.Versao;
    lerTotal(c, nfe.Total, versao);
    lerTransp(c, nfe.Transp);
    lerCobr(c, nfe.Cobr);
    lerPag(c, nfe.pag, versao);

    if (c.grupo(1, "infIntermed")) {
        nfe.infIntermed.CNPJ = c.texto("CNPJ");
        nfe.infIntermed.idCadIntTran = c.texto("idCadIntTran");
    }

    lerInfAdic(c, nfe.InfAdic);

    // The tags of both export layouts are read, whatever the version.
    if (c.grupo(1, "exporta")) {
        nfe.exporta.UFembarq = c.texto("UFEmbarq");
        nfe.exporta.xLocEmbarq = c.texto("xLocEmbarq");
        nfe.exporta.UFSaidaPais = c.texto("UFSaidaPais");
        nfe.exporta.xLocExporta = c.texto("xLocExporta");
        nfe.exporta.xLocDespacho = c.texto("xLocDespacho");
    }
    if (c.grupo(1, "compra")) {
        nfe.compra.xNEmp = c.texto("xNEmp");
        nfe.compra.xPed = c.texto("xPed");
        nfe.compra.xCont = c.texto("xCont");
    }

    lerCana(c, nfe.cana);

    if (c.grupo(1, "infRespTec")) {
        TinfRespTec &r = nfe.infRespTec;
        r.CNPJ = c.texto("CNPJ");
        r.xContato = c.texto("xContato");
        r.email = c.texto("email");
        r.fone = c.texto("fone");
        // idCSRT is read as an integer, while every other field of the technical responsible is
        // kept as text.
        r.idCSRT = c.inteiro("idCSRT");
        r.hashCSRT = c.texto("hashCSRT");
    }

    lerAgropecuario(c, nfe.agropecuario);
}

// The first of each in its part: the invoice's own signature.
void lerAssinatura(Campos &c, TSignature &sig) {
    c.grupoTodo();
    // The name passed includes "Reference URI=", so the value comes from the URI attribute of the
    // Reference element.
    sig.URI = c.atributo("Reference URI=");
    sig.DigestValue = c.texto("DigestValue");
    sig.SignatureValue = c.texto("SignatureValue");
    sig.X509Certificate = c.texto("X509Certificate");
}

void lerSupl(Campos &c, TinfNFeSupl &supl) {
    if (!c.grupo(1, "infNFeSupl"))
        return;
    // Only the first "<![CDATA[" and the first "]]>" are removed, 9 and 3 being their lengths. For
    // example, "<![CDATA[abc]]>" becomes "abc".
    std::string qrCode = c.texto("qrCode");
    if (const std::size_t p = qrCode.find("<![CDATA["); p != std::string::npos)
        qrCode.erase(p, 9);
    if (const std::size_t p = qrCode.find("]]>"); p != std::string::npos)
        qrCode.erase(p, 3);
    supl.qrCode = qrCode;
    supl.urlChave = c.texto("urlChave");
}

void lerProtocolo(Campos &c, TProcNFe &p) {
    if (!c.grupo(1, "protNFe"))
        return;
    // The protocol fields are read only when "protNFe" exists. cStat and cMsg are integers,
    // dhRecbto is a date-time, and the rest stay text.
    p.tpAmb = c.codigo(CodigoParaTipoAmbiente, "tpAmb");
    p.verAplic = c.texto("verAplic");
    p.chNFe = c.texto("chNFe");
    p.dhRecbto = c.dataHora("dhRecbto");
    p.nProt = c.texto("nProt");
    p.digVal = c.texto("digVal");
    p.cStat = c.inteiro("cStat");
    p.xMotivo = c.texto("xMotivo");
    p.cMsg = c.inteiro("cMsg");
    p.xMsg = c.texto("xMsg");
    if (c.grupo(2, "infProt")) {
        // Only the start tag: a text inside the group never gives the Id.
        c.grupoAteFimDaTag();
        p.Id = c.atributo("Id");
    }
}

} // namespace orvo::nfereader
