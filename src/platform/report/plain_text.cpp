#include "platform/report/plain_text.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QRect>
#include <QScreen>
#include <QTextDocument>

#include <algorithm>
#include <climits>
#include <memory>

namespace orvo::report {

namespace {

// Past this many characters a box never shows the whole text, so that
// measuring it costs the same for any text.
constexpr qsizetype kMostMeasured = 4000;

// The height `text` takes in a box's label on `screen`, measured narrower than
// a box of prose gets (half the screen, at most 500 pixels, less the icon and
// the margins) and wrapped both at words and anywhere, so that it is never
// less than what the box will show.
int heightInBox(const QString &text, const QFontMetrics &metrics, const QRect &screen) {
    const int width = std::max(120, std::min(screen.width() / 2, 500) - 100);
    const QRect area(0, 0, width, INT_MAX / 2);
    return std::max(metrics.boundingRect(area, Qt::TextWordWrap, text).height(),
                    metrics.boundingRect(area, Qt::TextWrapAnywhere, text).height());
}

QRect screenOf(QWidget *parent) {
    const QScreen *screen = parent != nullptr ? parent->screen() : nullptr;
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 800, 600);
}

} // namespace

QLabel *plainLabel(const QString &text, QWidget *parent) {
    auto label = std::make_unique<QLabel>(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label.release();
}

QString plainToolTip(const QString &text) {
    // A tooltip has no text format of its own: it is given as HTML that
    // holds the text escaped, so that it is drawn as the characters it has.
    return Qt::convertFromPlainText(text, Qt::WhiteSpacePre);
}

QString textThatFits(const QString &text, const QRect &screen) {
    const QFontMetrics metrics(QApplication::font("QMessageBox"));
    const int budget = std::max(screen.height() / 2, metrics.lineSpacing());
    if (text.size() <= kMostMeasured && heightInBox(text, metrics, screen) <= budget)
        return text;
    const QString ellipsis(QChar(0x2026));
    // The longest beginning that fits with the ellipsis after it.
    qsizetype fits = 0;
    qsizetype tooLong = std::min(text.size(), kMostMeasured) + 1;
    while (tooLong - fits > 1) {
        const qsizetype middle = fits + (tooLong - fits) / 2;
        if (heightInBox(text.left(middle) + ellipsis, metrics, screen) <= budget)
            fits = middle;
        else
            tooLong = middle;
    }
    // Never half of a character that takes two code units.
    if (fits > 0 && text.at(fits - 1).isHighSurrogate())
        --fits;
    return text.left(fits) + ellipsis;
}

void showMessage(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                 const QString &text) {
    QMessageBox box(icon, title, QString(), QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    const QString shown = textThatFits(text, screenOf(parent));
    box.setText(shown);
    if (shown != text)
        box.setDetailedText(text);
    box.exec();
}

} // namespace orvo::report
