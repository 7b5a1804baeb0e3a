/*
 * Routes the A4 component's print and PDF requests to the template table. Each request collects
 * the invoices to render: the one given, or the linked collection. It picks the template factory
 * from TipoDANFE and Etiqueta at that moment and hands both to TfrlDANFeRL's Imprimir or
 * SalvarPDF. The printer and preview ports are the ones set from outside, or defaults made on
 * first use and owned here. PDF runs record the files they wrote through SetArquivoPDF, and
 * collection runs move IndexImpressaoIndividual along the list and set it back to 0 at the end.
 */
#include "printing/danfe/danfe_rl.h"

#include "model/nfe.h"
#include "platform/report/progress.h"
#include "platform/util/scope_exit.h"
#include "platform/util/strings.h"
#include "printing/danfe/danfe_rl_form.h"
#include "services/documents/notas_fiscais.h"
#include "services/orvo_nfe.h"

namespace orvo {

namespace {

const TFabricaDANFeRL &modeloDoComponente(const TOrvoNFeDANFeRL &danfe) {
    // The template is chosen again on every call, so a change of TipoDANFE or Etiqueta takes
    // effect on the next print; Fabrica throws when the chosen template never registered.
    return TfrlDANFeRL::Fabrica(TfrlDANFeRL::EscolherModelo(danfe.TipoDANFE(), danfe.Etiqueta));
}

} // namespace

std::string FamiliaDaFonte(TNomeFonte nome) {
    switch (nome) {
    case TNomeFonte::nfCourierNew:
        return "Courier New";
    case TNomeFonte::nfArial:
        return "Arial";
    case TNomeFonte::nfTimesNewRoman:
        break;
    }
    // Reached by nfTimesNewRoman and by any value outside the named cases.
    return "Times New Roman";
}

TOrvoNFeDANFeRL::TOrvoNFeDANFeRL() = default;

TOrvoNFeDANFeRL::~TOrvoNFeDANFeRL() = default;

void TOrvoNFeDANFeRL::SetExibeEAN(bool value) {
    // Portrait discards the value, so a true set while in portrait is lost rather than kept for a
    // later switch to landscape.
    FExibeEAN = TipoDANFE() == TpcnTipoImpressao::tiRetrato ? false : value;
}

void TOrvoNFeDANFeRL::SetTipoDANFE(TpcnTipoImpressao value) {
    // The base setter runs first, so the check reads the type just set.
    TOrvoNFeDANFEClass::SetTipoDANFE(value);
    if (TipoDANFE() == TpcnTipoImpressao::tiRetrato)
        FExibeEAN = false;
}

report::PrinterPort &TOrvoNFeDANFeRL::PortaImpressora() {
    if (FPortaImpressora)
        return *FPortaImpressora;
    if (!FImpressoraPadrao)
        FImpressoraPadrao = std::make_unique<report::QtPrinterPort>();
    return *FImpressoraPadrao;
}

report::PreviewPort &TOrvoNFeDANFeRL::PortaPreview() {
    if (FPortaPreview)
        return *FPortaPreview;
    if (!FPreviewPadrao)
        FPreviewPadrao = std::make_unique<report::QtPreview>(&PortaImpressora());
    return *FPreviewPadrao;
}

bool TOrvoNFeDANFeRL::PodeMostrarPreview() const {
    return FPortaPreview != nullptr || report::canShowWindows();
}

bool TOrvoNFeDANFeRL::ImprimeEmPDF() {
    // An empty printer name, as when no printer is installed, turns every print into PDF output.
    return ImprimirEmPDF || PortaImpressora().printerName().empty();
}

std::vector<TNFe *> TOrvoNFeDANFeRL::NotasParaImprimir(TNFe *ANFe) const {
    // A given invoice wins; without one and without a linked component the list is empty.
    if (ANFe)
        return {ANFe};
    std::vector<TNFe *> notas;
    if (TOrvoNFe *componente = OrvoNFe()) {
        TNotasFiscais &colecao = componente->NotasFiscais();
        for (int i = 0; i < colecao.Count(); ++i)
            notas.push_back(&colecao.Items(i).NFe());
    }
    return notas;
}

void TOrvoNFeDANFeRL::ImprimirDANFE(TNFe *ANFe) {
    const std::vector<TNFe *> notas = NotasParaImprimir(ANFe);
    if (notas.empty())
        return;
    if (ImprimeEmPDF()) {
        // No printer to print on, or PDF asked for: the PDF files take the
        // print's place; a preview asked for is still shown where it can be.
        ImprimirDANFEPDF(ANFe);
        // When a preview is asked for and can be shown, control goes on to Imprimir, which
        // previews because MostraPreview is set.
        if (!MostraPreview || !PodeMostrarPreview())
            return;
    }
    TfrlDANFeRL::Imprimir(modeloDoComponente(*this), *this, notas);
}

void TOrvoNFeDANFeRL::ImprimirDANFEPDF(TNFe *ANFe) {
    // Cleared first, so a run that throws before its first file reports no file.
    SetArquivoPDF("");
    const std::vector<TNFe *> notas = NotasParaImprimir(ANFe);
    if (notas.empty())
        return;
    const TFabricaDANFeRL &modelo = modeloDoComponente(*this);
    auto nomeDoArquivo = [this](const TNFe &nfe) {
        return NomeArquivoPDF(GetPathPDF(), onlyDigits(nfe.infNFe.ID) + "-nfe.pdf");
    };
    if (ANFe) {
        const std::string arquivo = nomeDoArquivo(*ANFe);
        TfrlDANFeRL::SalvarPDF(modelo, *this, *ANFe, arquivo);
        SetArquivoPDF(arquivo);
        return;
    }
    // The folder of each file follows the invoice being rendered.
    auto fimDoPercurso = scopeExit([this] { IndexImpressaoIndividual = 0; });
    std::string arquivos;
    for (std::size_t i = 0; i < notas.size(); ++i) {
        IndexImpressaoIndividual = static_cast<int>(i);
        const std::string arquivo = nomeDoArquivo(*notas[i]);
        TfrlDANFeRL::SalvarPDF(modelo, *this, *notas[i], arquivo);
        arquivos += (arquivos.empty() ? "" : "\r\n") + arquivo;
        // Updated after every file, so after a failure ArquivoPDF lists, joined by CRLF, the files
        // written so far.
        SetArquivoPDF(arquivos);
    }
}

void TOrvoNFeDANFeRL::ImprimirDANFEPDF(std::string &AStream, TNFe *ANFe) {
    const TFabricaDANFeRL &modelo = modeloDoComponente(*this);
    if (ANFe) {
        // Only this invoice's PDF remains in the stream; with no invoice and an empty collection
        // the stream is left as it was.
        AStream.clear();
        TfrlDANFeRL::SalvarPDF(modelo, *this, *ANFe, AStream);
        return;
    }
    // The collection's stream print wants every invoice, not only the last.
    const std::vector<TNFe *> notas = NotasParaImprimir(nullptr);
    if (notas.empty())
        return;
    AStream.clear();
    TfrlDANFeRL::SalvarPDF(modelo, *this, notas, AStream);
}

} // namespace orvo
