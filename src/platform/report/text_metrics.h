#pragma once
// Text measurement at a fixed 96-dpi reference (never the screen's), with
// hinting off, so that layout gives the same result on every machine.

#include "platform/report/report_types.h"

#include <QFont>

#include <string>
#include <string_view>
#include <vector>

class QPaintDevice;

namespace orvo::report {

// Installed family for a family name of the templates: Arial, Times New Roman
// and Courier New map to the metric-compatible Liberation faces; Lucida
// Console, which Debian lacks, falls back to the monospaced one.
QString resolveFamily(std::string_view family);

// The Qt font of a FontStyle for a device of `deviceDpi` (96: the reference).
QFont qtFont(const FontStyle &style, double deviceDpi = kUnitsPerInch);

// The 96-dpi device every measurement is made against.
QPaintDevice &referenceDevice();

// Measurement of texts in one font, in layout units.
class TextMeasure {
public:
    explicit TextMeasure(const FontStyle &style);
    double width(std::string_view text) const;
    double lineHeight() const { return lineHeight_; }
    // Lines of `text` wrapped at `width` (at blanks; a word wider than the
    // width is broken between characters). CR LF, CR and LF end paragraphs.
    std::vector<std::string> wrap(std::string_view text, double width) const;

private:
    QFont font_;
    double lineHeight_ = 0;
};

// Width of `text` in `style`, in layout units.
double textWidth(const FontStyle &style, std::string_view text);

// CR LF, CR and LF as paragraph ends.
std::vector<std::string> splitParagraphs(std::string_view text);

} // namespace orvo::report
