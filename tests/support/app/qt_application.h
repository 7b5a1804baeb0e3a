#pragma once
// The widget application the form tests run in: the programs' own
// (AplicacaoQt), created on first use, with the "offscreen" platform unless
// QT_QPA_PLATFORM says otherwise, and ended after the last test.

class QApplication;
class QWidget;

namespace orvo::testing {

QApplication &aplicacaoQt();

// The widget that Tab moves the focus to from `widget` (labels and other
// widgets that take no focus are skipped).
QWidget *proximoNoTab(const QWidget *widget);

} // namespace orvo::testing
