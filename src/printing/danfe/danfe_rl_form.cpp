/*
 * Keeps the table of DANFE template factories and runs the templates. Each template's registration
 * stores its factory under its TModeloDANFeRL slot; EscolherModelo maps a print type and the label
 * flag to a slot, and Fabrica fetches that slot's factory. A run makes one form per invoice
 * through CriarFormulario, which links the invoice and the component and applies the scale. The
 * run then either adds the forms' reports to one job for printing or preview, or sets up the PDF
 * writer and document information and renders. The run owns its forms, and they go when it returns
 * or throws.
 */
#include "printing/danfe/danfe_rl_form.h"

#include "model/nfe.h"
#include "platform/exceptions.h"
#include "platform/util/datetime_text.h"
#include "printing/base/dfe_report_fortes.h"
#include "printing/base/picture_mask.h"

#include <QGuiApplication>
#include <QScreen>

#include <array>
#include <optional>

namespace orvo {

namespace {

// The template choice: the first row whose conditions hold names the
// template; an empty condition holds for every value.
struct RegraModelo {
    // An empty tipo or etiqueta matches every value.
    std::optional<TpcnTipoImpressao> tipo;
    std::optional<bool> etiqueta;
    TModeloDANFeRL modelo;
};

// Row order decides: tiPaisagem with Etiqueta true matches the first row and gives mdPaisagem,
// while tiRetrato with Etiqueta true falls to the third row and gives mdEtiqueta.
constexpr std::array kRegrasModelo{
    RegraModelo{TpcnTipoImpressao::tiPaisagem, std::nullopt, TModeloDANFeRL::mdPaisagem},
    RegraModelo{TpcnTipoImpressao::tiSimplificado, std::nullopt, TModeloDANFeRL::mdSimplificado},
    RegraModelo{std::nullopt, true, TModeloDANFeRL::mdEtiqueta},
    RegraModelo{std::nullopt, std::nullopt, TModeloDANFeRL::mdRetrato},
};

// Indexed by the TModeloDANFeRL value, so the names must stay in the enum's order; the size is
// tied to the enum's name count.
constexpr std::array<const char *, TModeloDANFeRL_Names.size()> kClassesModelo{
    "TfrlDANFeRLRetrato", "TfrlDANFeRLPaisagem", "TfrlDANFeRLSimplificado", "TfrlDANFeRLEtiqueta"};

// Filled by the templates' registrations, which may run before main().
std::array<TFabricaDANFeRL, TModeloDANFeRL_Names.size()> &fabricas() {
    // A function-local static is built on the first call, so a registration running during another
    // file's static initialization finds the table already constructed.
    static std::array<TFabricaDANFeRL, TModeloDANFeRL_Names.size()> tabela;
    return tabela;
}

// The screen's pixels per inch; 96 without a screen.
double pixelsPorPolegada() {
    // qobject_cast rules out a plain QCoreApplication, where no screen can be queried.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr)
        if (const QScreen *tela = QGuiApplication::primaryScreen())
            return tela->logicalDotsPerInch();
    return report::kUnitsPerInch;
}

} // namespace

TfrlDANFeRL::TfrlDANFeRL() : RLNFe("RLNFe") {
    // A template's constructor runs after this one and may replace the page, as the simplified
    // template does.
    RLNFe.page = report::PageSetup::a4();
    RLNFe.previewCaption = "DANFe";
    RLNFe.showProgress = false;
}

TfrlDANFeRL::~TfrlDANFeRL() = default;

// --- Template table ---------------------------------------------------------------

TModeloDANFeRL TfrlDANFeRL::EscolherModelo(TpcnTipoImpressao tipo, bool etiqueta) {
    for (const RegraModelo &regra : kRegrasModelo)
        if ((!regra.tipo || *regra.tipo == tipo) &&
            (!regra.etiqueta || *regra.etiqueta == etiqueta))
            return regra.modelo;
    return TModeloDANFeRL::mdRetrato;
}

std::string TfrlDANFeRL::NomeModelo(TModeloDANFeRL modelo) {
    // at() throws std::out_of_range for a value past the table.
    return kClassesModelo.at(static_cast<std::size_t>(modelo));
}

TFabricaDANFeRL TfrlDANFeRL::RegistrarModelo(TModeloDANFeRL modelo, TFabricaDANFeRL fabrica) {
    TFabricaDANFeRL &lugar = fabricas().at(static_cast<std::size_t>(modelo));
    // The previous factory is moved out before the slot is overwritten, so the caller can keep it
    // or put it back.
    TFabricaDANFeRL anterior = std::move(lugar);
    lugar = std::move(fabrica);
    return anterior;
}

const TFabricaDANFeRL &TfrlDANFeRL::Fabrica(TModeloDANFeRL modelo) {
    const TFabricaDANFeRL &fabrica = fabricas().at(static_cast<std::size_t>(modelo));
    // An empty std::function means no template registered that slot.
    if (!fabrica)
        throw EOrvoNFeException("Modelo de DANFE não disponível: " + NomeModelo(modelo));
    return fabrica;
}

// --- Forms ------------------------------------------------------------------------------

std::unique_ptr<TfrlDANFeRL> TfrlDANFeRL::CriarFormulario(const TFabricaDANFeRL &modelo,
                                                          TOrvoNFeDANFeRL &ADANFe, TNFe &ANFe) {
    // An empty factory and a factory that returns null both end in the same exception.
    std::unique_ptr<TfrlDANFeRL> formulario = modelo ? modelo() : nullptr;
    if (!formulario)
        throw EOrvoNFeException("Modelo de DANFE não disponível");
    formulario->fpNFe = &ANFe;
    formulario->fpDANFe = &ADANFe;
    // Runs after fpDANFe is set, because the scale settings are read from it.
    formulario->AjustarEscala();
    return formulario;
}

std::unique_ptr<TfrlDANFeRL> TfrlDANFeRL::CriarFormularioPDF(const TFabricaDANFeRL &modelo,
                                                             TOrvoNFeDANFeRL &ADANFe, TNFe &ANFe) {
    std::unique_ptr<TfrlDANFeRL> formulario = CriarFormulario(modelo, ADANFe, ANFe);
    // The report settings follow the component's printer port even when the output is PDF.
    TDFeReportFortes::AjustarReport(formulario->RLNFe, ADANFe.PortaImpressora(), ADANFe);
    return formulario;
}

void TfrlDANFeRL::AjustarEscala() {
    if (!fpDANFe || !fpDANFe->AlterarEscalaPadrao)
        return;
    // The factor is the wanted resolution over the screen's: NovaEscala 120 on a 96-dpi screen
    // scales by 1.25.
    RLNFe.scaleBy(fpDANFe->NovaEscala / pixelsPorPolegada());
}

void TfrlDANFeRL::AjustarInfoPDF() {
    const TNFe &nfe = *fpNFe;
    // FormatarNumeroDocumento chooses the grouped picture over the plain number; the same text
    // feeds the title and the keywords.
    const std::string numero = fpDANFe->FormatarNumeroDocumento
                                   ? formatPicture(nfe.Ide.nNF, "000,000,000")
                                   : std::to_string(nfe.Ide.nNF);
    RLPDFFilter1.info.title = "DANFE - Nota fiscal nº " + numero;
    RLPDFFilter1.info.keywords =
        "Número:" + numero + "; Data de emissão: " + dateToBr(nfe.Ide.dEmi) +
        "; Destinatário: " + nfe.Dest.xNome + "; CNPJ: " + nfe.Dest.CNPJCPF +
        "; Valor total: " + formatPicture(nfe.Total.ICMSTot.vNF.ToDouble(), ",0.00");
    RLPDFFilter1.info.creator = fpDANFe->Sistema;
}

// --- Runs -------------------------------------------------------------------------------

void TfrlDANFeRL::Imprimir(const TFabricaDANFeRL &modelo, TOrvoNFeDANFeRL &ADANFe,
                           const std::vector<TNFe *> &ANotas) {
    // An empty list returns here, before formularios.front() would be read.
    if (ANotas.empty())
        return;
    // Every form lives until the job is printed or the preview closed, and
    // goes with this list on every path.
    std::vector<std::unique_ptr<TfrlDANFeRL>> formularios;
    report::ReportJob trabalho;
    for (TNFe *nota : ANotas) {
        formularios.push_back(CriarFormulario(modelo, ADANFe, *nota));
        // 0 marks a print run; the templates read it while the job prepares.
        formularios.back()->fpAuxDiferencaPDF = 0;
        trabalho.add(formularios.back()->RLNFe);
    }
    report::Report &primeiro = formularios.front()->RLNFe;
    // NomeDocumento, when set, names the job; otherwise the first form's report title does.
    trabalho.title = ADANFe.NomeDocumento().empty() ? primeiro.title : ADANFe.NomeDocumento();
    // Only the first form's report gets the printer settings.
    TDFeReportFortes::AjustarReport(primeiro, ADANFe.PortaImpressora(), ADANFe);
    if (ADANFe.MostraPreview)
        // A PDF saved from the preview is written as the last form's would be.
        trabalho.preview(ADANFe.PortaPreview(), formularios.back()->RLPDFFilter1.info);
    else
        trabalho.print(ADANFe.PortaImpressora());
}

void TfrlDANFeRL::SalvarPDF(const TFabricaDANFeRL &modelo, TOrvoNFeDANFeRL &ADANFe, TNFe &ANFe,
                            const std::string &AFile) {
    std::unique_ptr<TfrlDANFeRL> formulario = CriarFormularioPDF(modelo, ADANFe, ANFe);
    TDFeReportFortes::AjustarFiltroPDF(formulario->RLPDFFilter1, ADANFe, AFile);
    formulario->AjustarInfoPDF();
    // Set before prepare(), which runs the report hooks that read it.
    formulario->fpAuxDiferencaPDF = 10;
    formulario->RLPDFFilter1.write(formulario->RLNFe.prepare());
}

void TfrlDANFeRL::SalvarPDF(const TFabricaDANFeRL &modelo, TOrvoNFeDANFeRL &ADANFe, TNFe &ANFe,
                            std::string &AStream) {
    std::unique_ptr<TfrlDANFeRL> formulario = CriarFormularioPDF(modelo, ADANFe, ANFe);
    TDFeReportFortes::AjustarFiltroStream(formulario->RLPDFFilter1, ADANFe);
    formulario->AjustarInfoPDF();
    formulario->fpAuxDiferencaPDF = 10;
    const report::PdfWriter &filtro = formulario->RLPDFFilter1;
    // The prepared pages are rendered with the filter's document information and progress setting,
    // and the result replaces AStream's content.
    AStream = report::renderPdf(formulario->RLNFe.prepare(), filtro.info, filtro.showProgress);
}

void TfrlDANFeRL::SalvarPDF(const TFabricaDANFeRL &modelo, TOrvoNFeDANFeRL &ADANFe,
                            const std::vector<TNFe *> &ANotas, std::string &AStream) {
    if (ANotas.empty())
        return;
    std::vector<std::unique_ptr<TfrlDANFeRL>> formularios;
    report::ReportJob trabalho;
    for (TNFe *nota : ANotas) {
        formularios.push_back(CriarFormularioPDF(modelo, ADANFe, *nota));
        TfrlDANFeRL &formulario = *formularios.back();
        // Every form is set up for stream output, though only the first form's filter information
        // and progress setting reach renderPdf.
        TDFeReportFortes::AjustarFiltroStream(formulario.RLPDFFilter1, ADANFe);
        formulario.AjustarInfoPDF();
        formulario.fpAuxDiferencaPDF = 10;
        trabalho.add(formulario.RLNFe);
    }
    const report::PdfWriter &filtro = formularios.front()->RLPDFFilter1;
    trabalho.title = formularios.front()->RLNFe.title;
    AStream = report::renderPdf(trabalho.prepare(), filtro.info, filtro.showProgress);
}

} // namespace orvo
