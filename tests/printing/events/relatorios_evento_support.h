#pragma once
// Shared by the tests of the event and voiding reports: an A4 component on
// fake ports linked to an NF-e component with a fixed clock, a small invoice,
// and readers of the laid-out pages.

#include "platform/report/display_list.h"
#include "platform/types/clock.h"
#include "printing/danfe/danfe_rl.h"
#include "services/orvo_nfe.h"
#include "support/printing/portas_falsas.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvo::testing {

// Key of invoice `nNF`: SP, 03/2026, model 55, series 1.
std::string ChaveDeTeste(int nNF);

// Invoice 1234 of 05/03/2026 with emitter, recipient and total 1.234,56.
void PreencherNotaDeTeste(TNFe &nfe, int nNF = 1234);

class RelatorioA4Teste : public ::testing::Test {
protected:
    RelatorioA4Teste();
    ~RelatorioA4Teste() override;

    // The pages shown by the last preview.
    const report::DisplayList &UltimaPrevia() const;
    std::string Arquivo(const std::string &nome) const;

    FixedClock relogio{EncodeDateTime(2026, 3, 5, 10, 0, 0)};
    TOrvoNFe componente;
    TOrvoNFeDANFeRL danfe;
    ImpressoraFalsa impressora;
    PreviewFalso preview;
    PastaDeTeste pasta;
};

// Items named `nome` on every page, in placing order.
std::vector<const report::Item *> ItensComNome(const report::DisplayList &lista,
                                               const std::string &nome);
// The texts of the items named `nome`, joined by "\n".
std::string TextoDe(const report::DisplayList &lista, const std::string &nome);
bool Tem(const report::DisplayList &lista, const std::string &nome);

// Where the tests leave pictures for a person to look at: the folder
// "artefatos" of the build tree.
std::string PastaDeArtefatos();
// Page 1 of a PDF as a PNG in that folder (pdftoppm at 100 dpi).
void GuardarPrimeiraPaginaComoPNG(const std::string &pdf, const std::string &nome);

} // namespace orvo::testing
