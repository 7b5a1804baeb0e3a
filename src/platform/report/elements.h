#pragma once
// What a band holds: labels, memos, images, shapes, barcodes and page fields.
// Geometry is in layout units relative to the band (or, for watermarks, to
// the printable area of the page). Members are public: templates and their
// hooks change texts and geometry while a report runs.

#include "platform/report/barcode.h"
#include "platform/report/report_types.h"

#include <QImage>

#include <string>
#include <string_view>

namespace orvo::report {

enum class ElementKind { Label, Memo, Image, Shape, Barcode, PageField };

// Sides of the frame drawn around an element.
struct FrameSides {
    bool left = false;
    bool top = false;
    bool right = false;
    bool bottom = false;
    double width = 1.0;
    QColor color = Qt::black;

    void setAll(bool on) { left = top = right = bottom = on; }
    bool any() const { return left || top || right || bottom; }
};

class Element {
public:
    Element(ElementKind kind, std::string name) : kind_(kind), name_(std::move(name)) {}
    virtual ~Element() = default;
    Element(const Element &) = delete;
    Element &operator=(const Element &) = delete;

    ElementKind kind() const { return kind_; }
    const std::string &name() const { return name_; }

    void setBounds(double l, double t, double w, double h) {
        left = l;
        top = t;
        width = w;
        height = h;
    }
    double right() const { return left + width; }
    double bottom() const { return top + height; }

    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
    bool visible = true;
    FrameSides frame;
    QColor background = Qt::transparent;
    // Free mark for the templates (e.g. which font rule applies to a field).
    int tag = 0;

private:
    ElementKind kind_;
    std::string name_;
};

// One line of text (CR LF starts another). With autoSize the width follows
// the text, keeping the left edge, the centre or the right edge by the
// alignment. Rotation 90 runs the text bottom to top along the frame.
class Label : public Element {
public:
    explicit Label(std::string name) : Element(ElementKind::Label, std::move(name)) {}
    std::string text;
    FontStyle font;
    HAlign align = HAlign::Left;
    VAlign valign = VAlign::Top;
    bool autoSize = false;
    int rotation = 0; // 0 or 90
};

// Wrapped text; with autoGrow it becomes as tall as its lines (never lower
// than its design height) and a growing band grows with it.
class Memo : public Element {
public:
    explicit Memo(std::string name) : Element(ElementKind::Memo, std::move(name)) {}
    std::string text;
    FontStyle font;
    HAlign align = HAlign::Left;
    bool wordWrap = true;
    bool autoGrow = true;
};

// A picture from a file or from bytes (format recognised from the content).
class Image : public Element {
public:
    explicit Image(std::string name) : Element(ElementKind::Image, std::move(name)) {}
    bool loadFile(const std::string &path);
    bool loadData(std::string_view bytes);
    void clear() { picture = QImage(); }
    bool empty() const { return picture.isNull(); }

    QImage picture;
    bool center = false;   // centre the picture in the box
    bool scaled = false;   // fit the box keeping the proportions
    bool stretch = false;  // fill the box
    bool autoSize = false; // the box takes the picture's size (1 pixel = 1 unit)
};

enum class ShapeKind { Rectangle, HorizontalLine, VerticalLine };

// Rectangle (outline and/or shading) or a horizontal or vertical line through
// the middle of the box.
class Shape : public Element {
public:
    explicit Shape(std::string name) : Element(ElementKind::Shape, std::move(name)) {}
    ShapeKind shape = ShapeKind::Rectangle;
    double penWidth = 1.0;
    QColor penColor = Qt::black;
    bool dotted = false;
    bool outline = true;
    QColor fill = Qt::transparent; // shading
};

// Code 128 bars stretched across the box, or a QR code scaled to the box and
// centred in it; both drawn as rectangles.
class Barcode : public Element {
public:
    explicit Barcode(std::string name) : Element(ElementKind::Barcode, std::move(name)) {}
    BarcodeType type = BarcodeType::Code128;
    QrEccLevel qrEccLevel = QrEccLevel::Default;
    std::string text;
    QColor color = Qt::black;
};

// "n" or "n/m" after a prefix: n is the page number within the report, m the
// number of pages of that report (also inside a chained job).
class PageField : public Element {
public:
    explicit PageField(std::string name) : Element(ElementKind::PageField, std::move(name)) {}
    std::string prefix;
    bool showTotal = true;
    FontStyle font;
    HAlign align = HAlign::Left;
    VAlign valign = VAlign::Top;
};

} // namespace orvo::report
