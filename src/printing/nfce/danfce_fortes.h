#pragma once
// TOrvoNFeDANFCeFortes: the NFC-e receipt print component. Every print
// operation builds a fresh receipt form, lays out its sale or cancellation
// report for one invoice and prints it, previews it or writes it as PDF (to a
// file or into the caller's buffer); the form is freed at the end of the run,
// also when a step raises.
//
// With ImprimirEmPDF set, or when the machine has no printer, an operation
// that would print writes the PDF file instead and logs where it went; a
// preview asked by MostraPreview is still shown when a screen is there.

#include "platform/enum_names.h"
#include "platform/report/display_list.h"
#include "platform/report/preview.h"
#include "platform/report/printer.h"
#include "platform/report/report_types.h"
#include "printing/base/dfe_report_fortes.h"
#include "printing/nfce/danfce_class.h"

#include <functional>
#include <memory>
#include <string>

namespace orvo {

// What one run produces: print or preview, PDF, or HTML (never asked for).
ORVO_ENUM(TOrvoNFeDANFCeFiltro, fiNenhum, fiPDF, fiHTML)

class TOrvoNFeDANFCeFortes : public TOrvoNFeDANFCEClass {
public:
    TOrvoNFeDANFCeFortes();
    ~TOrvoNFeDANFCeFortes() override;

    std::string NomeClasse() const override { return "TOrvoNFeDANFCeFortes"; }

    int TamanhoLogoHeight = 50;
    int TamanhoLogoWidth = 77;
    // Font of the item, item-discount and item-surcharge lines.
    report::FontStyle FonteLinhaItem{"Lucida Console", 7};

    // Where printing and the preview go; null: the system's printers and the
    // modal preview window. Not owned.
    report::PrinterPort *PortaImpressora = nullptr;
    report::PreviewPort *PortaVisualizacao = nullptr;
    // Whether windows can be shown; empty: asks the running application.
    std::function<bool()> TelaDisponivel;
    // Drawn width of a text (fitted descriptions, spread columns, fonts
    // reduced to fit); empty: the installed fonts.
    TDFeReportFortes::MedidaTexto MedidaTexto;

    // The invoice of the current (or last) run.
    const TNFe *NFeAtual() const { return pNFe; }

    void ImprimirDANFE(TNFe *ANFe = nullptr) override;
    void ImprimirDANFEResumido(TNFe *ANFe = nullptr) override;
    void ImprimirDANFECancelado(TNFe *ANFe = nullptr) override;
    void ImprimirDANFEPDF(TNFe *ANFe = nullptr) override;
    void ImprimirDANFEPDF(std::string &AStream, TNFe *ANFe = nullptr) override;
    void ImprimirDANFEResumidoPDF(TNFe *ANFe = nullptr) override;
    void ImprimirDANFEResumidoPDF(std::string &AStream, TNFe *ANFe = nullptr) override;
    void ImprimirEVENTO(TNFe *ANFe = nullptr) override;
    void ImprimirEVENTOPDF(TNFe *ANFe = nullptr) override;
    void ImprimirEVENTOPDF(std::string &AStream, TNFe *ANFe = nullptr) override;

    // Paper width in millimetres for a roll width in pixels.
    static int LarguraPapelMm(int larguraBobina);

private:
    enum class Relatorio { Venda, Cancelamento };

    // The invoice given, else the first of the linked component's collection.
    TNFe &EscolherNFe(TNFe *ANFe);
    // One run over the invoice in pNFe.
    void Executar(Relatorio relatorio, bool resumido, TOrvoNFeDANFCeFiltro filtro,
                  std::string *stream);
    // Every invoice of the linked collection (or the one given) to its file.
    void GerarPDFs(TNFe *ANFe, Relatorio relatorio, bool resumido);
    void Registrar(const std::string &mensagem);

    TNFe *pNFe = nullptr;
};

} // namespace orvo
