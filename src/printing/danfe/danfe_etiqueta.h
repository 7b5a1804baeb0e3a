#pragma once
// TfrlDANFeRLEtiqueta: the label DANFE for a shipping label (110 mm wide, as
// tall as its content): emitter and document identification, the access key
// with its barcode and protocol, the recipient and the complementary
// information, without items or values. Its texts are those of the
// simplified template.

#include "platform/report/band.h"
#include "platform/report/elements.h"
#include "printing/danfe/danfe_rl_form.h"
#include "printing/danfe/danfe_simplificado.h"

#include <string>

namespace orvo {

class TfrlDANFeRLEtiqueta : public TfrlDANFeRL {
public:
    TfrlDANFeRLEtiqueta();
    ~TfrlDANFeRLEtiqueta() override;

    // Sets the component's Protocolo.
    void ProtocoloNFE(const std::string &sProtocolo);

    // --- Report events --------------------------------------------------------
    void RLNFeBeforePrint();
    bool RLNFeDataRecord(int registro) const { return registro == 1; }
    void RLb02_EmitenteBeforePrint(report::Band &banda, report::BandContext &contexto);
    void rlb01_ChaveBeforePrint(report::Band &banda, report::BandContext &contexto);
    void RLb04_DestinatarioBeforePrint(report::Band &banda, report::BandContext &contexto);
    void RLBand1BeforePrint(report::Band &banda, report::BandContext &contexto);

    // --- Bands ----------------------------------------------------------------
    report::Band *rlb02_Emitente = nullptr;
    report::Band *rlb01_Chave = nullptr;
    report::Band *rlb04_Destinatario = nullptr;
    report::Band *RLBand1 = nullptr;
    report::Band *rlb05c_Lin_Itens = nullptr;

    int FNumItem = 0;

protected:
    BlocosSimplificados blocos;

private:
    report::Label *rllTituloEtiqueta = nullptr;
    report::Image *rliLogo = nullptr;
    report::Label *rllTipoEmissao = nullptr;
    report::Label *rllLegendaEntradaSaida = nullptr;
    report::Label *rllEntradaSaida = nullptr;
    report::Label *rllNumeroSerie = nullptr;
    report::Label *rllEmissao = nullptr;
    report::Memo *rlmDadosAdicionais = nullptr;
};

} // namespace orvo
