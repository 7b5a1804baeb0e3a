#pragma once
// TfrlDANFeRLPaisagem: the A4 landscape DANFE. The blocks of the portrait on
// a landscape page, each titled by rotated text in a narrow column at its
// left, with the receipt stub and the cutting line as vertical strips beside
// the bands on page 1, a wider item table (GTIN and substitution-tax
// columns) and 15 duplicate and payment slots. The block grid is built from
// the landscape's own tables by the shared grid builder (danfe_grid.h).

#include "platform/report/band.h"
#include "platform/report/elements.h"
#include "printing/danfe/danfe_grid.h"
#include "printing/danfe/danfe_rl_form.h"

#include <array>
#include <string>
#include <vector>

namespace orvo {

// Left edges of the item table's columns after the settings.
struct ColunasItensPaisagem {
    double larguraCodigo = 54;
    double divisorCodigo = 56;
    bool gtin = false;
    double xGtin = 56;        // left of the GTIN column
    double divisorGtin = 124; // divider right of the GTIN column
    double descricao = 58;    // left of the description text
    // Right-half columns, from the half's left edge: quantity, unit value,
    // total and the discount.
    double quantidade = 124;
    double larguraQuantidade = 51;
    double divisorUnitario = 180;
    double valorUnitario = 182;
    double larguraUnitario = 62;
    double divisorTotal = 244;
    double valorTotal = 247;
    double larguraTotal = 43;
    bool desconto = true;

    static ColunasItensPaisagem Calcular(int larguraCodProd, bool exibeEAN, bool exibeDesconto);
};

class TfrlDANFeRLPaisagem : public TfrlDANFeRL {
public:
    TfrlDANFeRLPaisagem();
    ~TfrlDANFeRLPaisagem() override;

    static constexpr int kSlots = 15;
    static constexpr double kLarguraBanda = 998;
    static constexpr double kLarguraCanhoto = 57;
    static constexpr double kLarguraDivisao = 16;
    // Frame height of the duplicates or payments for `preenchidos` slots.
    static double AlturaMolduraSlots(int preenchidos);

    // --- Report events --------------------------------------------------------
    void FormCreate();
    void RLNFeBeforePrint();
    bool RLNFeDataRecord(int registro) const { return registro == 1; }
    bool subItensDataRecord(int registro);
    void rlbEmitenteBeforePrint(report::Band &banda, report::BandContext &contexto);
    void rlbItensBeforePrint(report::Band &banda, report::BandContext &contexto);
    void rlbItensAfterPrint(report::Band &banda, report::BandContext &contexto);
    void RLBandInfAdBeforePrint(report::Band &banda, report::BandContext &contexto);
    void RLMemoInfAdAfterPrint(report::Band &banda, report::BandContext &contexto);
    void rlbContinuacaoInformacoesComplementaresBeforePrint(report::Band &banda,
                                                            report::BandContext &contexto);

    // --- Bands ----------------------------------------------------------------
    report::Band *rlbEmitente = nullptr;
    report::Band *rlbDestinatario = nullptr;
    report::Band *rlbQuandoRetirada = nullptr;
    report::Band *rlbQuandoEntrega = nullptr;
    report::Band *RLBFaturaReal = nullptr;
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

    // The strips beside the bands on page 1.
    std::vector<report::Element *> pnlCanhoto;
    std::vector<report::Element *> pnlDivisao;

    int fNumItem = 0;
    std::string fRecebemoDe;
    double fTamanhoBandInf = 0;

private:
    struct Slot {
        report::Label *a = nullptr; // number or description
        report::Label *b = nullptr; // due date (duplicates only)
        report::Label *c = nullptr; // value
    };
    struct Coluna {
        report::Label *legenda = nullptr;
        report::Memo *valor = nullptr;
        report::Shape *divisorCabecalho = nullptr;
        report::Shape *divisorLinha = nullptr;
    };

    void criarEmitente();
    void criarBlocos();
    void criarSlots(report::Band &banda, std::array<Slot, kSlots> &lista, bool duplicata,
                    const std::string &prefixo);
    void criarItens();
    void criarRodape();
    void criarCanhoto();

    void DefinirStatus();
    void AplicarFontes();
    void DadosIdentificacao();
    void DadosEmitente();
    void DadosDestinatario();
    void DadosImpostos();
    void DadosTransporte();
    void DadosFatura();
    void DadosSlots();
    void DefinirColunasItens();
    void PosicionarCanhoto();
    void DividirDadosAdicionaisNaCaixa();
    double AlturaMaximaCaixa() const;
    void AjustarMolduraContinuacao();
    void ExpandirDadosAdicionais();
    void ConterTextosRotacionados();
    void PosicionarMarcaDagua();
    void ExpandirCabecalho();
    void AlargarInfAd();
    void AjustarAlturaLinha(report::Band &banda);
    std::string ResumoCanhoto() const;
    void deslocarBandas(double dx);
    std::vector<report::Band *> todasBandas() const;

    // Emitter band.
    report::Memo *rlmEmitente = nullptr;
    report::Memo *rlmEndereco = nullptr;
    report::Image *rliLogo = nullptr;
    report::Label *rllEntradaSaida = nullptr;
    report::Label *rllNumNF1 = nullptr;
    report::Label *rllSerie1 = nullptr;
    report::Barcode *rlbCodigoBarras = nullptr;
    report::Barcode *rlbCodigoBarrasFS = nullptr;
    report::Label *rllChave = nullptr;
    report::Shape *rlsMolduraChave = nullptr;
    std::array<report::Label *, 2> rllConsulta{};
    report::Label *rllXmotivo = nullptr;
    GradeBloco gradeEmitente;
    GradeBloco gradeDestinatario;
    GradeBloco gradeRetirada;
    GradeBloco gradeEntrega;
    GradeBloco gradeFatura;
    GradeBloco gradeImposto;
    GradeBloco gradeTransporte;
    GradeBloco gradeISSQN;

    report::Shape *rlsMolduraDuplicatas = nullptr;
    report::Label *rllTituloDuplicatas = nullptr;
    std::array<Slot, kSlots> slotsDuplicatas{};
    report::Shape *rlsMolduraPagamentos = nullptr;
    report::Label *rllTituloPagamentos = nullptr;
    std::array<Slot, kSlots> slotsPagamentos{};

    report::Label *rllCanceladaDenegada = nullptr;
    report::Label *rllContingencia = nullptr;
    report::Label *rllDadosContingencia = nullptr;
    report::Label *rllHomologacao = nullptr;

    // Item table.
    report::Shape *rlsMolduraCabecalhoItens = nullptr;
    report::Shape *rlsFundoCabecalhoItens = nullptr;
    report::Label *rllTituloItens = nullptr;
    report::Label *rllLegendaCodigo = nullptr;
    report::Label *rllLegendaGtin = nullptr;
    report::Label *rllLegendaDescricao = nullptr;
    report::Shape *rlsDivisorCodigo = nullptr;
    report::Shape *rlsDivisorGtin = nullptr;
    std::vector<report::Element *> metadeDireitaCabecalho;
    std::vector<report::Element *> metadeDireitaLinha;
    report::Memo *txtCodigo = nullptr;
    report::Memo *txtEAN = nullptr;
    report::Memo *txtDescricao = nullptr;
    report::Shape *rlsDivisorCodigoLinha = nullptr;
    report::Shape *rlsDivisorGtinLinha = nullptr;
    report::Shape *rlsFundoItem = nullptr;
    report::Shape *rlsBaseItem = nullptr;
    std::array<Coluna, 15> colunasDireita{};
    report::Memo *rlmInfAdProduto = nullptr;
    ColunasItensPaisagem colunas;
    double alturaLinhaItem = 11;
    bool fundoVisivel = false;

    report::Memo *rlmDadosAdicionais = nullptr;
    report::Memo *rlmReservadoFisco = nullptr;
    report::Shape *rlsMolduraDadosAdicionais = nullptr;
    std::vector<report::Shape *> divisoresDadosAdicionais;
    std::vector<report::Label *> titulosDadosAdicionais;
    report::Memo *rlmContinuacao = nullptr;
    std::vector<report::Shape *> molduraContinuacao;
    report::Label *rllResumoCanhoto = nullptr;
    report::Label *rllUsuario = nullptr;
    report::Label *rllSistema = nullptr;
    report::Image *rliMarcaDagua1 = nullptr;

    double deslocamento = 0; // where the bands start on page 1 (right of the strips)
    bool expandido = false;
};

} // namespace orvo
