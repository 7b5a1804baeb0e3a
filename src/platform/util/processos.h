#pragma once
// Programs this one starts: left to run on their own (detached), or run and
// waited for with what they write read back. Both are started the same way:
// with an argument vector, never through a shell; with every signal at its
// default disposition and none blocked, whatever this process inherited from
// its own parent; and with standard input, output and error as their only
// open descriptors.
//
//   IniciarProgramaDestacado("/usr/bin/programa", {"arquivo.ini"});
//   const ExecucaoDePrograma e = ExecutarEsperando("/opt/app/visualizador",
//                                                  {"pedido.ini"}, 120s);

#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orvo {

// How much of the end of each stream of a program run and waited for is
// kept; what it wrote before that is dropped.
constexpr std::size_t kSaidaGuardada = 64 * 1024;

// How long what is asked to end (SIGTERM) has before it is killed (SIGKILL).
constexpr std::chrono::milliseconds kGracaParaTerminar{2000};

// What a program run and waited for did.
struct ExecucaoDePrograma {
    // Why it could not be started ("Não foi possível iniciar ..."); empty
    // when it started.
    std::string falhaAoIniciar;
    // It ended by itself within the limit (otherwise it was ended).
    bool terminou = false;
    // It ended by itself, but how is not known: something else of this
    // process reaped it first (codigo -1, sinal 0).
    bool fimDesconhecido = false;
    // Its exit code when it ended by itself with one; -1 otherwise.
    int codigo = -1;
    // The signal that ended it when it ended by itself through one; 0
    // otherwise.
    int sinal = 0;
    // The end of what it wrote to standard output and standard error (at
    // most kSaidaGuardada bytes each), and whether their start was dropped.
    std::string saida;
    std::string erros;
    bool saidaCortada = false;
    bool errosCortados = false;
};

// Changes to this process's environment for a program: a name and its
// value, or nothing to leave the name out.
using MudancasDeAmbiente = std::map<std::string, std::optional<std::string>>;

// Starts `programa` detached from this process (a session of its own,
// standard streams on /dev/null) with the arguments given, without waiting
// for it; nothing this process does later ends it. Raises EOrvoException
// ("Não foi possível iniciar " + programa + ": " + reason) when it cannot be
// started.
void IniciarProgramaDestacado(const std::filesystem::path &programa,
                              const std::vector<std::string> &argumentos);

// Runs `programa` with the arguments given (standard input on /dev/null,
// this process's environment with `ambiente` applied) in a process group of
// its own, and waits for it, reading what it writes.
// - While it waits, SIGCHLD is not left ignored (a parent may have had it
//   ignored, and the kernel would take the program's end away from the
//   wait).
// - When the program has ended, whatever it left running in its group is
//   ended too (SIGTERM, then SIGKILL after kGracaParaTerminar).
// - Still running after `limite`, the program is ended with its group the
//   same way; what it wrote until then is kept.
// - When this process is asked to end by SIGTERM, SIGINT or SIGHUP while it
//   waits (signals it neither ignores nor handles otherwise), the program's
//   group is ended as above, and then this process ends by that signal. One
//   that arrives as the wait is being left is not lost: it is seen by the
//   wait, or it finds the signal at its default and ends this process.
ExecucaoDePrograma ExecutarEsperando(const std::filesystem::path &programa,
                                     const std::vector<std::string> &argumentos,
                                     std::chrono::milliseconds limite,
                                     const MudancasDeAmbiente &ambiente = {});

namespace ganchos {
// Called by a wait once it is done with the program, just before the signals
// it took over are put back as they were: the last moment a signal can reach
// it. Null unless a test sets it, to send a signal at that moment.
inline std::atomic<void (*)()> antesDeRestaurarOsSinais{nullptr};
} // namespace ganchos

// The signal's name ("SIGTERM"), or "sinal N" for one without a name.
std::string NomeDoSinal(int sinal);

} // namespace orvo
