#pragma once
// Stand-ins for the printer and the preview of the print components: they
// keep what was sent to them, so that tests read the laid-out pages.

#include "platform/report/preview.h"
#include "platform/report/printer.h"

#include <filesystem>
#include <string>
#include <vector>

namespace orvo::testing {

class ImpressoraFalsa : public report::PrinterPort {
public:
    // Empty: a machine without printers.
    std::string nome = "Impressora de teste";
    int copias = 1;
    bool duplexLigado = false;
    // Every job printed, with whether the print dialog was asked for.
    std::vector<report::DisplayList> trabalhos;
    std::vector<bool> comDialogo;

    std::string printerName() const override { return nome; }
    bool selectPrinter(const std::string &n) override;
    bool supportsDuplex() const override { return true; }
    bool duplex() const override { return duplexLigado; }
    void setDuplex(bool on) override { duplexLigado = on; }
    int copies() const override { return copias; }
    void setCopies(int c) override { copias = c; }
    bool print(const report::DisplayList &list, bool showDialog) override;
};

class PreviewFalso : public report::PreviewPort {
public:
    std::vector<report::DisplayList> mostrados;
    std::vector<report::PreviewOptions> opcoes;

    void preview(const report::DisplayList &list, const report::PreviewOptions &options) override;
};

// A folder of its own under the system's temporary folder, removed with it.
class PastaDeTeste {
public:
    PastaDeTeste();
    ~PastaDeTeste();
    PastaDeTeste(const PastaDeTeste &) = delete;
    PastaDeTeste &operator=(const PastaDeTeste &) = delete;

    const std::filesystem::path &caminho() const { return caminho_; }
    // The folder's path ending with "/".
    std::string texto() const { return caminho_.string() + "/"; }

private:
    std::filesystem::path caminho_;
};

// The texts of every item of a page, in placing order.
std::vector<std::string> textosDaPagina(const report::Page &page);

} // namespace orvo::testing
