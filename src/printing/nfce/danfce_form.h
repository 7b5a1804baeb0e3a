#pragma once
// TOrvoNFeDANFCeFortesFr: the receipt form. It holds the sale receipt
// (rlVenda, normal or summarised) and the cancellation receipt
// (rlCancelamento) as banded reports; their hooks read the invoice and every
// setting through the owning receipt component while the report runs.

#include "model/nfe.h"
#include "platform/report/report.h"
#include "printing/nfce/danfce_fortes.h"

#include <string>

namespace orvo {

class TOrvoNFeDANFCeFortesFr {
public:
    // The form reads the invoice and the settings of `dono` on every run.
    TOrvoNFeDANFCeFortesFr(TOrvoNFeDANFCeFortes &dono, const TNFe &nfe);
    TOrvoNFeDANFCeFortesFr(const TOrvoNFeDANFCeFortesFr &) = delete;
    TOrvoNFeDANFCeFortesFr &operator=(const TOrvoNFeDANFCeFortesFr &) = delete;

    report::Report &rlVenda() { return FVenda; }
    report::Report &rlCancelamento() { return FCancelamento; }

    // Summarised receipt: no item lines.
    bool Resumido = false;
    TOrvoNFeDANFCeFiltro Filtro = TOrvoNFeDANFCeFiltro::fiNenhum;

    // Every size of both reports multiplied by `fator` (fixed scale).
    void Escalar(double fator);

    // Description of an item line: "[DesProd]" in `linha` replaced by the
    // trimmed description cut or padded to the first length at which the
    // whole line is at least `largura` - 40 wide. Empty for a width of 40 or
    // less.
    static std::string DescricaoAjustada(const std::string &linha, const std::string &descricao,
                                         double largura, const report::FontStyle &fonte,
                                         const TDFeReportFortes::MedidaTexto &medida);

private:
    void MontarVenda();
    void MontarCancelamento();

    // Sale receipt hooks.
    void IniciarVenda();
    void PreencherEmitente(report::Band &banda);
    void PreencherTitulo(report::Band &banda);
    bool PreencherAvisoCabecalho(report::Band &banda);
    bool PreencherLegenda(report::Band &banda);
    bool PreencherItem(report::Band &banda);
    bool PreencherDescontoItem(report::Band &banda);
    bool PreencherFreteItem(report::Band &banda);
    bool PreencherAcrescimoItem(report::Band &banda);
    void PreencherTotais(report::Band &banda);
    bool PreencherTotalLinha(report::Band &banda, const std::string &valor);
    void PreencherPagamento(report::Band &banda);
    bool PreencherTroco(report::Band &banda);
    void PreencherChave(report::Band &banda);
    void PreencherConsumidor(report::Band &banda, bool lateral);
    void PreencherMensagemFiscal(report::Band &banda);
    void PreencherQRCode(report::Band &banda, bool lateral);
    void PreencherRodape(report::Band &banda);

    // Cancellation receipt hooks.
    void PreencherEmitenteCancelamento(report::Band &banda);
    void PreencherTitulosCancelamento(report::Band &banda);
    bool PreencherMensagemContribuinte(report::Band &banda);
    void PreencherConsumidorCancelamento(report::Band &banda);
    void PreencherFiscalCancelamento(report::Band &banda);
    void PreencherRodapeCancelamento(report::Band &banda);

    // Texts shared by the bands.
    std::string TextoQRCode() const;
    std::string UrlConsulta() const;
    std::string TextoNumero() const;
    std::string TextoSerie() const;
    std::string TextoVia() const;
    std::string LinhaConsumidor(bool comNome) const;
    std::string EnderecoConsumidor() const;
    std::string EnderecoEmitente() const;
    std::string TrocarQuebras(const std::string &texto) const;
    std::string TextoSistema() const;
    Currency Troco() const;

    double Medir(const report::FontStyle &fonte, std::string_view texto) const;
    double LarguraUtil(const report::Report &relatorio) const;
    report::FontStyle FonteItem() const;
    // Size of the access key's text.
    double TamanhoChave() const;

    TOrvoNFeDANFCeFortes &FDono;
    const TNFe &FNFe;
    int FItem = 0;
    int FPagamento = 0;
    double FLargura = 0;
    report::Report FVenda{"rlVenda"};
    report::Report FCancelamento{"rlCancelamento"};
};

} // namespace orvo
