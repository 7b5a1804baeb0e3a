// The guard of the widget tests: a dialog or a box that the test leaves
// waiting for a person is closed, and the test fails naming it; one the test
// answers is left to the test. A guard with a bound of one second plays the
// tests' own.

#include "app/forms/guarda_de_modais.h"
#include "support/app/qt_application.h"

#include <QDialog>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orvo {
namespace {

// A dialog of the program's own that declares no Qt class, as the preview.
class DialogoSemClasseDoQt : public QDialog {};

TEST(GuardaDeModais, FechaOQueOTesteNaoRespondeENomeiaOQueFechou) {
    testing::aplicacaoQt();
    struct Caso {
        const char *nome;
        std::function<std::unique_ptr<QDialog>()> criar;
        bool respondido; // the test accepts it as soon as it opens
        std::string nomeado;
    };
    const std::vector<Caso> casos = {
        {"diálogo",
         [] {
             auto dialogo = std::make_unique<QDialog>();
             dialogo->setWindowTitle("Sem resposta");
             return dialogo;
         },
         false, "QDialog \"Sem resposta\""},
        {"caixa",
         [] {
             return std::make_unique<QMessageBox>(QMessageBox::Warning, "Aviso",
                                                  "Nada a fazer aqui");
         },
         false, "QMessageBox \"Aviso\": Nada a fazer aqui"},
        {"diálogo sem classe do Qt",
         [] {
             auto dialogo = std::make_unique<DialogoSemClasseDoQt>();
             dialogo->setWindowTitle("DANFe");
             return dialogo;
         },
         false, "DialogoSemClasseDoQt (QDialog) \"DANFe\""},
        {"diálogo respondido", [] { return std::make_unique<QDialog>(); }, true, ""},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        const std::unique_ptr<QDialog> dialogo = caso.criar();
        if (caso.respondido)
            QTimer::singleShot(0, dialogo.get(), &QDialog::accept);
        ::testing::TestPartResultArray falhas;
        int resposta = -1;
        {
            ::testing::ScopedFakeTestPartResultReporter relator(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD,
                &falhas);
            testing::GuardaDeModais guarda(1);
            resposta = dialogo->exec();
        }
        if (caso.respondido) {
            EXPECT_EQ(resposta, QDialog::Accepted);
            EXPECT_EQ(falhas.size(), 0);
            continue;
        }
        EXPECT_FALSE(dialogo->isVisible());
        ASSERT_EQ(falhas.size(), 1);
        const std::string falha = falhas.GetTestPartResult(0).message();
        for (const std::string &parte :
             {std::string("aberto à espera de uma pessoa por 1 s"), caso.nomeado})
            EXPECT_NE(falha.find(parte), std::string::npos) << falha;
    }
}

} // namespace
} // namespace orvo
