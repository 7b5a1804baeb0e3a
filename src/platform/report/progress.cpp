/*
 * Decides whether windows can be shown and drives a progress dialog that exists only when enabled
 * and that check passes; setValue returns at once when there is none.
 */
#include "platform/report/progress.h"

#include "platform/report/plain_text.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressDialog>
#include <QScreen>

namespace orvo::report {

// The cast fails for a plain QCoreApplication or QGuiApplication, so widgets are only made under a
// QApplication.
bool canShowWindows() {
    return qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr &&
           QGuiApplication::primaryScreen() != nullptr;
}

ProgressWindow::ProgressWindow(bool enabled, const std::string &label, int maximum) {
    if (!enabled || !canShowWindows())
        return;
    dialog_ =
        std::make_unique<QProgressDialog>(QString::fromStdString(label), QString(), 0, maximum);
    // The dialog's default label is replaced with a plain-text one.
    dialog_->setLabel(plainLabel(QString::fromStdString(label), nullptr));
    dialog_->setWindowModality(Qt::ApplicationModal);
    // A minimum duration of 0 shows the dialog at once instead of after Qt's delay.
    dialog_->setMinimumDuration(0);
    dialog_->setValue(0);
}

ProgressWindow::~ProgressWindow() = default;

void ProgressWindow::setValue(int value, const std::string &label) {
    if (!dialog_)
        return;
    if (!label.empty())
        dialog_->setLabelText(QString::fromStdString(label));
    // With maximum 0 (busy mode) values are ignored; values above the maximum are capped to it.
    if (dialog_->maximum() > 0)
        dialog_->setValue(value < dialog_->maximum() ? value : dialog_->maximum());
    // The work runs on this thread, so events are pumped here for the dialog to repaint.
    QCoreApplication::processEvents();
}

} // namespace orvo::report
