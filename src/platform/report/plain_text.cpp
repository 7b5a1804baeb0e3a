#include "platform/report/plain_text.h"

#include <QApplication>
#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QRect>
#include <QScreen>
#include <QStyle>
#include <QTextLayout>

#include <algorithm>
#include <memory>

namespace orvo::report {

namespace {

// Past this many characters a box never shows the whole text, so that
// measuring it costs the same for any text.
constexpr qsizetype kMostMeasured = 4000;

// What a box's label loses to the icon and the margins, rounded up.
constexpr int kBesideTheText = 100;

// A label laid out as a box lays out its own: in the box's font, plain,
// wrapped at spaces, with the text interaction the style gives a box's label.
// (A selectable label is laid out as a document, where a TAB reaches the
// next tab stop and a paragraph separator starts a new line.)
class BoxLabel {
public:
    BoxLabel() {
        label_.setFont(QApplication::font("QMessageBox"));
        label_.setTextFormat(Qt::PlainText);
        label_.setWordWrap(true);
        label_.setTextInteractionFlags(Qt::TextInteractionFlags(
            QApplication::style()->styleHint(QStyle::SH_MessageBox_TextInteractionFlags)));
    }

    // Whether `text` fits in a box's label on `screen`: no taller than half
    // the screen, and no run without spaces wider than the widest label Qt
    // gives a box before it cuts a run at the box's edge (the whole of a
    // screen up to 1024 pixels wide, else the screen less 480 pixels, at most
    // 1000). The height is measured at the width of a box of prose (half the
    // screen, at most 500 pixels), never less than the box shows.
    bool fits(const QString &text, const QRect &screen) {
        const int prose = std::max(120, std::min(screen.width() / 2, 500) - kBesideTheText);
        const int widest =
            (screen.width() <= 1024 ? screen.width() : std::min(screen.width() - 480, 1000)) -
            kBesideTheText;
        label_.setText(text);
        // A wrapped label's narrowest width is that of its widest run.
        return label_.minimumSizeHint().width() <= std::max(prose, widest) &&
               label_.heightForWidth(prose) <=
                   std::max(screen.height() / 2, label_.fontMetrics().lineSpacing());
    }

private:
    QLabel label_;
};

QRect screenOf(QWidget *parent) {
    const QScreen *screen = parent != nullptr ? parent->screen() : nullptr;
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 800, 600);
}

// `box` showing `text` as written, cut to fit its screen, with the whole
// text in its details when it was cut.
void setTextAsWritten(QMessageBox &box, const QString &text) {
    box.setTextFormat(Qt::PlainText);
    const QString shown = textThatFits(text, screenOf(box.parentWidget()));
    box.setText(shown);
    if (shown != text)
        box.setDetailedText(text);
}

// The lines a tooltip's label shows `text` in, in `font`, none wider than
// `width`: the text itself when each of its lines fits, else its lines broken
// as a text document breaks them (at a space, or anywhere in a run without
// one), with a line feed at each break.
QString linesWithin(const QString &text, const QFont &font, int width) {
    QString separated = text;
    separated.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(separated, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QString lines;
    bool broken = false;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        QStringView part = QStringView(separated).mid(line.textStart(), line.textLength());
        if (!lines.isEmpty() && !lines.endsWith(QLatin1Char('\n'))) {
            lines += QLatin1Char('\n');
            broken = true;
        }
        if (part.endsWith(QChar::LineSeparator)) {
            part.chop(1);
            lines += part;
            lines += QLatin1Char('\n');
        } else {
            lines += part;
        }
    }
    layout.endLayout();
    return broken ? lines : text;
}

// A tooltip's label as Qt sized it: on one line where the screen is wide
// enough for it (Qt wraps a text that looks like HTML at about 80
// characters), else in lines that fit the screen (Qt lets a run without
// spaces run off it); kept inside the screen.
void fitToolTip(QLabel &tip) {
    const QScreen *screen = tip.screen();
    const QRect area = screen != nullptr ? screen->geometry() : QRect(0, 0, 800, 600);
    // What the label and its window add around its text, and the pixel Qt
    // adds to a tip.
    const int beside = 2 * tip.margin() + std::max(tip.indent(), 0) + tip.frameGeometry().width() -
                       tip.contentsRect().width() + 1;
    tip.setWordWrap(false);
    const QString lines = linesWithin(tip.text(), tip.font(), std::max(1, area.width() - beside));
    if (lines != tip.text())
        tip.setText(lines);
    tip.resize(tip.sizeHint() + QSize(1, 0));
    const QRect shown = tip.frameGeometry();
    QPoint at = shown.topLeft();
    at.rx() -= std::max(0, shown.right() - area.right());
    at.ry() -= std::max(0, shown.bottom() - area.bottom());
    at.rx() = std::max(at.x(), area.left());
    at.ry() = std::max(at.y(), area.top());
    if (at != shown.topLeft())
        tip.move(at);
}

// The rule, as an event filter of the application: a box and a label when
// they are polished (after their texts are set, before they are laid out for
// the first time; Qt polishes a box before the labels it holds), a
// tooltip's label when it is sized (it is polished before it has a text).
class TextsAsWritten final : public QObject {
public:
    explicit TextsAsWritten(QApplication &application) : QObject(&application) {
        application.installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Polish) {
            if (auto *box = qobject_cast<QMessageBox *>(watched))
                setTextAsWritten(*box, box->text());
            else if (auto *label = qobject_cast<QLabel *>(watched))
                label->setTextFormat(Qt::PlainText);
        } else if (event->type() == QEvent::Resize) {
            // Sizing it again gives the same lines and size: no new event.
            auto *label = qobject_cast<QLabel *>(watched);
            if (label != nullptr && label->windowType() == Qt::ToolTip)
                fitToolTip(*label);
        }
        return false;
    }
};

} // namespace

QLabel *plainLabel(const QString &text, QWidget *parent) {
    auto label = std::make_unique<QLabel>(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label.release();
}

QString textThatFits(const QString &text, const QRect &screen) {
    BoxLabel label;
    if (text.size() <= kMostMeasured && label.fits(text, screen))
        return text;
    // The beginning and the end, as long as each can be with " … " in place
    // of at least one character: the beginning names the file or the field,
    // the end says what is wrong with it.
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
    qsizetype tooLong = std::min(text.size() - 1, kMostMeasured) + 1;
    while (tooLong - fits > 1) {
        const qsizetype middle = fits + (tooLong - fits) / 2;
        if (label.fits(joined(middle), screen))
            fits = middle;
        else
            tooLong = middle;
    }
    return joined(fits);
}

void showMessage(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                 const QString &text) {
    QMessageBox box(icon, title, QString(), QMessageBox::Ok, parent);
    setTextAsWritten(box, text);
    box.exec();
}

void showTextsAsWritten(QApplication &application) {
    // Owned by the application, which it watches.
    std::make_unique<TextsAsWritten>(application).release();
}

} // namespace orvo::report
