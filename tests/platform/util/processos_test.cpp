// Programs started by this one: what they get of it (descriptors, signals,
// environment), what a wait reports of them whatever this process inherited,
// and what is left of their process group when the wait is over.

#include "platform/util/processos.h"

#include "platform/exceptions.h"
#include "platform/util/files.h"
#include "platform/util/strings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <optional>
#include <pthread.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <time.h>
#include <unistd.h>

namespace orvo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The text of a file a program writes, once it is there (empty after ten
// seconds without it).
std::string quandoExistir(const fs::path &arquivo) {
    for (int i = 0; i < 1000 && !fs::exists(arquivo); ++i)
        std::this_thread::sleep_for(10ms);
    return fs::exists(arquivo) ? readFile(arquivo) : "";
}

// Waits up to a minute for `pid`, a child of this process, to end, and reaps
// it when `recolher`. How it ended, or nothing when it did not.
std::optional<siginfo_t> fimDoFilho(pid_t pid, bool recolher) {
    const auto prazo = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < prazo) {
        siginfo_t info{};
        const int opcoes = WEXITED | WNOHANG | (recolher ? 0 : WNOWAIT);
        if (::waitid(P_PID, static_cast<id_t>(pid), &info, opcoes) == 0 && info.si_pid == pid)
            return info;
        std::this_thread::sleep_for(1ms);
    }
    return std::nullopt;
}

std::atomic<bool> gRetida{false};
std::atomic<bool> gSolta{false};

extern "C" void Reter(int) {
    gRetida.store(true);
    while (!gSolta.load()) {
        const timespec ms{0, 1000000};
        ::nanosleep(&ms, nullptr);
    }
}

// Holds the thread that waits for a program, inside a handler of SIGUSR1,
// while another thread does what the wait must then find done: what would
// otherwise be a race happens in one order every time. The program starts
// by writing its process id to `arquivoDoPid` and then waits for `sinalVerde`
// to exist; once it does, `enquanto` runs on the other thread, the waiting
// thread held; the waiting thread goes on after that.
class EsperaRetida {
public:
    EsperaRetida(fs::path arquivoDoPid, fs::path sinalVerde, std::function<void(pid_t)> enquanto) {
        gRetida.store(false);
        gSolta.store(false);
        struct sigaction reter {};
        reter.sa_handler = Reter;
        sigemptyset(&reter.sa_mask);
        ::sigaction(SIGUSR1, &reter, &antes_);
        sigset_t usr1;
        sigemptyset(&usr1);
        sigaddset(&usr1, SIGUSR1);
        ::pthread_sigmask(SIG_UNBLOCK, &usr1, nullptr);
        ajudante_ = std::thread([=, quemEspera = ::pthread_self()] {
            const std::string pid = trim(quandoExistir(arquivoDoPid));
            if (pid.empty()) {
                ADD_FAILURE() << "o programa não anotou o seu pid em " << arquivoDoPid;
                gSolta.store(true);
                return;
            }
            ::pthread_kill(quemEspera, SIGUSR1);
            for (int i = 0; i < 10000 && !gRetida.load(); ++i)
                std::this_thread::sleep_for(1ms);
            if (!gRetida.load())
                ADD_FAILURE() << "a espera não foi retida";
            writeFile(sinalVerde, "");
            enquanto(std::stoi(pid));
            gSolta.store(true);
        });
    }
    ~EsperaRetida() {
        ajudante_.join();
        ::sigaction(SIGUSR1, &antes_, nullptr);
    }
    EsperaRetida(const EsperaRetida &) = delete;
    EsperaRetida &operator=(const EsperaRetida &) = delete;

    // The lines a program's script starts with to be held this way.
    static std::string inicio(const fs::path &arquivoDoPid, const fs::path &sinalVerde) {
        return "echo $$ > '" + arquivoDoPid.string() + ".tmp'\nmv '" + arquivoDoPid.string() +
               ".tmp' '" + arquivoDoPid.string() + "'\nwhile [ ! -e '" + sinalVerde.string() +
               "' ]; do sleep 0.01; done\n";
    }

private:
    struct sigaction antes_ {};
    std::thread ajudante_;
};

// The end of a text that may be long, with its size, for a failure's message.
std::string fimDe(const std::string &texto) {
    const std::size_t mostrado = std::min<std::size_t>(texto.size(), 40);
    return std::to_string(texto.size()) + " bytes, terminando em \"" +
           texto.substr(texto.size() - mostrado) + "\"";
}

class Programas : public ::testing::Test {
protected:
    Programas() {
        std::string modelo = (fs::temp_directory_path() / "orvo-programas-XXXXXX").string();
        pasta = ::mkdtemp(modelo.data());
    }
    ~Programas() override { fs::remove_all(pasta); }

    fs::path script(const std::string &nome, const std::string &corpo) const {
        const fs::path arquivo = pasta / nome;
        writeFile(arquivo, "#!/bin/sh\n" + corpo);
        ::chmod(arquivo.c_str(), 0755);
        return arquivo;
    }

    // True while `pid` runs (a process left as a zombie has ended).
    static bool rodando(const std::string &pid) {
        const fs::path stat = fs::path("/proc") / trim(pid) / "stat";
        if (trim(pid).empty() || !fs::exists(stat))
            return false;
        const std::string texto = readFile(stat);
        const auto fim = texto.rfind(')');
        return fim != std::string::npos && texto.compare(fim + 2, 1, "Z") != 0;
    }

    fs::path pasta;
};

// Whatever this process has (a descriptor without close-on-exec, signals
// ignored and blocked), a program it starts, detached or waited for, has
// standard input, output and error only, every signal at its default and
// none blocked.
TEST_F(Programas, ComecamSoComOsFluxosPadraoESinaisPadrao) {
    const int herdavel = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(herdavel, 3);
    struct sigaction ignorar {};
    ignorar.sa_handler = SIG_IGN;
    struct sigaction termAntes {};
    struct sigaction hupAntes {};
    ::sigaction(SIGTERM, &ignorar, &termAntes);
    ::sigaction(SIGHUP, &ignorar, &hupAntes);
    sigset_t usr1;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    ::pthread_sigmask(SIG_BLOCK, &usr1, nullptr);

    const fs::path registro = pasta / "registro";
    // The program's own signals, read by the shell's builtins: a command it
    // started would show its own (the shell clears the mask of what it
    // starts). ls reads the folder through a descriptor of its own, which
    // leads into /proc.
    const fs::path programa = script(
        "p", "{\n"
             "    while IFS= read -r linha; do\n"
             "        case \"$linha\" in SigIgn:*|SigBlk:*) printf '%s\\n' \"$linha\" ;; esac\n"
             "    done < /proc/$$/status\n"
             "    ls -l /proc/self/fd\n"
             "} > '" +
                 registro.string() + ".tmp'\nmv '" + registro.string() + ".tmp' '" +
                 registro.string() + "'\n");
    const struct {
        const char *como;
        std::function<void()> iniciar;
    } casos[] = {
        {"destacado", [&] { IniciarProgramaDestacado(programa, {}); }},
        {"esperado", [&] { EXPECT_EQ(ExecutarEsperando(programa, {}, 60s).codigo, 0); }},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.como);
        fs::remove(registro);
        c.iniciar();
        const std::string texto = quandoExistir(registro);
        ASSERT_FALSE(texto.empty());
        // The signals a program knows (1 to 31); the C library keeps two of
        // its own above them.
        const auto mascara = [&texto](const std::string &campo) {
            const auto inicio = texto.find(campo + ":\t");
            return inicio == std::string::npos
                       ? ~0ull
                       : std::stoull(texto.substr(inicio + campo.size() + 2, 16), nullptr, 16);
        };
        EXPECT_EQ(mascara("SigIgn") & 0x7FFFFFFFull, 0u) << "sinais ignorados:\n" << texto;
        EXPECT_EQ(mascara("SigBlk") & 0x7FFFFFFFull, 0u) << "sinais bloqueados:\n" << texto;
        for (const std::string &linha : splitTextLines(texto)) {
            const auto seta = linha.find(" -> ");
            if (seta == std::string::npos)
                continue;
            const auto inicio = linha.rfind(' ', seta - 1) + 1;
            const std::string fd = linha.substr(inicio, seta - inicio);
            if (fd != "0" && fd != "1" && fd != "2") {
                EXPECT_TRUE(linha.substr(seta + 4).starts_with("/proc/")) << linha;
            }
        }
    }
    ::pthread_sigmask(SIG_UNBLOCK, &usr1, nullptr);
    ::sigaction(SIGTERM, &termAntes, nullptr);
    ::sigaction(SIGHUP, &hupAntes, nullptr);
    ::close(herdavel);
}

TEST_F(Programas, DestacadoRecebeOArgumentoInteiroSemShell) {
    const fs::path saida = pasta / "argumentos.txt";
    const fs::path programa =
        script("p", "printf '%s|' \"$#\" \"$@\" > \"" + saida.string() + ".tmp\"\nmv \"" +
                        saida.string() + ".tmp\" \"" + saida.string() + "\"\n");
    const std::string argumento = "/pasta com espaço/nota $(touch x);'\".ini";
    IniciarProgramaDestacado(programa, {argumento});
    EXPECT_EQ(quandoExistir(saida), "1|" + argumento + "|");
    EXPECT_THROW(IniciarProgramaDestacado(pasta / "nao-existe", {}), EOrvoException);
}

TEST_F(Programas, EsperadoSaidasCodigoEAmbiente) {
    ::setenv("ORVO_TESTE_TIRADA", "x", 1);
    ::setenv("ORVO_TESTE_TROCADA", "antes", 1);
    const fs::path programa =
        script("p", "echo \"saída $1\"\n"
                    "echo \"${ORVO_TESTE_TIRADA-sem}|$ORVO_TESTE_TROCADA|$ORVO_TESTE_NOVA\" >&2\n"
                    "exit 3\n");
    const ExecucaoDePrograma e = ExecutarEsperando(programa, {"pedido arquivado.ini"}, 60s,
                                                   {{"ORVO_TESTE_TIRADA", std::nullopt},
                                                    {"ORVO_TESTE_TROCADA", "depois"},
                                                    {"ORVO_TESTE_NOVA", "nova"}});
    ::unsetenv("ORVO_TESTE_TIRADA");
    ::unsetenv("ORVO_TESTE_TROCADA");
    EXPECT_TRUE(e.falhaAoIniciar.empty()) << e.falhaAoIniciar;
    EXPECT_TRUE(e.terminou);
    EXPECT_EQ(e.codigo, 3);
    EXPECT_EQ(e.sinal, 0);
    EXPECT_EQ(e.saida, "saída pedido arquivado.ini\n");
    EXPECT_EQ(e.erros, "sem|depois|nova\n");
    EXPECT_FALSE(e.saidaCortada);
    EXPECT_FALSE(e.errosCortados);
}

TEST_F(Programas, EsperadoTerminadoPorSinalDizQual) {
    const ExecucaoDePrograma e = ExecutarEsperando(script("p", "kill -SEGV $$\n"), {}, 60s);
    EXPECT_TRUE(e.terminou);
    EXPECT_EQ(e.codigo, -1);
    EXPECT_EQ(e.sinal, SIGSEGV);
    EXPECT_EQ(NomeDoSinal(SIGSEGV), "SIGSEGV");
}

TEST_F(Programas, EsperadoQueNaoIniciaDizPorque) {
    writeFile(pasta / "sem-permissao", "#!/bin/sh\nexit 0\n");
    for (const fs::path &programa : {pasta / "nao-existe", pasta / "sem-permissao"}) {
        SCOPED_TRACE(programa);
        const ExecucaoDePrograma e = ExecutarEsperando(programa, {}, 60s);
        EXPECT_FALSE(e.terminou);
        EXPECT_TRUE(
            e.falhaAoIniciar.starts_with("Não foi possível iniciar " + programa.string() + ": "))
            << e.falhaAoIniciar;
    }
}

// A parent that ignores SIGCHLD (it is inherited across exec) would have the
// kernel reap the program before the wait sees how it ended.
TEST_F(Programas, EsperadoComSigchldIgnoradoDizComoTerminou) {
    struct sigaction ignorar {};
    ignorar.sa_handler = SIG_IGN;
    struct sigaction antes {};
    ::sigaction(SIGCHLD, &ignorar, &antes);
    const ExecucaoDePrograma e =
        ExecutarEsperando(script("p", "echo /pdf/x-nfe.pdf\nexit 0\n"), {}, 60s);
    struct sigaction depois {};
    ::sigaction(SIGCHLD, &antes, &depois);
    EXPECT_TRUE(e.terminou);
    EXPECT_FALSE(e.fimDesconhecido) << "o kernel recolheu o programa antes da espera";
    EXPECT_EQ(e.codigo, 0);
    EXPECT_EQ(e.saida, "/pdf/x-nfe.pdf\n");
    // Left as it was found.
    EXPECT_EQ(depois.sa_handler, SIG_IGN);
}

// When the program has ended, what it left running in its group is ended
// before the wait returns: asked first, killed after the grace when it does
// not listen. The program ends only once its child is ready (its SIGTERM
// ignored), so that the grace and the SIGKILL are what end that one.
TEST_F(Programas, EsperadoOQueDeixouRodandoTerminaComEle) {
    const struct {
        const char *descricao;
        const char *filho;
        bool ignoraSigterm;
    } casos[] = {
        {"um filho", "(: > pronto; exec sleep 600) &", false},
        {"um filho que ignora SIGTERM", "(trap '' TERM; : > pronto; exec sleep 600) &", true},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.descricao);
        const fs::path pid = pasta / "pid";
        fs::remove(pasta / "pronto");
        const auto inicio = std::chrono::steady_clock::now();
        const ExecucaoDePrograma e = ExecutarEsperando(
            script("p",
                   "cd '" + pasta.string() + "'\n" + c.filho + "\necho $! > '" + pid.string() +
                       "'\nwhile [ ! -e pronto ]; do sleep 0.01; done\necho gravado\nexit 0\n"),
            {}, 60s);
        const auto duracao = std::chrono::steady_clock::now() - inicio;
        EXPECT_TRUE(e.terminou);
        EXPECT_EQ(e.codigo, 0);
        EXPECT_EQ(e.saida, "gravado\n");
        const std::string filho = readFile(pid);
        EXPECT_FALSE(rodando(filho)) << filho;
        if (rodando(filho))
            ::kill(std::stoi(filho), SIGKILL);
        if (c.ignoraSigterm) {
            EXPECT_GE(duracao, kGracaParaTerminar)
                << "o filho terminou antes da graça: o SIGTERM bastou, e o SIGKILL não foi visto";
        }
    }
}

// Past its time the program is asked to end (it may remove what it was
// writing) and is killed after a grace; what it wrote, during the grace too,
// is kept.
TEST_F(Programas, ForaDoTempoEncerradoComOGrupoGuardandoOQueEscreveu) {
    const fs::path pid = pasta / "pid";
    const ExecucaoDePrograma e =
        ExecutarEsperando(script("p", "trap 'echo \"encerrando\" >&2; exit 5' TERM\n"
                                      "sleep 600 &\necho $! > '" +
                                          pid.string() +
                                          "'\necho começou\necho 'página 1' >&2\n"
                                          "while :; do sleep 0.1; done\n"),
                          {}, 3s);
    EXPECT_FALSE(e.terminou);
    EXPECT_EQ(e.codigo, -1);
    EXPECT_EQ(e.saida, "começou\n");
    // (The shell may say that its sleep was terminated.)
    EXPECT_TRUE(e.erros.starts_with("página 1\n")) << e.erros;
    EXPECT_TRUE(e.erros.ends_with("encerrando\n")) << e.erros;
    EXPECT_FALSE(rodando(readFile(pid)));
}

// A program that writes much more than is kept and ends with all of it
// still in the pipes (made larger for it), many reads' worth: the wait is
// held until it has ended. The end of what it wrote is what is kept.
TEST_F(Programas, EsperadoGuardaOFimDoQueEscreveu) {
    const fs::path pid = pasta / "pid";
    const fs::path verde = pasta / "verde";
    const fs::path programa = script("p", EsperaRetida::inicio(pid, verde) +
                                              "exec python3 -c '\n"
                                              "import fcntl, os\n"
                                              "for fd, letra in ((1, b\"a\"), (2, b\"b\")):\n"
                                              "    fcntl.fcntl(fd, 1031, 1 << 20)\n"
                                              "    texto = letra * (900 * 1024) + b\"\\nfim\\n\"\n"
                                              "    while texto:\n"
                                              "        texto = texto[os.write(fd, texto):]\n"
                                              "os._exit(0)\n"
                                              "'\n");
    const auto escreveuTudo = [](pid_t p) {
        EXPECT_TRUE(fimDoFilho(p, false).has_value()) << "o programa não terminou em um minuto";
    };
    ExecucaoDePrograma e;
    {
        const EsperaRetida retida(pid, verde, escreveuTudo);
        e = ExecutarEsperando(programa, {}, 120s);
    }
    EXPECT_TRUE(e.terminou);
    EXPECT_EQ(e.codigo, 0) << e.erros.substr(0, 500);
    EXPECT_EQ(e.saida.size(), kSaidaGuardada) << "da saída ficaram " << fimDe(e.saida);
    EXPECT_EQ(e.erros.size(), kSaidaGuardada) << "dos erros ficaram " << fimDe(e.erros);
    EXPECT_TRUE(e.saida.ends_with("aaa\nfim\n")) << "da saída ficaram " << fimDe(e.saida);
    EXPECT_TRUE(e.erros.ends_with("bbb\nfim\n")) << "dos erros ficaram " << fimDe(e.erros);
    EXPECT_TRUE(e.saidaCortada);
    EXPECT_TRUE(e.errosCortados);
}

// A program that something else of this process reaps before the wait can:
// it has ended, and how is not known (never read as an exit code of 0).
// SIGCHLD is at its default, as it is for most programs.
TEST_F(Programas, EsperadoRecolhidoPorOutroTerminouNaoSeSabeComo) {
    const fs::path pid = pasta / "pid";
    const fs::path verde = pasta / "verde";
    std::optional<siginfo_t> comoTerminou;
    const auto recolher = [&comoTerminou](pid_t p) { comoTerminou = fimDoFilho(p, true); };
    ExecucaoDePrograma e;
    {
        const EsperaRetida retida(pid, verde, recolher);
        e = ExecutarEsperando(script("p", EsperaRetida::inicio(pid, verde) + "exit 0\n"), {}, 60s);
    }
    // Reaped here, having ended with 0.
    ASSERT_TRUE(comoTerminou.has_value());
    EXPECT_EQ(comoTerminou->si_code, CLD_EXITED);
    EXPECT_EQ(comoTerminou->si_status, 0);
    EXPECT_TRUE(e.terminou);
    EXPECT_TRUE(e.fimDesconhecido) << "um programa recolhido por outro foi lido como se o fim "
                                      "dele fosse conhecido (código "
                                   << e.codigo << ", sinal " << e.sinal << ")";
    EXPECT_EQ(e.codigo, -1);
    EXPECT_EQ(e.sinal, 0);
}

// This process asked to end while it waits: the program's group is ended
// first, then this process ends by that signal.
TEST_F(Programas, SinalDeFimEncerraOGrupoEDepoisQuemEspera) {
    const fs::path lider = pasta / "lider";
    const fs::path filho = pasta / "filho";
    const fs::path programa = script("p", "sleep 600 &\necho $! > '" + filho.string() +
                                              "'\necho $$ > '" + lider.string() + "'\nwait\n");
    for (const int sinal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(NomeDoSinal(sinal));
        fs::remove(lider);
        fs::remove(filho);
        EXPECT_EXIT(
            {
                std::thread([&] {
                    quandoExistir(lider);
                    ::kill(::getpid(), sinal);
                }).detach();
                ExecutarEsperando(programa, {}, 60s);
                std::_Exit(0);
            },
            ::testing::KilledBySignal(sinal), "");
        const std::string pids[] = {readFile(lider), readFile(filho)};
        for (const std::string &p : pids) {
            for (int i = 0; i < 500 && rodando(p); ++i)
                std::this_thread::sleep_for(10ms);
            EXPECT_FALSE(rodando(p)) << p;
            if (rodando(p))
                ::kill(std::stoi(p), SIGKILL);
        }
    }
}

std::atomic<int> gSinalNoUltimoMomento{0};

// A signal that reaches this process at the wait's last moment (once it is
// done with the program, before its signals are put back) is not lost: the
// process still ends by it.
TEST_F(Programas, SinalDeFimNoUltimoMomentoDaEsperaNaoSePerde) {
    const fs::path programa = script("p", "exit 0\n");
    for (const int sinal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(NomeDoSinal(sinal));
        EXPECT_EXIT(
            {
                gSinalNoUltimoMomento.store(sinal);
                ganchos::antesDeRestaurarOsSinais.store(
                    [] { ::kill(::getpid(), gSinalNoUltimoMomento.load()); });
                ExecutarEsperando(programa, {}, 60s);
                // Lost: the process goes on.
                std::_Exit(0);
            },
            ::testing::KilledBySignal(sinal), "")
            << "o sinal que chegou no último momento da espera se perdeu: o processo seguiu";
    }
}

} // namespace
} // namespace orvo
