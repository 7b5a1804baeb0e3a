/*
 * Tests that prepared reports come out as PDFs whose text, page sizes, document information and
 * barcodes read back as written, and that printed text is as wide as textWidth measures it. Most
 * tests build a Report from bands holding labels or barcodes, then prepare it into a display list.
 * They write the PDF to a file under the fixture's temporary folder, or to a stream, and read it
 * back with the pdf_tools_support helpers. Other tests call encodeBarcode directly, or check that
 * each failing write path throws.
 */
#include "platform/exceptions.h"
#include "platform/report/pdf_tools_support.h"
#include "platform/report/pdf_writer.h"
#include "platform/report/report.h"
#include "platform/report/text_metrics.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <memory>

using namespace orvo::report;
using namespace orvo::testing;

namespace {

// Places a label 600 units wide and 16 high at the band's left edge and the given top, in 10-point
// type. Callers change its font or bounds through the returned reference.
Label &addLabel(Band &band, const std::string &name, const std::string &text, double top) {
    Label &label = band.add<Label>(name);
    label.setBounds(0, top, 600, 16);
    label.font.size = 10;
    label.text = text;
    return label;
}

Barcode &addBarcode(Band &band, const std::string &name, BarcodeType type, const std::string &text,
                    const QRectF &box) {
    Barcode &barcode = band.add<Barcode>(name);
    barcode.type = type;
    barcode.text = text;
    barcode.setBounds(box.left(), box.top(), box.width(), box.height());
    return barcode;
}

// Linear search that returns the first item with a matching name. A missing name throws
// std::runtime_error, which fails the calling test rather than leaving it a reference to nothing.
const Item &itemNamed(const Page &page, const std::string &name) {
    for (const Item &item : page.items)
        if (item.name == name)
            return item;
    throw std::runtime_error("no item " + name);
}

// Each test gets a fresh QTemporaryDir, deleted with the fixture, so files written by one test
// never meet another's.
class ReportPdf : public ::testing::Test {
protected:
    // Joins a bare file name onto this test's temporary folder.
    std::string path(const std::string &name) const {
        return folder_.filePath(QString::fromStdString(name)).toStdString();
    }
    QTemporaryDir folder_;
};

} // namespace

TEST_F(ReportPdf, KeepsTextsAndDocumentInformation) {
    Report report;
    report.page = PageSetup::a4();
    report.page.marginLeftMm = report.page.marginTopMm = 10;
    Band &title = report.addBand(BandKind::Title, "T", 40);
    addLabel(title, "titulo", "DOCUMENTO AUXILIAR DA NOTA FISCAL ELETRÔNICA", 0);
    addLabel(title, "dest", "Destinatário: José da Conceição", 20);
    Band &summary = report.addBand(BandKind::Summary, "S", 20);
    // Forces the summary onto a page of its own, which is why the document must report two pages,
    // both A4.
    summary.newPageBefore = true;
    addLabel(summary, "fim", "VALOR TOTAL R$ 1.234,50", 0);

    const PdfInfo info{"DANFE - Nota fiscal nº 000.000.123", "OrvoNFe",
                       "Número:000.000.123; Data de emissão: 15/03/2024; Destinatário: José"};
    const std::string file = path("nota.pdf");
    writePdfFile(report.prepare(), file, info);

    const std::string text = pdfText(file);
    EXPECT_NE(text.find("DOCUMENTO AUXILIAR DA NOTA FISCAL ELETRÔNICA"), std::string::npos) << text;
    EXPECT_NE(text.find("Destinatário: José da Conceição"), std::string::npos) << text;
    EXPECT_NE(text.find("VALOR TOTAL R$ 1.234,50"), std::string::npos) << text;

    const std::string meta = pdfInfo(file);
    EXPECT_EQ(pdfInfoField(meta, "Title"), info.title);
    EXPECT_EQ(pdfInfoField(meta, "Keywords"), info.keywords);
    EXPECT_EQ(pdfInfoField(meta, "Creator"), info.creator);
    EXPECT_EQ(pdfInfoField(meta, "Pages"), "2");
    // 595.276 x 841.89 points is 210 x 297 mm at 72 points per inch.
    EXPECT_EQ(pdfInfoField(meta, "Page    1 size"), "595.276 x 841.89 pts (A4)");
    EXPECT_EQ(pdfInfoField(meta, "Page    2 size"), "595.276 x 841.89 pts (A4)");
}

TEST_F(ReportPdf, EveryPageKeepsItsPaper) {
    // A chained job: A4 portrait, A4 landscape, an 80 mm roll and a 110 x 160
    // label, each one page.
    struct Paper {
        PageSetup setup;
        const char *expected;
    };
    // Sizes are in millimetres: 80 mm is 80 / 25.4 * 72 = 226.772 points, and 400 mm gives
    // 1133.86.
    const Paper papers[] = {
        {PageSetup::a4(), "595.276 x 841.89 pts (A4)"},
        {PageSetup::a4(Orientation::Landscape), "841.89 x 595.276 pts (A4)"},
        {PageSetup::custom(80, 400), "226.772 x 1133.86 pts"},
        {PageSetup::custom(110, 160), "311.811 x 453.543 pts"},
    };
    // Owning the reports here keeps each one alive past its loop iteration, until job.prepare
    // below has run.
    std::vector<std::unique_ptr<Report>> reports;
    ReportJob job("papeis");
    for (const Paper &paper : papers) {
        auto report = std::make_unique<Report>();
        report->page = paper.setup;
        addLabel(report->addBand(BandKind::Title, "T", 20), "t", "pagina", 0);
        job.add(*report);
        reports.push_back(std::move(report));
    }
    const std::string file = path("papeis.pdf");
    writePdfFile(job.prepare(), file, {"papeis", "OrvoNFe", ""});
    const std::string meta = pdfInfo(file);
    // Page n of the job's output must carry the paper of the nth report added, in order.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(pdfInfoField(meta, "Page    " + std::to_string(i + 1) + " size"),
                  papers[i].expected);
}

TEST_F(ReportPdf, BarcodesReadBackExactly) {
    const std::string key = "35240311222333000181550010000012341123456780";
    const std::string contingency = "352403112223330001815500100000123411";
    std::string accents;
    // Repeats the phrase until it reaches at least 400 QString characters, then trims to exactly
    // 400. Each accented letter counts as one character here, not as its UTF-8 bytes.
    while (QString::fromStdString(accents).size() < 400)
        accents += "Ação útil à São João; ";
    accents = QString::fromStdString(accents).left(400).toStdString();
    ASSERT_EQ(QString::fromStdString(accents).size(), 400);

    Report report;
    report.page = PageSetup::a4();
    Band &band = report.addBand(BandKind::Title, "T", 600);
    addBarcode(band, "chave", BarcodeType::Code128, key, {40, 20, 132, 40});
    addBarcode(band, "contingencia", BarcodeType::Code128, contingency, {40, 100, 132, 40});
    // The three prefix bytes are the UTF-8 byte-order mark, placed ahead of the 400 characters.
    addBarcode(band, "qr", BarcodeType::QrCode, "\xEF\xBB\xBF" + accents, {40, 180, 300, 300});
    const DisplayList list = report.prepare();
    const Page &page = list.pages.at(0);

    // Code 128 in subset C throughout: start, one symbol per digit pair,
    // check symbol (11 modules each) and stop (13).
    EXPECT_EQ(itemNamed(page, "chave").modulesWide, 277);
    // The 44 key digits make 22 pairs: 11 + 22 * 11 + 11 + 13 = 277. The 36 contingency digits
    // make 18 pairs: 11 + 198 + 11 + 13 = 233.
    EXPECT_EQ(itemNamed(page, "contingencia").modulesWide, 233);
    // Each module is narrower than one layout unit, so the read-back below exercises bars thinner
    // than a unit.
    EXPECT_LT(itemNamed(page, "chave").rect.width() / 277, 1.0);

    const std::string file = path("barras.pdf");
    writePdfFile(list, file, {"barras", "OrvoNFe", ""});
    // Enlarges each symbol's box by 12 units left and right and 8 above and below, so the crop
    // given to the barcode reader includes blank margin around the symbol.
    const auto margin = [](const Item &item) { return item.rect.adjusted(-12, -8, 12, 8); };
    EXPECT_EQ(readBarcodes(file, 1, margin(itemNamed(page, "chave"))),
              std::vector<std::string>{key});
    EXPECT_EQ(readBarcodes(file, 1, margin(itemNamed(page, "contingencia"))),
              std::vector<std::string>{contingency});
    EXPECT_EQ(readBarcodes(file, 1, margin(itemNamed(page, "qr"))),
              std::vector<std::string>{accents}); // no byte-order mark
}

TEST_F(ReportPdf, QrCodeKeepsAQuietZoneOfOneModule) {
    const BarcodeMatrix matrix = encodeBarcode(BarcodeType::QrCode, "https://nfce.exemplo/qr?p=1");
    ASSERT_GE(matrix.width, 23); // version 1 (21) plus the quiet zone
    // One index walks both rows and columns, which relies on the QR matrix being square.
    for (int i = 0; i < matrix.width; ++i) {
        EXPECT_FALSE(matrix.at(i, 0));
        EXPECT_FALSE(matrix.at(i, matrix.height - 1));
        EXPECT_FALSE(matrix.at(0, i));
        EXPECT_FALSE(matrix.at(matrix.width - 1, i));
    }
    // The finder patterns start right inside it.
    EXPECT_TRUE(matrix.at(1, 1));
    EXPECT_TRUE(matrix.at(matrix.width - 2, 1));
    EXPECT_TRUE(matrix.at(1, matrix.height - 2));
}

TEST_F(ReportPdf, Code128RejectsWhatItCannotCarry) {
    // 200 digits would need 100 subset C symbols. The encoder must throw rather than return a
    // symbol that long.
    EXPECT_THROW(encodeBarcode(BarcodeType::Code128, std::string(200, '1')), orvo::EOrvoException);
}

TEST_F(ReportPdf, StreamGetsTheSameDocument) {
    Report report;
    report.page = PageSetup::custom(80, 400);
    report.page.unlimitedHeight = true;
    addLabel(report.addBand(BandKind::Title, "T", 20), "t", "NFC-e nº 000000123", 0);
    // The buffer already holds the 7 bytes of "prefixo" and is opened for appending. The check
    // below therefore proves that the writer adds after existing content instead of rewinding.
    QByteArray bytes("prefixo");
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly | QIODevice::Append);
    writePdf(report.prepare(), buffer, {"cupom", "OrvoNFe", "Número:123"});
    ASSERT_TRUE(bytes.startsWith("prefixo%PDF-"));
    const std::string file = path("cupom.pdf");
    // Drops the 7 prefix bytes, so pdfinfo and pdftotext see only the PDF.
    std::ofstream(file, std::ios::binary).write(bytes.constData() + 7, bytes.size() - 7);
    const std::string meta = pdfInfo(file);
    EXPECT_EQ(pdfInfoField(meta, "Title"), "cupom");
    EXPECT_EQ(pdfInfoField(meta, "Keywords"), "Número:123");
    // With unlimited height only the width is compared; 226.772 points is the 80 mm roll.
    EXPECT_EQ(pdfInfoField(meta, "Page    1 size").substr(0, 10), "226.772 x ") << meta;
    EXPECT_NE(pdfText(file).find("NFC-e nº 000000123"), std::string::npos);
}

TEST_F(ReportPdf, FailedWriteLeavesNothingBehind) {
    Report report;
    addLabel(report.addBand(BandKind::Title, "T", 20), "t", "x", 0);
    const std::string plain = path("arquivo");
    // A regular file standing where a folder is needed makes the target path impossible to create.
    std::ofstream(plain) << "x";
    EXPECT_THROW(writePdfFile(report.prepare(), plain + "/nota.pdf", {}), orvo::Exception);
    // The failed write must leave the blocking file in place, still a regular file.
    EXPECT_TRUE(std::filesystem::is_regular_file(plain));
    EXPECT_THROW(completePdf("não é um PDF", "x", {}), orvo::EOrvoException);
    EXPECT_THROW(renderPdf(DisplayList{}, {}), orvo::EOrvoException);
    // A writer whose file name was never set must refuse to write.
    PdfWriter unnamed;
    EXPECT_THROW(unnamed.write(report.prepare()), orvo::EOrvoException);
}

TEST_F(ReportPdf, WriterSetUpAheadWritesWhereItWasTold) {
    Report report;
    addLabel(report.addBand(BandKind::Title, "T", 20), "t", "evento", 0);
    // fileName and info are set as fields before write, and the file must appear at fileName
    // carrying that info.
    PdfWriter writer;
    writer.fileName = path("evento.pdf");
    writer.info = {"Evento - Nota fiscal nº 1", "OrvoNFe", "Número:1"};
    writer.write(report.prepare());
    const std::string meta = pdfInfo(writer.fileName.string());
    EXPECT_EQ(pdfInfoField(meta, "Title"), "Evento - Nota fiscal nº 1");
    EXPECT_EQ(pdfInfoField(meta, "Keywords"), "Número:1");
}

// A text printed in a PDF is as wide as the engine measures it, in every
// family and size the templates use: a caption measured to fit its cell fits
// it on paper. Each text stands alone on its line, so that pdftotext gives
// its words' boxes; the line runs from the first word's left to the last
// word's right.
TEST_F(ReportPdf, PrintedTextAsWideAsMeasured) {
    struct Case {
        const char *family;
        double size;
        bool bold;
    };
    const std::string text = "VALOR APROX. DOS TRIBUTOS BASE DE CÁLCULO DO ICMS";
    const std::vector<Case> cases{{"Times New Roman", 6, false},
                                  {"Times New Roman", 8, true},
                                  {"Times New Roman", 5.5, false},
                                  {"Arial", 4, false},
                                  {"Arial", 7, true},
                                  {"Arial", 14, true},
                                  {"Courier New", 6, false}};
    Report report;
    report.page = PageSetup::a4();
    report.page.marginLeftMm = report.page.marginTopMm = 0;
    // Rows sit 40 layout units apart, one per case, and each label is 30 units high.
    Band &band = report.addBand(BandKind::Title, "T", 40 * static_cast<double>(cases.size()));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        Label &label = addLabel(band, "l" + std::to_string(i), text, 40 * static_cast<double>(i));
        label.font.family = cases[i].family;
        label.font.size = cases[i].size;
        label.font.bold = cases[i].bold;
        label.setBounds(10, 40 * static_cast<double>(i), 700, 30);
    }
    const std::string file = path("medida.pdf");
    writePdfFile(report.prepare(), file, PdfInfo{});

    const std::vector<PdfWord> words = pdfWords(file);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(std::string(cases[i].family) + " " + std::to_string(cases[i].size));
        // Layout units become points at 0.75 each. Row 3 starts at 120 units, which is 90 points,
        // so words whose tops fall in [89, 110) belong to it. Rows are 30 points apart, so the
        // window never reaches the next row.
        const double top = 40 * static_cast<double>(i) * 0.75; // points
        // Sentinels that any matching word narrows. If no word matches, left stays above right and
        // the assertion below fails.
        double left = 1e9, right = -1e9;
        for (const PdfWord &word : words)
            if (word.box.top() >= top - 1 && word.box.top() < top + 20) {
                left = std::min(left, word.box.left());
                right = std::max(right, word.box.right());
            }
        ASSERT_LT(left, right);
        FontStyle font;
        font.family = cases[i].family;
        font.size = cases[i].size;
        font.bold = cases[i].bold;
        const double measured = textWidth(font, text);
        const double printed = (right - left) / 0.75; // layout units
        EXPECT_NEAR(printed, measured, measured * 0.002);
    }
}
