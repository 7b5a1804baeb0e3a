/*
 * Runs and lays out the report of a numbering voiding. The base class prepares the page, then
 * prints, previews, or writes a PDF to a file or onto a string. The portrait form builds a title
 * band, a growing band of framed cells with the justification, and a page footer. Every run calls
 * Preparar first. The PDF runs also set the PDF info and switch the cell frames from the printing
 * pen to the PDF pen before rendering. AntesDeImprimir, hooked to the report's beforePrint, fills
 * the texts from the service's answer alone.
 */
#include "printing/events/danfe_inut_rl.h"

#include "model/codes/dfe_codes.h"
#include "model/nfe.h"
#include "platform/exceptions.h"
#include "platform/report/elements.h"
#include "platform/util/datetime_text.h"
#include "platform/util/strings.h"
#include "printing/base/dfe_report_fortes.h"
#include "printing/base/documento_impresso.h"
#include "services/orvo_nfe.h"

namespace orvo {

namespace {

using relatorio_a4::Pontos;
using namespace report;

// Design: bands 718 wide on a white background; field titles 7 px, values
// 13 px; cells ruled with a pen of 2 for the printer.
constexpr double kLargura = 718;
// Each cell box is drawn with kPenaImpressao when built, and PrepararPDF switches it to kPenaPDF
// for PDF runs.
constexpr double kAlturaCelula = 32;
constexpr double kPenaImpressao = 2;
constexpr double kPenaPDF = 1;

// Shown when neither the system nor the user is named.
const char *const kCreditoRodape = "Impresso com OrvoNFe";

// Courier New unless another family is given; sizes are design pixels that Pontos turns into
// points.
FontStyle Fonte(double pixels, bool negrito = false, const std::string &familia = "Courier New") {
    FontStyle fonte;
    fonte.family = familia;
    fonte.size = Pontos(pixels);
    fonte.bold = negrito;
    return fonte;
}

Label &Texto(Band &banda, const std::string &nome, const std::string &texto, double x, double y,
             double w, double h, const FontStyle &fonte, HAlign alinhamento = HAlign::Left) {
    Label &label = banda.add<Label>(nome);
    label.setBounds(x, y, w, h);
    label.text = texto;
    label.font = fonte;
    label.align = alinhamento;
    return label;
}

// Throws with the element's name when no element of that name exists, so names in the constructor
// and in AntesDeImprimir must match.
template <class T> T &Elemento(const Report &relatorio, std::string_view nome) {
    T *elemento = relatorio.find<T>(nome);
    if (elemento == nullptr)
        throw EOrvoException("Relatório de inutilização sem o elemento " + std::string(nome));
    return *elemento;
}

} // namespace

// A4 page with title and preview caption; the derived form adds the bands.
TfrmNFeDAInutRL::TfrmNFeDAInutRL(TOrvoNFeDANFeRL &aDANFe, const TinutNFe &AInutNFe,
                                 const TNFe *ANFe)
    : fpDANFe(aDANFe), fpInutNFe(AInutNFe), fpNFe(ANFe) {
    RLNFeInut.page = PageSetup::a4();
    RLNFeInut.title = "Inutilização";
    RLNFeInut.previewCaption = "Inutilização";
}

void TfrmNFeDAInutRL::ExigirStream(const std::string *AStream) {
    // Called before a form is built, so a null stream fails without creating a layout.
    if (AStream == nullptr)
        throw EOrvoNFeException("AStream precisa estar definido");
}

void TfrmNFeDAInutRL::Preparar() {
    // Rescaled only when AlterarEscalaPadrao is set; scale, margins and report settings are
    // applied in that order.
    if (fpDANFe.AlterarEscalaPadrao)
        RLNFeInut.scaleBy(relatorio_a4::FatorEscala(fpDANFe));
    // The page is laid out from the margins it has when the run starts.
    TDFeReportFortes::AjustarMargem(RLNFeInut, fpDANFe);
    TDFeReportFortes::AjustarReport(RLNFeInut, fpDANFe.PortaImpressora(), fpDANFe);
}

void TfrmNFeDAInutRL::ExecutarImprimir() {
    // MostraPreview chooses between the preview, which receives the PDF info, and a direct print.
    Preparar();
    if (fpDANFe.MostraPreview)
        RLNFeInut.preview(fpDANFe.PortaPreview(), RLPDFFilter1.info);
    else
        RLNFeInut.print(fpDANFe.PortaImpressora());
}

void TfrmNFeDAInutRL::ExecutarSalvarPDF(const std::string &AFile) {
    Preparar();
    TDFeReportFortes::AjustarFiltroPDF(RLPDFFilter1, fpDANFe, AFile);
    // PrepararPDF runs after the filter's own setup, so its creator, title and keywords apply to
    // the file.
    PrepararPDF();
    RLPDFFilter1.write(RLNFeInut.prepare());
}

void TfrmNFeDAInutRL::ExecutarSalvarPDF(std::string &AStream) {
    Preparar();
    TDFeReportFortes::AjustarFiltroStream(RLPDFFilter1, fpDANFe);
    PrepararPDF();
    // The rendered PDF is appended, so whatever AStream already holds is kept.
    AStream += renderPdf(RLNFeInut.prepare(), RLPDFFilter1.info, RLPDFFilter1.showProgress);
}

void TfrmNFeDAInutRL::PrepararPDF() {
    // The creator is always set; the title and keywords are set only when an invoice is given.
    RLPDFFilter1.info.creator = fpDANFe.Sistema;
    if (fpNFe != nullptr) {
        const TNFe &nfe = *fpNFe;
        const std::string numero = relatorio_a4::NumeroFormatado(nfe.Ide.nNF);
        RLPDFFilter1.info.title = "Inutilização - Nota fiscal nº " + numero;
        RLPDFFilter1.info.keywords =
            "Número:" + numero + "; Data de emissão: " + dateToBr(nfe.Ide.dEmi) +
            "; Destinatário: " + nfe.Dest.xNome + "; CNPJ: " + nfe.Dest.CNPJCPF;
    }
    // Every cell box registered in retangulos_ gets the thinner PDF pen.
    for (Shape *retangulo : retangulos_)
        retangulo->penWidth = kPenaPDF;
}

TfrmNFeDAInutRLRetrato::TfrmNFeDAInutRLRetrato(TOrvoNFeDANFeRL &aDANFe, const TinutNFe &AInutNFe,
                                               const TNFe *ANFe)
    : TfrmNFeDAInutRL(aDANFe, AInutNFe, ANFe) {
    // Title band: three centred lines across the full 718 width.
    Band &titulo = RLNFeInut.addBand(BandKind::Title, "rlb_01_Titulo", 72);
    titulo.frame.setAll(true);
    titulo.background = Qt::white;
    Texto(titulo, "rllTitulo", "INUTILIZAÇÃO DE NUMERAÇÃO DA NF-E", 0, 6, kLargura, 26,
          Fonte(16, true, "Times New Roman"), HAlign::Center);
    Texto(titulo, "rllMsg1",
          "Não possui valor fiscal, simples representação do fato indicado abaixo.", 0, 34,
          kLargura, 16, Fonte(13), HAlign::Center);
    Texto(titulo, "rllMsg2", "CONSULTE A AUTENTICIDADE NO SITE DA SEFAZ AUTORIZADORA.", 0, 52,
          kLargura, 16, Fonte(13), HAlign::Center);

    Band &inutilizacao = RLNFeInut.addBand(BandKind::Title, "rlb_03_Inutilizacao", 258);
    inutilizacao.frame.setAll(true);
    inutilizacao.background = Qt::white;
    inutilizacao.growing = true;
    Texto(inutilizacao, "rllSecao", "INUTILIZAÇÃO DE NUMERAÇÃO", 4, 3, kLargura - 8, 16,
          Fonte(11, true));
    // Adds a framed box and registers it in retangulos_, then a 7 px title 2 px down and a 13 px
    // value 13 px down, both inset 4 px on each side.
    auto celula = [&](const std::string &nome, const std::string &tituloCelula, double x, double y,
                      double w, bool negrito = false) {
        Shape &caixa = inutilizacao.add<Shape>("rls" + nome);
        caixa.setBounds(x, y, w, kAlturaCelula);
        caixa.penWidth = kPenaImpressao;
        retangulos_.push_back(&caixa);
        Texto(inutilizacao, "rllTitulo" + nome, tituloCelula, x + 4, y + 2, w - 8, 10, Fonte(7));
        Texto(inutilizacao, "rll" + nome, "", x + 4, y + 13, w - 8, 17, Fonte(13, negrito));
    };
    // Rows at y 22, 54, 86 and 118, each 32 high; the rows fill 718 as 120+598, 3×120+358, and
    // full width.
    celula("Orgao", "ORGÃO", 0, 22, 120);
    celula("Ambiente", "AMBIENTE", 120, 22, kLargura - 120, true);
    celula("Ano", "ANO", 0, 54, 120);
    celula("Modelo", "MODELO", 120, 54, 120);
    celula("Serie", "SÉRIE", 240, 54, 120);
    celula("Numeracao", "NÚMERAÇÃO INUTILIZADA", 360, 54, kLargura - 360);
    celula("Status", "STATUS", 0, 86, kLargura);
    celula("Protocolo", "Nº PROTOCOLO", 0, 118, kLargura);
    // The justification box runs from y 150 to 258, the band's set height; the memo inside it
    // starts at 166.
    Shape &caixaJustificativa = inutilizacao.add<Shape>("rlsJustificativa");
    caixaJustificativa.setBounds(0, 150, kLargura, 108);
    caixaJustificativa.penWidth = kPenaImpressao;
    retangulos_.push_back(&caixaJustificativa);
    Texto(inutilizacao, "rllTituloJustificativa", "JUSTIFICATIVA", 4, 152, kLargura - 8, 10,
          Fonte(7));
    Memo &justificativa = inutilizacao.add<Memo>("rlmJustificativa");
    justificativa.setBounds(9, 166, 699, 87);
    justificativa.font = Fonte(13);

    // Footer: a rule, the print time on the left and the system on the right, each 359 wide.
    Band &rodape = RLNFeInut.addBand(BandKind::PageFooter, "rlb_07_Rodape", 24);
    rodape.background = Qt::white;
    Shape &linha = rodape.add<Shape>("rlsRodape");
    linha.shape = ShapeKind::HorizontalLine;
    linha.setBounds(0, 0, kLargura, 2);
    Texto(rodape, "rllDataHoraImpressao", "", 0, 5, 359, 16, Fonte(9));
    Texto(rodape, "rllSistema", "", 359, 5, 359, 16, Fonte(9), HAlign::Right);

    bandas_ = {&titulo, &inutilizacao, &rodape};
    relatorio_a4::AjustarLargura(bandas_, kLargura, fpDANFe);
    RLNFeInut.beforePrint = [this](Report &) { AntesDeImprimir(); };
}

void TfrmNFeDAInutRLRetrato::AntesDeImprimir() {
    fontes_.Aplicar(bandas_, fpDANFe.Fonte, false);

    const TRetInutNFe &ret = fpInutNFe.RetInutNFe;
    Elemento<Label>(RLNFeInut, "rllOrgao").text = std::to_string(ret.cUF);
    Elemento<Label>(RLNFeInut, "rllAmbiente").text =
        ret.tpAmb == TpcnTipoAmbiente::taProducao ? "PRODUÇÃO" : "HOMOLOGAÇÃO - SEM VALOR FISCAL";
    Elemento<Label>(RLNFeInut, "rllAno").text = std::to_string(ret.ano);
    Elemento<Label>(RLNFeInut, "rllModelo").text = std::to_string(ret.Modelo);
    Elemento<Label>(RLNFeInut, "rllSerie").text = std::to_string(ret.Serie);
    // The range is printed as "first a last".
    Elemento<Label>(RLNFeInut, "rllNumeracao").text =
        std::to_string(ret.nNFIni) + " a " + std::to_string(ret.nNFFin);
    Elemento<Label>(RLNFeInut, "rllStatus").text = std::to_string(ret.cStat) + " - " + ret.xMotivo;
    // The protocol number is followed by the time the service received the request.
    Elemento<Label>(RLNFeInut, "rllProtocolo").text = ret.nProt + " " + dateTimeToBr(ret.dhRecbto);
    Elemento<Memo>(RLNFeInut, "rlmJustificativa").text =
        replaceAll(ret.xJust, fpDANFe.CaractereQuebraDeLinha(), "\r\n");

    // The voiding has no time of its own: printed in its state's zone.
    const TOrvoNFe *componente = fpDANFe.OrvoNFe();
    // The state comes from cUF and the moment from the clock RelogioDe gives, so the offset is the
    // one in force now.
    const std::optional<int> fuso = FusoConfigurado(componente, CodigoIBGEParaSiglaUF(ret.cUF),
                                                    relatorio_a4::RelogioDe(fpDANFe).Now());
    Elemento<Label>(RLNFeInut, "rllDataHoraImpressao").text =
        "DATA E HORA DA IMPRESSÃO: " + dateTimeToBr(HoraDaImpressao(componente, fuso));
    // The trimmed system name, then " - " and the user when a user is named, or the user alone;
    // when both are empty the footer shows kCreditoRodape.
    std::string sistema = trim(fpDANFe.Sistema);
    if (!fpDANFe.Usuario.empty())
        sistema = sistema.empty() ? fpDANFe.Usuario : sistema + " - " + fpDANFe.Usuario;
    Elemento<Label>(RLNFeInut, "rllSistema").text = sistema.empty() ? kCreditoRodape : sistema;
}

} // namespace orvo
