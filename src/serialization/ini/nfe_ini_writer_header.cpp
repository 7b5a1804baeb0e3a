// Header sections: version, identification, referenced documents, issuer,
// separate issue, recipient, pick-up and delivery places.

#include "model/codes/codes.h"
#include "platform/util/strings.h"
#include "serialization/ini/nfe_ini_writer_groups.h"

namespace orvo::nfeini {

namespace {

// The form's written spelling of the referenced-document sections.
constexpr std::string_view NFRef = "NFRef";

// Every key of the identification goes into one section, in the order of the form. dhEmi and
// dhSaiEnt go through dateTime, so a value at exact midnight is written as a date only, while
// dhCont goes through fullDateTime and always carries its time.
void writeIde(IniFile &ini, const TIde &ide) {
    const IniOut s = section(ini, Identificacao);
    s.integer("cUF", ide.cUF);
    s.integer("cNF", ide.cNF);
    s.text("natOp", ide.natOp);
    s.code("indPag", IndicadorPagamentoParaCodigo, ide.indPag);
    s.integer("Modelo", ide.modelo);
    s.integer("Serie", ide.serie);
    s.integer("nNF", ide.nNF);
    s.dateTime("dhEmi", ide.dEmi);
    s.dateTime("dhSaiEnt", ide.dSaiEnt);
    s.code("tpNF", TipoNFeParaCodigo, ide.tpNF);
    s.code("idDest", DestinoOperacaoParaCodigo, ide.idDest);
    s.integer("cMunFG", ide.cMunFG);
    s.code("tpAmb", TipoAmbienteParaCodigo, ide.tpAmb);
    s.code("tpImp", TipoImpressaoParaCodigo, ide.tpImp);
    s.code("tpemis", TipoEmissaoParaCodigo, ide.tpEmis);
    s.code("finNFe", FinalidadeNFeParaCodigo, ide.finNFe);
    s.code("indFinal", ConsumidorFinalParaCodigo, ide.indFinal);
    s.code("indPres", PresencaCompradorParaCodigo, ide.indPres);
    s.code("indIntermed", IndicadorIntermediadorParaCodigo, ide.indIntermed);
    s.code("procEmi", ProcessoEmissaoParaCodigo, ide.procEmi);
    s.text("verProc", ide.verProc);
    s.fullDateTime("dhCont", ide.dhCont);
    s.text("xJust", ide.xJust);
    s.integer("cMunFGIBS", ide.cMunFGIBS);
    s.code("tpNFDebito", TipoNFDebitoParaCodigo, ide.tpNFDebito);
    s.code("tpNFCredito", TipoNFCreditoParaCodigo, ide.tpNFCredito);
    // The government-purchase pair is written only when pRedutor is above zero. A zero reducer
    // leaves out both keys, so tpEnteGov never appears on its own.
    if (ide.gCompraGov.pRedutor > 0) {
        s.code("tpEnteGov", TipoEnteGovParaCodigo, ide.gCompraGov.tpEnteGov);
        s.number("pRedutor", ide.gCompraGov.pRedutor);
    }
}

// The value is trimmed before the emptiness test, so a field that trims to nothing counts as not
// filled and cannot make a reference of its kind.
bool filled(const std::string &value) {
    return !trim(value).empty();
}

// Each referenced document is of the kind of its first field filled in; one
// with none is left out and the next takes its number, so that the reader,
// which stops at the first gap, still finds every later one.
void writeReferences(IniFile &ini, const TNFrefCollection &refs) {
    // n counts only the references actually written, and each new section is numbered n + 1.
    // Example: references [NFe key, all empty, CTe key] give sections numbered 1 and 2, not 1 and
    // 3.
    int n = 0;
    for (const TNFrefCollectionItem &ref : refs) {
        // n is captured by reference, so the number is read when next() is called, not when the
        // lambda is made.
        const auto next = [&] { return section(ini, NFRef, {{n + 1, 3}}); };
        // The order of these tests picks the kind. A reference with both refNFe and refCTe filled
        // is written as an NFe only, and its refCTe is dropped.
        if (filled(ref.refNFe)) {
            const IniOut s = next();
            s.text("Tipo", "NFe");
            s.text("refNFe", ref.refNFe);
        } else if (filled(ref.refNFeSig)) {
            const IniOut s = next();
            s.text("Tipo", "NFe");
            s.text("refNFeSig", ref.refNFeSig);
        } else if (filled(ref.RefNF.CNPJ)) {
            const IniOut s = next();
            s.text("Tipo", "NF");
            s.integer("cUF", ref.RefNF.cUF);
            s.text("AAMM", ref.RefNF.AAMM);
            s.text("CNPJ", ref.RefNF.CNPJ);
            s.integer("Modelo", ref.RefNF.modelo);
            s.integer("Serie", ref.RefNF.serie);
            s.integer("nNF", ref.RefNF.nNF);
        } else if (filled(ref.RefNFP.CNPJCPF)) {
            const IniOut s = next();
            s.text("Tipo", "NFP");
            s.integer("cUF", ref.RefNFP.cUF);
            s.text("AAMM", ref.RefNFP.AAMM);
            s.text("CNPJ", ref.RefNFP.CNPJCPF);
            s.text("IE", ref.RefNFP.IE);
            s.text("Modelo", ref.RefNFP.modelo);
            s.integer("Serie", ref.RefNFP.serie);
            s.integer("nNF", ref.RefNFP.nNF);
        } else if (filled(ref.refCTe)) {
            const IniOut s = next();
            s.text("Tipo", "CTe");
            s.text("refCTe", ref.refCTe);
        } else if (filled(ref.RefECF.nCOO)) {
            const IniOut s = next();
            s.text("Tipo", "ECF");
            // "mod", the key the reader takes the ECF model from.
            s.code("mod", ECFModRefParaCodigo, ref.RefECF.modelo);
            s.text("nECF", ref.RefECF.nECF);
            s.text("nCOO", ref.RefECF.nCOO);
        } else {
            // Skipping here also skips the ++n below, which keeps the numbering free of gaps.
            continue;
        }
        ++n;
    }
}

// The address keys shared by the issuer, the recipient and the pick-up and
// delivery places, in the order of the form.
template <typename Address> void writeAddress(const IniOut &s, const Address &a) {
    // Any type with these members can be passed. The phone is read from the member fone but
    // written under the key "Fone".
    s.text("xLgr", a.xLgr);
    s.text("nro", a.nro);
    s.text("xCpl", a.xCpl);
    s.text("xBairro", a.xBairro);
    s.integer("cMun", a.cMun);
    s.text("xMun", a.xMun);
    s.text("UF", a.UF);
    s.integer("CEP", a.CEP);
    s.integer("cPais", a.cPais);
    s.text("xPais", a.xPais);
    s.text("Fone", a.fone);
}

// The issuer section has no condition, so it appears on every write, even when all its fields are
// empty.
void writeEmit(IniFile &ini, const TEmit &emit) {
    const IniOut s = section(ini, Emitente);
    s.text("CNPJCPF", emit.CNPJCPF);
    s.text("xNome", emit.xNome);
    s.text("xFant", emit.xFant);
    s.text("IE", emit.IE);
    s.text("IEST", emit.IEST);
    s.text("IM", emit.IM);
    s.text("CNAE", emit.CNAE);
    s.code("CRT", CRTParaCodigo, emit.CRT);
    writeAddress(s, emit.EnderEmit);
}

void writeAvulsa(IniFile &ini, const TAvulsa &avulsa) {
    // The test is a plain empty() rather than filled(), so a CNPJ of only spaces still writes the
    // whole group.
    if (avulsa.CNPJ.empty())
        return;
    const IniOut s = section(ini, Avulsa);
    s.text("CNPJ", avulsa.CNPJ);
    s.text("xOrgao", avulsa.xOrgao);
    s.text("matr", avulsa.matr);
    s.text("xAgente", avulsa.xAgente);
    s.text("fone", avulsa.fone);
    s.text("UF", avulsa.UF);
    s.text("nDAR", avulsa.nDAR);
    s.date("dEmi", avulsa.dEmi);
    s.money("vDAR", avulsa.vDAR);
    s.text("repEmi", avulsa.repEmi);
    s.date("dPag", avulsa.dPag);
}

void writeDest(IniFile &ini, const TDest &dest) {
    const IniOut s = section(ini, Destinatario);
    // idEstrangeiro is written only when given, and it then comes first in the section, before
    // CNPJCPF.
    if (!dest.idEstrangeiro.empty())
        s.text("idEstrangeiro", dest.idEstrangeiro);
    s.text("CNPJCPF", dest.CNPJCPF);
    s.text("xNome", dest.xNome);
    s.code("indIEDest", IndicadorIEDestParaCodigo, dest.indIEDest);
    s.text("IE", dest.IE);
    s.text("ISUF", dest.ISUF);
    s.text("IM", dest.IM);
    s.text("Email", dest.Email);
    writeAddress(s, dest.EnderDest);
}

// Pick-up (TRetirada) and delivery (TEntrega) places: every key the reader
// reads, under its condition (a street given).
template <typename Place> void writePlace(IniFile &ini, std::string_view name, const Place &place) {
    // A place without a street writes nothing, and its section is never added.
    if (place.xLgr.empty())
        return;
    const IniOut s = section(ini, name);
    s.text("CNPJCPF", place.CNPJCPF);
    s.text("xNome", place.xNome);
    // The place type itself carries the address members, so it is passed straight to writeAddress
    // and not through a nested address field.
    writeAddress(s, place);
    s.text("Email", place.Email);
    s.text("IE", place.IE);
}

} // namespace

// The information section comes first, then the groups in the order of the form. Its Versao is
// written through number, so a version of 4 becomes "4" and 4.1 becomes "4.1".
void writeHeader(IniFile &ini, const TNFe &nfe) {
    const IniOut inf = section(ini, InfNFe);
    inf.text("ID", nfe.infNFe.ID);
    inf.number("Versao", nfe.infNFe.Versao);
    writeIde(ini, nfe.Ide);
    writeReferences(ini, nfe.Ide.NFref);
    writeEmit(ini, nfe.Emit);
    writeAvulsa(ini, nfe.Avulsa);
    writeDest(ini, nfe.Dest);
    writePlace(ini, Retirada, nfe.Retirada);
    writePlace(ini, Entrega, nfe.Entrega);
}

} // namespace orvo::nfeini
