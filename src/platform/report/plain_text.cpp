#include "platform/report/plain_text.h"

#include <QApplication>
#include <QChildEvent>
#include <QDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QRect>
#include <QScreen>
#include <QStringList>
#include <QStyle>
#include <QTextDocument>
#include <QToolTip>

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

// Watches a dialog for the boxes it opens: each widget the dialog takes as a
// child is watched too, and a box among them is made to show its text as
// written when it is polished, before its text is laid out for the first
// time. Owned by the dialog.
class BoxesAsWritten final : public QObject {
public:
    explicit BoxesAsWritten(QDialog &dialog) : QObject(&dialog) { dialog.installEventFilter(this); }

    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::ChildAdded) {
            // The child is still being built: only its QObject is whole.
            QObject *child = static_cast<QChildEvent *>(event)->child();
            if (child != this && child->isWidgetType())
                child->installEventFilter(this);
        } else if (event->type() == QEvent::Polish && watched != parent()) {
            watched->removeEventFilter(this);
            if (auto *box = qobject_cast<QMessageBox *>(watched))
                setTextAsWritten(*box, box->text());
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

QString plainToolTip(const QString &text) {
    // A tooltip has no text format of its own: Qt reads it as HTML when it
    // looks like HTML (its own rule), and draws any other text as it is, on
    // its lines unless one is wider than the screen.
    if (!Qt::mightBeRichText(text))
        return text;
    // The same, as HTML that holds the text escaped.
    const QScreen *screen = QGuiApplication::primaryScreen();
    const int screenWidth = screen != nullptr ? screen->availableGeometry().width() : 800;
    const QFontMetrics metrics(QToolTip::font());
    const QStringList lines = text.left(kMostMeasured).split(QLatin1Char('\n'));
    const bool linesFit = text.size() <= kMostMeasured &&
                          std::all_of(lines.cbegin(), lines.cend(), [&](const QString &line) {
                              return metrics.horizontalAdvance(line) <= screenWidth;
                          });
    return QStringLiteral("<p style='white-space:%1'>%2</p>")
        .arg(linesFit ? QStringLiteral("pre") : QStringLiteral("pre-wrap"), text.toHtmlEscaped());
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

void showTextsAsWritten(QDialog &dialog) {
    for (QLabel *label : dialog.findChildren<QLabel *>())
        label->setTextFormat(Qt::PlainText);
    // Owned by the dialog, which it watches.
    std::make_unique<BoxesAsWritten>(dialog).release();
}

} // namespace orvo::report
