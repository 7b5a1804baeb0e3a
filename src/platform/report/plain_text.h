#pragma once
// The one way the program's windows show a text: as its characters. A text
// that a file, a request, a setting, a certificate, a card or the authority
// wrote may look like HTML; Qt would draw such a text as markup (loading
// pictures, laying out tables), so boxes, labels and tooltips never take it
// that way: "<b>x</b>" shows as those eight characters.

#include <QMessageBox>
#include <QString>

class QApplication;
class QLabel;
class QRect;
class QWidget;

namespace orvo::report {

// A label that shows its texts as written, owned by `parent` when one is
// given.
QLabel *plainLabel(const QString &text, QWidget *parent);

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

// From now on, every window of the process shows its texts as written,
// whoever builds it (the program, a file dialog, the print dialog, any other
// dialog of Qt's), so that no dialog has to remember it:
// - every message box shows its text as written and fits its screen, as
//   showMessage's boxes do: Qt's dialogs build theirs with a file's name
//   inside and in the automatic format;
// - every label is plain text, Qt's own included (a file, folder or printer
//   name in a dialog);
// - every tooltip, the program's own and those of Qt's widgets and item
//   views (the file dialogs' folder panel), shows its text as written, on
//   one line where the screen is wide enough for it, else in lines that fit
//   the screen.
// Each is set before its text is laid out for the first time. Owned by the
// application; called once, when the application starts.
void showTextsAsWritten(QApplication &application);

} // namespace orvo::report
