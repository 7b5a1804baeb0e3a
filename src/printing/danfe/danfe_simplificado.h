#pragma once
// TfrlDANFeRLSimplificado: the simplified DANFE on narrow stock (90 mm wide,
// as tall as its content): key with barcode and protocol, emitter, general
// data, recipient, a compact item list, totals, billing, duplicates, the
// approximate taxes and the complementary information, one below the other.
// With the component's Etiqueta it prints its label variant: no items, taxes,
// billing or duplicates, and a single total line.
//
// The key, emitter and recipient blocks are shared with the label template
// (danfe_etiqueta.h) through BlocosSimplificados.

#include "platform/report/band.h"
#include "platform/report/elements.h"
#include "printing/danfe/danfe_rl_form.h"

#include <array>
#include <string>

namespace orvo {

class TNFe;
class TOrvoNFeDANFeRL;

// --- Texts of the simplified templates ---------------------------------------------

// The invoice number: nine digits grouped ("000.001.234") with
// FormatarNumeroDocumento, plain otherwise.
std::string NumeroDanfeSimplificado(const TNFe &nfe, bool formatar);
// The protocol caption of the key band for the invoice's status; `padrao`
// when no status rule applies.
std::string LegendaProtocoloSimplificado(const TNFe &nfe, const std::string &padrao);
// The protocol value: the component's Protocolo when set, else the invoice's
// protocol number and receipt time ("" when it has none).
std::string ValorProtocoloSimplificado(const TNFe &nfe, const std::string &protocolo);
// The recipient band's message line; empty when the line stays hidden. The
// rules run in order, the last applicable one winning.
std::string MensagemSimplificado(const TNFe &nfe, bool cancelada);
// "CONTINGENCIA FS-DA" or "EMISSÃO NORMAL".
std::string TipoEmissaoSimplificado(const TNFe &nfe);
// "Valor aprox. dos tributos: ..." with the share of vNF.
std::string TributosSimplificado(const TNFe &nfe);
// Height of the duplicates band for `preenchidas` filled slots: 22 units a
// duplicate, and never shorter than its last line.
double AlturaBandaDuplicatas(int preenchidas);

// The key, emitter and recipient blocks of the simplified and label
// templates, placed on bands of width `largura`.
class BlocosSimplificados {
public:
    void criarChave(report::Band &banda, double largura);
    void criarEmitenteMemo(report::Band &banda, double x, double y, double largura);
    void criarDestinatario(report::Band &banda, double largura);

    void preencherChave(const TNFe &nfe, const TOrvoNFeDANFeRL &danfe);
    void preencherDestinatario(const TNFe &nfe, const TOrvoNFeDANFeRL &danfe);
    void preencherEmitenteMemo(const TNFe &nfe, TOrvoNFeDANFeRL &danfe);

    report::Label *rllTitulo = nullptr;
    report::Barcode *rlbCodigoBarras = nullptr;
    report::Label *rllChave = nullptr;
    report::Label *rllLegendaProtocolo = nullptr;
    report::Label *rllProtocolo = nullptr;
    report::Memo *rlmEmitente = nullptr;
    report::Label *rllMsgTeste = nullptr;
    report::Memo *rlmDestinatario = nullptr;
};

class TfrlDANFeRLSimplificado : public TfrlDANFeRL {
public:
    TfrlDANFeRLSimplificado();
    ~TfrlDANFeRLSimplificado() override;

    static constexpr int kSlotsDuplicatas = 15;

    // Sets the component's Protocolo.
    void ProtocoloNFE(const std::string &sProtocolo);

    // --- Report events --------------------------------------------------------
    void RLNFeBeforePrint();
    bool RLNFeDataRecord(int registro) const { return registro == 1; }
    bool subItensDataRecord(int registro);
    void rlb01_ChaveBeforePrint(report::Band &banda, report::BandContext &contexto);
    void RLb02_EmitenteBeforePrint(report::Band &banda, report::BandContext &contexto);
    void RLb03_DadosGeraisBeforePrint(report::Band &banda, report::BandContext &contexto);
    void RLb04_DestinatarioBeforePrint(report::Band &banda, report::BandContext &contexto);
    void rlb05b_Desc_ItensBeforePrint(report::Band &banda, report::BandContext &contexto);
    void RLb06a_TotaisBeforePrint(report::Band &banda, report::BandContext &contexto);
    void rlb06a_Totais_EtiquetaBeforePrint(report::Band &banda, report::BandContext &contexto);
    void RLb06b_TributosBeforePrint(report::Band &banda, report::BandContext &contexto);
    void RLBand1BeforePrint(report::Band &banda, report::BandContext &contexto);

    // --- Bands ----------------------------------------------------------------
    report::Band *rlb01_Chave = nullptr;
    report::Band *rlb02_Emitente = nullptr;
    report::Band *rlb03_DadosGerais = nullptr;
    report::Band *rlb04_Destinatario = nullptr;
    report::Band *rlb05a_Cab_Itens = nullptr;
    report::Group *subItens = nullptr;
    report::Band *rlb05b_Desc_Itens = nullptr;
    report::Band *rlb05b_Desc_Itens_Cont = nullptr;
    report::Band *rlb06a_Totais = nullptr;
    report::Band *rlbFaturaReal = nullptr;
    report::Band *rlbFatura = nullptr;
    report::Band *rlb06b_Tributos = nullptr;
    report::Band *rlb06a_Totais_Etiqueta = nullptr;
    report::Band *RLBand1 = nullptr;
    report::Band *rlb05c_Lin_Itens = nullptr;

    // 0-based position of the item being printed.
    int FNumItem = 0;

protected:
    BlocosSimplificados blocos;

private:
    struct SlotDuplicata {
        report::Label *numero = nullptr;
        report::Label *vencimento = nullptr;
        report::Label *valor = nullptr;
    };

    void criarBandas();
    void DadosFatura();
    void DadosDuplicatas();

    report::Image *rliLogo = nullptr;
    report::Label *rllTipoEmissao = nullptr;
    report::Label *rllEntradaSaida = nullptr;
    report::Label *rllNumeroSerie = nullptr;
    report::Label *rllEmissao = nullptr;
    report::Label *rllLegendaCodigo = nullptr;
    report::Label *rllLegendaDescricao = nullptr;
    report::Label *rllLegendaCst = nullptr;
    report::Label *rllItem = nullptr;
    report::Label *rllCodigo = nullptr;
    report::Memo *rlmDescricao = nullptr;
    report::Label *rllCfop = nullptr;
    report::Label *rllCst = nullptr;
    report::Label *rllQuantidade = nullptr;
    report::Label *rllUnidade = nullptr;
    report::Label *rllValorUnitario = nullptr;
    report::Label *rllValorItem = nullptr;
    report::Memo *rlmLegendasTotais = nullptr;
    report::Memo *rlmValoresTotais = nullptr;
    std::array<report::Label *, 5> legendasFatura{};
    std::array<report::Label *, 5> valoresFatura{};
    std::array<SlotDuplicata, kSlotsDuplicatas> slotsDuplicatas{};
    report::Memo *rllTributos = nullptr;
    report::Label *rllTotalEtiqueta = nullptr;
    report::Memo *rlmDadosAdicionais = nullptr;
};

} // namespace orvo
