// The landscape DANFE laid out as display lists and as PDF: slot families,
// the strips of page 1, the item columns under the settings and the key.

#include "printing/danfe/danfe_paisagem.h"
#include "printing/danfe/retrato_nota_support.h"

#include "model/nfe.h"
#include "model/validation/access_key.h"
#include "platform/report/pdf_tools_support.h"
#include "platform/report/text_metrics.h"
#include "platform/types/datetime.h"
#include "platform/util/strings.h"
#include "services/orvo_nfe.h"
#include "support/printing/portas_falsas.h"
#include "support/run_command.h"

#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <string>

namespace orvo {
namespace {

using report::DisplayList;
using report::Item;
using testing::ItensDe;
using testing::NotaParaDanfe;
using testing::TextoDaPagina;
using testing::TextoDe;

// A text of about `palavras` words for the additional data.
std::string TextoLongo(int palavras) {
    std::string texto;
    // Builds words separated by single spaces with no leading or trailing space, for example 3
    // gives "OBSERVACAO1 OBSERVACAO2 OBSERVACAO3". Zero or fewer gives an empty string. Numbering
    // from 1 lets the tests look for each word by its number.
    for (int i = 1; i <= palavras; ++i)
        texto += (i > 1 ? " " : "") + std::string("OBSERVACAO") + std::to_string(i);
    return texto;
}

// Lets a landscape form be laid out straight into a display list, without the print path, by
// setting the form's protected fpNFe and fpDANFe pointers itself.
class PaisagemPreparada : public TfrlDANFeRLPaisagem {
public:
    // Only the addresses are kept, so the note and the DANFE settings must outlive the form and
    // its Preparar call.
    PaisagemPreparada(TNFe &nfe, TOrvoNFeDANFeRL &danfe) {
        fpNFe = &nfe;
        fpDANFe = &danfe;
    }
    // Lays out the form from the note and settings as they stand at this call and returns every
    // page as a display list.
    DisplayList Preparar() { return RLNFe.prepare(); }
};

// Each test gets a fresh three-item note and a DANFE component set to landscape. All four margins
// are zeroed, so the coordinates the tests expect, such as a band at x 0 on page 2, carry no
// margin offset.
class PaisagemTeste : public ::testing::Test {
protected:
    void SetUp() override {
        danfe.SetTipoDANFE(TpcnTipoImpressao::tiPaisagem);
        danfe.MargemSuperior = danfe.MargemInferior = 0;
        danfe.MargemEsquerda = danfe.MargemDireita = 0;
    }
    // A new form is built on each call, so a test can change nfe or danfe between calls and lay
    // out again with the new values.
    DisplayList preparar() {
        PaisagemPreparada formulario(nfe, danfe);
        return formulario.Preparar();
    }
    // Every line of that element on page 1, joined by "/".
    static std::string linhas(const DisplayList &lista, const std::string &nome) {
        std::string texto;
        // Joins the texts of every page-1 item with that name, in the order ItensDe returns them.
        // A two-line caption "VALOR" and "DESCONTO" becomes "VALOR/DESCONTO"; no item gives an
        // empty string.
        for (const Item *item : ItensDe(lista.pages.at(0), nome))
            texto += (texto.empty() ? "" : "/") + item->text;
        return texto;
    }
    // Takes the first text item of that name on a zero-based page. An absent item reads as
    // "<ausente>", so a comparison fails with a readable value instead of dereferencing null; a
    // page index past the end throws from at().
    static std::string texto(const DisplayList &lista, const std::string &nome, int pagina = 0) {
        const Item *item = TextoDe(lista.pages.at(static_cast<std::size_t>(pagina)), nome);
        return item ? item->text : std::string("<ausente>");
    }
    // Appends n duplicates, D1 to Dn, all due 1 April 2026, each worth its own number. Nothing is
    // cleared first, so a test that calls this more than once must reset nfe.
    void duplicatas(int n) {
        for (int i = 1; i <= n; ++i) {
            TDupCollectionItem &dup = nfe.Cobr.Dup.Add();
            dup.nDup = "D" + std::to_string(i);
            dup.dVenc = EncodeDateTime(2026, 4, 1, 0, 0, 0);
            dup.vDup = i;
        }
    }

    // Every test starts from a three-item note; some tests replace it with a longer one to force
    // more pages.
    TNFe nfe = NotaParaDanfe(3);
    TOrvoNFeDANFeRL danfe;
};

// There are 15 slots in rows of five. The frame is 27 units tall for one row and grows 12 units
// per row, and fewer than six duplicates take the short title.
TEST_F(PaisagemTeste, DuplicatesInRowsOfFiveWithTheShortTitleBelowSix) {
    struct Caso {
        int duplicatas;
        int impressas;
        double moldura;
        const char *titulo;
    };
    // Traced: 16 duplicates fill 15 slots in 3 rows, 27 + 2 x 12 = 51; 6 duplicates need 2 rows,
    // 39; 3 fit one row, 27, under "DUPL".
    for (const Caso &c :
         {Caso{16, 15, 51, "DUPLICATA"}, Caso{3, 3, 27, "DUPL"}, Caso{6, 6, 39, "DUPLICATA"}}) {
        SCOPED_TRACE(c.duplicatas);
        // Resets the note because duplicatas appends and the loop shares one fixture; without this
        // each case would stack onto the last.
        nfe = NotaParaDanfe(1);
        duplicatas(c.duplicatas);
        const DisplayList lista = preparar();
        const report::Page &p = lista.pages.at(0);
        EXPECT_EQ(texto(lista, "rllTituloDuplicatas"), c.titulo);
        const auto moldura = ItensDe(p, "rlsMolduraDuplicatas");
        ASSERT_EQ(moldura.size(), 1u);
        EXPECT_DOUBLE_EQ(moldura[0]->rect.height(), c.moldura);
        // Slot i must hold a number exactly when i is within the printed count, so a sixteenth
        // duplicate gets no slot of its own.
        for (int i = 1; i <= 15; ++i) {
            const Item *num = TextoDe(p, "rllFatNum" + std::to_string(i));
            EXPECT_EQ(num != nullptr && !num->text.empty(), i <= c.impressas) << i;
        }
        // The duplicate beyond the last slot must not show up anywhere on the page.
        EXPECT_EQ(TextoDaPagina(p).find("D16"), std::string::npos);
        // Slot 6 opens the second row of five.
        if (c.impressas >= 6) {
            // The row pitch is 12 units, the same step by which the frame grows.
            EXPECT_DOUBLE_EQ(
                TextoDe(p, "rllFatNum6")->rect.top() - TextoDe(p, "rllFatNum1")->rect.top(), 12);
        }
    }
}

TEST_F(PaisagemTeste, StripsOnPageOneOnlyAndFullWidthHeaderAfter) {
    // 90 items force at least two pages, so page 1 with its strips can be compared with page 2
    // without them.
    nfe = NotaParaDanfe(90);
    // w is the width the stub and divider strips take together; the tests below expect the bands
    // to gain exactly this much once the strips are gone.
    const double w = TfrlDANFeRLPaisagem::kLarguraCanhoto + TfrlDANFeRLPaisagem::kLarguraDivisao;
    // The bands start right of the strips (stub in the header position) or
    // at the left edge (stub after the bands); from page 2 on, at the left
    // edge and 73 units wider.
    for (auto [posicao, esquerda] :
         {std::pair{TPosRecibo::prCabecalho, w}, std::pair{TPosRecibo::prRodape, 0.0}}) {
        // With the stub in the header position the bands start after the strips; with it in the
        // footer the bands start at 0.
        SCOPED_TRACE(static_cast<int>(posicao));
        danfe.PosCanhoto = posicao;
        const DisplayList lista = preparar();
        ASSERT_GE(lista.pages.size(), 2u);
        // Landscape A4: the page is 297 mm wide.
        EXPECT_DOUBLE_EQ(lista.pages[0].widthMm, 297);
        const auto chave1 = ItensDe(lista.pages[0], "rlsMolduraChave");
        const auto chave2 = ItensDe(lista.pages[1], "rlsMolduraChave");
        ASSERT_EQ(chave1.size(), 1u);
        ASSERT_EQ(chave2.size(), 1u);
        // Page 1 carries both strips and the receipt text; page 2 carries none of them.
        EXPECT_FALSE(ItensDe(lista.pages[0], "pnlCanhoto").empty());
        EXPECT_FALSE(ItensDe(lista.pages[0], "pnlDivisao").empty());
        EXPECT_NE(TextoDaPagina(lista.pages[0]).find("RECEBEMOS DE COMERCIO DE FERRAGENS"),
                  std::string::npos);
        EXPECT_TRUE(ItensDe(lista.pages[1], "pnlCanhoto").empty());
        EXPECT_TRUE(ItensDe(lista.pages[1], "pnlDivisao").empty());
        EXPECT_EQ(TextoDaPagina(lista.pages[1]).find("RECEBEMOS DE"), std::string::npos);
        // The bands are 997 units wide on page 1, so the key frame ends at the left offset plus
        // 997.
        EXPECT_DOUBLE_EQ(chave1[0]->rect.right(), esquerda + 997);
        // On page 2 the key frame grows by exactly the strips' width and ends at 997 + w, whatever
        // the stub position was on page 1.
        EXPECT_DOUBLE_EQ(chave2[0]->rect.width(), chave1[0]->rect.width() + w);
        EXPECT_DOUBLE_EQ(chave2[0]->rect.right(), 997 + w);
        const auto cab1 = ItensDe(lista.pages[0], "rlsMolduraCabecalhoItens");
        const auto cab2 = ItensDe(lista.pages[1], "rlsMolduraCabecalhoItens");
        ASSERT_EQ(cab1.size(), 1u);
        ASSERT_EQ(cab2.size(), 1u);
        EXPECT_DOUBLE_EQ(cab1[0]->rect.left(), esquerda);
        EXPECT_DOUBLE_EQ(cab2[0]->rect.left(), 0);
        EXPECT_DOUBLE_EQ(cab2[0]->rect.width(), 997 + w);
        // The item header keeps a height of 35 on page 2 while it widens to 997 + w from x 0.
        EXPECT_DOUBLE_EQ(cab2[0]->rect.height(), 35);
    }
}

TEST_F(PaisagemTeste, NetValueSwapAndPercentage) {
    // This ImprimeDescAcrescItem value makes the discount column print, so both settings below
    // have a discount to show.
    danfe.ImprimeDescAcrescItem = TpcnImprimeDescAcrescItem::idaiSempre;
    TProd &prod = nfe.Det.GetItem(0).Prod;
    // Per the worked comment below, item 0 is worth 25,00 gross, so a discount of 5 leaves 20,00
    // net.
    prod.vDesc = 5;
    {
        // With the net total on, the two columns trade places: the total column is captioned as
        // discount and shows 5,00, and the discount column is captioned as net and shows 25,00 -
        // 5,00 = 20,00.
        danfe.ImprimeTotalLiquido = true;
        const DisplayList lista = preparar();
        EXPECT_EQ(linhas(lista, "txtValorTotalLegenda"), "VALOR/DESCONTO");
        EXPECT_EQ(linhas(lista, "txtValorDescontoLegenda"), "VALOR/LÍQUIDO");
        EXPECT_EQ(texto(lista, "txtValorTotal"), "5,00");
        EXPECT_EQ(texto(lista, "txtValorDesconto"), "20,00");
    }
    {
        // ImprimeDescPorPercentual is turned on while ImprimeTotalLiquido is still true from the
        // block above.
        danfe.ImprimeDescPorPercentual = true;
        const DisplayList lista = preparar();
        EXPECT_EQ(linhas(lista, "txtValorDescontoLegenda"), "PERC.(%)/DESCONTO");
        // 5 of 10 x 2,50.
        EXPECT_EQ(texto(lista, "txtValorDesconto"), "20,00");
        // The percentage case prints the discount as 5 / 25,00 = 20 % and brings the gross 25,00
        // back into the total column.
        EXPECT_EQ(texto(lista, "txtValorTotal"), "25,00");
        // Turning the percentage on clears the net-total flag on the component, so the two options
        // never apply together.
        EXPECT_FALSE(danfe.ImprimeTotalLiquido);
    }
}

TEST_F(PaisagemTeste, GtinColumnBetweenCodeAndDescription) {
    // The GTIN is set once; only the ExibeEAN setting changes between the two passes.
    nfe.Det.GetItem(0).Prod.cEAN = "7891234567895";
    for (bool ean : {false, true}) {
        SCOPED_TRACE(ean);
        danfe.SetExibeEAN(ean);
        const DisplayList lista = preparar();
        const report::Page &p = lista.pages.at(0);
        const Item *codigo = TextoDe(p, "txtCodigo");
        const Item *descricao = TextoDe(p, "txtDescricao");
        ASSERT_NE(codigo, nullptr);
        ASSERT_NE(descricao, nullptr);
        const Item *gtin = TextoDe(p, "txtEAN");
        // The GTIN cell exists only when ExibeEAN is on.
        ASSERT_EQ(gtin != nullptr, ean);
        if (ean) {
            EXPECT_EQ(gtin->text, "7891234567895");
            // From left to right: code, then GTIN, then description.
            EXPECT_GT(gtin->rect.left(), codigo->rect.right());
            EXPECT_GT(descricao->rect.left(), gtin->rect.right());
            EXPECT_NE(TextoDaPagina(p).find("EAN"), std::string::npos);
        }
    }
}

TEST_F(PaisagemTeste, CaptionsOfTheLandscape) {
    // The version and the payment indicator are set so that the version-dependent captions and the
    // "PAGAMENTO À VISTA" text are produced.
    nfe.infNFe.Versao = 3.10;
    nfe.Ide.indPag = TpcnIndicadorPagamento::ipVista;
    const DisplayList lista = preparar();
    const std::string tudo = TextoDaPagina(lista.pages.at(0));
    for (const char *legenda :
         {"CNPJ", "BASE CÁLC. ICMS SUBSTITUIÇÃO", "VALOR DO ICMS SUBSTITUIÇÃO",
          "OUTRAS DESPESAS ACESSÓRIAS", "Consulta de autenticidade no portal nacional da NF-e",
          "PAGAMENTO À VISTA", "SÉRIE 1"})
        EXPECT_NE(tudo.find(legenda), std::string::npos) << legenda;
    // The CNPJ is printed with its punctuation mask.
    EXPECT_EQ(texto(lista, "rllCNPJ"), "11.222.333/0001-81");
}

TEST_F(PaisagemTeste, CancelledBandOnlyThroughCancelada) {
    // A cancellation cStat alone puts "NF-e CANCELADA" into the status text but draws no cancelled
    // band.
    nfe.procNFe.cStat = 135;
    DisplayList lista = preparar();
    EXPECT_EQ(texto(lista, "rllXmotivo"), "NF-e CANCELADA");
    EXPECT_TRUE(ItensDe(lista.pages.at(0), "rllCanceladaDenegada").empty());
    // Only the Cancelada flag on the component adds the rllCanceladaDenegada band.
    danfe.Cancelada = true;
    lista = preparar();
    EXPECT_EQ(texto(lista, "rllCanceladaDenegada"), "NF-e CANCELADA");
}

// Every rotated title, line by line, inside its frame: within the title
// column, no longer than the frame, and its text no longer than its label.
TEST_F(PaisagemTeste, RotatedTitlesStayInsideTheirFrames) {
    // Filling pickup, delivery, ISSQN, payment box and six duplicates makes every titled frame
    // appear; six duplicates keep the full "DUPLICATA" title rather than "DUPL".
    nfe.Retirada.xLgr = "RUA DA RETIRADA";
    nfe.Entrega.xLgr = "RUA DA ENTREGA";
    danfe.ExibeDadosISSQN = true;
    danfe.ExibeCampoDePagamento = TpcnInformacoesDePagamento::eipQuadro;
    duplicatas(6);
    for (int i = 0; i < 6; ++i) {
        TpagCollectionItem &pag = nfe.pag.Add();
        pag.tPag = TpcnFormaPagamento::fpDinheiro;
        pag.vPag = 1;
    }
    struct Bloco {
        const char *moldura;
        std::vector<const char *> titulos;
    };
    // The title lines each frame must show, top to bottom, in the order they are drawn.
    const std::vector<Bloco> blocos{
        {"rlDestMoldura", {"DESTINATÁRIO", "/ REMETENTE"}},
        {"rlRetiradaMoldura", {"INFORMAÇÕES", "DE RETIRADA"}},
        {"rlEntregaMoldura", {"INFORMAÇÕES", "DE ENTREGA"}},
        {"rlImpMoldura", {"CÁLCULO", "DO IMPOSTO"}},
        {"rlTranspMoldura", {"TRANSPORTADOR", "VOL. TRANSP."}},
        {"rlISSQNMoldura", {"ISSQN"}},
        {"rlsMolduraDuplicatas", {"DUPLICATA"}},
        {"rlsMolduraPagamentos", {"PAGAMENTO"}},
        {"rlsMolduraDadosAdicionais", {"DADOS", "ADICIONAIS"}},
    };
    // The designed rows, and rows so low that the titles must shrink.
    for (int altura : {30, 16}) {
        SCOPED_TRACE(altura);
        // At 16 the rows are lower than the titles' natural length, so a title that fits only by
        // shrinking its font still has to pass the checks.
        danfe.AltLinhaComun = altura;
        const DisplayList lista = preparar();
        const report::Page &p = lista.pages.at(0);
        for (const Bloco &b : blocos) {
            SCOPED_TRACE(b.moldura);
            const auto moldura = ItensDe(p, b.moldura);
            ASSERT_EQ(moldura.size(), 1u);
            const QRectF quadro = moldura[0]->rect;
            std::vector<std::string> lidos;
            for (const Item &item : p.items) {
                if (item.kind != report::ItemKind::Text || item.rotation != 90 ||
                    !quadro.contains(item.rect.center()))
                    continue;
                lidos.push_back(item.text);
                EXPECT_GE(item.rect.left(), quadro.left());
                // The title column is the first 32 units of the frame.
                EXPECT_LE(item.rect.right(), quadro.left() + 32);
                EXPECT_GE(item.rect.top(), quadro.top());
                EXPECT_LE(item.rect.bottom(), quadro.bottom());
                // Rotated, a label's height is the length its text runs along, so the measured
                // text width in its own font must fit it; 0.01 absorbs rounding.
                EXPECT_LE(report::textWidth(item.font, item.text), item.rect.height() + 0.01)
                    << item.text;
            }
            EXPECT_EQ(lidos, std::vector<std::string>(b.titulos.begin(), b.titulos.end()));
        }
    }
}

// The first item row of page 2 sits in the widened geometry like the others:
// from the left edge, its right border 73 units further than on page 1.
TEST_F(PaisagemTeste, PageTwoRowsFromTheirFirstTakeTheFullWidth) {
    // 40 items reach page 2.
    nfe = NotaParaDanfe(40);
    const DisplayList lista = preparar();
    ASSERT_GE(lista.pages.size(), 2u);
    const double w = TfrlDANFeRLPaisagem::kLarguraCanhoto + TfrlDANFeRLPaisagem::kLarguraDivisao;
    for (std::size_t pagina : {0u, 1u}) {
        SCOPED_TRACE(pagina);
        const report::Page &p = lista.pages[pagina];
        // Page 1 rows start after the strips; page 2 rows start at the left edge.
        const double desloca = pagina == 0 ? w : 0;
        const auto codigos = ItensDe(p, "txtCodigo");
        const auto bordas = ItensDe(p, "rlsBordaDireitaItem");
        ASSERT_FALSE(codigos.empty());
        ASSERT_EQ(codigos.size(), bordas.size());
        for (std::size_t i = 0; i < codigos.size(); ++i) {
            // Every code cell, the first row of page 2 included, starts 2 units inside its row.
            EXPECT_DOUBLE_EQ(codigos[i]->rect.left(), 2 + desloca) << codigos[i]->text;
            // The right border sits at 997 + w on both pages: page 1 spans w to w + 997, and page
            // 2 spans 0 to the same edge.
            EXPECT_DOUBLE_EQ(bordas[i]->rect.left(), 997 + w) << codigos[i]->text;
        }
        // The header's right half and the row's right half stay aligned.
        const auto ncmLegenda = ItensDe(p, "txtNCMLegenda");
        // Only the first NCM cell is compared with the first caption, on each page.
        const auto ncm = ItensDe(p, "txtNCM");
        ASSERT_FALSE(ncmLegenda.empty());
        // The NCM column starts where its caption starts on both pages, so the widening keeps
        // header and rows aligned.
        EXPECT_DOUBLE_EQ(ncm.front()->rect.left(), ncmLegenda.front()->rect.left());
    }
}

// The item's additional information in its own row: as wide as the row
// beside the strips on page 1, and that width plus both strips once they are
// gone.
TEST_F(PaisagemTeste, ItemInformationRowWidensWithTheStripsGone) {
    // The item information goes into a row of its own below each item instead of into the
    // description.
    danfe.ExibeInforAdicProduto = TinfAdcProd::infSeparadamente;
    nfe = NotaParaDanfe(30);
    // Every item gets a non-empty text, so each row holds an information row.
    for (int i = 0; i < nfe.Det.Count(); ++i)
        nfe.Det.GetItem(i).infAdProd = "LOTE " + std::to_string(i);
    const DisplayList lista = preparar();
    ASSERT_GE(lista.pages.size(), 2u);
    const double w = TfrlDANFeRLPaisagem::kLarguraCanhoto + TfrlDANFeRLPaisagem::kLarguraDivisao;
    for (std::size_t pagina : {0u, 1u}) {
        SCOPED_TRACE(pagina);
        const auto textos = ItensDe(lista.pages[pagina], "rlmInfAdProduto");
        const auto bordas = ItensDe(lista.pages[pagina], "rlsBordaDireitaInfAd");
        ASSERT_FALSE(textos.empty());
        ASSERT_FALSE(bordas.empty());
        for (const Item *texto : textos) {
            // The text keeps its right edge 4 units inside the border at 997 + w. Traced: page 1
            // width 989 puts its left at w + 4; on page 2 it widens by w and starts at 4.
            EXPECT_DOUBLE_EQ(texto->rect.width(), pagina == 0 ? 989 : 989 + w) << texto->text;
            EXPECT_DOUBLE_EQ(texto->rect.right(), 997 + w - 4) << texto->text;
        }
        for (const Item *borda : bordas)
            EXPECT_DOUBLE_EQ(borda->rect.left(), 997 + w);
    }
}

// Additional data longer than its box: the head in the box, the rest in the
// continuation after the items, on a new page or on page 1 by the setting;
// nothing lost. With ExpandirDadosAdicionaisAuto the box takes it all, up to
// the end of page 1, and the rest continues.
TEST_F(PaisagemTeste, AdditionalDataContinuesOrExpands) {
    // A leading space before each line keeps word boundaries between lines when they are joined.
    const auto palavras = [](const std::vector<const Item *> &itens) {
        std::string texto;
        for (const Item *item : itens)
            texto += " " + item->text;
        return texto;
    };
    struct Caso {
        bool primeiraPagina;
        bool expandir;
        std::size_t paginaContinuacao; // 0: none
        int palavras;
    };
    // Cases: continuation on a new page (page 2); continuation on page 1; expansion that holds 100
    // words (no continuation); expansion that cannot hold 900 words (continuation on page 2).
    for (const Caso &c : {Caso{false, false, 2, 250}, Caso{true, false, 1, 250},
                          Caso{false, true, 0, 100}, Caso{false, true, 2, 900}}) {
        SCOPED_TRACE(std::to_string(c.primeiraPagina) + std::to_string(c.expandir) +
                     std::to_string(c.palavras));
        // The three-item fixture note keeps page 1 light, so any continuation page comes from the
        // additional data alone.
        nfe.InfAdic.infCpl = TextoLongo(c.palavras);
        danfe.ImprimeContinuacaoDadosAdicionaisPrimeiraPagina = c.primeiraPagina;
        danfe.ExpandirDadosAdicionaisAuto = c.expandir;
        const DisplayList lista = preparar();
        const report::Page &p1 = lista.pages.at(0);
        const auto caixa = ItensDe(p1, "rlmDadosAdicionais");
        ASSERT_FALSE(caixa.empty());
        // Collects the words from the box first, then the continuation on every page, to show that
        // no word is lost.
        std::string tudo = palavras(caixa);
        // The page where the continuation starts (1-based, 0: none); the
        // frame closes 2 units below its last line.
        std::size_t pagina = 0;
        const Item *ultimaLinha = nullptr;
        const report::Page *ultimaPagina = nullptr;
        // The first page with continuation lines sets the 1-based page number, and that page must
        // carry the continuation title; later pages only add words.
        for (std::size_t i = 0; i < lista.pages.size(); ++i) {
            const auto resto = ItensDe(lista.pages[i], "rlmContinuacao");
            if (resto.empty())
                continue;
            if (pagina == 0) {
                pagina = i + 1;
                EXPECT_NE(TextoDe(lista.pages[i], "rllContinuacao"), nullptr);
            }
            tudo += palavras(resto);
            ultimaLinha = resto.back();
            ultimaPagina = &lista.pages[i];
        }
        EXPECT_EQ(pagina, c.paginaContinuacao);
        if (ultimaLinha) {
            const auto base = ItensDe(*ultimaPagina, "rlsContinuacaoBase");
            ASSERT_EQ(base.size(), 1u);
            // The continuation frame closes 2 units below the last continuation line, on the last
            // page that holds any.
            EXPECT_NEAR(base[0]->rect.top(), ultimaLinha->rect.bottom() + 2, 1e-6);
        }
        // The trailing space lets the last word match " OBSERVACAOn ", and the surrounding spaces
        // keep OBSERVACAO1 from matching inside OBSERVACAO10.
        tudo += " ";
        for (int i = 1; i <= c.palavras; ++i)
            EXPECT_NE(tudo.find(" OBSERVACAO" + std::to_string(i) + " "), std::string::npos) << i;
        const auto moldura = ItensDe(p1, "rlsMolduraDadosAdicionais");
        ASSERT_EQ(moldura.size(), 1u);
        // However far the box expands, the system line still ends within the 210 mm height of
        // landscape A4.
        EXPECT_LE(TextoDe(p1, "rllSistema")->rect.bottom(), report::mmToUnits(210) + 1e-6);
        if (c.expandir) {
            // An expanded frame closes 2 units below the box's last line. Its title and reserved
            // dividers stretch with it, and the title, shortened to "DADOS" / "ADIC.", stays
            // centred within 1 unit.
            EXPECT_NEAR(moldura[0]->rect.bottom(), caixa.back()->rect.bottom() + 2, 1e-6);
            for (const char *divisor : {"rlsTituloDadosAdicionais", "rlsDivisorReservado"})
                EXPECT_DOUBLE_EQ(ItensDe(p1, divisor).at(0)->rect.height(),
                                 moldura[0]->rect.height());
            EXPECT_EQ(linhas(lista, "rllTituloDadosAdicionais"), "DADOS");
            EXPECT_EQ(linhas(lista, "rllTituloDadosAdicionais2"), "ADIC.");
            EXPECT_NEAR(TextoDe(p1, "rllTituloDadosAdicionais")->rect.center().y(),
                        moldura[0]->rect.center().y(), 1);
        } else {
            // Without expansion the frame keeps its height of 103 and the full two-line title.
            EXPECT_DOUBLE_EQ(moldura[0]->rect.height(), 103);
            EXPECT_EQ(linhas(lista, "rllTituloDadosAdicionais2"), "ADICIONAIS");
        }
    }
}

TEST_F(PaisagemTeste, ContinuationOnLaterPagesTakesTheFullWidth) {
    // 30 items and 250 words put the continuation after the items, on a page without the strips.
    nfe = NotaParaDanfe(30);
    nfe.InfAdic.infCpl = TextoLongo(250);
    const DisplayList lista = preparar();
    const auto topo = ItensDe(lista.pages.back(), "rlsContinuacaoTopo");
    ASSERT_EQ(topo.size(), 1u);
    // There the continuation starts at x 0 and spans 997 + 73, the full width once the strips are
    // gone.
    EXPECT_DOUBLE_EQ(topo[0]->rect.left(), 0);
    EXPECT_DOUBLE_EQ(topo[0]->rect.width(), 997 + 73);
}

// The emission type decides the contingency marks, on every page.
TEST_F(PaisagemTeste, ContingencyMarksByEmissionType) {
    struct Caso {
        TpcnTipoEmissao tpEmis;
        const char *nProt;
        const char *aviso; // "" = no contingency band
        const char *legendaProtocolo;
        bool codigoContingencia;
    };
    // The warning expected under FS-DA, plain contingency and SVCAN.
    const std::string fsda =
        "DANFE em Contingência - Impresso em decorrência de problemas técnicos";
    // The warning expected only for DPEC without a protocol.
    const std::string dpec = "DANFE impresso em contingência - DPEC regularmente recebida pela "
                             "Receita Federal do Brasil";
    // With DPEC the warning and the EPEC legend depend on the protocol: with nProt the page reads
    // like a normal one. SVCAN shows the warning but keeps the protocol legend and has no second
    // barcode.
    for (const Caso &c : {
             Caso{TpcnTipoEmissao::teNormal, "135260000012345", "",
                  "PROTOCOLO DE AUTORIZAÇÃO DE USO", false},
             Caso{TpcnTipoEmissao::teFSDA, "135260000012345", fsda.c_str(), "DADOS DA NF-E", true},
             Caso{TpcnTipoEmissao::teContingencia, "", fsda.c_str(), "DADOS DA NF-E", true},
             Caso{TpcnTipoEmissao::teDPEC, "", dpec.c_str(), "NÚMERO DE REGISTRO DO EPEC", false},
             Caso{TpcnTipoEmissao::teDPEC, "135260000012345", "", "PROTOCOLO DE AUTORIZAÇÃO DE USO",
                  false},
             Caso{TpcnTipoEmissao::teSVCAN, "135260000012345", fsda.c_str(),
                  "PROTOCOLO DE AUTORIZAÇÃO DE USO", false},
         }) {
        SCOPED_TRACE(static_cast<int>(c.tpEmis));
        // 40 items give at least two pages, so the marks are checked on every page, not only the
        // first.
        nfe = NotaParaDanfe(40);
        nfe.Ide.tpEmis = c.tpEmis;
        nfe.procNFe.nProt = c.nProt;
        // dhCont and xJust set the contingency line, the date written as dd/mm/yyyy hh:mm:ss
        // before the reason.
        nfe.Ide.dhCont = EncodeDateTime(2026, 3, 10, 9, 0, 0);
        nfe.Ide.xJust = "FALHA DE COMUNICACAO";
        const DisplayList lista = preparar();
        ASSERT_GE(lista.pages.size(), 2u);
        for (const report::Page &p : lista.pages) {
            SCOPED_TRACE(p.number);
            const Item *aviso = TextoDe(p, "rllContingencia");
            // A missing band compares as "", matching the cases that expect none.
            EXPECT_EQ(aviso ? aviso->text : "", c.aviso);
            if (aviso) {
                EXPECT_EQ(TextoDe(p, "rllDadosContingencia")->text,
                          "Data / Hora da entrada em contingência: 10/03/2026 09:00:00 Motivo "
                          "contingência: FALHA DE COMUNICACAO");
            }
            EXPECT_EQ(TextoDe(p, "rllDadosVariaveis3Legenda")->text, c.legendaProtocolo);
            const auto barras = ItensDe(p, "rlbCodigoBarrasFS");
            ASSERT_EQ(barras.size(), c.codigoContingencia ? 1u : 0u);
            if (c.codigoContingencia) {
                // The key computed from the note must be the barcode's content and, split into
                // blocks, the text in the third variable field.
                const std::string chave = TOrvoNFe::GerarChaveContingencia(nfe);
                EXPECT_EQ(barras[0]->text, chave);
                EXPECT_EQ(TextoDe(p, "rllDadosVariaveis3")->text, ChaveAcessoEmBlocos(chave));
                // Below the access key inside the key box.
                EXPECT_GT(barras[0]->rect.top(), TextoDe(p, "rllChave")->rect.bottom());
                // The contingency barcode lies between the access key text and the bottom of the
                // key frame.
                EXPECT_LE(barras[0]->rect.bottom(),
                          ItensDe(p, "rlsMolduraChave").at(0)->rect.bottom());
            }
        }
    }
}

// Status text and marks by cStat, with the homologation mark of the
// environment left as it is.
TEST_F(PaisagemTeste, StatusTextByAuthorityAnswer) {
    struct Caso {
        int cStat;
        TpcnTipoEmissao tpEmis;
        const char *status; // "" = hidden
        bool protocolo;
        bool consulta;
    };
    for (const Caso &c : {
             // Traced: 100 hides the status; 0 under normal emission says it was not sent and
             // shows neither protocol nor consultation; 0 under SVCAN hides the status but keeps
             // the protocol; 204 prints xMotivo itself; 302 prints the denial with the protocol.
             Caso{100, TpcnTipoEmissao::teNormal, "", true, true},
             Caso{0, TpcnTipoEmissao::teNormal, "NF-E NÃO ENVIADA PARA SEFAZ", false, false},
             Caso{0, TpcnTipoEmissao::teSVCAN, "", true, false},
             Caso{204, TpcnTipoEmissao::teNormal, "Rejeicao: Duplicidade de NF-e", false, false},
             Caso{302, TpcnTipoEmissao::teNormal, "NF-e DENEGADA", true, false},
         }) {
        SCOPED_TRACE(c.cStat);
        nfe.procNFe.cStat = c.cStat;
        // The same xMotivo is set in every case; only the rejection code 204 brings it onto the
        // page.
        nfe.procNFe.xMotivo = "Rejeicao: Duplicidade de NF-e";
        nfe.Ide.tpEmis = c.tpEmis;
        // Homologation in every case: the environment's mark keeps its own text whatever cStat
        // says.
        nfe.Ide.tpAmb = TpcnTipoAmbiente::taHomologacao;
        const DisplayList lista = preparar();
        const report::Page &p = lista.pages.at(0);
        const Item *status = TextoDe(p, "rllXmotivo");
        EXPECT_EQ(status ? status->text : "", c.status);
        EXPECT_EQ(TextoDe(p, "rllDadosVariaveis3") != nullptr, c.protocolo);
        EXPECT_EQ(TextoDe(p, "rllDadosVariaveis1a") != nullptr, c.consulta);
        EXPECT_EQ(texto(lista, "rllHomologacao"),
                  "AMBIENTE DE HOMOLOGAÇÃO - NF-E SEM VALOR FISCAL");
    }
}

// Font rules of the landscape by family.
TEST_F(PaisagemTeste, FontsByFamily) {
    struct Caso {
        TNomeFonte nome;
        const char *familia;
        const char *familiaDadosAdicionais;
        // Points the Courier New case prints below the sizes of the other families; 0 for the
        // others.
        double menos; // points off the other texts
    };
    // Sizes and bold set apart from the family, to show which texts follow which setting under
    // each family.
    danfe.Fonte.TamanhoFonteDemaisCampos = 9;
    danfe.Fonte.TamanhoFonteEndereco = 8;
    danfe.Fonte.TamanhoFonteInformacoesComplementares = 6;
    danfe.Fonte.Negrito = true;
    // Two duplicates make the rllFatNum1 slot exist for the font checks.
    duplicatas(2);
    // Times New Roman keeps Arial for the additional data; Courier New applies to everything it
    // covers and takes 1 point off the title sizes.
    for (const Caso &c : {Caso{TNomeFonte::nfTimesNewRoman, "Times New Roman", "Arial", 0},
                          Caso{TNomeFonte::nfArial, "Arial", "Arial", 0},
                          Caso{TNomeFonte::nfCourierNew, "Courier New", "Courier New", 1}}) {
        SCOPED_TRACE(c.familia);
        danfe.Fonte.Nome = c.nome;
        const DisplayList lista = preparar();
        const report::Page &p = lista.pages.at(0);
        for (const char *valor : {"rllDestNome", "rllTotalNF", "rllFatNum1", "rllChave"}) {
            SCOPED_TRACE(valor);
            const Item *item = TextoDe(p, valor);
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->font.family, c.familia);
            EXPECT_TRUE(item->font.bold);
            if (std::string(valor) != "rllChave") {
                // These values print at 10 points with the general size set to 9; the key is
                // checked for family and bold but not for size.
                EXPECT_DOUBLE_EQ(item->font.size, 10);
            }
        }
        EXPECT_EQ(TextoDe(p, "rllDestNomeLegenda")->font.family, c.familia);
        EXPECT_EQ(TextoDe(p, "rllRecebemoDe")->font.family, c.familia);
        // Item texts keep their Arial; the additional data keeps its family
        // but with Courier New.
        EXPECT_EQ(TextoDe(p, "txtDescricao")->font.family, "Arial");
        // The additional data takes its size, 6, from TamanhoFonteInformacoesComplementares, and
        // its family from the case's table.
        const Item *dados = TextoDe(p, "rlmDadosAdicionais");
        EXPECT_EQ(dados->font.family, c.familiaDadosAdicionais);
        EXPECT_DOUBLE_EQ(dados->font.size, 6);
        // The address block prints at 7 with TamanhoFonteEndereco set to 8.
        EXPECT_DOUBLE_EQ(TextoDe(p, "rlmEndereco")->font.size, 7);
        // Traced: the title prints at 12 and the number at 9, or 11 and 9 - 3 = 6 under Courier
        // New.
        EXPECT_DOUBLE_EQ(TextoDe(p, "rllDANFE")->font.size, 12 - c.menos);
        EXPECT_DOUBLE_EQ(TextoDe(p, "rllNumNF1")->font.size, 9 - 3 * c.menos);
    }
}

// Frames by the row height AltLinhaComun (L); pick-up and delivery keep their
// designed rows.
TEST_F(PaisagemTeste, FrameHeightsFollowTheRowHeight) {
    // A bill number and a pickup street make the invoice and pickup frames appear.
    nfe.Cobr.Fat.nFat = "F1";
    nfe.Retirada.xLgr = "RUA DA RETIRADA";
    // Each frame's height is rows x L + a fixed extra, in the units the frame uses.
    struct Quadro {
        const char *nome;
        double linhas;
        double sobra;
    };
    for (double l : {30.0, 22.0}) {
        SCOPED_TRACE(l);
        // At 22 every frame shrinks with the row; at 30 they keep their designed heights.
        danfe.AltLinhaComun = static_cast<int>(l);
        const DisplayList lista = preparar();
        const report::Page &p = lista.pages.at(0);
        for (const Quadro &q :
             {Quadro{"rlEmitMoldura", 2, 1}, Quadro{"rlDestMoldura", 3, 1},
              Quadro{"rlFatMoldura", 1, 4}, Quadro{"rlImpMoldura", 2, 1},
              Quadro{"rlTranspMoldura", 3, 2}, Quadro{"rlRetiradaMoldura", 2, 1}}) {
            SCOPED_TRACE(q.nome);
            const auto moldura = ItensDe(p, q.nome);
            ASSERT_EQ(moldura.size(), 1u);
            // Pickup keeps rows of 30 at any L. Traced for L = 22: recipient 3 x 22 + 1 = 67,
            // invoice 22 + 4 = 26, pickup 2 x 30 + 1 = 61.
            const double linha = std::string(q.nome) == "rlRetiradaMoldura" ? 30 : l;
            EXPECT_DOUBLE_EQ(moldura[0]->rect.height(), q.linhas * linha + q.sobra);
        }
    }
}

TEST_F(PaisagemTeste, ExtraVolumesAddLinesAndGrowTheFrame) {
    // Clears the fixture's volumes so exactly three are printed.
    nfe.Transp.Vol.Clear();
    for (int i = 1; i <= 3; ++i) {
        TVolCollectionItem &v = nfe.Transp.Vol.Add();
        v.qVol = i;
        v.esp = "CAIXA" + std::to_string(i);
        v.pesoB = i;
    }
    danfe.AltLinhaComun = 30;
    const DisplayList lista = preparar();
    const report::Page &p = lista.pages.at(0);
    // The first volume fills the base fields; each further volume gets fields suffixed _1, _2 and
    // so on.
    const Item *primeiro = TextoDe(p, "rllTransEspecie");
    ASSERT_NE(primeiro, nullptr);
    EXPECT_EQ(primeiro->text, "CAIXA1");
    for (int v = 1; v <= 2; ++v) {
        SCOPED_TRACE(v);
        const Item *especie = TextoDe(p, "rllTransEspecie_" + std::to_string(v));
        ASSERT_NE(especie, nullptr);
        EXPECT_EQ(especie->text, "CAIXA" + std::to_string(v + 1));
        // Each extra volume line sits 12 units below the one before it.
        EXPECT_DOUBLE_EQ(especie->rect.top(), primeiro->rect.top() + 12 * v);
        EXPECT_EQ(TextoDe(p, "rllTransPesoBruto_" + std::to_string(v))->text,
                  std::to_string(v + 1) + ",000");
    }
    const Item *moldura = ItensDe(p, "rlTranspMoldura").at(0);
    // Traced: three rows of 30 plus 2, the transport frame's usual extra, plus 2 x 12 for the two
    // extra volumes gives 116.
    EXPECT_DOUBLE_EQ(moldura->rect.height(), 3 * 30 + 2 + 24);
    EXPECT_LE(TextoDe(p, "rllTransEspecie_2")->rect.bottom(), moldura->rect.bottom());
    // The title strip stays 3 units shorter than the grown frame.
    EXPECT_DOUBLE_EQ(ItensDe(p, "rlTranspTitulo").at(0)->rect.height(), moldura->rect.height() - 3);
    // The next block starts below the grown frame.
    EXPECT_GE(ItensDe(p, "rlsMolduraCabecalhoItens").at(0)->rect.top(), moldura->rect.bottom());
}

// The stub strip: beside the bands by PosCanhoto, with the summary column
// by ExibeResumoCanhoto moving the inner column.
TEST_F(PaisagemTeste, StubPositionAndSummary) {
    struct Caso {
        TPosRecibo posicao;
        bool resumo;
        // Expected left edge of the stub, and the left offset of the bands, which end at that
        // offset plus 997.
        double xCanhoto;
        double xBandas;
    };
    // Header and left positions put the stub at 0 and the bands from 73; the footer position puts
    // the stub at 998 + 16 and the bands at 0.
    for (const Caso &c :
         {Caso{TPosRecibo::prCabecalho, true, 0, 73}, Caso{TPosRecibo::prEsquerda, false, 0, 73},
          Caso{TPosRecibo::prRodape, true, 998 + 16, 0}}) {
        SCOPED_TRACE(static_cast<int>(c.posicao));
        danfe.PosCanhoto = c.posicao;
        danfe.ExibeResumoCanhoto = c.resumo;
        const DisplayList lista = preparar();
        const report::Page &p = lista.pages.at(0);
        EXPECT_DOUBLE_EQ(ItensDe(p, "pnlCanhoto").at(0)->rect.left(), c.xCanhoto);
        EXPECT_DOUBLE_EQ(ItensDe(p, "rlsMolduraChave").at(0)->rect.right(), c.xBandas + 997);
        // The inner column starts 25 units into the stub with the summary and 15 without; the
        // receipt date and identification texts sit 3 units after it.
        const double recuo = c.resumo ? 25 : 15;
        EXPECT_DOUBLE_EQ(ItensDe(p, "rlsLinhaCanhoto").at(0)->rect.left(), c.xCanhoto + recuo);
        EXPECT_DOUBLE_EQ(TextoDe(p, "rllDataRecebimento")->rect.left(), c.xCanhoto + recuo + 3);
        EXPECT_DOUBLE_EQ(TextoDe(p, "rllIdentificacao")->rect.left(), c.xCanhoto + recuo + 3);
        // The summary exists only with ExibeResumoCanhoto. It joins emission date, recipient and
        // total, and fits between the receipt text and the inner column.
        const Item *resumo = TextoDe(p, "rllResumo");
        ASSERT_EQ(resumo != nullptr, c.resumo);
        if (resumo) {
            EXPECT_EQ(resumo->text, "EMISSÃO: 10/03/2026  -  DEST. / REM.: CONSTRUTORA HORIZONTE "
                                    "S/A  -  VALOR TOTAL: R$ 75,00");
            EXPECT_GT(resumo->rect.left(), TextoDe(p, "rllRecebemoDe")->rect.right() - 1);
            EXPECT_LT(resumo->rect.right(), c.xCanhoto + recuo);
        }
    }
    // A text of its own replaces the summary built from the note.
    danfe.TextoResumoCanhoto = "RESUMO PROPRIO";
    EXPECT_EQ(texto(preparar(), "rllResumo"), "RESUMO PROPRIO");
}

// The watermark centred on the item rows of each page; the printing user and
// the system below the additional-data frame, also when it expands.
TEST_F(PaisagemTeste, WatermarkAndFooterLines) {
    // A 40 x 30 grey PNG written to a test folder serves as the watermark file.
    testing::PastaDeTeste pasta;
    QImage figura(40, 30, QImage::Format_RGB32);
    figura.fill(Qt::gray);
    const std::string arquivo = (pasta.caminho() / "marca.png").string();
    ASSERT_TRUE(figura.save(QString::fromStdString(arquivo)));
    danfe.MarcadAgua = arquivo;
    danfe.Usuario = "MARIA";
    danfe.Sistema = "SISTEMA DE TESTE";
    // 40 items give a second page on which to check the watermark's centre.
    nfe = NotaParaDanfe(40);
    const double w = TfrlDANFeRLPaisagem::kLarguraCanhoto + TfrlDANFeRLPaisagem::kLarguraDivisao;
    for (bool expandir : {false, true}) {
        SCOPED_TRACE(expandir);
        danfe.ExpandirDadosAdicionaisAuto = expandir;
        // Long text only when expanding, so that the expanded frame actually grows and moves the
        // footer lines.
        nfe.InfAdic.infCpl = expandir ? TextoLongo(100) : "";
        const DisplayList lista = preparar();
        ASSERT_GE(lista.pages.size(), 2u);
        const report::Page &p1 = lista.pages[0];
        const auto marca1 = ItensDe(p1, "rliMarcaDagua1");
        const auto marca2 = ItensDe(lista.pages[1], "rliMarcaDagua1");
        ASSERT_EQ(marca1.size(), 1u);
        ASSERT_EQ(marca2.size(), 1u);
        // Page 1 centres the mark on the bands after the strips; page 2 centres it on the full
        // width of 997 + w.
        EXPECT_NEAR(marca1[0]->rect.center().x(), w + 997.0 / 2, 1);
        EXPECT_NEAR(marca2[0]->rect.center().x(), (997.0 + w) / 2, 1);
        const double cabecalho = ItensDe(p1, "rlsMolduraCabecalhoItens").at(0)->rect.top();
        const QRectF moldura = ItensDe(p1, "rlsMolduraDadosAdicionais").at(0)->rect;
        const auto issqn = ItensDe(p1, "rlISSQNMoldura");
        // Item rows end at the ISSQN frame when there is one, otherwise 1 unit above the
        // additional-data frame.
        const double rodapes = issqn.empty() ? moldura.top() - 1 : issqn[0]->rect.top();
        // Vertically the mark sits midway between the item header's top and that end.
        EXPECT_NEAR(marca1[0]->rect.center().y(), (cabecalho + rodapes) / 2, 1);
        const Item *usuario = TextoDe(p1, "rllUsuario");
        const Item *sistema = TextoDe(p1, "rllSistema");
        ASSERT_NE(usuario, nullptr);
        ASSERT_NE(sistema, nullptr);
        // rfind from position 0 is a prefix test: the line must start with the printing caption.
        EXPECT_EQ(usuario->text.rfind("DATA / HORA DA IMPRESSÃO: ", 0), 0u) << usuario->text;
        // The last 8 characters must be " - MARIA", the user appended after the time.
        EXPECT_EQ(usuario->text.substr(usuario->text.size() - 8), " - MARIA");
        EXPECT_EQ(sistema->text, "SISTEMA DE TESTE");
        EXPECT_GT(usuario->rect.top(), moldura.bottom());
        EXPECT_GT(sistema->rect.top(), moldura.bottom());
        // The system text ends flush with the right edge of the additional-data frame.
        EXPECT_DOUBLE_EQ(sistema->rect.right(), moldura.right());
        // The user line appears on page 1 only.
        EXPECT_EQ(TextoDe(lista.pages[1], "rllUsuario"), nullptr);
    }
}

TEST(PaisagemPdf, LandscapePagesKeyAndBarcodes) {
    // One page, and 60 items with long additional data under FS-DA
    // contingency (three pages of items, the continuation on a fourth); PNGs of each page go to the
    // build's artefatos folder.
    struct Caso {
        const char *nome;
        int itens;
        bool contingencia;
        int paginas;
    };
    // Three items make one page. Sixty items under FS-DA with 400 words of additional data make
    // four pages: three of items and one for the continuation.
    for (const Caso &c : {Caso{"uma_pagina", 3, false, 1}, Caso{"varias_paginas", 60, true, 4}}) {
        SCOPED_TRACE(c.nome);
        testing::PastaDeTeste pasta;
        TOrvoNFeDANFeRL danfe;
        // The PDF goes to a temporary folder, with the status display turned off.
        danfe.SetPathPDF(pasta.texto());
        danfe.MostraStatus = false;
        danfe.SetTipoDANFE(TpcnTipoImpressao::tiPaisagem);
        TNFe nfe = NotaParaDanfe(c.itens);
        if (c.contingencia) {
            nfe.Ide.tpEmis = TpcnTipoEmissao::teFSDA;
            nfe.Ide.dhCont = EncodeDateTime(2026, 3, 10, 9, 0, 0);
            nfe.Ide.xJust = "FALHA DE COMUNICACAO COM A SEFAZ AUTORIZADORA";
            nfe.InfAdic.infCpl = TextoLongo(400);
        }
        // Writes the PDF; ArquivoPDF then returns the path it was written to.
        danfe.ImprimirDANFEPDF(&nfe);
        const std::string arquivo = danfe.ArquivoPDF();
        ASSERT_TRUE(std::filesystem::exists(arquivo)) << arquivo;
        // PNGs of every page go to artefatos/danfe_paisagem under the working directory, named
        // after the case.
        const std::filesystem::path destino =
            std::filesystem::current_path() / "artefatos" / "danfe_paisagem";
        std::filesystem::create_directories(destino);
        // pdftoppm renders each page at 100 dpi; a non-zero exit fails the check and shows its
        // stderr.
        const testing::CommandResult png = testing::runCommand(
            {"pdftoppm", "-r", "100", "-png", arquivo, (destino / c.nome).string()});
        EXPECT_EQ(png.exitCode, 0) << png.err;

        const std::string info = testing::pdfInfo(arquivo);
        EXPECT_EQ(testing::pdfInfoField(info, "Pages"), std::to_string(c.paginas));
        // Landscape A4 in points: 841.89 x 595.276.
        EXPECT_EQ(testing::pdfInfoField(info, "Page    1 size"), "841.89 x 595.276 pts (A4)");
        // The access key as digits only, taken from the note's ID, is what the barcode must decode
        // to.
        const std::string chave = onlyDigits(nfe.infNFe.ID);
        const std::string texto = testing::pdfText(arquivo);
        EXPECT_NE(texto.find(ChaveAcessoEmBlocos(chave)), std::string::npos);
        EXPECT_NE(texto.find("DANFE"), std::string::npos);
        // The key box: top right of the page on every page.
        for (int pagina = 1; pagina <= std::min(c.paginas, 2); ++pagina) {
            // Only the first two pages are read, in the key box at the page's top right; each must
            // decode to exactly the access key.
            SCOPED_TRACE(pagina);
            EXPECT_EQ(testing::readBarcodes(arquivo, pagina, QRectF(560, 15, 560, 65)),
                      std::vector<std::string>{chave});
        }
        // On page 1, the region just below the key must decode to the contingency key alone.
        if (c.contingencia) {
            // The contingency key below the access key, and the warning.
            EXPECT_EQ(testing::readBarcodes(arquivo, 1, QRectF(560, 90, 560, 50)),
                      std::vector<std::string>{TOrvoNFe::GerarChaveContingencia(nfe)});
            EXPECT_NE(texto.find("DANFE em Contingência"), std::string::npos);
            // The last of the 400 words appears in the text, so the continuation prints the data
            // through to its end.
            EXPECT_NE(texto.find("OBSERVACAO400"), std::string::npos);
        }
    }
}

} // namespace
} // namespace orvo
