// The DANFE viewer's failures with orvo-danfe's own boxes (the Qt dialogs):
// with a screen, and no PDF asked for, the person is shown why nothing was
// printed, in the box's own words the line on standard error; without a
// screen (offscreen, as ctest runs the window tests) or writing the PDF, no
// box. no_servidor_x.sh runs these on an X server too.

#include "app/forms/guarda_de_modais.h"
#include "app/forms/user_dialogs.h"
#include "app/viewer/visualizador_danfe.h"
#include "platform/exceptions.h"
#include "platform/util/files.h"
#include "support/app/fake_dialogs.h"
#include "support/app/nota_arquivada.h"
#include "support/app/qt_application.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace orvo {
namespace {

namespace fs = std::filesystem;

struct Caixa {
    std::string titulo;
    std::string texto;
};

class VisualizadorComCaixa : public ::testing::Test {
protected:
    VisualizadorComCaixa() {
        raiz = fs::temp_directory_path() / ("orvo-danfe-caixa-" + std::to_string(::getpid()));
        fs::remove_all(raiz);
        fs::create_directories(raiz / "dados");
        fs::create_directories(raiz / "Enviados");
        nota.emplace(raiz / "Enviados");
    }
    ~VisualizadorComCaixa() override { fs::remove_all(raiz); }

    // The viewer on the filed request with the program's dialogs; each box
    // it shows is read and answered with its OK button.
    int rodar(std::string &erros, std::vector<Caixa> &caixas,
              const std::function<ProgramFolders()> &pastas = {}) {
        const auto dialogos = CriarDialogos(nullptr);
        QTimer vigia;
        QObject::connect(&vigia, &QTimer::timeout, [&] {
            auto *caixa = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (caixa == nullptr)
                return;
            caixas.push_back({caixa->windowTitle().toStdString(), caixa->text().toStdString()});
            caixa->button(QMessageBox::Ok)->click();
        });
        vigia.start(50);
        std::ostringstream saida;
        std::ostringstream saidaDeErro;
        const int codigo = ExecutarVisualizadorDANFE(
            {"orvo-danfe", nota->pedido.string()},
            pastas ? pastas
                   : [this] { return ProgramFolders{raiz / "instalacao", raiz / "dados"}; },
            TelaComCaixa(*dialogos), saida, saidaDeErro);
        vigia.stop();
        EXPECT_EQ(saida.str(), "");
        erros = saidaDeErro.str();
        return codigo;
    }

    QApplication &app = testing::aplicacaoQt();
    fs::path raiz;
    std::optional<testing::NotaArquivada> nota;
};

TEST_F(VisualizadorComCaixa, CadaFalhaVaiParaACaixaSoComTelaESemPdf) {
    const bool naTela = std::getenv("ORVO_TESTE_NA_TELA") != nullptr;
    if (naTela) {
        ASSERT_EQ(QGuiApplication::platformName().toStdString(), "xcb");
    }
    ASSERT_EQ(TemTela(), naTela);

    const fs::path configuracao = raiz / "dados" / "orvo-nfe.ini";
    struct Caso {
        testing::FalhaDoVisualizador falha;
        bool pdfPossivel = true;
    };
    std::vector<Caso> casos;
    for (testing::FalhaDoVisualizador &falha : testing::FalhasDoVisualizador(*nota))
        casos.push_back({std::move(falha)});
    // Settings that cannot be read cannot ask for the PDF: a screen is
    // enough for the box.
    casos.push_back({{"configuração ilegível",
                      [&] {
                          fs::remove(configuracao);
                          fs::create_directories(configuracao);
                      },
                      "O arquivo " + configuracao.string()},
                     false});
    for (const Caso &caso : casos) {
        for (const bool pdf : {false, true}) {
            if (pdf && !caso.pdfPossivel)
                continue;
            SCOPED_TRACE(std::string(caso.falha.nome) + (pdf ? ", em PDF" : ""));
            fs::remove_all(configuracao);
            writeFile(configuracao, pdf ? "[Impressao]\nImprimirEmPDF=1\n" : "");
            nota->Restaurar();
            caso.falha.preparar();

            std::string erros;
            std::vector<Caixa> caixas;
            EXPECT_EQ(rodar(erros, caixas), kVisualizadorFalhou) << erros;
            // One line, whole and true: the reason alone.
            EXPECT_EQ(erros.rfind(caso.falha.motivo, 0), 0u) << erros;
            ASSERT_FALSE(erros.empty());
            EXPECT_EQ(erros.find('\n'), erros.size() - 1) << erros;
            if (naTela && !pdf) {
                ASSERT_EQ(caixas.size(), 1u) << erros;
                EXPECT_EQ(caixas[0].titulo, "ATENÇÃO");
                EXPECT_EQ(caixas[0].texto + "\n", erros);
            } else {
                EXPECT_TRUE(caixas.empty()) << caixas.front().texto;
            }
        }
    }
}

// A command line the viewer cannot follow: standard error names the cause
// on a line of its own, then the usage; the box shows the cause alone (the
// usage is no answer to a person who clicked), and none is shown when the
// PDF is asked for.
TEST_F(VisualizadorComCaixa, LinhaDeComandoErradaNomeiaACausaNaCaixa) {
    const std::string pedido = nota->pedido.string();
    struct Caso {
        const char *nome;
        std::vector<std::string> argumentos;
        std::string causa;
    };
    const std::vector<Caso> casos = {
        {"sem argumento", {}, "Falta o pedido arquivado"},
        {"--forma sem o pedido", {"--forma", "simplificado"}, "Falta o pedido arquivado"},
        {"argumento a mais", {pedido, "extra.ini"}, "Argumento a mais: extra.ini"},
        {"--forma depois do pedido",
         {pedido, "--forma", "paisagem"},
         "A opção --forma deve vir antes do pedido arquivado"},
        {"--forma repetida",
         {"--forma", "retrato", "--forma", "paisagem", pedido},
         "A opção --forma foi dada mais de uma vez"},
        {"opção desconhecida", {"--xyz", pedido}, "Opção desconhecida: --xyz"},
        {"--forma sem valor",
         {pedido, "--forma"},
         "A opção --forma pede um valor: retrato, paisagem ou simplificado."},
        {"forma desconhecida",
         {"--forma", "xyz", pedido},
         "--forma: 'xyz' não é retrato, paisagem ou simplificado"},
    };
    const fs::path configuracao = raiz / "dados" / "orvo-nfe.ini";
    for (const Caso &caso : casos) {
        for (const bool pdf : {false, true}) {
            SCOPED_TRACE(std::string(caso.nome) + (pdf ? ", em PDF" : ""));
            writeFile(configuracao, pdf ? "[Impressao]\nImprimirEmPDF=1\n" : "");
            std::vector<std::string> argumentos = {"orvo-danfe"};
            argumentos.insert(argumentos.end(), caso.argumentos.begin(), caso.argumentos.end());
            testing::DialogosFalsos dialogos;
            std::ostringstream saida;
            std::ostringstream erros;
            EXPECT_EQ(ExecutarVisualizadorDANFE(
                          argumentos,
                          [this] {
                              return ProgramFolders{raiz / "instalacao", raiz / "dados"};
                          },
                          TelaComCaixa(dialogos), saida, erros),
                      kVisualizadorFalhou);
            EXPECT_EQ(erros.str(), caso.causa + "\n" + UsoVisualizadorDANFE() + "\n");
            EXPECT_EQ(saida.str(), "");
            if (pdf) {
                EXPECT_TRUE(dialogos.caixas.empty()) << dialogos.caixas.front().texto;
            } else {
                ASSERT_EQ(dialogos.caixas.size(), 1u);
                EXPECT_EQ(dialogos.caixas[0].tipo, "erro");
                EXPECT_EQ(dialogos.caixas[0].texto, caso.causa);
            }
        }
    }
}

// A data folder that cannot be found is told the same way: nothing says
// yet that the PDF was asked for.
TEST_F(VisualizadorComCaixa, PastaDeDadosNaoEncontrada) {
    std::string erros;
    std::vector<Caixa> caixas;
    EXPECT_EQ(rodar(erros, caixas,
                    []() -> ProgramFolders {
                        throw EOrvoException("Pasta de dados não encontrada: defina ORVO_NFE_DIR.");
                    }),
              kVisualizadorFalhou);
    EXPECT_EQ(erros, "Pasta de dados não encontrada: defina ORVO_NFE_DIR.\n");
    if (TemTela()) {
        ASSERT_EQ(caixas.size(), 1u);
        EXPECT_EQ(caixas[0].texto + "\n", erros);
    } else {
        EXPECT_TRUE(caixas.empty());
    }
}

} // namespace
} // namespace orvo
