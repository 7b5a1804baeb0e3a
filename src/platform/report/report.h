#pragma once
// A banded report and chained report jobs. prepare() runs the report: the
// before-print hooks and record sources are called, bands are laid out and
// paginated, and the result is a display list.

#include "platform/report/band.h"
#include "platform/report/display_list.h"
#include "platform/report/pdf_writer.h"
#include "platform/report/preview.h"
#include "platform/report/printer.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orvo::report {

class Report {
public:
    explicit Report(std::string name = {});
    Report(const Report &) = delete;
    Report &operator=(const Report &) = delete;

    const std::string &name() const { return name_; }

    // Page headers, titles, column headers, summaries and page footers of the
    // report, printed in the order added within their kind. Records and
    // their groups live in body().
    Band &addBand(BandKind kind, std::string name, double height);
    Group &body() { return body_; }

    // Elements placed on every page outside the bands (behind them), relative
    // to the printable area. Hooks may move them between pages.
    template <class T> T &addWatermark(std::string name) {
        auto element = std::make_unique<T>(std::move(name));
        T &ref = *element;
        watermarks_.push_back(std::move(element));
        return ref;
    }
    const std::vector<std::unique_ptr<Element>> &watermarks() const { return watermarks_; }
    // Elements placed on every page in front of everything else, relative
    // to the printable area: marks that no band may cover. A centred one
    // keeps its left edge and is centred vertically on the printable area,
    // also on a page as tall as its content (its top is ignored).
    template <class T> T &addOverlay(std::string name, bool centredVertically = false) {
        auto element = std::make_unique<T>(std::move(name));
        T &ref = *element;
        overlays_.push_back(std::move(element));
        overlayCentred_.push_back(centredVertically);
        return ref;
    }
    const std::vector<std::unique_ptr<Element>> &overlays() const { return overlays_; }
    bool overlayCentred(std::size_t index) const { return overlayCentred_.at(index); }

    Band *findBand(std::string_view name) const;
    // An element of any band, a watermark or an overlay.
    Element *find(std::string_view name) const;
    template <class T> T *find(std::string_view name) const {
        return dynamic_cast<T *>(find(name));
    }

    // Multiplies every band height, element geometry, frame and font size by
    // `factor` (a fixed scale such as 120/96; the paper stays as it is).
    void scaleBy(double factor);

    // Lays the report out on its own.
    DisplayList prepare();
    // Lays it out and prints it (print dialog by showPrintDialog), shows it in
    // the preview (caption and stay-on-top from the settings below, the PDF
    // saved from there carrying `pdf`), or writes it as a PDF file.
    bool print(PrinterPort &printer);
    void preview(PreviewPort &preview, const PdfInfo &pdf = {});
    void savePdf(const std::filesystem::path &path, const PdfInfo &pdf);

    PageSetup page;
    std::string title; // document and job name
    bool showProgress = false;
    bool showPrintDialog = false;
    std::string previewCaption;
    bool previewStayOnTop = false;
    // Runs before the first band is laid out, on every run.
    std::function<void(Report &)> beforePrint;

    // Used by the layout.
    const std::vector<Band *> &bands(BandKind kind) const;

private:
    void forEachBand(const std::function<void(Band &)> &visit) const;

    std::string name_;
    std::vector<std::unique_ptr<Band>> ownedBands_;
    std::vector<Band *> pageHeaders_, titles_, columnHeaders_, summaries_, pageFooters_;
    Group body_;
    std::vector<std::unique_ptr<Element>> watermarks_;
    std::vector<std::unique_ptr<Element>> overlays_;
    std::vector<bool> overlayCentred_;
};

// Several reports printed as one job under one title; each report keeps its
// own paper and its page numbers restart at 1.
class ReportJob {
public:
    explicit ReportJob(std::string title = {}) : title(std::move(title)) {}
    void add(Report &report) { reports_.push_back(&report); }
    const std::vector<Report *> &reports() const { return reports_; }

    // The whole job, with the print, preview and progress settings of its
    // first report.
    DisplayList prepare();
    bool print(PrinterPort &printer);
    void preview(PreviewPort &preview, const PdfInfo &pdf = {});

    std::string title;

private:
    std::vector<Report *> reports_;
};

} // namespace orvo::report
