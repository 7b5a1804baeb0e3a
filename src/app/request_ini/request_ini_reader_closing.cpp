// Totals, payment, billing, additional information and transport.

#include "app/request_ini/request_ini_reader.h"

#include "platform/util/strings.h"

#include <string>

namespace orvo {
namespace {

// [ide] indPag: any number but 0 sells on credit. An absent key sells on
// credit; an empty one counts as 0, as it always has.
bool onCredit(const RequestValues &v) {
    // Exists is tested first, so an absent key never reaches Number. For example, indPag=0 pays
    // cash, indPag=1 or indPag=2 sells on credit, and no key sells on credit.
    return !v.Exists("ide", "indPag") || v.Number("ide", "indPag", 0) != 0;
}

} // namespace

// ---------------------------------------------------------------- totals

void RequestIniReader::CarregarTotal() {
    const auto &v = values_;
    TICMSTot &icms = nfe_.Total.ICMSTot;
    // Each row pairs a key with the member it fills, and the loop below does one Money read per
    // row, so adding a total takes one row.
    const struct {
        const char *key;
        Currency TICMSTot::*field;
    } icmsKeys[] = {
        {"vBC", &TICMSTot::vBC},
        {"vICMS", &TICMSTot::vICMS},
        {"vBCST", &TICMSTot::vBCST},
        {"vST", &TICMSTot::vST},
        {"vProd", &TICMSTot::vProd},
        {"vFrete", &TICMSTot::vFrete},
        {"vFCPUFDest", &TICMSTot::vFCPUFDest},
        {"vICMSUFRemet", &TICMSTot::vICMSUFRemet},
        {"vICMSUFDest", &TICMSTot::vICMSUFDest},
        {"vSeg", &TICMSTot::vSeg},
        {"vDesc", &TICMSTot::vDesc},
        {"vII", &TICMSTot::vII},
        {"vIPI", &TICMSTot::vIPI},
        {"vIPIDevol", &TICMSTot::vIPIDevol},
        {"vPIS", &TICMSTot::vPIS},
        {"vCOFINS", &TICMSTot::vCOFINS},
        {"vOutro", &TICMSTot::vOutro},
        {"vNF", &TICMSTot::vNF},
        {"vTotTrib", &TICMSTot::vTotTrib},
    };
    for (const auto &k : icmsKeys)
        icms.*k.field = v.Money("ICMSTot", k.key);

    // vBC, vPIS and vCOFINS repeat names from ICMSTot but are read from their own [ISSQNtot]
    // section.
    TISSQNtot &issqn = nfe_.Total.ISSQNtot;
    const struct {
        const char *key;
        Currency TISSQNtot::*field;
    } issqnKeys[] = {
        {"vServ", &TISSQNtot::vServ}, {"vBC", &TISSQNtot::vBC},         {"vISS", &TISSQNtot::vISS},
        {"vPIS", &TISSQNtot::vPIS},   {"vCOFINS", &TISSQNtot::vCOFINS},
    };
    for (const auto &k : issqnKeys)
        issqn.*k.field = v.Money("ISSQNtot", k.key);

    TretTrib &ret = nfe_.Total.retTrib;
    const struct {
        const char *key;
        Currency TretTrib::*field;
    } retKeys[] = {
        {"vRetPIS", &TretTrib::vRetPIS},   {"vRetCOFINS", &TretTrib::vRetCOFINS},
        {"vRetCSLL", &TretTrib::vRetCSLL}, {"vBCIRRF", &TretTrib::vBCIRRF},
        {"vIRRF", &TretTrib::vIRRF},       {"vBCRetPrev", &TretTrib::vBCRetPrev},
        {"vRetPrev", &TretTrib::vRetPrev},
    };
    for (const auto &k : retKeys)
        ret.*k.field = v.Money("retTrib", k.key);
}

// ---------------------------------------------------------------- payment

void RequestIniReader::CarregarPag() {
    // Exactly one payment entry is added, before the model decides how it is filled; this needs
    // CarregarIde to have set the model.
    TpagCollectionItem &pag = nfe_.pag.Add();
    if (nfe_.Ide.modelo == 55)
        readPaymentNFe(pag);
    else
        readPaymentOther(pag);
}

void RequestIniReader::readPaymentNFe(TpagCollectionItem &pag) {
    const auto &v = values_;
    const TpcnFormaPagamento tPag = v.Code<TpcnFormaPagamento>("DadosNota", "tPag", "90");
    // With no payment, only tPag is set, and neither installments nor a bill is read.
    if (tPag == TpcnFormaPagamento::fpSemPagamento) {
        pag.tPag = TpcnFormaPagamento::fpSemPagamento;
        return;
    }
    // For any purpose other than normal, tPag is forced to no payment, yet installments and the
    // bill are still read below.
    if (nfe_.Ide.finNFe != TpcnFinalidadeNFe::fnNormal) {
        pag.tPag = TpcnFormaPagamento::fpSemPagamento;
    } else {
        pag.tPag = tPag;
        pag.indPag =
            onCredit(v) ? TpcnIndicadorPagamento::ipPrazo : TpcnIndicadorPagamento::ipVista;
        // The amount paid is always the invoice total, [ICMSTot] vNF.
        pag.vPag = v.Money("ICMSTot", "vNF");
        if (pag.tPag == TpcnFormaPagamento::fpOutro)
            pag.xPag = v.Text("DadosNota", "xPag", "Fatura");
    }
    readInstallments();
    readBill();
}

void RequestIniReader::readPaymentOther(TpagCollectionItem &pag) {
    const auto &v = values_;
    // The other model sets no purpose check, installments or bill; its xPag default is "Faturas",
    // not the NF-e's "Fatura".
    pag.vPag = v.Money("ICMSTot", "vNF");
    // The layout's table, as for an NF-e: "3" is "03", "17" is PIX.
    pag.tPag = v.Code<TpcnFormaPagamento>("DadosNota", "tPag", "90");
    pag.indPag = onCredit(v) ? TpcnIndicadorPagamento::ipPrazo : TpcnIndicadorPagamento::ipVista;
    if (pag.tPag == TpcnFormaPagamento::fpOutro)
        pag.xPag = v.Text("DadosNota", "xPag", "Faturas");
}

void RequestIniReader::readInstallments() {
    const auto &v = values_;
    // A cash sale has no installments.
    if (!onCredit(v))
        return;
    // num_parcelas defaults to 1, so [dup=1] is read even without the key.
    const int count = v.Count("DadosNota", "num_parcelas", 1, limites::Parcelas);
    for (int i = 1; i <= count; ++i) {
        const std::string section = "dup=" + std::to_string(i);
        // A section without nDup is skipped, but its position still counts. For example, with
        // dup=1 and dup=3 filled and dup=2 blank, the installments are "001" and "003".
        if (v.Text(section, "nDup").empty())
            continue;
        // Installments are numbered by position, whatever the host wrote.
        TDupCollectionItem &dup = nfe_.Cobr.Dup.Add();
        dup.nDup = zeroFill(i, 3);
        dup.dVenc = v.Date(section, "dVenc");
        dup.vDup = v.Money(section, "vDup");
    }
}

void RequestIniReader::readBill() {
    const auto &v = values_;
    if (!onCredit(v))
        return;
    TFat &fat = nfe_.Cobr.Fat;
    // With a [fat] section, a negative or zero vDesc becomes zero; for example, vDesc=-5 gives 0.
    // Without one, the bill is numbered by nNF (default "1"), and both its original and net values
    // are vNF.
    if (ini_.SectionExists("fat")) {
        fat.nFat = v.Text("fat", "nFat");
        fat.vOrig = v.Money("fat", "vOrig");
        fat.vLiq = v.Money("fat", "vLiq");
        const Currency vDesc = v.Money("fat", "vDesc");
        fat.vDesc = vDesc > Currency() ? vDesc : Currency();
    } else {
        fat.nFat = v.Text("ide", "nNF", "1");
        fat.vOrig = v.Money("ICMSTot", "vNF");
        fat.vLiq = fat.vOrig;
        fat.vDesc = Currency();
    }
}

// ---------------------------------------------------------------- additional information

void RequestIniReader::CarregarInfAdic() {
    const auto &v = values_;
    TInfAdic &inf = nfe_.InfAdic;
    inf.infCpl = v.Text("infAdic", "infCpl");
    inf.infAdFisco = v.Text("infAdic", "infAdFisco");
    // Only the sections obsCont=1 to obsCont=10 are looked at, and unfilled ones are skipped. A
    // non-zero TipoCampo sends the pair to the tax authority's notes, and zero or none sends it to
    // the taxpayer's.
    for (int i = 1; i <= 10; ++i) {
        const std::string section = "obsCont=" + std::to_string(i);
        if (!SecaoPreenchida(ini_, section))
            continue;
        std::string xCampo = v.Text(section, "xCampo");
        std::string xTexto = v.Text(section, "xTexto");
        if (v.Number(section, "TipoCampo", 0) != 0) {
            auto &obs = inf.obsFisco.Add();
            obs.xCampo = std::move(xCampo);
            obs.xTexto = std::move(xTexto);
        } else {
            auto &obs = inf.obsCont.Add();
            obs.xCampo = std::move(xCampo);
            obs.xTexto = std::move(xTexto);
        }
    }
}

// ---------------------------------------------------------------- transport

void RequestIniReader::CarregarTransp() {
    const auto &v = values_;
    TTransp &transp = nfe_.Transp;
    // The NFC-e carries no freight whatever the key says; the key is a code all the same.
    transp.modFrete = v.Code<TpcnModalidadeFrete>("transp", "modFrete", "0");
    if (isNFCe()) {
        transp.modFrete = TpcnModalidadeFrete::mfSemFrete;
        return;
    }
    // Without freight, or for any model but 55, no carrier, vehicle, retention, trailer or volume
    // is read.
    if (nfe_.Ide.modelo != 55 || transp.modFrete == TpcnModalidadeFrete::mfSemFrete)
        return;

    TTransporta &carrier = transp.Transporta;
    // The carrier's CNPJ wins over its CPF.
    carrier.CNPJCPF = v.Document("transporta", "CNPJ");
    if (carrier.CNPJCPF.empty())
        carrier.CNPJCPF = v.Document("transporta", "CPF");
    carrier.xNome = v.Text("transporta", "xNome");
    carrier.xEnder = v.Text("transporta", "xEnder");
    carrier.xMun = v.Text("transporta", "xMun");
    carrier.UF = v.Text("transporta", "UF");
    carrier.IE = v.Document("transporta", "IE");

    transp.veicTransp.placa = v.Document("veicTransp", "placa");
    transp.veicTransp.UF = v.Text("veicTransp", "UF");
    transp.veicTransp.RNTC = v.Text("veicTransp", "RNTC");

    if (SecaoPreenchida(ini_, "retTransp")) {
        TretTransp &ret = transp.retTransp;
        ret.vServ = v.Money("retTransp", "vServ");
        ret.vBCRet = v.Money("retTransp", "vBCRet");
        ret.pICMSRet = v.Money("retTransp", "pICMSRet");
        ret.vICMSRet = v.Money("retTransp", "vICMSRet");
        ret.CFOP = v.Text("retTransp", "CFOP");
        ret.cMunFG = v.Number("retTransp", "cMunFG", 4314902);
    }

    // At most one trailer and one volume are read, each only from a filled section.
    if (SecaoPreenchida(ini_, "reboque")) {
        TReboqueCollectionItem &trailer = transp.Reboque.Add();
        trailer.placa = v.Document("reboque", "placa");
        trailer.UF = v.Text("reboque", "UF");
        trailer.RNTC = v.Text("reboque", "RNTC");
    }

    if (SecaoPreenchida(ini_, "vol")) {
        TVolCollectionItem &vol = transp.Vol.Add();
        // A zero or absent qVol leaves the model's value as it is.
        if (const int qVol = v.Number("vol", "qVol", 0); qVol != 0)
            vol.qVol = qVol;
        vol.esp = v.Text("vol", "esp");
        vol.nVol = v.Text("vol", "nVol");
        vol.marca = v.Text("vol", "mVol");
        vol.pesoL = v.Money("vol", "pesoL");
        vol.pesoB = v.Money("vol", "pesoB");
        // Seals are read from lacre_1 to lacre_N, with N from "lacres" (default 0), and blank ones
        // are skipped.
        const int seals = v.Count("vol", "lacres", 0, limites::Lacres);
        for (int i = 1; i <= seals; ++i) {
            std::string seal = v.Text("vol", "lacre_" + std::to_string(i));
            if (!seal.empty())
                vol.Lacres.Add().nLacre = std::move(seal);
        }
    }
}

} // namespace orvo
