/*
 * Places the grid blocks of a DANFE template on a report band and lays them out again later.
 * montarBloco walks a BlocoGrade table row by row, adds the title, frame, row lines, dividers,
 * captions and value labels, and returns a GradeBloco holding pointers to everything it placed
 * plus a pointer to the table itself, so the table must outlive the GradeBloco. The GradeBloco
 * methods then change that layout in place through those pointers: new left edges for one row, a
 * new row height for all rows, extra value lines under a row, or one field shown or hidden. The
 * free helpers add single labels, lines and rectangles and write each text's ClasseCampo into its
 * tag.
 */
#include "printing/danfe/danfe_grid.h"

#include <algorithm>
#include <stdexcept>

namespace orvo {

namespace {

using report::HAlign;
using report::Label;
using report::Shape;
using report::ShapeKind;
using report::VAlign;

// Caption and value of one cell, laid out from the cell's edges.
void posicionarCampo(CampoGrade &campo, const BlocoGrade &bloco, double topoLinha,
                     double alturaLinha) {
    // The caption starts recuoLegenda in from the cell's left edge and stops one unit short of its
    // right edge; a cell at x 182, 152 wide, with recuoLegenda 3 gives a caption at 185, 148 wide.
    if (campo.legenda) {
        campo.legenda->setBounds(campo.x + bloco.recuoLegenda, topoLinha + 1,
                                 campo.largura - bloco.recuoLegenda - 1,
                                 MedidasGrade::alturaLegenda);
    }
    if (campo.valor) {
        // Example with a row at top 0: alturaLinha 30 puts the value at 18 so that it ends at 30;
        // alturaLinha 10 would give -2, so the max lifts it to 1, level with the caption.
        const double altura = MedidasGrade::alturaValor;
        // The value ends on the row's bottom line, but never rises above the
        // caption's line.
        const double topo = std::max(topoLinha + alturaLinha - altura, topoLinha + 1);
        // The value starts recuoValor in and is reducaoValor narrower than the cell: a 150-wide
        // cell at 32 with indent 7 and reduction 10 gives a value from 39 to 179, clear of the
        // next divider at 182.
        campo.valor->setBounds(campo.x + bloco.recuoValor, topo, campo.largura - bloco.reducaoValor,
                               altura);
    }
    // The divider is a zero-width vertical line along the cell's left edge, as tall as the row;
    // montarBloco creates one only for cells with x above 0.
    if (campo.divisor)
        campo.divisor->setBounds(campo.x, topoLinha, 0, alturaLinha);
}

// Only the vertical places of a cell: left edges and widths stay as they are.
void posicionarCampoNaLinha(CampoGrade &campo, double topoLinha, double alturaLinha) {
    // The value keeps its own current height here rather than alturaValor, so its bottom still
    // lands on the row's bottom line.
    if (campo.legenda)
        campo.legenda->top = topoLinha + 1;
    if (campo.valor)
        campo.valor->top = std::max(topoLinha + alturaLinha - campo.valor->height, topoLinha + 1);
    if (campo.divisor) {
        campo.divisor->top = topoLinha;
        campo.divisor->height = alturaLinha;
    }
}

} // namespace

// Linear search in table order; when two fields share a name, the first is always returned.
CampoGrade &GradeBloco::campo(std::string_view nome) {
    for (CampoGrade &c : campos)
        if (c.nome == nome)
            return c;
    throw std::out_of_range("campo da grade inexistente: " + std::string(nome));
}

// Fields are collected in table order because xs is matched by position: xs[0] becomes the left
// edge of the second field, xs[1] of the third, and so on. Surplus entries are ignored and missing
// ones leave the remaining fields where they were.
void GradeBloco::moverDivisores(int linha, const std::vector<double> &xs) {
    std::vector<CampoGrade *> daLinha;
    for (CampoGrade &c : campos)
        if (c.linha == linha)
            daLinha.push_back(&c);
    std::size_t proximo = 0;
    for (std::size_t i = 1; i < daLinha.size() && proximo < xs.size(); ++i)
        daLinha[i]->x = xs[proximo++];
    // Widths are computed only after every left edge has moved, because each width reads the next
    // field's new x; the last field runs to the frame's width. Two equal edges, such as 789 and
    // 789, give the field between them a width of 0.
    for (std::size_t i = 0; i < daLinha.size(); ++i) {
        const double fim = i + 1 < daLinha.size() ? daLinha[i + 1]->x : tabela->larguraMoldura;
        daLinha[i]->largura = fim - daLinha[i]->x;
        posicionarCampo(*daLinha[i], *tabela, topo + linha * alturaLinha, alturaLinha);
    }
}

void GradeBloco::preencherLinhas(report::Band &banda, int linha, std::span<const char *const> nomes,
                                 const std::vector<std::vector<std::string>> &textos) {
    // Each entry of textos must hold one text per name, as texts are indexed by position; with no
    // entries at all the values are cleared.
    for (std::size_t i = 0; i < nomes.size(); ++i)
        valor(nomes[i]).text = textos.empty() ? std::string() : textos[0][i];
    const double passo = MedidasGrade::alturaValor;
    for (std::size_t l = 1; l < textos.size(); ++l) {
        for (std::size_t i = 0; i < nomes.size(); ++i) {
            const report::Label &modelo = valor(nomes[i]);
            report::Label &extra =
                banda.add<report::Label>(std::string(nomes[i]) + "_" + std::to_string(l));
            extra.setBounds(modelo.left, modelo.top + passo * static_cast<double>(l), modelo.width,
                            modelo.height);
            extra.font = modelo.font;
            extra.align = modelo.align;
            extra.valign = modelo.valign;
            extra.autoSize = modelo.autoSize;
            extra.tag = modelo.tag;
            extra.text = textos[l][i];
        }
    }
    // One entry or none adds no lines, so the frame keeps its height.
    if (textos.size() < 2)
        return;
    // The frame and this row's dividers grow by one value height per extra line: three entries add
    // 2 × 12 = 24 units.
    const double extra = passo * static_cast<double>(textos.size() - 1);
    moldura->height += extra;
    for (CampoGrade &c : campos)
        if (c.linha == linha && c.divisor)
            c.divisor->height += extra;
}

void GradeBloco::redimensionar(double novaAltura) {
    // The frame height is recomputed from scratch, so any growth from preencherLinhas is
    // discarded; call this before filling extra lines. Example: 2 rows at 20 with sobraMoldura 1
    // give a frame 41 high.
    alturaLinha = novaAltura;
    const double linhasBloco = static_cast<double>(tabela->linhas.size());
    moldura->height = linhasBloco * alturaLinha + tabela->sobraMoldura;
    // linhas[l] is the line above row l + 1, hence the l + 1: with rows 20 high the first line
    // sits 20 below the frame's top.
    for (std::size_t l = 0; l < linhas.size(); ++l)
        linhas[l]->top = topo + static_cast<double>(l + 1) * alturaLinha;
    for (CampoGrade &c : campos)
        posicionarCampoNaLinha(c, topo + c.linha * alturaLinha, alturaLinha);
    // Rotated titles run along the frame, so they stretch to its new height less 3; a title
    // standing above the frame keeps its size.
    if (tabela->colunaTitulo > 0)
        for (report::Label *linha : titulos)
            linha->height = std::max(0.0, moldura->height - 3);
}

void GradeBloco::mostrar(std::string_view nome, bool visivel) {
    CampoGrade &c = campo(nome);
    if (c.legenda)
        c.legenda->visible = visivel;
    if (c.valor)
        c.valor->visible = visivel;
    if (c.divisor)
        c.divisor->visible = visivel;
}

GradeBloco montarBloco(report::Band &banda, const BlocoGrade &bloco, double topo,
                       double alturaLinha) {
    const std::string prefixo(bloco.nome);
    GradeBloco grade;
    grade.tabela = &bloco;
    grade.alturaLinha = alturaLinha;
    double topoMoldura = topo;
    const double largura = bloco.larguraMoldura;
    const double linhas = static_cast<double>(bloco.linhas.size());
    // A title with a title column is rotated inside the frame's left column and does not move the
    // frame; a title without one stands above the frame and pushes it down by alturaTitulo. At
    // topo 0 the plain title sits at 1, 9 high, and the frame starts at 11.
    if (!bloco.titulo.empty() && bloco.colunaTitulo > 0) {
        grade.titulos = adicionarTituloRotacionado(
            banda, prefixo + "Titulo", bloco.titulo, bloco.colunaTitulo, topo + 1,
            std::max(0.0, linhas * alturaLinha + bloco.sobraMoldura - 3));
        grade.titulo = grade.titulos.front();
    } else if (!bloco.titulo.empty()) {
        grade.titulo = &adicionarTexto(banda, prefixo + "Titulo", std::string(bloco.titulo), 0,
                                       topo + 1, largura, MedidasGrade::alturaTitulo - 2,
                                       ClasseCampo::TituloBloco, 6, true);
        topoMoldura += MedidasGrade::alturaTitulo;
    }
    // topo records the frame's top, the origin of row 0 for every later layout method.
    grade.topo = topoMoldura;
    grade.moldura = &adicionarMoldura(banda, prefixo + "Moldura", 0, topoMoldura, largura,
                                      linhas * alturaLinha + bloco.sobraMoldura);
    // Row lines start right of the title column so they never cross a rotated title; there is one
    // fewer line than there are rows.
    for (std::size_t l = 1; l < bloco.linhas.size(); ++l)
        grade.linhas.push_back(&adicionarLinhaHorizontal(
            banda, prefixo + "Linha" + std::to_string(l), bloco.colunaTitulo,
            topoMoldura + static_cast<double>(l) * alturaLinha, largura - bloco.colunaTitulo));

    for (std::size_t l = 0; l < bloco.linhas.size(); ++l) {
        const LinhaGrade &linha = bloco.linhas[l];
        const double topoLinha = topoMoldura + static_cast<double>(l) * alturaLinha;
        for (std::size_t c = 0; c < linha.size(); ++c) {
            const CelulaGrade &celula = linha[c];
            const double fim = c + 1 < linha.size() ? linha[c + 1].x : largura;
            CampoGrade campo;
            // A field is named after its value field, or after its caption when it has none;
            // campo.nome stays unprefixed, so lookups through campo() use the table's own name
            // even in prefixed blocks.
            campo.nome = std::string(celula.campo.empty() ? celula.legenda : celula.campo);
            campo.linha = static_cast<int>(l);
            campo.x = celula.x;
            campo.largura = fim - celula.x;
            const std::string base = bloco.prefixarCampos ? prefixo + campo.nome : campo.nome;
            // Every cell right of x 0 gets a divider, including a first cell at the title column's
            // edge, where it separates the title column from the cells.
            if (celula.x > 0)
                campo.divisor = &adicionarLinhaVertical(banda, base + "Divisor", celula.x,
                                                        topoLinha, alturaLinha);
            // Captions and values are created with empty bounds; posicionarCampo places them once
            // all pointers are set.
            campo.legenda = &adicionarTexto(banda, base + "Legenda", std::string(celula.legenda), 0,
                                            0, 0, 0, ClasseCampo::Legenda, 6);
            if (!celula.campo.empty()) {
                Label &valor = adicionarTexto(banda, base, "", 0, 0, 0, 0, celula.classe, 8, false,
                                              celula.alinhamento);
                valor.valign = VAlign::Bottom;
                campo.valor = &valor;
            }
            posicionarCampo(campo, bloco, topoLinha, alturaLinha);
            grade.campos.push_back(std::move(campo));
        }
    }
    return grade;
}

report::Label &adicionarTexto(report::Band &banda, std::string nome, std::string texto, double x,
                              double y, double largura, double altura, ClasseCampo classe,
                              double tamanho, bool negrito, report::HAlign alinhamento) {
    Label &label = banda.add<Label>(std::move(nome));
    label.setBounds(x, y, largura, altura);
    label.text = std::move(texto);
    label.font.size = tamanho;
    label.font.bold = negrito;
    label.align = alinhamento;
    label.tag = tagDe(classe);
    return label;
}

// Example: "DESTINATÁRIO\r\n/ REMETENTE" in a 32-wide column gives two labels 15 wide, at x 1 and
// 16, named nome and nome + "2".
std::vector<report::Label *> adicionarTituloRotacionado(report::Band &banda,
                                                        const std::string &nome,
                                                        std::string_view titulo, double coluna,
                                                        double topo, double altura) {
    // One label per line of the title, side by side across the column: the
    // first line at the left, as rotated text reads from the bottom up.
    std::vector<std::string> linhas;
    std::size_t inicio = 0;
    // The loop runs while inicio is at most the size, so a title ending in a newline yields a
    // trailing empty line and an empty title yields one empty label.
    while (inicio <= titulo.size()) {
        const std::size_t fim = titulo.find('\n', inicio);
        std::string linha(
            titulo.substr(inicio, fim == std::string_view::npos ? fim : fim - inicio));
        // Dropping a trailing carriage return makes CR LF and bare LF line ends give the same
        // text.
        if (!linha.empty() && linha.back() == '\r')
            linha.pop_back();
        linhas.push_back(std::move(linha));
        if (fim == std::string_view::npos)
            break;
        inicio = fim + 1;
    }
    const double largura = (coluna - 2) / static_cast<double>(linhas.size());
    std::vector<report::Label *> rotulos;
    for (std::size_t i = 0; i < linhas.size(); ++i) {
        Label &l =
            adicionarTexto(banda, i == 0 ? nome : nome + std::to_string(i + 1),
                           std::move(linhas[i]), 1 + largura * static_cast<double>(i), topo,
                           largura, altura, ClasseCampo::TituloBloco, 6, true, HAlign::Center);
        l.rotation = 90;
        l.valign = VAlign::Center;
        rotulos.push_back(&l);
    }
    return rotulos;
}

report::Shape &adicionarLinhaVertical(report::Band &banda, std::string nome, double x, double y,
                                      double altura) {
    Shape &linha = banda.add<Shape>(std::move(nome));
    linha.shape = ShapeKind::VerticalLine;
    linha.setBounds(x, y, 0, altura);
    return linha;
}

report::Shape &adicionarLinhaHorizontal(report::Band &banda, std::string nome, double x, double y,
                                        double largura) {
    Shape &linha = banda.add<Shape>(std::move(nome));
    linha.shape = ShapeKind::HorizontalLine;
    linha.setBounds(x, y, largura, 0);
    return linha;
}

report::Shape &adicionarMoldura(report::Band &banda, std::string nome, double x, double y,
                                double largura, double altura) {
    Shape &moldura = banda.add<Shape>(std::move(nome));
    moldura.shape = ShapeKind::Rectangle;
    moldura.setBounds(x, y, largura, altura);
    return moldura;
}

} // namespace orvo
