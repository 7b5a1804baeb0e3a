/*
 * Checks how montarBloco lays a titled block of cells into a band from a row table, and how the
 * grid it returns is resized, re-divided and shown or hidden afterwards. A block has a title above
 * a frame, and each row's cells get a caption, a value and a divider. These are found later by
 * field name through campo, valor and legenda. Sizes follow from the row height passed in: the
 * frame is rows times row height plus the block's extra amount, so 2 × 30 + 2 = 62.
 */
#include "printing/danfe/danfe_grid.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace orvo {
namespace {

using report::Band;
using report::BandKind;
using report::HAlign;

// The second row holds three cells starting at 0, 200 and 500, and its last cell sets its own
// alignment and class.
const BlocoGrade kBloco{"rlTeste",
                        "BLOCO DE TESTE",
                        {
                            {{0, "PRIMEIRO", "rllPrimeiro"}, {300, "SEGUNDO", "rllSegundo"}},
                            {{0, "TERCEIRO", "rllTerceiro"},
                             {200, "QUARTO", "rllQuarto", HAlign::Right},
                             {500, "QUINTO", "rllQuinto", HAlign::Left, ClasseCampo::Consulta}},
                        },
                        2};

TEST(GradeBloco, RowsCellsCaptionsAndValuesFromTheTable) {
    Band banda(BandKind::Title, "banda", 100);
    GradeBloco g = montarBloco(banda, kBloco, 5, 30);

    EXPECT_EQ(g.titulo->text, "BLOCO DE TESTE");
    EXPECT_EQ(classeDe(*g.titulo), ClasseCampo::TituloBloco);
    // The frame below the title: two rows of 30 and the extra 2.
    EXPECT_DOUBLE_EQ(g.topo, 5 + MedidasGrade::alturaTitulo);
    EXPECT_DOUBLE_EQ(g.moldura->width, 740);
    EXPECT_DOUBLE_EQ(g.moldura->height, 62);
    ASSERT_EQ(g.linhas.size(), 1u);
    EXPECT_DOUBLE_EQ(g.linhas[0]->top, g.topo + 30);

    CampoGrade &quarto = g.campo("rllQuarto");
    EXPECT_EQ(quarto.linha, 1);
    EXPECT_DOUBLE_EQ(quarto.x, 200);
    // A cell's width runs to the next cell's start: 500 - 200 = 300.
    EXPECT_DOUBLE_EQ(quarto.largura, 300);
    EXPECT_EQ(quarto.legenda->text, "QUARTO");
    EXPECT_EQ(classeDe(*quarto.legenda), ClasseCampo::Legenda);
    // Caption one unit below the row's top line, value ending on its bottom.
    EXPECT_DOUBLE_EQ(quarto.legenda->top, g.topo + 30 + 1);
    EXPECT_DOUBLE_EQ(quarto.valor->bottom(), g.topo + 60);
    EXPECT_EQ(quarto.valor->align, HAlign::Right);
    EXPECT_EQ(classeDe(*quarto.valor), ClasseCampo::Valor);
    EXPECT_EQ(quarto.valor->name(), "rllQuarto");
    ASSERT_NE(quarto.divisor, nullptr);
    EXPECT_DOUBLE_EQ(quarto.divisor->left, 200);
    EXPECT_DOUBLE_EQ(quarto.divisor->height, 30);
    // The last cell of a row runs to the frame's right edge; the first has
    // no divider.
    EXPECT_DOUBLE_EQ(g.campo("rllQuinto").largura, 240);
    EXPECT_EQ(classeDe(g.valor("rllQuinto")), ClasseCampo::Consulta);
    EXPECT_EQ(g.campo("rllTerceiro").divisor, nullptr);
    // An unknown field name throws out_of_range rather than giving a null.
    EXPECT_THROW(g.campo("rllSexto"), std::out_of_range);
}

TEST(GradeBloco, RowHeightDividersAndVisibilityChangeAfterBuilding) {
    Band banda(BandKind::Title, "banda", 100);
    GradeBloco g = montarBloco(banda, kBloco, 0, 30);

    // Resizing recomputes the frame, the row lines, the value bottoms and the divider heights from
    // the new row height: 2 × 20 + 2 = 42.
    g.redimensionar(20);
    EXPECT_DOUBLE_EQ(g.moldura->height, 42);
    EXPECT_DOUBLE_EQ(g.linhas[0]->top, g.topo + 20);
    EXPECT_DOUBLE_EQ(g.valor("rllQuinto").bottom(), g.topo + 40);
    EXPECT_DOUBLE_EQ(g.campo("rllQuinto").divisor->height, 20);
    EXPECT_DOUBLE_EQ(g.base(), g.topo + 42);

    // A row of 12 leaves the value below the caption line.
    g.redimensionar(12);
    EXPECT_GE(g.valor("rllPrimeiro").top, g.topo + 1);

    // Moves the dividers of the second row (index 1) to 250 and 600. The first cell becomes 250
    // wide and the last becomes 740 - 600 = 140. Text sits 2 units inside each edge, hence the
    // caption at 252 and a value 4 narrower than its cell.
    g.moverDivisores(1, {250, 600});
    EXPECT_DOUBLE_EQ(g.campo("rllTerceiro").largura, 250);
    EXPECT_DOUBLE_EQ(g.campo("rllQuarto").x, 250);
    EXPECT_DOUBLE_EQ(g.campo("rllQuarto").divisor->left, 250);
    EXPECT_DOUBLE_EQ(g.legenda("rllQuarto").left, 252);
    EXPECT_DOUBLE_EQ(g.valor("rllQuinto").width, 140 - 4);

    // Hiding a field hides its value, caption and divider together.
    g.mostrar("rllSegundo", false);
    EXPECT_FALSE(g.valor("rllSegundo").visible);
    EXPECT_FALSE(g.legenda("rllSegundo").visible);
    EXPECT_FALSE(g.campo("rllSegundo").divisor->visible);
    g.mostrar("rllSegundo", true);
    EXPECT_TRUE(g.valor("rllSegundo").visible);
}

TEST(GradeBloco, PrefixedFieldsKeepTwoBlocksApart) {
    // With the last flag set, every control name carries the block's prefix (rlANome, rlBMoldura).
    // So two blocks with a field "Nome" can share one band without clashing.
    BlocoGrade a{"rlA", "A", {{{0, "NOME", "Nome"}}}, 1, 2, 2, 4, true};
    BlocoGrade b{"rlB", "B", {{{0, "NOME", "Nome"}}}, 1, 2, 2, 4, true};
    Band banda(BandKind::Title, "banda", 100);
    montarBloco(banda, a, 0, 30);
    montarBloco(banda, b, 50, 30);
    EXPECT_NE(banda.find<report::Label>("rlANome"), nullptr);
    EXPECT_NE(banda.find<report::Label>("rlBNome"), nullptr);
    EXPECT_NE(banda.find<report::Shape>("rlBMoldura"), nullptr);
}

} // namespace
} // namespace orvo
