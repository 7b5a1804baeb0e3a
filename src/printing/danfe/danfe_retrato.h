#pragma once
// TfrlDANFeRLRetrato: the A4 portrait DANFE, the default template of the A4
// print component. Its report carries the blocks of the DANFE as bands:
// receipt stub, emitter and identification, recipient, pick-up and delivery
// places, billing, duplicates, payments, tax totals, transport, the
// cancellation and contingency marks, the item table, the continuation of the
// additional data, the service-tax block and the additional data.
//
// The constructor builds the design; the report's hooks bind the invoice
// (fpNFe) with the settings of the component (fpDANFe) when the report is
// prepared. The block grid lives in tables (danfe_grid.h); the slot families
// of duplicates and payments are arrays of handles.

#include "platform/report/band.h"
#include "platform/report/elements.h"
#include "printing/danfe/danfe_grid.h"
#include "printing/danfe/danfe_rl_form.h"

#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace orvo {

// The additional-data text cut for its box: the head that fits and the rest
// that goes to the continuation; `cabe` tells whether a head fits. The cut
// falls at the last blank, CR or LF that leaves a fitting head (that
// character is dropped); when no such cut fits, the text is cut after its
// last fitting character, so that a long run without blanks is never lost.
std::pair<std::string, std::string>
DividirDadosAdicionais(const std::string &texto,
                       const std::function<bool(const std::string &)> &cabe);

// Left edges of the item table's texts and dividers.
struct ColunasItensRetrato {
    double larguraCodigo = 54;
    double divisorCodigo = 56;
    double descricao = 58;     // left of the description text
    double fimDescricao = 221; // right of the description text
    double quantidade = 359;   // left of the quantity column
    double larguraQuantidade = 45;
    double divisorValorUnitario = 404;
    double valorUnitario = 405;
    double larguraValorUnitario = 50;
    double divisorValorTotal = 455;
    double valorTotal = 455;
    double larguraValorTotal = 52;
    bool desconto = true; // the discount column is shown

    // Widths by the settings: LarguraCodProd and whether the discount column
    // is shown (its space goes to quantity, unit value and total otherwise).
    static ColunasItensRetrato Calcular(int larguraCodProd, bool exibeDesconto);
};

class TfrlDANFeRLRetrato : public TfrlDANFeRL {
public:
    TfrlDANFeRLRetrato();
    ~TfrlDANFeRLRetrato() override;

    static constexpr int kSlotsDuplicatas = 60;
    static constexpr int kSlotsPagamentos = 16;
    // Height of the duplicates or payments frame for `usados` slots.
    static double AlturaMolduraSlots(int usados);

    // --- Report events --------------------------------------------------------
    void RLNFeBeforePrint();
    bool RLNFeDataRecord(int registro) const { return registro == 1; }
    bool subItensDataRecord(int registro);
    void rlbItensBeforePrint(report::Band &banda, report::BandContext &contexto);
    void rlbItensAfterPrint(report::Band &, report::BandContext &) {}
    void rlbReciboHeaderBeforePrint(report::Band &banda, report::BandContext &contexto);
    void rlbReciboHeaderBarraBeforePrint(report::Band &banda, report::BandContext &contexto);
    void rlbDivisaoReciboBeforePrint(report::Band &banda, report::BandContext &contexto);
    void rlbEmitenteBeforePrint(report::Band &banda, report::BandContext &contexto);
    void rlbContinuacaoInformacoesComplementaresBeforePrint(report::Band &banda,
                                                            report::BandContext &contexto);
    void rlbDadosAdicionaisBeforePrint(report::Band &banda, report::BandContext &contexto);
    void RLBandInfAdBeforePrint(report::Band &banda, report::BandContext &contexto);

    // --- Bands ----------------------------------------------------------------
    // The stub bands in use (page headers, or page footers with prRodape).
    report::Band *rlbReciboHeader = nullptr;
    report::Band *rlbReciboHeaderBarra = nullptr;
    report::Band *rlbDivisaoRecibo = nullptr;
    report::Band *rlbEmitente = nullptr;
    report::Band *rlbDestinatario = nullptr;
    report::Band *rlbRetirada = nullptr;
    report::Band *rlbEntrega = nullptr;
    report::Band *rlbFaturaReal = nullptr;
    report::Band *rlbFatura = nullptr;
    report::Band *rlbPagamentoReal = nullptr;
    report::Band *rlbImposto = nullptr;
    report::Band *rlbTransp = nullptr;
    report::Band *rlbCanceladaDenegada = nullptr;
    report::Band *rlbAvisoContingencia = nullptr;
    report::Band *rlbCabecalhoItens = nullptr;
    report::Group *subItens = nullptr;
    report::Band *rlbItens = nullptr;
    report::Band *RLBandInfAd = nullptr;
    report::Band *rlbContinuacaoInformacoesComplementares = nullptr;
    report::Band *rlbISSQN = nullptr;
    report::Band *rlbDadosAdicionais = nullptr;

    // 0-based position of the item whose row is being printed.
    int FNumItem = 0;
    // The stub sentence with its "%s", taken from the design at first use.
    std::string FRecebemoDe;

private:
    struct SlotDuplicata {
        report::Label *numero = nullptr;
        report::Label *vencimento = nullptr;
        report::Label *valor = nullptr;
    };
    struct SlotPagamento {
        report::Label *descricao = nullptr;
        report::Label *valor = nullptr;
    };
    // The stub in one position: its two layouts and the cutting line.
    struct Canhoto {
        report::Band *padrao = nullptr;
        report::Band *barra = nullptr;
        report::Band *divisao = nullptr;
        report::Memo *recebemosDe = nullptr;
        report::Label *resumo = nullptr;
        report::Label *numero = nullptr;
        report::Label *serie = nullptr;
        std::vector<report::Element *> linhaInferior; // moved by the summary offset
        report::Memo *recebemosDeBarra = nullptr;
        report::Memo *resumoBarra = nullptr;
        report::Label *numeroBarra = nullptr;
        report::Label *serieBarra = nullptr;
        report::Label *nfeBarra = nullptr;
        report::Barcode *codigoBarras = nullptr;
        std::vector<report::Element *> linhaInferiorBarra;
        std::vector<report::Element *> formulario; // hidden on continuous forms
    };
    // The texts and lines of one item row, and of its information row.
    struct LinhaItem {
        report::Shape *fundo = nullptr;
        report::Shape *base = nullptr;
        std::vector<report::Shape *> divisores;
        std::vector<report::Memo *> textos;
        report::Memo *codigo = nullptr;
        report::Memo *descricao = nullptr;
        report::Memo *ncm = nullptr;
        report::Memo *cst = nullptr;
        report::Memo *cfop = nullptr;
        report::Memo *unidade = nullptr;
        report::Memo *quantidade = nullptr;
        report::Memo *valorUnitario = nullptr;
        report::Memo *valorTotal = nullptr;
        report::Memo *desconto = nullptr;
        report::Memo *baseIcms = nullptr;
        report::Memo *valorIcms = nullptr;
        report::Memo *valorIpi = nullptr;
        report::Memo *aliquotaIcms = nullptr;
        report::Memo *aliquotaIpi = nullptr;
    };

    // Design.
    void criarCanhoto(Canhoto &canhoto, report::BandKind tipo, const std::string &sufixo);
    void criarEmitente();
    void criarBlocos();
    void criarSlots();
    void criarMarcas();
    void criarItens();
    void criarRodape();

    // Preparation steps.
    void DefinirStatus();
    void OcultarFormularioContinuo();
    void AplicarFontes();
    void AplicarGeometriaLinhas();
    void DadosIdentificacao();
    void DadosEmitente();
    void DadosDestinatario();
    void DadosImpostos();
    void DadosTransporte();
    void DadosLocais();
    void DadosFatura();
    void DadosDuplicatas();
    void DadosPagamentos();
    void DefinirColunasItens();
    void DefinirLegendaCst();
    void DividirDadosAdicionaisNaCaixa();
    void PosicionarCanhoto();
    void AjustarMolduraContinuacao();
    void ExpandirDadosAdicionais();

    std::string ResumoCanhoto() const;
    std::string NumeroFormatado() const;
    std::string SerieFormatada() const;
    bool LogoExplicito() const;
    void ajustarLinhaItem(report::Band &banda);

    // Stub variants: [0] page headers, [1] page footers.
    std::array<Canhoto, 2> canhotos;
    Canhoto *canhoto = nullptr;
    double recuoCanhoto = 25;

    // Emitter band.
    std::vector<report::Element *> emitenteFormulario;
    report::Label *rllTituloEmitente = nullptr;
    report::Image *rliLogo = nullptr;
    report::Memo *rlmEmitente = nullptr;
    report::Memo *rlmEndereco = nullptr;
    report::Label *rllEntradaSaida = nullptr;
    report::Label *rllNumNF1 = nullptr;
    report::Label *rllSerie1 = nullptr;
    report::PageField *rllPageNumber = nullptr;
    report::Label *rllXmotivo = nullptr;
    report::Barcode *rlbCodigoBarras = nullptr;
    report::Label *rllChave = nullptr;
    std::array<report::Label *, 3> rllDadosVariaveis{};
    report::Barcode *rlbCodigoBarrasFS = nullptr;
    GradeBloco gradeEmitente;

    GradeBloco gradeDestinatario;
    GradeBloco gradeRetirada;
    GradeBloco gradeEntrega;
    GradeBloco gradeFatura;
    GradeBloco gradeImposto;
    GradeBloco gradeTransporte;
    GradeBloco gradeISSQN;

    // Duplicates and payments.
    report::Shape *rlsMolduraDuplicatas = nullptr;
    std::array<report::Shape *, 3> divisoresDuplicatas{};
    std::array<SlotDuplicata, kSlotsDuplicatas> slotsDuplicatas{};
    report::Shape *rlsMolduraPagamentos = nullptr;
    std::array<report::Shape *, 3> divisoresPagamentos{};
    std::array<SlotPagamento, kSlotsPagamentos> slotsPagamentos{};

    // Marks.
    report::Label *rllCanceladaDenegada = nullptr;
    report::Label *rllContingencia = nullptr;
    report::Label *rllDadosContingencia = nullptr;
    report::Label *rllHomologacao = nullptr;

    // Item table.
    report::Label *rllTituloItens = nullptr;
    std::vector<report::Element *> cabecalhoFixo;
    report::Label *rllLegendaCodigo = nullptr;
    report::Label *rllLegendaDescricao = nullptr;
    report::Label *rllLegendaCst = nullptr;
    report::Label *rllLegendaQuantidade = nullptr;
    report::Label *rllLegendaValorUnitario = nullptr;
    report::Label *rllLegendaValorTotal = nullptr;
    report::Label *rllLegendaDesconto = nullptr;
    report::Shape *rlsDivisorCodigoCabecalho = nullptr;
    report::Shape *rlsDivisorUnitarioCabecalho = nullptr;
    report::Shape *rlsDivisorTotalCabecalho = nullptr;
    report::Shape *rlsDivisorDescontoCabecalho = nullptr;
    LinhaItem linhaItem;
    report::Memo *rlmInfAdProduto = nullptr;
    std::vector<report::Shape *> linhasInfAd;
    double alturaLinhaItem = 12;
    ColunasItensRetrato colunas;

    // Continuation and additional data.
    report::Memo *rlmContinuacao = nullptr;
    std::vector<report::Shape *> molduraContinuacao;
    report::Memo *rlmDadosAdicionais = nullptr;
    report::Memo *rlmReservadoFisco = nullptr;
    report::Shape *rlsMolduraDadosAdicionais = nullptr;
    report::Shape *rlsDivisorDadosAdicionais = nullptr;
    report::Label *rllUsuario = nullptr;
    report::Label *rllSistema = nullptr;
    report::Image *rliMarcaDagua1 = nullptr;
};

} // namespace orvo
