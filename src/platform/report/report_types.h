#pragma once
// Basic types of the banded report engine: layout units, fonts, alignment
// and page set-up. Layout works in 1/96-inch units held as doubles.

#include <QColor>

#include <string>

namespace orvo::report {

inline constexpr double kUnitsPerInch = 96.0;
inline constexpr double kMmPerInch = 25.4;

inline constexpr double mmToUnits(double mm) {
    return mm * kUnitsPerInch / kMmPerInch;
}
inline constexpr double unitsToMm(double units) {
    return units * kMmPerInch / kUnitsPerInch;
}

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Center, Bottom };

// A font as the templates name it: the family names "Arial", "Times New
// Roman" and "Courier New" resolve to the metric-compatible faces installed
// with the system (see text_metrics.h). Sizes are points.
struct FontStyle {
    std::string family = "Arial";
    double size = 9.0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    QColor color = Qt::black;
};

enum class Orientation { Portrait, Landscape };

// Paper and margins of a report. Width and height are the paper in portrait
// terms; Landscape swaps them. With unlimitedHeight the report lays out on
// one page as tall as its content (continuous roll paper).
struct PageSetup {
    double paperWidthMm = 210.0;
    double paperHeightMm = 297.0;
    Orientation orientation = Orientation::Portrait;
    double marginTopMm = 0.0;
    double marginBottomMm = 0.0;
    double marginLeftMm = 0.0;
    double marginRightMm = 0.0;
    bool unlimitedHeight = false;

    double widthMm() const {
        return orientation == Orientation::Portrait ? paperWidthMm : paperHeightMm;
    }
    double heightMm() const {
        return orientation == Orientation::Portrait ? paperHeightMm : paperWidthMm;
    }
    static PageSetup a4(Orientation orientation = Orientation::Portrait) {
        PageSetup setup;
        setup.orientation = orientation;
        return setup;
    }
    static PageSetup custom(double widthMm, double heightMm) {
        PageSetup setup;
        setup.paperWidthMm = widthMm;
        setup.paperHeightMm = heightMm;
        return setup;
    }
};

} // namespace orvo::report
