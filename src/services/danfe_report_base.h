#pragma once
// DANFeReportBase: what the NF-e component, its documents and the document
// collection ask of a print component. The print components of the printing
// layer derive from it and override the operations they support; the base
// bodies raise "<operation> não implementado em: <class name>".
//
// Without an invoice (ANFe null) an operation works on what the linked
// component holds: its documents, its event batch or its voiding request.
// The ...PDF operations write files and set ArquivoPDF; their stream forms
// render into the caller's buffer instead.
//
// The link to the NF-e component is kept on both sides: SetOrvoNFe and
// TOrvoNFe::SetDANFE call each other until both point at each other, and
// whichever of the two is destroyed first clears the other's link.

#include "model/codes/dfe_codes.h"

#include <string>

namespace orvo {

class TNFe;
class TOrvoNFe;

class DANFeReportBase {
public:
    DANFeReportBase() = default;
    virtual ~DANFeReportBase();
    DANFeReportBase(const DANFeReportBase &) = delete;
    DANFeReportBase &operator=(const DANFeReportBase &) = delete;

    // The class name shown in the "não implementado" messages.
    virtual std::string NomeClasse() const = 0;

    // The linked NF-e component; null when none is linked.
    TOrvoNFe *OrvoNFe() const { return FOrvoNFe; }
    // Links this print component to `value` (null unlinks), keeping the
    // component's DANFE link in step.
    void SetOrvoNFe(TOrvoNFe *value);

    // DANFE format; new documents take it into ide.tpImp.
    TpcnTipoImpressao TipoDANFE() const { return FTipoDANFE; }
    virtual void SetTipoDANFE(TpcnTipoImpressao value);

    // Full name(s) of the PDF file(s) written by the last PDF operation.
    const std::string &ArquivoPDF() const { return FArquivoPDF; }

    // Set while ImprimirDANFECancelado runs: the document prints as cancelled.
    bool Cancelada = false;

    virtual void ImprimirDANFE(TNFe *ANFe = nullptr);
    // Cancelada is set for the time of ImprimirDANFE, also when it raises.
    virtual void ImprimirDANFECancelado(TNFe *ANFe = nullptr);
    virtual void ImprimirDANFEResumido(TNFe *ANFe = nullptr);
    virtual void ImprimirDANFEPDF(TNFe *ANFe = nullptr);
    virtual void ImprimirDANFEPDF(std::string &AStream, TNFe *ANFe = nullptr);
    virtual void ImprimirDANFEResumidoPDF(TNFe *ANFe = nullptr);
    virtual void ImprimirDANFEResumidoPDF(std::string &AStream, TNFe *ANFe = nullptr);
    virtual void ImprimirEVENTO(TNFe *ANFe = nullptr);
    virtual void ImprimirEVENTOPDF(TNFe *ANFe = nullptr);
    virtual void ImprimirEVENTOPDF(std::string &AStream, TNFe *ANFe = nullptr);
    virtual void ImprimirINUTILIZACAO(TNFe *ANFe = nullptr);
    virtual void ImprimirINUTILIZACAOPDF(TNFe *ANFe = nullptr);
    virtual void ImprimirINUTILIZACAOPDF(std::string &AStream, TNFe *ANFe = nullptr);

protected:
    void SetArquivoPDF(const std::string &value) { FArquivoPDF = value; }
    // Raises EOrvoNFeException "<operacao> não implementado em: <NomeClasse>".
    [[noreturn]] void GerarExcecaoNaoImplementado(const std::string &operacao) const;

private:
    TOrvoNFe *FOrvoNFe = nullptr;
    TpcnTipoImpressao FTipoDANFE = TpcnTipoImpressao::tiRetrato;
    std::string FArquivoPDF;
};

} // namespace orvo
