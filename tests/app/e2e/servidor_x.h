#pragma once
// An X server of the test's own (no window manager, no session bus), ended
// with the test, the windows a person would see on it and the keys they
// would press there.

#include "support/run_command.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace orvo::testing {

class ServidorX {
public:
    ServidorX() {
        namespace fs = std::filesystem;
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

    pid_t pid_ = -1;
    std::string tela_;
};

} // namespace orvo::testing
