// The label DANFE: design and data binding.

#include "printing/danfe/danfe_etiqueta.h"

#include "model/codes/dfe_codes.h"
#include "model/nfe.h"
#include "platform/report/report.h"
#include "platform/report/text_metrics.h"
#include "platform/util/datetime_text.h"
#include "printing/base/dfe_report_fortes.h"
#include "printing/base/picture_mask.h"
#include "printing/danfe/danfe_blocos.h"
#include "printing/danfe/danfe_rl.h"

#include <algorithm>

namespace orvo {

namespace {

using report::Band;
using report::BandContext;
using report::BandKind;
using report::HAlign;
using report::Label;

// Width of every band; all full-width labels, memos and lines use it.
constexpr double kLarguraBanda = 340;
// Smallest height of the issuer band, kept even when logo and memo are shorter.
constexpr double kAlturaSemLogo = 80;
// Vertical step between the issuer band's header lines.
constexpr double kAlturaLinha = 11;

// Every label uses Courier New with a height of its font size plus 4: 11 for the default 7 points.
Label &texto(Band &banda, std::string nome, std::string conteudo, double x, double y,
             double largura, double tamanho = 7, bool negrito = false,
             HAlign alinhamento = HAlign::Left) {
    Label &l = banda.add<Label>(std::move(nome));
    l.setBounds(x, y, largura, tamanho + 4);
    l.text = std::move(conteudo);
    l.font.family = "Courier New";
    l.font.size = tamanho;
    l.font.bold = negrito;
    l.align = alinhamento;
    return l;
}

// Unlike AlturaTextoDANFe, this always wraps to the memo width, whatever wordWrap says.
double alturaTexto(const report::Memo &memo) {
    const report::TextMeasure medida(memo.font);
    return static_cast<double>(medida.wrap(memo.text, memo.width).size()) * medida.lineHeight();
}

} // namespace

TfrlDANFeRLEtiqueta::TfrlDANFeRLEtiqueta() {
    // A custom page with no height limit, so the label grows with its content instead of breaking
    // into pages.
    RLNFe.page = report::PageSetup::custom(110, 160);
    RLNFe.page.unlimitedHeight = true;
    // Before printing, the title and margins are set from the component; the body asks
    // RLNFeDataRecord for each record.
    RLNFe.beforePrint = [this](report::Report &) { RLNFeBeforePrint(); };
    RLNFe.body().next = [this](int n) { return RLNFeDataRecord(n); };
    const double w = kLarguraBanda;

    Band &emitente = RLNFe.addBand(BandKind::Title, "rlb02_Emitente", kAlturaSemLogo);
    rliLogo = &emitente.add<report::Image>("rliLogo");
    // The logo starts with zero size; its real size comes from the component in
    // RLb02_EmitenteBeforePrint.
    rliLogo->setBounds(5, 3, 0, 0);
    rliLogo->stretch = true;
    blocos.criarEmitenteMemo(emitente, 5, 3, w - 10);
    // Header labels are created at y 0; RLb02_EmitenteBeforePrint places them below the logo and
    // memo once their heights are known.
    rllTituloEtiqueta =
        &texto(emitente, "rllTitulo", "DANFE Simplificada", 0, 0, w, 9, true, HAlign::Center);
    rllTipoEmissao = &texto(emitente, "rllTipoEmissao", "EMISSÃO NORMAL", 0, 0, w, 7, true);
    rllLegendaEntradaSaida =
        &texto(emitente, "rllLegendaEntradaSaida", "0 - ENTRADA / 1 - SAÍDA", 0, 0, 200);
    rllEntradaSaida = &texto(emitente, "rllEntradaSaida", "", 210, 0, 20, 7, true);
    rllNumeroSerie = &texto(emitente, "rllNumeroSerie", "", 0, 0, w);
    rllEmissao = &texto(emitente, "rllEmissao", "", 0, 0, w);
    emitente.beforePrint = [this](Band &b, BandContext &c) { RLb02_EmitenteBeforePrint(b, c); };
    rlb02_Emitente = &emitente;

    Band &chave = RLNFe.addBand(BandKind::Title, "rlb01_Chave", 110);
    blocos.criarChave(chave, w);
    // The shared key block's caption is changed here and its key title hidden;
    // rlb01_ChaveBeforePrint keeps this caption when the block is refilled.
    chave.find<Label>("rllTitulo")->text = "Chave de Acesso para Consulta";
    chave.find<Label>("rllTituloChave")->visible = false;
    chave.beforePrint = [this](Band &b, BandContext &c) { rlb01_ChaveBeforePrint(b, c); };
    rlb01_Chave = &chave;

    Band &destinatario = RLNFe.body().addDetail("rlb04_Destinatario", 40);
    blocos.criarDestinatario(destinatario, w);
    destinatario.find<Label>("rllTituloDestinatario")->text = "Destinatário";
    destinatario.beforePrint = [this](Band &b, BandContext &c) {
        RLb04_DestinatarioBeforePrint(b, c);
    };
    rlb04_Destinatario = &destinatario;

    Band &adicionais = RLNFe.body().addDetail("RLBand1", 44);
    // growing lets the band stretch with the additional-information memo.
    adicionais.growing = true;
    texto(adicionais, "rllTituloDadosAdicionais", "Dados Adicionais", 0, 2, w, 7, true,
          HAlign::Center);
    report::Memo &m = adicionais.add<report::Memo>("rlmDadosAdicionais");
    m.setBounds(0, 14, w, 14);
    m.font.family = "Courier New";
    m.font.size = 7;
    rlmDadosAdicionais = &m;
    texto(adicionais, "rllFimDadosAdicionais", ".", 0, 30, w, 7);
    adicionais.beforePrint = [this](Band &b, BandContext &c) { RLBand1BeforePrint(b, c); };
    RLBand1 = &adicionais;

    Band &linha = RLNFe.addBand(BandKind::PageFooter, "rlb05c_Lin_Itens", 6);
    report::Shape &fim = linha.add<report::Shape>("rlsLinhaFinal");
    fim.shape = report::ShapeKind::HorizontalLine;
    fim.setBounds(0, 0, w, 6);
    rlb05c_Lin_Itens = &linha;
}

TfrlDANFeRLEtiqueta::~TfrlDANFeRLEtiqueta() = default;

void TfrlDANFeRLEtiqueta::ProtocoloNFE(const std::string &sProtocolo) {
    fpDANFe->Protocolo = sProtocolo;
}

void TfrlDANFeRLEtiqueta::RLNFeBeforePrint() {
    TOrvoNFeDANFeRL &d = *fpDANFe;
    // The report title uses the same number format as the label's number line.
    RLNFe.title = "NF-e: " + NumeroDanfeSimplificado(*fpNFe, d.FormatarNumeroDocumento);
    TDFeReportFortes::AjustarMargem(RLNFe, d);
    rllTituloEtiqueta->text = d.Etiqueta ? "DANFE Etiqueta" : "DANFE Simplificada";
}

void TfrlDANFeRLEtiqueta::RLb02_EmitenteBeforePrint(Band &banda, BandContext &) {
    const TNFe &nfe = *fpNFe;
    TOrvoNFeDANFeRL &d = *fpDANFe;
    report::Memo &memo = *blocos.rlmEmitente;
    // The logo box takes the component's size first; AjustarLogo then applies
    // ExpandeLogoMarcaConfig to it.
    rliLogo->setBounds(5, 3, d.TamanhoLogoWidth, d.TamanhoLogoHeight);
    TDFeReportFortes::AjustarLogo(*rliLogo, d.ExpandeLogoMarcaConfig);
    // The logo counts only when it loads and ends with a positive width and height; otherwise it
    // is hidden and the memo starts at the left margin.
    const bool comLogo = TDFeReportFortes::CarregarLogo(*rliLogo, d.Logo) && rliLogo->width > 0 &&
                         rliLogo->height > 0;
    rliLogo->visible = comLogo;
    if (comLogo) {
        memo.left = rliLogo->right() + 5;
        memo.top = rliLogo->top;
    } else {
        memo.left = 5;
        memo.top = rliLogo->top;
    }
    // The memo fills the band up to 5 units from its right edge but never gets narrower than 40.
    memo.width = std::max(40.0, kLarguraBanda - memo.left - 5);
    blocos.preencherEmitenteMemo(nfe, d);
    // Growth is off and the height is set to the wrapped text, so the labels below can be placed
    // from memo.bottom().
    memo.autoGrow = false;
    memo.height = alturaTexto(memo);

    // Lines start 3 units below whichever is lower, memo or logo. With a memo bottom of 40 and a
    // logo bottom of 55, y is 58; the title's step adds 3 more (58 -> 72), and each further line
    // adds 11.
    double y = std::max(memo.bottom(), comLogo ? rliLogo->bottom() : 0.0) + 3;
    for (Label *l :
         {rllTituloEtiqueta, rllTipoEmissao, rllLegendaEntradaSaida, rllNumeroSerie, rllEmissao}) {
        l->top = y;
        // The entry/exit code shares the legend's row.
        if (l == rllLegendaEntradaSaida)
            rllEntradaSaida->top = y;
        y += kAlturaLinha + (l == rllTituloEtiqueta ? 3 : 0);
    }
    rllTipoEmissao->text = TipoEmissaoSimplificado(nfe);
    rllEntradaSaida->text = TipoNFeParaCodigo(nfe.Ide.tpNF);
    rllNumeroSerie->text = "Número: " + NumeroDanfeSimplificado(nfe, d.FormatarNumeroDocumento) +
                           " - Série: " + formatPicture(nfe.Ide.serie, "000");
    rllEmissao->text = "Emissão: " + DataHoraDANFe(nfe.Ide.dEmi);
    // The band ends 2 units below the last line, with a minimum of 80; the example above ends at y
    // 116 and gives 118.
    banda.height = std::max(kAlturaSemLogo, y + 2);
}

void TfrlDANFeRLEtiqueta::rlb01_ChaveBeforePrint(Band &, BandContext &) {
    // preencherChave writes its own title, so the caption set in the constructor is saved and put
    // back.
    const std::string titulo = blocos.rllTitulo->text;
    blocos.preencherChave(*fpNFe, *fpDANFe);
    blocos.rllTitulo->text = titulo;
}

void TfrlDANFeRLEtiqueta::RLb04_DestinatarioBeforePrint(Band &, BandContext &) {
    blocos.preencherDestinatario(*fpNFe, *fpDANFe);
}

void TfrlDANFeRLEtiqueta::RLBand1BeforePrint(Band &, BandContext &) {
    // Only infCpl is printed, under a fixed heading line.
    rlmDadosAdicionais->text = "Informações Adicionais:\r\n" + fpNFe->InfAdic.infCpl;
}

namespace {

// Registers the label model with the factory when the program loads; the bool only makes the call
// run.
[[maybe_unused]] const bool kRegistrado = [] {
    TfrlDANFeRL::RegistrarModelo(TModeloDANFeRL::mdEtiqueta,
                                 [] { return std::make_unique<TfrlDANFeRLEtiqueta>(); });
    return true;
}();

} // namespace

} // namespace orvo
