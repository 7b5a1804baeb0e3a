/*
 * Draws a page's display list onto any QPainter and picks the Qt page layout for a page's paper
 * size. paintPage handles the items in list order, so later items paint over earlier ones. Text
 * gets its alignment flags from textFlags and a font scaled to the device's logical DPI. Lines and
 * rectangles share the pen built by itemPen.
 */
#include "platform/report/display_list.h"
#include "platform/report/text_metrics.h"

#include <QPageSize>
#include <QPaintDevice>
#include <QPainter>

#include <cmath>

namespace orvo::report {

namespace {

// TextDontClip lets text spill past its rect instead of being cut off, and TextSingleLine draws
// line breaks as spaces. Each alignment value adds one horizontal or one vertical Qt flag.
int textFlags(const Item &item) {
    int flags = Qt::TextDontClip | Qt::TextSingleLine;
    switch (item.align) {
    case HAlign::Left:
        flags |= Qt::AlignLeft;
        break;
    case HAlign::Center:
        flags |= Qt::AlignHCenter;
        break;
    case HAlign::Right:
        flags |= Qt::AlignRight;
        break;
    }
    switch (item.valign) {
    case VAlign::Top:
        flags |= Qt::AlignTop;
        break;
    case VAlign::Center:
        flags |= Qt::AlignVCenter;
        break;
    case VAlign::Bottom:
        flags |= Qt::AlignBottom;
        break;
    }
    return flags;
}

void paintText(QPainter &painter, const Item &item, double dpi) {
    painter.setFont(qtFont(item.font, dpi));
    painter.setPen(item.font.color);
    const QString text = QString::fromStdString(item.text);
    // A 90-degree item reads bottom to top: the origin moves to the rect's bottom-left corner and
    // the axes turn by -90 degrees, so the box swaps width and height. For example, a rect 20 wide
    // and 100 tall becomes a 100 by 20 box along the turned x axis. Any other rotation is drawn
    // unrotated.
    if (item.rotation == 90) {
        painter.save();
        painter.translate(item.rect.left(), item.rect.bottom());
        painter.rotate(-90);
        painter.drawText(QRectF(0, 0, item.rect.height(), item.rect.width()), textFlags(item),
                         text);
        painter.restore();
    } else {
        painter.drawText(item.rect, textFlags(item), text);
    }
}

QPen itemPen(const Item &item) {
    // A width of zero or less draws no outline at all; a Qt pen of width 0 would still draw a
    // one-pixel cosmetic line.
    if (item.penWidth <= 0)
        return QPen(Qt::NoPen);
    QPen pen(item.penColor, item.penWidth);
    pen.setStyle(item.dotted ? Qt::DotLine : Qt::SolidLine);
    // Flat caps end lines exactly at their endpoints instead of extending them by half the pen
    // width.
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

} // namespace

QPageLayout paperLayout(const Page &page) {
    // Sizes within half a millimetre of A4 get the named A4 size in the matching orientation; any
    // other size is an exact custom portrait size. Margins are zero, so item coordinates start at
    // the paper's edge.
    const auto near = [](double a, double b) { return std::fabs(a - b) < 0.5; };
    const QMarginsF none(0, 0, 0, 0);
    if (near(page.widthMm, 210) && near(page.heightMm, 297))
        return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, none);
    if (near(page.widthMm, 297) && near(page.heightMm, 210))
        return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, none);
    return QPageLayout(QPageSize(QSizeF(page.widthMm, page.heightMm), QPageSize::Millimeter,
                                 QString(), QPageSize::ExactMatch),
                       QPageLayout::Portrait, none);
}

void paintPage(QPainter &painter, const Page &page) {
    // With no device, kUnitsPerInch is used as the DPI for font scaling.
    const double dpi = painter.device() ? painter.device()->logicalDpiY() : kUnitsPerInch;
    // Saving and restoring around the page keeps the pens, brushes and fonts set here from
    // reaching the caller's painter.
    painter.save();
    for (const Item &item : page.items) {
        switch (item.kind) {
        case ItemKind::Text:
            paintText(painter, item, dpi);
            break;
        case ItemKind::Line:
            painter.setPen(itemPen(item));
            painter.drawLine(item.rect.topLeft(), item.rect.bottomRight());
            break;
        case ItemKind::Rect:
            painter.setPen(itemPen(item));
            // A fully transparent fill leaves the interior unpainted.
            painter.setBrush(item.fill.alpha() > 0 ? QBrush(item.fill) : QBrush(Qt::NoBrush));
            painter.drawRect(item.rect);
            break;
        case ItemKind::Image:
            painter.drawImage(item.rect, item.image);
            break;
        case ItemKind::Barcode:
            for (const QRectF &bar : item.bars)
                painter.fillRect(bar, item.penColor);
            break;
        }
    }
    painter.restore();
}

} // namespace orvo::report
