/*
 * Builds two band reports once, in the constructor: the sale receipt and the cancellation receipt.
 * Each band's beforePrint hook places its elements, measures wrapped text and sets the band's
 * height; hooks made with gancho also decide whether the band prints at all, while those made with
 * sempre always print. The report's own beforePrint resets the item and payment cursors and
 * FLargura, the usable width every hook reads, so it has to run before the band hooks. The group
 * next callbacks map the 1-based record numbers onto FItem and FPagamento. Pilha stacks only
 * visible elements, so a hidden line leaves no gap.
 */
#include "printing/nfce/danfce_form.h"

#include "model/validation/access_key.h"
#include "model/validation/validador.h"
#include "platform/report/text_metrics.h"
#include "platform/util/datetime_text.h"
#include "platform/util/encoding.h"
#include "platform/util/strings.h"
#include "printing/base/picture_mask.h"
#include "services/orvo_nfe.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace orvo {

namespace {

using report::Band;
using report::BandContext;
using report::Barcode;
using report::Element;
using report::FontStyle;
using report::HAlign;
using report::Image;
using report::Label;
using report::Memo;
using report::Shape;

constexpr const char *kCRLF = "\r\n";
// Column titles separated by bars, handed to EspacejarTextoGrafico together with the legend's
// width in PreencherLegenda.
constexpr const char *kLegenda = "#|Cód|Descrição|Qtd|Un|Vl Unit.|Vl Total";
constexpr const char *kNaoEnviada = "NFC-E NÃO ENVIADA PARA SEFAZ";
constexpr const char *kHomologacao = "EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO";
constexpr const char *kSemValorFiscal = "SEM VALOR FISCAL";
// Width of the item total at the right of the second item line.
constexpr double kLarguraTotalItem = 44;
// Height of one line of the item discount, freight and surcharge bands.
constexpr double kLinhaDescAcresc = 12;
// Smallest size the consultation address is reduced to.
constexpr int kFonteMinimaUrl = 5;

// Sets only size and bold; every other attribute keeps FontStyle's default.
FontStyle arial(double tamanho, bool negrito = false) {
    FontStyle fonte;
    fonte.size = tamanho;
    fonte.bold = negrito;
    return fonte;
}

// The mask goes straight to formatPicture; callers pass masks with a leading sign, such as
// "+,0.00", to prefix it.
std::string dinheiro(Currency valor, const char *mascara = ",0.00") {
    return formatPicture(valor.ToDouble(), mascara);
}

// Strictly greater than zero, so a zero or negative amount counts as absent and its band is
// skipped.
bool positivo(Currency valor) {
    return valor > Currency();
}

double alturaLinha(const FontStyle &fonte) {
    return report::TextMeasure(fonte).lineHeight();
}

// Joins the non-empty texts by `separador`.
std::string juntar(std::initializer_list<std::string> partes, const std::string &separador) {
    std::string texto;
    for (const std::string &parte : partes) {
        // Only empty strings are dropped, not blank ones, so callers trim first. Example: {"",
        // "A", "", "B"} joined by " " gives "A B", with no leading or doubled separator.
        if (parte.empty())
            continue;
        if (!texto.empty())
            texto += separador;
        texto += parte;
    }
    return texto;
}

// Places elements from the top of a band down, skipping the hidden ones, so
// that a hidden line leaves no gap.
class Pilha {
public:
    // The start is the first top. Pilha(2), for instance, leaves a gap of 2 above the first line.
    explicit Pilha(double y = 0) : y_(y) {}

    // The visible elements side by side at the cursor; the cursor then moves
    // below the tallest.
    void linha(std::initializer_list<Element *> elementos) {
        double alto = 0;
        bool algum = false;
        for (Element *e : elementos) {
            // A hidden element keeps its old top and adds nothing to the height.
            if (!e->visible)
                continue;
            e->top = y_;
            alto = std::max(alto, e->height);
            algum = true;
        }
        // A line whose elements are all hidden does not move the cursor.
        if (algum)
            y_ += alto;
    }
    void pular(double altura) { y_ += altura; }
    double y() const { return y_; }

private:
    double y_;
};

// The element is dereferenced without a check, so the band must hold an element of that name and
// type.
template <class T> T &elemento(Band &banda, std::string_view nome) {
    return *banda.find<T>(nome);
}

// A memo's text at a place and width, as tall as its wrapped lines; hidden
// when the text is blank.
void escrever(Memo &memo, const std::string &texto, double esquerda, double largura) {
    memo.text = texto;
    memo.left = esquerda;
    // A negative width, as from FLargura minus a large left offset, is clamped to 0.
    memo.width = std::max(0.0, largura);
    // Text that is only blanks also hides the memo, and its zero height makes Pilha skip it.
    memo.visible = !trim(texto).empty();
    if (!memo.visible) {
        memo.height = 0;
        return;
    }
    const report::TextMeasure medida(memo.font);
    // The line count is taken from the wrapped lines at this width when wordWrap is set, else from
    // the paragraphs, and is at least 1. Example: three wrapped lines at a line height of 11 give
    // a height of 33.
    const std::size_t linhas =
        std::max<std::size_t>(1, memo.wordWrap ? medida.wrap(texto, memo.width).size()
                                               : report::splitParagraphs(texto).size());
    memo.height = medida.lineHeight() * static_cast<double>(linhas);
}

// One line of text at a place and width.
void escrever(Label &label, const std::string &texto, double esquerda, double largura) {
    // Unlike a memo, a label is always made visible and one line tall, even with empty text, so
    // callers that need it gone hide it afterwards.
    label.text = texto;
    label.left = esquerda;
    label.width = std::max(0.0, largura);
    label.height = alturaLinha(label.font);
    label.visible = true;
}

Memo &novoMemo(Band &banda, std::string nome, FontStyle fonte, HAlign alinhamento) {
    Memo &memo = banda.add<Memo>(std::move(nome));
    memo.font = std::move(fonte);
    memo.align = alinhamento;
    memo.autoGrow = false; // heights are measured by the hooks
    return memo;
}

Label &novoLabel(Band &banda, std::string nome, FontStyle fonte, HAlign alinhamento,
                 std::string texto = {}) {
    Label &label = banda.add<Label>(std::move(nome));
    label.font = std::move(fonte);
    label.align = alinhamento;
    label.text = std::move(texto);
    return label;
}

Shape &novaLinha(Band &banda, std::string nome) {
    Shape &linha = banda.add<Shape>(std::move(nome));
    linha.shape = report::ShapeKind::HorizontalLine;
    // Separators are drawn with a pen of 2; the bands give them a height of 4 through setBounds.
    linha.penWidth = 2;
    return linha;
}

Barcode &novoQRCode(Band &banda, std::string nome) {
    Barcode &qr = banda.add<Barcode>(std::move(nome));
    qr.type = report::BarcodeType::QrCode;
    // Error-correction level M: a receipt's symbol survives some wear of the
    // thermal paper and still fits the frame at a readable module size.
    qr.qrEccLevel = report::QrEccLevel::M;
    return qr;
}

// A title/value pair on one line: title at the left, value at the right.
void parTituloValor(Band &banda, Pilha &pilha, std::string_view titulo, std::string_view valor,
                    const std::string &textoValor, double largura) {
    // The title keeps the text it was built with; only the value's text is replaced. Each takes
    // half the width, and the value's right alignment pushes it to the edge.
    Label &t = elemento<Label>(banda, titulo);
    Label &v = elemento<Label>(banda, valor);
    escrever(t, t.text, 0, largura / 2);
    escrever(v, textoValor, largura / 2, largura / 2);
    pilha.linha({&t, &v});
}

// A band's hook that prints the band only when `preencher` says so.
template <class F> Band::Hook gancho(F preencher) {
    // ctx.print takes the filler's bool, so a filler that returns false suppresses its band for
    // that record; sempre leaves ctx.print untouched.
    return [preencher](Band &banda, BandContext &ctx) { ctx.print = preencher(banda); };
}

template <class F> Band::Hook sempre(F preencher) {
    return [preencher](Band &banda, BandContext &) { preencher(banda); };
}

Band &bandaCrescente(Band &banda) {
    banda.growing = true;
    return banda;
}

} // namespace

// The hooks capture this, so they refer to this object for the whole life of the reports it holds.
TOrvoNFeDANFCeFortesFr::TOrvoNFeDANFCeFortesFr(TOrvoNFeDANFCeFortes &dono, const TNFe &nfe)
    : FDono(dono), FNFe(nfe) {
    MontarVenda();
    MontarCancelamento();
}

void TOrvoNFeDANFCeFortesFr::Escalar(double fator) {
    // Both reports are scaled by the same factor, whichever of them is printed.
    FVenda.scaleBy(fator);
    FCancelamento.scaleBy(fator);
}

double TOrvoNFeDANFCeFortesFr::Medir(const FontStyle &fonte, std::string_view texto) const {
    // The owner's MedidaTexto, when set, replaces the report's own width measure;
    // DescricaoAjustada and the spacing helpers get the same callback.
    return FDono.MedidaTexto ? FDono.MedidaTexto(fonte, texto) : report::textWidth(fonte, texto);
}

double TOrvoNFeDANFCeFortesFr::LarguraUtil(const report::Report &relatorio) const {
    const report::PageSetup &p = relatorio.page;
    // Example: on a page 80 mm wide with 1 mm margins on each side, the usable width is 78 mm in
    // report units.
    return report::mmToUnits(p.widthMm() - p.marginLeftMm - p.marginRightMm);
}

report::FontStyle TOrvoNFeDANFCeFortesFr::FonteItem() const {
    return FDono.FonteLinhaItem;
}

double TOrvoNFeDANFCeFortesFr::TamanhoChave() const {
    // 7 points, and never smaller than the item lines.
    return std::max(7.0, FonteItem().size);
}

// --- Shared texts ----------------------------------------------------------------

std::string TOrvoNFeDANFCeFortesFr::TextoQRCode() const {
    // A QR text already in the invoice wins. A blank one asks the linked component to build it,
    // and with no component the QR text is empty.
    if (!trim(FNFe.infNFeSupl.qrCode).empty())
        return FNFe.infNFeSupl.qrCode;
    return FDono.OrvoNFe() ? FDono.OrvoNFe()->GetURLQRCode(FNFe) : std::string();
}

std::string TOrvoNFeDANFCeFortesFr::UrlConsulta() const {
    // Unlike the QR text, urlChave is not trimmed, so any non-empty value, even blanks, is used as
    // it is.
    if (!FNFe.infNFeSupl.urlChave.empty())
        return FNFe.infNFeSupl.urlChave;
    return FDono.OrvoNFe() ? FDono.OrvoNFe()->GetURLConsultaNFCe(FNFe.Ide.cUF, FNFe.Ide.tpAmb,
                                                                 FNFe.infNFe.Versao)
                           : std::string();
}

std::string TOrvoNFeDANFCeFortesFr::TextoNumero() const {
    // Example: nNF 1234 gives "000001234" with FormatarNumeroDocumento, else "1234".
    return FDono.FormatarNumeroDocumento ? zeroFill(FNFe.Ide.nNF, 9) : std::to_string(FNFe.Ide.nNF);
}

std::string TOrvoNFeDANFCeFortesFr::TextoSerie() const {
    // Example: series 1 gives "001".
    return zeroFill(FNFe.Ide.serie, 3);
}

std::string TOrvoNFeDANFCeFortesFr::TextoVia() const {
    // An authorised invoice, one with a protocol number, prints no copy label; otherwise the text
    // starts with a blank because callers append it directly.
    if (!trim(FNFe.procNFe.nProt).empty())
        return {};
    return std::string(" Via ") + (FDono.ViaConsumidor ? "Consumidor" : "Empresa");
}

std::string TOrvoNFeDANFCeFortesFr::LinhaConsumidor(bool comNome) const {
    const TDest &dest = FNFe.Dest;
    const std::string nome = comNome ? " " + dest.xNome : std::string();
    // A foreign id takes precedence over CPF or CNPJ; only the wording of its label depends on
    // comNome.
    if (!dest.idEstrangeiro.empty())
        return (comNome ? "CONSUMIDOR ID Estrangeiro: " : "CONSUMIDOR Id. Estrangeiro: ") +
               dest.idEstrangeiro + nome;
    if (!dest.CNPJCPF.empty()) {
        const std::string numero = trim(dest.CNPJCPF);
        // Fewer than 12 characters after trimming is taken as a CPF, anything longer as a CNPJ.
        if (numero.size() < 12)
            return "CONSUMIDOR CPF: " + MascararCPF(numero) + nome;
        return "CONSUMIDOR CNPJ: " + MascararCNPJ(numero) + nome;
    }
    return "CONSUMIDOR NÃO IDENTIFICADO";
}

std::string TOrvoNFeDANFCeFortesFr::EnderecoConsumidor() const {
    const TEnderDest &e = FNFe.Dest.EnderDest;
    // Each part is trimmed first, so juntar drops blank parts and the address gets no doubled
    // blanks.
    return trim(
        juntar({trim(e.xLgr), trim(e.nro), trim(e.xCpl), trim(e.xBairro), trim(e.xMun)}, " "));
}

std::string TOrvoNFeDANFCeFortesFr::EnderecoEmitente() const {
    const TenderEmit &e = FNFe.Emit.EnderEmit;
    // The street always comes first, even when empty; each later part is added only when present,
    // with its own separator. Example: "Rua A, 10 Centro - Cidade - SP".
    std::string texto = e.xLgr;
    if (!e.nro.empty())
        texto += ", " + e.nro;
    if (!e.xCpl.empty())
        texto += " " + e.xCpl;
    if (!e.xBairro.empty())
        texto += " " + e.xBairro;
    if (!e.xMun.empty())
        texto += " - " + e.xMun;
    if (!e.UF.empty())
        texto += " - " + e.UF;
    // A CEP of zero or less is left out.
    if (e.CEP > 0)
        texto += " " + MascararCEPNumerico(e.CEP);
    if (!e.fone.empty())
        texto += " Fone: " + MascararTelefone(e.fone);
    if (!FNFe.Emit.IE.empty())
        texto += " I.E.: " + MascararIE(FNFe.Emit.IE, e.UF);
    return texto;
}

std::string TOrvoNFeDANFCeFortesFr::TrocarQuebras(const std::string &texto) const {
    // Every occurrence of the owner's line-break character becomes "\r" in the memo text.
    return replaceAll(texto, FDono.CaractereQuebraDeLinha(), "\r");
}

std::string TOrvoNFeDANFCeFortesFr::TextoSistema() const {
    if (!FDono.Sistema.empty())
        return FDono.Sistema + std::string(8, ' ');
    return "OrvoNFe";
}

Currency TOrvoNFeDANFCeFortesFr::Troco() const {
    // The invoice's own change wins unless it is zero, and only then is the component's vTroco
    // used.
    return FNFe.pag.vTroco.IsZero() ? FDono.vTroco : FNFe.pag.vTroco;
}

std::string TOrvoNFeDANFCeFortesFr::DescricaoAjustada(const std::string &linha,
                                                      const std::string &descricao, double largura,
                                                      const FontStyle &fonte,
                                                      const TDFeReportFortes::MedidaTexto &medida) {
    // 40 units of the width stay free. At 40 or less there is no room, and the result is empty.
    const double limite = largura - 40;
    if (limite <= 0)
        return {};
    const std::string texto = trim(descricao);
    // Lengths are counted in UTF-8 characters, so an accented letter counts once when cutting and
    // padding.
    const std::size_t comprimento = utf8Length(texto);
    // Beyond the description plus this many blanks the search stops: a font
    // whose blank has no width cannot keep it going.
    const std::size_t ultimo = std::max<std::size_t>(10, comprimento) + 1024;
    std::string resultado;
    // n grows from 10. The description is cut, or padded with blanks, to n characters, put in
    // place of [DesProd] and measured; the loop stops at the first line reaching limite. The
    // result is that first line at or past the limit, or the last one tried, so a short
    // description still pushes what follows it toward the right edge.
    for (std::size_t n = 10; n <= ultimo; ++n) {
        std::string ajustada = utf8Left(texto, n);
        const std::size_t tem = utf8Length(ajustada);
        if (tem < n)
            ajustada.append(n - tem, ' ');
        resultado = replaceAll(linha, "[DesProd]", ajustada);
        const double largo =
            medida ? medida(fonte, resultado) : report::textWidth(fonte, resultado);
        if (largo >= limite)
            break;
    }
    return resultado;
}

// --- Sale receipt ----------------------------------------------------------------

void TOrvoNFeDANFCeFortesFr::MontarVenda() {
    report::Report &r = FVenda;
    // Margins are in millimetres. The bottom margin of 20 leaves room below the last band.
    r.page = report::PageSetup::custom(80, 400);
    r.page.marginLeftMm = 1;
    r.page.marginTopMm = 2;
    r.page.marginRightMm = 1;
    r.page.marginBottomMm = 20;
    // IniciarVenda runs before any band hook, so FLargura and the cursors are ready for them.
    r.beforePrint = [this](report::Report &) { IniciarVenda(); };

    // The header bands print in the order they are added: emitter, title, notice, legend.
    report::Group &cabecalho = r.body().addGroup("rlsbCabecalho");
    {
        Band &b = bandaCrescente(cabecalho.addDetail("rlbEmitente", 0));
        b.add<Image>("imgLogo");
        novoMemo(b, "lNomeFantasia", arial(12, true), HAlign::Center);
        novoMemo(b, "lRazaoSocial", arial(9), HAlign::Center);
        novoMemo(b, "lEndereco", arial(9), HAlign::Center);
        b.beforePrint = sempre([this](Band &banda) { PreencherEmitente(banda); });
    }
    {
        Band &b = bandaCrescente(cabecalho.addDetail("rlbTitulo", 0));
        novoMemo(b, "lTitulo", arial(7, true), HAlign::Center);
        b.beforePrint = sempre([this](Band &banda) { PreencherTitulo(banda); });
    }
    {
        Band &b = bandaCrescente(cabecalho.addDetail("rlbMsgContingencia", 0));
        // The grey background marks the homologation or contingency notice, which prints only in
        // those cases.
        b.background = QColor(192, 192, 192);
        novoMemo(b, "lMsgContingencia", arial(9, true), HAlign::Center);
        b.beforePrint = gancho([this](Band &banda) { return PreencherAvisoCabecalho(banda); });
    }
    {
        Band &b = bandaCrescente(cabecalho.addDetail("rlbLegenda", 0));
        novoLabel(b, "lCabItem", arial(9, true), HAlign::Right);
        b.beforePrint = gancho([this](Band &banda) { return PreencherLegenda(banda); });
    }

    report::Group &itens = r.body().addGroup("rlsbDetItem");
    // next gets 1-based record numbers and returns false to end the group. Example: with 3 items,
    // records 1 to 3 set FItem to 0 to 2 and record 4 ends; Resumido ends it at once.
    itens.next = [this](int registro) {
        if (Resumido || registro > FNFe.Det.Count())
            return false;
        FItem = registro - 1;
        return true;
    };
    {
        Band &b = bandaCrescente(itens.addDetail("rlbItem", 0));
        // The item memos start with a default font; PreencherItem gives them FonteItem on every
        // item.
        novoMemo(b, "mLinhaItem", {}, HAlign::Left);
        novoMemo(b, "mLinhaTotal", {}, HAlign::Left);
        novoLabel(b, "lTotalItem", {}, HAlign::Right);
        b.beforePrint = gancho([this](Band &banda) { return PreencherItem(banda); });
    }
    {
        // The discount, freight and surcharge bands are not growing; linhasDescAcresc sets their
        // heights, and each prints once per item, after the item band.
        Band &b = itens.addDetail("rlbDescItem", 0);
        novoLabel(b, "lTitDescItem", {}, HAlign::Left, "Desconto");
        novoLabel(b, "lValDescItem", {}, HAlign::Right);
        novoLabel(b, "lTitLiqDesc", {}, HAlign::Left, "Valor Líquido");
        novoLabel(b, "lValLiqDesc", {}, HAlign::Right);
        b.beforePrint = gancho([this](Band &banda) { return PreencherDescontoItem(banda); });
    }
    {
        Band &b = itens.addDetail("rlbFreteItem", 0);
        novoLabel(b, "lTitFreteItem", arial(9), HAlign::Left, "Frete");
        novoLabel(b, "lValFreteItem", arial(9), HAlign::Right);
        novoLabel(b, "lTitLiqFrete", arial(9), HAlign::Left, "Valor Líquido");
        novoLabel(b, "lValLiqFrete", arial(9), HAlign::Right);
        b.beforePrint = gancho([this](Band &banda) { return PreencherFreteItem(banda); });
    }
    {
        Band &b = itens.addDetail("rlbAcrescItem", 0);
        novoLabel(b, "lTitAcrescItem", {}, HAlign::Left, "Acréscimo");
        novoLabel(b, "lValAcrescItem", {}, HAlign::Right);
        novoLabel(b, "lTitLiqAcresc", {}, HAlign::Left, "Valor Líquido");
        novoLabel(b, "lValLiqAcresc", {}, HAlign::Right);
        b.beforePrint = gancho([this](Band &banda) { return PreencherAcrescimoItem(banda); });
    }
    // A summary gap of height 2 after the items, dropped when the receipt is summarised.
    itens.addSummary("rlbGap", 2).beforePrint = gancho([this](Band &) { return !Resumido; });

    report::Group &pagamentos = r.body().addGroup("rlsbPagamentos");
    // Payments use the same 1-based mapping onto FPagamento. The totals are header bands of this
    // group and the change line is its footer.
    pagamentos.next = [this](int registro) {
        if (registro > FNFe.pag.Count())
            return false;
        FPagamento = registro - 1;
        return true;
    };
    {
        Band &b = pagamentos.addHeader("rlbTotais", 0);
        novoLabel(b, "lTitTotalItens", arial(9, true), HAlign::Left, "QTD. TOTAL DE ITENS");
        novoLabel(b, "lQtdTotalItens", arial(9, true), HAlign::Right);
        novoLabel(b, "lTitValorTotal", arial(9, true), HAlign::Left, "VALOR TOTAL R$");
        novoLabel(b, "lValorTotal", arial(13, true), HAlign::Right);
        b.beforePrint = sempre([this](Band &banda) { PreencherTotais(banda); });
    }
    struct Total {
        const char *banda, *titulo, *valor, *texto;
    };
    // The hooks below look these bands up by name, so the names here and there must match.
    const Total totais[] = {
        {"rlbDescontos", "lTitDescontos", "lDescontos", "Descontos R$"},
        {"rlbFrete", "lTitFrete", "lFrete", "Frete R$"},
        {"rlbAcrescimos", "lTitAcrescimos", "lAcrescimos", "Acréscimos R$"},
        {"rlbValorAPagar", "lTitValorAPagar", "lValorAPagar", "VALOR A PAGAR R$"},
    };
    for (const Total &t : totais) {
        Band &b = pagamentos.addHeader(t.banda, 0);
        novoLabel(b, t.titulo, arial(9), HAlign::Left, t.texto);
        novoLabel(b, t.valor, arial(9, true), HAlign::Right);
    }
    pagamentos.findBand("rlbDescontos")->beforePrint = gancho([this](Band &banda) {
        const double desconto = FDono.CalcularValorDescontoTotal(FNFe);
        // The discount comes as a double from CalcularValorDescontoTotal and gets a "-" prefix.
        // The && skips PreencherTotalLinha, which always returns true, when nothing is printed.
        return desconto > 0 && PreencherTotalLinha(banda, "-" + formatPicture(desconto, ",0.00"));
    });
    pagamentos.findBand("rlbFrete")->beforePrint = gancho([this](Band &banda) {
        const Currency frete = FNFe.Total.ICMSTot.vFrete;
        return positivo(frete) && PreencherTotalLinha(banda, "+" + dinheiro(frete));
    });
    pagamentos.findBand("rlbAcrescimos")->beforePrint = gancho([this](Band &banda) {
        // The surcharge is insurance plus other expenses; freight has its own line.
        const Currency acrescimo = FNFe.Total.ICMSTot.vSeg + FNFe.Total.ICMSTot.vOutro;
        return positivo(acrescimo) && PreencherTotalLinha(banda, "+" + dinheiro(acrescimo));
    });
    pagamentos.findBand("rlbValorAPagar")->beforePrint = gancho([this](Band &banda) {
        const TICMSTot &t = FNFe.Total.ICMSTot;
        // The amount-due line appears only when a discount or an addition exists, since otherwise
        // it would repeat the total. Example: vFrete 5 prints it with vNF.
        return (positivo(t.vFrete + t.vSeg + t.vOutro) || positivo(t.vDesc)) &&
               PreencherTotalLinha(banda, dinheiro(t.vNF));
    });
    {
        Band &b = pagamentos.addHeader("rlbTitPagamento", 0);
        novoLabel(b, "lTitFormaPagto", arial(9, true), HAlign::Left, "FORMA DE PAGAMENTO");
        novoLabel(b, "lTitValorPago", arial(9, true), HAlign::Right, "Valor Pago");
        b.beforePrint = sempre([this](Band &banda) {
            // The fixed titles are laid out again on each run, so their widths follow FLargura.
            Pilha pilha;
            parTituloValor(banda, pilha, "lTitFormaPagto", "lTitValorPago", "Valor Pago", FLargura);
            banda.height = pilha.y();
        });
    }
    {
        Band &b = pagamentos.addDetail("rlbPagamento", 0);
        novoLabel(b, "lMeioPagamento", arial(9), HAlign::Left);
        novoLabel(b, "lValorPago", arial(9, true), HAlign::Right);
        b.beforePrint = sempre([this](Band &banda) { PreencherPagamento(banda); });
    }
    {
        Band &b = pagamentos.addFooter("rlbTroco", 0);
        novoLabel(b, "lTitTroco", arial(9), HAlign::Left, "Troco R$");
        novoLabel(b, "lTroco", arial(9, true), HAlign::Right);
        b.beforePrint = gancho([this](Band &banda) { return PreencherTroco(banda); });
    }

    {
        // Summary bands print after the body, in order: access key, consumer, fiscal message, QR
        // code, lateral QR code, footer.
        Band &b = bandaCrescente(r.addBand(report::BandKind::Summary, "rlbChaveDeAcesso", 0));
        novoMemo(b, "lTitConsulteChave", arial(9, true), HAlign::Center);
        novoMemo(b, "lURLConsulta", arial(13), HAlign::Center);
        novoMemo(b, "lChaveDeAcesso", arial(7), HAlign::Center);
        b.beforePrint = sempre([this](Band &banda) { PreencherChave(banda); });
    }
    {
        Band &b = bandaCrescente(r.addBand(report::BandKind::Summary, "rlbConsumidor", 0));
        novoMemo(b, "lConsumidor", arial(9, true), HAlign::Center);
        novoMemo(b, "lNomeConsumidor", arial(9), HAlign::Center);
        novoMemo(b, "lEnderecoConsumidor", arial(9), HAlign::Center);
        novoMemo(b, "lNumeroSerie", arial(9, true), HAlign::Center);
        novoMemo(b, "lProtocolo", arial(9), HAlign::Center);
        novoMemo(b, "lDataAutorizacao", arial(9), HAlign::Center);
        novoMemo(b, "mMsgContingencia", arial(9, true), HAlign::Center);
        b.beforePrint = gancho([this](Band &banda) {
            // With the lateral QR code, the consumer and QR bands are skipped, and rlbQRLateral
            // prints both together.
            if (FDono.ImprimeQRCodeLateral)
                return false;
            PreencherConsumidor(banda, false);
            return true;
        });
    }
    {
        Band &b = bandaCrescente(r.addBand(report::BandKind::Summary, "rlbMensagemFiscal", 0));
        novoMemo(b, "lMensagemFiscal", arial(9, true), HAlign::Center);
        novoMemo(b, "lNFeCancelada", arial(9, true), HAlign::Center);
        b.beforePrint = sempre([this](Band &banda) { PreencherMensagemFiscal(banda); });
    }
    {
        Band &b = bandaCrescente(r.addBand(report::BandKind::Summary, "rlbQRCode", 0));
        novoQRCode(b, "imgQRCode");
        b.beforePrint = gancho([this](Band &banda) {
            if (FDono.ImprimeQRCodeLateral)
                return false;
            PreencherQRCode(banda, false);
            return true;
        });
    }
    {
        Band &b = bandaCrescente(r.addBand(report::BandKind::Summary, "rlbQRLateral", 0));
        novoQRCode(b, "imgQRCodeLateral");
        const FontStyle fonte = arial(7);
        novoMemo(b, "lConsumidorLat", arial(7, true), HAlign::Left);
        novoMemo(b, "lNomeConsumidorLat", fonte, HAlign::Left);
        novoMemo(b, "lEnderecoConsumidorLat", fonte, HAlign::Left);
        novoMemo(b, "lNumeroSerieLat", arial(7, true), HAlign::Left);
        novoMemo(b, "lProtocoloLat", fonte, HAlign::Left);
        novoMemo(b, "lDataAutorizacaoLat", fonte, HAlign::Left);
        novoMemo(b, "lMensagemFiscalLat", arial(7, true), HAlign::Left);
        novoMemo(b, "mMsgContingenciaLat", arial(7, true), HAlign::Left);
        b.beforePrint = gancho([this](Band &banda) {
            if (!FDono.ImprimeQRCodeLateral)
                return false;
            PreencherQRCode(banda, true);
            return true;
        });
    }
    {
        Band &b = r.addBand(report::BandKind::Summary, "rlbRodape", 0);
        novoMemo(b, "lTributos", arial(7), HAlign::Center);
        novoMemo(b, "mObsContrib", arial(9), HAlign::Center);
        FontStyle credito = arial(8, true);
        credito.italic = true;
        novoLabel(b, "lSistema", credito, HAlign::Right);
        b.beforePrint = sempre([this](Band &banda) { PreencherRodape(banda); });
    }
}

// Resetting the cursors lets the same report be printed again.
void TOrvoNFeDANFCeFortesFr::IniciarVenda() {
    FItem = 0;
    FPagamento = 0;
    FLargura = LarguraUtil(FVenda);
}

void TOrvoNFeDANFCeFortesFr::PreencherEmitente(Band &banda) {
    Image &logo = elemento<Image>(banda, "imgLogo");
    // The result of CarregarLogo decides both the picture's visibility and the layout of the
    // texts.
    const bool temLogo = TDFeReportFortes::CarregarLogo(logo, FDono.Logo);
    logo.visible = temLogo;
    logo.autoSize = FDono.ExpandeLogoMarca;
    logo.center = true;
    logo.scaled = true;
    const double w = FDono.TamanhoLogoWidth;
    const double h = FDono.TamanhoLogoHeight;

    double esquerda = 0;
    double topo = 0;
    HAlign alinhamento = HAlign::Center;
    // A lateral logo sits at the left, with the texts starting 4 to its right. Otherwise the logo
    // is centred above them. Example: w 100 and FLargura 280 give left 90, and the texts start at
    // h + 2.
    if (temLogo && FDono.ImprimeLogoLateral) {
        logo.setBounds(0, 0, w, h);
        esquerda = w + 4;
        alinhamento = HAlign::Left;
    } else if (temLogo) {
        logo.setBounds(std::max(0.0, (FLargura - w) / 2), 0, w, h);
        topo = h + 2;
    }
    const double largura = FLargura - esquerda;
    Memo &fantasia = elemento<Memo>(banda, "lNomeFantasia");
    Memo &razao = elemento<Memo>(banda, "lRazaoSocial");
    Memo &endereco = elemento<Memo>(banda, "lEndereco");
    for (Memo *m : {&fantasia, &razao, &endereco})
        m->align = alinhamento;
    // An empty fantasy name, or ImprimeNomeFantasia off, hides that memo, and the lines below move
    // up.
    escrever(fantasia, FDono.ImprimeNomeFantasia ? FNFe.Emit.xFant : std::string(), esquerda,
             largura);
    escrever(razao, "CNPJ: " + MascararCNPJ(FNFe.Emit.CNPJCPF) + " " + FNFe.Emit.xNome, esquerda,
             largura);
    escrever(endereco, EnderecoEmitente(), esquerda, largura);
    Pilha pilha(topo);
    pilha.linha({&fantasia});
    pilha.linha({&razao});
    pilha.linha({&endereco});
    // A lateral logo taller than the three texts sets the band height.
    banda.height = std::max(pilha.y(), temLogo && FDono.ImprimeLogoLateral ? h : 0.0);
}

void TOrvoNFeDANFCeFortesFr::PreencherTitulo(Band &banda) {
    Memo &titulo = elemento<Memo>(banda, "lTitulo");
    escrever(titulo, "DOCUMENTO AUXILIAR DA NOTA FISCAL DE CONSUMIDOR ELETRÔNICA", 0, FLargura);
    // Leaves 2 above the title and 2 below it.
    titulo.top = 2;
    banda.height = titulo.height + 4;
}

bool TOrvoNFeDANFCeFortesFr::PreencherAvisoCabecalho(Band &banda) {
    // Any emission type other than normal counts as contingency.
    const bool contingencia = FNFe.Ide.tpEmis != TpcnTipoEmissao::teNormal;
    const bool homologacao = FNFe.Ide.tpAmb == TpcnTipoAmbiente::taHomologacao;
    if (!contingencia && !homologacao)
        return false;
    std::string texto;
    // The homologation lines come first and contingency is added on a new line; when only
    // contingency applies, juntar drops the empty start.
    if (homologacao)
        texto = std::string(kHomologacao) + kCRLF + kSemValorFiscal;
    if (contingencia)
        texto = juntar({texto, "EMITIDA EM CONTINGÊNCIA"}, kCRLF);
    Memo &aviso = elemento<Memo>(banda, "lMsgContingencia");
    escrever(aviso, texto, 0, FLargura);
    aviso.top = 2;
    banda.height = aviso.height + 4;
    return true;
}

bool TOrvoNFeDANFCeFortesFr::PreencherLegenda(Band &banda) {
    if (Resumido)
        return false;
    Label &legenda = elemento<Label>(banda, "lCabItem");
    // Laying out an empty label first gives it its width and height; the spaced legend is then
    // fitted to that width minus 10.
    escrever(legenda, "", 0, FLargura);
    legenda.text = TDFeReportFortes::EspacejarTextoGrafico(kLegenda, legenda.width - 10,
                                                           legenda.font, FDono.MedidaTexto);
    banda.height = legenda.height;
    return true;
}

bool TOrvoNFeDANFCeFortesFr::PreencherItem(Band &banda) {
    if (Resumido)
        return false;
    const TDetCollectionItem &det = FNFe.Det[FItem];
    const TProd &prod = det.Prod;
    Memo &linha1 = elemento<Memo>(banda, "mLinhaItem");
    Memo &linha2 = elemento<Memo>(banda, "mLinhaTotal");
    Label &total = elemento<Label>(banda, "lTotalItem");
    // The owner's item font is read again for each item and given to all three elements.
    const FontStyle fonte = FonteItem();
    linha1.font = linha2.font = total.font = fonte;
    // Fitted and spread lines are made to fit their memo; only the free
    // description wraps.
    linha1.wordWrap = !FDono.ImprimeEmUmaLinha() && !FDono.ImprimeEmDuasLinhas();
    linha2.wordWrap = false;
    // A first placement fixes linha1.width before DescricaoAjustada measures against it.
    escrever(linha1, "", 0, FLargura);
    escrever(linha2, "", 0, FLargura - kLarguraTotalItem);
    escrever(total, "", FLargura - kLarguraTotalItem, kLarguraTotalItem);

    const std::string numero = zeroFill(prod.nItem, 3);
    const std::string codigo = FDono.ManterCodigo(prod.cEAN, prod.cProd);
    const std::string quantidade = FDono.FormatarQuantidade(prod.qCom.ToDouble(), false);
    const std::string unidade = trim(prod.uCom);
    const std::string unitario = FDono.FormatarValorUnitario(prod.vUnCom);
    const std::string valor = dinheiro(prod.vProd);

    std::string texto1;
    if (FDono.ImprimeEmUmaLinha()) {
        // One-line layout: number, code, padded description, quantity, unit, unit price and total
        // together; the second line and the total label are hidden below.
        const std::string modelo = numero + " " + codigo + " [DesProd] " + quantidade + " " +
                                   unidade + " X " + unitario + " " + valor;
        texto1 = DescricaoAjustada(modelo, prod.xProd, linha1.width, fonte, FDono.MedidaTexto);
    } else if (FDono.ImprimeEmDuasLinhas()) {
        // Two-line layout: only number, code and padded description here; the columns and the
        // total go on the second line.
        texto1 = DescricaoAjustada(numero + " " + codigo + " [DesProd]", prod.xProd, linha1.width,
                                   fonte, FDono.MedidaTexto);
    } else {
        // Free layout: the trimmed description, with any extra product text appended right after
        // it without a separator, wrapping as needed.
        texto1 = numero + " " + codigo + " " + trim(prod.xProd);
        const std::string adicional = FDono.ManterinfAdProd(FNFe, FItem);
        if (!trim(adicional).empty())
            texto1 += adicional;
    }
    escrever(linha1, texto1, 0, FLargura);
    linha1.visible = true;

    Pilha pilha;
    pilha.linha({&linha1});
    if (FDono.ImprimeEmUmaLinha()) {
        linha2.visible = false;
        total.visible = false;
    } else {
        // The columns are spaced to the second line's width minus 10; the total sits in the
        // kLarguraTotalItem column at the right of the same row.
        const std::string colunas = "| " + quantidade + "|" + unidade + " X " + unitario + "|";
        escrever(linha2,
                 TDFeReportFortes::EspacejarTextoGrafico(colunas, linha2.width - 10, fonte,
                                                         FDono.MedidaTexto),
                 0, linha2.width);
        escrever(total, valor, FLargura - kLarguraTotalItem, kLarguraTotalItem);
        linha2.visible = true;
        pilha.linha({&linha2, &total});
    }
    banda.height = pilha.y();
    return true;
}

namespace {

// One or two title/value lines of an item's discount, freight or surcharge.
void linhasDescAcresc(Band &banda, const FontStyle &fonte, double largura,
                      std::initializer_list<const char *> nomes, const std::string &valor,
                      const std::string *liquido) {
    // The names must come in the order title, value, net title, net value.
    const auto *n = nomes.begin();
    Label &titulo = elemento<Label>(banda, n[0]);
    Label &v = elemento<Label>(banda, n[1]);
    Label &tituloLiq = elemento<Label>(banda, n[2]);
    Label &vLiq = elemento<Label>(banda, n[3]);
    for (Label *l : {&titulo, &v, &tituloLiq, &vLiq})
        l->font = fonte;
    escrever(titulo, titulo.text, 0, largura / 2);
    escrever(v, valor, largura / 2, largura / 2);
    // A line is at least kLinhaDescAcresc tall. Example: a title 11 high gives lines of 12, and a
    // band of 24 with the net line.
    const double linha = std::max(kLinhaDescAcresc, titulo.height);
    titulo.top = v.top = 0;
    // The net line shows only when liquido is given, and the band's height follows.
    tituloLiq.visible = vLiq.visible = liquido != nullptr;
    if (liquido) {
        escrever(tituloLiq, tituloLiq.text, 0, largura / 2);
        escrever(vLiq, *liquido, largura / 2, largura / 2);
        tituloLiq.top = vLiq.top = linha;
    }
    banda.height = liquido ? 2 * linha : linha;
}

} // namespace

bool TOrvoNFeDANFCeFortesFr::PreencherDescontoItem(Band &banda) {
    if (Resumido || !FDono.ImprimeDescAcrescItem)
        return false;
    const double desconto = FDono.CalcularValorDescontoItem(FNFe, FItem);
    if (!(desconto > 0))
        return false;
    const TProd &prod = FNFe.Det[FItem].Prod;
    std::string liquido;
    // The net after discount is shown here only when the item has no freight, insurance or other;
    // otherwise a later band shows a net that includes them.
    const bool semAcrescimo = (prod.vFrete + prod.vSeg + prod.vOutro).IsZero();
    if (semAcrescimo)
        liquido = formatPicture(
            FDono.CalcularValorLiquidoItem(FNFe, FItem, {TValorLiquidoItem::TVLDesconto}), ",0.00");
    linhasDescAcresc(banda, FonteItem(), FLargura,
                     {"lTitDescItem", "lValDescItem", "lTitLiqDesc", "lValLiqDesc"},
                     formatPicture(desconto, "-,0.00"), semAcrescimo ? &liquido : nullptr);
    return true;
}

bool TOrvoNFeDANFCeFortesFr::PreencherFreteItem(Band &banda) {
    if (Resumido || !FDono.ImprimeDescAcrescItem)
        return false;
    const TProd &prod = FNFe.Det[FItem].Prod;
    if (!positivo(prod.vFrete))
        return false;
    std::string liquido;
    const bool semOutros = (prod.vSeg + prod.vOutro).IsZero();
    // The net here covers freight and discount, and is shown only when no insurance or other
    // follows. The surcharge band always shows the full net.
    if (semOutros)
        liquido = formatPicture(
            FDono.CalcularValorLiquidoItem(
                FNFe, FItem, {TValorLiquidoItem::TVLFrete, TValorLiquidoItem::TVLDesconto}),
            ",0.00");
    // A fixed 9-point font here, while the discount and surcharge bands follow the item font.
    linhasDescAcresc(banda, arial(9), FLargura,
                     {"lTitFreteItem", "lValFreteItem", "lTitLiqFrete", "lValLiqFrete"},
                     dinheiro(prod.vFrete, "+,0.00"), semOutros ? &liquido : nullptr);
    return true;
}

bool TOrvoNFeDANFCeFortesFr::PreencherAcrescimoItem(Band &banda) {
    if (Resumido || !FDono.ImprimeDescAcrescItem)
        return false;
    const TProd &prod = FNFe.Det[FItem].Prod;
    const Currency acrescimo = prod.vSeg + prod.vOutro;
    if (!positivo(acrescimo))
        return false;
    const std::string liquido = formatPicture(
        FDono.CalcularValorLiquidoItem(FNFe, FItem,
                                       {TValorLiquidoItem::TVLFrete, TValorLiquidoItem::TVLDesconto,
                                        TValorLiquidoItem::TVLOutros}),
        ",0.00");
    linhasDescAcresc(banda, FonteItem(), FLargura,
                     {"lTitAcrescItem", "lValAcrescItem", "lTitLiqAcresc", "lValLiqAcresc"},
                     dinheiro(acrescimo, "+,0.00"), &liquido);
    return true;
}

void TOrvoNFeDANFCeFortesFr::PreencherTotais(Band &banda) {
    Pilha pilha(2);
    // The item count is zero-padded to 3: 7 items print as "007".
    parTituloValor(banda, pilha, "lTitTotalItens", "lQtdTotalItens", zeroFill(FNFe.Det.Count(), 3),
                   FLargura);
    // The total is products plus services, before discounts or additions.
    parTituloValor(banda, pilha, "lTitValorTotal", "lValorTotal",
                   dinheiro(FNFe.Total.ICMSTot.vProd + FNFe.Total.ISSQNtot.vServ), FLargura);
    banda.height = pilha.y();
}

bool TOrvoNFeDANFCeFortesFr::PreencherTotalLinha(Band &banda, const std::string &valor) {
    // The title and the value, in the order the band was built.
    const std::string &titulo = banda.elements().at(0)->name();
    const std::string &campo = banda.elements().at(1)->name();
    Pilha pilha;
    parTituloValor(banda, pilha, titulo, campo, valor, FLargura);
    banda.height = pilha.y();
    return true;
}

void TOrvoNFeDANFCeFortesFr::PreencherPagamento(Band &banda) {
    const TpagCollectionItem &pagamento = FNFe.pag[FPagamento];
    Label &meio = elemento<Label>(banda, "lMeioPagamento");
    // The description goes into the title label before parTituloValor, because that call keeps the
    // title's current text.
    meio.text = FDono.ManterDescricaoPagamentos(pagamento);
    Pilha pilha;
    parTituloValor(banda, pilha, "lMeioPagamento", "lValorPago", dinheiro(pagamento.vPag),
                   FLargura);
    // The description may run past the middle: the value is right-aligned.
    meio.width = FLargura * 0.7;
    banda.height = pilha.y();
}

bool TOrvoNFeDANFCeFortesFr::PreencherTroco(Band &banda) {
    const Currency troco = Troco();
    // No change means no change band.
    if (!positivo(troco))
        return false;
    Pilha pilha;
    parTituloValor(banda, pilha, "lTitTroco", "lTroco", dinheiro(troco), FLargura);
    banda.height = pilha.y();
    return true;
}

void TOrvoNFeDANFCeFortesFr::PreencherChave(Band &banda) {
    Memo &titulo = elemento<Memo>(banda, "lTitConsulteChave");
    Memo &url = elemento<Memo>(banda, "lURLConsulta");
    Memo &chave = elemento<Memo>(banda, "lChaveDeAcesso");
    escrever(titulo, "Consulte pela Chave de Acesso em", 0, FLargura);
    // The URL restarts at 13 points on each run, shrinks to fit the width but not below 5, and
    // only then is measured for height.
    url.font = arial(13);
    url.width = FLargura;
    url.text = UrlConsulta();
    TDFeReportFortes::DiminuirFonteSeNecessario(url, kFonteMinimaUrl, FDono.MedidaTexto);
    escrever(url, url.text, 0, FLargura);
    chave.font = arial(TamanhoChave());
    // A normal emission with cStat 0 prints the "not sent" notice in red bold in place of the key;
    // the cancellation receipt checks cStat alone.
    if (FNFe.Ide.tpEmis == TpcnTipoEmissao::teNormal && FNFe.procNFe.cStat == 0) {
        chave.font.color = Qt::red;
        chave.font.bold = true;
        escrever(chave, kNaoEnviada, 0, FLargura);
    } else {
        // The key is built from the digits of the invoice ID.
        escrever(chave, ChaveAcessoEmBlocos(onlyDigits(FNFe.infNFe.ID)), 0, FLargura);
    }
    Pilha pilha(2);
    pilha.linha({&titulo});
    pilha.linha({&url});
    pilha.linha({&chave});
    banda.height = pilha.y() + 2;
}

void TOrvoNFeDANFCeFortesFr::PreencherConsumidor(Band &banda, bool lateral) {
    const std::string s = lateral ? "Lat" : "";
    // In the lateral layout the texts start at 148, to the right of the QR code, which is at most
    // 144 wide.
    const double esquerda = lateral ? 148 : 0;
    const double largura = FLargura - esquerda;
    Memo &consumidor = elemento<Memo>(banda, "lConsumidor" + s);
    Memo &nome = elemento<Memo>(banda, "lNomeConsumidor" + s);
    Memo &endereco = elemento<Memo>(banda, "lEnderecoConsumidor" + s);
    Memo &numero = elemento<Memo>(banda, "lNumeroSerie" + s);
    Memo &protocolo = elemento<Memo>(banda, "lProtocolo" + s);
    Memo &data = elemento<Memo>(banda, "lDataAutorizacao" + s);
    Memo &contingencia = elemento<Memo>(banda, "mMsgContingencia" + s);

    const TDest &dest = FNFe.Dest;
    // The name is printed only for an identified consumer.
    const bool identificado = !dest.idEstrangeiro.empty() || !dest.CNPJCPF.empty();
    escrever(consumidor, LinhaConsumidor(false), esquerda, largura);
    escrever(nome, identificado ? trim(dest.xNome) : std::string(), esquerda, largura);
    escrever(endereco, EnderecoConsumidor(), esquerda, largura);

    const std::string data_emissao = dateTimeToBr(FNFe.Ide.dEmi);
    // The lateral text splits number, series, date and copy onto separate lines to fit the narrow
    // column.
    const std::string linhaNumero = lateral ? "NFC-e nº " + TextoNumero() + " " + kCRLF + "Série " +
                                                  TextoSerie() + " " + kCRLF + data_emissao +
                                                  kCRLF + TextoVia()
                                            : "NFC-e nº " + TextoNumero() + " " + "Série " +
                                                  TextoSerie() + " " + data_emissao + TextoVia();
    escrever(numero, linhaNumero, esquerda, largura);

    const std::string nProt = trim(FNFe.procNFe.nProt);
    // Without a protocol number both memos get empty text, which hides them.
    if (nProt.empty()) {
        escrever(protocolo, "", esquerda, largura);
        escrever(data, "", esquerda, largura);
    } else {
        escrever(protocolo, "Protocolo de Autorização: " + FNFe.procNFe.nProt, esquerda, largura);
        escrever(data,
                 FNFe.procNFe.dhRecbto != 0
                     ? "Data de Autorização " + dateTimeToBr(FNFe.procNFe.dhRecbto)
                     : std::string(),
                 esquerda, largura);
    }
    std::string textoContingencia;
    // The pending-authorisation note appears only for a contingency emission without a protocol.
    if (FNFe.Ide.tpEmis != TpcnTipoEmissao::teNormal && nProt.empty())
        textoContingencia =
            std::string("EMITIDA EM CONTINGÊNCIA") + kCRLF + "Pendente de Autorização";
    escrever(contingencia, textoContingencia, esquerda, largura);

    Pilha pilha(2);
    for (Memo *m : {&consumidor, &nome, &endereco, &numero, &protocolo, &data})
        pilha.linha({m});
    // In the lateral layout the fiscal messages go in this column, because PreencherMensagemFiscal
    // leaves its own text empty then.
    if (lateral) {
        Memo &fiscal = elemento<Memo>(banda, "lMensagemFiscalLat");
        std::string mensagens;
        if (FNFe.Ide.tpAmb == TpcnTipoAmbiente::taHomologacao)
            mensagens = std::string(kHomologacao) + kCRLF + kSemValorFiscal;
        mensagens = juntar({mensagens, FNFe.procNFe.xMsg}, kCRLF);
        escrever(fiscal, mensagens, esquerda, largura);
        pilha.linha({&fiscal});
    }
    pilha.linha({&contingencia});
    banda.height = pilha.y() + 2;
}

void TOrvoNFeDANFCeFortesFr::PreencherMensagemFiscal(Band &banda) {
    Memo &fiscal = elemento<Memo>(banda, "lMensagemFiscal");
    Memo &cancelada = elemento<Memo>(banda, "lNFeCancelada");
    std::string mensagens;
    if (!FDono.ImprimeQRCodeLateral) {
        if (FNFe.Ide.tpAmb == TpcnTipoAmbiente::taHomologacao)
            mensagens = std::string(kHomologacao) + kCRLF + kSemValorFiscal;
        mensagens = juntar({mensagens, FNFe.procNFe.xMsg}, kCRLF);
    }
    escrever(fiscal, mensagens, 0, FLargura);
    escrever(cancelada, FDono.Cancelada ? "NFC-e CANCELADA" : "", 0, FLargura);
    Pilha pilha;
    pilha.linha({&fiscal});
    pilha.linha({&cancelada});
    banda.height = pilha.y();
}

void TOrvoNFeDANFCeFortesFr::PreencherQRCode(Band &banda, bool lateral) {
    Barcode &qr = elemento<Barcode>(banda, lateral ? "imgQRCodeLateral" : "imgQRCode");
    qr.text = TextoQRCode();
    if (lateral) {
        // The lateral QR code is at most 144 wide, or half the width, and 120 high. The band takes
        // the taller of the consumer texts and the QR bottom plus 2.
        qr.setBounds(0, 2, std::min(144.0, FLargura / 2), 120);
        PreencherConsumidor(banda, true);
        banda.height = std::max(banda.height, qr.bottom() + 2);
    } else {
        // The QR code is centred, at most 286 wide and 137 high.
        const double largura = std::min(286.0, FLargura);
        qr.setBounds((FLargura - largura) / 2, 2, largura, 137);
        banda.height = qr.bottom() + 2;
    }
}

void TOrvoNFeDANFCeFortesFr::PreencherRodape(Band &banda) {
    Memo &tributos = elemento<Memo>(banda, "lTributos");
    Memo &obs = elemento<Memo>(banda, "mObsContrib");
    Label &sistema = elemento<Label>(banda, "lSistema");

    std::string textoTributos;
    const Currency partes = FDono.vTribFed + FDono.vTribEst + FDono.vTribMun;
    // Separate mode needs a positive sum of the three parts; otherwise it falls back to the single
    // total line, as long as printing taxes is on and vTotTrib is positive.
    if (FDono.ImprimeTributos == TpcnTributos::trbSeparadamente && positivo(partes)) {
        textoTributos = "Tributos Incidentes Lei Federal 12.741/12 - Total R$ " + dinheiro(partes) +
                        " Federal R$ " + dinheiro(FDono.vTribFed) + " Estadual R$ " +
                        dinheiro(FDono.vTribEst) + " Municipal R$ " + dinheiro(FDono.vTribMun);
    } else if (FDono.ImprimeTributos != TpcnTributos::trbNenhum &&
               positivo(FNFe.Total.ICMSTot.vTotTrib)) {
        textoTributos = "Tributos Totais Incidentes(Lei Federal 12.741/12): R$ " +
                        dinheiro(FNFe.Total.ICMSTot.vTotTrib);
    }
    escrever(tributos, textoTributos, 0, FLargura);

    std::vector<std::string> linhas;
    // Each contributor field becomes "field: text", with the owner's break character turned into
    // "\r".
    if (FDono.ImprimeInfContr)
        for (const auto &o : FNFe.InfAdic.obsCont)
            linhas.push_back(TrocarQuebras(o.xCampo + ": " + o.xTexto));
    if (!FNFe.InfAdic.infCpl.empty())
        linhas.push_back(TrocarQuebras(FNFe.InfAdic.infCpl));
    const TEntrega &entrega = FNFe.Entrega;
    // The delivery block appears only when the delivery street is not empty.
    if (!entrega.xLgr.empty()) {
        linhas.emplace_back("INFORMAÇÕES SOBRE A ENTREGA");
        if (!entrega.xNome.empty())
            linhas.push_back(entrega.xNome);
        const std::string rua = trim(entrega.xLgr);
        const std::string endereco =
            trim(juntar({rua, rua.empty() ? std::string() : trim(entrega.nro), trim(entrega.xCpl),
                         trim(entrega.xBairro), trim(entrega.xMun), trim(entrega.UF)},
                        " "));
        if (!endereco.empty())
            linhas.push_back(endereco);
    }
    std::string textoObs;
    for (const std::string &l : linhas)
        textoObs += (textoObs.empty() ? "" : kCRLF) + l;
    escrever(obs, textoObs, 0, FLargura);
    // Visibility follows whether any line was collected, overriding what escrever decided from the
    // text.
    obs.visible = !linhas.empty();

    escrever(sistema, TextoSistema(), 0, FLargura);
    Pilha pilha(2);
    pilha.linha({&tributos});
    pilha.linha({&obs});
    pilha.linha({&sistema});
    // EspacoFinal adds blank space below the credit line; a negative value counts as 0.
    banda.height = pilha.y() + std::max(0, FDono.EspacoFinal);
}

// --- Cancellation receipt -------------------------------------------------------

void TOrvoNFeDANFCeFortesFr::MontarCancelamento() {
    report::Report &r = FCancelamento;
    // A page 74 wide with no bottom margin, unlike the sale receipt.
    r.page = report::PageSetup::custom(74, 400);
    r.page.marginLeftMm = 1;
    r.page.marginTopMm = 2;
    r.page.marginRightMm = 1;
    r.page.marginBottomMm = 0;
    // The same reset as IniciarVenda, but with the width of the cancellation page.
    r.beforePrint = [this](report::Report &) {
        FItem = 0;
        FPagamento = 0;
        FLargura = LarguraUtil(FCancelamento);
    };

    report::Group &cabecalho = r.body().addGroup("rlsbCabecalhoCanc");
    {
        // These bands are not growing; each filler sets its own height.
        Band &b = cabecalho.addDetail("rlbEmitenteCanc", 0);
        novoMemo(b, "lNomeFantasiaCanc", arial(15, true), HAlign::Center);
        novoMemo(b, "lRazaoSocialCanc", arial(9), HAlign::Center);
        novoMemo(b, "lCNPJCanc", arial(9), HAlign::Center);
        novoMemo(b, "lEnderecoCanc", arial(9), HAlign::Center);
        b.beforePrint = sempre([this](Band &banda) { PreencherEmitenteCancelamento(banda); });
    }
    {
        Band &b = cabecalho.addDetail("rlbTitulosCanc", 0);
        novoMemo(b, "lTitulosCanc", arial(11, true), HAlign::Center);
        b.beforePrint = sempre([this](Band &banda) { PreencherTitulosCancelamento(banda); });
    }
    {
        Band &b = cabecalho.addDetail("rlbSeparadorCanc", 4);
        novaLinha(b, "lnSeparadorCanc");
        b.beforePrint = gancho([this](Band &banda) {
            // The separator takes the full usable width and is hidden when summarised.
            elemento<Shape>(banda, "lnSeparadorCanc").setBounds(0, 0, FLargura, 4);
            return !Resumido;
        });
    }
    {
        Band &b = r.addBand(report::BandKind::Summary, "rlbMsgContribuinte", 0);
        novaLinha(b, "lnContribuinte");
        novoMemo(b, "lTitMsgContribuinte", arial(8, true), HAlign::Center);
        novoMemo(b, "mMsgContribuinte", arial(8), HAlign::Center);
        b.beforePrint =
            gancho([this](Band &banda) { return PreencherMensagemContribuinte(banda); });
    }
    {
        Band &b = r.addBand(report::BandKind::Summary, "rlbConsumidorCanc", 0);
        novaLinha(b, "lnConsumidorCanc");
        novoMemo(b, "lTitConsumidorCanc", arial(9, true), HAlign::Center);
        novoMemo(b, "lConsumidorCanc", arial(9), HAlign::Center);
        novoMemo(b, "lEnderecoConsumidorCanc", arial(9), HAlign::Center);
        b.beforePrint = sempre([this](Band &banda) { PreencherConsumidorCancelamento(banda); });
    }
    {
        Band &b = r.addBand(report::BandKind::Summary, "rlbMensagemFiscalCanc", 0);
        novaLinha(b, "lnFiscalCanc");
        novoMemo(b, "lTitMensagemFiscalCanc", arial(9, true), HAlign::Center);
        novoMemo(b, "lNumeroSerieCanc", arial(9), HAlign::Center);
        novoMemo(b, "lEmissaoViaCanc", arial(9), HAlign::Center);
        novaLinha(b, "lnChaveCanc");
        novoMemo(b, "lURLConsultaCanc", arial(9), HAlign::Center);
        novoMemo(b, "lTitChaveCanc", arial(9, true), HAlign::Center);
        novoMemo(b, "lChaveDeAcessoCanc", arial(7), HAlign::Center);
        novoMemo(b, "lNFeCanceladaCanc", arial(9, true), HAlign::Center);
        novoMemo(b, "lXMsgCanc", arial(9), HAlign::Center);
        b.beforePrint = sempre([this](Band &banda) { PreencherFiscalCancelamento(banda); });
    }
    {
        Band &b = r.addBand(report::BandKind::Summary, "rlbRodapeCanc", 0);
        novaLinha(b, "lnRodapeCanc");
        novoMemo(b, "lTitQRCodeCanc", arial(9), HAlign::Center);
        novoQRCode(b, "imgQRCodeCanc");
        novoMemo(b, "lProtocoloCanc", arial(8, true), HAlign::Center);
        FontStyle credito = arial(8, true);
        credito.italic = true;
        novoLabel(b, "lSistemaCanc", credito, HAlign::Right);
        b.beforePrint = sempre([this](Band &banda) { PreencherRodapeCancelamento(banda); });
    }
}

void TOrvoNFeDANFCeFortesFr::PreencherEmitenteCancelamento(Band &banda) {
    const TEmit &emitente = FNFe.Emit;
    Memo &fantasia = elemento<Memo>(banda, "lNomeFantasiaCanc");
    Memo &razao = elemento<Memo>(banda, "lRazaoSocialCanc");
    Memo &cnpj = elemento<Memo>(banda, "lCNPJCanc");
    Memo &endereco = elemento<Memo>(banda, "lEnderecoCanc");
    // Unlike the sale receipt, the CNPJ, IE and IM are printed unmasked.
    std::string documentos = "CNPJ:" + emitente.CNPJCPF;
    if (!emitente.IE.empty())
        documentos += " IE:" + emitente.IE;
    if (!emitente.IM.empty())
        documentos += " IM:" + emitente.IM;
    escrever(fantasia, emitente.xFant, 0, FLargura);
    escrever(razao, emitente.xNome, 0, FLargura);
    escrever(cnpj, documentos, 0, FLargura);
    escrever(endereco, EnderecoEmitente(), 0, FLargura);
    Pilha pilha;
    for (Memo *m : {&fantasia, &razao, &cnpj, &endereco})
        pilha.linha({m});
    banda.height = pilha.y() + 2;
}

void TOrvoNFeDANFCeFortesFr::PreencherTitulosCancelamento(Band &banda) {
    Memo &titulos = elemento<Memo>(banda, "lTitulosCanc");
    escrever(titulos,
             std::string("DANFE NFC-e - Documento Auxiliar") + kCRLF +
                 "da Nota Fiscal Eletrônica para Consumidor Final" + kCRLF + "DOCUMENTO CANCELADO",
             0, FLargura);
    titulos.top = 0;
    banda.height = titulos.height + 2;
}

bool TOrvoNFeDANFCeFortesFr::PreencherMensagemContribuinte(Band &banda) {
    // The contributor area prints only when infCpl is present.
    if (FNFe.InfAdic.infCpl.empty())
        return false;
    Shape &linha = elemento<Shape>(banda, "lnContribuinte");
    Memo &titulo = elemento<Memo>(banda, "lTitMsgContribuinte");
    Memo &texto = elemento<Memo>(banda, "mMsgContribuinte");
    linha.setBounds(0, 0, FLargura, 4);
    escrever(titulo, "AREA DE MENSAGEM DE INTERESSE DO CONTRIBUINTE", 0, FLargura);
    escrever(texto, TrocarQuebras(FNFe.InfAdic.infCpl), 0, FLargura);
    Pilha pilha;
    // The separator line is stacked like text, taking the height of 4 its bounds give it.
    pilha.linha({&linha});
    pilha.linha({&titulo});
    pilha.linha({&texto});
    banda.height = pilha.y();
    return true;
}

void TOrvoNFeDANFCeFortesFr::PreencherConsumidorCancelamento(Band &banda) {
    Shape &linha = elemento<Shape>(banda, "lnConsumidorCanc");
    Memo &titulo = elemento<Memo>(banda, "lTitConsumidorCanc");
    Memo &consumidor = elemento<Memo>(banda, "lConsumidorCanc");
    Memo &endereco = elemento<Memo>(banda, "lEnderecoConsumidorCanc");
    linha.setBounds(0, 0, FLargura, 4);
    escrever(titulo, "CONSUMIDOR", 0, FLargura);
    escrever(consumidor, LinhaConsumidor(true), 0, FLargura);
    escrever(endereco, EnderecoConsumidor(), 0, FLargura);
    Pilha pilha;
    for (Element *e : std::initializer_list<Element *>{&linha, &titulo, &consumidor, &endereco})
        pilha.linha({e});
    banda.height = pilha.y();
}

void TOrvoNFeDANFCeFortesFr::PreencherFiscalCancelamento(Band &banda) {
    Shape &linha1 = elemento<Shape>(banda, "lnFiscalCanc");
    Memo &titulo = elemento<Memo>(banda, "lTitMensagemFiscalCanc");
    Memo &numero = elemento<Memo>(banda, "lNumeroSerieCanc");
    Memo &emissao = elemento<Memo>(banda, "lEmissaoViaCanc");
    Shape &linha2 = elemento<Shape>(banda, "lnChaveCanc");
    Memo &url = elemento<Memo>(banda, "lURLConsultaCanc");
    Memo &tituloChave = elemento<Memo>(banda, "lTitChaveCanc");
    Memo &chave = elemento<Memo>(banda, "lChaveDeAcessoCanc");
    Memo &cancelada = elemento<Memo>(banda, "lNFeCanceladaCanc");
    Memo &xMsg = elemento<Memo>(banda, "lXMsgCanc");

    linha1.setBounds(0, 0, FLargura, 4);
    linha2.setBounds(0, 0, FLargura, 4);
    std::string textoTitulo;
    // Homologation wins over contingency; only one title line is printed.
    if (FNFe.Ide.tpAmb == TpcnTipoAmbiente::taHomologacao)
        textoTitulo = "EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL";
    else if (FNFe.Ide.tpEmis != TpcnTipoEmissao::teNormal)
        textoTitulo = "EMITIDA EM CONTINGÊNCIA";
    escrever(titulo, textoTitulo, 0, FLargura);
    escrever(numero, "Número " + TextoNumero() + " - " + "Série " + TextoSerie(), 0, FLargura);
    // This copy is labelled "Estabelecimento", where TextoVia on the sale receipt says "Empresa".
    escrever(emissao,
             "Emissão " + dateTimeToBr(FNFe.Ide.dEmi) + " - " + "Via " +
                 (FDono.ViaConsumidor ? "Consumidor" : "Estabelecimento"),
             0, FLargura);
    url.font = arial(9);
    url.width = FLargura;
    url.text = "Consulte pela Chave de Acesso em " + UrlConsulta();
    TDFeReportFortes::DiminuirFonteSeNecessario(url, kFonteMinimaUrl, FDono.MedidaTexto);
    escrever(url, url.text, 0, FLargura);
    escrever(tituloChave, "CHAVE DE ACESSO", 0, FLargura);
    chave.font = arial(TamanhoChave());
    // Any cStat of 0 prints the notice here, whatever the emission type.
    if (FNFe.procNFe.cStat == 0) {
        chave.font.color = Qt::red;
        chave.font.bold = true;
        escrever(chave, kNaoEnviada, 0, FLargura);
    } else {
        escrever(chave, ChaveAcessoEmBlocos(onlyDigits(FNFe.infNFe.ID)), 0, FLargura);
    }
    escrever(cancelada, FDono.Cancelada ? "NFC-e CANCELADA" : "", 0, FLargura);
    escrever(xMsg, FNFe.procNFe.xMsg, 0, FLargura);

    Pilha pilha;
    for (Element *e :
         std::initializer_list<Element *>{&linha1, &titulo, &numero, &emissao, &linha2, &url,
                                          &tituloChave, &chave, &cancelada, &xMsg})
        pilha.linha({e});
    banda.height = pilha.y();
}

void TOrvoNFeDANFCeFortesFr::PreencherRodapeCancelamento(Band &banda) {
    Shape &linha = elemento<Shape>(banda, "lnRodapeCanc");
    Memo &titulo = elemento<Memo>(banda, "lTitQRCodeCanc");
    Barcode &qr = elemento<Barcode>(banda, "imgQRCodeCanc");
    Memo &protocolo = elemento<Memo>(banda, "lProtocoloCanc");
    Label &sistema = elemento<Label>(banda, "lSistemaCanc");
    linha.setBounds(0, 0, FLargura, 4);
    escrever(titulo, "Consulta via leitor de QR Code", 0, FLargura);
    qr.text = TextoQRCode();
    const double largura = std::min(256.0, FLargura);
    // The QR code is centred and at most 256 wide; its top of 0 is replaced by Pilha.
    qr.setBounds((FLargura - largura) / 2, 0, largura, 137);
    // The protocol text is printed even when nProt is empty.
    std::string textoProtocolo = "Protocolo de Autorização: " + FNFe.procNFe.nProt + " ";
    if (FNFe.procNFe.dhRecbto != 0)
        textoProtocolo += dateTimeToBr(FNFe.procNFe.dhRecbto);
    escrever(protocolo, textoProtocolo, 0, FLargura);
    escrever(sistema, TextoSistema(), 0, FLargura);
    Pilha pilha;
    for (Element *e : std::initializer_list<Element *>{&linha, &titulo, &qr, &protocolo, &sistema})
        pilha.linha({e});
    // The final blank space follows the credit line, as on the sale receipt.
    banda.height = pilha.y() + std::max(0, FDono.EspacoFinal);
}

} // namespace orvo
