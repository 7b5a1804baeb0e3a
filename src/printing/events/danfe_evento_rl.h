#pragma once
// The event report: one A4 page (or more, for a long correction) showing one
// event of an NF-e (cancellation, correction letter, manifestation, EPEC,
// extension request, delivery proof, ...) with the invoice it belongs to
// when that invoice is loaded.
//
// TfrlDANFeEventoRL holds the report and its PDF output and runs a form of
// a template class from start to end (created, filled, printed or written,
// freed). TfrlDANFeEventoRLRetrato is the layout: it builds its bands when
// created and fills them while the report prepares.

#include "platform/report/elements.h"
#include "platform/report/pdf_writer.h"
#include "platform/report/report.h"
#include "printing/danfe/danfe_rl.h"
#include "printing/events/relatorio_a4.h"
#include "services/events/evento_class.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvo {

class TNFe;

class TfrlDANFeEventoRL {
public:
    virtual ~TfrlDANFeEventoRL() = default;
    TfrlDANFeEventoRL(const TfrlDANFeEventoRL &) = delete;
    TfrlDANFeEventoRL &operator=(const TfrlDANFeEventoRL &) = delete;

    // Prints the event, or shows it in the modal preview with MostraPreview.
    template <class TModelo>
    static void Imprimir(TOrvoNFeDANFeRL &ADANFe, const TInfEventoCollectionItem &FEventoNFe,
                         const TNFe *ANFe = nullptr) {
        TModelo formulario(ADANFe, FEventoNFe, ANFe);
        formulario.ExecutarImprimir();
    }
    // Writes the event into a PDF file.
    template <class TModelo>
    static void SalvarPDF(TOrvoNFeDANFeRL &ADANFe, const TInfEventoCollectionItem &FEventoNFe,
                          const std::string &AFile, const TNFe *ANFe = nullptr) {
        TModelo formulario(ADANFe, FEventoNFe, ANFe);
        formulario.ExecutarSalvarPDF(AFile);
    }
    // Appends the PDF of the event to `AStream`; EOrvoNFeException
    // "AStream precisa estar definido" without a stream.
    template <class TModelo>
    static void SalvarPDF(TOrvoNFeDANFeRL &ADANFe, const TInfEventoCollectionItem &FEventoNFe,
                          std::string *AStream, const TNFe *ANFe = nullptr) {
        ExigirStream(AStream);
        TModelo formulario(ADANFe, FEventoNFe, ANFe);
        formulario.ExecutarSalvarPDF(*AStream);
    }

    // A4 portrait, modal preview titled "DANFe".
    report::Report RLEvento{"RLEvento"};
    report::PdfWriter RLPDFFilter1;

protected:
    TfrlDANFeEventoRL(TOrvoNFeDANFeRL &ADANFe, const TInfEventoCollectionItem &AEvento,
                      const TNFe *ANFe);

    TOrvoNFeDANFeRL &fpDANFe;
    const TInfEventoCollectionItem &fpEventoNFe;
    const TNFe *fpNFe;

private:
    static void ExigirStream(const std::string *AStream);
    // Fixed scale and report settings, before any run.
    void Preparar();
    void ExecutarImprimir();
    void ExecutarSalvarPDF(const std::string &AFile);
    void ExecutarSalvarPDF(std::string &AStream);
    // Title and key words of the PDF (none without an invoice).
    void AjustarInfoPDF();
};

class TfrlDANFeEventoRLRetrato : public TfrlDANFeEventoRL {
public:
    TfrlDANFeEventoRLRetrato(TOrvoNFeDANFeRL &ADANFe, const TInfEventoCollectionItem &AEvento,
                             const TNFe *ANFe = nullptr);

    // The title of an event type ("NOME DO EVENTO" for types without one).
    static std::string TituloDoEvento(TpcnTpEvento tipo);

private:
    void AntesDeImprimir();
    void AjustarVisibilidade(TpcnTpEvento tipo);
    void PosicionarMarcaDagua(TpcnTpEvento tipo);
    // Bottom of the body of a page: above the page footer.
    double LimiteDoCorpo() const;
    bool CabeNaPrimeiraPagina(const report::Band &alvo) const;
    bool CabeNumaPaginaNova(const report::Band &alvo) const;
    void PreencherCabecalho();
    void PreencherNFe();
    void PreencherEvento();
    void PreencherParticipantes();
    void PreencherTextosDoTipo(TpcnTpEvento tipo);
    void PreencherRodape();
    // The event's XML: as loaded from a file, or the processed event the
    // service kept after registering it.
    const std::string &XmlDoEvento() const;
    // The offset of the event's own time: its dhEvento's in that XML, or
    // the one dhEvento is written with when there is no XML.
    std::optional<int> FusoDoEvento() const;

    std::vector<report::Band *> bandas_;
    relatorio_a4::RegraDeFontes fontes_;
};

} // namespace orvo
