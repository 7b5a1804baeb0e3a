#include "platform/util/processos.h"

#include "platform/exceptions.h"
#include "platform/util/scope_exit.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <string_view>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace orvo {

namespace fs = std::filesystem;
using Relogio = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

// The program's path followed by its arguments: its argument vector's texts.
std::vector<std::string> LinhaDeComando(const fs::path &programa,
                                        const std::vector<std::string> &argumentos) {
    std::vector<std::string> textos;
    textos.push_back(programa.string());
    textos.insert(textos.end(), argumentos.begin(), argumentos.end());
    return textos;
}

// The texts as a vector of C strings ended by a null pointer (argv, envp).
std::vector<char *> Vetor(std::vector<std::string> &textos) {
    std::vector<char *> v;
    for (std::string &texto : textos)
        v.push_back(texto.data());
    v.push_back(nullptr);
    return v;
}

// This process's environment with the changes applied.
std::vector<std::string> AmbienteCom(const MudancasDeAmbiente &mudancas) {
    std::vector<std::string> ambiente;
    for (char **e = environ; *e != nullptr; ++e) {
        const std::string_view entrada(*e);
        const std::string nome(entrada.substr(0, entrada.find('=')));
        if (!mudancas.contains(nome))
            ambiente.emplace_back(entrada);
    }
    for (const auto &[nome, valor] : mudancas)
        if (valor)
            ambiente.push_back(nome + "=" + *valor);
    return ambiente;
}

std::string FalhaAoIniciar(const fs::path &programa, int erro) {
    return "Não foi possível iniciar " + programa.string() + ": " + std::strerror(erro);
}

// How every program is started: its standard streams as the caller sets
// them, no other descriptor of this process, every signal at its default
// disposition and none blocked.
class Inicio {
public:
    explicit Inicio(short flags) {
        posix_spawn_file_actions_init(&acoes_);
        posix_spawnattr_init(&atributos_);
        sigset_t todos;
        sigfillset(&todos);
        posix_spawnattr_setsigdefault(&atributos_, &todos);
        sigset_t nenhum;
        sigemptyset(&nenhum);
        posix_spawnattr_setsigmask(&atributos_, &nenhum);
        posix_spawnattr_setflags(&atributos_, static_cast<short>(flags | POSIX_SPAWN_SETSIGDEF |
                                                                 POSIX_SPAWN_SETSIGMASK));
        if ((flags & POSIX_SPAWN_SETPGROUP) != 0)
            posix_spawnattr_setpgroup(&atributos_, 0);
    }
    ~Inicio() {
        posix_spawn_file_actions_destroy(&acoes_);
        posix_spawnattr_destroy(&atributos_);
    }
    Inicio(const Inicio &) = delete;
    Inicio &operator=(const Inicio &) = delete;

    void abrir(int fd, const char *caminho, int modo) {
        posix_spawn_file_actions_addopen(&acoes_, fd, caminho, modo, 0);
    }
    void duplicar(int origem, int fd) { posix_spawn_file_actions_adddup2(&acoes_, origem, fd); }

    // The program started; `erro` is 0, or why it could not start.
    pid_t iniciar(std::vector<std::string> &textos, char *const envp[], int &erro) {
        // After the standard streams are in place: nothing else goes along.
        posix_spawn_file_actions_addclosefrom_np(&acoes_, 3);
        std::vector<char *> argv = Vetor(textos);
        pid_t pid = -1;
        erro = posix_spawn(&pid, textos[0].c_str(), &acoes_, &atributos_, argv.data(), envp);
        return erro == 0 ? pid : -1;
    }

private:
    posix_spawn_file_actions_t acoes_;
    posix_spawnattr_t atributos_;
};

} // namespace

void IniciarProgramaDestacado(const fs::path &programa,
                              const std::vector<std::string> &argumentos) {
    std::vector<std::string> textos = LinhaDeComando(programa, argumentos);
    // A session of its own: the program outlives this process and its terminal.
    Inicio inicio(POSIX_SPAWN_SETSID);
    inicio.abrir(0, "/dev/null", O_RDONLY);
    inicio.abrir(1, "/dev/null", O_WRONLY);
    inicio.abrir(2, "/dev/null", O_WRONLY);
    int erro = 0;
    const pid_t pid = inicio.iniciar(textos, environ, erro);
    if (erro != 0)
        throw EOrvoException(FalhaAoIniciar(programa, erro));
    // Reaped when it ends, so that no zombie stays while this process lives.
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

namespace {

// The write end of the pipe that the signals asking this process to end
// are noted in while a program is waited for; -1 otherwise.
std::atomic<int> gAvisoDeSinal{-1};
// How many of those signals' handlers are running now: the pipe is closed
// only when none is about to write to it.
std::atomic<int> gAnotando{0};

static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void AnotarSinal(int sinal) {
    const int salvo = errno;
    gAnotando.fetch_add(1);
    const int fd = gAvisoDeSinal.load();
    if (fd >= 0) {
        const auto byte = static_cast<unsigned char>(sinal);
        [[maybe_unused]] const ssize_t escrito = ::write(fd, &byte, 1);
    } else {
        // Delivered just before the wait put the signal back at its default,
        // and run after it stopped reading: the default action takes it
        // (the signal is held until this handler returns).
        ::raise(sinal);
    }
    gAnotando.fetch_sub(1);
    errno = salvo;
}

constexpr std::array<int, 3> kSinaisDeFim{SIGTERM, SIGINT, SIGHUP};

// This process ends as `sinal` asks, its disposition back at the default.
[[noreturn]] void TerminarPor(int sinal) {
    sigset_t so;
    sigemptyset(&so);
    sigaddset(&so, sinal);
    ::pthread_sigmask(SIG_UNBLOCK, &so, nullptr);
    ::raise(sinal);
    std::_Exit(128 + sinal);
}

// The signals of this process while it waits for a program: SIGCHLD at its
// default (the kernel would otherwise reap the program before the wait sees
// how it ended), and the signals that ask this process to end noted in a
// pipe the wait watches, so that the program's group is ended first. Undone
// by encerrar(), or when it goes out of scope; a signal noted and not acted
// on by then ends this process. One wait at a time.
class SinaisDaEspera {
public:
    SinaisDaEspera() : trava_(mutex()) {
        struct sigaction atual {};
        ::sigaction(SIGCHLD, nullptr, &atual);
        if (atual.sa_handler == SIG_IGN && (atual.sa_flags & SA_SIGINFO) == 0) {
            filhoAntes_ = atual;
            filhoIgnorado_ = true;
            ::sigaction(SIGCHLD, &padrao(), nullptr);
        }
        if (::pipe2(aviso_.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
            aviso_ = {-1, -1};
            return;
        }
        gAvisoDeSinal.store(aviso_[1]);
        for (int sinal : kSinaisDeFim) {
            ::sigaction(sinal, nullptr, &atual);
            // Ignored, or handled by someone else: left as it is.
            if ((atual.sa_flags & SA_SIGINFO) != 0 || atual.sa_handler != SIG_DFL)
                continue;
            struct sigaction nossa {};
            nossa.sa_handler = AnotarSinal;
            sigemptyset(&nossa.sa_mask);
            ::sigaction(sinal, &nossa, nullptr);
            anotados_.push_back(sinal);
        }
    }
    // Left early (the program could not start, or the wait failed): a signal
    // noted meanwhile still ends this process.
    ~SinaisDaEspera() {
        if (const int sinal = encerrar(); sinal != 0)
            TerminarPor(sinal);
    }
    SinaisDaEspera(const SinaisDaEspera &) = delete;
    SinaisDaEspera &operator=(const SinaisDaEspera &) = delete;

    // Readable when a signal was noted.
    int descritor() const { return aviso_[0]; }

    // The signal noted since the wait began; 0 when none.
    int recebido() {
        if (recebido_ == 0 && aviso_[0] >= 0) {
            unsigned char byte = 0;
            if (::read(aviso_[0], &byte, 1) == 1)
                recebido_ = byte;
        }
        return recebido_;
    }

    // Puts the signals back as they were, then returns the signal noted
    // since the wait began, one noted up to that moment included; 0 when
    // none. From then on such a signal takes its default action.
    int encerrar() {
        if (encerrado_)
            return recebido_;
        encerrado_ = true;
        if (const auto gancho = ganchos::antesDeRestaurarOsSinais.load())
            gancho();
        for (int sinal : anotados_)
            ::sigaction(sinal, &padrao(), nullptr);
        anotados_.clear();
        if (filhoIgnorado_)
            ::sigaction(SIGCHLD, &filhoAntes_, nullptr);
        filhoIgnorado_ = false;
        // A handler that saw the pipe writes to it before it is read for the
        // last time; one that comes later finds none and raises its signal
        // again, at its default now.
        gAvisoDeSinal.store(-1);
        while (gAnotando.load() != 0)
            std::this_thread::yield();
        const int sinal = recebido();
        for (int &fd : aviso_)
            if (fd >= 0) {
                ::close(fd);
                fd = -1;
            }
        return sinal;
    }

private:
    static std::mutex &mutex() {
        static std::mutex m;
        return m;
    }
    static const struct sigaction &padrao() {
        static const struct sigaction p = [] {
            struct sigaction a {};
            a.sa_handler = SIG_DFL;
            sigemptyset(&a.sa_mask);
            return a;
        }();
        return p;
    }

    std::unique_lock<std::mutex> trava_;
    struct sigaction filhoAntes_ {};
    bool filhoIgnorado_ = false;
    std::array<int, 2> aviso_{-1, -1};
    std::vector<int> anotados_;
    int recebido_ = 0;
    bool encerrado_ = false;
};

// Standard output and standard error of the program, read into the ends of
// the texts kept of them.
class Saidas {
public:
    Saidas(int saida, int erros, ExecucaoDePrograma &execucao)
        : fontes_{pollfd{saida, POLLIN, 0}, pollfd{erros, POLLIN, 0}},
          destinos_{&execucao.saida, &execucao.erros}, cortadas_{&execucao.saidaCortada,
                                                                 &execucao.errosCortados} {}
    ~Saidas() { aparar(); }
    Saidas(const Saidas &) = delete;
    Saidas &operator=(const Saidas &) = delete;

    // Waits up to `espera` for either stream (or for `acordar`, descriptors
    // that end the wait when readable; -1 for none) and reads what came.
    // True when anything was read.
    bool ler(milliseconds espera, std::array<int, 2> acordar = {-1, -1}) {
        std::array<pollfd, 4> fontes{fontes_[0], fontes_[1], pollfd{acordar[0], POLLIN, 0},
                                     pollfd{acordar[1], POLLIN, 0}};
        const int prontos =
            ::poll(fontes.data(), fontes.size(),
                   static_cast<int>(std::clamp<long long>(espera.count(), 0, 24 * 60 * 60 * 1000)));
        if (prontos <= 0)
            return false;
        bool leu = false;
        for (std::size_t i = 0; i < fontes_.size(); ++i) {
            if (fontes_[i].fd < 0 || fontes[i].revents == 0)
                continue;
            const ssize_t lidos = ::read(fontes_[i].fd, bloco_.data(), bloco_.size());
            if (lidos > 0) {
                leu = true;
                guardar(i, static_cast<std::size_t>(lidos));
            } else if (lidos == 0 || (errno != EINTR && errno != EAGAIN)) {
                fontes_[i].fd = -1;
            }
        }
        return leu;
    }

    // Reads what is left in both streams: up to their end, or until nothing
    // more is there to read now (something outside the program's group may
    // still hold them).
    void esvaziar() {
        while (ler(milliseconds(0))) {
        }
    }

private:
    void guardar(std::size_t i, std::size_t lidos) {
        std::string &destino = *destinos_[i];
        destino.append(bloco_.data(), lidos);
        if (destino.size() > 2 * kSaidaGuardada) {
            destino.erase(0, destino.size() - kSaidaGuardada);
            *cortadas_[i] = true;
        }
    }
    void aparar() {
        for (std::size_t i = 0; i < destinos_.size(); ++i) {
            std::string &destino = *destinos_[i];
            if (destino.size() > kSaidaGuardada) {
                destino.erase(0, destino.size() - kSaidaGuardada);
                *cortadas_[i] = true;
            }
        }
    }

    std::array<pollfd, 2> fontes_;
    std::array<std::string *, 2> destinos_;
    std::array<bool *, 2> cortadas_;
    std::array<char, 65536> bloco_{};
};

// True when the program has ended (without reaping it: how it ended is
// read once, when it is).
bool TerminouSemRecolher(pid_t pid) {
    for (;;) {
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0)
            return info.si_pid == pid;
        if (errno != EINTR)
            return true;
    }
}

// True while a process of the group runs: one that ended and waits to be
// reaped (the group's leader, when it did not end by itself; an orphan of a
// slow reaper) has ended.
bool GrupoVivo(pid_t grupo) {
    if (::kill(-grupo, 0) != 0 && errno == ESRCH)
        return false;
    std::error_code ec;
    fs::directory_iterator proc("/proc", ec);
    if (ec)
        return true;
    for (const fs::directory_entry &entrada : proc) {
        const std::string nome = entrada.path().filename().string();
        if (nome.empty() || nome.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat(entrada.path() / "stat");
        std::string texto;
        if (!std::getline(stat, texto))
            continue;
        // "pid (comm) state ppid pgrp ...": comm may hold anything but ends
        // at the last ')'.
        const std::size_t fim = texto.rfind(')');
        if (fim == std::string::npos || fim + 2 >= texto.size())
            continue;
        char estado = 0;
        long pai = 0;
        long seuGrupo = 0;
        if (std::sscanf(texto.c_str() + fim + 2, "%c %ld %ld", &estado, &pai, &seuGrupo) != 3)
            continue;
        if (seuGrupo == grupo && estado != 'Z' && estado != 'X')
            return true;
    }
    return false;
}

// Waits up to `prazo` for the group to end, reading the program's streams
// meanwhile. True when it ended.
bool EsperarOGrupo(pid_t grupo, Saidas &saidas, milliseconds prazo) {
    const Relogio::time_point fim = Relogio::now() + prazo;
    for (;;) {
        if (!GrupoVivo(grupo))
            return true;
        if (Relogio::now() >= fim)
            return false;
        saidas.ler(milliseconds(10));
    }
}

// Ends what runs in the program's group: SIGTERM, a grace, then SIGKILL.
void EncerrarGrupo(pid_t grupo, Saidas &saidas) {
    if (!GrupoVivo(grupo))
        return;
    ::kill(-grupo, SIGTERM);
    if (EsperarOGrupo(grupo, saidas, kGracaParaTerminar))
        return;
    ::kill(-grupo, SIGKILL);
    EsperarOGrupo(grupo, saidas, std::chrono::seconds(5));
}

} // namespace

ExecucaoDePrograma ExecutarEsperando(const fs::path &programa,
                                     const std::vector<std::string> &argumentos,
                                     milliseconds limite, const MudancasDeAmbiente &mudancas) {
    ExecucaoDePrograma execucao;
    std::vector<std::string> textos = LinhaDeComando(programa, argumentos);
    std::vector<std::string> ambiente = AmbienteCom(mudancas);
    std::vector<char *> envp = Vetor(ambiente);

    // Standard output and standard error, each a pipe read here.
    std::array<int, 2> saida{-1, -1};
    std::array<int, 2> erros{-1, -1};
    const auto fechar = scopeExit([&] {
        for (int fd : {saida[0], saida[1], erros[0], erros[1]})
            if (fd >= 0)
                ::close(fd);
    });
    if (::pipe2(saida.data(), O_CLOEXEC) != 0 || ::pipe2(erros.data(), O_CLOEXEC) != 0) {
        execucao.falhaAoIniciar = FalhaAoIniciar(programa, errno);
        return execucao;
    }

    // Before the start: its end and a signal to this process are seen from
    // the first moment.
    SinaisDaEspera sinais;
    // A process group of its own, so that what it starts ends with it.
    Inicio inicio(POSIX_SPAWN_SETPGROUP);
    inicio.abrir(0, "/dev/null", O_RDONLY);
    inicio.duplicar(saida[1], 1);
    inicio.duplicar(erros[1], 2);
    int erro = 0;
    const pid_t pid = inicio.iniciar(textos, envp.data(), erro);
    if (erro != 0) {
        execucao.falhaAoIniciar = FalhaAoIniciar(programa, erro);
        return execucao;
    }
    const Relogio::time_point prazo = Relogio::now() + limite;
    ::close(saida[1]);
    ::close(erros[1]);
    saida[1] = erros[1] = -1;

    // Its end wakes the wait through a descriptor of the process, where the
    // system has them; otherwise the wait looks every few milliseconds. A
    // signal noted wakes it through its pipe.
    const int processo = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    const auto fecharProcesso = scopeExit([processo] {
        if (processo >= 0)
            ::close(processo);
    });
    bool terminou = false;
    int status = 0;
    pid_t recolhido = -1;
    const auto recolher = [&] {
        do {
            recolhido = ::waitpid(pid, &status, 0);
        } while (recolhido < 0 && errno == EINTR);
    };
    {
        Saidas saidas(saida[0], erros[0], execucao);
        for (;;) {
            if ((terminou = TerminouSemRecolher(pid)))
                break;
            if (sinais.recebido() != 0)
                break;
            const auto resta = std::chrono::duration_cast<milliseconds>(prazo - Relogio::now());
            if (resta.count() <= 0)
                break;
            saidas.ler(processo >= 0 ? resta : std::min(resta, milliseconds(10)),
                       {processo, sinais.descritor()});
        }
        // Whatever it left running (or itself, when it did not end) ends
        // with its group; then what is still in the pipes is read. One that
        // ended is reaped first: a group left empty is then seen at once,
        // and one that is not keeps its id taken while anything of it runs.
        if (terminou)
            recolher();
        EncerrarGrupo(pid, saidas);
        saidas.esvaziar();
    }
    if (!terminou)
        recolher();
    execucao.terminou = terminou;
    // Reaped by someone else, how it ended is not known.
    if (terminou && recolhido == pid) {
        if (WIFEXITED(status))
            execucao.codigo = WEXITSTATUS(status);
        else if (WIFSIGNALED(status))
            execucao.sinal = WTERMSIG(status);
    } else if (terminou) {
        execucao.fimDesconhecido = true;
    }
    // Asked to end while its group was being ended, or up to the moment the
    // signals are put back: that counts too.
    if (const int sinal = sinais.encerrar(); sinal != 0)
        TerminarPor(sinal);
    return execucao;
}

std::string NomeDoSinal(int sinal) {
    if (const char *abreviado = ::sigabbrev_np(sinal))
        return std::string("SIG") + abreviado;
    return "sinal " + std::to_string(sinal);
}

} // namespace orvo
