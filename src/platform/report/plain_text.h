#pragma once
// The one way the program's windows show a text: as its characters. A text
// that a file, a request, a setting, a certificate, a card or the authority
// wrote may look like HTML; Qt would draw such a text as markup (loading
// pictures, laying out tables), so boxes, labels and tooltips never take it
// that way: "<b>x</b>" shows as those eight characters.

#include <QMessageBox>
#include <QString>

class QDialog;
class QLabel;
class QRect;
class QWidget;

namespace orvo::report {

// A label that shows its texts as written, owned by `parent` when one is
// given.
QLabel *plainLabel(const QString &text, QWidget *parent);

// The tooltip that shows `text` as written, each of its lines on one line
// where the screen is wide enough for it.
QString plainToolTip(const QString &text);

// The part of `text` a box shows within `screen`: the whole text when it
// fits in a box's label as the label lays it out (no run wider than the
// label, no taller than half the screen), else its beginning and its end
// with " … " in place of what was left out.
QString textThatFits(const QString &text, const QRect &screen);

// A modal box, answered with OK, that shows `text` as written and fits the
// screen: a text too long for it, or with a run too wide for it, shows its
// beginning and its end, and the whole text in the box's details.
void showMessage(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                 const QString &text);

// Makes a dialog of Qt's own (a file dialog, an input dialog) show its texts
// as written: the labels it holds now, and every box it opens from now on.
// Qt builds those boxes (a file that exists or cannot be found, a deletion)
// with a file's name inside and in its automatic format; each then shows its
// text as written and fits the screen, as showMessage's boxes do. Call it
// once the dialog's texts are set.
void showTextsAsWritten(QDialog &dialog);

} // namespace orvo::report
