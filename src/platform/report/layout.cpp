/*
 * Lays a Report out into Pages of display-list Items; layoutReport builds one Layouter and runs it
 * once. run walks the report's body group depth first: headers, then each record's children, then
 * footers and summaries, all through printBand, which runs the band's hooks and hands the band to
 * flow. flow measures a band into a PlacedBand (items relative to the band, plus memo line bottoms
 * where it may be split) and places it at the cursor y_, breaks the page or splits the band. Page
 * numbers are written into page fields after the last page, once the page count is known.
 */
#include "platform/report/layout.h"

#include "platform/report/progress.h"
#include "platform/report/report.h"
#include "platform/report/text_metrics.h"

#include <algorithm>
#include <limits>
#include <map>
#include <string>
#include <unordered_map>

namespace orvo::report {

namespace {

// Tolerance for height comparisons, so a band that fits to within rounding is not pushed to the
// next page.
constexpr double kEpsilon = 1e-6;

// A band measured and turned into items, relative to the band's top left.
struct PlacedBand {
    // After split, the height of the kept upper part.
    double height = 0;
    std::vector<Item> items;
    std::vector<double> cuts; // where the band may be split: bottoms of memo lines
};

// Cache key for TextMeasure: two styles share a key only when family, size and the bold, italic
// and underline flags all match.
std::string fontKey(const FontStyle &font) {
    return font.family + '|' + std::to_string(font.size) + (font.bold ? "b" : "") +
           (font.italic ? "i" : "") + (font.underline ? "u" : "");
}

// Copies the element's name and tag so templates and tests can find the item in the display list.
Item textItem(const Element &element, const std::string &text, const QRectF &rect,
              const FontStyle &font, HAlign align, VAlign valign) {
    Item item;
    item.kind = ItemKind::Text;
    item.name = element.name();
    item.tag = element.tag;
    item.rect = rect;
    item.text = text;
    item.font = font;
    item.align = align;
    item.valign = valign;
    return item;
}

// The two end points become the rect's corners, so a line's direction is carried by rect.
Item lineItem(const std::string &name, QPointF from, QPointF to, double width, const QColor &color,
              bool dotted = false) {
    Item item;
    item.kind = ItemKind::Line;
    item.name = name;
    item.rect = QRectF(from, to);
    item.penWidth = width;
    item.penColor = color;
    item.dotted = dotted;
    return item;
}

// Background shading of a band or element, added before its content.
Item fillItem(const std::string &name, const QRectF &rect, const QColor &color) {
    Item item;
    item.kind = ItemKind::Rect;
    item.name = name;
    item.rect = rect;
    item.penWidth = 0;
    item.fill = color;
    return item;
}

// One Line item per side that is switched on, each with the frame's width and colour; a frame with
// no sides adds nothing.
void appendFrame(std::vector<Item> &items, const std::string &name, const QRectF &r,
                 const FrameSides &frame) {
    if (frame.left)
        items.push_back(lineItem(name, r.topLeft(), r.bottomLeft(), frame.width, frame.color));
    if (frame.top)
        items.push_back(lineItem(name, r.topLeft(), r.topRight(), frame.width, frame.color));
    if (frame.right)
        items.push_back(lineItem(name, r.topRight(), r.bottomRight(), frame.width, frame.color));
    if (frame.bottom)
        items.push_back(lineItem(name, r.bottomLeft(), r.bottomRight(), frame.width, frame.color));
}

// Where a picture goes inside its box.
QRectF pictureRect(const Image &image, const QRectF &box) {
    // Example: a 200 x 100 picture scaled into a 100 x 100 box becomes 100 x 50; with center it
    // starts 25 units down.
    const QSizeF natural(image.picture.width(), image.picture.height());
    // autoSize, or a picture without size, keeps the natural size at the box's top left and
    // ignores the other flags.
    if (image.autoSize || natural.isEmpty())
        return QRectF(box.topLeft(), natural);
    QSizeF size = natural;
    // scaled takes precedence over stretch; stretch returns the whole box, so center has no effect
    // with it.
    if (image.scaled) {
        size = natural.scaled(box.size(), Qt::KeepAspectRatio);
    } else if (image.stretch) {
        return box;
    }
    QPointF at = box.topLeft();
    if (image.center)
        at = QPointF(box.left() + (box.width() - size.width()) / 2,
                     box.top() + (box.height() - size.height()) / 2);
    return QRectF(at, size);
}

// Turns each row into runs of adjacent dark modules, one rectangle per run rather than per module.
// Example: a row 01101 gives a bar 2 modules wide at x 1 and one 1 module wide at x 4.
void appendBars(Item &item, const BarcodeMatrix &matrix, const QRectF &symbol, double moduleW,
                double moduleH) {
    for (int y = 0; y < matrix.height; ++y) {
        int x = 0;
        while (x < matrix.width) {
            if (!matrix.at(x, y)) {
                ++x;
                continue;
            }
            int run = 1;
            while (x + run < matrix.width && matrix.at(x + run, y))
                ++run;
            item.bars.emplace_back(symbol.left() + x * moduleW, symbol.top() + y * moduleH,
                                   run * moduleW, moduleH);
            x += run;
        }
    }
}

// Holds the state of one run: the printable area (left_, top_, width_, bottom_), the cursor y_,
// the pages built so far, the page fields to number later and the font and wrap caches. run moves
// pages_ out, so each Layouter serves one run.
class Layouter {
public:
    Layouter(Report &report, int index, ProgressWindow &progress)
        : report_(report), index_(index), progress_(progress) {}

    std::vector<Page> run() {
        // The report hook runs before the margins are read, so it may still change the page setup.
        if (report_.beforePrint)
            report_.beforePrint(report_);
        // The paper and margins as the report's start left them.
        const PageSetup &setup = report_.page;
        left_ = mmToUnits(setup.marginLeftMm);
        top_ = mmToUnits(setup.marginTopMm);
        width_ = mmToUnits(setup.widthMm() - setup.marginLeftMm - setup.marginRightMm);
        // With unlimited height the body never reaches the limit, so flow never breaks the page;
        // finishPage sizes the page to its content instead.
        bottom_ = setup.unlimitedHeight ? std::numeric_limits<double>::infinity()
                                        : mmToUnits(setup.heightMm() - setup.marginBottomMm);
        startPage();
        runGroup(report_.body());
        // record_ is back at its value before the body ran (0), since runGroup restores it.
        for (Band *band : report_.bands(BandKind::Summary))
            printBand(*band, record_);
        finishPage();
        for (Page &page : pages_)
            page.pageCount = static_cast<int>(pages_.size());
        // Example: a field with prefix "Page " and showTotal on the third of five pages becomes
        // "Page 3/5".
        for (const auto &[page, item] : pageFields_) {
            Item &field = pages_[page].items[item];
            std::string text = field.text + std::to_string(page + 1);
            if (field.numbering == PageNumbering::NumberOfTotal) {
                text += '/';
                text += std::to_string(pages_.size());
            }
            field.text = std::move(text);
        }
        return std::move(pages_);
    }

private:
    bool unlimited() const { return report_.page.unlimitedHeight; }
    int pageNumber() const { return static_cast<int>(pages_.size()); }
    // Lowest y a body band may reach: the page bottom less the heights of the visible page footers
    // summed in startPage.
    double limit() const { return bottom_ - footerReserve_; }

    // TextMeasure objects are cached per font key for the whole run; the returned reference stays
    // valid because std::map does not move its nodes on insertion.
    const TextMeasure &measure(const FontStyle &font) {
        const std::string key = fontKey(font);
        auto found = measures_.find(key);
        if (found == measures_.end())
            found = measures_.emplace(key, TextMeasure(font)).first;
        return found->second;
    }

    // Opens a page and prints its fixed top: page headers, the titles on the first page only, then
    // column headers. The footer reserve is summed after the header hooks have run and before the
    // column headers.
    void startPage() {
        Page page;
        page.widthMm = report_.page.widthMm();
        page.heightMm = report_.page.heightMm();
        page.report = index_;
        page.number = static_cast<int>(pages_.size()) + 1;
        pages_.push_back(std::move(page));
        progress_.setValue(pageNumber(), "Preparando página " + std::to_string(pageNumber()));
        y_ = top_;
        footerReserve_ = 0;
        // Header hooks run first: they may hide footers for this page.
        for (Band *band : report_.bands(BandKind::PageHeader))
            printFixed(*band);
        bool title = false;
        if (!titleDone_) {
            titleDone_ = true;
            for (Band *band : report_.bands(BandKind::Title))
                title = printFixed(*band) || title;
        }
        if (!unlimited())
            for (Band *band : report_.bands(BandKind::PageFooter))
                if (band->visible)
                    footerReserve_ += measureBand(*band).height;
        for (Band *band : report_.bands(BandKind::ColumnHeader))
            printFixed(*band);
        // bodyTop_ is where body bands start on this page; flow compares a band with limit() -
        // bodyTop_ to see whether it could fit a fresh page.
        bodyTop_ = y_;
        bodyOnPage_ = title; // a title is body content: a page break after it is no blank page
    }

    // Closes the current page: prints the page footers from the bottom up, sets the page height
    // when it is unlimited, puts watermarks before all items and appends overlays after them.
    void finishPage() {
        std::vector<PlacedBand> footers;
        double total = 0;
        for (Band *band : report_.bands(BandKind::PageFooter)) {
            if (!band->visible)
                continue;
            BandContext context{report_, pageNumber(), record_};
            if (band->beforePrint)
                band->beforePrint(*band, context);
            // Visibility is checked again because the hook may have hidden the band.
            if (!context.print || !band->visible)
                continue;
            footers.push_back(measureBand(*band));
            total += footers.back().height;
            if (band->afterPrint) {
                BandContext after{report_, pageNumber(), record_};
                band->afterPrint(*band, after);
            }
        }
        // Footers end at bottom_; when the content already ran below bottom_ - total, they start
        // at the cursor instead. Example: bottom_ 1000, footers 40 and 20, y_ 700: they go at 940
        // and 980.
        double y = unlimited() ? y_ : std::max(y_, bottom_ - total);
        for (PlacedBand &footer : footers) {
            place(footer, y);
            y += footer.height;
        }
        Page &page = pages_.back();
        if (unlimited())
            page.heightMm = unitsToMm(y + mmToUnits(report_.page.marginBottomMm));
        // Watermarks lie behind the bands.
        std::vector<Item> marks;
        // The wrap cache is keyed by element address; clearing it makes watermark memos wrap from
        // their current text.
        lines_.clear();
        for (const auto &element : report_.watermarks())
            if (element->visible)
                elementItems(*element, left_, top_, marks, nullptr);
        if (!marks.empty()) {
            // Inserting the marks at the front shifts every item of this page, so the page-field
            // indices recorded for this page move by the same count.
            for (auto &[pageIndex, itemIndex] : pageFields_)
                if (pageIndex == pages_.size() - 1)
                    itemIndex += marks.size();
            page.items.insert(page.items.begin(), std::make_move_iterator(marks.begin()),
                              std::make_move_iterator(marks.end()));
        }
        // Overlays lie in front of everything.
        lines_.clear();
        // Height of the printable area, taken from the page height, which an unlimited page has
        // just received.
        const double area = mmToUnits(page.heightMm - report_.page.marginBottomMm) - top_;
        const auto &overlays = report_.overlays();
        for (std::size_t i = 0; i < overlays.size(); ++i) {
            const Element &element = *overlays[i];
            if (!element.visible)
                continue;
            // A centred overlay is shifted so its box starts halfway down the area whatever its
            // own top. Example: area 900, height 100, top 30 gives dy = top_ + 400 - 30, so the
            // box starts at top_ + 400.
            const double dy = report_.overlayCentred(i)
                                  ? top_ + std::floor((area - element.height) / 2) - element.top
                                  : top_;
            // Appended after everything else on the page, so overlays are painted on top.
            elementItems(element, left_, dy, page.items, nullptr);
        }
    }

    void newPage() {
        finishPage();
        startPage();
    }

    // Page headers, titles and column headers: placed where they fall.
    bool printFixed(Band &band) {
        if (!band.visible)
            return false;
        BandContext context{report_, pageNumber(), record_};
        if (band.beforePrint)
            band.beforePrint(band, context);
        if (!context.print || !band.visible)
            return false;
        PlacedBand placed = measureBand(band);
        place(placed, y_);
        y_ += placed.height;
        if (band.afterPrint) {
            BandContext after{report_, pageNumber(), record_};
            band.afterPrint(band, after);
        }
        return true;
    }

    // Body bands: the hook may cancel the band or ask for a page break. The break is taken only
    // when body content already lies on this page and the height is limited, so a band at the top
    // of a page does not leave a blank page.
    void printBand(Band &band, int record) {
        if (!band.visible)
            return;
        BandContext context{report_, pageNumber(), record};
        context.newPageBefore = band.newPageBefore;
        if (band.beforePrint)
            band.beforePrint(band, context);
        if (!context.print || !band.visible)
            return;
        if (context.newPageBefore && bodyOnPage_ && !unlimited())
            newPage();
        flow(band);
        bodyOnPage_ = true;
        if (band.afterPrint) {
            // A fresh context, so the after hook sees the page the band ended on.
            BandContext after{report_, pageNumber(), record};
            band.afterPrint(band, after);
        }
    }

    // Places a body band at the cursor: a band that does not fit moves on to
    // the next page; one taller than a whole page continues between lines.
    // A band moved whole is measured again on its new page: the page's
    // header hooks may have changed its elements (a layout that widens from
    // page 2 on).
    void flow(const Band &band) {
        PlacedBand placed = measureBand(band);
        bool whole = true;
        // After a page break a whole band is measured again; the remaining part of a split band
        // keeps its items.
        const auto moveOn = [&] {
            newPage();
            if (whole)
                placed = measureBand(band);
        };
        for (;;) {
            const double room = limit() - y_;
            if (placed.height <= room + kEpsilon) {
                place(placed, y_);
                y_ += placed.height;
                return;
            }
            const double fullRoom = limit() - bodyTop_;
            const bool tallerThanPage = placed.height > fullRoom + kEpsilon;
            // A band that would fit an empty body area moves to the next page whole rather than
            // splitting, unless this page has no body yet.
            if (bodyOnPage_ && !tallerThanPage) {
                moveOn();
                continue;
            }
            // Picks the lowest memo line bottom that still fits. Example: cuts 20, 40 and 60 with
            // room 50 give a cut at 40.
            double cut = 0;
            for (double candidate : placed.cuts)
                if (candidate <= room + kEpsilon && candidate > cut)
                    cut = candidate;
            // No line fits: move on if this page has body content, otherwise place the band whole
            // and let it run past the limit.
            if (cut <= kEpsilon) {
                if (bodyOnPage_) {
                    moveOn();
                    continue;
                }
                place(placed, y_); // nothing to split at: it overflows this page
                y_ += placed.height;
                return;
            }
            // whole becomes false so the rest is not measured again after the break.
            PlacedBand rest = split(placed, cut);
            place(placed, y_);
            y_ += placed.height;
            bodyOnPage_ = true;
            whole = false;
            newPage();
            placed = std::move(rest);
        }
    }

    // Keeps in `band` what lies above `cut` and returns the rest, moved up.
    static PlacedBand split(PlacedBand &band, double cut) {
        PlacedBand rest;
        rest.height = band.height - cut;
        std::vector<Item> keep;
        for (Item &item : band.items) {
            const QRectF r = item.rect.normalized();
            if (r.bottom() <= cut + kEpsilon) {
                keep.push_back(std::move(item));
            } else if (r.top() >= cut - kEpsilon) {
                item.rect.translate(0, -cut);
                for (QRectF &bar : item.bars)
                    bar.translate(0, -cut);
                rest.items.push_back(std::move(item));
            } else if (item.kind == ItemKind::Line || item.kind == ItemKind::Rect) {
                Item lower = item;
                if (item.kind == ItemKind::Line) {
                    item.rect = QRectF(r.left(), r.top(), r.width(), cut - r.top());
                    lower.rect = QRectF(r.left(), 0, r.width(), r.bottom() - cut);
                } else {
                    item.rect = QRectF(r.left(), r.top(), r.width(), cut - r.top());
                    lower.rect = QRectF(r.left(), 0, r.width(), r.bottom() - cut);
                }
                keep.push_back(std::move(item));
                rest.items.push_back(std::move(lower));
            } else {
                keep.push_back(std::move(item));
            }
        }
        for (double c : band.cuts)
            if (c > cut + kEpsilon)
                rest.cuts.push_back(c - cut);
        band.items = std::move(keep);
        band.height = cut;
        band.cuts.clear();
        return rest;
    }

    // Moves the band's items to page coordinates and appends them to the last page; page-numbered
    // text items have their page and item index recorded so run can fill in the numbers. Leaves
    // the band's items empty.
    void place(PlacedBand &band, double y) {
        Page &page = pages_.back();
        for (Item &item : band.items) {
            item.rect.translate(left_, y);
            for (QRectF &bar : item.bars)
                bar.translate(left_, y);
            if (item.numbering != PageNumbering::None)
                pageFields_.emplace_back(pages_.size() - 1, page.items.size());
            page.items.push_back(std::move(item));
        }
        band.items.clear();
    }

    // Headers print with record 0. Each child of each record runs with record_ set to n, so fixed
    // bands printed during it see that record. Footers and summaries get the last record number (0
    // when there was none), and record_ is restored for the enclosing group.
    void runGroup(Group &group) {
        const int outer = record_;
        for (const auto &band : group.headers())
            printBand(*band, 0);
        int record = 0;
        // Example: next true for 1 and 2 and false for 3 gives records 1 and 2, and the footers
        // see 2.
        for (int n = 1; group.next ? group.next(n) : n == 1; ++n) {
            record = n;
            for (const Group::Child &child : group.children()) {
                record_ = n;
                if (auto *band = std::get_if<Band *>(&child))
                    printBand(**band, n);
                else
                    runGroup(*std::get<Group *>(child));
            }
        }
        record_ = record;
        for (const auto &band : group.footers())
            printBand(*band, record);
        for (const auto &band : group.summaries())
            printBand(*band, record);
        record_ = outer;
    }

    // Auto-growing memos that need more lines than their height push down each visible element
    // that starts at or below the memo's design bottom and overlaps it horizontally, by the
    // largest such growth. A growing band reaches the lowest element bottom; others keep their
    // design height. Items come out as background, content, frame.
    PlacedBand measureBand(const Band &band) {
        lines_.clear();
        PlacedBand placed;
        // Growth of each memo, to move what lies below it in its column.
        struct Grown {
            double left;
            double right;
            double designBottom;
            double growth;
        };
        std::vector<Grown> grown;
        for (const auto &element : band.elements()) {
            if (!element->visible || element->kind() != ElementKind::Memo)
                continue;
            const auto &memo = static_cast<const Memo &>(*element);
            if (!memo.autoGrow)
                continue;
            // Example: 5 lines of 12 units need 60, so a memo 40 high grows by 20.
            const double needed = memoLines(memo).size() * measure(memo.font).lineHeight();
            if (needed > memo.height)
                grown.push_back({memo.left, memo.right(), memo.bottom(), needed - memo.height});
        }
        std::vector<Item> content;
        double bottom = band.height;
        for (const auto &element : band.elements()) {
            if (!element->visible)
                continue;
            double shift = 0;
            for (const Grown &g : grown)
                if (g.designBottom <= element->top + kEpsilon && element->left < g.right &&
                    element->right() > g.left)
                    shift = std::max(shift, g.growth);
            // Memo line bottoms are collected as split points, already shifted with their memo.
            const double height = elementItems(*element, 0, shift, content, &placed.cuts);
            if (band.growing)
                bottom = std::max(bottom, element->top + shift + height);
        }
        placed.height = bottom;
        // Band background and frame span the full printable width.
        const QRectF box(0, 0, width_, bottom);
        if (band.background.alpha() > 0)
            placed.items.push_back(fillItem(band.name(), box, band.background));
        placed.items.insert(placed.items.end(), std::make_move_iterator(content.begin()),
                            std::make_move_iterator(content.end()));
        appendFrame(placed.items, band.name(), box, band.frame);
        return placed;
    }

    // Lines of a memo, wrapped once per band measurement.
    const std::vector<std::string> &memoLines(const Memo &memo) {
        auto found = lines_.find(&memo);
        if (found == lines_.end()) {
            std::vector<std::string> lines = memo.wordWrap
                                                 ? measure(memo.font).wrap(memo.text, memo.width)
                                                 : splitParagraphs(memo.text);
            found = lines_.emplace(&memo, std::move(lines)).first;
        }
        return found->second;
    }

    // Items of one element at (dx, dy) + its place; returns its height.
    double elementItems(const Element &element, double dx, double dy, std::vector<Item> &items,
                        std::vector<double> *cuts) {
        QRectF box(dx + element.left, dy + element.top, element.width, element.height);
        std::vector<Item> own;
        switch (element.kind()) {
        case ElementKind::Label: {
            const auto &label = static_cast<const Label &>(element);
            const TextMeasure &m = measure(label.font);
            const std::vector<std::string> lines = splitParagraphs(label.text);
            // The width becomes the widest line: Right keeps the right edge, Center the centre,
            // anything else the left edge.
            if (label.autoSize && label.rotation == 0) {
                double wide = 0;
                for (const std::string &line : lines)
                    wide = std::max(wide, m.width(line));
                if (label.align == HAlign::Right)
                    box.setLeft(box.right() - wide);
                else if (label.align == HAlign::Center)
                    box = QRectF(box.center().x() - wide / 2, box.top(), wide, box.height());
                else
                    box.setWidth(wide);
            }
            if (label.rotation != 0 || lines.size() == 1) {
                Item item = textItem(label, label.text, box, label.font, label.align, label.valign);
                item.rotation = label.rotation;
                own.push_back(std::move(item));
            } else {
                const double block = m.lineHeight() * static_cast<double>(lines.size());
                double y = box.top();
                if (label.valign == VAlign::Center)
                    y += (box.height() - block) / 2;
                else if (label.valign == VAlign::Bottom)
                    y += box.height() - block;
                for (const std::string &line : lines) {
                    own.push_back(textItem(label, line,
                                           QRectF(box.left(), y, box.width(), m.lineHeight()),
                                           label.font, label.align, VAlign::Top));
                    y += m.lineHeight();
                }
            }
            break;
        }
        case ElementKind::Memo: {
            const auto &memo = static_cast<const Memo &>(element);
            const TextMeasure &m = measure(memo.font);
            const std::vector<std::string> &lines = memoLines(memo);
            const double needed = m.lineHeight() * static_cast<double>(lines.size());
            // autoGrow only enlarges the box; a taller box keeps its height.
            if (memo.autoGrow && needed > box.height())
                box.setHeight(needed);
            double y = box.top();
            for (const std::string &line : lines) {
                own.push_back(textItem(memo, line,
                                       QRectF(box.left(), y, box.width(), m.lineHeight()),
                                       memo.font, memo.align, VAlign::Top));
                y += m.lineHeight();
                if (cuts)
                    cuts->push_back(y);
            }
            break;
        }
        case ElementKind::Image: {
            const auto &image = static_cast<const Image &>(element);
            if (image.empty())
                break;
            const QRectF at = pictureRect(image, box);
            // The box follows the picture, so the frame and returned height match the picture.
            if (image.autoSize)
                box = at;
            Item item;
            item.kind = ItemKind::Image;
            item.name = image.name();
            item.tag = image.tag;
            item.rect = at;
            item.image = image.picture;
            own.push_back(std::move(item));
            break;
        }
        case ElementKind::Shape: {
            const auto &shape = static_cast<const Shape &>(element);
            if (shape.shape == ShapeKind::HorizontalLine) {
                const double y = box.center().y();
                own.push_back(lineItem(shape.name(), {box.left(), y}, {box.right(), y},
                                       shape.penWidth, shape.penColor, shape.dotted));
            } else if (shape.shape == ShapeKind::VerticalLine) {
                const double x = box.center().x();
                own.push_back(lineItem(shape.name(), {x, box.top()}, {x, box.bottom()},
                                       shape.penWidth, shape.penColor, shape.dotted));
            } else {
                Item item;
                item.kind = ItemKind::Rect;
                item.name = shape.name();
                item.tag = shape.tag;
                item.rect = box;
                item.penWidth = shape.outline ? shape.penWidth : 0;
                item.penColor = shape.penColor;
                item.dotted = shape.dotted;
                item.fill = shape.fill;
                own.push_back(std::move(item));
            }
            break;
        }
        case ElementKind::Barcode: {
            const auto &barcode = static_cast<const Barcode &>(element);
            // No symbol for an empty text or box; background and frame are still added below.
            if (barcode.text.empty() || box.isEmpty())
                break;
            // An EOrvoException from the encoder leaves this method and the layout run.
            const BarcodeMatrix matrix =
                encodeBarcode(barcode.type, barcode.text, barcode.qrEccLevel);
            Item item;
            item.kind = ItemKind::Barcode;
            item.name = barcode.name();
            item.tag = barcode.tag;
            item.text = barcode.text;
            item.penColor = barcode.color;
            item.modulesWide = matrix.width;
            item.modulesHigh = matrix.height;
            if (barcode.type == BarcodeType::Code128) {
                item.rect = box;
                // Module width is the box width shared by the modules; bars span the box height.
                // Example: 100 modules in 200 units give bars 2 units per module.
                appendBars(item, matrix, box, box.width() / matrix.width, box.height());
            } else {
                // QR modules are square at the smaller scale and the symbol is centred. Example:
                // 23 modules in a 230 x 115 box give module 5 and a 115-unit symbol 57.5 units
                // from the left.
                const double module =
                    std::min(box.width() / matrix.width, box.height() / matrix.height);
                const QRectF symbol(box.left() + (box.width() - module * matrix.width) / 2,
                                    box.top() + (box.height() - module * matrix.height) / 2,
                                    module * matrix.width, module * matrix.height);
                item.rect = symbol;
                appendBars(item, matrix, symbol, module, module);
            }
            own.push_back(std::move(item));
            break;
        }
        case ElementKind::PageField: {
            const auto &field = static_cast<const PageField &>(element);
            Item item = textItem(field, field.prefix, box, field.font, field.align, field.valign);
            // Only the prefix is set now; run appends the numbers once the page count is known.
            item.numbering = field.showTotal ? PageNumbering::NumberOfTotal : PageNumbering::Number;
            own.push_back(std::move(item));
            break;
        }
        }
        if (element.background.alpha() > 0)
            items.push_back(fillItem(element.name(), box, element.background));
        items.insert(items.end(), std::make_move_iterator(own.begin()),
                     std::make_move_iterator(own.end()));
        appendFrame(items, element.name(), box, element.frame);
        return box.height();
    }

    Report &report_;
    int index_;
    ProgressWindow &progress_;
    double left_ = 0, top_ = 0, width_ = 0, bottom_ = 0;
    double y_ = 0;
    double bodyTop_ = 0;
    double footerReserve_ = 0;
    // True once body content lies on the current page.
    bool bodyOnPage_ = false;
    bool titleDone_ = false;
    // Record number handed to fixed bands and page footers.
    int record_ = 0;
    std::vector<Page> pages_;
    // Page index and item index of each page-numbered item, filled in at the end of run.
    std::vector<std::pair<std::size_t, std::size_t>> pageFields_;
    std::map<std::string, TextMeasure> measures_;
    std::unordered_map<const Memo *, std::vector<std::string>> lines_;
};

} // namespace

// index goes into each Page's report field.
std::vector<Page> layoutReport(Report &report, int index, ProgressWindow &progress) {
    return Layouter(report, index, progress).run();
}

} // namespace orvo::report
