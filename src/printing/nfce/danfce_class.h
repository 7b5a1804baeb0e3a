#pragma once
// TOrvoNFeDANFCEClass: the settings of the NFC-e receipt (roll width, item
// line layout, payment text, lateral QR code and logo, final blank space) and
// the builder of the payment lines. The receipt print component derives from
// it.

#include "model/nfe.h"
#include "platform/enum_names.h"
#include "platform/types/currency.h"
#include "printing/base/orvo_dfe_report.h"

#include <set>
#include <string>

namespace orvo {

ORVO_ENUM(TDescricaoPagamento, icaTipo, icaBandeira, icaAutorizacao)

// Parts of each payment line.
using TDescricaoPagamentos = std::set<TDescricaoPagamento>;

class TOrvoNFeDANFCEClass : public TOrvoDFeDANFeReport {
public:
    TOrvoNFeDANFCEClass() = default;

    std::string NomeClasse() const override { return "TOrvoNFeDANFCEClass"; }

    // Width of the printed area of the roll, in pixels; also gives the paper
    // width (302 pixels: 80 mm).
    int LarguraBobina = 302;
    // Discount, freight and surcharge lines under each item.
    bool ImprimeDescAcrescItem = true;
    // False prints every receipt summarised (no item lines).
    bool ImprimeItens = true;
    // QR code at the left with the consumer and authorisation data beside it.
    bool ImprimeQRCodeLateral = false;
    // Logo at the left of the emitter texts instead of above them.
    bool ImprimeLogoLateral = false;
    // Blank space after the last line (paper cut), in pixels.
    int EspacoFinal = 38;
    TDescricaoPagamentos DescricaoPagamentos{TDescricaoPagamento::icaTipo,
                                             TDescricaoPagamento::icaBandeira};
    // The invoice number zero-padded to 9 digits.
    bool FormatarNumeroDocumento = true;

    // Change printed when the invoice's own pag.vTroco is 0.
    Currency vTroco;
    // The copy printed is the consumer's (else the company's).
    bool ViaConsumidor = false;

    // Each item on one line / on exactly two lines. Setting one of them True
    // sets the other False; both False is the default layout.
    bool ImprimeEmUmaLinha() const { return FImprimeEmUmaLinha; }
    void SetImprimeEmUmaLinha(bool value);
    bool ImprimeEmDuasLinhas() const { return FImprimeEmDuasLinhas; }
    void SetImprimeEmDuasLinhas(bool value);

    // Text of one payment line: the payment form, the card brand and the
    // authorisation code, as DescricaoPagamentos asks.
    virtual std::string ManterDescricaoPagamentos(const TpagCollectionItem &aPagto);

private:
    bool FImprimeEmUmaLinha = false;
    bool FImprimeEmDuasLinhas = false;
};

} // namespace orvo
