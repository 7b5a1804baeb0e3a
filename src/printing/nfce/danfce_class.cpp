/*
 * Keeps the two item-layout flags from both being set, and builds the text of one payment line
 * from the parts chosen in DescricaoPagamentos.
 */
#include "printing/nfce/danfce_class.h"

#include "model/codes/nfe_descriptions.h"

#include <exception>

namespace orvo {

void TOrvoNFeDANFCEClass::SetImprimeEmUmaLinha(bool value) {
    // An unchanged value returns at once, so setting False never touches the other flag.
    if (value == FImprimeEmUmaLinha)
        return;
    FImprimeEmUmaLinha = value;
    // Only switching on clears the other flag; switching off leaves both False, the default
    // layout.
    if (value)
        FImprimeEmDuasLinhas = false;
}

void TOrvoNFeDANFCEClass::SetImprimeEmDuasLinhas(bool value) {
    if (value == FImprimeEmDuasLinhas)
        return;
    FImprimeEmDuasLinhas = value;
    if (value)
        FImprimeEmUmaLinha = false;
}

std::string TOrvoNFeDANFCEClass::ManterDescricaoPagamentos(const TpagCollectionItem &aPagto) {
    try {
        // A brand of bcNaoInformado contributes an empty brand text, but its trailing blank is
        // still added when icaBandeira is chosen.
        const std::string bandeira = aPagto.tBand != bcNaoInformado
                                         ? BandeiraCartaoParaDescricao(aPagto.tBand)
                                         : std::string();
        const std::string autorizacao = aPagto.cAut.empty() ? "" : "- Aut: " + aPagto.cAut;
        std::string texto;
        // Parts are appended in the fixed order form, brand, authorisation, whatever the set
        // holds; each of the first two ends with a blank.
        if (DescricaoPagamentos.contains(TDescricaoPagamento::icaTipo))
            texto += MeioPagamentoParaDescricao(aPagto.tPag, aPagto.xPag) + " ";
        if (DescricaoPagamentos.contains(TDescricaoPagamento::icaBandeira))
            texto += bandeira + " ";
        if (DescricaoPagamentos.contains(TDescricaoPagamento::icaAutorizacao))
            texto += autorizacao;
        return texto;
    } catch (const std::exception &) {
        return MeioPagamentoParaDescricao(aPagto.tPag, aPagto.xPag) + " ";
    }
}

} // namespace orvo
