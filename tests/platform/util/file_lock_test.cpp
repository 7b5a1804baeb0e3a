// FileLock: one holder at a time, waiting with a limit, released by the
// kernel when the holder dies, never inherited by a program started while
// it is held.

#include "platform/util/file_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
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
using namespace std::chrono_literals;

class FileLockTest : public ::testing::Test {
protected:
    FileLockTest() {
        static std::atomic<int> contador{0};
        pasta = fs::temp_directory_path() /
                ("orvo-trava-" + std::to_string(::getpid()) + "-" + std::to_string(contador++));
        fs::create_directories(pasta);
    }
    ~FileLockTest() override {
        for (const pid_t pid : filhos) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        fs::remove_all(pasta);
    }

    // Starts a program (looked up on PATH) with the arguments given.
    pid_t iniciar(const std::vector<std::string> &argumentos) {
        std::vector<std::string> copia = argumentos;
        std::vector<char *> argv;
        for (std::string &a : copia)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = -1;
        EXPECT_EQ(::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
        filhos.push_back(pid);
        return pid;
    }

    // Waits until another process holds the lock on `arquivo`.
    static void esperarQueOutroTrave(const fs::path &arquivo) {
        for (int i = 0; i < 200; ++i) {
            if (fs::exists(arquivo) && !FileLock::TryAcquire(arquivo))
                return;
            std::this_thread::sleep_for(25ms);
        }
        FAIL() << "ninguém travou " << arquivo;
    }

    fs::path pasta;
    std::vector<pid_t> filhos;
};

TEST_F(FileLockTest, UmDonoPorVezEOPidDeleNoArquivo) {
    const fs::path arquivo = pasta / "orvo-nfe.lock";
    std::optional<FileLock> primeira = FileLock::TryAcquire(arquivo);
    ASSERT_TRUE(primeira);
    EXPECT_TRUE(primeira->Held());
    EXPECT_EQ(FileLock::Holder(arquivo), std::to_string(::getpid()));
    // Another open of the same file, even in this process, finds it taken.
    EXPECT_FALSE(FileLock::TryAcquire(arquivo));

    FileLock movida = std::move(*primeira);
    EXPECT_FALSE(primeira->Held());
    EXPECT_FALSE(FileLock::TryAcquire(arquivo));
    movida.Release();
    EXPECT_FALSE(movida.Held());
    EXPECT_EQ(FileLock::Holder(arquivo), "");
    EXPECT_TRUE(FileLock::TryAcquire(arquivo));
}

TEST_F(FileLockTest, EsperaODonoSoltarOuDesisteNoLimite) {
    const fs::path arquivo = pasta / "orvo-nfe.lock";
    iniciar({"flock", "-x", arquivo.string(), "sleep", "0.6"});
    ASSERT_NO_FATAL_FAILURE(esperarQueOutroTrave(arquivo));

    // Too short a wait: nothing, after about the limit.
    int avisos = 0;
    auto inicio = std::chrono::steady_clock::now();
    EXPECT_FALSE(FileLock::Acquire(arquivo, 150ms, [&](const std::string &) { ++avisos; }));
    EXPECT_GE(std::chrono::steady_clock::now() - inicio, 150ms);
    EXPECT_EQ(avisos, 1);

    // A longer one gets it once the holder ends.
    avisos = 0;
    std::optional<FileLock> trava =
        FileLock::Acquire(arquivo, 10s, [&](const std::string &) { ++avisos; });
    ASSERT_TRUE(trava);
    EXPECT_EQ(avisos, 1);
    EXPECT_GE(std::chrono::steady_clock::now() - inicio, 500ms);
}

TEST_F(FileLockTest, DonoQueMorreSoltaATrava) {
    const fs::path arquivo = pasta / "orvo-nfe.lock";
    // Without forking: the process that holds the lock is the one killed.
    const pid_t dono = iniciar({"flock", "-F", "-x", arquivo.string(), "sleep", "60"});
    ASSERT_NO_FATAL_FAILURE(esperarQueOutroTrave(arquivo));
    ::kill(dono, SIGKILL);
    EXPECT_TRUE(FileLock::Acquire(arquivo, 10s));
}

// A program started while the lock is held (the DANFE viewer, which may stay
// open for hours) must not keep the data folder locked after this process
// lets go.
TEST_F(FileLockTest, ProgramaIniciadoNaoHerdaATrava) {
    const fs::path arquivo = pasta / "orvo-nfe.lock";
    std::optional<FileLock> trava = FileLock::TryAcquire(arquivo);
    ASSERT_TRUE(trava);
    iniciar({"sleep", "30"});
    trava->Release();
    EXPECT_TRUE(FileLock::TryAcquire(arquivo));
}

TEST_F(FileLockTest, ArquivoQueNaoPodeSerCriado) {
    // A regular file where the folder should be: not even root gets past it.
    std::ofstream(pasta / "arquivo") << "x";
    try {
        FileLock::TryAcquire(pasta / "arquivo" / "orvo-nfe.lock");
        ADD_FAILURE() << "sem exceção";
    } catch (const std::exception &e) {
        EXPECT_NE(std::string(e.what()).find((pasta / "arquivo" / "orvo-nfe.lock").string()),
                  std::string::npos)
            << e.what();
    }
}

} // namespace
} // namespace orvo
