// A host's run on an X server without a session bus: the cancellation's
// event preview waits for a person with the data folder free, so that
// another host run goes ahead meanwhile; closing it ends the run with the
// code it has without a screen.

#include "app/e2e/programa_do_host.h"
#include "platform/util/file_lock.h"
#include "platform/util/scope_exit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <future>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace orvo {
namespace {

namespace fs = std::filesystem;

// An X server of the test's own (no window manager, no session bus), ended
// with the test.
class ServidorX {
public:
    ServidorX() {
        for (int n = 300 + ::getpid() % 400; n < 1000 && pid_ <= 0; ++n) {
            if (fs::exists("/tmp/.X11-unix/X" + std::to_string(n)) ||
                fs::exists("/tmp/.X" + std::to_string(n) + "-lock"))
                continue;
            tela_ = ":" + std::to_string(n);
            std::vector<std::string> argumentos = {"Xvfb",    tela_, "-nolisten",  "tcp",
                                                   "-screen", "0",   "1024x768x24"};
            std::vector<char *> argv;
            for (auto &a : argumentos)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            if (::posix_spawnp(&pid_, "Xvfb", nullptr, nullptr, argv.data(), environ) != 0)
                pid_ = -1;
            const fs::path soquete = "/tmp/.X11-unix/X" + std::to_string(n);
            for (int i = 0; i < 100 && pid_ > 0 && !fs::exists(soquete); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    ~ServidorX() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    ServidorX(const ServidorX &) = delete;
    ServidorX &operator=(const ServidorX &) = delete;

    bool pronto() const { return pid_ > 0; }
    const std::string &tela() const { return tela_; }

    // tests/support/janelas_x.py on this server.
    int janelas(const std::vector<std::string> &argumentos) const {
        std::vector<std::string> argv = {"env", "DISPLAY=" + tela_, "python3",
                                         ORVO_SOURCE_DIR "/tests/support/janelas_x.py"};
        argv.insert(argv.end(), argumentos.begin(), argumentos.end());
        return testing::runCommand(argv).exitCode;
    }

private:
    pid_t pid_ = -1;
    std::string tela_;
};

class PreviewNaTela : public testing::ProgramaDoHost {
protected:
    PreviewNaTela() : ProgramaDoHost("orvo-preview-tela") {}

    // orvo-nfe as a host runs it at a desk: DISPLAY set, no session bus.
    testing::CommandResult rodarNaTela(const std::vector<std::string> &argumentos) const {
        std::vector<std::string> argv = {"env",
                                         "-u",
                                         "DBUS_SESSION_BUS_ADDRESS",
                                         "-u",
                                         "QT_QPA_PLATFORM",
                                         "-u",
                                         "WAYLAND_DISPLAY",
                                         "DISPLAY=" + x.tela(),
                                         "ORVO_NFE_DIR=" + dados().string(),
                                         "XDG_DATA_HOME=" + (raiz / "xdg").string(),
                                         "XDG_RUNTIME_DIR=" + (raiz / "run").string(),
                                         "LSAN_OPTIONS=suppressions=" ORVO_SOURCE_DIR
                                         "/tests/support/lsan_na_tela.supp",
                                         "timeout",
                                         "120",
                                         (instalacao() / "orvo-nfe").string()};
        argv.insert(argv.end(), argumentos.begin(), argumentos.end());
        return testing::runCommand(argv);
    }

    ServidorX x;
};

TEST_F(PreviewNaTela, CancelamentoDoHostMostraOPreviewComAPastaLivre) {
    ASSERT_TRUE(x.pronto()) << "Xvfb não iniciou";
    ASSERT_NO_FATAL_FAILURE(preparar());
    fs::create_directories(raiz / "run");
    fs::permissions(raiz / "run", fs::perms::owner_all);
    const std::string nota = pedido("nota.ini", "120");
    ASSERT_EQ(rodar({"-opENVIAR", "-ini" + nota}).exitCode, 0);
    const fs::path arquivado = enviados() / "nota.ini";
    const std::string chave = valor(arquivado, "ChaveAcesso", "id");
    ASSERT_EQ(chave.size(), 44u) << arvore();

    auto cancelamento = std::async(std::launch::async, [&] {
        return rodarNaTela({"-opCANCELAR", "-ini" + arquivado.string()});
    });
    // Whatever happens below, no window is left waiting for nobody.
    const auto fechar = scopeExit([&] {
        for (int i = 0;
             i < 50 && cancelamento.valid() &&
             cancelamento.wait_for(std::chrono::milliseconds(200)) != std::future_status::ready;
             ++i)
            x.janelas({"fechar", ""});
    });

    ASSERT_EQ(x.janelas({"esperar", "DANFe", "90"}), 0) << "o preview do evento não abriu";
    // The preview is open: the cancellation is filed and the folder free.
    EXPECT_EQ(valor(arquivado, "protocoloCancelamento", "nProt").size(), 15u) << arvore();
    EXPECT_TRUE(fs::exists(enviados() / (chave + "-can.xml"))) << arvore();
    EXPECT_TRUE(FileLock::TryAcquire(dados() / "orvo-nfe.lock").has_value());
    const std::string outra = pedido("outra.ini", "121");
    const auto host = testing::rodarPrograma({instalacao(), dados(), raiz / "xdg"},
                                             {"-opENVIAR", "-ini" + outra}, {"ORVO_NFE_ESPERA=5"});
    EXPECT_EQ(host.exitCode, 0) << host.err;
    EXPECT_EQ(valor(enviados() / "outra.ini", "ProtocoloRecebimento", "nProt").size(), 15u)
        << arvore();
    EXPECT_EQ(cancelamento.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout)
        << "o cancelamento terminou sem que o preview fosse fechado";

    // The person closes the preview, then the box that says it was cancelled.
    EXPECT_EQ(x.janelas({"fechar", "DANFe"}), 0);
    EXPECT_EQ(x.janelas({"esperar", "ATENÇÃO", "30"}), 0) << "a caixa do cancelamento não abriu";
    EXPECT_EQ(x.janelas({"fechar", "ATENÇÃO"}), 0);
    ASSERT_EQ(cancelamento.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    const auto r = cancelamento.get();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_FALSE(fs::exists(enviados() / "ErroImpressao120-1.txt")) << arvore();
}

} // namespace
} // namespace orvo
