// The DANFE viewer at a person's desk: orvo-danfe started as the window
// starts it, detached, on an X server without a session bus. When it cannot
// print, it shows a box and ends with 1 once it is answered, the reason on
// standard error; without a screen, or writing the PDF, nobody waits for a
// box. The boxes of orvo-danfe and orvo-nfe show what they quote as written,
// whatever it looks like.

#include "app/e2e/servidor_x.h"
#include "platform/util/files.h"
#include "platform/util/scope_exit.h"
#include "support/app/nota_arquivada.h"
#include "support/app/texto_marcacao.h"
#include "support/run_command.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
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
    testing::CommandResult rodar(Onde onde, const fs::path &pedido = {}) const {
        writeFile(raiz / "dados" / "orvo-nfe.ini",
                  onde == Onde::NaTelaEmPdf ? "[Impressao]\nImprimirEmPDF=1\n" : "");
        return rodarPrograma(onde != Onde::SemTela,
                             {"orvo-danfe", (pedido.empty() ? nota->pedido : pedido).string()});
    }

    // A program of the install folder at the desk (or without a screen), in
    // the test's data folder.
    testing::CommandResult rodarPrograma(bool naTela, std::vector<std::string> programa) const {
        std::vector<std::string> argv =
            x.NaMesa(naTela, {"ORVO_NFE_DIR=" + (raiz / "dados").string(),
                              "XDG_RUNTIME_DIR=" + (raiz / "run").string(), "timeout", "120"});
        programa[0] = (programFolder() / programa[0]).string();
        argv.insert(argv.end(), programa.begin(), programa.end());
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

// The most memory the process has held (VmHWM), in KiB; 0 once it is gone.
long PicoDeMemoriaKiB(long pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string linha;
    while (std::getline(status, linha))
        if (linha.rfind("VmHWM:", 0) == 0)
            return std::stol(linha.substr(6));
    return 0;
}

// Far less than a program holds once it reads /dev/zero as a picture (it
// grows to gigabytes), and well above what the checking build's viewer holds
// with its box open.
constexpr long kMemoriaDeUmaCaixaKiB = 600 * 1024;

// While the box titled `titulo` is open: one such window, inside the screen,
// of a program that holds little memory.
void ConfereCaixaAberta(const testing::ServidorX &x, const std::string &titulo) {
    const testing::ServidorX::Medida medida = x.medir(titulo);
    ASSERT_EQ(medida.janelas.size(), 1u);
    const testing::ServidorX::Janela &caixa = medida.janelas[0];
    EXPECT_GE(caixa.x, 0);
    EXPECT_GE(caixa.y, 0);
    EXPECT_LE(caixa.x + caixa.largura, medida.largura);
    EXPECT_LE(caixa.y + caixa.altura, medida.altura);
    ASSERT_GT(caixa.pid, 0);
    const long pico = PicoDeMemoriaKiB(caixa.pid);
    EXPECT_GT(pico, 0);
    EXPECT_LT(pico, kMemoriaDeUmaCaixaKiB) << pico << " KiB";
}

// A request's key, or the name of its folder, that looks like HTML: the box
// opens at once and shows the line as written, without loading a picture
// from /dev/zero or laying out tables, and fits the screen; answered, the
// viewer ends with 1, the same line on standard error.
TEST_F(VisualizadorNaTela, TextosQueParecemHtmlNaCaixa) {
    ASSERT_TRUE(x.pronto()) << "Xvfb não iniciou";
    const fs::path pastaDeTabelas = raiz / "Enviados" / testing::TabelasAninhadas(16);
    fs::create_directories(pastaDeTabelas);
    const fs::path pedidoNaPasta = pastaDeTabelas / "pedido.ini";
    writeFile(pedidoNaPasta, "[ChaveAcesso]\r\nid=" + nota->chave + "\r\n");
    struct Caso {
        const char *nome;
        std::string chave;
        fs::path pedido;
        std::string linha;
    };
    const auto chaveInvalida = [this](const std::string &chave) {
        return "Chave de acesso inválida em " + nota->pedido.string() +
               " ([ChaveAcesso] id): " + chave;
    };
    const std::vector<Caso> casos = {
        {"figura de /dev/zero na chave", "<img src=/dev/zero>", nota->pedido,
         chaveInvalida("<img src=/dev/zero>")},
        {"tabelas aninhadas na chave", testing::TabelasAninhadas(1000), nota->pedido,
         chaveInvalida(testing::TabelasAninhadas(1000))},
        {"pasta com tabelas aninhadas", nota->chave, pedidoNaPasta,
         "Arquivo não encontrado: " + (pastaDeTabelas / (nota->chave + "-nfe.xml")).string()},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        writeFile(nota->pedido, "[ChaveAcesso]\r\nid=" + caso.chave + "\r\n");
        auto naTela =
            std::async(std::launch::async, [&] { return rodar(Onde::NaTela, caso.pedido); });
        const auto fechar = scopeExit([&] { esperarFim(naTela); });
        ASSERT_EQ(x.janelas({"esperar", kTituloDaCaixa, "30"}), 0) << "a caixa não abriu";
        ConfereCaixaAberta(x, kTituloDaCaixa);
        EXPECT_EQ(x.janelas({"fechar", kTituloDaCaixa}), 0);
        ASSERT_EQ(naTela.wait_for(std::chrono::seconds(60)), std::future_status::ready);
        const testing::CommandResult r = naTela.get();
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_EQ(r.err, caso.linha + "\n");
    }
}

// orvo-nfe opened by a clerk, with a config.ini whose AMBIENTENFE looks like
// HTML: its start-up box opens at once, fits the screen, and the program
// ends with 2 once it is answered.
TEST_F(VisualizadorNaTela, AmbienteQuePareceHtmlNaCaixaDoPrograma) {
    ASSERT_TRUE(x.pronto()) << "Xvfb não iniciou";
    for (const std::string &ambiente :
         {std::string("<img src=/dev/zero>"), testing::TabelasAninhadas(24)}) {
        SCOPED_TRACE(ambiente.substr(0, 20));
        const fs::path config = raiz / "dados" / "config.ini";
        writeFile(config,
                  "[CONFIG]\nCNPJ=11222333000181\nESTADO=RS\nAMBIENTENFE=" + ambiente + "\n");
        auto naTela =
            std::async(std::launch::async, [&] { return rodarPrograma(true, {"orvo-nfe"}); });
        const auto fechar = scopeExit([&] { esperarFim(naTela); });
        ASSERT_EQ(x.janelas({"esperar", "NF-e 3.1", "30"}), 0) << "a caixa não abriu";
        ConfereCaixaAberta(x, "NF-e 3.1");
        EXPECT_EQ(x.janelas({"fechar", "NF-e 3.1"}), 0);
        ASSERT_EQ(naTela.wait_for(std::chrono::seconds(60)), std::future_status::ready);
        const testing::CommandResult r = naTela.get();
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_NE(r.err.find(config.string() + " [CONFIG] AMBIENTENFE: '" + ambiente + "'"),
                  std::string::npos)
            << r.err;
    }
}

} // namespace
} // namespace orvo
