/*
 * Implements the helpers shared by the A4 reports. The font rule reads each text element's font
 * through FonteDe, stores the first font it meets per element as the design, and rewrites the live
 * font from that design on every call. AjustarLargura scales horizontal placement from the design
 * width to the printable A4 width between the component's margins. The remaining helpers turn the
 * screen density into a scale, format the invoice number, pick the clock and cut text.
 */
#include "printing/events/relatorio_a4.h"

#include "platform/report/elements.h"
#include "printing/base/picture_mask.h"
#include "services/orvo_nfe.h"

#include <QGuiApplication>
#include <QScreen>

namespace orvo::relatorio_a4 {

namespace {

// Only labels, memos and page fields carry a font here; any other kind gives null, and Aplicar
// skips it.
report::FontStyle *FonteDe(report::Element &elemento) {
    switch (elemento.kind()) {
    case report::ElementKind::Label:
        return &static_cast<report::Label &>(elemento).font;
    case report::ElementKind::Memo:
        return &static_cast<report::Memo &>(elemento).font;
    case report::ElementKind::PageField:
        return &static_cast<report::PageField &>(elemento).font;
    default:
        return nullptr;
    }
}

// Falls back to report::kUnitsPerInch when the process has no GUI application or no primary
// screen, as in a console or test run.
double PixelsPorPolegada() {
    // qobject_cast tells a plain QCoreApplication apart from a QGuiApplication; primaryScreen is
    // only asked for in the latter.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr)
        if (const QScreen *tela = QGuiApplication::primaryScreen())
            return tela->logicalDotsPerInch();
    return report::kUnitsPerInch;
}

} // namespace

void RegraDeFontes::Aplicar(const std::vector<report::Band *> &bandas, const TFonte &fonte,
                            bool negritoPorTag) {
    const std::string familia = FamiliaDaFonte(fonte.Nome);
    const bool courier = fonte.Nome == TNomeFonte::nfCourierNew;
    for (report::Band *banda : bandas) {
        for (const auto &elemento : banda->elements()) {
            report::FontStyle *atual = FonteDe(*elemento);
            if (atual == nullptr)
                continue;
            // try_emplace stores the current font only the first time an element is seen, so later
            // runs start from that stored design and not from the already changed font. The map is
            // keyed by element address.
            const report::FontStyle &desenho =
                desenho_.try_emplace(elemento.get(), *atual).first->second;
            report::FontStyle nova = desenho;
            nova.family = familia;
            // Example: a 9-point design gives 8 points in Courier New on every run, never 7 on the
            // second.
            if (courier)
                nova.size = desenho.size - 1;
            // Without negritoPorTag, or for any tag other than kTagValor, bold stays as it was in
            // the design.
            if (negritoPorTag && elemento->tag == kTagValor)
                nova.bold = fonte.Negrito;
            *atual = nova;
        }
    }
}

void AjustarLargura(const std::vector<report::Band *> &bandas, double larguraDesenho,
                    const TOrvoDFeReport &config) {
    const double larguraUtil = report::mmToUnits(report::PageSetup::a4().widthMm() -
                                                 config.MargemEsquerda - config.MargemDireita);
    // A design width of zero or less would make the division meaningless, and margins at least as
    // wide as the page leave no room; in both cases the layout is left untouched.
    if (larguraDesenho <= 0 || larguraUtil <= 0)
        return;
    const double fator = larguraUtil / larguraDesenho;
    for (report::Band *banda : bandas) {
        for (const auto &elemento : banda->elements()) {
            const auto tipo = elemento->kind();
            // Pictures and barcodes only move their centre. Example: fator 1.5, left 100, width 40
            // gives centre (100 + 20) * 1.5 = 180 and left 160, with the width still 40.
            if (tipo == report::ElementKind::Image || tipo == report::ElementKind::Barcode) {
                const double centro = (elemento->left + elemento->width / 2) * fator;
                elemento->left = centro - elemento->width / 2;
            } else {
                // Tops and heights are never scaled; only the horizontal position and width
                // change.
                elemento->left *= fator;
                elemento->width *= fator;
            }
        }
    }
}

double FatorEscala(const TOrvoDFeReport &config) {
    return config.NovaEscala / PixelsPorPolegada();
}

std::string NumeroFormatado(int nNF) {
    return formatPicture(nNF, "000,000,000");
}

const Clock &RelogioDe(const TOrvoDFeDANFeReport &danfe) {
    if (const TOrvoNFe *componente = danfe.OrvoNFe())
        return componente->Relogio();
    return DefaultClock();
}

std::string Trecho(const std::string &texto, std::size_t inicio, std::size_t tamanho) {
    // A start past the end returns empty, where substr would throw std::out_of_range; a length
    // running past the end is clipped by substr.
    if (inicio >= texto.size())
        return {};
    return texto.substr(inicio, tamanho);
}

} // namespace orvo::relatorio_a4
