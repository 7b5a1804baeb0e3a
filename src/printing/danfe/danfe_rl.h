#pragma once
// TOrvoNFeDANFeRL: the A4 print component. It lays the invoices of the linked
// NF-e component out with one of the DANFE templates (chosen by TipoDANFE and
// Etiqueta), prints or previews them as one job, and renders them as PDF
// files or into a PDF stream.

#include "platform/enum_names.h"
#include "platform/report/preview.h"
#include "platform/report/printer.h"
#include "printing/base/danfe_class.h"

#include <memory>
#include <string>
#include <vector>

namespace orvo {

class TNFe;

ORVO_ENUM(TNomeFonte, nfTimesNewRoman, nfCourierNew, nfArial)

// The family the templates print value fields in.
std::string FamiliaDaFonte(TNomeFonte nome);

// Fonts of the templates' value fields.
class TFonte {
public:
    TNomeFonte Nome = TNomeFonte::nfTimesNewRoman;
    bool Negrito = false;
    int TamanhoFonteRazaoSocial = 8;
    // 0 or less: 7 points.
    int TamanhoFonteEndereco = 0;
    int TamanhoFonteInformacoesComplementares = 8;
    int TamanhoFonteDemaisCampos = 8;
};

class TOrvoNFeDANFeRL : public TOrvoNFeDANFEClass {
public:
    TOrvoNFeDANFeRL();
    ~TOrvoNFeDANFeRL() override;

    std::string NomeClasse() const override { return "TOrvoNFeDANFeRL"; }

    // Watermark picture of the portrait template (file name).
    std::string MarcadAgua;
    int LarguraCodProd = 54;
    TFonte Fonte;
    int AltLinhaComun = 30;
    // Height of an item row; never lower than 12.
    int EspacoEntreProdutos = 7;
    bool AlternaCoresProdutos = false;
    // Both 0: the template's own logo box.
    int TamanhoLogoHeight = 0;
    int TamanhoLogoWidth = 0;
    int RecuoEndereco = 0;
    int RecuoEmpresa = 0;
    bool LogoemCima = false;
    int RecuoLogo = 0;
    bool ImprimeContinuacaoDadosAdicionaisPrimeiraPagina = false;

    // GTIN column of the landscape item table; always False in portrait.
    bool ExibeEAN() const { return FExibeEAN; }
    virtual void SetExibeEAN(bool value);
    void SetTipoDANFE(TpcnTipoImpressao value) override;

    // Position, in the linked collection, of the invoice a PDF run is
    // rendering (0 outside such a run).
    int IndiceImpressaoIndividual() const { return IndexImpressaoIndividual; }

    // Where printed jobs and previews go: the machine's printer and the modal
    // preview unless others are set (null goes back to those).
    report::PrinterPort &PortaImpressora();
    void SetPortaImpressora(report::PrinterPort *porta) { FPortaImpressora = porta; }
    report::PreviewPort &PortaPreview();
    void SetPortaPreview(report::PreviewPort *porta) { FPortaPreview = porta; }
    // The preview set with SetPortaPreview; null when none is (the modal
    // preview is then made on first use).
    report::PreviewPort *PortaPreviewDefinida() const { return FPortaPreview; }
    // A preview can be shown: another preview was set, or a screen is there.
    bool PodeMostrarPreview() const;
    // PDF in place of printing: ImprimirEmPDF, or the machine has no printer.
    bool ImprimeEmPDF();

    // ImprimirDANFECancelado is the base one: Cancelada for the time of
    // ImprimirDANFE, cleared again on every path.
    void ImprimirDANFE(TNFe *ANFe = nullptr) override;
    void ImprimirDANFEPDF(TNFe *ANFe = nullptr) override;
    void ImprimirDANFEPDF(std::string &AStream, TNFe *ANFe = nullptr) override;

    // The events of the linked component, each paired with its loaded invoice
    // (danfe_rl_eventos.cpp), and its voiding.
    void ImprimirEVENTO(TNFe *ANFe = nullptr) override;
    void ImprimirEVENTOPDF(TNFe *ANFe = nullptr) override;
    void ImprimirEVENTOPDF(std::string &AStream, TNFe *ANFe = nullptr) override;
    void ImprimirINUTILIZACAO(TNFe *ANFe = nullptr) override;
    void ImprimirINUTILIZACAOPDF(TNFe *ANFe = nullptr) override;
    void ImprimirINUTILIZACAOPDF(std::string &AStream, TNFe *ANFe = nullptr) override;

protected:
    // The invoice given, or every invoice of the linked collection in order.
    std::vector<TNFe *> NotasParaImprimir(TNFe *ANFe) const;

private:
    bool FExibeEAN = false;
    report::PrinterPort *FPortaImpressora = nullptr;
    report::PreviewPort *FPortaPreview = nullptr;
    std::unique_ptr<report::QtPrinterPort> FImpressoraPadrao;
    std::unique_ptr<report::QtPreview> FPreviewPadrao;
};

} // namespace orvo
