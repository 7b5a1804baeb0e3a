/*
 * Implements the receipt component's print operations. Each public entry point first sets pNFe,
 * either through EscolherNFe or through the loop in GerarPDFs, and then calls Executar. Executar
 * builds a fresh form and picks its sale or cancellation report. It applies the scale, margins,
 * paper width and title, and then writes a PDF, shows a preview or prints. PDF runs that have no
 * buffer record the written file through SetArquivoPDF. A run that falls back to PDF because no
 * printer is there also logs the file through Registrar.
 */
#include "printing/nfce/danfce_fortes.h"

#include "platform/exceptions.h"
#include "platform/report/pdf_writer.h"
#include "platform/report/progress.h"
#include "platform/util/scope_exit.h"
#include "platform/util/strings.h"
#include "printing/nfce/danfce_form.h"
#include "services/orvo_nfe.h"

#include <cmath>

namespace orvo {

TOrvoNFeDANFCeFortes::TOrvoNFeDANFCeFortes() = default;

TOrvoNFeDANFCeFortes::~TOrvoNFeDANFCeFortes() = default;

// Divides the roll width by the report units per millimetre (units per inch over millimetres per
// inch) and rounds to the nearest whole millimetre.
int TOrvoNFeDANFCeFortes::LarguraPapelMm(int larguraBobina) {
    return static_cast<int>(
        std::lround(larguraBobina / (report::kUnitsPerInch / report::kMmPerInch)));
}

TNFe &TOrvoNFeDANFCeFortes::EscolherNFe(TNFe *ANFe) {
    // With no invoice given, item 0 of the linked component's collection is used. With no linked
    // component either, the call raises instead.
    if (ANFe)
        pNFe = ANFe;
    else if (OrvoNFe())
        pNFe = &OrvoNFe()->NotasFiscais().Items(0).NFe();
    else
        throw EOrvoException("Componente OrvoNFe não atribuído");
    return *pNFe;
}

void TOrvoNFeDANFCeFortes::Registrar(const std::string &mensagem) {
    // Without a linked component the message is dropped. The flag filled by FazerLog is not read
    // afterwards.
    if (!OrvoNFe())
        return;
    bool tratado = false;
    OrvoNFe()->FazerLog(mensagem, tratado);
}

void TOrvoNFeDANFCeFortes::Executar(Relatorio relatorio, bool resumido, TOrvoNFeDANFCeFiltro filtro,
                                    std::string *stream) {
    const TNFe &nfe = *pNFe;
    // The form lives for this run only; it is freed also when a step raises.
    const auto form = std::make_unique<TOrvoNFeDANFCeFortesFr>(*this, nfe);
    // The factor is NovaEscala expressed in report units per inch, so every size of both reports
    // is multiplied by it.
    if (AlterarEscalaPadrao)
        form->Escalar(NovaEscala / report::kUnitsPerInch);
    const bool cancelamento = relatorio == Relatorio::Cancelamento;
    report::Report &rel = cancelamento ? form->rlCancelamento() : form->rlVenda();
    // Turning ImprimeItens off makes every sale receipt summarised, whatever the caller asked for.
    form->Resumido = resumido || !ImprimeItens;
    form->Filtro = filtro;

    // The system printer port is owned here only when no PortaImpressora is set, and it is
    // destroyed at the end of this run.
    std::unique_ptr<report::QtPrinterPort> impressoraDoSistema;
    report::PrinterPort *impressora = PortaImpressora;
    if (!impressora) {
        impressoraDoSistema = std::make_unique<report::QtPrinterPort>();
        impressora = impressoraDoSistema.get();
    }
    TDFeReportFortes::AjustarReport(rel, *impressora, *this);

    // The digits of the access key are used both in the default title and in the PDF file name;
    // the file name never carries "-cancelado".
    const std::string chave = onlyDigits(nfe.infNFe.ID);
    rel.title = !NomeDocumento().empty() ? NomeDocumento()
                                         : chave + (cancelamento ? "-cancelado" : "") + "-nfe.xml";

    rel.page.marginLeftMm = MargemEsquerda;
    rel.page.marginRightMm = MargemDireita;
    rel.page.marginTopMm = MargemSuperior;
    rel.page.marginBottomMm = MargemInferior;
    rel.page.paperWidthMm = LarguraPapelMm(LarguraBobina);
    rel.page.unlimitedHeight = FormularioContinuo;

    report::PdfInfo info;
    info.creator = Sistema;

    // With a buffer, the PDF is appended to whatever the caller's string already holds and no file
    // name is recorded. Otherwise the file is written and its final name is stored as ArquivoPDF.
    const auto gravarPDF = [&] {
        // Laid out first: when that fails nothing is written.
        const report::DisplayList paginas = rel.prepare();
        if (stream) {
            report::PdfWriter filtroPDF;
            TDFeReportFortes::AjustarFiltroStream(filtroPDF, *this);
            *stream += report::renderPdf(paginas, info, filtroPDF.showProgress);
            return;
        }
        report::PdfWriter filtroPDF;
        TDFeReportFortes::AjustarFiltroPDF(filtroPDF, *this,
                                           NomeArquivoPDF(GetPathPDF(), chave + "-nfe.pdf"));
        filtroPDF.info = info;
        filtroPDF.write(paginas);
        SetArquivoPDF(filtroPDF.fileName.string());
    };

    // A PDF run always writes, skipping the preview and printer choices below.
    if (filtro == TOrvoNFeDANFCeFiltro::fiPDF) {
        gravarPDF();
        return;
    }
    const bool semImpressora = ImprimirEmPDF || impressora->printerName().empty();
    const bool tela = TelaDisponivel ? TelaDisponivel() : report::canShowWindows();
    // A preview is shown when a screen is available, or when a real printer exists even without a
    // screen. Failing that, a missing printer means PDF and a present printer means printing.
    if (MostraPreview && (tela || !semImpressora)) {
        report::QtPreview previewDoSistema(impressora);
        rel.preview(PortaVisualizacao ? *PortaVisualizacao : previewDoSistema, info);
    } else if (semImpressora) {
        gravarPDF();
        Registrar("NFC-e gravada em PDF: " + ArquivoPDF());
    } else {
        rel.print(*impressora);
    }
}

void TOrvoNFeDANFCeFortes::GerarPDFs(TNFe *ANFe, Relatorio relatorio, bool resumido) {
    // Clearing ArquivoPDF first means a failed run leaves no stale name from an earlier one.
    SetArquivoPDF("");
    // An explicit invoice, or no linked component, means a single run. Otherwise every invoice of
    // the collection gets its own file.
    if (ANFe || !OrvoNFe()) {
        EscolherNFe(ANFe);
        Executar(relatorio, resumido, TOrvoNFeDANFCeFiltro::fiPDF, nullptr);
        return;
    }
    // IndexImpressaoIndividual is put back to 0 when the loop ends, including when a run raises.
    const auto voltarAoPrimeiro = scopeExit([this] { IndexImpressaoIndividual = 0; });
    TNotasFiscais &notas = OrvoNFe()->NotasFiscais();
    for (int i = 0; i < notas.Count(); ++i) {
        IndexImpressaoIndividual = i;
        pNFe = &notas.Items(i).NFe();
        Executar(relatorio, resumido, TOrvoNFeDANFCeFiltro::fiPDF, nullptr);
    }
}

void TOrvoNFeDANFCeFortes::ImprimirDANFE(TNFe *ANFe) {
    EscolherNFe(ANFe);
    Executar(Relatorio::Venda, false, TOrvoNFeDANFCeFiltro::fiNenhum, nullptr);
}

void TOrvoNFeDANFCeFortes::ImprimirDANFEResumido(TNFe *ANFe) {
    EscolherNFe(ANFe);
    Executar(Relatorio::Venda, true, TOrvoNFeDANFCeFiltro::fiNenhum, nullptr);
}

void TOrvoNFeDANFCeFortes::ImprimirDANFECancelado(TNFe *ANFe) {
    EscolherNFe(ANFe);
    // The cancellation receipt is always laid out summarised.
    Executar(Relatorio::Cancelamento, true, TOrvoNFeDANFCeFiltro::fiNenhum, nullptr);
}

void TOrvoNFeDANFCeFortes::ImprimirDANFEPDF(TNFe *ANFe) {
    GerarPDFs(ANFe, Relatorio::Venda, false);
}

void TOrvoNFeDANFCeFortes::ImprimirDANFEPDF(std::string &AStream, TNFe *ANFe) {
    EscolherNFe(ANFe);
    Executar(Relatorio::Venda, false, TOrvoNFeDANFCeFiltro::fiPDF, &AStream);
}

void TOrvoNFeDANFCeFortes::ImprimirDANFEResumidoPDF(TNFe *ANFe) {
    SetArquivoPDF("");
    EscolherNFe(ANFe);
    Executar(Relatorio::Venda, true, TOrvoNFeDANFCeFiltro::fiPDF, nullptr);
}

void TOrvoNFeDANFCeFortes::ImprimirDANFEResumidoPDF(std::string &AStream, TNFe *ANFe) {
    EscolherNFe(ANFe);
    Executar(Relatorio::Venda, true, TOrvoNFeDANFCeFiltro::fiPDF, &AStream);
}

void TOrvoNFeDANFCeFortes::ImprimirEVENTO(TNFe *ANFe) {
    ImprimirDANFECancelado(ANFe);
}

void TOrvoNFeDANFCeFortes::ImprimirEVENTOPDF(TNFe *ANFe) {
    SetArquivoPDF("");
    EscolherNFe(ANFe);
    Executar(Relatorio::Cancelamento, true, TOrvoNFeDANFCeFiltro::fiPDF, nullptr);
}

void TOrvoNFeDANFCeFortes::ImprimirEVENTOPDF(std::string &AStream, TNFe *ANFe) {
    EscolherNFe(ANFe);
    Executar(Relatorio::Cancelamento, true, TOrvoNFeDANFCeFiltro::fiPDF, &AStream);
}

} // namespace orvo
