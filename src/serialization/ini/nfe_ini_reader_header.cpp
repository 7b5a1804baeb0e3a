// Header sections: version, identification, referenced documents, issuer,
// separate issue, recipient, pick-up and delivery places, authorised readers.

#include "model/codes/codes.h"
#include "platform/util/numbers.h"
#include "platform/util/strings.h"
#include "serialization/ini/nfe_ini_reader_groups.h"

#include <string>

namespace orvo::nfeini {

// Only the first name is tested. When it is missing, the section named by `other` is returned
// without checking that it exists.
IniSection pickSection(const IniFile &ini, std::string_view testedFirst, std::string_view other) {
    IniSection first(ini, std::string(testedFirst));
    return first.exists() ? first : IniSection(ini, std::string(other));
}

IniSection pickSection(const IniFile &ini, std::string_view testedFirst, std::string_view other,
                       std::initializer_list<IniIndex> levels) {
    // Both names are numbered with the same levels before the test, so the fallback keeps the
    // indices of the first.
    IniSection first(ini, numberedSection(testedFirst, levels));
    return first.exists() ? first : IniSection(ini, numberedSection(other, levels));
}

namespace {

// A CEP as hosts write it ("01001-000", "01.001-000" or "1001000"): its digits.
int cep(const IniSection &s) {
    // Only the digits are parsed, so all three spellings shown give 1001000. Text with no digits
    // leaves parseIntDef with its fallback of 0.
    return parseIntDef(s.digits({"CEP"}), 0);
}

void readIde(const IniFile &ini, TIde &ide, const ReaderDefaults &defaults) {
    // The long section name is tried first, then the short one. The keys below are read from
    // whichever is returned.
    const IniSection s = pickSection(ini, Identificacao, Ide);
    // Where a key list holds several names, they are alternative spellings of one field.
    ide.cNF = s.integer({"cNF", "Codigo"});
    ide.natOp = s.text({"natOp", "NaturezaOperacao"});
    ide.indPag = s.code(CodigoParaIndicadorPagamento, {"indPag", "FormaPag"}, "0");
    ide.modelo = s.integer({"mod", "Modelo"}, 65);
    ide.serie = s.integer({"Serie"}, 1);
    ide.nNF = s.integer({"nNF", "Numero"});
    ide.dEmi = s.date({"dhEmi", "dEmi", "Emissao"});
    ide.dSaiEnt = s.date({"dhSaiEnt", "dSaiEnt", "Saida"});
    ide.hSaiEnt = s.date({"hSaiEnt"});
    ide.tpNF = s.code(CodigoParaTipoNFe, {"tpNF", "Tipo"}, "1");
    ide.idDest = s.code(CodigoParaDestinoOperacao, {"idDest"}, "1");
    ide.tpImp = s.code(CodigoParaTipoImpressao, {"tpImp"}, "1");
    // tpEmis and tpAmb default to the caller's ReaderDefaults. They are turned into text because
    // code() takes its default as a code string.
    ide.tpEmis = s.code(CodigoParaTipoEmissao, {"tpEmis"}, std::to_string(defaults.tpEmis));
    ide.tpAmb = s.code(CodigoParaTipoAmbiente, {"tpAmb"}, std::to_string(defaults.ambiente));
    ide.finNFe = s.code(CodigoParaFinalidadeNFe, {"finNFe", "Finalidade"}, "0");
    ide.indFinal = s.code(CodigoParaConsumidorFinal, {"indFinal"}, "0");
    ide.indPres = s.code(CodigoParaPresencaComprador, {"indPres"}, "0");
    ide.indIntermed = s.code(CodigoParaIndicadorIntermediador, {"indIntermed"});
    ide.procEmi = s.code(CodigoParaProcessoEmissao, {"procEmi"}, "0");
    ide.verProc = s.text({"verProc"}, "OrvoNFe");
    ide.dhCont = s.date({"dhCont"});
    ide.xJust = s.text({"xJust"});
    ide.cMunFG = s.integer({"cMunFG"});
    ide.cMunFGIBS = s.integer({"cMunFGIBS"});
    ide.tpNFDebito = s.tableCode(CodigoParaTipoNFDebito, {"tpNFDebito"});
    ide.tpNFCredito = s.tableCode(CodigoParaTipoNFCredito, {"tpNFCredito"});
    ide.gCompraGov.pRedutor = s.number({"pRedutor"});
    // tpEnteGov is read only for a positive pRedutor. With pRedutor zero or absent it keeps the
    // value already in the model.
    if (ide.gCompraGov.pRedutor > 0)
        ide.gCompraGov.tpEnteGov = s.tableCode(CodigoParaTipoEnteGov, {"tpEnteGov"});
}

// The type of a referenced document: `Tipo` upper-cased, else the kind of the
// first key filled in; empty when there is nothing to read.
std::string referenceType(const IniSection &s) {
    // An explicit Tipo wins over the key scan and is upper-cased, so "nfe" compares equal to
    // "NFE". A Tipo of SAT can only come from here.
    std::string tipo = s.text({"Tipo"});
    if (!tipo.empty())
        return upperAscii(tipo);
    // The first filled key decides, so order matters. A section with both IE and CNPJ is read as
    // NFP, and refNFe outranks every other key.
    static constexpr std::pair<std::string_view, std::string_view> byKey[] = {
        {"refNFe", "NFE"}, {"refNFeSig", "NFE"}, {"refCTe", "CTE"},
        {"nECF", "ECF"},   {"IE", "NFP"},        {"CNPJ", "NF"}};
    for (const auto &[key, type] : byKey)
        if (!s.text({IniFile::Key(key)}).empty())
            return std::string(type);
    return {};
}

void readReferences(const IniFile &ini, TNFrefCollection &refs) {
    // References are read from index 1 upward. The first section with no type ends the list, so a
    // gap hides every later reference.
    for (int i = 1; i <= maxIniIndex(3); ++i) {
        const IniSection s(ini, numberedSection(NFref, {{i, 3}}));
        const std::string tipo = referenceType(s);
        if (tipo.empty())
            return;
        // The entry is added before the type is matched. A Tipo outside the branches below
        // therefore still leaves an entry with default values.
        TNFrefCollectionItem &ref = refs.Add();
        if (tipo == "NFE" || tipo == "SAT") {
            ref.refNFe = s.text({"refNFe"});
            ref.refNFeSig = s.text({"refNFeSig"});
        } else if (tipo == "NF") {
            ref.RefNF.cUF = s.integer({"cUF"});
            ref.RefNF.AAMM = s.text({"AAMM"});
            ref.RefNF.CNPJ = s.text({"CNPJ"});
            ref.RefNF.modelo = s.integer({"mod", "Modelo"});
            ref.RefNF.serie = s.integer({"Serie"});
            ref.RefNF.nNF = s.integer({"nNF"});
        } else if (tipo == "NFP") {
            ref.RefNFP.cUF = s.integer({"cUF"});
            ref.RefNFP.AAMM = s.text({"AAMM"});
            // A producer's reference takes the first of CNPJ, CPF or CNPJCPF into one field.
            ref.RefNFP.CNPJCPF = s.text({"CNPJ", "CPF", "CNPJCPF"});
            ref.RefNFP.IE = s.text({"IE"});
            ref.RefNFP.modelo = s.text({"mod", "Modelo"});
            ref.RefNFP.serie = s.integer({"Serie"});
            ref.RefNFP.nNF = s.integer({"nNF"});
        } else if (tipo == "CTE") {
            ref.refCTe = s.text({"refCTe"});
        } else if (tipo == "ECF") {
            ref.RefECF.modelo = s.code(CodigoParaECFModRef, {"mod", "ModECF"});
            ref.RefECF.nECF = s.text({"nECF"});
            ref.RefECF.nCOO = s.text({"nCOO"});
        }
    }
}

// Street number and complement keep the model's value unless given.
void assignWhenGiven(std::string &field, const std::string &value) {
    if (!value.empty())
        field = value;
}

// The address of the issuer and of the recipient: the same keys in both.
template <typename Address> void readAddress(const IniSection &s, Address &a) {
    // Street, district, city and state are always assigned, blank when absent. Only number and
    // complement are protected.
    a.xLgr = s.text({"xLgr", "Logradouro"});
    assignWhenGiven(a.nro, s.text({"nro", "Numero"}));
    assignWhenGiven(a.xCpl, s.text({"xCpl", "Complemento"}));
    a.xBairro = s.text({"xBairro", "Bairro"});
    a.cMun = s.integer({"cMun", "CidadeCod"});
    a.xMun = s.text({"xMun", "Cidade"});
    a.UF = s.text({"UF"});
    // CEP goes through cep() so the punctuation in the host's text is dropped. Country code and
    // name fall back to the values shown when absent.
    a.CEP = cep(s);
    a.cPais = s.integer({"cPais", "PaisCod"}, 1058);
    a.xPais = s.text({"xPais", "Pais"}, "BRASIL");
    a.fone = s.text({"Fone"});
}

void readEmit(const IniFile &ini, TNFe &nfe) {
    const IniSection s = pickSection(ini, Emitente, Emit);
    TEmit &emit = nfe.Emit;
    TenderEmit &ender = emit.EnderEmit;
    // The issuer's document may come under CNPJ, CNPJCPF or CPF. All three fill the same field.
    emit.CNPJCPF = s.text({"CNPJ", "CNPJCPF", "CPF"});
    emit.xNome = s.text({"xNome", "Razao"});
    emit.xFant = s.text({"xFant", "Fantasia"});
    emit.IE = s.text({"IE"});
    emit.IEST = s.text({"IEST"});
    emit.IM = s.text({"IM"});
    emit.CNAE = s.text({"CNAE"});
    emit.CRT = s.code(CodigoParaCRT, {"CRT"}, "3");
    // The address must be read before the two lines below, which derive codes from ender.
    readAddress(s, ender);
    // cUF falls back to the code derived from the address UF, so readAddress must run first to
    // fill ender.UF.
    nfe.Ide.cUF = s.integer({"cUF"}, SiglaUFParaCodigoIBGE(ender.UF));
    // A cMunFG already set by readIde is kept. Only a zero is replaced, by cMunFG or CidadeCod
    // here, and failing both by the issuer's own cMun.
    if (nfe.Ide.cMunFG == 0)
        nfe.Ide.cMunFG = s.integer({"cMunFG", "CidadeCod"}, ender.cMun);
}

void readAvulsa(const IniFile &ini, TAvulsa &avulsa) {
    const IniSection s(ini, std::string(Avulsa));
    // A section without CNPJ leaves the whole separate-issue group as the model had it.
    if (s.text({"CNPJ"}).empty())
        return;
    avulsa.CNPJ = s.text({"CNPJ"});
    avulsa.xOrgao = s.text({"xOrgao"});
    avulsa.matr = s.text({"matr"});
    avulsa.xAgente = s.text({"xAgente"});
    avulsa.fone = s.text({"fone"});
    avulsa.UF = s.text({"UF"});
    avulsa.nDAR = s.text({"nDAR"});
    avulsa.dEmi = s.date({"dEmi"});
    avulsa.vDAR = s.money({"vDAR"});
    avulsa.repEmi = s.text({"repEmi"});
    avulsa.dPag = s.date({"dPag"});
}

void readDest(const IniFile &ini, TDest &dest) {
    const IniSection s = pickSection(ini, Destinatario, Dest);
    TEnderDest &ender = dest.EnderDest;
    dest.idEstrangeiro = s.text({"idEstrangeiro"});
    dest.CNPJCPF = s.text({"CNPJ", "CNPJCPF", "CPF"});
    dest.xNome = s.text({"xNome", "NomeRazao"});
    // indIEDest defaults to code 1 when the recipient section does not give it.
    dest.indIEDest = s.code(CodigoParaIndicadorIEDest, {"indIEDest"}, "1");
    dest.IE = s.text({"IE"});
    dest.IM = s.text({"IM"});
    dest.ISUF = s.text({"ISUF"});
    dest.Email = s.text({"Email"});
    readAddress(s, ender);
}

// Pick-up (TRetirada) and delivery (TEntrega) places share their keys.
template <typename Place> void readPlace(const IniFile &ini, std::string_view name, Place &place) {
    const IniSection s(ini, std::string(name));
    // The place is read only when xLgr is given; otherwise every field keeps the model's value.
    if (s.text({"xLgr"}).empty())
        return;
    place.CNPJCPF = s.text({"CNPJ", "CPF", "CNPJCPF"});
    place.xNome = s.text({"xNome"});
    place.xLgr = s.text({"xLgr"});
    place.nro = s.text({"nro"});
    place.xCpl = s.text({"xCpl"});
    place.xBairro = s.text({"xBairro"});
    place.cMun = s.integer({"cMun"});
    place.xMun = s.text({"xMun"});
    place.UF = s.text({"UF"});
    place.CEP = cep(s);
    place.cPais = s.integer({"cPais", "PaisCod"}, 1058);
    place.xPais = s.text({"xPais", "Pais"}, "BRASIL");
    place.fone = s.text({"Fone"});
    place.Email = s.text({"Email"});
    place.IE = s.text({"IE"});
}

// [autXMLnnn] first, then [autXMLnn]; the family ends at an index where
// neither gives any digits.
void readAutXML(const IniFile &ini, TautXMLCollection &list) {
    const Keys keys = {"CNPJ", "CPF", "CNPJCPF"};
    for (int i = 1; i <= maxIniIndex(3); ++i) {
        // digits() keeps only the digits, so a punctuated CNPJ is stored bare. The two-digit name
        // is tried only while i is within the two-digit range.
        std::string digits = IniSection(ini, numberedSection(AutXML, {{i, 3}})).digits(keys);
        if (digits.empty() && i <= maxIniIndex(2))
            digits = IniSection(ini, numberedSection(AutXML, {{i, 2}})).digits(keys);
        if (digits.empty())
            return;
        // The first index where neither name gives digits ends the list. Each entry holds only
        // digits, whichever of the three keys supplied them.
        list.Add().CNPJCPF = digits;
    }
}

} // namespace

void readHeader(const IniFile &ini, TNFe &nfe, const ReaderDefaults &defaults) {
    // The version text defaults to defaults.versao and is converted by iniNumber before it is
    // stored.
    nfe.infNFe.Versao =
        iniNumber(IniSection(ini, std::string(InfNFe)).text({"versao"}, defaults.versao));
    // readIde must precede readEmit, which fills cMunFG only when readIde left it zero.
    readIde(ini, nfe.Ide, defaults);
    readReferences(ini, nfe.Ide.NFref);
    readEmit(ini, nfe);
    readAvulsa(ini, nfe.Avulsa);
    readDest(ini, nfe.Dest);
    readPlace(ini, Retirada, nfe.Retirada);
    readPlace(ini, Entrega, nfe.Entrega);
    // Each reader takes its own sections by name, so apart from readIde before readEmit the calls
    // share no state.
    readAutXML(ini, nfe.autXML);
}

} // namespace orvo::nfeini
