// The guard of the widget tests: a dialog or a box that the test leaves
// waiting for a person is closed, and the test fails naming it; one the test
// answers is left to the test. A guard with a bound of one second plays the
// tests' own; the test program's own is the one its application starts.

#include "app/forms/guarda_de_modais.h"
#include "support/app/qt_application.h"

#include <QDialog>
#include <QElapsedTimer>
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

// The test program's own guard: started with the application the tests
// create, with the bound of kPrazoSegundos, and counting the time of the
// dialog the loop runs for. The test answers the dialog once the guard has
// it in view (a turn of its clock, a quarter of a second); ten seconds bound
// a guard whose clock does not run.
TEST(GuardaDeModais, OProgramaDeTestesTemASuaDesdeASuaAplicacao) {
    testing::aplicacaoQt();
    const std::unique_ptr<testing::GuardaDeModais> &guarda = testing::guarda_de_modais::instancia();
    ASSERT_NE(guarda, nullptr) << "o programa de testes roda sem a sua guarda de modais";
    EXPECT_EQ(guarda->prazoSegundos(), testing::GuardaDeModais::kPrazoSegundos);

    QDialog dialogo;
    dialogo.setWindowTitle("Em vista");
    QElapsedTimer desde;
    QTimer olhar;
    QObject::connect(&olhar, &QTimer::timeout, &dialogo, [&] {
        if (guarda->emVista() == &dialogo)
            dialogo.accept();
        else if (desde.hasExpired(10000))
            dialogo.reject();
    });
    desde.start();
    olhar.start(20);
    EXPECT_EQ(dialogo.exec(), QDialog::Accepted)
        << "a guarda do programa não viu o diálogo aberto em 10 s";
}

} // namespace
} // namespace orvo
