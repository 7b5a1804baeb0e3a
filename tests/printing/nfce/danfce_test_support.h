#pragma once
// What the receipt tests share: a widget application, the component on the
// printer and preview stand-ins, a small NFC-e, and readers of display lists
// and PDFs.

#include "model/nfe.h"
#include "platform/report/display_list.h"
#include "platform/report/preview.h"
#include "platform/report/printer.h"
#include "printing/nfce/danfce_fortes.h"
#include "support/printing/portas_falsas.h"

#include <filesystem>
#include <string>
#include <vector>

namespace orvo::testing::recibo {

// Starts the (offscreen) widget application once per process.
void garantirAplicacao();

// A receipt component on the two test ports, with a screen to preview on
// and margins of 1 mm.
struct ReciboDeTeste {
    ReciboDeTeste();

    ImpressoraFalsa impressora;
    PreviewFalso visualizacao;
    TOrvoNFeDANFCeFortes danfce;

    // The sale (or cancellation) receipt of `nfe` as previewed.
    report::DisplayList venda(TNFe &nfe);
    report::DisplayList cancelamento(TNFe &nfe);
};

// An authorised NFC-e of three items with its key, protocol and payments.
void preencherNFCe(TNFe &nfe);

// Items of a display list named `nome`, in page order.
std::vector<const report::Item *> itens(const report::DisplayList &lista, const std::string &nome);
bool tem(const report::DisplayList &lista, const std::string &nome);
// The texts of the items named `nome`, joined by "\n".
std::string texto(const report::DisplayList &lista, const std::string &nome);
// The same joined by blanks: a text as written before its memo wrapped it
// (the blank at each break comes back).
std::string corrido(const report::DisplayList &lista, const std::string &nome);

// Every character `largura` units wide at 10 points, in proportion to the
// size.
TDFeReportFortes::MedidaTexto larguraFixa(double largura = 5);

// pdftotext of a PDF file or of PDF bytes.
std::string textoDoPdf(const std::filesystem::path &arquivo);
std::string textoDosBytes(const std::string &pdf);
// pdfinfo's pages and the width of page 1 in millimetres.
int paginasDoPdf(const std::filesystem::path &arquivo);
double larguraMmDoPdf(const std::filesystem::path &arquivo);
// The QR codes zbarimg reads on page 1 rendered by pdftoppm at 300 dpi.
std::vector<std::string> qrCodesDoPdf(const std::filesystem::path &arquivo);
// Page 1 as a PNG kept under the build tree for a person to look at; the
// path written.
std::filesystem::path guardarPng(const std::filesystem::path &arquivo, const std::string &nome);

} // namespace orvo::testing::recibo
