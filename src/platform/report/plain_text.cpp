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

// What a box's label loses to the icon and the margins, rounded up.
constexpr int kBesideTheText = 100;

// Whether `text` fits in a box's label on `screen` as the label draws it,
// wrapped at spaces: no taller than half the screen, and no run without
// spaces wider than the widest label Qt gives a box before it cuts a run at
// the box's edge (the whole of a screen up to 1024 pixels wide, else the
// screen less 480 pixels, at most 1000). The height is measured at the width
// of a box of prose (half the screen, at most 500 pixels), never less than
// the box shows.
bool fitsInBox(const QString &text, const QFontMetrics &metrics, const QRect &screen) {
    const int prose = std::max(120, std::min(screen.width() / 2, 500) - kBesideTheText);
    const int widest =
        (screen.width() <= 1024 ? screen.width() : std::min(screen.width() - 480, 1000)) -
        kBesideTheText;
    const QRect laid =
        metrics.boundingRect(QRect(0, 0, prose, INT_MAX / 2), Qt::TextWordWrap, text);
    return laid.width() <= std::max(prose, widest) &&
           laid.height() <= std::max(screen.height() / 2, metrics.lineSpacing());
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
    if (text.size() <= kMostMeasured && fitsInBox(text, metrics, screen))
        return text;
    // The beginning and the end, as long as each can be with " … " between
    // them: the beginning names the file or the field, the end says what is
    // wrong with it.
    const QString ellipsis = QStringLiteral(" \u2026 ");
    const auto joined = [&text, &ellipsis](qsizetype kept) {
        qsizetype head = (kept + 1) / 2;
        qsizetype tail = kept / 2;
        // Never half of a character that takes two code units.
        if (head > 0 && text.at(head - 1).isHighSurrogate())
            --head;
        if (tail > 0 && text.at(text.size() - tail).isLowSurrogate())
            --tail;
        return text.left(head) + ellipsis + text.right(tail);
    };
    qsizetype fits = 0;
    qsizetype tooLong = std::min(text.size(), kMostMeasured) + 1;
    while (tooLong - fits > 1) {
        const qsizetype middle = fits + (tooLong - fits) / 2;
        if (fitsInBox(joined(middle), metrics, screen))
            fits = middle;
        else
            tooLong = middle;
    }
    return joined(fits);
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
