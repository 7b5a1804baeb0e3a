/*
 * Fills one invoice model, and part of the component's configuration, from a host's request INI,
 * reading every value through values_, which converts text and applies defaults. readAll fixes the
 * order, and later readers depend on earlier ones. CarregarIde sets Ide.modelo, which isNFCe()
 * tests in the recipient and transport readers. readDestination compares UFs that the emitter and
 * recipient readers have already stored. context_ carries shared state both ways: the numeric
 * code, the clock, the print callback and the maker come in, while the HeNFCe and TemCFOP5929
 * flags go out. CarregarIde also writes the environment, model, CSC and emission form into
 * configuracoes_, and CarregarEmit writes the technical-responsible data there.
 */
#include "app/request_ini/request_ini_reader.h"

#include "platform/util/strings.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace orvo {
RequestIniReader::RequestIniReader(const ProfileFile &ini, TNFe &nfe,
                                   TConfiguracoesNFe &configuracoes, RequestIniContext &context)
    : ini_(ini), values_(ini, *context.Relogio), nfe_(nfe), configuracoes_(configuracoes),
      context_(context) {
    validador_.IgnorarChar = "./-";
}

void RequestIniReader::readAll() {
    CarregarIde();
    CarregarEmit();
    CarregarAutXML();
    CarregarDest();
    readDestination();
    CarregarEntrega();
    CarregarRetirada();
    CarregarAvulsa();
    CarregarTotal();
    CarregarPag();
    CarregarInfAdic();
    // The context flag is only ever set by the item reader and never cleared there, so it is reset
    // here; a context reused for another request would otherwise carry a previous 5929 into this
    // one.
    context_.TemCFOP5929 = false;
    CarregarDets();
    // The intermediary check runs before indPres is forced to in-person, because it still sees the
    // indIntermed that CarregarIde read. The four assignments then replace whatever the Ide, Dest
    // and readDestination readers had stored.
    if (context_.TemCFOP5929) {
        refuseIntermediaryInPerson();
        nfe_.Ide.indFinal = TpcnConsumidorFinal::cfConsumidorFinal;
        nfe_.Ide.idDest = TpcnDestinoOperacao::doInterna;
        nfe_.Ide.indPres = TpcnPresencaComprador::pcPresencial;
        nfe_.Transp.modFrete = TpcnModalidadeFrete::mfSemFrete;
        // No transport is read; its code is checked all the same.
        static_cast<void>(values_.Code<TpcnModalidadeFrete>("transp", "modFrete"));
    } else {
        CarregarTransp();
    }
}

// ---------------------------------------------------------------- ide

void RequestIniReader::CarregarIde() {
    const auto &v = values_;
    TIde &ide = nfe_.Ide;
    auto &geral = configuracoes_.Geral();

    // cNF comes from the engine's context, not from the file.
    ide.cNF = context_.CodigoNumerico;
    ide.nNF = v.Number("ide", "nNF", 0);
    ide.cUF = v.Number("ide", "cUF", 43);
    ide.natOp = v.Text("ide", "natOp");
    ide.verProc = v.Text("ide", "verProc", "1.0");
    // The environment is copied into the web-service settings, so that sending goes to the same
    // environment the invoice declares; with no key, "2" is read.
    ide.tpAmb = v.Code<TpcnTipoAmbiente>("ide", "tpAmb", "2");
    configuracoes_.WebServices().Ambiente = ide.tpAmb;
    ide.finNFe = v.Code<TpcnFinalidadeNFe>("ide", "finNFe", "1");
    // Any model code other than NFC-e gives 55. For example, mod=65 gives 65, while mod=55 or no
    // key gives 55; a value that is no model code raises instead. isNFCe() is only meaningful from
    // this line on.
    ide.modelo = v.Code<TpcnModeloDF>("ide", "mod", "55") == TpcnModeloDF::moNFCe ? 65 : 55;

    if (isNFCe()) {
        context_.HeNFCe = true;
        ide.indFinal = TpcnConsumidorFinal::cfConsumidorFinal;
        ide.indPres = TpcnPresencaComprador::pcPresencial;
        geral.SetModeloDF(TpcnModeloDF::moNFCe);
        // The layout version stays at 4.00: the only one this program ships
        // schemas and addresses for, and the one every later call looks up.
        geral.SetIdCSC("000001");
        geral.SetCSC(v.Text("Diversos", "Token"));
        // The callback is an empty std::function when no print component is linked, and calling an
        // empty one would throw, hence the test.
        if (context_.DefinirTipoDANFE)
            context_.DefinirTipoDANFE(TpcnTipoImpressao::tiNFCe);
    } else {
        geral.SetModeloDF(TpcnModeloDF::moNFe);
    }

    ide.serie = v.Number("ide", "serie", 18);
    // An NFC-e takes dEmi with its time, an NF-e the date alone.
    ide.dEmi = isNFCe() ? v.DateAndTime("ide", "dEmi") : v.Date("ide", "dEmi");
    if (!v.Text("ide", "dSaiEnt").empty())
        ide.dSaiEnt = v.Date("ide", "dSaiEnt");
    // hSaiEnt defaults to the clock's now, but it is joined to the date only when the key was
    // written. So a departure date with hSaiEnt=14:30 becomes that date at 14:30, while a date
    // with no hSaiEnt keeps midnight.
    ide.hSaiEnt = v.Time("ide", "hSaiEnt", now());
    // From layout 3.00 on the departure time travels in dhSaiEnt: a time
    // the request gives joins its departure date.
    if (ide.dSaiEnt != 0 && !v.Text("ide", "hSaiEnt").empty())
        ide.dSaiEnt = DateOf(ide.dSaiEnt) + TimeOf(ide.hSaiEnt);
    ide.tpNF = v.Code<TpcnTipoNFe>("ide", "tpNF", "0");

    // With no tpEmis key, Code returns an empty optional and the invoice takes the configured
    // emission form. With the key, the configured form follows the invoice.
    if (const auto tpEmis = v.Code<TpcnTipoEmissao>("ide", "tpEmis")) {
        ide.tpEmis = *tpEmis;
        geral.FormaEmissao = ide.tpEmis;
    } else {
        ide.tpEmis = geral.FormaEmissao;
    }

    ide.cMunFG = v.Number("ide", "cMunFG", 4314902);
    // The NFC-e prints its receipt whatever the key says; the key is a code all the same.
    ide.tpImp = v.Code<TpcnTipoImpressao>("ide", "tpImp", "1");
    if (isNFCe())
        ide.tpImp = TpcnTipoImpressao::tiNFCe;
    ide.procEmi = v.Code<TpcnProcessoEmissao>("ide", "procEmi", "0");
    // indFinal changes only when the key is written; otherwise it keeps the NFC-e value set above
    // or the model's.
    if (const auto indFinal = v.Code<TpcnConsumidorFinal>("ide", "indFinal"))
        ide.indFinal = *indFinal;
    // indPres must be settled before readIntermediary, which tests it against the remote-sale
    // codes.
    ide.indPres = v.Code<TpcnPresencaComprador>("ide", "indPres", "1");

    readIntermediary();

    readReferencedDocuments();
}

namespace {

using P = TpcnPresencaComprador;
// Only a sale at a distance (or "other") may have an intermediary.
constexpr P kRemote[] = {P::pcInternet, P::pcTeleatendimento, P::pcEntregaDomicilio, P::pcOutros};

// "só há intermediador com indPres 2, 3, 4 ou 9"
std::string onlyRemoteSales() {
    std::string codes;
    for (const P p : kRemote) {
        if (!codes.empty())
            codes += p == kRemote[std::size(kRemote) - 1] ? " ou " : ", ";
        codes += PresencaCompradorParaCodigo(p);
    }
    return "só há intermediador com indPres " + codes;
}

} // namespace

void RequestIniReader::readIntermediary() {
    const auto &v = values_;
    TIde &ide = nfe_.Ide;
    // An absent indIntermed means a sale without an intermediary, and only the "with intermediary"
    // code goes on to be checked and read.
    const auto indIntermed = v.Code<TindIntermed>("ide", "indIntermed");
    ide.indIntermed = indIntermed.value_or(TindIntermed::iiOperacaoSemIntermediador);
    if (ide.indIntermed != TindIntermed::iiOperacaoComIntermediador)
        return;
    if (std::find(std::begin(kRemote), std::end(kRemote), ide.indPres) == std::end(kRemote)) {
        const std::string indPres = v.Text("ide", "indPres");
        // The message shows indPres as the host wrote it, or, when the key is blank, the code in
        // effect. For example, no indPres key shows "1", the default read in CarregarIde.
        refuseHostCombination("ide", "indIntermed", v.Text("ide", "indIntermed"), "indPres",
                              trim(indPres).empty() ? PresencaCompradorParaCodigo(ide.indPres)
                                                    : indPres,
                              onlyRemoteSales());
    }
    // infIntermed is read only for a sale with an intermediary; otherwise its keys are ignored.
    nfe_.infIntermed.CNPJ = v.Text("ide", "infIntermed_CNPJ");
    nfe_.infIntermed.idCadIntTran = v.Text("ide", "infIntermed_idCadIntTran");
}

void RequestIniReader::refuseIntermediaryInPerson() const {
    // Any of the three counts as an intermediary: the code, or either field of infIntermed.
    const bool intermediary = nfe_.Ide.indIntermed == TindIntermed::iiOperacaoComIntermediador ||
                              !nfe_.infIntermed.CNPJ.empty() ||
                              !nfe_.infIntermed.idCadIntTran.empty();
    if (!intermediary)
        return;
    // Every item whose CFOP is exactly "5929" is refused, naming its nItem.
    for (const TDetCollectionItem &item : nfe_.Det) {
        if (item.Prod.CFOP != "5929")
            continue;
        refuseHostCombination(
            "ide", "indIntermed", values_.Text("ide", "indIntermed"),
            "[det nItem=" + std::to_string(item.Prod.nItem) + "] CFOP", item.Prod.CFOP,
            "com o CFOP 5929 a venda é presencial, indPres 1, e " + onlyRemoteSales());
    }
}

void RequestIniReader::readReferencedDocuments() {
    const auto &v = values_;
    // With no num_notasreferenciadas key, no numbered reference is read. Sections are read as
    // NFref=1 to NFref=count.
    const int count =
        v.Count("DadosNota", "num_notasreferenciadas", 0, limites::NotasReferenciadas);
    // Only an exact "S" marks a rural producer.
    const bool producer = v.Text("DadosNota", "produtor_rural", "N") == "S";
    for (int i = 1; i <= count; ++i) {
        const std::string section = "NFref=" + std::to_string(i);
        TNFrefCollectionItem &ref = nfe_.Ide.NFref.Add();
        // A non-blank refNFe wins. Otherwise the producer and ordinary branches read different key
        // names for the same data: "CNPJ" and "mod" in one, "CNPJCPF" and "modelo" in the other.
        const std::string refNFe = v.Text(section, "refNFe");
        if (!trim(refNFe).empty()) {
            ref.refNFe = refNFe;
        } else if (producer) {
            ref.RefNFP.cUF = v.Number(section, "cUF", 43);
            ref.RefNFP.AAMM = v.Text(section, "AAMM");
            ref.RefNFP.CNPJCPF = v.Text(section, "CNPJ");
            ref.RefNFP.modelo = v.Text(section, "mod", "1");
            ref.RefNFP.serie = v.Number(section, "serie", 1);
            ref.RefNFP.nNF = v.Number(section, "nNF", 1);
            ref.RefNFP.IE = v.Text(section, "IE", "0");
        } else {
            ref.RefNF.cUF = v.Number(section, "cUF", 0);
            ref.RefNF.AAMM = v.Text(section, "AAMM");
            ref.RefNF.CNPJ = v.Text(section, "CNPJCPF");
            ref.RefNF.modelo = v.Number(section, "modelo", 1);
            ref.RefNF.serie = v.Number(section, "serie", 0);
            ref.RefNF.nNF = v.Number(section, "nNF", 0);
        }
    }
    // An [refECF] section adds one more reference after the numbered ones, always with the 2D ECF
    // model.
    if (ini_.SectionExists("refECF")) {
        TNFrefCollectionItem &ref = nfe_.Ide.NFref.Add();
        ref.RefECF.modelo = TpcnECFModRef::ECFModRef2D;
        ref.RefECF.nECF = v.Text("refECF", "nECF", "0");
        ref.RefECF.nCOO = v.Text("refECF", "nCOO", "0");
    }
}

// ---------------------------------------------------------------- emitter

void RequestIniReader::CarregarEmit() {
    const auto &v = values_;
    TEmit &emit = nfe_.Emit;
    // The CNPJ wins; the CPF is read only when the CNPJ is empty.
    emit.CNPJCPF = v.Document("emit", "CNPJ");
    if (emit.CNPJCPF.empty())
        emit.CNPJCPF = v.Document("emit", "CPF");
    emit.IE = v.Document("emit", "IE");
    emit.xNome = v.Text("emit", "xNome");
    emit.xFant = v.Text("emit", "xFant");
    // IM replaces the model's value only when the file gives one.
    if (std::string im = v.Document("emit", "IM"); !im.empty())
        emit.IM = std::move(im);
    emit.IEST = v.Document("emit", "IEST");
    emit.CNAE = v.Text("emit", "CNAE");

    TenderEmit &end = emit.EnderEmit;
    end.xLgr = v.Text("enderEmit", "xLgr");
    end.nro = v.NumberOrSN("enderEmit", "nro");
    end.xCpl = v.Text("enderEmit", "xCpl");
    end.xBairro = v.Text("enderEmit", "xBairro");
    end.cMun = v.Number("enderEmit", "cMun", 4314902);
    end.xMun = v.Text("enderEmit", "xMun");
    end.UF = v.Text("enderEmit", "UF");
    end.CEP = v.PostalCode("enderEmit", "CEP");
    end.cPais = v.Number("enderEmit", "cPais", 1058);
    end.xPais = v.Text("enderEmit", "xPais", "BRASIL");
    end.fone = v.Text("enderEmit", "fone");

    emit.CRT = v.Code<TpcnCRT>("emit", "CRT", "1");

    // For an emitter outside "RS", the maker fills infRespTec only if one is configured. The CSRT
    // id and key in the configuration are cleared either way, and for "RS" none of this is
    // touched.
    if (v.Text("enderEmit", "UF") != "RS") {
        const MakerIdentification &maker = context_.Fabricante;
        if (!maker.empty()) {
            TinfRespTec &resp = nfe_.infRespTec;
            resp.CNPJ = maker.CNPJ;
            resp.xContato = maker.xContato;
            resp.email = maker.email;
            resp.fone = maker.fone;
            resp.idCSRT = 0;
            resp.hashCSRT.clear();
        }
        configuracoes_.RespTec().IdCSRT = 0;
        configuracoes_.RespTec().CSRT.clear();
    }
}

void RequestIniReader::CarregarAutXML() {
    // Up to three authorised parties are read in key order, and empty keys are skipped.
    for (const char *key : {"Autorizado1", "Autorizado2", "Autorizado3"}) {
        std::string value = values_.Text("AutorizadoXML", key);
        if (!value.empty())
            nfe_.autXML.Add().CNPJCPF = std::move(value);
    }
}

// ---------------------------------------------------------------- recipient

void RequestIniReader::CarregarDest() {
    const auto &v = values_;
    TDest &dest = nfe_.Dest;
    dest.CNPJCPF = v.Document("dest", "CNPJ");
    if (dest.CNPJCPF.empty())
        dest.CNPJCPF = v.Document("dest", "CPF");
    // The foreign id is taken only when non-blank, and a blank NFC-e name leaves xNome untouched.
    if (std::string id = v.Text("dest", "idEstrangeiro"); !trim(id).empty())
        dest.idEstrangeiro = std::move(id);
    std::string xNome = v.Text("dest", "xNome");
    if (!isNFCe() || !xNome.empty())
        dest.xNome = std::move(xNome);

    // The UF as the host wrote it, for an NFC-e too.
    const std::string ufInFile = v.Text("enderDest", "UF");
    TEnderDest &end = dest.EnderDest;
    if (!isNFCe()) {
        // IE is read only when the key exists. An "ISENTO" IE is dropped for a recipient outside
        // "RS".
        if (v.Exists("dest", "IE"))
            dest.IE = v.Document("dest", "IE");
        if (ufInFile != "RS" && dest.IE == "ISENTO")
            dest.IE.clear();
        dest.ISUF = v.Text("dest", "ISUF");
        end.xLgr = v.Text("enderDest", "xLgr");
        end.nro = v.NumberOrSN("enderDest", "nro");
        end.xCpl = v.Text("enderDest", "xCpl");
        end.xBairro = v.Text("enderDest", "xBairro");
        end.cMun = v.Number("enderDest", "cMun", 4314902);
        end.xMun = v.Text("enderDest", "xMun");
        end.UF = ufInFile;
        end.CEP = v.PostalCode("enderDest", "CEP");
        end.fone = v.Text("enderDest", "fone");
    }
    end.cPais = v.Number("enderDest", "cPais", 1058);
    end.xPais = v.Text("enderDest", "xPais", "BRASIL");

    // An NFC-e recipient's address is fixed, whatever the file says, including the country read
    // just above.
    if (isNFCe()) {
        end.cMun = 4314902;
        end.xMun = "PORTO ALEGRE";
        end.UF = "RS";
        end.cPais = 1058;
        end.xPais = "BRASIL";
        dest.indIEDest = TpcnindIEDest::inNaoContribuinte;
    }

    // The chain runs in this order: an explicit indIEDest; otherwise an IE (default "ISENTO") that
    // is neither "ISENTO" nor blank, which makes a contributor; otherwise a file UF of "RS", which
    // makes the recipient exempt; otherwise a non-contributor. For example, no indIEDest, no IE
    // and UF "SP" gives a non-contributor and a final consumer. The UF is the file's, even for an
    // NFC-e.
    const std::string ieInFile = v.Text("dest", "IE", "ISENTO");
    if (const auto indIEDest = v.Code<TpcnindIEDest>("dest", "indIEDest")) {
        dest.indIEDest = *indIEDest;
    } else if (ieInFile != "ISENTO" && !trim(ieInFile).empty()) {
        dest.indIEDest = TpcnindIEDest::inContribuinte;
    } else if (ufInFile == "RS") {
        dest.indIEDest = TpcnindIEDest::inIsento;
    } else {
        dest.indIEDest = TpcnindIEDest::inNaoContribuinte;
    }
    // Whoever pays no ICMS buys as a final consumer.
    if (dest.indIEDest == TpcnindIEDest::inNaoContribuinte)
        nfe_.Ide.indFinal = TpcnConsumidorFinal::cfConsumidorFinal;
}

void RequestIniReader::readDestination() {
    // Without [ide] "idDest", equal UFs make the operation internal. For example, emitter "RS" and
    // recipient "SC" give interstate, as does an empty recipient UF. An NFC-e recipient, forced to
    // "RS", is compared as such.
    if (values_.Exists("ide", "idDest")) {
        nfe_.Ide.idDest = values_.Code<TpcnDestinoOperacao>("ide", "idDest", "0");
    } else {
        nfe_.Ide.idDest = nfe_.Dest.EnderDest.UF == nfe_.Emit.EnderEmit.UF
                              ? TpcnDestinoOperacao::doInterna
                              : TpcnDestinoOperacao::doInterestadual;
    }
}

// ---------------------------------------------------------------- places

namespace {

// Shared by the delivery and pickup readers; cMun defaults to 0 here, unlike the addresses above.
template <typename Place> void readPlace(const RequestValues &v, const char *section, Place &p) {
    p.CNPJCPF = v.Document(section, "CNPJ");
    p.xLgr = v.Text(section, "xLgr");
    p.nro = v.NumberOrSN(section, "nro");
    p.xCpl = v.Text(section, "xCpl");
    p.xBairro = v.Text(section, "xBairro");
    p.cMun = v.Number(section, "cMun", 0);
    p.xMun = v.Text(section, "xMun");
    p.UF = v.Text(section, "UF");
    // Without a party or a street there is no place: no "S/N" either.
    if (p.CNPJCPF.empty() || p.xLgr.empty())
        p.nro.clear();
}

} // namespace

void RequestIniReader::CarregarEntrega() {
    readPlace(values_, "entrega", nfe_.Entrega);
}

void RequestIniReader::CarregarRetirada() {
    readPlace(values_, "retirada", nfe_.Retirada);
}

void RequestIniReader::CarregarAvulsa() {
    const auto &v = values_;
    TAvulsa &avulsa = nfe_.Avulsa;
    avulsa.CNPJ = v.Document("avulsa", "CNPJ");
    // Without a CNPJ, the separate-issue group is left as it is and none of its other keys is
    // read.
    if (avulsa.CNPJ.empty())
        return;
    avulsa.xOrgao = v.Text("avulsa", "xOrgao");
    avulsa.matr = v.Text("avulsa", "matr");
    avulsa.xAgente = v.Text("avulsa", "xAgente");
    avulsa.fone = v.Text("avulsa", "fone");
    avulsa.UF = v.Text("avulsa", "UF");
    avulsa.nDAR = v.Text("avulsa", "nDAR");
    avulsa.repEmi = v.Text("avulsa", "repEmi");
    // Missing dates fall back to the clock's now.
    avulsa.dEmi = v.ShortDateTime("avulsa", "dEmi", now());
    avulsa.dPag = v.ShortDateTime("avulsa", "dPag", now());
    avulsa.vDAR = v.Money("avulsa", "vDAR");
}

} // namespace orvo
