// A clerk at a screen chooses a file by keyboard in the file dialogs of
// orvo-danfe and orvo-nfe, on an X server without a session bus. A name that
// looks like HTML makes the dialog's question (replace the file?) or warning
// (no such file) open at once, inside the screen, under the dialog's own
// title; Escape on the question leaves the file as it was.

#include "app/e2e/programa_instalado_support.h"
#include "app/e2e/servidor_x.h"
#include "platform/util/files.h"
#include "platform/util/scope_exit.h"
#include "support/app/nota_arquivada.h"
#include "support/app/texto_marcacao.h"
#include "support/run_command.h"
#include "support/test_certificates.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <future>
#include <string>
#include <unistd.h>
#include <vector>

namespace orvo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char *kTituloDoPreview = "DANFe";
constexpr const char *kTituloSalvarPdf = "Salvar PDF";
constexpr const char *kTituloDaJanela = "NF-e/NFC-e 4.00";
constexpr const char *kTituloAbrirArquivo = "Selecione o Arquivo de Nota Fiscal";
// A box opens well within this; laying such a name out as HTML takes far
// longer.
constexpr const char *kSegundosAteACaixa = "10";

// Names Qt would lay out as HTML: tables nested deep enough to take tens of
// seconds, and a picture far larger than the screen.
struct NomeQuePareceHtml {
    const char *caso;
    std::string nome; // without the extension
};
std::vector<NomeQuePareceHtml> NomesQueParecemHtml() {
    return {{"tabelas aninhadas", testing::TabelasAninhadas(16)},
            {"figura enorme", "<img width=30000 height=20000>"}};
}

class DialogosDeArquivoNaTela : public ::testing::Test {
protected:
    DialogosDeArquivoNaTela() {
        raiz = fs::temp_directory_path() / ("orvo-dialogos-tela-" + std::to_string(::getpid()));
        fs::remove_all(raiz);
        for (const char *pasta : {"dados", "Enviados", "arquivos", "usuario"})
            fs::create_directories(raiz / pasta);
        fs::create_directories(raiz / "run");
        fs::permissions(raiz / "run", fs::perms::owner_all);
    }
    ~DialogosDeArquivoNaTela() override { fs::remove_all(raiz); }

    // A program of the build started at the desk, in the background, with
    // the test's data folder and user home. A run that waits for somebody
    // for two minutes is killed.
    std::future<testing::CommandResult> abrir(std::vector<std::string> programa) const {
        std::vector<std::string> argv =
            x.NaMesa(true, {"ORVO_NFE_DIR=" + (raiz / "dados").string(),
                            "XDG_DATA_HOME=" + (raiz / "usuario").string(),
                            "XDG_RUNTIME_DIR=" + (raiz / "run").string(), "timeout", "120"});
        programa[0] = (programFolder() / programa[0]).string();
        argv.insert(argv.end(), programa.begin(), programa.end());
        return std::async(std::launch::async, [argv] { return testing::runCommand(argv); });
    }

    // Closes whatever the program left open until it ends, so that no run
    // outlives the test; one still busy after a few seconds (laying a name
    // out as HTML) is killed through the pid its windows give.
    void esperarFim(std::future<testing::CommandResult> &execucao) const {
        const auto terminou = [&](std::chrono::milliseconds espera) {
            return !execucao.valid() || execucao.wait_for(espera) == std::future_status::ready;
        };
        const auto limite = std::chrono::steady_clock::now() + 5s;
        while (!terminou(200ms) && std::chrono::steady_clock::now() < limite)
            x.janelas({"fechar", ""});
        if (!terminou(0ms))
            for (const testing::ServidorX::Janela &janela : x.medir("").janelas)
                if (janela.pid > 0)
                    ::kill(static_cast<pid_t>(janela.pid), SIGKILL);
    }

    // The file dialog titled `titulo` and the box over it with the same
    // title, both inside the screen.
    void conferirNaTela(const std::string &titulo) const {
        const testing::ServidorX::Medida medida = x.medir(titulo);
        EXPECT_EQ(medida.janelas.size(), 2u);
        for (const testing::ServidorX::Janela &janela : medida.janelas) {
            SCOPED_TRACE(std::to_string(janela.largura) + "x" + std::to_string(janela.altura) +
                         " em " + std::to_string(janela.x) + "," + std::to_string(janela.y));
            EXPECT_GE(janela.x, 0);
            EXPECT_GE(janela.y, 0);
            EXPECT_LE(janela.x + janela.largura, medida.largura);
            EXPECT_LE(janela.y + janela.altura, medida.altura);
        }
    }

    // `arquivo` typed in the file dialog titled `titulo`, then Return (which
    // also closes the completer's list under the name, if open): the box
    // (`caixa`) opens over the dialog with its title, inside the screen, and
    // Escape answers it.
    void escreverEResponder(const std::string &titulo, const fs::path &arquivo,
                            const std::string &caixa) const {
        ASSERT_TRUE(x.escrever(titulo, arquivo.string()));
        ASSERT_TRUE(x.teclar(titulo, {"Return"}));
        ASSERT_EQ(x.janelas({"esperar", titulo, kSegundosAteACaixa, "2"}), 0)
            << caixa << " não abriu em " << kSegundosAteACaixa << " s";
        conferirNaTela(titulo);
        ASSERT_TRUE(x.teclar(titulo, {"Escape"}));
        ASSERT_EQ(x.janelas({"esperar", titulo, kSegundosAteACaixa, "1"}), 0)
            << "Escape não fechou " << caixa;
    }

    // The program, once its windows are closed, ends with 0.
    void terminaCom0(std::future<testing::CommandResult> &execucao) const {
        esperarFim(execucao);
        ASSERT_EQ(execucao.wait_for(0s), std::future_status::ready);
        const testing::CommandResult r = execucao.get();
        EXPECT_EQ(r.exitCode, 0) << r.err;
    }

    // orvo-danfe's preview of the request, "Salvar PDF" onto `arquivo`: the
    // question opens, Escape answers it.
    void salvarPdfSobre(const fs::path &pedido, const fs::path &arquivo) const {
        auto visualizador = abrir({"orvo-danfe", pedido.string()});
        const auto fechar = scopeExit([&] { esperarFim(visualizador); });
        ASSERT_EQ(x.janelas({"esperar", kTituloDoPreview, "90"}), 0) << "o preview não abriu";

        // The preview's buttons have no letters. The first has the keyboard;
        // going back from it: the page, "Fechar", "Salvar PDF".
        ASSERT_TRUE(x.teclar(kTituloDoPreview, {"shift+Tab", "shift+Tab", "shift+Tab", "space"}));
        ASSERT_EQ(x.janelas({"esperar", kTituloSalvarPdf, kSegundosAteACaixa, "1"}), 0)
            << "Shift+Tab três vezes e Espaço no preview não abriram o diálogo \"Salvar PDF\"";
        ASSERT_NO_FATAL_FAILURE(
            escreverEResponder(kTituloSalvarPdf, arquivo, "a pergunta se o arquivo é substituído"));
        terminaCom0(visualizador);
    }

    // orvo-nfe's window, "Cancelar NF-e" (Alt+C), `arquivo` typed in its
    // file dialog: the warning opens; Escape twice closes it and the dialog.
    void escolherNaJanela(const fs::path &arquivo) const {
        auto programa = abrir({"orvo-nfe"});
        const auto fechar = scopeExit([&] { esperarFim(programa); });
        ASSERT_EQ(x.janelas({"esperar", kTituloDaJanela, "90"}), 0) << "a janela não abriu";

        ASSERT_TRUE(x.teclar(kTituloDaJanela, {"alt+c"}));
        ASSERT_EQ(x.janelas({"esperar", kTituloAbrirArquivo, kSegundosAteACaixa, "1"}), 0)
            << "Alt+C na janela não abriu o diálogo de arquivo";
        ASSERT_NO_FATAL_FAILURE(
            escreverEResponder(kTituloAbrirArquivo, arquivo, "o aviso de arquivo não encontrado"));
        ASSERT_TRUE(x.teclar(kTituloAbrirArquivo, {"Escape"}));
        EXPECT_EQ(x.janelas({"esperar", kTituloAbrirArquivo, kSegundosAteACaixa, "0"}), 0)
            << "Escape não fechou o diálogo de arquivo";

        // Nothing was chosen: the window stays until it is closed.
        EXPECT_EQ(x.janelas({"fechar", kTituloDaJanela}), 0);
        terminaCom0(programa);
    }

    testing::ServidorX x;
    fs::path raiz;
};

// The preview's "Salvar PDF" onto an existing file with such a name: the
// question whether to replace it opens at once and fits the screen; Escape
// answers no, and the file keeps its bytes.
TEST_F(DialogosDeArquivoNaTela, SalvarPdfSobreArquivoComNomeQuePareceHtml) {
    ASSERT_TRUE(x.pronto()) << "Xvfb não iniciou";
    ASSERT_TRUE(x.tecladoPronto()) << "xdotool não instalado (rode scripts/setup)";
    const testing::NotaArquivada nota(raiz / "Enviados");
    writeFile(raiz / "dados" / "orvo-nfe.ini", ""); // the preview, not a PDF
    const std::string conteudo = "%PDF-1.4 de antes\n";
    for (const NomeQuePareceHtml &caso : NomesQueParecemHtml()) {
        SCOPED_TRACE(caso.caso);
        const fs::path arquivo = raiz / "arquivos" / (caso.nome + ".pdf");
        writeFile(arquivo, conteudo);
        salvarPdfSobre(nota.pedido, arquivo);
        EXPECT_EQ(readFile(arquivo), conteudo);
    }
}

// The window's file dialog with such a name that does not exist: its
// warning opens at once and fits the screen.
TEST_F(DialogosDeArquivoNaTela, ArquivoInexistenteComNomeQuePareceHtmlNaJanela) {
    ASSERT_TRUE(x.pronto()) << "Xvfb não iniciou";
    ASSERT_TRUE(x.tecladoPronto()) << "xdotool não instalado (rode scripts/setup)";
    const testing::TestCertificate &cert = testing::testTaxpayerCertificate();
    const testing::CommandResult importacao =
        testing::rodarPrograma({programFolder(), raiz / "dados", raiz / "usuario"},
                               {"--importar-pfx", cert.pfx.string()}, {}, cert.password + "\n");
    ASSERT_EQ(importacao.exitCode, 0) << importacao.err;
    writeFile(raiz / "dados" / "orvo-nfe.ini",
              "[Certificado]\nNumSerie=" + testing::opensslSerial(cert.certPem.string()) + "\n");
    writeFile(raiz / "dados" / "config.ini",
              "[CONFIG]\nCNPJ=11222333000181\nESTADO=RS\nAMBIENTENFE=2\n");
    for (const NomeQuePareceHtml &caso : NomesQueParecemHtml()) {
        SCOPED_TRACE(caso.caso);
        escolherNaJanela(raiz / "arquivos" / (caso.nome + ".ini"));
    }
}

} // namespace
} // namespace orvo
