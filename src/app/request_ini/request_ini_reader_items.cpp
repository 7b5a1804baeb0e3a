// The item sections "det nItem=<n>" with their product and taxes, and the
// medicine batches "lote=<n>-<k>".

#include "app/request_ini/request_ini_reader.h"

#include "platform/util/encoding.h"
#include "platform/util/strings.h"

#include <string>

namespace orvo {
namespace {

// The last 8 characters of "00000000" + the code.
std::string paddedNcm(std::string_view ncm) {
    // The code is trimmed and prefixed with eight zeros, so the list always has at least 8 code
    // points and the start index never underflows. For example, "1234" becomes "000000001234", and
    // its last 8 characters are "00001234". A code longer than 8 characters keeps only its last 8.
    const auto chars = utf8CodePoints("00000000" + trim(ncm));
    std::string out;
    for (std::size_t i = chars.size() - 8; i < chars.size(); ++i)
        out += chars[i];
    return out;
}

// This is a linear comparison with each entry. An empty list gives false.
bool isOneOf(std::string_view value, std::initializer_list<std::string_view> list) {
    for (std::string_view item : list)
        if (value == item)
            return true;
    return false;
}

// The origin digit in front of a normal-regime CST of three characters.
TpcnOrigemMercadoria originDigit(const std::string &section, std::string_view digit,
                                 std::string_view written) {
    // The first character of the CST is looked up among the layout's origin codes. A character
    // that is not an origin is refused under ICMS_CST with the whole written text and the list of
    // accepted origins.
    const auto origins = layoutCodes(TpcnOrigemMercadoria{});
    if (const auto origin = hostCode<TpcnOrigemMercadoria>(digit, origins))
        return *origin;
    refuseHostCodeBecause(section, "ICMS_CST", written,
                          "com três caracteres, o primeiro é a origem da mercadoria: " +
                              hostCodeList(hostCodes<TpcnOrigemMercadoria>(origins)));
}

} // namespace

void RequestIniReader::CarregarDets() {
    // An absent key reads as 0 items, and a count above limites::Itens raises. Each n from 1 to
    // count names its own section, for example "det nItem=3".
    const int count = values_.Count("DadosNota", "num_itens_na_nota", 0, limites::Itens);
    for (int n = 1; n <= count; ++n)
        CarregarDet(n);
}

void RequestIniReader::CarregarDet(int nItem) {
    const auto &v = values_;
    const std::string section = "det nItem=" + std::to_string(nItem);
    // The item is appended to the invoice first, and every later read fills it in place through
    // these references.
    TDetCollectionItem &item = nfe_.Det.Add();
    TProd &prod = item.Prod;
    prod.nItem = nItem;

    prod.cProd = v.Text(section, "cProd");
    // When no cEAN key is present, the text "1" goes through the GTIN check instead. Any value the
    // validator rejects is stored as "SEM GTIN".
    const std::string cEAN = v.Text(section, "cEAN", "1");
    // The shared validator is switched to GTIN before each document is set, because it keeps its
    // type between calls.
    validador_.TipoDocto = TOrvoValTipoDocto::docGTIN;
    validador_.SetDocumento(cEAN);
    prod.cEAN = validador_.Validar() ? cEAN : "SEM GTIN";
    // The tax GTIN is always the same value as the commercial one, including "SEM GTIN".
    prod.cEANTrib = prod.cEAN;
    // CompactarEspacos drops leading blanks and collapses each run of blanks to one, so "  a   b "
    // becomes "a b ". One trailing blank can remain.
    prod.xProd = CompactarEspacos(v.Text(section, "xProd"));
    prod.cBenef = trim(v.Text(section, "cBenef"));
    item.infAdProd = trim(v.Text(section, "infAdProd"));
    prod.NCM = paddedNcm(v.Text(section, "NCM"));
    prod.EXTIPI = v.Text(section, "EXTIPI");
    prod.CFOP = v.Text(section, "CFOP");
    // Only the exact text "5929" sets the flag, and no item ever clears it, so one such item marks
    // the whole invoice.
    if (prod.CFOP == "5929")
        context_.TemCFOP5929 = true;
    prod.uCom = v.Text(section, "uCom", "un");
    prod.xPed = v.Text(section, "xPed");
    prod.nItemPed = v.Text(section, "nItemPed");
    prod.qCom = v.Money(section, "qCom");
    // Unit values are read as double through Decimal, while quantities and amounts are read as
    // Currency through Money.
    prod.vUnCom = v.Decimal(section, "vUnCom");
    prod.vProd = v.Money(section, "vProd");
    prod.uTrib = v.Text(section, "uTrib", "un");
    prod.qTrib = v.Money(section, "qTrib");
    prod.vUnTrib = v.Decimal(section, "vUnTrib");
    prod.vFrete = v.Money(section, "vFrete");
    prod.vSeg = v.Money(section, "vSeg");
    prod.vDesc = v.Money(section, "vDesc");
    prod.vOutro = v.Money(section, "vOutro");
    prod.CEST = v.Text(section, "CEST");
    prod.IndTot = v.Code<TpcnIndicadorTotal>(section, "indTot", "1");

    // Each sub-reader takes its keys from this item's section. The batch reader also uses nItem to
    // name its own sections.
    readImportDeclaration(section, prod);
    readMedicineBatches(section, nItem, prod);
    readFuel(section, prod);
    readIcms(section, item);
    readDifal(section, item);
    readIpi(section, item);
    readPisCofins(section, item);
}

void RequestIniReader::readImportDeclaration(const std::string &section, TProd &prod) {
    const auto &v = values_;
    // The key is lowercase "ndi". When it is empty or absent, no import declaration is added.
    const std::string nDI = v.Text(section, "ndi");
    if (nDI.empty())
        return;
    // At most one declaration with exactly one addition is built per item.
    TDICollectionItem &di = prod.DI.Add();
    di.nDi = nDI;
    di.dDi = v.Date(section, "dDI");
    di.dDesemb = v.Date(section, "dDesemb");
    di.xLocDesemb = v.Text(section, "xLocDesemb");
    di.UFDesemb = v.Text(section, "UFDesemb");
    di.cExportador = v.Text(section, "cExportador");
    TAdiCollectionItem &adi = di.adi.Add();
    adi.nAdicao = v.Number(section, "nAdicao", 0);
    // The key "nSeqAdic" fills the field nSeqAdi.
    adi.nSeqAdi = v.Number(section, "nSeqAdic", 0);
    adi.cFabricante = v.Text(section, "cFabricante");
    adi.vDescDI = v.Money(section, "vDescDI");
}

void RequestIniReader::readMedicineBatches(const std::string &section, int nItem, TProd &prod) {
    const auto &v = values_;
    // An absent QtdLotes reads no batches, and a count above limites::Lotes raises.
    const int count = v.Count(section, "QtdLotes", 0, limites::Lotes);
    // Today's date is taken once, so every batch with a missing or unreadable date gets the same
    // value.
    const TDateTime today = DateOf(now());
    for (int k = 1; k <= count; ++k) {
        // The section name is built from the item and batch numbers: item 3, batch 2 reads
        // "lote=3-2".
        const std::string lote = "lote=" + std::to_string(nItem) + "-" + std::to_string(k);
        TMedCollectionItem &med = prod.med.Add();
        med.nLote = v.Text(lote, "nLote");
        med.qLote = v.Money(lote, "qLote");
        // A text without "/" or one that does not parse falls back to today. A parsed year outside
        // limites::AnoMinimo..AnoMaximo raises.
        med.dFab = v.ShortDateTime(lote, "dFab", today);
        med.dVal = v.ShortDateTime(lote, "dVal", today);
        med.vPMC = v.Money(lote, "vPMC");
    }
}

void RequestIniReader::readFuel(const std::string &section, TProd &prod) {
    const auto &v = values_;
    TComb &comb = prod.comb;
    // The fuel group is filled on every item. Absent keys leave 0 or empty values.
    comb.cProdANP = v.Number(section, "combu_cProdANP", 0);
    comb.descANP = v.Text(section, "combu_descANP");
    comb.CODIF = v.Text(section, "combu_CODIF");
    comb.UFcons = v.Text(section, "combu_UFcons");
    comb.qTemp = v.Money(section, "combu_qTemp");
    comb.CIDE.qBCProd = v.Money(section, "combu_qBCprod");
    comb.CIDE.vAliqProd = v.Money(section, "combu_vAliqProd");
    comb.CIDE.vCIDE = v.Money(section, "combu_vCIDE");
}

// ---------------------------------------------------------------- ICMS

void RequestIniReader::readIcms(const std::string &section, TDetCollectionItem &item) {
    const auto &v = values_;
    TICMS &icms = item.Imposto.ICMS;
    const TpcnCRT crt = nfe_.Emit.CRT;
    const std::string written = v.Text(section, "ICMS_CST");
    std::string cst = written;
    // A normal-regime CST of three characters is the goods' origin followed
    // by the CST.
    std::optional<TpcnOrigemMercadoria> origin;
    // The length is counted in code points, so a multibyte character counts as one. Under the
    // normal regime, "040" gives origin "0" and CST "40"; a two-character "40" skips this step.
    if (utf8Length(cst) == 3 && crt == TpcnCRT::crtRegimeNormal) {
        const auto chars = utf8CodePoints(cst);
        origin = originDigit(section, chars[0], written);
        cst = chars[1] + chars[2];
    }
    // Simples Nacional (the MEI included, whose group is written as one)
    // takes a CSOSN, the normal regime a CST. A code the host wrote is one of
    // the layout's or refused; only the default "00" may be no code of the
    // regime, and then the group is not read.
    bool known = false;
    if (crt == TpcnCRT::crtRegimeNormal) {
        const auto code = readHostCodeWithin<TpcnCSTIcms>(section, "ICMS_CST", cst, written);
        // With nothing written, "00" is converted and `known` reports whether it is a code of this
        // table. A written code sets `known` directly.
        icms.CST = code ? *code : CodigoParaCSTICMS(known, "00");
        known = known || code;
    } else {
        const auto code = readHostCodeWithin<TpcnCSOSNIcms>(section, "ICMS_CST", cst, written);
        icms.CSOSN = code ? *code : CodigoParaCSOSN(known, "00");
        known = known || code;
    }
    // The group's codes are checked even where the group is not read.
    const auto orig = v.Code<TpcnOrigemMercadoria>(section, "ICMS_orig");
    // The origin is checked only when both the CST digit and ICMS_orig are given. For example, CST
    // "140" with ICMS_orig "2" is refused and the message names origin "1".
    if (origin && orig && *orig != *origin)
        refuseHostCombination(section, "ICMS_CST", written, "ICMS_orig",
                              v.Text(section, "ICMS_orig"),
                              "o primeiro caractere é a origem da mercadoria: " +
                                  OrigemMercadoriaParaCodigo(*origin));
    // Both base modes are read before the early return below, so a bad code raises even when the
    // group is skipped.
    const auto modBC = v.Code<TpcnDeterminacaoBaseIcms>(section, "ICMS_modBC", "0");
    const auto modBCST = v.Code<TpcnDeterminacaoBaseIcmsST>(section, "ICMS_modBCST", "0");
    // When the code is not known, vTotTrib, orig and every amount are left as they were.
    if (!known)
        return;

    item.Imposto.vTotTrib = v.Money(section, "vTotTrib");
    // Precedence: ICMS_orig first, then the CST's first digit, then oeNacional.
    icms.orig = orig ? *orig : origin.value_or(TpcnOrigemMercadoria::oeNacional);
    icms.modBC = modBC;
    icms.modBCST = modBCST;
    // Each row maps the key "ICMS_" plus its name to a TICMS member. Adding an amount takes only a
    // new row. An absent key stores a zero Currency.
    const struct {
        const char *name;
        Currency TICMS::*field;
    } amounts[] = {
        {"vBC", &TICMS::vBC},
        {"pICMS", &TICMS::pICMS},
        {"vICMS", &TICMS::vICMS},
        {"pMVAST", &TICMS::pMVAST},
        {"pRedBCST", &TICMS::pRedBCST},
        {"vBCST", &TICMS::vBCST},
        {"pICMSST", &TICMS::pICMSST},
        {"vICMSST", &TICMS::vICMSST},
        {"pRedBC", &TICMS::pRedBC},
        {"vICMSOp", &TICMS::vICMSOp},
        {"pDif", &TICMS::pDif},
        {"vICMSDif", &TICMS::vICMSDif},
        {"vBCSTRet", &TICMS::vBCSTRet},
        {"pST", &TICMS::pST},
        {"vICMSSTRet", &TICMS::vICMSSTRet},
        {"pRedBCEfet", &TICMS::pRedBCEfet},
        {"vBCEfet", &TICMS::vBCEfet},
        {"pICMSEfet", &TICMS::pICMSEfet},
        {"vICMSEfet", &TICMS::vICMSEfet},
        {"pCredSN", &TICMS::pCredSN},
        {"vCredICMSSN", &TICMS::vCredICMSSN},
    };
    for (const auto &a : amounts)
        icms.*a.field = v.Money(section, std::string("ICMS_") + a.name);
    // A zero or absent substitute value leaves the field untouched instead of storing zero.
    if (const Currency substitute = v.Money(section, "ICMS_vICMSSubstituto"); !substitute.IsZero())
        icms.vICMSSubstituto = substitute;
}

void RequestIniReader::readDifal(const std::string &section, TDetCollectionItem &item) {
    const auto &v = values_;
    const std::string uf = v.Text("enderDest", "UF");
    // The share is read only for a model 55 invoice that is interstate, to a non-contributor, and
    // to a destination other than RS. An absent idDest reads as no code, so it also skips; an
    // idDest that is not a code raises.
    if (uf == "RS" ||
        v.Code<TpcnDestinoOperacao>("ide", "idDest") != TpcnDestinoOperacao::doInterestadual ||
        nfe_.Dest.indIEDest != TpcnindIEDest::inNaoContribuinte || nfe_.Ide.modelo != 55)
        return;
    TICMSUFDest &difal = item.Imposto.ICMSUFDest;
    difal.vBCUFDest = v.Money(section, "vBCUFDest");
    difal.pFCPUFDest = v.Money(section, "pFCPUFDest");
    difal.pICMSUFDest = v.Money(section, "pICMSUFDest");
    difal.vFCPUFDest = v.Money(section, "vFCPUFDest");
    difal.vICMSUFDest = v.Money(section, "vICMSUFDest");
    difal.vICMSUFRemet = v.Money(section, "vICMSUFRemet");
    difal.vBCFCPUFDest = v.Money(section, "vBCFCPUFDest");
    // The interstate rate is 7% into the North, North-East, Centre-West and
    // Espírito Santo, 12% into the other states of the South and South-East.
    const int interstate = isOneOf(uf, {"MG", "PR", "RJ", "SC", "SP"}) ? 12 : 7;
    difal.pICMSInter = v.Money(section, "pICMSInter", Currency(interstate));
    // An absent pICMSInterPart defaults to 100.
    difal.pICMSInterPart = v.Money(section, "pICMSInterPart", Currency(100));
}

// ---------------------------------------------------------------- IPI, II, PIS, COFINS

void RequestIniReader::readIpi(const std::string &section, TDetCollectionItem &item) {
    const auto &v = values_;
    TIPI &ipi = item.Imposto.IPI;
    // The default "00" is a code of the table: the group is always read.
    ipi.CST = v.Code<TpcnCstIpi>(section, "IPI_CST", "00");
    ipi.clEnq = v.Text(section, "IPI_clEnq");
    ipi.cSelo = v.Text(section, "IPI_cSelo");
    ipi.cEnq = v.Text(section, "IPI_cEnq");
    // Document strips ".", "-" and "/", then trims.
    ipi.CNPJProd = v.Document(section, "IPI_CNPJProd");
    ipi.qSelo = v.Number(section, "IPI_qSelo", 0);
    ipi.vBC = v.Money(section, "IPI_vBC");
    ipi.qUnid = v.Money(section, "IPI_qUnid");
    ipi.vUnid = v.Money(section, "IPI_vUnid");
    ipi.pIPI = v.Money(section, "IPI_pIPI");
    ipi.vIPI = v.Money(section, "IPI_vIPI");
    // The devolution values go on the item, not on the IPI group.
    item.vIPIDevol = v.Money(section, "IPI_vIPIDevol");
    item.pDevol = v.Money(section, "IPI_pIPIDevol");

    // The import-tax group is filled on every item. Absent keys give zero.
    TII &ii = item.Imposto.II;
    ii.vBc = v.Money(section, "II_vBc");
    ii.vDespAdu = v.Money(section, "II_vDespAdu");
    ii.vII = v.Money(section, "II_vII");
    ii.vIOF = v.Money(section, "II_vIOF");
}

void RequestIniReader::readPisCofins(const std::string &section, TDetCollectionItem &item) {
    const auto &v = values_;
    TImposto &tax = item.Imposto;
    // Without a CST the group is not read (its CST stays the table's first).
    const auto pis = v.Code<TpcnCstPis>(section, "PIS_CST");
    bool known = false;
    // `known` is set here but never read afterwards.
    tax.PIS.CST = pis ? *pis : CodigoParaCSTPIS(known, "");
    // The PIS amounts are read only when a CST was written. The PISST group below is read either
    // way.
    if (pis) {
        tax.PIS.vBC = v.Money(section, "PIS_vBC");
        tax.PIS.pPIS = v.Money(section, "PIS_pPIS");
        tax.PIS.vPIS = v.Money(section, "PIS_vPIS");
        tax.PIS.qBCProd = v.Money(section, "PIS_qBCProd");
        tax.PIS.vAliqProd = v.Money(section, "PIS_vAliqProd");
    }
    tax.PISST.vBc = v.Money(section, "PISST_vBC");
    tax.PISST.pPis = v.Money(section, "PISST_pPIS");
    tax.PISST.qBCProd = v.Money(section, "PISST_qBCProd");
    tax.PISST.vAliqProd = v.Money(section, "PISST_vAliqProd");
    tax.PISST.vPIS = v.Money(section, "PISST_vPIS");

    const auto cofins = v.Code<TpcnCstCofins>(section, "COFINS_CST");
    tax.COFINS.CST = cofins ? *cofins : CodigoParaCSTCOFINS(known, "");
    // Same rule as PIS: the COFINS amounts are read only with a written CST, and COFINSST always.
    if (cofins) {
        tax.COFINS.vBC = v.Money(section, "COFINS_vBC");
        tax.COFINS.pCOFINS = v.Money(section, "COFINS_pCOFINS");
        tax.COFINS.vCOFINS = v.Money(section, "COFINS_vCOFINS");
        tax.COFINS.qBCProd = v.Money(section, "COFINS_qBCProd");
        tax.COFINS.vAliqProd = v.Money(section, "COFINS_vAliqProd");
    }
    tax.COFINSST.vBC = v.Money(section, "COFINSST_vBC");
    tax.COFINSST.pCOFINS = v.Money(section, "COFINSST_pCOFINS");
    tax.COFINSST.qBCProd = v.Money(section, "COFINSST_qBCProd");
    tax.COFINSST.vAliqProd = v.Money(section, "COFINSST_vAliqProd");
    tax.COFINSST.vCOFINS = v.Money(section, "COFINSST_vCOFINS");
}

} // namespace orvo
