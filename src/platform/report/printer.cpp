/*
 * Implements PrinterPort over one QPrinter that the port owns and keeps between calls, so a
 * printer choice, duplex and copies set through the port carry into every later print. print names
 * the job and sets the first page's paper, optionally shows the print dialog on that same
 * QPrinter, then paints each page scaled from report units to the printer's resolution, switching
 * the paper layout before each new page.
 */
#include "platform/report/printer.h"

#include "platform/exceptions.h"
#include "platform/report/progress.h"

#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace orvo::report {

// Full-page mode puts the painter's origin at the paper's corner rather than at the printable
// margin.
QtPrinterPort::QtPrinterPort() : printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
    printer_->setFullPage(true);
}

QtPrinterPort::~QtPrinterPort() = default;

std::string QtPrinterPort::printerName() const {
    return printer_->printerName().toStdString();
}

bool QtPrinterPort::selectPrinter(const std::string &name) {
    const QPrinterInfo info = name.empty()
                                  ? QPrinterInfo::defaultPrinter()
                                  : QPrinterInfo::printerInfo(QString::fromStdString(name));
    if (info.isNull())
        return false;
    printer_->setPrinterName(info.printerName());
    return true;
}

bool QtPrinterPort::supportsDuplex() const {
    // The printer is looked up by its current name, and an unknown name yields a null info and
    // false. Any mode other than DuplexNone counts as support.
    const QPrinterInfo info = QPrinterInfo::printerInfo(printer_->printerName());
    if (info.isNull())
        return false;
    for (QPrinter::DuplexMode mode : info.supportedDuplexModes())
        if (mode != QPrinter::DuplexNone)
            return true;
    return false;
}

bool QtPrinterPort::duplex() const {
    return printer_->duplex() != QPrinter::DuplexNone;
}

void QtPrinterPort::setDuplex(bool on) {
    printer_->setDuplex(on ? QPrinter::DuplexAuto : QPrinter::DuplexNone);
}

int QtPrinterPort::copies() const {
    return printer_->copyCount();
}

void QtPrinterPort::setCopies(int copies) {
    printer_->setCopyCount(copies);
}

bool QtPrinterPort::print(const DisplayList &list, bool showDialog) {
    // An empty list counts as printed, without a dialog or a job.
    if (list.pages.empty())
        return true;
    printer_->setDocName(QString::fromStdString(list.title));
    // The first page's paper is set before the dialog, so the dialog opens on it.
    printer_->setPageLayout(paperLayout(list.pages.front()));
    // Without a screen the dialog is skipped and printing goes ahead as if it had been accepted.
    if (showDialog && canShowWindows()) {
        QPrintDialog dialog(printer_.get());
        if (dialog.exec() != QDialog::Accepted)
            return false;
    }
    QPainter painter;
    if (!painter.begin(printer_.get()))
        throw EOrvoException("Não foi possível iniciar a impressão em: " + printerName());
    for (std::size_t i = 0; i < list.pages.size(); ++i) {
        if (i > 0) {
            // The next page's layout is set before newPage, so that page starts on its own paper
            // size.
            printer_->setPageLayout(paperLayout(list.pages[i]));
            printer_->newPage();
        }
        // The scale converts report units to printer dots. Saving and restoring the painter keeps
        // one page's scale from compounding on the next.
        const double scale = printer_->resolution() / kUnitsPerInch;
        painter.save();
        painter.scale(scale, scale);
        paintPage(painter, list.pages[i]);
        painter.restore();
    }
    painter.end();
    return true;
}

} // namespace orvo::report
