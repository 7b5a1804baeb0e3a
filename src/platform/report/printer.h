#pragma once
// Printing a display list. The report code talks to a PrinterPort; the real
// one sits on QPrinter, tests put their own in its place.

#include "platform/report/display_list.h"

#include <memory>
#include <string>

class QPrinter;

namespace orvo::report {

class PrinterPort {
public:
    virtual ~PrinterPort() = default;
    // Name of the current printer (empty when the machine has none).
    virtual std::string printerName() const = 0;
    // Selects a printer by name; empty selects the default printer. False
    // when no such printer exists (the current one stays).
    virtual bool selectPrinter(const std::string &name) = 0;
    virtual bool supportsDuplex() const = 0;
    virtual bool duplex() const = 0;
    virtual void setDuplex(bool on) = 0;
    virtual int copies() const = 0;
    virtual void setCopies(int copies) = 0;
    // Prints the pages as one job named after the list's title, each page on
    // its own paper size (roll sizes included). With showDialog the print
    // dialog comes first; false when it was cancelled.
    virtual bool print(const DisplayList &list, bool showDialog) = 0;
};

class QtPrinterPort : public PrinterPort {
public:
    QtPrinterPort();
    ~QtPrinterPort() override;

    std::string printerName() const override;
    bool selectPrinter(const std::string &name) override;
    bool supportsDuplex() const override;
    bool duplex() const override;
    void setDuplex(bool on) override;
    int copies() const override;
    void setCopies(int copies) override;
    bool print(const DisplayList &list, bool showDialog) override;

    QPrinter &printer() { return *printer_; }

private:
    std::unique_ptr<QPrinter> printer_;
};

} // namespace orvo::report
