// The tests' own X server: each ServidorX has a server of its own, also
// when another starts beside it at the same moment, and one that does not
// start, or ends before its test does, fails the test saying why. The same
// for the shell scripts' server (tests/support/servidor_x.sh), through
// no_servidor_x.sh, which runs the widget tests on it. A stand-in "Xvfb"
// first on PATH plays the server.

#include "app/e2e/servidor_x.h"
#include "platform/util/files.h"
#include "support/run_command.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace orvo {
namespace {

namespace fs = std::filesystem;

class XvfbNoPath : public ::testing::Test {
protected:
    XvfbNoPath() {
        pasta = fs::temp_directory_path() / ("orvo-xvfb-no-path-" + std::to_string(::getpid()));
        fs::remove_all(pasta);
        fs::create_directories(pasta);
        const char *path = std::getenv("PATH");
        pathDaMaquina = path ? path : "";
        ::setenv("PATH", (pasta.string() + ":" + pathDaMaquina).c_str(), 1);
    }
    ~XvfbNoPath() override {
        ::setenv("PATH", pathDaMaquina.c_str(), 1);
        fs::remove_all(pasta);
    }

    // The stand-in: a shell script of these lines.
    void substituir(const std::string &linhas) const {
        writeFile(pasta / "Xvfb", "#!/bin/sh\n" + linhas);
        fs::permissions(pasta / "Xvfb", fs::perms::owner_all);
    }

    // A stand-in that writes its process id into `arquivoDoPid`, names the
    // display 7 as a whole line, says "adeus" on standard error and ends.
    void substituirPorUmQueDizATelaETermina(const fs::path &arquivoDoPid) const {
        substituir("echo $$ > '" + arquivoDoPid.string() + "'\n" +
                   "while [ $# -gt 0 ]; do\n"
                   "    if [ \"$1\" = -displayfd ]; then fd=$2; fi\n"
                   "    shift\n"
                   "done\n"
                   "eval \"echo 7 >&$fd\"\n"
                   "echo 'adeus' >&2\n"
                   "exit 0\n");
    }

    // The machine's Xvfb, found on PATH as it was before the stand-in.
    std::string xvfbDaMaquina() const {
        std::string::size_type inicio = 0;
        while (inicio <= pathDaMaquina.size()) {
            const std::string::size_type fim = pathDaMaquina.find(':', inicio);
            const fs::path candidato =
                fs::path(pathDaMaquina.substr(inicio, fim - inicio)) / "Xvfb";
            if (::access(candidato.c_str(), X_OK) == 0)
                return candidato.string();
            if (fim == std::string::npos)
                break;
            inicio = fim + 1;
        }
        return "";
    }

    fs::path pasta;
    std::string pathDaMaquina;
};

// The failures a ServidorX reports while it lives, and whether it was ready;
// `durante` runs while it lives.
struct Relato {
    std::vector<std::string> falhas;
    bool pronto = false;
};
Relato Iniciar(const std::function<void()> &durante = [] {}) {
    ::testing::TestPartResultArray resultados;
    Relato relato;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD,
            &resultados);
        testing::ServidorX x;
        relato.pronto = x.pronto();
        durante();
    }
    for (int i = 0; i < resultados.size(); ++i)
        relato.falhas.push_back(resultados.GetTestPartResult(i).message());
    return relato;
}

// Two servers started at the same moment, each stand-in waiting for the
// other before the real Xvfb starts: each test gets a display of its own,
// both answer, and ending one leaves the other up.
TEST_F(XvfbNoPath, DoisIniciadosJuntosTemCadaUmOSeu) {
    const std::string xvfb = xvfbDaMaquina();
    ASSERT_FALSE(xvfb.empty()) << "Xvfb não instalado (rode scripts/setup)";
    const fs::path encontro = pasta / "encontro";
    ASSERT_EQ(::mkfifo(encontro.c_str(), 0600), 0);
    substituir("if mkdir '" + (pasta / "primeiro").string() + "' 2>/dev/null; then\n" +
               "    read _ < '" + encontro.string() + "'\n" + "else\n" + "    echo > '" +
               encontro.string() + "'\n" + "fi\n" + "exec '" + xvfb + "' \"$@\"\n");

    const auto iniciar = [] { return std::make_unique<testing::ServidorX>(); };
    auto primeiro = std::async(std::launch::async, iniciar);
    auto segundo = std::async(std::launch::async, iniciar);
    std::unique_ptr<testing::ServidorX> a = primeiro.get();
    std::unique_ptr<testing::ServidorX> b = segundo.get();
    ASSERT_TRUE(a->pronto() && b->pronto()) << "Xvfb não iniciou";

    EXPECT_NE(a->tela(), b->tela());
    EXPECT_EQ(a->janelas({"listar"}), 0) << a->tela();
    EXPECT_EQ(b->janelas({"listar"}), 0) << b->tela();
    const std::string telaDeB = b->tela();
    a.reset();
    EXPECT_EQ(b->janelas({"listar"}), 0) << telaDeB << " terminou com o outro servidor";
}

// An Xvfb that ends before it tells its display: the ServidorX is not
// ready, and the one failure says why, with what the server wrote.
TEST_F(XvfbNoPath, XvfbQueNaoIniciaFalhaDizendoPorQue) {
    struct Caso {
        const char *nome;
        const char *linhas; // the stand-in's; nullptr: no Xvfb on PATH
        std::vector<std::string> motivo;
    };
    const Caso casos[] = {
        {"sai com erro",
         "echo '(EE) Server is already active for display 0' >&2\nexit 1\n",
         {"o Xvfb não iniciou: terminou com código 1",
          "(EE) Server is already active for display 0"}},
        {"morto por um sinal", "kill -KILL $$\n", {"o Xvfb não iniciou: terminou pelo sinal 9"}},
        {"não instalado", nullptr, {"Xvfb não instalado (rode scripts/setup)"}},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        fs::remove(pasta / "Xvfb");
        if (caso.linhas)
            substituir(caso.linhas);
        else
            ::setenv("PATH", pasta.c_str(), 1);
        const Relato relato = Iniciar();
        ::setenv("PATH", (pasta.string() + ":" + pathDaMaquina).c_str(), 1);

        EXPECT_FALSE(relato.pronto);
        ASSERT_EQ(relato.falhas.size(), 1u);
        for (const std::string &parte : caso.motivo)
            EXPECT_NE(relato.falhas[0].find(parte), std::string::npos) << relato.falhas[0];
    }
}

// An Xvfb that tells its display and then ends, before its test does: the
// one failure names the display and how it ended.
TEST_F(XvfbNoPath, XvfbQueTerminaAntesDoTesteFalhaDizendoPorQue) {
    const fs::path arquivoDoPid = pasta / "pid";
    substituirPorUmQueDizATelaETermina(arquivoDoPid);
    // The test goes on until the stand-in has ended (the failures of these
    // steps are the ServidorX's to report: they are told after).
    std::string espera;
    const Relato relato = Iniciar([&] {
        const pid_t pid = static_cast<pid_t>(std::stol(readFile(arquivoDoPid)));
        const int processo = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
        if (processo < 0) {
            if (errno != ESRCH) // ESRCH: it has ended and was waited for
                espera = std::strerror(errno);
            return;
        }
        pollfd p{processo, POLLIN, 0};
        if (::poll(&p, 1, 60000) != 1)
            espera = "o substituto do Xvfb não terminou";
        ::close(processo);
    });
    ASSERT_EQ(espera, "");
    ASSERT_EQ(relato.falhas.size(), 1u);
    for (const char *parte : {"o Xvfb da tela :7 terminou com código 0", "adeus"})
        EXPECT_NE(relato.falhas[0].find(parte), std::string::npos) << relato.falhas[0];
}

// no_servidor_x.sh with a stand-in test program, which writes down how it
// was started into "rodou" and then runs `linhas`.
class NoServidorXComXvfbNoPath : public XvfbNoPath {
protected:
    testing::CommandResult rodar(const std::string &linhas,
                                 const std::vector<std::string> &tela = {}) const {
        escreverPrograma(linhas);
        std::vector<std::string> argv = {ORVO_SOURCE_DIR "/tests/app/forms/no_servidor_x.sh",
                                         (pasta / "programa").string(), "Filtro.*"};
        argv.insert(argv.end(), tela.begin(), tela.end());
        return testing::runCommand(argv);
    }
    // The same program run by servidor_x.sh's rodar_no_servidor_x, as the
    // scripts that source it run theirs.
    testing::CommandResult rodarNoServidorX(const std::string &linhas) const {
        escreverPrograma(linhas);
        return testing::runCommand({"bash", "-c", "source \"$0\" && rodar_no_servidor_x \"$1\"",
                                    ORVO_SOURCE_DIR "/tests/support/servidor_x.sh",
                                    (pasta / "programa").string()});
    }
    void escreverPrograma(const std::string &linhas) const {
        writeFile(pasta / "programa",
                  "#!/bin/sh\n"
                  "echo \"$DISPLAY|$QT_QPA_PLATFORM|${DBUS_SESSION_BUS_ADDRESS-sem barramento}|"
                  "$ORVO_TESTE_NA_TELA|$*\" > '" +
                      (pasta / "rodou").string() + "'\n" + linhas);
        fs::permissions(pasta / "programa", fs::perms::owner_all);
    }
    bool rodou() const { return fs::exists(pasta / "rodou"); }
};

// An Xvfb that does not tell its display as a line: the tests do not run,
// the run fails saying why, with what the server wrote, and no server is
// left behind.
TEST_F(NoServidorXComXvfbNoPath, XvfbQueNaoIniciaFalhaDizendoPorQue) {
    const std::string arquivoDoPid = (pasta / "pid").string();
    // The stand-in's descriptor for the display.
    const std::string descritor = "echo $$ > '" + arquivoDoPid +
                                  "'\n"
                                  "while [ $# -gt 0 ]; do\n"
                                  "    if [ \"$1\" = -displayfd ]; then fd=$2; fi\n"
                                  "    shift\n"
                                  "done\n";
    struct Caso {
        const char *nome;
        std::string linhas;
        std::vector<std::string> motivo;
    };
    const Caso casos[] = {
        {"sai com erro",
         descritor + "echo '(EE) Server is already active for display 0' >&2\nexit 1\n",
         {"o Xvfb não iniciou: terminou com código 1 antes de dizer a tela",
          "(EE) Server is already active for display 0"}},
        {"morto por um sinal",
         descritor + "kill -KILL $$\n",
         {"o Xvfb não iniciou: terminou pelo sinal 9 antes de dizer a tela"}},
        // It goes on running: the end of what it wrote is the end of the
        // pipe, the line never ends.
        {"a tela sem fim de linha",
         descritor + "echo 'sem fim' >&2\neval \"printf 7 >&$fd; exec $fd>&-\"\nexec sleep 600\n",
         {"o Xvfb não iniciou: disse \"7\" em vez da tela", "sem fim"}},
        {"outra coisa em vez da tela",
         descritor + "eval \"echo 'tela 7' >&$fd\"\nexec sleep 600\n",
         {"o Xvfb não iniciou: disse \"tela 7\" em vez da tela"}},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        fs::remove(pasta / "rodou");
        fs::remove(arquivoDoPid);
        substituir(caso.linhas);
        const testing::CommandResult r = rodar("exit 0\n");

        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_FALSE(rodou()) << "os testes rodaram sem o seu servidor";
        for (const std::string &parte : caso.motivo)
            EXPECT_NE(r.err.find(parte), std::string::npos) << r.err;
        ASSERT_TRUE(fs::exists(arquivoDoPid)) << r.err;
        const pid_t pid = static_cast<pid_t>(std::stol(readFile(arquivoDoPid)));
        EXPECT_TRUE(::kill(pid, 0) == -1 && errno == ESRCH) << "o substituto do Xvfb ficou";
    }
}

// An Xvfb that tells its display and then ends, while the tests still run
// (they would find another run's server there): the run fails, whatever the
// tests answered, naming the display and how the server ended.
TEST_F(NoServidorXComXvfbNoPath, XvfbQueTerminaAntesDosTestesFalhaDizendoPorQue) {
    const std::string arquivoDoPid = (pasta / "pid").string();
    substituirPorUmQueDizATelaETermina(arquivoDoPid);
    // The tests, when they start, pass once the stand-in has ended.
    const testing::CommandResult r = rodar("pid=$(cat '" + arquivoDoPid +
                                           "')\n"
                                           "for _ in $(seq 1 1200); do\n"
                                           "    kill -0 \"$pid\" 2>/dev/null || exit 0\n"
                                           "    sleep 0.05\n"
                                           "done\n"
                                           "exit 0\n");

    EXPECT_EQ(r.exitCode, 1) << r.err;
    for (const char *parte :
         {"o Xvfb da tela :7 terminou com código 0 antes do fim do teste", "adeus"})
        EXPECT_NE(r.err.find(parte), std::string::npos) << r.err;
}

// An Xvfb that tells its display, is up when the tests start and ends while
// they run (it waits for them to start; they wait for it to end, then pass):
// the run fails all the same, naming the display and how the server ended,
// through no_servidor_x.sh and through rodar_no_servidor_x alike.
TEST_F(NoServidorXComXvfbNoPath, XvfbQueTerminaDuranteOsTestesFalhaMesmoQueElesPassem) {
    const std::string arquivoDoPid = (pasta / "pid").string();
    substituir("echo $$ > '" + arquivoDoPid +
               "'\n"
               "while [ $# -gt 0 ]; do\n"
               "    if [ \"$1\" = -displayfd ]; then fd=$2; fi\n"
               "    shift\n"
               "done\n"
               "eval \"echo 7 >&$fd\"\n"
               "for _ in $(seq 1 1200); do\n"
               "    [ -e '" +
               (pasta / "rodou").string() +
               "' ] && break\n"
               "    sleep 0.05\n"
               "done\n"
               "echo 'adeus' >&2\n"
               "exit 0\n");
    // Ended: gone, or a zombie its shell has not waited for yet.
    const std::string testes = "pid=$(cat '" + arquivoDoPid +
                               "')\n"
                               "for _ in $(seq 1 1200); do\n"
                               "    estado=$(sed -n 's/^[0-9]* (.*) \\(.\\) .*/\\1/p' "
                               "\"/proc/$pid/stat\" 2>/dev/null)\n"
                               "    if [ -z \"$estado\" ] || [ \"$estado\" = Z ]; then exit 0; fi\n"
                               "    sleep 0.05\n"
                               "done\n"
                               "echo 'o substituto do Xvfb não terminou' >&2\n"
                               "exit 0\n";
    const struct {
        const char *nome;
        std::function<testing::CommandResult()> rodarOsTestes;
    } casos[] = {
        {"no_servidor_x.sh", [&] { return rodar(testes); }},
        {"rodar_no_servidor_x", [&] { return rodarNoServidorX(testes); }},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nome);
        fs::remove(pasta / "rodou");
        fs::remove(arquivoDoPid);
        const testing::CommandResult r = caso.rodarOsTestes();

        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_TRUE(rodou()) << "os testes não rodaram: " << r.err;
        for (const char *parte :
             {"o Xvfb da tela :7 terminou com código 0 antes do fim do teste", "adeus"})
            EXPECT_NE(r.err.find(parte), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("não terminou"), std::string::npos) << r.err;
    }
}

// The machine's Xvfb: the tests run on it with the screen asked for, the
// platform xcb and no session bus, and their exit code is the run's.
TEST_F(NoServidorXComXvfbNoPath, OsTestesRodamNoSeuServidor) {
    struct Caso {
        std::vector<std::string> tela;
        const char *medida;
        int codigo;
    };
    for (const Caso &caso : {Caso{{}, "1024 768", 0}, Caso{{"1366x768"}, "1366 768", 3}}) {
        SCOPED_TRACE(caso.medida);
        const testing::CommandResult r =
            rodar("xdotool getdisplaygeometry >> '" + (pasta / "rodou").string() + "'\nexit " +
                      std::to_string(caso.codigo) + "\n",
                  caso.tela);

        EXPECT_EQ(r.exitCode, caso.codigo) << r.err;
        ASSERT_TRUE(rodou()) << r.err;
        const std::string rodouAssim = readFile(pasta / "rodou");
        EXPECT_EQ(rodouAssim.substr(rodouAssim.find('|')),
                  "|xcb|sem barramento|1|--gtest_filter=Filtro.*\n" + std::string(caso.medida) +
                      "\n");
        EXPECT_EQ(rodouAssim.rfind(':', 0), 0u) << rodouAssim;
    }
}

} // namespace
} // namespace orvo
