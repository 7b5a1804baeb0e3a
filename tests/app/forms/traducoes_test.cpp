// The widget library's own dialogs speak Portuguese once the program has
// loaded the translations: message boxes, the input box and the open dialog.

#include "app/forms/traducoes.h"

#include "support/app/qt_application.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace orvo {
namespace {

// Gathers the text of every button and label under the window, buttons first, with '&' mnemonic
// marks removed so "&Open" compares as "Open".
std::vector<std::string> Textos(const QWidget &janela) {
    std::vector<std::string> textos;
    for (const QPushButton *b : janela.findChildren<QPushButton *>())
        textos.push_back(b->text().remove('&').toStdString());
    for (const QLabel *l : janela.findChildren<QLabel *>())
        textos.push_back(l->text().remove('&').toStdString());
    return textos;
}

// Exact, whole-string match only; a label with trailing text does not count.
bool Tem(const std::vector<std::string> &textos, const std::string &texto) {
    return std::find(textos.begin(), textos.end(), texto) != textos.end();
}

TEST(TraducoesQt, DialogosPadraoEmPortugues) {
    testing::aplicacaoQt();
    // Before: the library's own English.
    {
        // Built inside its own block, before the translations load, so this English box is gone
        // before the Portuguese checks below.
        QMessageBox caixa(QMessageBox::Critical, "t", "x", QMessageBox::Ok | QMessageBox::Cancel);
        EXPECT_EQ(caixa.button(QMessageBox::Cancel)->text().toStdString(), "Cancel");
    }
    ASSERT_TRUE(CarregarTraducoesQt());
    // A repeated load must still report success.
    EXPECT_TRUE(CarregarTraducoesQt()); // once is enough; a second call changes nothing

    QMessageBox caixa(QMessageBox::Critical, "t", "x", QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(caixa.button(QMessageBox::Cancel)->text().toStdString(), "Cancelar");
    // "OK" reads the same in both languages.
    EXPECT_EQ(caixa.button(QMessageBox::Ok)->text().toStdString(), "OK");

    QInputDialog entrada;
    entrada.setLabelText("Chave da NF-e:");
    entrada.show();
    EXPECT_TRUE(Tem(Textos(entrada), "Cancelar")) << ::testing::PrintToString(Textos(entrada));

    QFileDialog abrir(nullptr, "Selecione");
    // Qt's own widget dialog, not the platform's, so its buttons and labels are child widgets that
    // Textos can find.
    abrir.setOption(QFileDialog::DontUseNativeDialog);
    // An existing-file dialog puts "Open" on its accept button, which must read "Abrir".
    abrir.setFileMode(QFileDialog::ExistingFile);
    abrir.show();
    const auto textos = Textos(abrir);
    EXPECT_TRUE(Tem(textos, "Cancelar")) << ::testing::PrintToString(textos);
    EXPECT_TRUE(Tem(textos, "Abrir")) << ::testing::PrintToString(textos);
    // Finding the Portuguese words is not enough; the English ones must be gone too.
    EXPECT_FALSE(Tem(textos, "Open")) << ::testing::PrintToString(textos);
    EXPECT_FALSE(Tem(textos, "File name:")) << ::testing::PrintToString(textos);
    abrir.hide();
    entrada.hide();
}

} // namespace
} // namespace orvo
