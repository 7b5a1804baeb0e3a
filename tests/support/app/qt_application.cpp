#include "support/app/qt_application.h"

#include "app/forms/aplicacao_qt.h"

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace orvo::testing {

namespace {

std::unique_ptr<AplicacaoQt> &instancia() {
    static std::unique_ptr<AplicacaoQt> aplicacao;
    return aplicacao;
}

// Ends the application after the last test, while the test program is still
// whole (fonts and the platform plugin are released with it).
class EncerrarAplicacao : public ::testing::Environment {
public:
    void TearDown() override { instancia().reset(); }
};

} // namespace

QApplication &aplicacaoQt() {
    static int argc = 1;
    static char nome[] = "orvo_app_tests";
    static char *argv[] = {nome, nullptr};
    auto &aplicacao = instancia();
    if (!aplicacao) {
        if (std::getenv("QT_QPA_PLATFORM") == nullptr)
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // The programs' own application, with what it sets for every window.
        aplicacao = std::make_unique<AplicacaoQt>(argc, argv, "NF-e 3.1");
        ::testing::AddGlobalTestEnvironment(std::make_unique<EncerrarAplicacao>().release());
    }
    return *qobject_cast<QApplication *>(QCoreApplication::instance());
}

QWidget *proximoNoTab(const QWidget *widget) {
    for (QWidget *w = widget->nextInFocusChain(); w != nullptr && w != widget;
         w = w->nextInFocusChain()) {
        if ((w->focusPolicy() & Qt::TabFocus) != 0 && w->isEnabled())
            return w;
    }
    return nullptr;
}

} // namespace orvo::testing
