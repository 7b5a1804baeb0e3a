/*
 * Checks the static helpers of TDFeReportFortes that prepare a report before it is rendered. They
 * cover printer, copies and duplex, margins, the PDF writer's target file and folder, loading and
 * placing the logo, and fitting text into a width. Each helper takes plain report objects, a
 * TOrvoDFeReport configuration and, for the text helpers, a measuring function. So each test
 * builds those objects, calls one helper and reads back the fields it changed. A recording printer
 * port, a self-removing temporary folder and a fixed-width text measure make the expected values
 * easy to work out by hand.
 */
#include "printing/base/dfe_report_fortes.h"

#include "platform/exceptions.h"
#include "platform/util/encoding.h"
#include "platform/util/files.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <regex>
#include <string>
#include <vector>

namespace orvo {
namespace {

// Printer port that keeps all its state in public fields: each selectPrinter call is appended to
// selecionadas and becomes the current name, and print accepts anything, so a test can read back
// exactly what AjustarReport changed.
class ImpressoraFalsa : public report::PrinterPort {
public:
    std::string nome = "Padrao";
    std::vector<std::string> selecionadas;
    bool temDuplex = true;
    bool duplexLigado = true;
    int copias = 1;

    std::string printerName() const override { return nome; }
    bool selectPrinter(const std::string &n) override {
        selecionadas.push_back(n);
        nome = n;
        return true;
    }
    bool supportsDuplex() const override { return temDuplex; }
    bool duplex() const override { return duplexLigado; }
    void setDuplex(bool on) override { duplexLigado = on; }
    int copies() const override { return copias; }
    void setCopies(int c) override { copias = c; }
    bool print(const report::DisplayList &, bool) override { return true; }
};

// Creates a folder under the system temp directory, named from two random numbers, and removes it
// with all its contents when the test ends; the error_code overload keeps a failed removal from
// throwing out of the destructor.
class PastaTemporaria {
public:
    PastaTemporaria() {
        std::random_device rd;
        caminho = std::filesystem::temp_directory_path() /
                  ("orvo-adapter-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(caminho);
    }
    ~PastaTemporaria() {
        std::error_code ec;
        std::filesystem::remove_all(caminho, ec);
    }
    std::filesystem::path caminho;
};

// Every character 10 units wide; blanks as wide as `larguraBranco`.
TDFeReportFortes::MedidaTexto monoespacada(double larguraBranco = 10) {
    // The sum is for size 10 and scales linearly with fonte.size / 10, so seven characters measure
    // 70 at size 10 and 56 at size 8; code points are counted, not bytes, so an accented letter
    // counts once.
    return [larguraBranco](const report::FontStyle &fonte, std::string_view texto) {
        double largura = 0;
        for (const std::string &c : utf8CodePoints(texto))
            largura += c == " " ? larguraBranco : 10;
        return largura * fonte.size / 10;
    };
}

TEST(TDFeReportFortes, ReportTakesPrinterCopiesAndDialogOnlyWithCopies) {
    struct Caso {
        const char *nome;
        int copias;
        const char *impressora;
        std::vector<std::string> selecionadas;
        bool duplex;
        int copiasFinais;
    } casos[] = {
        {"zero copies leave the printer", 0, "Fiscal", {}, true, 1},
        {"two copies on the named printer", 2, "Fiscal", {"Fiscal"}, false, 2},
        {"the current printer is not selected again", 3, "Padrao", {}, false, 3},
        {"no printer name keeps the current one", 1, "", {}, false, 1},
    };
    // The table shows that zero copies touch nothing (no selection, duplex still on, copies still
    // 1), while every positive count switches duplex off, sets the copies and selects the named
    // printer only when it is not empty and differs from the current one, "Padrao".
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        TOrvoDFeReport config;
        config.SetNumCopias(c.copias);
        config.Impressora = c.impressora;
        ImpressoraFalsa impressora;
        report::Report relatorio;
        TDFeReportFortes::AjustarReport(relatorio, impressora, config);
        EXPECT_EQ(impressora.selecionadas, c.selecionadas);
        EXPECT_EQ(impressora.duplexLigado, c.duplex);
        EXPECT_EQ(impressora.copias, c.copiasFinais);
    }
}

TEST(TDFeReportFortes, ReportProgressAndDialogFollowTheSettings) {
    TOrvoDFeReport config;
    ImpressoraFalsa impressora;
    report::Report relatorio;
    config.MostraSetup = true;
    config.MostraStatus = false;
    // MostraSetup alone does not open the dialog while the preview is on, MostraPreview being left
    // at its initial value here; MostraStatus false switches the progress display off.
    TDFeReportFortes::AjustarReport(relatorio, impressora, config);
    EXPECT_FALSE(relatorio.showPrintDialog); // the preview comes first
    EXPECT_FALSE(relatorio.showProgress);
    config.MostraPreview = false;
    TDFeReportFortes::AjustarReport(relatorio, impressora, config);
    // Once the preview is off, MostraSetup does ask for the print dialog.
    EXPECT_TRUE(relatorio.showPrintDialog);

    config.MargemSuperior = 11;
    // Only the top margin is configured; the expected bottom, left and right values, 8, 6 and 5.1
    // mm, are those a fresh configuration carries.
    TDFeReportFortes::AjustarMargem(relatorio, config);
    EXPECT_EQ(relatorio.page.marginTopMm, 11);
    EXPECT_EQ(relatorio.page.marginBottomMm, 8);
    EXPECT_EQ(relatorio.page.marginLeftMm, 6);
    EXPECT_EQ(relatorio.page.marginRightMm, 5.1);
}

TEST(TDFeReportFortes, PdfFileNameFolderAndErrors) {
    PastaTemporaria pasta;
    TOrvoDFeReport config;
    config.PastaPrograma = pasta.caminho.string();
    config.MostraStatus = false;
    report::PdfWriter filtro;
    filtro.showProgress = true;

    // The blank-padded name is trimmed and, having no folder of its own, is put in PastaPrograma;
    // MostraStatus false also switches off the writer's progress display.
    TDFeReportFortes::AjustarFiltroPDF(filtro, config, " nota.pdf ");
    EXPECT_EQ(filtro.fileName, pasta.caminho / "nota.pdf");
    EXPECT_FALSE(filtro.showProgress);

    const auto aninhada = pasta.caminho / "a" / "b";
    // Missing parent folders, here both a and b, are created, and the name keeps its own folder
    // instead of PastaPrograma.
    TDFeReportFortes::AjustarFiltroPDF(filtro, config, (aninhada / "x.pdf").string());
    EXPECT_TRUE(std::filesystem::is_directory(aninhada));
    EXPECT_EQ(filtro.fileName, aninhada / "x.pdf");

    // Returns the text of the EOrvoException thrown, or a marker when the call returns normally,
    // so a missing exception fails the comparison.
    auto mensagem = [&](const std::string &nome) {
        try {
            TDFeReportFortes::AjustarFiltroPDF(filtro, config, nome);
        } catch (const EOrvoException &e) {
            return std::string(e.what());
        }
        return std::string("nada lançado");
    };
    EXPECT_EQ(mensagem("   "), "Erro ao gerar PDF. Arquivo não informado");
    // A regular file sits where the folder arquivo must be, so creating arquivo/sub fails and the
    // message names that folder.
    writeFile(pasta.caminho / "arquivo", "x");
    const auto impossivel = pasta.caminho / "arquivo" / "sub";
    EXPECT_EQ(mensagem((impossivel / "n.pdf").string()),
              "Erro ao gerar PDF. Diretório: " + impossivel.string() + " não pode ser criado");
}

TEST(TDFeReportFortes, LogoFromFileFromBytesOrNothing) {
    PastaTemporaria pasta;
    QImage png(4, 3, QImage::Format_RGB32);
    png.fill(Qt::red);
    const auto arquivo = pasta.caminho / "logo.png";
    ASSERT_TRUE(png.save(QString::fromStdString(arquivo.string()), "PNG"));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    png.save(&buffer, "PNG");

    // CarregarLogo takes either a file path or the image bytes themselves in the same string; the
    // 4 by 3 PNG was written both ways so width and height can be checked after each kind of load.
    report::Image imagem("logo");
    EXPECT_TRUE(TDFeReportFortes::CarregarLogo(imagem, arquivo.string()));
    EXPECT_EQ(imagem.picture.width(), 4);

    EXPECT_TRUE(
        TDFeReportFortes::CarregarLogo(imagem, std::string(bytes.constData(), bytes.size())));
    EXPECT_EQ(imagem.picture.height(), 3);

    // A path that does not exist returns false and also clears the picture loaded before, so no
    // old logo is left behind.
    EXPECT_FALSE(TDFeReportFortes::CarregarLogo(imagem, (pasta.caminho / "falta.png").string()));
    EXPECT_TRUE(imagem.empty());
    ASSERT_TRUE(TDFeReportFortes::CarregarLogo(imagem, arquivo.string()));
    // The image was loaded again just before, so this shows a blank argument clears it too.
    EXPECT_FALSE(TDFeReportFortes::CarregarLogo(imagem, "  "));
    EXPECT_TRUE(imagem.empty());
}

TEST(TDFeReportFortes, FontShrinksUntilTheTextFits) {
    report::Memo memo("m");
    memo.width = 100;
    memo.font.size = 10;
    memo.text = "1234567";
    // With width 100 and this measure, a text fits at size s when 10 × characters × s / 10 ≤ 100.
    TDFeReportFortes::DiminuirFonteSeNecessario(memo, 6, monoespacada());
    EXPECT_EQ(memo.font.size, 10); // 70 units already fit

    memo.text = "curta\r\n123456789012";
    // Lines split at "\r\n" are measured separately, so only the 12-character one matters: 120 at
    // size 10, 108 at 9, 96 at 8, the first size that fits.
    TDFeReportFortes::DiminuirFonteSeNecessario(memo, 6, monoespacada());
    EXPECT_EQ(memo.font.size, 8); // the widest line: 120 units at 10 points

    memo.font.size = 10;
    memo.text = std::string(40, 'x');
    TDFeReportFortes::DiminuirFonteSeNecessario(memo, 0, monoespacada());
    // Forty characters measure 400 at size 10; size 2 is the first that fits, 80 units, while size
    // 3 would give 120.
    EXPECT_EQ(memo.font.size, 2);

    memo.font.size = 10;
    int chamadas = 0;
    // The measure throws on its third call and the test catches nothing, so the exception must
    // stay inside DiminuirFonteSeNecessario; the font is left at 8, neither restored to 10 nor
    // shrunk further.
    TDFeReportFortes::DiminuirFonteSeNecessario(
        memo, 1, [&](const report::FontStyle &, std::string_view) -> double {
            if (++chamadas == 3)
                throw std::runtime_error("sem fonte");
            return 1000;
        });
    EXPECT_EQ(memo.font.size, 8);
}

TEST(TDFeReportFortes, SpreadTextToAWidth) {
    // EspalharTexto pads to a count of characters: with no '|' the blanks follow the text, with
    // '|' separators the blanks are shared between the gaps.
    EXPECT_EQ(TDFeReportFortes::EspalharTexto("abc", 6), "abc   ");
    EXPECT_EQ(TDFeReportFortes::EspalharTexto("a|b|c", 9), "a   b   c");
    // Five blanks for two gaps: the later gap takes the extra one, giving 2 then 3.
    EXPECT_EQ(TDFeReportFortes::EspalharTexto("a|b|c", 8), "a  b   c");
    // A leading '|' makes an empty first piece, so all four blanks come before Total.
    EXPECT_EQ(TDFeReportFortes::EspalharTexto("|Total", 9), "    Total");

    const std::string titulos = "#|Cód|Descrição|Qtd|Un|Vl Unit.|Vl Total";
    report::FontStyle fonte;
    fonte.size = 10;
    // Seven titles of 34 code points in all; at 10 units a character, 505 units hold 50
    // characters, leaving 16 blanks for 6 gaps, which the checks below force to be 2, 2, 3, 3, 3,
    // 3.
    const std::string linha =
        TDFeReportFortes::EspacejarTextoGrafico(titulos, 505, fonte, monoespacada());
    EXPECT_EQ(utf8Length(linha), 50u);
    // Runs between the columns: the blank inside "Vl Unit." and "Vl Total"
    // is a single one, the gaps are longer.
    std::vector<std::size_t> vaos;
    // Only runs of two or more blanks count as gaps, so the single blanks inside "Vl Unit." and
    // "Vl Total" are not matched.
    const std::regex gap(" {2,}");
    for (auto it = std::sregex_iterator(linha.begin(), linha.end(), gap);
         it != std::sregex_iterator(); ++it)
        vaos.push_back(it->length());
    ASSERT_EQ(vaos.size(), 6u) << linha;
    const auto [menor, maior] = std::minmax_element(vaos.begin(), vaos.end());
    EXPECT_LE(*maior - *menor, 1u);
    EXPECT_TRUE(std::is_sorted(vaos.begin(), vaos.end())) << linha;
    EXPECT_TRUE(linha.starts_with("#")) << linha;
    EXPECT_TRUE(linha.ends_with("Vl Total")) << linha;

    // A blank without width cannot keep the spreading going.
    const std::string semLargura =
        TDFeReportFortes::EspacejarTextoGrafico("a|b", 500, fonte, monoespacada(0));
    EXPECT_TRUE(semLargura.starts_with("a ")) << semLargura.size();
}

TEST(TDFeReportFortes, LogoPlacementOnlyWhenConfigured) {
    report::Image imagem("logo");
    imagem.setBounds(1, 2, 3, 4);
    TExpandeLogoMarcaConfig config;
    // With a default-constructed config the bounds set above are kept and the image is stretched,
    // not scaled.
    TDFeReportFortes::AjustarLogo(imagem, config);
    EXPECT_TRUE(imagem.stretch);
    EXPECT_FALSE(imagem.scaled);
    EXPECT_EQ(imagem.left, 1);
    EXPECT_EQ(imagem.height, 4);

    config.Topo = 7;
    config.Dimensionar = true;
    config.Esticar = false;
    // A top offset with Dimensionar on and Esticar off moves the image to that top, zeroes left,
    // width and height, and scales instead of stretching.
    TDFeReportFortes::AjustarLogo(imagem, config);
    EXPECT_TRUE(imagem.scaled);
    EXPECT_FALSE(imagem.stretch);
    EXPECT_EQ(imagem.top, 7);
    EXPECT_EQ(imagem.left, 0);
    EXPECT_EQ(imagem.width, 0);
    EXPECT_EQ(imagem.height, 0);
}

} // namespace
} // namespace orvo
