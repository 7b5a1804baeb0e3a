/*
 * Tests the report preview dialog, the Qt printer port, and how Report and ReportJob pass their
 * settings to a printer or preview port. The three-page list from threePages is paged and zoomed
 * by clicking buttons found by object name, then saved to PDF and read back with the PDF tool
 * helpers. The dialog's chooseFile and showError hooks stand in for the file chooser and the
 * message box, so saving runs without a user. FakePrinter and FakePreview record what reports hand
 * them, so titles, page counts and options are compared without a device.
 */
#include "platform/report/pdf_tools_support.h"
#include "platform/report/preview.h"
#include "platform/report/printer.h"
#include "platform/report/report.h"
#include "platform/util/files.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <filesystem>

using namespace orvo::report;
using namespace orvo::testing;

namespace {

// Three pages: "página" + number on each.
DisplayList threePages() {
    Report report;
    report.page = PageSetup::a4();
    report.title = "previa";
    // The body's records are the numbers for which next returns true, so here there are records 1
    // to 3. With newPageBefore each record starts its own page, which gives the three pages the
    // tests assert.
    report.body().next = [](int n) { return n <= 3; };
    Band &band = report.body().addDetail("D", 40);
    band.newPageBefore = true;
    Label &label = band.add<Label>("l");
    label.setBounds(0, 0, 300, 20);
    // The label is captured by reference. Each record sets its text before it prints, so page n
    // reads "página n". The label lives inside the report, so prepare must run while the report
    // still exists.
    band.beforePrint = [&label](Band &, BandContext &context) {
        label.text = "página " + std::to_string(context.record);
    };
    return report.prepare();
}

// gtest's ASSERT_* can only be used in functions returning void, so a missing button is reported
// with EXPECT_NE. The button's name is streamed with the failure, and nullptr is returned.
QPushButton *button(QWidget &dialog, const char *name) {
    auto *found = dialog.findChild<QPushButton *>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Reads the label named "pagina", which shows "Página n de m". It is not checked for null, so the
// dialog must have that label.
QString pageText(QWidget &dialog) {
    return dialog.findChild<QLabel *>(QStringLiteral("pagina"))->text();
}

} // namespace

TEST(ReportPreview, PagesThroughAndSavesPdf) {
    QTemporaryDir folder;
    const DisplayList list = threePages();
    ASSERT_EQ(list.pages.size(), 3u);
    // With a null printer the print button starts disabled. The options give the window caption
    // and the stay-on-top flag. The first and last values of the inner triple come back as the
    // saved file's Title and Keywords.
    PreviewDialog dialog(list, {"DANFe", true, {"DANFE - Nota fiscal nº 1", "OrvoNFe", "Número:1"}},
                         nullptr);
    dialog.show();
    ASSERT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.windowTitle(), "DANFe");
    EXPECT_TRUE(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(button(dialog, "imprimir")->isEnabled()); // no printer given

    EXPECT_EQ(pageText(dialog), "Página 1 de 3");
    button(dialog, "proxima")->click();
    button(dialog, "proxima")->click();
    EXPECT_EQ(dialog.pageIndex(), 2);
    // A click past the last page leaves the index at 2.
    button(dialog, "proxima")->click(); // stays on the last page
    EXPECT_EQ(pageText(dialog), "Página 3 de 3");
    button(dialog, "anterior")->click();
    EXPECT_EQ(dialog.pageIndex(), 1);
    button(dialog, "primeira")->click();
    EXPECT_EQ(dialog.pageIndex(), 0);
    button(dialog, "ultima")->click();
    EXPECT_EQ(dialog.pageIndex(), 2);

    // One step up from the starting zoom gives 1.25. Twenty steps down would pass well below the
    // floor, so the zoom stops at 0.25.
    button(dialog, "aumentar")->click();
    EXPECT_DOUBLE_EQ(dialog.zoom(), 1.25);
    for (int i = 0; i < 20; ++i)
        button(dialog, "diminuir")->click();
    EXPECT_DOUBLE_EQ(dialog.zoom(), 0.25); // bounded

    const std::string file = folder.filePath("salvo.pdf").toStdString();
    std::string suggested;
    // The hook receives the suggested name, built from the report title ("previa" gives
    // "previa.pdf"), and returns the path to write.
    dialog.chooseFile = [&](const std::string &name) {
        suggested = name;
        return file;
    };
    button(dialog, "salvarPdf")->click();
    EXPECT_EQ(suggested, "previa.pdf");
    // pdfInfo fails the test if pdfinfo cannot read the file.
    const std::string meta = pdfInfo(file);
    EXPECT_EQ(pdfInfoField(meta, "Pages"), "3");
    EXPECT_EQ(pdfInfoField(meta, "Title"), "DANFE - Nota fiscal nº 1");
    EXPECT_EQ(pdfInfoField(meta, "Keywords"), "Número:1");
    EXPECT_NE(pdfText(file).find("página 3"), std::string::npos);
}

TEST(ReportPreview, SaveCancelledOrFailedWritesNothing) {
    QTemporaryDir folder;
    PreviewDialog dialog(threePages(), {}, nullptr);
    // An empty path from chooseFile counts as a cancel: savePdf returns false.
    dialog.chooseFile = [](const std::string &) { return std::string(); };
    EXPECT_FALSE(dialog.savePdf());

    // A folder that does not exist, and a file where a folder should be: the
    // message names the file and the system's reason, and nothing is left.
    orvo::writeFile(folder.filePath("arquivo").toStdString(), "x");
    // A missing folder chain gives ENOENT. A path through the regular file "arquivo" gives
    // ENOTDIR.
    for (const auto &[name, reason] :
         {std::pair{"nao/existe/nota.pdf", ENOENT}, std::pair{"arquivo/nota.pdf", ENOTDIR}}) {
        SCOPED_TRACE(name);
        std::string error;
        // The error hook is replaced so that no message box opens. The message is the fixed
        // prefix, the path, ": ", and strerror of the errno.
        dialog.showError = [&error](const std::string &message) { error = message; };
        const std::string inside = folder.filePath(name).toStdString();
        dialog.chooseFile = [&inside](const std::string &) { return inside; };
        EXPECT_FALSE(dialog.savePdf());
        EXPECT_EQ(error,
                  "Não foi possível gravar o arquivo: " + inside + ": " + std::strerror(reason));
        EXPECT_FALSE(std::filesystem::exists(inside));
    }
    // Hidden entries are listed as well, so any leftover temporary file would show up. Only the
    // file the test wrote may remain.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"arquivo"});
}

TEST(ReportPreview, ModalPreviewRunsUntilClosed) {
    QString caption;
    bool onTop = false;
    // preview() blocks in a modal loop until the dialog closes. The zero-delay timer runs this
    // lambda once that loop processes events: it inspects the active modal widget, and its click
    // on "fechar" is what lets preview() return.
    QTimer::singleShot(0, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        caption = modal->windowTitle();
        onTop = modal->windowFlags() & Qt::WindowStaysOnTopHint;
        button(*modal, "proxima")->click();
        EXPECT_EQ(pageText(*modal), "Página 2 de 3");
        button(*modal, "fechar")->click();
    });
    QtPreview preview;
    preview.preview(threePages(), {"DANFe", true, {}});
    EXPECT_EQ(caption, "DANFe");
    EXPECT_TRUE(onTop);
}

TEST(ReportPrinter, PrintsEveryPageAsOneJob) {
    QTemporaryDir folder;
    const std::string file = folder.filePath("impresso.pdf").toStdString();
    QtPrinterPort port;
    // PDF output sends the print job to a file, so no physical printer is needed.
    port.printer().setOutputFormat(QPrinter::PdfFormat);
    port.printer().setOutputFileName(QString::fromStdString(file));
    port.setCopies(2);
    EXPECT_EQ(port.copies(), 2);
    port.setDuplex(false);
    EXPECT_FALSE(port.duplex());
    const std::string before = port.printerName();
    // Selecting an unknown printer fails and leaves the current printer name unchanged.
    EXPECT_FALSE(port.selectPrinter("impressora que não existe"));
    EXPECT_EQ(port.printerName(), before);

    // The false argument prints without the print dialog. The PDF takes its Title from the report
    // title, and all three pages land in the one file.
    ASSERT_TRUE(port.print(threePages(), false));
    const std::string meta = pdfInfo(file);
    EXPECT_EQ(pdfInfoField(meta, "Title"), "previa");
    const std::string text = pdfText(file);
    for (const char *page : {"página 1", "página 2", "página 3"})
        EXPECT_NE(text.find(page), std::string::npos) << text;
}

namespace {

// Records what the report hands to the printer.
class FakePrinter : public PrinterPort {
public:
    std::string printerName() const override { return name; }
    // Accepts any printer name.
    bool selectPrinter(const std::string &printer) override {
        name = printer;
        return true;
    }
    bool supportsDuplex() const override { return true; }
    bool duplex() const override { return duplexOn; }
    void setDuplex(bool on) override { duplexOn = on; }
    int copies() const override { return copyCount; }
    void setCopies(int copies) override { copyCount = copies; }
    // Records one Job per call, holding the list's title, its page count and the dialog flag.
    // Job's defaulted operator== lets the tests compare whole vectors.
    bool print(const DisplayList &list, bool showDialog) override {
        jobs.push_back({list.title, list.pages.size(), showDialog});
        return true;
    }

    struct Job {
        std::string title;
        std::size_t pages;
        bool dialog;
        bool operator==(const Job &) const = default;
    };
    std::string name;
    bool duplexOn = false;
    int copyCount = 1;
    std::vector<Job> jobs;
};

class FakePreview : public PreviewPort {
public:
    // Keeps only the last call's page count, options and title.
    void preview(const DisplayList &list, const PreviewOptions &options) override {
        pages = list.pages.size();
        shown = options;
        title = list.title;
    }
    std::size_t pages = 0;
    PreviewOptions shown;
    std::string title;
};

// Builds a one-page report: a custom page holding a single 20-high Title band with one label.
void onePageReport(Report &report, const std::string &text) {
    report.page = PageSetup::custom(80, 400);
    Label &label = report.addBand(BandKind::Title, "T", 20).add<Label>("t");
    label.setBounds(0, 0, 200, 20);
    label.text = text;
}

} // namespace

TEST(ReportRun, PrintAndPreviewCarryTheReportSettings) {
    Report first;
    onePageReport(first, "primeira");
    first.title = "35240311222333000181550010000012341123456780";
    first.showPrintDialog = true;
    first.previewCaption = "DANFe";
    first.previewStayOnTop = true;
    Report second;
    onePageReport(second, "segunda");

    FakePrinter printer;
    // Printing a single report uses that report's title and its showPrintDialog flag.
    EXPECT_TRUE(first.print(printer));
    first.showPrintDialog = false;
    ReportJob job("lote");
    job.add(first);
    job.add(second);
    // The job prints under its own name "lote", as a single job holding one page per report. The
    // dialog is off here, after first's flag was cleared.
    EXPECT_TRUE(job.print(printer));
    EXPECT_EQ(printer.jobs,
              (std::vector<FakePrinter::Job>{{first.title, 1, true}, {"lote", 2, false}}));

    FakePreview preview;
    // The caption and stay-on-top flag set on first reach the preview options. The PDF info passed
    // to preview is forwarded as given.
    job.preview(preview, {"DANFE", "OrvoNFe", "Número:1"});
    EXPECT_EQ(preview.pages, 2u);
    EXPECT_EQ(preview.title, "lote");
    EXPECT_EQ(preview.shown.caption, "DANFe");
    EXPECT_TRUE(preview.shown.stayOnTop);
    EXPECT_EQ(preview.shown.pdfInfo.keywords, "Número:1");
}

TEST(ReportRun, PreviewPrintButtonOpensThePrintDialog) {
    FakePrinter printer;
    PreviewDialog dialog(threePages(), {}, &printer);
    // With a printer given, the print button prints the whole list with the dialog shown.
    button(dialog, "imprimir")->click();
    EXPECT_EQ(printer.jobs, (std::vector<FakePrinter::Job>{{"previa", 3, true}}));
}

TEST(ReportRun, SavePdfWritesTheReport) {
    QTemporaryDir folder;
    Report report;
    onePageReport(report, "cupom");
    const std::string file = folder.filePath("cupom.pdf").toStdString();
    // The saved file's Title comes from the info passed in ("NFC-e"), since this report's title is
    // never set. The keywords are left empty.
    report.savePdf(file, {"NFC-e", "OrvoNFe", ""});
    EXPECT_EQ(pdfInfoField(pdfInfo(file), "Title"), "NFC-e");
    EXPECT_NE(pdfText(file).find("cupom"), std::string::npos);
}
