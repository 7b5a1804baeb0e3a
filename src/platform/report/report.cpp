/*
 * Report keeps its page-level bands in one list per kind and owns them in ownedBands_, while
 * record and group bands go to its body group. forEachBand walks the owned bands and then the
 * group tree, and lookups and scaleBy use that walk. Running a report always goes through a
 * one-report ReportJob. Its prepare lays out each report in turn and joins the pages into one
 * display list, and print and preview prepare first, then take their settings from the first
 * report.
 */
#include "platform/report/report.h"

#include "platform/report/layout.h"
#include "platform/report/progress.h"

namespace orvo::report {

Report::Report(std::string name) : name_(std::move(name)), body_("body") {}

// Detail and group bands are created and owned by the body group and never enter ownedBands_.
// Every other kind is owned here and also listed under its kind.
Band &Report::addBand(BandKind kind, std::string name, double height) {
    std::vector<Band *> *list = nullptr;
    switch (kind) {
    case BandKind::PageHeader:
        list = &pageHeaders_;
        break;
    case BandKind::Title:
        list = &titles_;
        break;
    case BandKind::ColumnHeader:
        list = &columnHeaders_;
        break;
    case BandKind::Summary:
        list = &summaries_;
        break;
    case BandKind::PageFooter:
        list = &pageFooters_;
        break;
    case BandKind::Detail:
        return body_.addDetail(std::move(name), height);
    case BandKind::GroupHeader:
        return body_.addHeader(std::move(name), height);
    case BandKind::GroupFooter:
        return body_.addFooter(std::move(name), height);
    }
    // Each band sits behind a unique_ptr, so its address stays fixed as ownedBands_ grows and the
    // raw pointers in the kind lists stay valid.
    Band &band = *ownedBands_.emplace_back(std::make_unique<Band>(kind, std::move(name), height));
    list->push_back(&band);
    return band;
}

const std::vector<Band *> &Report::bands(BandKind kind) const {
    // Body kinds get this empty list; their bands are reached through body().
    static const std::vector<Band *> none;
    switch (kind) {
    case BandKind::PageHeader:
        return pageHeaders_;
    case BandKind::Title:
        return titles_;
    case BandKind::ColumnHeader:
        return columnHeaders_;
    case BandKind::Summary:
        return summaries_;
    case BandKind::PageFooter:
        return pageFooters_;
    default:
        return none;
    }
}

namespace {

// Visits headers, then the children in order (a band directly, a nested group recursively), then
// footers, then summaries.
void visitGroup(const Group &group, const std::function<void(Band &)> &visit) {
    for (const auto &band : group.headers())
        visit(*band);
    for (const Group::Child &child : group.children()) {
        if (auto *band = std::get_if<Band *>(&child))
            visit(**band);
        else
            visitGroup(*std::get<Group *>(child), visit);
    }
    for (const auto &band : group.footers())
        visit(*band);
    for (const auto &band : group.summaries())
        visit(*band);
}

} // namespace

void Report::forEachBand(const std::function<void(Band &)> &visit) const {
    for (const auto &band : ownedBands_)
        visit(*band);
    visitGroup(body_, visit);
}

// The first match in walk order wins, so a page-level band shadows a body band of the same name.
Band *Report::findBand(std::string_view name) const {
    Band *found = nullptr;
    forEachBand([&](Band &band) {
        if (!found && band.name() == name)
            found = &band;
    });
    return found;
}

// Band elements are searched first, then watermarks, then overlays; null when nothing matches.
Element *Report::find(std::string_view name) const {
    Element *found = nullptr;
    forEachBand([&](Band &band) {
        if (!found)
            found = band.find(name);
    });
    for (const auto *elementos : {&watermarks_, &overlays_})
        for (const auto &element : *elementos)
            if (!found && element->name() == name)
                found = element.get();
    return found;
}

namespace {

void scaleFont(FontStyle &font, double factor) {
    font.size *= factor;
}

// Every element scales its position, size and frame width. Labels, memos and page fields also
// scale their font, and shapes scale their pen width.
void scaleElement(Element &element, double factor) {
    element.left *= factor;
    element.top *= factor;
    element.width *= factor;
    element.height *= factor;
    element.frame.width *= factor;
    switch (element.kind()) {
    case ElementKind::Label:
        scaleFont(static_cast<Label &>(element).font, factor);
        break;
    case ElementKind::Memo:
        scaleFont(static_cast<Memo &>(element).font, factor);
        break;
    case ElementKind::PageField:
        scaleFont(static_cast<PageField &>(element).font, factor);
        break;
    case ElementKind::Shape:
        static_cast<Shape &>(element).penWidth *= factor;
        break;
    default:
        break;
    }
}

} // namespace

void Report::scaleBy(double factor) {
    // A factor of zero or below is ignored. With 120/96 = 1.25, a 20-unit band becomes 25 and a
    // 10-point font becomes 12.5.
    if (factor <= 0)
        return;
    forEachBand([factor](Band &band) {
        band.height *= factor;
        band.frame.width *= factor;
        for (const auto &element : band.elements())
            scaleElement(*element, factor);
    });
    for (const auto *elementos : {&watermarks_, &overlays_})
        for (const auto &element : *elementos)
            scaleElement(*element, factor);
}

DisplayList Report::prepare() {
    ReportJob job; // titled by this report once its start hook has run
    job.add(*this);
    return job.prepare();
}

bool Report::print(PrinterPort &printer) {
    ReportJob job; // titled by this report once its start hook has run
    job.add(*this);
    return job.print(printer);
}

void Report::preview(PreviewPort &preview, const PdfInfo &pdf) {
    ReportJob job; // titled by this report once its start hook has run
    job.add(*this);
    job.preview(preview, pdf);
}

void Report::savePdf(const std::filesystem::path &path, const PdfInfo &pdf) {
    // showProgress drives both prepare's window and the writer's progress.
    writePdfFile(prepare(), path, pdf, showProgress);
}

// The progress window follows the first report's showProgress. Each report's index is passed to
// layoutReport, and its pages are moved onto the end of the list.
DisplayList ReportJob::prepare() {
    DisplayList list;
    list.title = title;
    ProgressWindow progress(!reports_.empty() && reports_.front()->showProgress,
                            "Preparando relatório");
    for (std::size_t i = 0; i < reports_.size(); ++i) {
        std::vector<Page> pages = layoutReport(*reports_[i], static_cast<int>(i), progress);
        list.pages.insert(list.pages.end(), std::make_move_iterator(pages.begin()),
                          std::make_move_iterator(pages.end()));
    }
    // A job without a title of its own takes its first report's, as that
    // report's start hook left it.
    if (list.title.empty() && !reports_.empty())
        list.title = reports_.front()->title;
    return list;
}

bool ReportJob::print(PrinterPort &printer) {
    const DisplayList list = prepare();
    // Whether the print dialog shows is decided by the first report's showPrintDialog; an empty
    // job prints without one.
    return printer.print(list, !reports_.empty() && reports_.front()->showPrintDialog);
}

void ReportJob::preview(PreviewPort &preview, const PdfInfo &pdf) {
    const DisplayList list = prepare();
    PreviewOptions options;
    // An empty job gets default options, with no caption and not on top.
    if (!reports_.empty()) {
        options.caption = reports_.front()->previewCaption;
        options.stayOnTop = reports_.front()->previewStayOnTop;
    }
    options.pdfInfo = pdf;
    preview.preview(list, options);
}

} // namespace orvo::report
