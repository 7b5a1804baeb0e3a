#pragma once
// TfrlDANFeRL: the base of the A4 DANFE templates. A template builds its
// bands in its constructor and fills them from fpNFe and fpDANFe in its
// report hooks, which run when the report is prepared. The class operations
// Imprimir and SalvarPDF are the only way a template is run: one form per
// invoice, freed when the operation ends.
//
// The templates register a factory in the template table below; the A4
// component picks the template from TipoDANFE and Etiqueta at every call.

#include "platform/enum_names.h"
#include "platform/report/pdf_writer.h"
#include "platform/report/report.h"
#include "printing/danfe/danfe_rl.h"

#include <QColor>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orvo {

class TNFe;
class TfrlDANFeRL;

// The four DANFE templates.
ORVO_ENUM(TModeloDANFeRL, mdRetrato, mdPaisagem, mdSimplificado, mdEtiqueta)

using TFabricaDANFeRL = std::function<std::unique_ptr<TfrlDANFeRL>()>;

class TfrlDANFeRL {
public:
    TfrlDANFeRL();
    virtual ~TfrlDANFeRL();
    TfrlDANFeRL(const TfrlDANFeRL &) = delete;
    TfrlDANFeRL &operator=(const TfrlDANFeRL &) = delete;

    // The DANFE report (A4 portrait, preview caption "DANFe") and its PDF
    // output.
    report::Report RLNFe;
    report::PdfWriter RLPDFFilter1;

    // --- Template table ---------------------------------------------------------

    // The template of a DANFE type: landscape and simplified by their type,
    // then the label by `etiqueta`, the portrait for every other case.
    static TModeloDANFeRL EscolherModelo(TpcnTipoImpressao tipo, bool etiqueta);
    // The class name of a template ("TfrlDANFeRLRetrato"...).
    static std::string NomeModelo(TModeloDANFeRL modelo);
    // Puts the factory of a template into the table; the factory it
    // replaces comes back (empty when there was none).
    static TFabricaDANFeRL RegistrarModelo(TModeloDANFeRL modelo, TFabricaDANFeRL fabrica);
    // The registered factory of a template; EOrvoNFeException
    // "Modelo de DANFE não disponível: <classe>" when there is none.
    static const TFabricaDANFeRL &Fabrica(TModeloDANFeRL modelo);

    // --- Runs -------------------------------------------------------------------

    // One form per invoice, printed (or previewed by MostraPreview) as one
    // job whose page numbers restart with every invoice. An empty list does
    // nothing.
    static void Imprimir(const TFabricaDANFeRL &modelo, TOrvoNFeDANFeRL &ADANFe,
                         const std::vector<TNFe *> &ANotas);
    // One invoice into a PDF file.
    static void SalvarPDF(const TFabricaDANFeRL &modelo, TOrvoNFeDANFeRL &ADANFe, TNFe &ANFe,
                          const std::string &AFile);
    // One invoice into a PDF held in `AStream` (its previous content goes).
    static void SalvarPDF(const TFabricaDANFeRL &modelo, TOrvoNFeDANFeRL &ADANFe, TNFe &ANFe,
                          std::string &AStream);
    // Every invoice, in list order, into one PDF held in `AStream`; page
    // numbers restart with every invoice and the document information is the
    // first invoice's. An empty list leaves the stream as it is.
    static void SalvarPDF(const TFabricaDANFeRL &modelo, TOrvoNFeDANFeRL &ADANFe,
                          const std::vector<TNFe *> &ANotas, std::string &AStream);

protected:
    TNFe *fpNFe = nullptr;                          // the invoice printed (not owned)
    TOrvoNFeDANFeRL *fpDANFe = nullptr;             // the component whose settings apply
    QColor fpCorDestaqueProdutos{0xE5, 0xE5, 0xE5}; // shade of highlighted item rows
    // 0 when printing or previewing, 10 when rendering PDF: the templates
    // narrow certain value fields by it.
    int fpAuxDiferencaPDF = 0;
    // Items of fpNFe, counted by the templates while they prepare page 1.
    int fpQuantItens = 0;

private:
    // A form of the template for one invoice, scaled and ready to run.
    static std::unique_ptr<TfrlDANFeRL> CriarFormulario(const TFabricaDANFeRL &modelo,
                                                        TOrvoNFeDANFeRL &ADANFe, TNFe &ANFe);
    // A form set up for PDF output: report settings, document information.
    static std::unique_ptr<TfrlDANFeRL> CriarFormularioPDF(const TFabricaDANFeRL &modelo,
                                                           TOrvoNFeDANFeRL &ADANFe, TNFe &ANFe);
    void AjustarEscala();
    void AjustarInfoPDF();
};

} // namespace orvo
