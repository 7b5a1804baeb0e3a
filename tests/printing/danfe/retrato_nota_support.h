#pragma once
// Invoices and a prepared portrait DANFE for the template's tests.

#include "printing/danfe/danfe_retrato.h"
#include "printing/danfe/danfe_rl.h"

#include "model/nfe.h"
#include "platform/report/display_list.h"

#include <string>
#include <vector>

namespace orvo::testing {

// An authorised NF-e (layout 4.00, production, protocol with cStat 100) with
// `itens` items whose descriptions fit one line of the item table.
TNFe NotaParaDanfe(int itens = 3);

// The portrait template run on its own: the report prepared with the
// invoice and the component, without printer or PDF.
class RetratoPreparado : public TfrlDANFeRLRetrato {
public:
    RetratoPreparado(TNFe &nfe, TOrvoNFeDANFeRL &danfe, int diferencaPDF = 0) {
        fpNFe = &nfe;
        fpDANFe = &danfe;
        fpAuxDiferencaPDF = diferencaPDF;
    }
    report::DisplayList Preparar() { return RLNFe.prepare(); }
};

// Items of a page by element name, in placing order.
std::vector<const report::Item *> ItensDe(const report::Page &pagina, const std::string &nome);
// The first text item of that element on the page; null when there is none.
const report::Item *TextoDe(const report::Page &pagina, const std::string &nome);
// Every text of the page joined by line breaks.
std::string TextoDaPagina(const report::Page &pagina);

} // namespace orvo::testing
