// A clerk at a screen chooses a file by keyboard in the file dialogs of
// orvo-danfe and orvo-nfe, and in the print dialog of orvo-danfe's preview,
// on an X server without a session bus. A name that looks like HTML makes the
// dialog's question (replace the file?) or warning (no such file) open at
// once, inside the screen, under the dialog's own title; Escape on the
// question leaves the file as it was. A PDF saved under a name that does not
// end in ".pdf" gets it. The programs keep their settings in the test's own
// home.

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
#include <functional>
#include <future>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace orvo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char *kTituloDoPreview = "DANFe";
constexpr const char *kTituloSalvarPdf = "Salvar PDF";
// Qt's print dialog, in Portuguese, and its boxes.
constexpr const char *kTituloImprimir = "Imprimir";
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

// The preview's buttons have no letters. The first has the keyboard; going
// back from it: the page, "Fechar", "Salvar PDF", "Imprimir".
struct BotaoDoPreview {
    const char *nome;
    int voltas;          // Shift+Tab from the first button
    const char *dialogo; // the title of the dialog it opens
};
constexpr BotaoDoPreview kBotaoSalvarPdf{"Salvar PDF", 3, kTituloSalvarPdf};
constexpr BotaoDoPreview kBotaoImprimir{"Imprimir", 4, kTituloImprimir};

class DialogosDeArquivoNaTela : public ::testing::Test {
protected:
    DialogosDeArquivoNaTela() {
        raiz = fs::temp_directory_path() / ("orvo-dialogos-tela-" + std::to_string(::getpid()));
        fs::remove_all(raiz);
        for (const char *pasta : {"dados", "Enviados", "arquivos", "usuario", "home", "config"})
            fs::create_directories(raiz / pasta);
        fs::create_directories(raiz / "run");
        fs::permissions(raiz / "run", fs::perms::owner_all);
    }
    ~DialogosDeArquivoNaTela() override { fs::remove_all(raiz); }

    // The home and settings folder of the person at the desk, the test's
    // own: what Qt keeps there (the file dialogs' history, the print
    // dialog's output file) stays out of the real ones.
    std::vector<std::string> casa() const {
        return {"HOME=" + (raiz / "home").string(),
                "XDG_CONFIG_HOME=" + (raiz / "config").string()};
    }

    // A program of the build started at the desk, in the background, in the
    // folder `pasta`, with the test's data folder and user home. A run that
    // waits for somebody for two minutes is killed.
    std::future<testing::CommandResult> abrir(std::vector<std::string> programa,
                                              const fs::path &pasta) const {
        std::vector<std::string> ambiente = casa();
        ambiente.insert(ambiente.end(), {"ORVO_NFE_DIR=" + (raiz / "dados").string(),
                                         "XDG_DATA_HOME=" + (raiz / "usuario").string(),
                                         "XDG_RUNTIME_DIR=" + (raiz / "run").string(), "env",
                                         "--chdir=" + pasta.string(), "timeout", "120"});
        std::vector<std::string> argv = x.NaMesa(true, ambiente);
        programa[0] = (programFolder() / programa[0]).string();
        argv.insert(argv.end(), programa.begin(), programa.end());
        return std::async(std::launch::async, [argv] { return testing::runCommand(argv); });
    }

    // Closes whatever the program left open until it ends, so that no run
    // outlives the test; one whose windows still show after some seconds
    // (busy laying a name out as HTML) is killed through the pid they give.
    // One whose windows are gone is ending, which takes a while on a busy
    // machine.
    void esperarFim(std::future<testing::CommandResult> &execucao) const {
        const auto terminou = [&](std::chrono::milliseconds espera) {
            return !execucao.valid() || execucao.wait_for(espera) == std::future_status::ready;
        };
        const auto limite = std::chrono::steady_clock::now() + 15s;
        while (!terminou(200ms) && std::chrono::steady_clock::now() < limite)
            x.janelas({"fechar", ""});
        if (!terminou(0ms))
            for (const testing::ServidorX::Janela &janela : x.medir("").janelas)
                if (janela.pid > 0)
                    ::kill(static_cast<pid_t>(janela.pid), SIGKILL);
        terminou(60s);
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

    // `nome` typed in the dialog titled `titulo`, then Return (which also
    // closes the completer's list under the name, if open). A file name
    // alone, which a file dialog takes in the folder it shows and the print
    // dialog in the program's: while a path is typed, a file dialog selects
    // each folder on it that it lists, and a busy program may still hold one
    // as the choice when Return comes, opening that folder instead of
    // answering; the completer's list of a path may open late, over the box,
    // and take the keys meant for it.
    void escrever(const std::string &titulo, const std::string &nome) const {
        ASSERT_TRUE(x.escrever(titulo, nome));
        ASSERT_TRUE(x.teclar(titulo, {"Return"}));
    }

    // The box (`caixa`) opens over the dialog titled `titulo` with its title,
    // inside the screen, and Escape answers it.
    void responder(const std::string &titulo, const std::string &caixa) const {
        ASSERT_EQ(x.janelas({"esperar", titulo, kSegundosAteACaixa, "2"}), 0)
            << caixa << " não abriu em " << kSegundosAteACaixa << " s";
        conferirNaTela(titulo);
        ASSERT_TRUE(x.teclar(titulo, {"Escape"}));
        ASSERT_EQ(x.janelas({"esperar", titulo, kSegundosAteACaixa, "1"}), 0)
            << "Escape não fechou " << caixa;
    }

    void escreverEResponder(const std::string &titulo, const std::string &nome,
                            const std::string &caixa) const {
        ASSERT_NO_FATAL_FAILURE(escrever(titulo, nome));
        ASSERT_NO_FATAL_FAILURE(responder(titulo, caixa));
    }

    // Escape closes the dialog titled `titulo` (`dialogo`).
    void fecharComEscape(const std::string &titulo, const std::string &dialogo) const {
        ASSERT_TRUE(x.teclar(titulo, {"Escape"}));
        EXPECT_EQ(x.janelas({"esperar", titulo, kSegundosAteACaixa, "0"}), 0)
            << "Escape não fechou " << dialogo;
    }

    // The program, once its windows are closed, ends with 0.
    void terminaCom0(std::future<testing::CommandResult> &execucao) const {
        esperarFim(execucao);
        ASSERT_EQ(execucao.wait_for(0s), std::future_status::ready);
        const testing::CommandResult r = execucao.get();
        EXPECT_EQ(r.exitCode, 0) << r.err;
    }

    // orvo-danfe's preview, once shown, with `botao` pressed: its dialog
    // opens.
    void apertarNoPreview(const BotaoDoPreview &botao) const {
        ASSERT_EQ(x.janelas({"esperar", kTituloDoPreview, "90"}), 0) << "o preview não abriu";
        std::vector<std::string> teclas(static_cast<std::size_t>(botao.voltas), "shift+Tab");
        teclas.emplace_back("space");
        ASSERT_TRUE(x.teclar(kTituloDoPreview, teclas));
        ASSERT_EQ(x.janelas({"esperar", botao.dialogo, kSegundosAteACaixa, "1"}), 0)
            << "Shift+Tab " << botao.voltas << " vezes e Espaço no preview não abriram o diálogo \""
            << botao.nome << "\"";
    }

    // orvo-danfe's preview of the request, started in the folder of
    // `arquivo` (where "Salvar PDF" opens), "Salvar PDF" onto its name: the
    // question opens, Escape answers it.
    void salvarPdfSobre(const fs::path &pedido, const fs::path &arquivo) const {
        auto visualizador = abrir({"orvo-danfe", pedido.string()}, arquivo.parent_path());
        const auto fechar = scopeExit([&] { esperarFim(visualizador); });
        ASSERT_NO_FATAL_FAILURE(apertarNoPreview(kBotaoSalvarPdf));
        ASSERT_NO_FATAL_FAILURE(escreverEResponder(kTituloSalvarPdf, arquivo.filename().string(),
                                                   "a pergunta se o arquivo é substituído"));
        terminaCom0(visualizador);
    }

    // The same, "Salvar PDF" as `arquivo`, which asks nothing: the dialog
    // closes.
    void salvarPdfComo(const fs::path &pedido, const fs::path &arquivo) const {
        auto visualizador = abrir({"orvo-danfe", pedido.string()}, arquivo.parent_path());
        const auto fechar = scopeExit([&] { esperarFim(visualizador); });
        ASSERT_NO_FATAL_FAILURE(apertarNoPreview(kBotaoSalvarPdf));
        ASSERT_NO_FATAL_FAILURE(escrever(kTituloSalvarPdf, arquivo.filename().string()));
        ASSERT_EQ(x.janelas({"esperar", kTituloSalvarPdf, kSegundosAteACaixa, "0"}), 0)
            << "o diálogo \"Salvar PDF\" não fechou (perguntou algo?)";
        terminaCom0(visualizador);
    }

    // orvo-danfe's preview of the request, started in the folder of
    // `arquivo`, "Imprimir" into a file of its name: the question opens,
    // Escape answers it and Escape closes the print dialog.
    void imprimirSobre(const fs::path &pedido, const fs::path &arquivo) const {
        auto visualizador = abrir({"orvo-danfe", pedido.string()}, arquivo.parent_path());
        const auto fechar = scopeExit([&] { esperarFim(visualizador); });
        ASSERT_NO_FATAL_FAILURE(apertarNoPreview(kBotaoImprimir));

        // Without a printer the dialog prints to a PDF file, named in
        // "Arquivo de saída" (Alt+S) over the name it suggests (Ctrl+A).
        ASSERT_TRUE(x.teclar(kTituloImprimir, {"alt+s", "ctrl+a"}));
        ASSERT_NO_FATAL_FAILURE(escreverEResponder(kTituloImprimir, arquivo.filename().string(),
                                                   "a pergunta se o arquivo é sobrescrito"));
        ASSERT_NO_FATAL_FAILURE(fecharComEscape(kTituloImprimir, "o diálogo de impressão"));
        terminaCom0(visualizador);
    }

    // Each name that looks like HTML given to an existing PDF, which `gravar`
    // (salvarPdfSobre, imprimirSobre) is then asked to write over: the file
    // keeps its bytes.
    void gravarSobreNomesQueParecemHtml(
        const std::function<void(const fs::path &pedido, const fs::path &arquivo)> &gravar) const {
        const testing::NotaArquivada nota(raiz / "Enviados");
        writeFile(raiz / "dados" / "orvo-nfe.ini", ""); // the preview, not a PDF
        const std::string conteudo = "%PDF-1.4 de antes\n";
        for (const NomeQuePareceHtml &caso : NomesQueParecemHtml()) {
            SCOPED_TRACE(caso.caso);
            const fs::path arquivo = raiz / "arquivos" / (caso.nome + ".pdf");
            writeFile(arquivo, conteudo);
            gravar(nota.pedido, arquivo);
            EXPECT_EQ(readFile(arquivo), conteudo);
        }
    }

    // orvo-nfe's window, "Cancelar NF-e" (Alt+C), `arquivo` typed in its
    // file dialog: the warning opens; Escape twice closes it and the dialog.
    void escolherNaJanela(const std::string &arquivo) const {
        auto programa = abrir({"orvo-nfe"}, raiz);
        const auto fechar = scopeExit([&] { esperarFim(programa); });
        ASSERT_EQ(x.janelas({"esperar", kTituloDaJanela, "90"}), 0) << "a janela não abriu";

        ASSERT_TRUE(x.teclar(kTituloDaJanela, {"alt+c"}));
        ASSERT_EQ(x.janelas({"esperar", kTituloAbrirArquivo, kSegundosAteACaixa, "1"}), 0)
            << "Alt+C na janela não abriu o diálogo de arquivo";
        ASSERT_NO_FATAL_FAILURE(
            escreverEResponder(kTituloAbrirArquivo, arquivo, "o aviso de arquivo não encontrado"));
        ASSERT_NO_FATAL_FAILURE(fecharComEscape(kTituloAbrirArquivo, "o diálogo de arquivo"));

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
    gravarSobreNomesQueParecemHtml([this](const fs::path &pedido, const fs::path &arquivo) {
        salvarPdfSobre(pedido, arquivo);
    });
}

// The preview's "Imprimir" into a file (there is no printer) that exists
// with such a name: the print dialog's question whether to overwrite it
// opens at once and fits the screen; Escape answers no, and the file keeps
// its bytes.
TEST_F(DialogosDeArquivoNaTela, ImprimirEmArquivoComNomeQuePareceHtml) {
    ASSERT_TRUE(x.pronto()) << "Xvfb não iniciou";
    ASSERT_TRUE(x.tecladoPronto()) << "xdotool não instalado (rode scripts/setup)";
    gravarSobreNomesQueParecemHtml([this](const fs::path &pedido, const fs::path &arquivo) {
        imprimirSobre(pedido, arquivo);
    });
}

// "Salvar PDF" with a name that does not end in ".pdf" (typed without an
// extension, or with dots that are none, like the invoice's number as the
// DANFE prints it) saves <name>.pdf, the kind the dialog lists, and nothing
// under the name as typed, also when <name>.pdf takes the longest name the
// system allows; when <name>.pdf exists, the dialog asks whether to replace
// it and Escape keeps it.
TEST_F(DialogosDeArquivoNaTela, SalvarPdfComNomeSemExtensao) {
    ASSERT_TRUE(x.pronto()) << "Xvfb não iniciou";
    ASSERT_TRUE(x.tecladoPronto()) << "xdotool não instalado (rode scripts/setup)";
    const testing::NotaArquivada nota(raiz / "Enviados");
    writeFile(raiz / "dados" / "orvo-nfe.ini", ""); // the preview, not a PDF
    struct Caso {
        const char *caso;
        std::string digitado;
        bool existe; // <name>.pdf is there already
    };
    const std::vector<Caso> casos = {
        {"nome novo", "danfe ação", false},
        {"o nome com .pdf já existe", "danfe ação", true},
        {"número da nota com pontos", "NF 000.125.222", false},
        {"o número com .pdf já existe", "NF 000.125.222", true},
        {"nome de 251 letras", std::string(251, 'n'), false},
    };
    const std::string conteudo = "%PDF-1.4 de antes\n";
    int n = 0;
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.caso);
        const fs::path pasta = raiz / "arquivos" / std::to_string(n++);
        const fs::path pdf = pasta / (caso.digitado + ".pdf");
        fs::create_directories(pasta);
        if (caso.existe) {
            writeFile(pdf, conteudo);
            salvarPdfSobre(nota.pedido, pasta / caso.digitado);
        } else {
            salvarPdfComo(nota.pedido, pasta / caso.digitado);
        }
        // The folder holds the name with .pdf, nothing else.
        std::set<std::string> nomes;
        for (const fs::directory_entry &arquivo : fs::directory_iterator(pasta))
            nomes.insert(arquivo.path().filename().string());
        EXPECT_EQ(nomes, std::set<std::string>{pdf.filename().string()});
        if (!fs::exists(pdf))
            continue;
        if (caso.existe) {
            EXPECT_EQ(readFile(pdf), conteudo);
        } else {
            const testing::CommandResult info = testing::runCommand({"pdfinfo", pdf.string()});
            EXPECT_EQ(info.exitCode, 0) << "não é um PDF: " << info.err;
            EXPECT_NE(info.out.find("Pages:"), std::string::npos) << info.out;
        }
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
                               {"--importar-pfx", cert.pfx.string()}, casa(), cert.password + "\n");
    ASSERT_EQ(importacao.exitCode, 0) << importacao.err;
    writeFile(raiz / "dados" / "orvo-nfe.ini",
              "[Certificado]\nNumSerie=" + testing::opensslSerial(cert.certPem.string()) + "\n");
    writeFile(raiz / "dados" / "config.ini",
              "[CONFIG]\nCNPJ=11222333000181\nESTADO=RS\nAMBIENTENFE=2\n");
    for (const NomeQuePareceHtml &caso : NomesQueParecemHtml()) {
        SCOPED_TRACE(caso.caso);
        // Not in the folder the dialog opens in (the data folder's XML files).
        escolherNaJanela(caso.nome + ".ini");
    }
}

} // namespace
} // namespace orvo
