/*
 * Maps template font names to installed faces, builds Qt fonts, and measures and wraps text
 * against one shared 96-dpi image rather than any screen. TextMeasure builds its font once through
 * qtFont and reads the line spacing at construction. width and wrap then query that same reference
 * device. wrap first cuts the text into paragraphs with splitParagraphs, then lets QTextLayout
 * break each non-empty paragraph into lines no wider than the given width.
 */
#include "platform/report/text_metrics.h"

#include "platform/util/strings.h"

#include <QFontMetricsF>
#include <QImage>
#include <QTextLayout>

namespace orvo::report {

namespace {

QString toQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

QString resolveFamily(std::string_view family) {
    const std::string name = lowerAscii(trim(family));
    if (name == "arial" || name == "helvetica")
        return QStringLiteral("Liberation Sans");
    if (name == "times new roman" || name == "times")
        return QStringLiteral("Liberation Serif");
    if (name == "courier new" || name == "courier" || name == "lucida console")
        return QStringLiteral("Liberation Mono");
    // A family not in the table is passed on as given: untrimmed, in its original case.
    return toQString(family);
}

QFont qtFont(const FontStyle &style, double deviceDpi) {
    QFont font(resolveFamily(style.family));
    // A zero or negative size would give Qt an invalid font, so it becomes 1 point.
    const double size = style.size > 0 ? style.size : 1.0;
    // The size is scaled so that glyphs keep the same pixel size as on the reference device. For
    // example, 9 pt on a 192-dpi device becomes 4.5 pt, which is 12 pixels there, the same 12
    // pixels that 9 pt gives at 96 dpi.
    font.setPointSizeF(size * kUnitsPerInch / deviceDpi);
    font.setBold(style.bold);
    font.setItalic(style.italic);
    font.setUnderline(style.underline);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QPaintDevice &referenceDevice() {
    // 3780 dots per metre is 96 dots per inch.
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32);
        image.setDotsPerMeterX(3780);
        image.setDotsPerMeterY(3780);
        return image;
    }();
    return device;
}

std::vector<std::string> splitParagraphs(std::string_view text) {
    std::vector<std::string> paragraphs;
    std::string current;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            paragraphs.push_back(std::move(current));
            current.clear();
            // CR LF counts as one break, so "a\r\nb" gives {"a", "b"}, not an extra empty
            // paragraph.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            current += c;
        }
    }
    // The last paragraph is always pushed. Empty text therefore gives one empty paragraph, and
    // "a\n" gives {"a", ""}.
    paragraphs.push_back(std::move(current));
    return paragraphs;
}

TextMeasure::TextMeasure(const FontStyle &style) : font_(qtFont(style)) {
    lineHeight_ = QFontMetricsF(font_, &referenceDevice()).lineSpacing();
}

double TextMeasure::width(std::string_view text) const {
    return QFontMetricsF(font_, &referenceDevice()).horizontalAdvance(toQString(text));
}

std::vector<std::string> TextMeasure::wrap(std::string_view text, double width) const {
    std::vector<std::string> lines;
    for (const std::string &paragraph : splitParagraphs(text)) {
        // Empty paragraphs are kept as blank lines. A non-positive width leaves the paragraph
        // whole, as one line.
        if (paragraph.empty() || width <= 0) {
            lines.push_back(paragraph);
            continue;
        }
        const QString qtext = toQString(paragraph);
        QTextLayout layout(qtext, font_, &referenceDevice());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            // The line is cut from the source text by offset and length, so the blanks at the
            // break are included and are stripped below.
            QString part = qtext.mid(line.textStart(), line.textLength());
            while (!part.isEmpty() && part.back().isSpace())
                part.chop(1);
            lines.push_back(part.toStdString());
        }
        layout.endLayout();
    }
    return lines;
}

double textWidth(const FontStyle &style, std::string_view text) {
    // Builds a fresh font and metrics on every call; use a TextMeasure to measure many texts.
    return TextMeasure(style).width(text);
}

} // namespace orvo::report
