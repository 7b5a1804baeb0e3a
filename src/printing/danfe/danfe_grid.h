#pragma once
// The block grid of the A4 DANFE templates, written once as data: a block is
// a title over a frame of field rows; each row holds cells given by their
// left edge, each cell a caption and a named value field. montarBloco turns
// such a table into labels, frame and divider lines on a band and hands back
// the handles of what it placed, so that a template binds its data without
// looking elements up by name while the report runs.
//
// Every text a block places carries its ClasseCampo in the element's tag: the
// font rules of the templates (family, size, bold, the PDF narrowing of value
// fields) are applied by that class.

#include "platform/report/band.h"

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvo {

// What a text of a DANFE template is, for the font rules.
enum class ClasseCampo {
    Nenhuma = 0,
    Valor,           // data fields of the header blocks, the key, billing and tax values
    Consulta,        // the consultation texts of the key box
    DadosAdicionais, // additional data, reserved box, continuation, stub memos
    RazaoSocial,     // the emitter's name
    Canhoto,         // the receipt-stub sentence
    Legenda,         // field captions
    TituloBloco,     // block titles
    Item,            // texts of an item row
    Outro            // DANFE title texts, number, series, page, status marks
};

inline int tagDe(ClasseCampo classe) {
    return static_cast<int>(classe);
}
inline ClasseCampo classeDe(const report::Element &elemento) {
    return static_cast<ClasseCampo>(elemento.tag);
}

// One cell of a row: its left edge, the caption printed at its top and the
// name of the value field at its bottom ("" for a cell without value).
struct CelulaGrade {
    double x = 0;
    std::string_view legenda;
    std::string_view campo;
    report::HAlign alinhamento = report::HAlign::Left;
    ClasseCampo classe = ClasseCampo::Valor;
};

using LinhaGrade = std::vector<CelulaGrade>;

// A block: title above the frame and its rows, top to bottom.
struct BlocoGrade {
    // Prefix of the names of the title, frame and row lines; with
    // `prefixarCampos` also of the fields (blocks whose tables share field
    // names).
    std::string_view nome;
    std::string_view titulo;
    std::vector<LinhaGrade> linhas;
    // Frame height beyond rows x row height.
    double sobraMoldura = 1;
    // Caption and value offsets from the cell's left edge; a value is
    // `reducaoValor` narrower than its cell.
    double recuoLegenda = 2;
    double recuoValor = 2;
    double reducaoValor = 4;
    bool prefixarCampos = false;
    double larguraMoldura = 740;
    // Width of a title column at the frame's left holding the title rotated
    // (the cells then start right of it); 0: the title stands above the frame.
    double colunaTitulo = 0;
};

// Fixed measures of the grid.
struct MedidasGrade {
    static constexpr double larguraBanda = 742;
    static constexpr double larguraMoldura = 740;
    static constexpr double alturaTitulo = 11;
    static constexpr double alturaLegenda = 9;
    static constexpr double alturaValor = 12;
};

// A field as placed: its caption, its value label, the divider on its left
// (none for the first cell of a row) and its cell.
struct CampoGrade {
    std::string nome;
    report::Label *legenda = nullptr;
    report::Label *valor = nullptr;
    report::Shape *divisor = nullptr;
    int linha = 0;
    double x = 0;
    double largura = 0;
};

// What montarBloco placed on the band.
class GradeBloco {
public:
    report::Label *titulo = nullptr;
    // A rotated title: one label per line (titulo is the first).
    std::vector<report::Label *> titulos;
    report::Shape *moldura = nullptr;
    std::vector<report::Shape *> linhas; // horizontal line above row 2, 3, ...
    std::vector<CampoGrade> campos;
    double topo = 0;        // the frame's top
    double alturaLinha = 0; // the row height the block was built with

    // The field of that name; raises std::out_of_range for a name the table
    // does not hold (a template fault, never a data fault).
    CampoGrade &campo(std::string_view nome);
    report::Label &valor(std::string_view nome) { return *campo(nome).valor; }
    report::Label &legenda(std::string_view nome) { return *campo(nome).legenda; }
    // Bottom of the frame.
    double base() const { return moldura->bottom(); }

    // Moves a row's dividers to new left edges (one per cell after the
    // first, in order) and lays its captions and values out again.
    void moverDivisores(int linha, const std::vector<double> &xs);
    // Lays the rows out again at `alturaLinha` units each: frame, row lines,
    // dividers and the tops of captions and values (their left edges and
    // widths stay).
    void redimensionar(double alturaLinha);
    // Shows or hides a field with its caption and divider.
    void mostrar(std::string_view nome, bool visivel);
    // Fills the fields `nomes` of row `linha` with `textos[0]` and adds a
    // line for each further entry: a copy of each field's value label one
    // value height lower per line, named after the field + "_" + the line
    // number. The frame and the row's dividers grow with the lines. No
    // entries: the fields are left empty.
    void preencherLinhas(report::Band &banda, int linha, std::span<const char *const> nomes,
                         const std::vector<std::vector<std::string>> &textos);

    const BlocoGrade *tabela = nullptr;
};

// Places `bloco` on `banda`: the title at `topo`, the frame below it, one row
// every `alturaLinha` units. Captions sit one unit below their row's top
// line, values end on its bottom line.
GradeBloco montarBloco(report::Band &banda, const BlocoGrade &bloco, double topo,
                       double alturaLinha);

// A plain text of a template (caption, title, mark) with its class.
report::Label &adicionarTexto(report::Band &banda, std::string nome, std::string texto, double x,
                              double y, double largura, double altura, ClasseCampo classe,
                              double tamanho = 6, bool negrito = false,
                              report::HAlign alinhamento = report::HAlign::Left);
// A title rotated in a column `coluna` wide at the band's left, stretched
// along `altura`: each line of `titulo` (lines end in CR LF) is a label of
// its own, the lines side by side, the first named `nome`, the next ones
// `nome` + "2", "3", ...
std::vector<report::Label *> adicionarTituloRotacionado(report::Band &banda,
                                                        const std::string &nome,
                                                        std::string_view titulo, double coluna,
                                                        double topo, double altura);
// A vertical or horizontal line, or a rectangle outline.
report::Shape &adicionarLinhaVertical(report::Band &banda, std::string nome, double x, double y,
                                      double altura);
report::Shape &adicionarLinhaHorizontal(report::Band &banda, std::string nome, double x, double y,
                                        double largura);
report::Shape &adicionarMoldura(report::Band &banda, std::string nome, double x, double y,
                                double largura, double altura);

} // namespace orvo
