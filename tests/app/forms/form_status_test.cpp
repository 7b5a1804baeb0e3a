// The status pop-up: its look, one window for every text of an operation,
// and nothing left once it is hidden.

#include "app/forms/form_status.h"

#include "support/app/qt_application.h"

#include <QApplication>
#include <QLabel>

#include <gtest/gtest.h>

namespace orvo {
namespace {

// Checks the pop-up as built, before anything shows it: a fixed 521 by 62 frameless tool window on
// black, a 20-pixel title label above a 36-pixel status label whose text starts empty.
TEST(FormStatus, Aparencia) {
    // Each test first gets the shared QApplication, which is created on first use, because no
    // widget can be built without one.
    testing::aplicacaoQt();
    TFormStatus form;
    EXPECT_EQ(form.size(), QSize(521, 62));
    EXPECT_TRUE(form.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(form.windowFlags().testFlag(Qt::Tool));
    EXPECT_EQ(form.palette().color(QPalette::Window), QColor(Qt::black));
    // isShow is checked apart from isVisible, and it reports false on a form that nothing has
    // shown yet.
    EXPECT_FALSE(form.isShow());

    const QLabel &titulo = form.PanelTituloStatus();
    EXPECT_EQ(titulo.objectName().toStdString(), "PanelTituloStatus");
    EXPECT_EQ(titulo.text().toStdString(), "Aguarde... Processando NF-e...");
    EXPECT_EQ(titulo.palette().color(QPalette::Window), QColor(0x40, 0x80, 0x80)); // #408080
    EXPECT_EQ(titulo.palette().color(QPalette::WindowText), QColor(Qt::white));
    EXPECT_EQ(titulo.font().pixelSize(), 11);
    EXPECT_EQ(titulo.height(), 20);
    EXPECT_TRUE(titulo.alignment().testFlag(Qt::AlignLeft));

    const QLabel &status = form.PanelStatus();
    EXPECT_EQ(status.objectName().toStdString(), "PanelStatus");
    EXPECT_TRUE(status.text().isEmpty());
    EXPECT_EQ(status.palette().color(QPalette::Window), QColor(0x7C, 0xBE, 0xBE)); // #7CBEBE
    EXPECT_EQ(status.font().pixelSize(), 16);
    EXPECT_TRUE(status.font().bold());
    EXPECT_EQ(status.font().family().toStdString(), "Segoe UI");
    EXPECT_EQ(status.height(), 36);
    EXPECT_TRUE(status.alignment().testFlag(Qt::AlignHCenter));
}

// ControleStatus creates the form lazily: Form() is null until the first MostrarStatus, and a
// second text reuses that same window and replaces the first text.
TEST(ControleStatus, DoisTextosUmaJanela) {
    testing::aplicacaoQt();
    ControleStatus controle;
    EXPECT_EQ(controle.Form(), nullptr);
    controle.MostrarStatus("Gerando XML...");
    TFormStatus *primeiro = controle.Form();
    ASSERT_NE(primeiro, nullptr);
    EXPECT_TRUE(primeiro->isVisible());
    EXPECT_TRUE(primeiro->isShow());
    controle.MostrarStatus("Enviando dados da NFe...");
    EXPECT_EQ(controle.Form(), primeiro);
    EXPECT_EQ(primeiro->PanelStatus().text().toStdString(), "Enviando dados da NFe...");
    // Counting the top-level widgets named "FormStatus" proves that the second call reused the
    // window instead of opening another one.
    int janelas = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        janelas += w->objectName() == "FormStatus" ? 1 : 0;
    EXPECT_EQ(janelas, 1);

    // Hiding destroys the window: Form() goes back to null and no top-level FormStatus is left, so
    // a second OcultarStatus with nothing to hide must be harmless.
    controle.OcultarStatus();
    EXPECT_EQ(controle.Form(), nullptr);
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_NE(w->objectName().toStdString(), "FormStatus");
    controle.OcultarStatus(); // nothing to hide
}

// StatusComponente turns an engine status into pop-up text through TextoStatusComponente: a status
// with a text shows the form, and stIdle hides it.
TEST(ControleStatus, StatusDoComponente) {
    testing::aplicacaoQt();
    ControleStatus controle;
    controle.StatusComponente(TStatusOrvoNFe::stNFeRecepcao);
    ASSERT_NE(controle.Form(), nullptr);
    EXPECT_TRUE(controle.Form()->isVisible());
    EXPECT_EQ(controle.Form()->PanelStatus().text().toStdString(), "Enviando dados da NFe...");
    // A status without a text of its own keeps the current one.
    controle.StatusComponente(TStatusOrvoNFe::stNFeEvento);
    EXPECT_EQ(controle.Form()->PanelStatus().text().toStdString(), "Enviando dados da NFe...");
    controle.StatusComponente(TStatusOrvoNFe::stIdle);
    EXPECT_EQ(controle.Form(), nullptr);

    // Every status that has a text of its own; value_or("(nenhum)") lets a missing text fail with
    // a readable value instead of dereferencing an empty optional.
    const std::pair<TStatusOrvoNFe, const char *> textos[] = {
        {TStatusOrvoNFe::stNFeStatusServico, "Verificando Status do serviço..."},
        {TStatusOrvoNFe::stNFeRetRecepcao, "Recebendo dados da NFe..."},
        {TStatusOrvoNFe::stNFeConsulta, "Consultando NFe..."},
        {TStatusOrvoNFe::stNFeCancelamento, "Enviando cancelamento de NFe..."},
        {TStatusOrvoNFe::stNFeInutilizacao, "Enviando pedido de Inutilização..."},
        {TStatusOrvoNFe::stNFeRecibo, "Consultando Recibo de Lote..."},
        {TStatusOrvoNFe::stNFeCadastro, "Consultando Cadastro..."},
        {TStatusOrvoNFe::stNFeEmail, "Enviando Email..."},
    };
    for (const auto &[status, texto] : textos)
        EXPECT_EQ(TextoStatusComponente(status).value_or("(nenhum)"), texto);
    // Statuses without a text of their own, such as stIdle and stNFeCCe, yield an empty optional.
    EXPECT_FALSE(TextoStatusComponente(TStatusOrvoNFe::stIdle).has_value());
    EXPECT_FALSE(TextoStatusComponente(TStatusOrvoNFe::stNFeCCe).has_value());
}

} // namespace
} // namespace orvo
