#pragma once
// The display list: what a report run yields. Pages of placed items in
// page-absolute 1/96-inch units. Templates and tests read it; the PDF writer,
// the printer and the preview only paint it.

#include "platform/report/report_types.h"

#include <QImage>
#include <QPageLayout>
#include <QRectF>

#include <string>
#include <vector>

class QPainter;

namespace orvo::report {

enum class ItemKind { Text, Line, Rect, Image, Barcode };

// Text items of page fields: their text is the page number ("n") or the page
// number and the pages of the report ("n/m") after the field's prefix.
enum class PageNumbering { None, Number, NumberOfTotal };

struct Item {
    ItemKind kind = ItemKind::Text;
    std::string name; // element that produced it ("" for frames of bands)
    QRectF rect;      // Text, Rect, Image, Barcode: the box; Line: from top-left to bottom-right

    // Text: one line of text drawn in rect; rotation 90 runs it bottom to top.
    std::string text;
    FontStyle font;
    HAlign align = HAlign::Left;
    VAlign valign = VAlign::Top;
    int rotation = 0;
    PageNumbering numbering = PageNumbering::None;

    // Line and Rect outline.
    double penWidth = 1.0;
    QColor penColor = Qt::black;
    bool dotted = false;
    // Rect fill (transparent: none).
    QColor fill = Qt::transparent;

    // Image: the picture drawn into rect.
    QImage image;

    // Barcode: the dark modules as rectangles, page-absolute, and the symbol's
    // size in modules.
    std::vector<QRectF> bars;
    int modulesWide = 0;
    int modulesHigh = 0;

    int tag = 0;
};

struct Page {
    double widthMm = 0;
    double heightMm = 0;
    int report = 0;    // position of the report in its job
    int number = 1;    // page number within its report
    int pageCount = 1; // pages of its report
    std::vector<Item> items;

    double widthUnits() const { return mmToUnits(widthMm); }
    double heightUnits() const { return mmToUnits(heightMm); }
};

struct DisplayList {
    std::string title; // job and document name
    std::vector<Page> pages;
};

// Paints one page in the painter's current coordinates, 1 unit = 1 logical
// unit of the painter. Fonts keep their 96-dpi size whatever the resolution of
// the painter's device; the caller's transform maps units to the device.
void paintPage(QPainter &painter, const Page &page);

// The paper of a page without margins (A4 by name, other sizes as custom
// sizes in millimetres).
QPageLayout paperLayout(const Page &page);

} // namespace orvo::report
