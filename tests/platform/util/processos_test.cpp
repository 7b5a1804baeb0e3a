// Programs started by this one: what they get of it (descriptors, signals,
// environment), what a wait reports of them whatever this process inherited,
// and what is left of their process group when the wait is over.

#include "platform/util/processos.h"

#include "platform/exceptions.h"
#include "platform/util/files.h"
#include "platform/util/strings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace orvo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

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

    // The text of a file a program writes, once it is there (empty after
    // ten seconds without it).
    static std::string quandoExistir(const fs::path &arquivo) {
        for (int i = 0; i < 1000 && !fs::exists(arquivo); ++i)
            std::this_thread::sleep_for(10ms);
        return fs::exists(arquivo) ? readFile(arquivo) : "";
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
    // ls reads the folder through a descriptor of its own, which leads into /proc.
    const fs::path programa =
        script("p", "{ grep -E '^Sig(Ign|Blk):' /proc/self/status; ls -l /proc/self/fd; } > '" +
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
        EXPECT_EQ(mascara("SigIgn") & 0x7FFFFFFFull, 0u) << texto;
        EXPECT_EQ(mascara("SigBlk") & 0x7FFFFFFFull, 0u) << texto;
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
    EXPECT_EQ(e.codigo, 0);
    EXPECT_EQ(e.saida, "/pdf/x-nfe.pdf\n");
    // Left as it was found.
    EXPECT_EQ(depois.sa_handler, SIG_IGN);
}

// When the program has ended, what it left running in its group is ended
// before the wait returns: asked first, killed when it does not listen.
TEST_F(Programas, EsperadoOQueDeixouRodandoTerminaComEle) {
    const struct {
        const char *descricao;
        const char *filho;
    } casos[] = {
        {"um filho", "sleep 600 &"},
        {"um filho que ignora SIGTERM", "(trap '' TERM; exec sleep 600) &"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.descricao);
        const fs::path pid = pasta / "pid";
        const ExecucaoDePrograma e =
            ExecutarEsperando(script("p", std::string(c.filho) + "\necho $! > '" + pid.string() +
                                              "'\necho gravado\nexit 0\n"),
                              {}, 60s);
        EXPECT_TRUE(e.terminou);
        EXPECT_EQ(e.codigo, 0);
        EXPECT_EQ(e.saida, "gravado\n");
        const std::string filho = readFile(pid);
        EXPECT_FALSE(rodando(filho)) << filho;
        if (rodando(filho))
            ::kill(std::stoi(filho), SIGKILL);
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

// A program that writes much more than is kept, and ends while the pipes
// still hold the end of it (made larger than one read): that end is what is
// kept.
TEST_F(Programas, EsperadoGuardaOFimDoQueEscreveu) {
    const fs::path programa = script("p", "exec python3 -c '\n"
                                          "import fcntl, os\n"
                                          "for fd, letra in ((1, b\"a\"), (2, b\"b\")):\n"
                                          "    fcntl.fcntl(fd, 1031, 1 << 20)\n"
                                          "    texto = letra * (900 * 1024) + b\"\\nfim\\n\"\n"
                                          "    while texto:\n"
                                          "        texto = texto[os.write(fd, texto):]\n"
                                          "os._exit(0)\n"
                                          "'\n");
    for (int vez = 0; vez < 3; ++vez) {
        SCOPED_TRACE(vez);
        const ExecucaoDePrograma e = ExecutarEsperando(programa, {}, 60s);
        EXPECT_TRUE(e.terminou);
        EXPECT_EQ(e.codigo, 0) << e.erros.substr(0, 500);
        EXPECT_EQ(e.saida.size(), kSaidaGuardada);
        EXPECT_EQ(e.erros.size(), kSaidaGuardada);
        EXPECT_TRUE(e.saida.ends_with("aaa\nfim\n"));
        EXPECT_TRUE(e.erros.ends_with("bbb\nfim\n"));
        EXPECT_TRUE(e.saidaCortada);
        EXPECT_TRUE(e.errosCortados);
    }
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

} // namespace
} // namespace orvo
