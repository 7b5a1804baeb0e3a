/*
 * Gives the print component base its link bookkeeping with TOrvoNFe, and default operation bodies
 * that raise through GerarExcecaoNaoImplementado. ImprimirDANFECancelado is the one operation
 * built on another, so a class that overrides ImprimirDANFE gets it as well.
 */
#include "services/danfe_report_base.h"

#include "platform/exceptions.h"
#include "services/orvo_nfe.h"

namespace orvo {

DANFeReportBase::~DANFeReportBase() {
    // A print component that goes away leaves no dangling link behind.
    SetOrvoNFe(nullptr);
}

void DANFeReportBase::SetOrvoNFe(TOrvoNFe *value) {
    // This early return ends the mutual calls: when value->SetDANFE(this) calls back
    // SetOrvoNFe(this), FOrvoNFe already equals it.
    if (value == FOrvoNFe)
        return;
    TOrvoNFe *antigo = FOrvoNFe;
    // FOrvoNFe is set before the calls out, so any callback sees the new link. The old component
    // is cleared only while its DANFE is still this one, which leaves another print component's
    // link alone.
    FOrvoNFe = value;
    if (antigo && antigo->DANFE() == this)
        antigo->SetDANFE(nullptr);
    if (value)
        value->SetDANFE(this);
}

void DANFeReportBase::SetTipoDANFE(TpcnTipoImpressao value) {
    FTipoDANFE = value;
}

void DANFeReportBase::GerarExcecaoNaoImplementado(const std::string &operacao) const {
    throw EOrvoNFeException(operacao + " não implementado em: " + NomeClasse());
}

void DANFeReportBase::ImprimirDANFE(TNFe *) {
    GerarExcecaoNaoImplementado("ImprimirDANFE");
}

void DANFeReportBase::ImprimirDANFECancelado(TNFe *ANFe) {
    Cancelada = true;
    try {
        ImprimirDANFE(ANFe);
    } catch (...) {
        // The flag goes back to false, not to its earlier value, before the exception is passed
        // on.
        Cancelada = false;
        throw;
    }
    Cancelada = false;
}

void DANFeReportBase::ImprimirDANFEResumido(TNFe *) {
    GerarExcecaoNaoImplementado("ImprimirDANFEResumido");
}

void DANFeReportBase::ImprimirDANFEPDF(TNFe *) {
    GerarExcecaoNaoImplementado("ImprimirDANFEPDF");
}

void DANFeReportBase::ImprimirDANFEPDF(std::string &, TNFe *) {
    GerarExcecaoNaoImplementado("ImprimirDANFEPDF");
}

void DANFeReportBase::ImprimirDANFEResumidoPDF(TNFe *) {
    GerarExcecaoNaoImplementado("ImprimirDANFEResumidoPDF");
}

void DANFeReportBase::ImprimirDANFEResumidoPDF(std::string &, TNFe *) {
    GerarExcecaoNaoImplementado("ImprimirDANFEResumidoPDF");
}

void DANFeReportBase::ImprimirEVENTO(TNFe *) {
    GerarExcecaoNaoImplementado("ImprimirEVENTO");
}

void DANFeReportBase::ImprimirEVENTOPDF(TNFe *) {
    GerarExcecaoNaoImplementado("ImprimirEVENTOPDF");
}

void DANFeReportBase::ImprimirEVENTOPDF(std::string &, TNFe *) {
    GerarExcecaoNaoImplementado("ImprimirEVENTOPDF");
}

void DANFeReportBase::ImprimirINUTILIZACAO(TNFe *) {
    GerarExcecaoNaoImplementado("ImprimirINUTILIZACAO");
}

void DANFeReportBase::ImprimirINUTILIZACAOPDF(TNFe *) {
    GerarExcecaoNaoImplementado("ImprimirINUTILIZACAOPDF");
}

void DANFeReportBase::ImprimirINUTILIZACAOPDF(std::string &, TNFe *) {
    GerarExcecaoNaoImplementado("ImprimirINUTILIZACAOPDF");
}

} // namespace orvo
