/*
 * Builds the portrait layout of the event report and fills it from the event, the service's answer
 * and, when given, the invoice. The constructor adds the bands in print order and keeps them in
 * bandas_. It hooks AntesDeImprimir to the report's beforePrint and a page-break check to the
 * correction band's beforePrint. AntesDeImprimir applies the fonts, decides which bands and
 * elements show for the event type, fills every text and, last, places the watermark from the
 * heights the filled bands print with. Elements are found by name through Elemento, so the names
 * given in the constructor and those read by the fill methods must match.
 */
#include "model/codes/dfe_codes.h"
#include "model/nfe.h"
#include "model/validation/access_key.h"
#include "model/validation/validador.h"
#include "platform/util/datetime_text.h"
#include "platform/util/strings.h"
#include "printing/base/dfe_report_fortes.h"
#include "printing/base/documento_impresso.h"
#include "printing/base/picture_mask.h"
#include "printing/events/danfe_evento_rl.h"

#include "platform/report/text_metrics.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>

namespace orvo {

namespace {

using relatorio_a4::Pontos;
using namespace report;

// Design: bands 740 wide; field titles 8 px, section titles 13 px bold,
// values 12 px bold. Tags: 10 field titles, 30 section titles, 40 header
// texts, 70 values.
constexpr double kLargura = 740;
// Height of every framed cell built by Celula and Participante.
constexpr double kAlturaCelula = 30;
// The tags let relatorio_a4::RegraDeFontes tell the kinds of text apart; values use the tag
// RegraDeFontes itself defines.
constexpr int kTagTituloCampo = 10;
constexpr int kTagTituloSecao = 30;
constexpr int kTagCabecalho = 40;
constexpr int kTagValor = relatorio_a4::RegraDeFontes::kTagValor;

// Size and starting top of the watermark; PosicionarMarcaDagua recentres it horizontally on every
// run and, for some event types, moves it vertically.
constexpr double kLarguraMarcaDagua = 353;
constexpr double kAlturaMarcaDagua = 245;
constexpr double kTopoMarcaDagua = 420;
constexpr double kLarguraCodigoBarras = 264;

// Texts the labels carry until PreencherTextosDoTipo sets them; TituloDoEvento also returns
// kNomeDoEventoPadrao for types without a title.
const char *const kNomeDoEventoPadrao = "NOME DO EVENTO";
const char *const kSecaoCondUsoPadrao = "CONDIÇÕES DE USO";

// Sizes are given in design pixels and turned into points by Pontos, so font sizes follow the same
// scale as the layout numbers.
FontStyle Fonte(double pixels, bool negrito = false) {
    FontStyle fonte;
    fonte.family = "Times New Roman";
    fonte.size = Pontos(pixels);
    fonte.bold = negrito;
    return fonte;
}

// Every label of this report is made here, so each one gets bounds, text, font, tag and alignment
// in one place.
Label &Texto(Band &banda, const std::string &nome, const std::string &texto, double x, double y,
             double w, double h, const FontStyle &fonte, int tag,
             HAlign alinhamento = HAlign::Left) {
    Label &label = banda.add<Label>(nome);
    label.setBounds(x, y, w, h);
    label.text = texto;
    label.font = fonte;
    label.tag = tag;
    label.align = alinhamento;
    return label;
}

// Section titles span the band with a 4 px inset on each side: x 4, width 740 - 8 = 732.
Label &TituloSecao(Band &banda, const std::string &nome, const std::string &texto, double y = 2) {
    return Texto(banda, nome, texto, 4, y, kLargura - 8, 16, Fonte(13, true), kTagTituloSecao);
}

// A framed cell with its field title; the value label is "rll" + nome.
Label &Celula(Band &banda, const std::string &nome, const std::string &titulo, double x, double y,
              double w) {
    // The box covers the whole cell. The title sits 2 px from its top and is 10 tall; the value
    // starts 12 px down and is 16 tall, so both end at 28 inside the 30 px cell. The fill methods
    // look up the names "rls", "rllTitulo" and "rll" followed by nome.
    Shape &caixa = banda.add<Shape>("rls" + nome);
    caixa.setBounds(x, y, w, kAlturaCelula);
    Texto(banda, "rllTitulo" + nome, titulo, x + 3, y + 2, w - 6, 10, Fonte(8), kTagTituloCampo);
    return Texto(banda, "rll" + nome, "", x + 3, y + 12, w - 6, 16, Fonte(12, true), kTagValor);
}

// Memos span the band like section titles; the height given is their starting size, and
// AlturaImpressa counts any growth when the band grows and the memo has autoGrow.
Memo &Memorando(Band &banda, const std::string &nome, double y, double h) {
    Memo &memo = banda.add<Memo>(nome);
    memo.setBounds(4, y, kLargura - 8, h);
    memo.font = Fonte(12, true);
    memo.tag = kTagValor;
    return memo;
}

// Three rows of cells at y 20, 50 and 80 under the section title, each filling the 740 width:
// 540+200, 460+180+100 and 380+160+60+140. The suffix ("Emit" or "Dest") keeps the element names
// of the two participant bands apart.
void Participante(Band &banda, const std::string &secao, const std::string &sufixo) {
    TituloSecao(banda, "rllSecao" + sufixo, secao);
    Celula(banda, "Nome" + sufixo, "NOME / RAZÃO SOCIAL", 0, 20, 540);
    Celula(banda, "CNPJCPF" + sufixo, "CNPJ / CPF", 540, 20, 200);
    Celula(banda, "Endereco" + sufixo, "ENDEREÇO", 0, 50, 460);
    Celula(banda, "Bairro" + sufixo, "BAIRRO / DISTRITO", 460, 50, 180);
    Celula(banda, "CEP" + sufixo, "CEP", 640, 50, 100);
    Celula(banda, "Municipio" + sufixo, "MUNICÍPIO", 0, 80, 380);
    Celula(banda, "Fone" + sufixo, "FONE / FAX", 380, 80, 160);
    Celula(banda, "UF" + sufixo, "UF", 540, 80, 60);
    Celula(banda, "IE" + sufixo, "INSCRIÇÃO ESTADUAL", 600, 80, 140);
}

struct TituloEvento {
    TpcnTpEvento tipo;
    const char *titulo;
};

// TituloDoEvento searches this table linearly. Both prorrogation requests share a title, and so do
// both cancellations of them; types absent here get kNomeDoEventoPadrao.
constexpr std::array kTitulos{
    TituloEvento{TpcnTpEvento::teCCe, "CARTA DE CORREÇÃO ELETRÔNICA"},
    TituloEvento{TpcnTpEvento::teCancelamento, "CANCELAMENTO DE NF-E"},
    TituloEvento{TpcnTpEvento::teManifDestConfirmacao, "CONFIRMAÇÃO DA OPERAÇÃO"},
    TituloEvento{TpcnTpEvento::teManifDestCiencia, "CIÊNCIA DA EMISSÃO/OPERAÇÃO"},
    TituloEvento{TpcnTpEvento::teManifDestDesconhecimento, "DESCONHECIMENTO DA OPERAÇÃO"},
    TituloEvento{TpcnTpEvento::teManifDestOperNaoRealizada, "OPERAÇÃO NÃO REALIZADA"},
    TituloEvento{TpcnTpEvento::teEPECNFe, "EVENTO PRÉVIO DE EMISSÃO EM CONTINGÊNCIA - EPEC"},
    TituloEvento{TpcnTpEvento::tePedProrrog1, "EVENTO DE PEDIDO DE PRORROGAÇÃO"},
    TituloEvento{TpcnTpEvento::tePedProrrog2, "EVENTO DE PEDIDO DE PRORROGAÇÃO"},
    TituloEvento{TpcnTpEvento::teCanPedProrrog1, "EVENTO DE CANCELAMENTO DO PEDIDO DE PRORROGAÇÃO"},
    TituloEvento{TpcnTpEvento::teCanPedProrrog2, "EVENTO DE CANCELAMENTO DO PEDIDO DE PRORROGAÇÃO"},
    TituloEvento{TpcnTpEvento::teCancSubst, "CANCELAMENTO DE NF-E POR SUBSTITUIÇÃO"},
    TituloEvento{TpcnTpEvento::teComprEntregaNFe, "EVENTO DE COMPROVANTE DE ENTREGA"},
    TituloEvento{TpcnTpEvento::teCancComprEntregaNFe,
                 "EVENTO DE CANCELAMENTO DO COMPROVANTE DE ENTREGA"},
    TituloEvento{TpcnTpEvento::teAtorInteressadoNFe, "EVENTO DE ATOR INTERESSADO"},
    TituloEvento{TpcnTpEvento::teInsucessoEntregaNFe, "INSUCESSO DE ENTREGA DE NFE"},
    TituloEvento{TpcnTpEvento::teCancInsucessoEntregaNFe,
                 "CANCELAMENTO DE INSUCESSO DE ENTREGA DE NFE"},
    TituloEvento{TpcnTpEvento::teConcFinanceira, "ECONF"},
    TituloEvento{TpcnTpEvento::teCancConcFinanceira, "CANCELAMENTO DE ECONF"},
};

// Types that keep the justification and lose the conditions-of-use and correction bands in
// AjustarVisibilidade; PosicionarMarcaDagua also uses the set.
bool EhCancelamentoOuManifestacao(TpcnTpEvento tipo) {
    switch (tipo) {
    case TpcnTpEvento::teCancelamento:
    case TpcnTpEvento::teManifDestConfirmacao:
    case TpcnTpEvento::teManifDestCiencia:
    case TpcnTpEvento::teManifDestDesconhecimento:
    case TpcnTpEvento::teManifDestOperNaoRealizada:
        return true;
    default:
        return false;
    }
}

// Types whose conditions-of-use title, rule and memo are hidden, along with the correction label,
// band and memo.
bool EhEntregaOuConciliacao(TpcnTpEvento tipo) {
    switch (tipo) {
    case TpcnTpEvento::teInsucessoEntregaNFe:
    case TpcnTpEvento::teCancInsucessoEntregaNFe:
    case TpcnTpEvento::teConcFinanceira:
    case TpcnTpEvento::teCancConcFinanceira:
        return true;
    default:
        return false;
    }
}

// Money amounts with two decimals, as the EPEC description lists them.
std::string Valor(const Currency &valor) {
    return formatPicture(valor.ToDouble(), "#,###,###,###,##0.00");
}

// The height a band prints with: a growing band grows with its memos, and
// what lies below a memo moves down with it.
double AlturaImpressa(const Band &banda) {
    // A band that does not grow prints at its set height, whatever its memos hold.
    if (!banda.growing)
        return banda.height;
    struct Crescimento {
        const Element *memo;
        double crescimento;
    };
    // First pass: each visible memo with autoGrow whose wrapped text needs more than its height,
    // and by how much. Example: a 30 px memo that wraps into 3 lines of 16 px needs 48, so it
    // grows by 18.
    std::vector<Crescimento> memos;
    for (const auto &elemento : banda.elements()) {
        if (!elemento->visible || elemento->kind() != ElementKind::Memo)
            continue;
        const auto &memo = static_cast<const Memo &>(*elemento);
        const TextMeasure medida(memo.font);
        const double necessario =
            static_cast<double>(medida.wrap(memo.text, memo.width).size()) * medida.lineHeight();
        if (memo.autoGrow && necessario > memo.height)
            memos.push_back({&memo, necessario - memo.height});
    }
    // Second pass: the lowest bottom after growth. A memo adds its own growth to its height. An
    // element that lies wholly below a memo and overlaps it horizontally moves down by the largest
    // such growth; elements beside a memo stay put.
    double fundo = banda.height;
    for (const auto &elemento : banda.elements()) {
        if (!elemento->visible)
            continue;
        double deslocamento = 0;
        double altura = elemento->height;
        for (const Crescimento &c : memos) {
            if (c.memo == elemento.get())
                altura += c.crescimento;
            else if (c.memo->bottom() <= elemento->top && elemento->left < c.memo->right() &&
                     elemento->right() > c.memo->left)
                deslocamento = std::max(deslocamento, c.crescimento);
        }
        // In the example, the justification memo at y 20 now ends at 68, so the 54 px band prints
        // 68 tall; a band never prints shorter than its set height.
        fundo = std::max(fundo, elemento->top + deslocamento + altura);
    }
    return fundo;
}

// Finds an element by name anywhere in the report and throws with that name when it is absent. A
// name changed in the constructor but not in a fill method therefore fails at the first
// preparation.
template <class T> T &Elemento(const Report &relatorio, std::string_view nome) {
    T *elemento = relatorio.find<T>(nome);
    if (elemento == nullptr)
        throw EOrvoException("Relatório de evento sem o elemento " + std::string(nome));
    return *elemento;
}

} // namespace

std::string TfrlDANFeEventoRLRetrato::TituloDoEvento(TpcnTpEvento tipo) {
    for (const TituloEvento &linha : kTitulos)
        if (linha.tipo == tipo)
            return linha.titulo;
    return kNomeDoEventoPadrao;
}

TfrlDANFeEventoRLRetrato::TfrlDANFeEventoRLRetrato(TOrvoNFeDANFeRL &ADANFe,
                                                   const TInfEventoCollectionItem &AEvento,
                                                   const TNFe *ANFe)
    : TfrlDANFeEventoRL(ADANFe, AEvento, ANFe) {
    // Page header: the logo on the left and three centred lines; PreencherCabecalho narrows the
    // lines when a logo loads.
    Band &cabecalho = RLEvento.addBand(BandKind::PageHeader, "rlbCabecalho", 74);
    Image &logo = cabecalho.add<Image>("rliLogo");
    logo.setBounds(0, 4, 100, 66);
    logo.center = true;
    logo.scaled = true;
    Texto(cabecalho, "rllTitulo", kNomeDoEventoPadrao, 8, 4, 730, 24, Fonte(16, true),
          kTagCabecalho, HAlign::Center);
    Texto(cabecalho, "rllMsg1",
          "Não possui valor fiscal. Simples representação do evento indicado abaixo.", 8, 32, 730,
          16, Fonte(12), kTagCabecalho, HAlign::Center);
    Texto(cabecalho, "rllMsg2", "CONSULTE A AUTENTICIDADE NO SITE DA SEFAZ AUTORIZADORA.", 8, 50,
          730, 16, Fonte(12), kTagCabecalho, HAlign::Center);

    // Invoice band: model, series, number and month/year on the first row and the key below them,
    // with the barcode box to their right spanning both rows (x 460, 280 wide, 60 tall).
    Band &nfe = RLEvento.addBand(BandKind::Title, "rlbNFe", 84);
    TituloSecao(nfe, "rllSecaoNFe", "NOTA FISCAL ELETRÔNICA");
    Celula(nfe, "Modelo", "MODELO", 0, 20, 80);
    Celula(nfe, "Serie", "SÉRIE", 80, 20, 80);
    Celula(nfe, "Numero", "NÚMERO", 160, 20, 150);
    Celula(nfe, "MesAno", "MÊS / ANO DA EMISSÃO", 310, 20, 150);
    Celula(nfe, "Chave", "CHAVE DE ACESSO", 0, 50, 460);
    Shape &caixaBarras = nfe.add<Shape>("rlsCodigoBarras");
    caixaBarras.setBounds(460, 20, 280, 60);
    Barcode &barras = nfe.add<Barcode>("rbcCodigoBarras");
    barras.type = BarcodeType::Code128;
    // The 277 modules of a key at 0.25 mm each, centred in the box: a
    // reader at 300 dpi takes it.
    barras.setBounds(460 + (280 - kLarguraCodigoBarras) / 2.0, 20 + (60 - 44) / 2.0,
                     kLarguraCodigoBarras, 44);

    // Event band: three rows of cells, the first filling 60+240+170+80+100+90 = 740.
    Band &evento = RLEvento.addBand(BandKind::Title, "rlbEvento", 114);
    TituloSecao(evento, "rllTituloEvento", kNomeDoEventoPadrao);
    Celula(evento, "Orgao", "ORGAO", 0, 20, 60);
    Celula(evento, "Ambiente", "AMBIENTE", 60, 20, 240);
    Celula(evento, "EmissaoEvento", "DATA / HORA DO EVENTO", 300, 20, 170);
    Celula(evento, "TipoEvento", "EVENTO", 470, 20, 80);
    Celula(evento, "SequenciaEvento", "SEQUÊNCIA DO EVENTO", 550, 20, 100);
    Celula(evento, "VersaoEvento", "VERSÃO DO EVENTO", 650, 20, 90);
    Celula(evento, "Descricao", "DESCRIÇÃO DO EVENTO", 0, 50, 740);
    Celula(evento, "Status", "STATUS", 0, 80, 370);
    Celula(evento, "Protocolo", "PROTOCOLO", 370, 80, 180);
    Celula(evento, "DataHoraRegistro", "DATA / HORA DO REGISTRO", 550, 80, 190);

    // A framed, growing band whose memo starts 30 px tall under its title.
    Band &justificativa = RLEvento.addBand(BandKind::Title, "rlbJustificativa", 54);
    justificativa.growing = true;
    justificativa.frame.setAll(true);
    TituloSecao(justificativa, "rllTituloJustificativa", "JUSTIFICATIVA");
    Memorando(justificativa, "rlmJustificativa", 20, 30);

    // Both participant bands share one layout; AntesDeImprimir hides both when there is no
    // invoice.
    Band &emitente = RLEvento.addBand(BandKind::Title, "rlbEmitente", 114);
    Participante(emitente, "EMITENTE", "Emit");
    Band &destinatario = RLEvento.addBand(BandKind::Title, "rlbDestinatario", 114);
    Participante(destinatario, "DESTINATÁRIO / REMETENTE", "Dest");

    // Holds the conditions-of-use title, rule and memo, and the "CORREÇÃO" label at y 66 that
    // heads the correction band printed after it. PreencherTextosDoTipo reuses the title and memo
    // for the descriptions of other types.
    Band &condUso = RLEvento.addBand(BandKind::Title, "rlbCondUso", 86);
    condUso.growing = true;
    TituloSecao(condUso, "rllTituloCondUso", kSecaoCondUsoPadrao);
    Shape &regra = condUso.add<Shape>("rlsRegraCondUso");
    regra.shape = ShapeKind::HorizontalLine;
    regra.setBounds(0, 18, kLargura, 2);
    Memorando(condUso, "rlmCondUso", 22, 40);
    TituloSecao(condUso, "rllCorrecao", "CORREÇÃO", 66);

    // The correction text goes in a summary band of its own; only this band decides whether to
    // move to a new page.
    Band &correcao = RLEvento.addBand(BandKind::Summary, "rlbCorrecao", 44);
    correcao.growing = true;
    correcao.frame.setAll(true);
    // The correction starts a new page only when it does not fit in what is
    // left of the first one but does fit on a page of its own; one taller
    // than a page starts where it is and runs on between its lines.
    correcao.beforePrint = [this](Band &banda, BandContext &contexto) {
        contexto.newPageBefore =
            contexto.page == 1 && !CabeNaPrimeiraPagina(banda) && CabeNumaPaginaNova(banda);
    };
    Memorando(correcao, "rlmCorrecao", 4, 36);

    // Footer with a rule, the print time and user on the left and the system on the right;
    // LimiteDoCorpo subtracts its height from the page.
    Band &usuario = RLEvento.addBand(BandKind::PageFooter, "rlbUsuario", 22);
    Shape &linha = usuario.add<Shape>("rlsRodape");
    linha.shape = ShapeKind::HorizontalLine;
    linha.setBounds(0, 0, kLargura, 2);
    Texto(usuario, "rllDataHoraImpressao", "", 0, 5, 440, 14, Fonte(7), 0);
    Texto(usuario, "rllSistema", "", 440, 5, 300, 14, Fonte(8), 0, HAlign::Right);

    // Watermark 353×245 at top 420 until PosicionarMarcaDagua moves it before each print.
    Image &marca = RLEvento.addWatermark<Image>("rliMarcaDagua");
    marca.setBounds(0, kTopoMarcaDagua, kLarguraMarcaDagua, kAlturaMarcaDagua);
    marca.center = true;
    marca.scaled = true;

    // Print order of the bands. LimiteDoCorpo, CabeNaPrimeiraPagina, CabeNumaPaginaNova and
    // PosicionarMarcaDagua walk this list, and the sums they make depend on it matching the order
    // in which the bands were added.
    bandas_ = {&cabecalho,    &nfe,     &evento,   &justificativa, &emitente,
               &destinatario, &condUso, &correcao, &usuario};
    relatorio_a4::AjustarLargura(bandas_, kLargura, fpDANFe);
    // Filling waits until the report prepares, so every run reads the event and the settings of
    // fpDANFe as they are at that moment.
    RLEvento.beforePrint = [this](Report &) { AntesDeImprimir(); };
}

// Fonts go on before the watermark is placed, because AlturaImpressa measures the memos in their
// fonts. Visibility is set before the heights are summed, since hidden bands and elements are
// skipped.
void TfrlDANFeEventoRLRetrato::AntesDeImprimir() {
    const TpcnTpEvento tipo = fpEventoNFe.InfEvento.tpEvento;
    fontes_.Aplicar(bandas_, fpDANFe.Fonte, true);
    RLEvento.findBand("rlbEmitente")->visible = fpNFe != nullptr;
    RLEvento.findBand("rlbDestinatario")->visible = fpNFe != nullptr;
    AjustarVisibilidade(tipo);

    PreencherCabecalho();
    PreencherNFe();
    PreencherEvento();
    PreencherParticipantes();
    PreencherTextosDoTipo(tipo);
    PreencherRodape();
    // Placed once the texts are in: the bands above it grow with them.
    PosicionarMarcaDagua(tipo);
}

// Everything is shown first, so the result depends on tipo alone and not on an earlier
// preparation; each group then hides its parts. Types outside every group show all bands.
void TfrlDANFeEventoRLRetrato::AjustarVisibilidade(TpcnTpEvento tipo) {
    Band &justificativa = *RLEvento.findBand("rlbJustificativa");
    Band &condUso = *RLEvento.findBand("rlbCondUso");
    Band &correcao = *RLEvento.findBand("rlbCorrecao");
    Label &tituloCondUso = Elemento<Label>(RLEvento, "rllTituloCondUso");
    Shape &regra = Elemento<Shape>(RLEvento, "rlsRegraCondUso");
    Memo &memoCondUso = Elemento<Memo>(RLEvento, "rlmCondUso");
    Label &rotuloCorrecao = Elemento<Label>(RLEvento, "rllCorrecao");
    Memo &memoCorrecao = Elemento<Memo>(RLEvento, "rlmCorrecao");

    justificativa.visible = condUso.visible = correcao.visible = true;
    tituloCondUso.visible = regra.visible = memoCondUso.visible = true;
    rotuloCorrecao.visible = memoCorrecao.visible = true;

    // Correction letter: conditions of use and correction, with no justification.
    if (tipo == TpcnTpEvento::teCCe) {
        justificativa.visible = false;
    } else if (EhCancelamentoOuManifestacao(tipo)) {
        condUso.visible = false;
        correcao.visible = false;
    } else if (tipo == TpcnTpEvento::teEPECNFe) {
        justificativa.visible = false;
        rotuloCorrecao.visible = false;
        correcao.visible = false;
    } else if (EhEntregaOuConciliacao(tipo)) {
        // The condUso band itself stays visible with none of its elements showing, so it still
        // takes its 86 px.
        tituloCondUso.visible = regra.visible = memoCondUso.visible = false;
        rotuloCorrecao.visible = false;
        correcao.visible = false;
        memoCorrecao.visible = false;
    }
}

// Horizontally centred between the margins: a usable width of 700, for example, puts the 353 wide
// mark at 173.5.
void TfrlDANFeEventoRLRetrato::PosicionarMarcaDagua(TpcnTpEvento tipo) {
    Image &marca = Elemento<Image>(RLEvento, "rliMarcaDagua");
    const PageSetup &pagina = RLEvento.page;
    const double larguraUtil =
        mmToUnits(pagina.widthMm() - pagina.marginLeftMm - pagina.marginRightMm);
    marca.left = (larguraUtil - marca.width) / 2;

    // Vertical placement applies only to correction letters, EPEC, cancellations and
    // manifestations; other types keep the top they already have.
    std::string ate;
    if (tipo == TpcnTpEvento::teCCe || tipo == TpcnTpEvento::teEPECNFe)
        ate = "rlbCorrecao";
    else if (EhCancelamentoOuManifestacao(tipo))
        ate = "rlbDestinatario";
    if (ate.empty())
        return;
    // The bottom edge of that band as the bands printed above it stack up
    // from the top of the page, each as tall as its texts make it.
    double borda = 0;
    // The sum starts at 0 and counts the page header but never a page footer. The target band is
    // added when visible, and the walk stops there.
    for (const Band *banda : bandas_) {
        if (banda->kind() == BandKind::PageFooter)
            continue;
        if (banda->visible)
            borda += AlturaImpressa(*banda);
        if (banda->name() == ate)
            break;
    }
    // The middle of the mark sits on that edge: with the edge at 500 and a height of 245, its top
    // is 377.5.
    marca.top = borda - marca.height / 2;
}

// Page height, less the bottom margin, less each visible page footer band: the line the body must
// end above.
double TfrlDANFeEventoRLRetrato::LimiteDoCorpo() const {
    const PageSetup &pagina = RLEvento.page;
    double limite = mmToUnits(pagina.heightMm() - pagina.marginBottomMm);
    for (const Band *banda : bandas_)
        if (banda->kind() == BandKind::PageFooter && banda->visible)
            limite -= banda->height;
    return limite;
}

// Adds the top margin, the printed heights of the visible non-footer bands listed before alvo, and
// alvo's own height; alvo fits when that total ends at or above LimiteDoCorpo.
bool TfrlDANFeEventoRLRetrato::CabeNaPrimeiraPagina(const Band &alvo) const {
    double y = mmToUnits(RLEvento.page.marginTopMm);
    for (const Band *banda : bandas_) {
        if (banda == &alvo)
            break;
        if (banda->visible && banda->kind() != BandKind::PageFooter)
            y += AlturaImpressa(*banda);
    }
    return y + AlturaImpressa(alvo) <= LimiteDoCorpo();
}

// On a fresh page only the page headers come before the band, so only their heights join the top
// margin.
bool TfrlDANFeEventoRLRetrato::CabeNumaPaginaNova(const Band &alvo) const {
    double y = mmToUnits(RLEvento.page.marginTopMm);
    for (const Band *banda : bandas_)
        if (banda->visible && banda->kind() == BandKind::PageHeader)
            y += AlturaImpressa(*banda);
    return y + AlturaImpressa(alvo) <= LimiteDoCorpo();
}

// CarregarLogo reports whether a logo loaded. With one, the header lines start at 88 and are 650
// wide; they end at 738, as they do without a logo (8 + 730).
void TfrlDANFeEventoRLRetrato::PreencherCabecalho() {
    Image &logo = Elemento<Image>(RLEvento, "rliLogo");
    const bool comLogo = TDFeReportFortes::CarregarLogo(logo, fpDANFe.Logo);
    for (const char *nome : {"rllTitulo", "rllMsg1", "rllMsg2"}) {
        Label &label = Elemento<Label>(RLEvento, nome);
        label.left = comLogo ? 88 : 8;
        label.width = comLogo ? 650 : 730;
    }
    // The mark is cleared on every run so an earlier image does not stay. It is loaded only when
    // the path names a regular file, and the error_code overload keeps a bad path from throwing.
    Image &marca = Elemento<Image>(RLEvento, "rliMarcaDagua");
    marca.clear();
    std::error_code erro;
    if (!fpDANFe.MarcadAgua.empty() && std::filesystem::is_regular_file(fpDANFe.MarcadAgua, erro))
        marca.loadFile(fpDANFe.MarcadAgua);
}

void TfrlDANFeEventoRLRetrato::PreencherNFe() {
    // The key is cut to its digits. Read as start and length, the size guards require the key to
    // reach the last piece used (31 + 3 = 34 for the number, 4 + 2 = 6 for month/year); otherwise
    // those fields stay empty.
    const std::string chave = onlyDigits(fpEventoNFe.InfEvento.chNFe);
    using relatorio_a4::Trecho;
    Elemento<Label>(RLEvento, "rllModelo").text = Trecho(chave, 20, 2);
    Elemento<Label>(RLEvento, "rllSerie").text = Trecho(chave, 22, 3);
    // Three pieces of three digits joined by dots.
    Elemento<Label>(RLEvento, "rllNumero").text =
        chave.size() >= 34
            ? Trecho(chave, 25, 3) + "." + Trecho(chave, 28, 3) + "." + Trecho(chave, 31, 3)
            : std::string();
    // The two digits at 4, a slash, then the two at 2.
    Elemento<Label>(RLEvento, "rllMesAno").text =
        chave.size() >= 6 ? Trecho(chave, 4, 2) + "/" + Trecho(chave, 2, 2) : std::string();
    Elemento<Label>(RLEvento, "rllChave").text = ChaveAcessoEmBlocos(chave);
    // The barcode carries the digits-only key.
    Elemento<Barcode>(RLEvento, "rbcCodigoBarras").text = chave;
}

void TfrlDANFeEventoRLRetrato::PreencherEvento() {
    const TInfEvento &inf = fpEventoNFe.InfEvento;
    const TRetInfEvento &ret = fpEventoNFe.RetInfEvento;
    Elemento<Label>(RLEvento, "rllOrgao").text = std::to_string(inf.cOrgao());
    Elemento<Label>(RLEvento, "rllAmbiente").text =
        inf.tpAmb == TpcnTipoAmbiente::taProducao ? "PRODUÇÃO" : "HOMOLOGAÇÃO - SEM VALOR FISCAL";
    const std::string &xmlEvento = XmlDoEvento();
    // This prefers the answer's XML, while XmlDoEvento prefers the event's own: each is read for
    // the offset of a time field it holds.
    const std::string &xmlRetorno = ret.XML.empty() ? fpEventoNFe.XML : ret.XML;
    // Every time in the zone the event was issued in (its dhEvento's offset):
    // the registration, answered in the authority's zone, is moved into it.
    const TDateTime registrado =
        NoFuso(ret.dhRegEvento, FusoDoCampo(xmlRetorno, "dhRegEvento"), FusoDoEvento());
    // dhEvento is shown as stored; only the registration time is moved.
    Elemento<Label>(RLEvento, "rllEmissaoEvento").text = dateTimeToBr(inf.dhEvento);
    Elemento<Label>(RLEvento, "rllTipoEvento").text = inf.TipoEvento();
    Elemento<Label>(RLEvento, "rllDescricao").text = inf.DescEvento();
    Elemento<Label>(RLEvento, "rllSequenciaEvento").text = std::to_string(inf.nSeqEvento);
    // When versaoEvento is empty, the version comes from the verEvento field of the event's XML,
    // trimmed.
    Elemento<Label>(RLEvento, "rllVersaoEvento").text =
        !inf.versaoEvento.empty() ? inf.versaoEvento
                                  : trim(std::string(TextoDoCampo(xmlEvento, "verEvento")));

    Label &status = Elemento<Label>(RLEvento, "rllStatus");
    status.text = std::to_string(ret.cStat) + " - " + ret.xMotivo;
    // The status is hidden when cStat is 0.
    status.visible = ret.cStat != 0;
    Elemento<Label>(RLEvento, "rllProtocolo").text = ret.nProt;
    Label &registro = Elemento<Label>(RLEvento, "rllDataHoraRegistro");
    registro.text = dateTimeToBr(registrado);
    // Dates before 01/01/1900 are no date at all.
    registro.visible = ret.dhRegEvento >= EncodeDate(1900, 1, 1);
}

void TfrlDANFeEventoRLRetrato::PreencherParticipantes() {
    // Without an invoice nothing is filled; AntesDeImprimir has already hidden both bands.
    if (fpNFe == nullptr)
        return;
    // The address parameter is auto, so one lambda takes both EnderEmit and EnderDest; the suffix
    // picks the labels of the band to fill.
    auto preencher = [this](const std::string &sufixo, const std::string &nome,
                            const std::string &documento, const auto &endereco,
                            const std::string &ie) {
        // Street and number are joined by ", ", and the complement follows after a space only when
        // present.
        std::string linha = endereco.xLgr + ", " + endereco.nro;
        if (!endereco.xCpl.empty())
            linha += " " + endereco.xCpl;
        Elemento<Label>(RLEvento, "rllNome" + sufixo).text = nome;
        Elemento<Label>(RLEvento, "rllCNPJCPF" + sufixo).text = MascararCNPJCPF(documento);
        Elemento<Label>(RLEvento, "rllEndereco" + sufixo).text = linha;
        Elemento<Label>(RLEvento, "rllBairro" + sufixo).text = endereco.xBairro;
        Elemento<Label>(RLEvento, "rllCEP" + sufixo).text = MascararCEPNumerico(endereco.CEP);
        Elemento<Label>(RLEvento, "rllMunicipio" + sufixo).text = endereco.xMun;
        Elemento<Label>(RLEvento, "rllFone" + sufixo).text = MascararTelefone(endereco.fone);
        Elemento<Label>(RLEvento, "rllUF" + sufixo).text = endereco.UF;
        Elemento<Label>(RLEvento, "rllIE" + sufixo).text = ie;
    };
    const TNFe &nfe = *fpNFe;
    preencher("Emit", nfe.Emit.xNome, nfe.Emit.CNPJCPF, nfe.Emit.EnderEmit, nfe.Emit.IE);
    preencher("Dest", nfe.Dest.xNome, nfe.Dest.CNPJCPF, nfe.Dest.EnderDest, nfe.Dest.IE);
}

void TfrlDANFeEventoRLRetrato::PreencherTextosDoTipo(TpcnTpEvento tipo) {
    const TDetEvento &det = fpEventoNFe.InfEvento.detEvento;
    // The configured line-break marker becomes CRLF in texts that come from the event.
    const std::string marcador = fpDANFe.CaractereQuebraDeLinha();
    auto quebras = [&marcador](const std::string &texto) {
        return replaceAll(texto, marcador, "\r\n");
    };
    // The same title goes into the page header and the event section.
    const std::string titulo = TituloDoEvento(tipo);
    Elemento<Label>(RLEvento, "rllTitulo").text = titulo;
    Elemento<Label>(RLEvento, "rllTituloEvento").text = titulo;

    Label &secao = Elemento<Label>(RLEvento, "rllTituloCondUso");
    Memo &condUso = Elemento<Memo>(RLEvento, "rlmCondUso");
    Memo &justificativa = Elemento<Memo>(RLEvento, "rlmJustificativa");
    Memo &correcao = Elemento<Memo>(RLEvento, "rlmCorrecao");
    // The section title and all three memos are reset, so a type that sets none of them prints
    // them empty.
    secao.text = kSecaoCondUsoPadrao;
    condUso.text.clear();
    justificativa.text.clear();
    correcao.text.clear();

    switch (tipo) {
    case TpcnTpEvento::teCCe:
        // Besides the markers, each ": I" in the conditions of use breaks the line after the
        // colon.
        condUso.text = replaceAll(quebras(det.xCondUso()), ": I", ":\r\nI");
        correcao.text = quebras(det.xCorrecao);
        break;
    case TpcnTpEvento::teCancelamento:
    case TpcnTpEvento::teManifDestOperNaoRealizada:
        justificativa.text = det.xJust;
        break;
    case TpcnTpEvento::teEPECNFe:
        secao.text = "DESCRIÇÃO";
        // Four lines, padded so their colons line up.
        condUso.text = "Destinatário    : " + det.dest.CNPJCPF + "\r\n" +
                       "Valor da Nota   : " + Valor(det.vNF) + "\r\n" +
                       "Valor do ICMS   : " + Valor(det.vICMS) + "\r\n" +
                       "Valor do ICMS ST: " + Valor(det.vST);
        break;
    case TpcnTpEvento::teCanPedProrrog1:
    case TpcnTpEvento::teCanPedProrrog2:
        secao.text = "Identificação do Pedido Cancelado";
        condUso.text = det.idPedidoCancelado;
        break;
    case TpcnTpEvento::teCancSubst:
        justificativa.text = det.xJust + "\r\n" + det.chNFeRef;
        break;
    case TpcnTpEvento::teComprEntregaNFe:
        secao.text = "DESCRIÇÃO";
        condUso.text = "Destinatário: " + det.xNome + "\r\n" +
                       "Data/Hora   : " + dateTimeToIso(det.dhEntrega) + "\r\n" +
                       "Num. Doc.   : " + det.nDoc;
        break;
    // One line per authorised CNPJ/CPF, joined by CRLF; with no entries the memo stays empty.
    case TpcnTpEvento::teAtorInteressadoNFe: {
        secao.text = "ATOR";
        std::string linhas;
        for (const auto &autor : det.autXML) {
            if (!linhas.empty())
                linhas += "\r\n";
            linhas += "CNPJ/CPF: " + autor.CNPJCPF;
        }
        condUso.text = linhas;
        break;
    }
    case TpcnTpEvento::teInsucessoEntregaNFe:
    case TpcnTpEvento::teCancInsucessoEntregaNFe:
        justificativa.text = det.xJustMotivo;
        break;
    // Other types fill none of the memos.
    default:
        break;
    }
}

const std::string &TfrlDANFeEventoRLRetrato::XmlDoEvento() const {
    // The event's own XML when it is loaded, otherwise the XML of the service's answer.
    const std::string &xml = fpEventoNFe.XML;
    return xml.empty() ? fpEventoNFe.RetInfEvento.XML : xml;
}

std::optional<int> TfrlDANFeEventoRLRetrato::FusoDoEvento() const {
    // Taken from the offset written in dhEvento when the XML has one.
    if (const std::optional<int> fuso = FusoDoCampo(XmlDoEvento(), "dhEvento"))
        return fuso;
    // An event not yet written: the offset its dhEvento is written with.
    const TInfEvento &inf = fpEventoNFe.InfEvento;
    const int orgao = inf.cOrgao();
    // Otherwise the offset configured for the state of cOrgao at dhEvento; the codes 90 and 91 use
    // the offset configured for "DF".
    return FusoConfigurado(fpDANFe.OrvoNFe(),
                           orgao == 90 || orgao == 91 ? "DF" : CodigoIBGEParaSiglaUF(orgao),
                           inf.dhEvento);
}

void TfrlDANFeEventoRLRetrato::PreencherRodape() {
    // The system label shows only when Sistema has text.
    Label &sistema = Elemento<Label>(RLEvento, "rllSistema");
    sistema.text = fpDANFe.Sistema;
    sistema.visible = !fpDANFe.Sistema.empty();
    Label &usuario = Elemento<Label>(RLEvento, "rllDataHoraImpressao");
    // The print-time line shows only when a user is named; its time is given in the event's zone.
    usuario.visible = !fpDANFe.Usuario.empty();
    usuario.text = usuario.visible
                       ? "DATA / HORA DA IMPRESSÃO: " +
                             dateTimeToBr(HoraDaImpressao(fpDANFe.OrvoNFe(), FusoDoEvento())) +
                             " - " + fpDANFe.Usuario
                       : std::string();
}

} // namespace orvo
