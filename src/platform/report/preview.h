#pragma once
// The modal preview over a display list: pages, zoom, print and
// "Salvar PDF". The report code talks to a PreviewPort; tests put their own
// in its place.

#include "platform/report/display_list.h"
#include "platform/report/pdf_writer.h"

#include <QDialog>

#include <functional>
#include <string>

class QLabel;
class QScrollArea;

namespace orvo::report {

class PrinterPort;

struct PreviewOptions {
    std::string caption;
    bool stayOnTop = false;
    PdfInfo pdfInfo; // document information of a PDF saved from the preview
};

class PreviewPort {
public:
    virtual ~PreviewPort() = default;
    virtual void preview(const DisplayList &list, const PreviewOptions &options) = 0;
};

class PreviewDialog : public QDialog {
public:
    // `printer` may be null: the print button is then disabled.
    PreviewDialog(const DisplayList &list, PreviewOptions options, PrinterPort *printer,
                  QWidget *parent = nullptr);
    ~PreviewDialog() override;

    int pageIndex() const { return page_; }
    int pageCount() const { return static_cast<int>(list_.pages.size()); }
    void showPage(int index);
    double zoom() const { return zoom_; }
    void setZoom(double zoom);

    // "Salvar PDF": asks for the file and writes it; true when written.
    bool savePdf();
    bool printPages();

    // Replaceable: the save dialog (returns the chosen path, empty when
    // cancelled) and the error message box.
    std::function<std::string(const std::string &suggested)> chooseFile;
    std::function<void(const std::string &message)> showError;

private:
    void updatePage();

    DisplayList list_;
    PreviewOptions options_;
    PrinterPort *printer_;
    int page_ = 0;
    double zoom_ = 1.0;
    QLabel *pageLabel_ = nullptr;
    QWidget *view_ = nullptr;
    QScrollArea *scroll_ = nullptr;
};

// Shows the preview modally; raises EOrvoException when no screen is there.
class QtPreview : public PreviewPort {
public:
    explicit QtPreview(PrinterPort *printer = nullptr) : printer_(printer) {}
    void preview(const DisplayList &list, const PreviewOptions &options) override;

private:
    PrinterPort *printer_;
};

} // namespace orvo::report
