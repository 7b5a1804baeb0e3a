/*
 * Builds the modal preview: a bar of page, zoom, print, save and close buttons above a scroll area
 * that holds a widget painting one page of the display list. The dialog owns a copy of the list
 * plus the current page index and zoom. The page widget holds references to those three members
 * and reads them on each paint, so after every change the dialog calls updatePage to refresh the
 * "Página x de y" label and resize the widget. Saving and error reporting go through the
 * chooseFile and showError functions, which the constructor fills with a PDF save dialog and a
 * message box. QtPreview refuses to open without a screen.
 */
#include "platform/report/preview.h"

#include "platform/exceptions.h"
#include "platform/report/plain_text.h"
#include "platform/report/printer.h"
#include "platform/report/progress.h"
#include "platform/util/files.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace orvo::report {

namespace {

// Bounds for setZoom. Each zoom button multiplies or divides by 1.25, so from 1.0 six steps in
// reach about 3.81 and a seventh is clamped to 4.0; six steps out reach about 0.262 and the next
// is clamped to 0.25.
constexpr double kMinZoom = 0.25;
constexpr double kMaxZoom = 4.0;

// Draws the current page of the preview at its zoom.
class PageView : public QWidget {
public:
    // Holds references, not copies, to the dialog's list, page and zoom, so it must not outlive
    // the dialog, and a change to them shows only after fit() or a repaint.
    PageView(const DisplayList &list, const int &page, const double &zoom, QWidget *parent)
        : QWidget(parent), list_(list), page_(page), zoom_(zoom) {}

    // Sizes the widget to the page's size in units times zoom, rounded up: a page 595.3 units wide
    // at zoom 1.25 gives ceil(744.1) = 745 pixels. It expects page_ to be a valid index; with no
    // pages the size is left as it was.
    void fit() {
        if (list_.pages.empty())
            return;
        const Page &page = list_.pages[static_cast<std::size_t>(page_)];
        setFixedSize(static_cast<int>(std::ceil(page.widthUnits() * zoom_)),
                     static_cast<int>(std::ceil(page.heightUnits() * zoom_)));
        update();
    }

protected:
    // The white fill comes first so that an empty list still shows a blank area; scaling the
    // painter lets paintPage draw in page units.
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        if (list_.pages.empty())
            return;
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(zoom_, zoom_);
        paintPage(painter, list_.pages[static_cast<std::size_t>(page_)]);
    }

private:
    const DisplayList &list_;
    const int &page_;
    const double &zoom_;
};

// The object name lets the button be found with findChild. The button has no parent until `bar` is
// put into the dialog's layout.
QPushButton *addButton(QHBoxLayout *bar, const char *objectName, const QString &text) {
    auto *button = new QPushButton(text);
    button->setObjectName(QString::fromLatin1(objectName));
    bar->addWidget(button);
    return button;
}

// The dialog of "Salvar PDF": a name that does not end in ".pdf", whatever
// its case and the dots in it, is saved, and asked about when it exists, as
// <name>.pdf, the kind the dialog lists; a name that is a folder opens it.
// Qt would add a default suffix only to a name without a dot.
class PdfFileDialog : public QFileDialog {
public:
    PdfFileDialog(QWidget *parent, const std::string &suggested)
        : QFileDialog(parent, QStringLiteral("Salvar PDF"), QString::fromStdString(suggested),
                      QStringLiteral("Documento PDF (*.pdf)")) {
        setAcceptMode(QFileDialog::AcceptSave);
        // A file dialog of the desktop's own (GTK's, under GNOME) asks about
        // the name as typed before accept() is called; Qt's, the one shown
        // anyway where the desktop offers none, asks within accept().
        setOption(QFileDialog::DontUseNativeDialog);
    }

    // Only a single chosen file that is not a folder and whose file name lacks a case-insensitive
    // ".pdf" ending is renamed: "rel.v2" becomes "<dir>/rel.v2.pdf", while "REL.PDF" stays as it
    // is.
    void accept() override {
        const QStringList chosen = selectedFiles();
        if (chosen.size() == 1) {
            const QFileInfo file(chosen.constFirst());
            if (!file.isDir() &&
                !file.fileName().endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) {
                // The name field keeps what was typed while it has the
                // keyboard; it gets the name with .pdf and the keyboard back
                // before Qt's accept() asks about the file.
                QWidget *typing = focusWidget();
                // Focus may be on no widget, so both the clear and the restore are guarded.
                if (typing != nullptr)
                    typing->clearFocus();
                selectFile(file.absoluteFilePath() + QStringLiteral(".pdf"));
                if (typing != nullptr)
                    typing->setFocus(Qt::OtherFocusReason);
            }
        }
        // The base accept always runs, so a folder still opens and an existing file still gets
        // Qt's overwrite question, now under the renamed path.
        QFileDialog::accept();
    }
};

// An empty title becomes "documento", and a title that isSafeFileName rejects falls back to
// "documento.pdf"; otherwise ".pdf" is appended, so "Vendas" gives "Vendas.pdf".
std::string suggestedName(const std::string &title) {
    const std::string name = title.empty() ? "documento" : title;
    return isSafeFileName(name) ? name + ".pdf" : "documento.pdf";
}

} // namespace

// list_ is a value member, so the dialog works on its own copy of the list.
PreviewDialog::PreviewDialog(const DisplayList &list, PreviewOptions options, PrinterPort *printer,
                             QWidget *parent)
    : QDialog(parent), list_(list), options_(std::move(options)), printer_(printer) {
    setWindowTitle(QString::fromStdString(options_.caption));
    if (options_.stayOnTop)
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setModal(true);

    // Widgets created here are owned by their Qt parents.
    auto *bar = new QHBoxLayout;
    QPushButton *first = addButton(bar, "primeira", QStringLiteral("|<"));
    QPushButton *previous = addButton(bar, "anterior", QStringLiteral("<"));
    pageLabel_ = plainLabel(QString(), nullptr);
    pageLabel_->setObjectName(QStringLiteral("pagina"));
    bar->addWidget(pageLabel_);
    QPushButton *next = addButton(bar, "proxima", QStringLiteral(">"));
    QPushButton *last = addButton(bar, "ultima", QStringLiteral(">|"));
    QPushButton *zoomOut = addButton(bar, "diminuir", QStringLiteral("-"));
    QPushButton *zoomIn = addButton(bar, "aumentar", QStringLiteral("+"));
    QPushButton *print = addButton(bar, "imprimir", QStringLiteral("Imprimir"));
    QPushButton *save = addButton(bar, "salvarPdf", QStringLiteral("Salvar PDF"));
    QPushButton *close = addButton(bar, "fechar", QStringLiteral("Fechar"));
    bar->addStretch();
    // With no printer the button is disabled; printPages checks for a missing printer as well.
    print->setEnabled(printer_ != nullptr);

    // The scroll area takes ownership of the view through setWidget. view_ keeps it as a plain
    // QWidget, which updatePage casts back.
    auto *view = new PageView(list_, page_, zoom_, nullptr);
    view_ = view;
    scroll_ = new QScrollArea;
    scroll_->setWidget(view);
    scroll_->setAlignment(Qt::AlignHCenter);
    scroll_->setBackgroundRole(QPalette::Dark);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(scroll_);

    connect(first, &QPushButton::clicked, this, [this] { showPage(0); });
    // Stepping past either end is clamped by showPage, so "<" on the first page stays there.
    connect(previous, &QPushButton::clicked, this, [this] { showPage(page_ - 1); });
    connect(next, &QPushButton::clicked, this, [this] { showPage(page_ + 1); });
    // With no pages this asks for index -1, but showPage returns before using it.
    connect(last, &QPushButton::clicked, this, [this] { showPage(pageCount() - 1); });
    connect(zoomIn, &QPushButton::clicked, this, [this] { setZoom(zoom_ * 1.25); });
    connect(zoomOut, &QPushButton::clicked, this, [this] { setZoom(zoom_ / 1.25); });
    connect(print, &QPushButton::clicked, this, [this] { printPages(); });
    connect(save, &QPushButton::clicked, this, [this] { savePdf(); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    // An empty string stands for a cancel or no selection, which savePdf treats as "nothing
    // saved".
    chooseFile = [this](const std::string &suggested) {
        PdfFileDialog dialog(this, suggested);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::string();
        return dialog.selectedFiles().constFirst().toStdString();
    };
    showError = [this](const std::string &message) {
        showMessage(this, QMessageBox::Warning, windowTitle(), QString::fromStdString(message));
    };
    resize(900, 700);
    // This must run last, because updatePage dereferences both pageLabel_ and view_.
    updatePage();
}

PreviewDialog::~PreviewDialog() = default;

// Out-of-range indexes are clamped: with 3 pages, showPage(5) shows index 2 and showPage(-1) shows
// index 0. With no pages nothing changes.
void PreviewDialog::showPage(int index) {
    if (list_.pages.empty())
        return;
    page_ = std::clamp(index, 0, pageCount() - 1);
    updatePage();
}

void PreviewDialog::setZoom(double zoom) {
    zoom_ = std::clamp(zoom, kMinZoom, kMaxZoom);
    updatePage();
}

void PreviewDialog::updatePage() {
    // The label is 1-based and reads "Página 0 de 0" for an empty list.
    pageLabel_->setText(QStringLiteral("Página %1 de %2")
                            .arg(list_.pages.empty() ? 0 : page_ + 1)
                            .arg(pageCount()));
    // This cast holds because view_ is only ever set to the PageView made in the constructor.
    static_cast<PageView *>(view_)->fit();
}

// Returns false on a cancel and on a failed write. The failure's message goes to showError when
// one is set and is not rethrown.
bool PreviewDialog::savePdf() {
    const std::string path = chooseFile ? chooseFile(suggestedName(list_.title)) : std::string();
    if (path.empty())
        return false;
    try {
        writePdfFile(list_, path, options_.pdfInfo);
        return true;
    } catch (const std::exception &error) {
        if (showError)
            showError(error.what());
        return false;
    }
}

bool PreviewDialog::printPages() {
    if (!printer_)
        return false;
    try {
        // The print dialog is always requested here, and the printer's result is passed on, so a
        // cancelled dialog gives false.
        return printer_->print(list_, true);
    } catch (const std::exception &error) {
        if (showError)
            showError(error.what());
        return false;
    }
}

// The check comes before any widget is created. The dialog has no parent, and exec blocks until it
// is closed.
void QtPreview::preview(const DisplayList &list, const PreviewOptions &options) {
    if (!canShowWindows())
        throw EOrvoException("Visualização indisponível: não há tela");
    PreviewDialog dialog(list, options, printer_);
    dialog.exec();
}

} // namespace orvo::report
