// The DANFE viewer at a person's desk: orvo-danfe started as the window
// starts it, detached, on an X server without a session bus. When it cannot
// print, it shows a box and ends with 1 once it is answered, the reason on
// standard error; without a screen, or writing the PDF, nobody waits for a
// box.

#include "app/e2e/servidor_x.h"
#include "platform/util/files.h"
#include "platform/util/scope_exit.h"
#include "support/app/nota_arquivada.h"
#include "support/run_command.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace orvo {
namespace {

namespace fs = std::filesystem;

constexpr const char *kTituloDaCaixa = "ATENÇÃO";

class VisualizadorNaTela : public ::testing::Test {
protected:
    VisualizadorNaTela() {
        raiz = fs::temp_directory_path() / ("orvo-danfe-tela-" + std::to_string(::getpid()));
        fs::remove_all(raiz);
        fs::create_directories(raiz / "dados");
        fs::create_directories(raiz / "Enviados");
        fs::create_directories(raiz / "run");
        fs::permissions(raiz / "run", fs::perms::owner_all);
        nota.emplace(raiz / "Enviados");
    }
    ~VisualizadorNaTela() override { fs::remove_all(raiz); }

    enum class Onde { NaTela, NaTelaEmPdf, SemTela };

    // orvo-danfe on the filed request: at the desk (DISPLAY set, no session
    // bus), or as a host runs it without a display. A run that waits for
    // somebody for two minutes is killed (exit code 124).
    testing::CommandResult rodar(Onde onde) const {
        writeFile(raiz / "dados" / "orvo-nfe.ini",
                  onde == Onde::NaTelaEmPdf ? "[Impressao]\nImprimirEmPDF=1\n" : "");
        std::vector<std::string> argv =
            x.NaMesa(onde != Onde::SemTela, {"ORVO_NFE_DIR=" + (raiz / "dados").string(),
                                             "XDG_RUNTIME_DIR=" + (raiz / "run").string()});
        for (const std::string &parte :
             {std::string("timeout"), std::string("120"), (programFolder() / "orvo-danfe").string(),
              nota->pedido.string()})
            argv.push_back(parte);
        return testing::runCommand(argv);
    }

    // Waits until the viewer started at the desk is done, closing whatever
    // it left open, so that no run outlives the test.
    void esperarFim(std::future<testing::CommandResult> &execucao) const {
        for (int i = 0;
             i < 100 && execucao.valid() &&
             execucao.wait_for(std::chrono::milliseconds(200)) != std::future_status::ready;
             ++i)
            x.janelas({"fechar", ""});
    }

    testing::ServidorX x;
    fs::path raiz;
    std::optional<testing::NotaArquivada> nota;
};

TEST_F(VisualizadorNaTela, SemImprimirMostraOMotivoNumaCaixa) {
    ASSERT_TRUE(x.pronto()) << "Xvfb não iniciou";
    for (const testing::FalhaDoVisualizador &caso : testing::FalhasDoVisualizador(*nota)) {
        SCOPED_TRACE(caso.nome);
        nota->Restaurar();
        caso.preparar();

        // At the desk: the box opens, and the viewer waits for it. (What it
        // says is read in visualizador_na_tela_test.cpp: the same line.)
        auto naTela = std::async(std::launch::async, [&] { return rodar(Onde::NaTela); });
        const auto fechar = scopeExit([&] { esperarFim(naTela); });
        ASSERT_EQ(x.janelas({"esperar", kTituloDaCaixa, "90"}), 0) << "a caixa não abriu";
        EXPECT_EQ(naTela.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout)
            << "o visualizador terminou sem que a caixa fosse respondida";
        EXPECT_EQ(x.janelas({"fechar", kTituloDaCaixa}), 0);
        ASSERT_EQ(naTela.wait_for(std::chrono::seconds(60)), std::future_status::ready);
        const testing::CommandResult r = naTela.get();
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_EQ(r.err.rfind(caso.motivo, 0), 0u) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
        EXPECT_EQ(r.out, "");

        // Writing the PDF, or without a screen: the same line, and no box.
        for (const Onde onde : {Onde::NaTelaEmPdf, Onde::SemTela}) {
            SCOPED_TRACE(onde == Onde::SemTela ? "sem tela" : "em PDF");
            const testing::CommandResult semCaixa = rodar(onde);
            EXPECT_EQ(semCaixa.exitCode, 1) << semCaixa.err;
            EXPECT_EQ(semCaixa.err, r.err);
            EXPECT_EQ(semCaixa.out, "");
        }
    }
}

// What prints is unchanged at the desk: the good NF-e opens the preview and
// ends with 0; one changed after signing opens it with the mark and ends
// with 4; neither shows a box.
TEST_F(VisualizadorNaTela, NotaQueImprimeAbreOPreviewSemCaixa) {
    ASSERT_TRUE(x.pronto()) << "Xvfb não iniciou";
    for (const bool alterada : {false, true}) {
        SCOPED_TRACE(alterada ? "assinatura inválida" : "boa");
        writeFile(nota->xml, alterada ? testing::ReplaceFirst(nota->assinada, "<vNF>", "<vNF>1")
                                      : nota->assinada);
        auto naTela = std::async(std::launch::async, [&] { return rodar(Onde::NaTela); });
        const auto fechar = scopeExit([&] { esperarFim(naTela); });
        ASSERT_EQ(x.janelas({"esperar", "DANFe", "90"}), 0) << "o preview não abriu";
        EXPECT_NE(x.janelas({"esperar", kTituloDaCaixa, "1"}), 0) << "uma caixa abriu";
        EXPECT_EQ(x.janelas({"fechar", "DANFe"}), 0);
        ASSERT_EQ(naTela.wait_for(std::chrono::seconds(60)), std::future_status::ready);
        const testing::CommandResult r = naTela.get();
        EXPECT_EQ(r.exitCode, alterada ? 4 : 0) << r.err;
        EXPECT_EQ(r.err.rfind("Assinatura inválida em " + nota->xml.string(), 0) == 0, alterada)
            << r.err;
    }
}

} // namespace
} // namespace orvo
