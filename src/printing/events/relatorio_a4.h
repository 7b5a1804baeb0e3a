#pragma once
// What the event report and the voiding report share: design sizes given in
// pixels, the font rule of the A4 component, the fixed scale, the document
// number of the PDF information and the clock of the print time.

#include "platform/report/band.h"
#include "platform/report/report_types.h"
#include "platform/types/clock.h"
#include "printing/danfe/danfe_rl.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace orvo::relatorio_a4 {

// Point size of a font designed by its pixel height (96 pixels per inch).
constexpr double Pontos(double pixels) {
    return pixels * 72.0 / 96.0;
}

// The font rule of the A4 reports: every text of the bands takes the family
// of Fonte.Nome, one point smaller in Courier New; with `negritoPorTag`, the
// value fields (tag 70) are bold exactly when Fonte.Negrito is set. Sizes
// start from the design each time, so running a report twice does not
// shrink it twice.
class RegraDeFontes {
public:
    static constexpr int kTagValor = 70;

    void Aplicar(const std::vector<report::Band *> &bandas, const TFonte &fonte,
                 bool negritoPorTag);

private:
    std::unordered_map<const report::Element *, report::FontStyle> desenho_;
};

// Spreads a layout designed `larguraDesenho` wide across the width between
// the component's left and right margins: places and widths grow in
// proportion, pictures and barcodes keep their size about their centre.
void AjustarLargura(const std::vector<report::Band *> &bandas, double larguraDesenho,
                    const TOrvoDFeReport &config);

// NovaEscala over the screen's pixels per inch (96 without a screen).
double FatorEscala(const TOrvoDFeReport &config);

// The invoice number as "000.001.234".
std::string NumeroFormatado(int nNF);

// The clock of the linked NF-e component, else the system's.
const Clock &RelogioDe(const TOrvoDFeDANFeReport &danfe);

// The first `tamanho` characters from `inicio` (0-based); what lies beyond
// the text is left out.
std::string Trecho(const std::string &texto, std::size_t inicio, std::size_t tamanho);

} // namespace orvo::relatorio_a4
