#pragma once
// The voiding report: one A4 page that shows the authority's answer to a
// number-range voiding (which series and numbers, when, under which
// protocol and why).
//
// TfrmNFeDAInutRL holds the report and its PDF output and runs a form of a
// template class from start to end; TfrmNFeDAInutRLRetrato is the layout.

#include "platform/report/pdf_writer.h"
#include "platform/report/report.h"
#include "printing/danfe/danfe_rl.h"
#include "printing/events/relatorio_a4.h"
#include "services/messages/inut_nfe.h"

#include <string>
#include <vector>

namespace orvo {

class TNFe;

class TfrmNFeDAInutRL {
public:
    virtual ~TfrmNFeDAInutRL() = default;
    TfrmNFeDAInutRL(const TfrmNFeDAInutRL &) = delete;
    TfrmNFeDAInutRL &operator=(const TfrmNFeDAInutRL &) = delete;

    // Prints the voiding, or shows it in the modal preview with MostraPreview.
    template <class TModelo>
    static void Imprimir(TOrvoNFeDANFeRL &aDANFe, const TinutNFe &AInutNFe,
                         const TNFe *ANFe = nullptr) {
        TModelo formulario(aDANFe, AInutNFe, ANFe);
        formulario.ExecutarImprimir();
    }
    // Writes the voiding into a PDF file.
    template <class TModelo>
    static void SalvarPDF(TOrvoNFeDANFeRL &aDANFe, const TinutNFe &AInutNFe,
                          const std::string &AFile, const TNFe *ANFe = nullptr) {
        TModelo formulario(aDANFe, AInutNFe, ANFe);
        formulario.ExecutarSalvarPDF(AFile);
    }
    // Appends the PDF of the voiding to `AStream`; EOrvoNFeException
    // "AStream precisa estar definido" without a stream.
    template <class TModelo>
    static void SalvarPDF(TOrvoNFeDANFeRL &aDANFe, const TinutNFe &AInutNFe, std::string *AStream,
                          const TNFe *ANFe = nullptr) {
        ExigirStream(AStream);
        TModelo formulario(aDANFe, AInutNFe, ANFe);
        formulario.ExecutarSalvarPDF(*AStream);
    }

    // A4 portrait.
    report::Report RLNFeInut{"RLNFeInut"};
    report::PdfWriter RLPDFFilter1;

protected:
    TfrmNFeDAInutRL(TOrvoNFeDANFeRL &aDANFe, const TinutNFe &AInutNFe, const TNFe *ANFe);

    TOrvoNFeDANFeRL &fpDANFe;
    const TinutNFe &fpInutNFe;
    const TNFe *fpNFe;
    // The rectangles of the layout: drawn with a pen of 1 in PDF files.
    std::vector<report::Shape *> retangulos_;

private:
    static void ExigirStream(const std::string *AStream);
    void Preparar();
    void ExecutarImprimir();
    void ExecutarSalvarPDF(const std::string &AFile);
    void ExecutarSalvarPDF(std::string &AStream);
    // Document information and the thinner pen of the PDF.
    void PrepararPDF();
};

class TfrmNFeDAInutRLRetrato : public TfrmNFeDAInutRL {
public:
    TfrmNFeDAInutRLRetrato(TOrvoNFeDANFeRL &aDANFe, const TinutNFe &AInutNFe,
                           const TNFe *ANFe = nullptr);

    static constexpr const char *Caption = "Inutilização - Retrato";

private:
    void AntesDeImprimir();

    std::vector<report::Band *> bandas_;
    relatorio_a4::RegraDeFontes fontes_;
};

} // namespace orvo
