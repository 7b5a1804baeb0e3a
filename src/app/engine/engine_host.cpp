#include "app/engine/engine_host.h"

#include "platform/exceptions.h"
#include "platform/util/scope_exit.h"
#include "platform/util/strings.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace orvo {

namespace {

// The program's path followed by its arguments: its argument vector's texts.
std::vector<std::string> LinhaDeComando(const std::filesystem::path &programa,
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

} // namespace

void IniciarProgramaDestacado(const std::filesystem::path &programa,
                              const std::vector<std::string> &argumentos) {
    std::vector<std::string> textos = LinhaDeComando(programa, argumentos);
    std::vector<char *> argv = Vetor(textos);

    posix_spawn_file_actions_t acoes;
    posix_spawnattr_t atributos;
    posix_spawn_file_actions_init(&acoes);
    posix_spawnattr_init(&atributos);
    posix_spawn_file_actions_addopen(&acoes, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&acoes, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&acoes, 2, "/dev/null", O_WRONLY, 0);
    // A session of its own: the viewer outlives this process and its terminal.
    posix_spawnattr_setflags(&atributos, POSIX_SPAWN_SETSID);
    pid_t pid = -1;
    const int erro = posix_spawn(&pid, textos[0].c_str(), &acoes, &atributos, argv.data(), environ);
    posix_spawn_file_actions_destroy(&acoes);
    posix_spawnattr_destroy(&atributos);
    if (erro != 0)
        throw EOrvoException("Não foi possível iniciar " + programa.string() + ": " +
                             std::strerror(erro));
    // Reaped when it ends, so that no zombie stays while this process lives.
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

namespace {

// What a program may write to each stream before the rest is dropped.
constexpr std::size_t kSaidaMaxima = 1 << 20;

// The environment of this process with `variavel` set to `valor`.
std::vector<std::string> AmbienteCom(const std::string &variavel, const std::string &valor) {
    std::vector<std::string> ambiente;
    for (char **e = environ; *e != nullptr; ++e)
        if (!std::string_view(*e).starts_with(variavel + "="))
            ambiente.emplace_back(*e);
    ambiente.push_back(variavel + "=" + valor);
    return ambiente;
}

} // namespace

ExecucaoDoVisualizador ExecutarEsperando(const std::filesystem::path &programa,
                                         const std::vector<std::string> &argumentos,
                                         std::chrono::milliseconds limite) {
    using Relogio = std::chrono::steady_clock;
    const Relogio::time_point prazo = Relogio::now() + limite;
    ExecucaoDoVisualizador execucao;

    std::vector<std::string> textos = LinhaDeComando(programa, argumentos);
    std::vector<char *> argv = Vetor(textos);
    std::vector<std::string> ambiente = AmbienteCom("QT_LOGGING_RULES", "*=false");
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
        execucao.falhaAoIniciar =
            "Não foi possível iniciar " + programa.string() + ": " + std::strerror(errno);
        return execucao;
    }

    posix_spawn_file_actions_t acoes;
    posix_spawnattr_t atributos;
    posix_spawn_file_actions_init(&acoes);
    posix_spawnattr_init(&atributos);
    posix_spawn_file_actions_addopen(&acoes, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&acoes, saida[1], 1);
    posix_spawn_file_actions_adddup2(&acoes, erros[1], 2);
    // A process group of its own, so that what it started ends with it.
    posix_spawnattr_setflags(&atributos, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&atributos, 0);
    pid_t pid = -1;
    const int erro =
        posix_spawn(&pid, textos[0].c_str(), &acoes, &atributos, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&acoes);
    posix_spawnattr_destroy(&atributos);
    if (erro != 0) {
        execucao.falhaAoIniciar =
            "Não foi possível iniciar " + programa.string() + ": " + std::strerror(erro);
        return execucao;
    }
    ::close(saida[1]);
    ::close(erros[1]);
    saida[1] = erros[1] = -1;

    // Both streams are read while it runs, and what is left in them once it
    // has ended; a program that runs past the time is ended. Its end wakes
    // the wait through a descriptor of the process, where the system has
    // them; otherwise the wait looks every few milliseconds.
    const int processo = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    const auto fecharProcesso = scopeExit([processo] {
        if (processo >= 0)
            ::close(processo);
    });
    std::array<pollfd, 3> fontes{pollfd{saida[0], POLLIN, 0}, pollfd{erros[0], POLLIN, 0},
                                 pollfd{processo, POLLIN, 0}};
    std::array<std::string *, 2> destinos{&execucao.saida, &execucao.erros};
    const auto ler = [&](int espera) {
        if (::poll(fontes.data(), fontes.size(), espera) <= 0)
            return false;
        bool leu = false;
        for (std::size_t i = 0; i < destinos.size(); ++i) {
            if (fontes[i].fd < 0 || fontes[i].revents == 0)
                continue;
            char bloco[4096];
            const ssize_t lidos = ::read(fontes[i].fd, bloco, sizeof bloco);
            if (lidos > 0) {
                leu = true;
                if (destinos[i]->size() < kSaidaMaxima)
                    destinos[i]->append(bloco, static_cast<std::size_t>(lidos));
            } else if (lidos == 0 || errno != EINTR) {
                fontes[i].fd = -1;
            }
        }
        return leu;
    };
    int status = 0;
    for (;;) {
        const pid_t fim = ::waitpid(pid, &status, WNOHANG);
        if (fim == pid || (fim < 0 && errno != EINTR)) {
            // Ended: what it wrote last is still in the pipes (what it left
            // running may hold them open, and is not waited for).
            while (Relogio::now() < prazo && ler(0)) {
            }
            execucao.terminou = true;
            if (fim == pid && WIFEXITED(status))
                execucao.codigo = WEXITSTATUS(status);
            return execucao;
        }
        const auto resta =
            std::chrono::duration_cast<std::chrono::milliseconds>(prazo - Relogio::now());
        if (resta.count() <= 0)
            break;
        ler(static_cast<int>(
            std::min<long long>(resta.count(), processo >= 0 ? resta.count() : 10)));
    }
    ::kill(-pid, SIGKILL);
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return execucao;
}

std::string MensagemDoVisualizador(const std::string &erros) {
    std::string mensagem;
    for (const std::string &linha : splitTextLines(erros)) {
        const std::string texto = trim(linha);
        if (texto.starts_with("=="))
            break;
        if (texto.empty() || texto.find(": runtime error: ") != std::string::npos)
            continue;
        mensagem += (mensagem.empty() ? "" : "\r\n") + texto;
    }
    return mensagem;
}

std::optional<std::string> MotivoDoPdfNaoGravado(const ExecucaoDoVisualizador &execucao,
                                                 bool exigeCaminho) {
    if (!execucao.falhaAoIniciar.empty())
        return execucao.falhaAoIniciar;
    if (!execucao.terminou)
        return "o visualizador não terminou a tempo";
    const int codigo = execucao.codigo;
    if (codigo == kVisualizadorImprimiu || codigo == kVisualizadorAssinaturaInvalida) {
        if (exigeCaminho && trim(execucao.saida).empty())
            return "o visualizador não disse onde gravou o PDF";
        return std::nullopt;
    }
    if (codigo == kVisualizadorFalhou)
        return MensagemDoVisualizador(execucao.erros);
    std::string motivo = "o visualizador terminou de forma inesperada";
    if (codigo >= 0)
        motivo += " (código " + std::to_string(codigo) + ")";
    return motivo;
}

std::string TextoDoPdfNaoGravado(const std::string &motivo, const std::string &daNota) {
    std::string texto = "O DANFE em PDF " + (daNota.empty() ? "" : daNota + " ") + "não foi gerado";
    if (!motivo.empty())
        texto += ": " + motivo;
    if (!texto.ends_with('.'))
        texto += ".";
    return texto;
}

std::string TextoDoPdfComAssinaturaInvalida(const ExecucaoDoVisualizador &execucao,
                                            const std::string &daNota) {
    std::string texto = "A assinatura do XML " + (daNota.empty() ? "desta NF-e" : daNota) +
                        " não confere: o DANFE foi gravado com a marca \"DOCUMENTO COM "
                        "ASSINATURA INVÁLIDA\".";
    const std::string mensagem = MensagemDoVisualizador(execucao.erros);
    if (!mensagem.empty())
        texto += "\r\n" + mensagem;
    return texto;
}

} // namespace orvo
