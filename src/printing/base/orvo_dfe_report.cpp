/*
 * Holds the behaviour of the print component's settings and of the DANFe text builders. The
 * setters keep ranges and forms: decimal places are clamped, negative copy counts are ignored, and
 * a document name or PDF path is split into a folder with a trailing "/" and a file name that gets
 * ".pdf" by default. GetPathPDF resolves the PDF folder and, when UsaSeparadorPathPDF is on,
 * passes it to the AplicarSeparadorPathPDF hook, which the DANFe class overrides to build the
 * folder from the component's file settings. The Manter* builders turn the invoice model into
 * printed texts, joined with CaractereQuebraDeLinha and SeparadorDetalhamentos, and the Calcular*
 * methods derive item and total amounts.
 */
#include "printing/base/orvo_dfe_report.h"

#include "model/codes/nfe_descriptions.h"
#include "model/validation/validador.h"
#include "platform/exceptions.h"
#include "platform/util/files.h"
#include "platform/util/numbers.h"
#include "platform/util/strings.h"
#include "printing/base/picture_mask.h"
#include "services/orvo_nfe.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace orvo {

namespace {

std::string comBarra(std::string folder) {
    // Appends "/" unless the text already ends in one; an empty text becomes "/".
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

double emDouble(const Currency &valor) {
    return valor.ToDouble();
}

// Every occurrence of `marca` (letter case ignored) replaced by `por`.
std::string trocarIgnorandoCaixa(const std::string &texto, const std::string &marca,
                                 const std::string &por) {
    // With an empty marker, find would keep returning the same position and the loop would never
    // advance, so the text is returned as is.
    if (marca.empty())
        return texto;
    // The search runs on a lowered copy while the pieces are copied from the original, so the text
    // that is kept keeps its own case.
    const std::string baixo = lowerAscii(texto);
    const std::string marcaBaixa = lowerAscii(marca);
    std::string out;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t achado = baixo.find(marcaBaixa, pos);
        if (achado == std::string::npos)
            break;
        out.append(texto, pos, achado - pos);
        out += por;
        // The search resumes after each match, so matches never overlap; e.g. "aaa" with the
        // marker "aa" has only its first two letters replaced.
        pos = achado + marca.size();
    }
    out.append(texto, pos, std::string::npos);
    return out;
}

} // namespace

// --- TCasasDecimais ------------------------------------------------------------

void TCasasDecimais::SetqCom(int value) {
    // Example: 7 is stored as 4, and -2 as 0.
    FqCom = std::clamp(value, 0, 4);
}

void TCasasDecimais::SetvUnCom(int value) {
    // Unit values take up to 10 decimal places; e.g. 12 is stored as 10.
    FvUnCom = std::clamp(value, 0, 10);
}

void TCasasDecimais::SetAliquota(int value) {
    FAliquota = std::clamp(value, 0, 4);
}

// --- TOrvoDFeReport ------------------------------------------------------------

TOrvoDFeReport::TOrvoDFeReport() : PastaPrograma(comBarra(programFolder().string())) {}

void TOrvoDFeReport::SetNumCopias(int value) {
    // A negative count is ignored and the previous value is kept.
    if (value >= 0)
        FNumCopias = value;
}

void TOrvoDFeReport::SetNomeDocumento(const std::string &value) {
    // The comparison is made before trimming, so setting the same text twice does nothing.
    if (value == FNomeDocumento)
        return;
    std::string nome = trim(value);
    const std::filesystem::path caminho(nome);
    // A folder in the name replaces FPathPDF; e.g. "/tmp/nota" sets FPathPDF to "/tmp/" and the
    // name to "nota.pdf".
    if (caminho.has_parent_path()) {
        FPathPDF = comBarra(caminho.parent_path().string());
        nome = caminho.filename().string();
    }
    // A name that is blank or only a folder keeps the previous name, although a folder given with
    // it has already been stored.
    if (nome.empty())
        return;
    if (!std::filesystem::path(nome).has_extension())
        nome += ".pdf";
    FNomeDocumento = nome;
}

void TOrvoDFeReport::SetPathPDF(const std::string &value) {
    if (value == FPathPDF)
        return;
    std::string pasta = trim(value);
    std::string nome;
    const std::filesystem::path caminho(pasta);
    // A value with an extension is taken as a full file path: "/out/danfe.pdf" gives the folder
    // "/out/" and passes "danfe.pdf" to SetNomeDocumento.
    if (caminho.has_extension()) {
        nome = caminho.filename().string();
        pasta = caminho.parent_path().string();
    }
    // An empty folder part leaves FPathPDF unchanged.
    if (!pasta.empty())
        FPathPDF = comBarra(pasta);
    if (!nome.empty())
        SetNomeDocumento(nome);
}

std::string TOrvoDFeReport::GetPathPDF() {
    std::string pasta = trim(FPathPDF);
    // Default: the "pdf/" subfolder of the program's folder.
    if (pasta.empty())
        pasta = comBarra(PastaPrograma) + "pdf/";
    if (UsaSeparadorPathPDF)
        pasta = comBarra(trim(AplicarSeparadorPathPDF(pasta)));
    return pasta;
}

std::string TOrvoDFeReport::AplicarSeparadorPathPDF(const std::string &aPath) {
    // The base class uses the folder unchanged.
    return aPath;
}

std::string TOrvoDFeReport::NomeArquivoPDF(const std::string &pasta,
                                           const std::string &nomePadrao) const {
    // The document name wins over nomePadrao, and a folder inside that name replaces `pasta`; e.g.
    // pasta "/a" with the name "b/c.pdf" gives "b/" + "c.pdf".
    std::string folder = comBarra(pasta);
    std::string nome = trim(FNomeDocumento);
    if (nome.empty())
        nome = trim(nomePadrao);
    const std::filesystem::path caminho(nome);
    if (caminho.has_parent_path()) {
        folder = comBarra(caminho.parent_path().string());
        nome = caminho.filename().string();
    }
    return folder + nome;
}

std::string TOrvoDFeReport::FormatarQuantidade(double dValor, bool dForcarDecimais) {
    const double fracao = dValor - std::trunc(dValor);
    // A value without a fractional part, unless decimals are forced, is printed in general form
    // with ',' as the decimal separator.
    if (!(fracao > 0) && !dForcarDecimais)
        return formatGeneral(dValor, ',');
    // With the mask format the configured picture is used as given; otherwise a picture is built
    // from the clamped number of decimals.
    if (CasasDecimais.Formato == TDetFormato::tdetMascara)
        return formatPicture(dValor, CasasDecimais.MaskqCom);
    return formatPicture(dValor, pictureForDecimals(CasasDecimais.qCom()));
}

std::string TOrvoDFeReport::FormatarValorUnitario(double dValor) {
    if (CasasDecimais.Formato == TDetFormato::tdetMascara)
        return formatPicture(dValor, CasasDecimais.MaskvUnCom);
    return formatPicture(dValor, pictureForDecimals(CasasDecimais.vUnCom()));
}

std::string TOrvoDFeReport::FormatarAliquota(double dValor) {
    if (CasasDecimais.Formato == TDetFormato::tdetMascara)
        return formatPicture(dValor, CasasDecimais.MaskAliquota);
    return formatPicture(dValor, pictureForDecimals(CasasDecimais.Aliquota()));
}

// --- TOrvoDFeDANFeReport: link and folders --------------------------------------

void TOrvoDFeDANFeReport::SetOrvoNFe(TOrvoDFe *value) {
    // A null component unlinks; any other must be a TOrvoNFe, or EOrvoNFeException is raised, so
    // this setter never passes another kind to the base.
    if (value == nullptr) {
        DANFeReportBase::SetOrvoNFe(nullptr);
        return;
    }
    auto *nfe = dynamic_cast<TOrvoNFe *>(value);
    if (!nfe)
        throw EOrvoNFeException("OrvoDANFE.NFE deve ser do tipo TOrvoNFe");
    DANFeReportBase::SetOrvoNFe(nfe);
}

std::string TOrvoDFeDANFeReport::AplicarSeparadorPathPDF(const std::string &aPath) {
    TOrvoNFe *componente = OrvoNFe();
    // Without a component, or when it has no documents, the folder stays as given.
    if (!componente || componente->NotasFiscais().Count() == 0)
        return aPath;
    int indice = IndexImpressaoIndividual;
    // The document at IndexImpressaoIndividual names the folder; an index out of range falls back
    // to the first document.
    if (indice < 0 || indice >= componente->NotasFiscais().Count())
        indice = 0;
    const TNFe &nfe = componente->NotasFiscais().Items(indice).NFe();
    auto &arquivos = componente->Configuracoes().Arquivos();

    // With EmissaoPathNFe the folder is dated by the emission date, otherwise by the component's
    // clock at this moment.
    const TDateTime data = arquivos.EmissaoPathNFe ? nfe.Ide.dEmi : componente->Relogio().Now();
    std::string modelo;
    // Model 55 gives "NFe", 65 gives "NFCe" and 0 gives the component's model name; any other
    // number leaves the model text empty.
    if (nfe.Ide.modelo == 55)
        modelo = "NFe";
    else if (nfe.Ide.modelo == 65)
        modelo = "NFCe";
    else if (nfe.Ide.modelo == 0)
        modelo = componente->GetNomeModeloDFe();
    // The literal passed to GetPath is the model text only when AdicionarLiteral is set.
    const std::string literal = arquivos.AdicionarLiteral ? modelo : "";
    return arquivos.GetPath(aPath, literal, nfe.Emit.CNPJCPF, nfe.Emit.IE, data, modelo);
}

std::string TOrvoDFeDANFeReport::SeparadorDetalhamentos() const {
    return QuebraLinhaEmDetalhamentos ? "\r\n" : " - ";
}

std::string TOrvoDFeDANFeReport::CaractereQuebraDeLinha() const {
    if (const TOrvoNFe *componente = OrvoNFe())
        return componente->Configuracoes().WebServices().QuebradeLinha;
    // Without a component the marker is "|".
    return "|";
}

// --- Text builders ------------------------------------------------------------

std::string TOrvoDFeDANFeReport::ManterCodigo(const std::string &scEAN, const std::string &scProd) {
    const std::string ean = trim(scEAN);
    // The EAN is used only when that option is on, the EAN is non-blank and it is not "SEM GTIN";
    // otherwise the trimmed product code is used.
    if (ImprimeCodigoEan && !ean.empty() && ean != "SEM GTIN")
        return ean;
    return trim(scProd);
}

std::string TOrvoDFeDANFeReport::ManterNomeImpresso(const std::string &sXNome,
                                                    const std::string &sXFant) {
    // A blank trade name falls back to the legal name.
    if (ImprimeNomeFantasia && !sXFant.empty())
        return sXFant;
    return sXNome;
}

std::string TOrvoDFeDANFeReport::ManterUnidades(const std::string &sUCom,
                                                const std::string &sUTrib) {
    std::string texto = trim(sUCom);
    const std::string trib = trim(sUTrib);
    // The taxable unit goes on a second line only when present; the quantities and unit values
    // below take the same two-line shape, with their second line only for a taxable value above
    // zero.
    if (!trib.empty())
        texto += "\r\n" + trib;
    return texto;
}

std::string TOrvoDFeDANFeReport::ManterQuantidades(double dQCom, double dQTrib) {
    std::string texto = FormatarQuantidade(dQCom, true);
    if (dQTrib > 0)
        texto += "\r\n" + FormatarQuantidade(dQTrib, true);
    return texto;
}

std::string TOrvoDFeDANFeReport::ManterValoresUnitarios(double dVCom, double dVTrib) {
    std::string texto = FormatarValorUnitario(dVCom);
    if (dVTrib > 0)
        texto += "\r\n" + FormatarValorUnitario(dVTrib);
    return texto;
}

std::string TOrvoDFeDANFeReport::ManterInfAdFisco(const TNFe &ANFe) {
    std::string texto = ANFe.InfAdic.infAdFisco;
    // Only one trailing CRLF is removed.
    if (texto.ends_with("\r\n"))
        texto.resize(texto.size() - 2);
    if (texto.empty())
        return texto;
    const auto &adic = ANFe.InfAdic;
    const bool temMais = !adic.infCpl.empty() || adic.obsFisco.Count() > 0 ||
                         adic.procRef.Count() > 0 || adic.obsCont.Count() > 0;
    const std::string marca = CaractereQuebraDeLinha();
    // When other additional information follows, the text must end with the line-break marker
    // (added once if missing), so that the next block starts on its own line.
    if (temMais && !texto.ends_with(marca))
        texto += marca;
    return texto;
}

std::string TOrvoDFeDANFeReport::TrataDocumento(const std::string &sCNPJCPF) {
    if (sCNPJCPF.empty())
        return "";
    // A 14-character document is labelled CNPJ and any other length CPF, each label with a leading
    // blank.
    return (sCNPJCPF.size() == 14 ? " CNPJ: " : " CPF: ") + MascararCNPJCPF(sCNPJCPF);
}

std::string TOrvoDFeDANFeReport::ManterinfAdProd(const TNFe &aNFE, int inItem) {
    // Printed only when ExibeInforAdicProduto is infDescricao and the item index is valid.
    if (ExibeInforAdicProduto != TinfAdcProd::infDescricao || !ItemValido(aNFE, inItem))
        return "";
    const std::string separador = SeparadorDetalhamentos();
    // Line-break markers inside the item's text become the detail separator, and the separator is
    // put in front so that the text follows xProd.
    std::string texto =
        trocarIgnorandoCaixa(trim(aNFE.Det[inItem].infAdProd), CaractereQuebraDeLinha(), separador);
    if (!texto.empty())
        texto = separador + texto;
    return texto;
}

std::string TOrvoDFeDANFeReport::ManterXPedNItemPed(const TNFe &aNFE, int inItem) {
    if (!ImprimeXPedNItemPed || !ItemValido(aNFE, inItem))
        return "";
    const TProd &prod = aNFE.Det[inItem].Prod;
    if (prod.xPed.empty() && prod.nItemPed.empty())
        return "";
    // The leading ';' becomes the separator, so the order data follows the description.
    const std::string texto = ";N.Pedido = " + prod.xPed + "  N.Item = " + prod.nItemPed;
    return replaceAll(texto, ";", SeparadorDetalhamentos());
}

std::string TOrvoDFeDANFeReport::ManterXProd(const TNFe &aNFE, int inItem) {
    if (!ItemValido(aNFE, inItem))
        return "";
    // The description comes first, then its additional text and its order data, each already led
    // by the separator.
    return aNFE.Det[inItem].Prod.xProd + ManterinfAdProd(aNFE, inItem) +
           ManterXPedNItemPed(aNFE, inItem);
}

std::string TOrvoDFeDANFeReport::ManterInfCompl(const TNFe &ANFe) {
    return ANFe.InfAdic.infCpl;
}

namespace {

// Entries joined by the marker, ended by the marker and one blank.
template <typename Lista, typename Texto>
std::string juntarObservacoes(const Lista &lista, const std::string &marca, Texto texto) {
    // An empty list gives an empty text; otherwise the entries "A" and "B" with the marker "|"
    // give "A|B| ".
    if (lista.Count() == 0)
        return "";
    std::string out;
    for (const auto &item : lista) {
        if (!out.empty())
            out += marca;
        out += texto(item);
    }
    return out + marca + " ";
}

} // namespace

std::string TOrvoDFeDANFeReport::ManterInfContr(const TNFe &ANFe) {
    if (!ImprimeInfContr)
        return "";
    return juntarObservacoes(ANFe.InfAdic.obsCont, CaractereQuebraDeLinha(),
                             [](const auto &obs) { return obs.xCampo + ": " + obs.xTexto; });
}

std::string TOrvoDFeDANFeReport::ManterObsFisco(const TNFe &ANFe) {
    return juntarObservacoes(ANFe.InfAdic.obsFisco, CaractereQuebraDeLinha(),
                             [](const auto &obs) { return obs.xCampo + ": " + obs.xTexto; });
}

std::string TOrvoDFeDANFeReport::ManterProcreferenciado(const TNFe &ANFe) {
    return juntarObservacoes(
        ANFe.InfAdic.procRef, CaractereQuebraDeLinha(), [](const TprocRefCollectionItem &proc) {
            return "PROCESSO OU ATO CONCESSÓRIO Nº: " + proc.nProc +
                   " - ORIGEM: " + IndicadorProcessoParaDescricao(proc.indProc);
        });
}

std::string TOrvoDFeDANFeReport::ManterVprod(double dVProd, double dvDesc) {
    // With ImprimeTotalLiquido the item's discount is taken off, e.g. 100.00 with a discount of
    // 5.00 prints the value 95.00.
    return formatPicture(ImprimeTotalLiquido ? dVProd - dvDesc : dVProd, ",0.00");
}

std::string TOrvoDFeDANFeReport::ManterCst(TpcnCRT dCRT, TpcnCSOSNIcms dCSOSN, TpcnCSTIcms dCST) {
    // Simples Nacional and MEI print the CSOSN, except with CST 02, 15, 53 or 61, which print the
    // CST; any other regime prints the CST.
    const bool simples = dCRT == TpcnCRT::crtSimplesNacional || dCRT == TpcnCRT::crtMEI;
    const bool cstMonofasico = dCST == TpcnCSTIcms::cst02 || dCST == TpcnCSTIcms::cst15 ||
                               dCST == TpcnCSTIcms::cst53 || dCST == TpcnCSTIcms::cst61;
    if (!simples || cstMonofasico)
        return CSTICMSParaCodigo(dCST);
    return CSOSNParaCodigo(dCSOSN);
}

std::string TOrvoDFeDANFeReport::ManterdvTotTrib(double dvTotTrib) {
    // When item taxes are not shown, "0,00" is printed instead of the value.
    if (!ExibeTotalTributosItem)
        return "0,00";
    return formatPicture(dvTotTrib, ",0.00");
}

// --- Value computations -------------------------------------------------------

double TOrvoDFeDANFeReport::CalcularValorLiquidoItem(const TNFe &ANFE, int ANItem,
                                                     const TValorLiquido &ATipoCalculo) {
    // An invalid item index gives 0.
    if (!ItemValido(ANFE, ANItem))
        return 0;
    const TProd &prod = ANFE.Det[ANItem].Prod;
    double valor = emDouble(prod.vProd);
    // The discount is the one from CalcularValorDescontoItem, so it includes vICMSDeson whenever
    // that value is shown as a discount.
    if (ATipoCalculo.contains(TValorLiquidoItem::TVLDesconto))
        valor -= CalcularValorDescontoItem(ANFE, ANItem);
    if (ATipoCalculo.contains(TValorLiquidoItem::TVLOutros))
        valor += emDouble(prod.vOutro);
    if (ATipoCalculo.contains(TValorLiquidoItem::TVLFrete) ||
        ATipoCalculo.contains(TValorLiquidoItem::TVLSeguros))
        valor += emDouble(prod.vFrete) + emDouble(prod.vSeg);
    return valor;
}

double TOrvoDFeDANFeReport::CalcularValorLiquidoItem(const TNFe &ANFE, int ANItem) {
    // Uses all four parts: vProd - discount + vOutro + vFrete + vSeg.
    return CalcularValorLiquidoItem(ANFE, ANItem,
                                    {TValorLiquidoItem::TVLFrete, TValorLiquidoItem::TVLDesconto,
                                     TValorLiquidoItem::TVLOutros, TValorLiquidoItem::TVLSeguros});
}

double TOrvoDFeDANFeReport::CalcularValorDescontoItem(const TNFe &ANFE, int ANItem) {
    if (!ItemValido(ANFE, ANItem))
        return 0;
    const TDetCollectionItem &det = ANFE.Det[ANItem];
    double valor = emDouble(det.Prod.vDesc);
    // vICMSDeson counts as discount only with ExibeICMSDesoneradoComoDesconto; the total below
    // follows the same rule on the invoice totals.
    if (ExibeICMSDesoneradoComoDesconto)
        valor += emDouble(det.Imposto.ICMS.vICMSDeson);
    return valor;
}

double TOrvoDFeDANFeReport::CalcularValorDescontoTotal(const TNFe &ANFE) {
    const TICMSTot &tot = ANFE.Total.ICMSTot;
    double valor = emDouble(tot.vDesc);
    if (ExibeICMSDesoneradoComoDesconto)
        valor += emDouble(tot.vICMSDeson);
    return valor;
}

} // namespace orvo
