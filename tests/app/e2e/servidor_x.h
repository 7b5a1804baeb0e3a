#pragma once
// An X server of the test's own (no window manager, no session bus), ended
// with the test, the windows a person would see on it and the keys they
// would press there. Xvfb itself picks a display nobody holds and tells it
// once it accepts connections (-displayfd), so that tests started together
// never meet on one server. A server that does not start, or ends before
// its test, fails the test with how it ended and what it wrote.

#include "platform/util/scope_exit.h"
#include "support/run_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace orvo::testing {

class ServidorX {
public:
    ServidorX() {
        iniciar();
        if (!pronto())
            ADD_FAILURE() << motivo_;
    }
    ~ServidorX() {
        if (pid_ > 0) {
            int estado = 0;
            if (esperar(pid_, &estado, WNOHANG) == pid_) {
                ADD_FAILURE() << terminou(estado);
            } else {
                ::kill(pid_, SIGTERM);
                esperar(pid_, nullptr, 0);
            }
        }
        if (saida_ >= 0)
            ::close(saida_);
    }
    ServidorX(const ServidorX &) = delete;
    ServidorX &operator=(const ServidorX &) = delete;

    bool pronto() const { return pid_ > 0; }
    const std::string &tela() const { return tela_; }

    // `env` as a program is started at a desk with this screen (`naTela`) or
    // with none: no session bus, no platform or Wayland display chosen, the
    // leak suppressions of a program on a screen; then `resto` (settings
    // NAME=value, then the command).
    std::vector<std::string> NaMesa(bool naTela, const std::vector<std::string> &resto) const {
        std::vector<std::string> argv = {"env",
                                         "-u",
                                         "DBUS_SESSION_BUS_ADDRESS",
                                         "-u",
                                         "QT_QPA_PLATFORM",
                                         "-u",
                                         "WAYLAND_DISPLAY",
                                         "-u",
                                         "DISPLAY",
                                         "LSAN_OPTIONS=suppressions=" ORVO_SOURCE_DIR
                                         "/tests/support/lsan_na_tela.supp:print_suppressions=0"};
        if (naTela)
            argv.push_back("DISPLAY=" + tela_);
        argv.insert(argv.end(), resto.begin(), resto.end());
        return argv;
    }

    // tests/support/janelas_x.py on this server.
    int janelas(const std::vector<std::string> &argumentos) const {
        return rodarJanelas(argumentos).exitCode;
    }

    struct Janela {
        long pid = 0; // the program's, from _NET_WM_PID
        int x = 0, y = 0, largura = 0, altura = 0;
    };
    struct Medida {
        int largura = 0, altura = 0; // the screen's
        std::vector<Janela> janelas;
    };
    // The windows shown whose title begins with `titulo`, where they lie on
    // the screen.
    Medida medir(const std::string &titulo) const {
        const CommandResult r = rodarJanelas({"medir", titulo});
        Medida medida;
        std::istringstream linhas(r.out);
        linhas >> medida.largura >> medida.altura;
        Janela j;
        while (linhas >> j.pid >> j.x >> j.y >> j.largura >> j.altura)
            medida.janelas.push_back(j);
        return medida;
    }

    // xdotool, which presses the keys of teclar and escrever, answers here.
    bool tecladoPronto() const {
        return runCommand({"env", "DISPLAY=" + tela_, "xdotool", "version"}).exitCode == 0;
    }
    // Gives the keyboard to the topmost window whose title begins with
    // `titulo`, as a click on it does, and presses `teclas` there one after
    // the other, named as xdotool names them ("Tab", "shift+Tab", "alt+c",
    // "Return"); false when no such window is shown.
    bool teclar(const std::string &titulo, const std::vector<std::string> &teclas) const {
        return noTeclado(titulo, "key", teclas);
    }
    // The same, typing `texto` (UTF-8). xdotool types a character no key
    // gives by lending it a key for a moment, and the program may read the
    // keyboard's map only after the key is given back, losing the character:
    // such characters (all beyond ASCII here) first get keys of their own.
    bool escrever(const std::string &titulo, const std::string &texto) const {
        const bool soAscii = std::all_of(texto.begin(), texto.end(), [](char c) {
            return static_cast<unsigned char>(c) < 0x80;
        });
        if (!soAscii && janelas({"teclas", texto}) != 0)
            return false;
        return noTeclado(titulo, "type", {texto});
    }

private:
    bool noTeclado(const std::string &titulo, const char *comando,
                   const std::vector<std::string> &argumentos) const {
        if (janelas({"focar", titulo}) != 0)
            return false;
        std::vector<std::string> argv = {
            "env", "DISPLAY=" + tela_, "xdotool", comando, "--delay", "2", "--"};
        argv.insert(argv.end(), argumentos.begin(), argumentos.end());
        return runCommand(argv).exitCode == 0;
    }

    // The system's own python3, which starts at once: a test asks about its
    // windows a few dozen times, and the first python3 on PATH may be one
    // that takes a second to start.
    CommandResult rodarJanelas(const std::vector<std::string> &argumentos) const {
        std::vector<std::string> argv = {"env", "DISPLAY=" + tela_, "/usr/bin/python3",
                                         ORVO_SOURCE_DIR "/tests/support/janelas_x.py"};
        argv.insert(argv.end(), argumentos.begin(), argumentos.end());
        return runCommand(argv);
    }

    // Starts Xvfb and reads the display it chose; on failure motivo_ says
    // why and pid_ stays -1.
    void iniciar() {
        // What the server writes goes to a file of its own, unlinked at once
        // and read back only to tell why the server ended.
        std::string modelo = (std::filesystem::temp_directory_path() / "orvo-xvfb-XXXXXX").string();
        saida_ = ::mkostemp(modelo.data(), O_CLOEXEC);
        if (saida_ < 0) {
            motivo_ = std::string("o Xvfb não iniciou: sem arquivo para o que ele escreve (") +
                      std::strerror(errno) + ")";
            return;
        }
        ::unlink(modelo.c_str());
        int tubo[2];
        if (::pipe2(tubo, O_CLOEXEC) != 0) {
            motivo_ = std::string("o Xvfb não iniciou: ") + std::strerror(errno);
            return;
        }
        const auto fecharLeitura = scopeExit([&] { ::close(tubo[0]); });

        // The pipe's end becomes a descriptor of the server's own, the one
        // it is told; dup2 onto the same number would keep close-on-exec.
        const int descritor = tubo[1] == 3 ? 4 : 3;
        std::vector<std::string> argumentos = {"Xvfb",      "-displayfd", std::to_string(descritor),
                                               "-nolisten", "tcp",        "-screen",
                                               "0",         "1024x768x24"};
        std::vector<char *> argv;
        for (auto &a : argumentos)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t acoes;
        posix_spawn_file_actions_init(&acoes);
        posix_spawn_file_actions_adddup2(&acoes, saida_, STDERR_FILENO);
        posix_spawn_file_actions_adddup2(&acoes, tubo[1], descritor);
        pid_t pid = -1;
        const int erro = ::posix_spawnp(&pid, "Xvfb", &acoes, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&acoes);
        ::close(tubo[1]);
        if (erro != 0) {
            motivo_ = erro == ENOENT ? std::string("Xvfb não instalado (rode scripts/setup)")
                                     : std::string("o Xvfb não iniciou: ") + std::strerror(erro);
            return;
        }

        // The display, as a line, once the server accepts connections; the
        // end of the pipe without one when it ended first. The limit only
        // bounds a server that hangs.
        const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        std::string linha;
        bool fim = false;
        while (!fim && linha.find('\n') == std::string::npos) {
            pollfd p{tubo[0], POLLIN, 0};
            const int r = ::poll(&p, 1, restante(limite));
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0)
                break;
            char pedaco[32];
            const ssize_t n = ::read(tubo[0], pedaco, sizeof pedaco);
            if (n < 0 && errno == EINTR)
                continue;
            fim = n <= 0;
            if (n > 0)
                linha.append(pedaco, static_cast<size_t>(n));
        }
        const std::string::size_type quebra = linha.find('\n');
        const bool numero = quebra != std::string::npos && quebra > 0 &&
                            std::all_of(linha.begin(), linha.begin() + quebra,
                                        [](char c) { return c >= '0' && c <= '9'; });
        if (numero) {
            tela_ = ":" + linha.substr(0, quebra);
            int estado = 0;
            if (esperar(pid, &estado, WNOHANG) == pid)
                motivo_ = terminou(estado);
            else
                pid_ = pid;
            return;
        }

        int estado = 0;
        if (fim && linha.empty() && terminaAte(pid, limite, &estado)) {
            motivo_ =
                "o Xvfb não iniciou: terminou " + como(estado) + " antes de dizer a tela" + disse();
            return;
        }
        ::kill(pid, SIGKILL);
        esperar(pid, nullptr, 0);
        motivo_ = linha.empty()
                      ? "o Xvfb não iniciou: não disse a tela em 60 s" + disse()
                      : "o Xvfb não iniciou: disse \"" + linha + "\" em vez da tela" + disse();
    }

    static int restante(std::chrono::steady_clock::time_point limite) {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            limite - std::chrono::steady_clock::now())
                            .count();
        return static_cast<int>(std::max<long long>(ms, 0));
    }

    static pid_t esperar(pid_t pid, int *estado, int opcoes) {
        pid_t r;
        while ((r = ::waitpid(pid, estado, opcoes)) < 0 && errno == EINTR) {
        }
        return r;
    }

    // Whether `pid`, which closed its end of the pipe, ends by `limite`
    // (and how, into `estado`).
    static bool terminaAte(pid_t pid, std::chrono::steady_clock::time_point limite, int *estado) {
        const int processo = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
        if (processo < 0)
            return esperar(pid, estado, 0) == pid;
        const auto fechar = scopeExit([&] { ::close(processo); });
        for (;;) {
            pollfd p{processo, POLLIN, 0};
            const int r = ::poll(&p, 1, restante(limite));
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0)
                return false;
            return esperar(pid, estado, 0) == pid;
        }
    }

    static std::string como(int estado) {
        if (WIFSIGNALED(estado))
            return "pelo sinal " + std::to_string(WTERMSIG(estado));
        return "com código " + std::to_string(WEXITSTATUS(estado));
    }

    std::string terminou(int estado) const {
        return "o Xvfb da tela " + tela_ + " terminou " + como(estado) + " antes do fim do teste" +
               disse();
    }

    // The end of what the server wrote, after "; disse:".
    std::string disse() const {
        constexpr off_t kFim = 2000;
        struct stat info {};
        if (saida_ < 0 || ::fstat(saida_, &info) != 0 || info.st_size == 0)
            return "";
        const off_t inicio = std::max<off_t>(0, info.st_size - kFim);
        std::string texto(static_cast<size_t>(info.st_size - inicio), '\0');
        const ssize_t n = ::pread(saida_, texto.data(), texto.size(), inicio);
        texto.resize(n > 0 ? static_cast<size_t>(n) : 0);
        if (inicio > 0 && texto.find('\n') != std::string::npos)
            texto.erase(0, texto.find('\n') + 1);
        return "; disse:\n" + texto;
    }

    pid_t pid_ = -1;
    std::string tela_;
    std::string motivo_;
    int saida_ = -1; // the file of what the server writes
};

} // namespace orvo::testing
