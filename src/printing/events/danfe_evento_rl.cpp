/*
 * Prints an invoice event report on an A4 page, either to the screen preview, a printer, a PDF
 * file or a PDF appended to a string. Every output path calls Preparar first, which scales the
 * report when asked, applies the component's margins and then its report settings. The preview and
 * both PDF paths then fill the PDF metadata through AjustarInfoPDF. The invoice pointer may be
 * null, in which case only the creator field is set. ExigirStream only checks a stream pointer and
 * throws when it is null.
 */
#include "printing/events/danfe_evento_rl.h"

#include "model/nfe.h"
#include "platform/exceptions.h"
#include "platform/util/datetime_text.h"
#include "platform/util/strings.h"
#include "printing/base/dfe_report_fortes.h"
#include "printing/base/picture_mask.h"

namespace orvo {

TfrlDANFeEventoRL::TfrlDANFeEventoRL(TOrvoNFeDANFeRL &ADANFe,
                                     const TInfEventoCollectionItem &AEvento, const TNFe *ANFe)
    : fpDANFe(ADANFe), fpEventoNFe(AEvento), fpNFe(ANFe) {
    RLEvento.page = report::PageSetup::a4();
    // Designed with 7 mm on every side; the component's margins replace
    // them when the report runs.
    RLEvento.page.marginTopMm = RLEvento.page.marginBottomMm = 7;
    RLEvento.page.marginLeftMm = RLEvento.page.marginRightMm = 7;
    RLEvento.previewCaption = "DANFe";
}

void TfrlDANFeEventoRL::ExigirStream(const std::string *AStream) {
    if (AStream == nullptr)
        throw EOrvoNFeException("AStream precisa estar definido");
}

void TfrlDANFeEventoRL::Preparar() {
    if (fpDANFe.AlterarEscalaPadrao)
        RLEvento.scaleBy(relatorio_a4::FatorEscala(fpDANFe));
    // The page is laid out from the margins it has when the run starts.
    TDFeReportFortes::AjustarMargem(RLEvento, fpDANFe);
    TDFeReportFortes::AjustarReport(RLEvento, fpDANFe.PortaImpressora(), fpDANFe);
}

void TfrlDANFeEventoRL::ExecutarImprimir() {
    Preparar();
    if (fpDANFe.MostraPreview) {
        // The window title keeps only the digits of the invoice's ID, and is set only when an
        // invoice was given.
        if (fpNFe != nullptr)
            RLEvento.title = onlyDigits(fpNFe->infNFe.ID);
        // The preview receives the same PDF info, so the metadata must be filled before it opens.
        AjustarInfoPDF();
        RLEvento.preview(fpDANFe.PortaPreview(), RLPDFFilter1.info);
    } else {
        RLEvento.print(fpDANFe.PortaImpressora());
    }
}

void TfrlDANFeEventoRL::ExecutarSalvarPDF(const std::string &AFile) {
    Preparar();
    TDFeReportFortes::AjustarFiltroPDF(RLPDFFilter1, fpDANFe, AFile);
    AjustarInfoPDF();
    RLPDFFilter1.write(RLEvento.prepare());
}

void TfrlDANFeEventoRL::ExecutarSalvarPDF(std::string &AStream) {
    Preparar();
    TDFeReportFortes::AjustarFiltroStream(RLPDFFilter1, fpDANFe);
    AjustarInfoPDF();
    // The rendered PDF is appended, so anything already in AStream stays in front of it.
    AStream += report::renderPdf(RLEvento.prepare(), RLPDFFilter1.info, RLPDFFilter1.showProgress);
}

void TfrlDANFeEventoRL::AjustarInfoPDF() {
    // Set before the null check, so the creator appears even when there is no invoice.
    RLPDFFilter1.info.creator = fpDANFe.Sistema;
    if (fpNFe == nullptr)
        return;
    const TNFe &nfe = *fpNFe;
    // The same number text feeds both the title and the keywords.
    const std::string numero = fpDANFe.FormatarNumeroDocumento
                                   ? relatorio_a4::NumeroFormatado(nfe.Ide.nNF)
                                   : std::to_string(nfe.Ide.nNF);
    RLPDFFilter1.info.title = "Evento - Nota fiscal nº " + numero;
    RLPDFFilter1.info.keywords =
        "Número:" + numero + "; Data de emissão: " + dateToBr(nfe.Ide.dEmi) +
        "; Destinatário: " + nfe.Dest.xNome + "; CNPJ: " + nfe.Dest.CNPJCPF +
        "; Valor total: " + formatPicture(nfe.Total.ICMSTot.vNF.ToDouble(), ",0.00");
}

} // namespace orvo
