// A program run and waited for, as the DANFE viewer is when it writes the
// PDF: what it wrote and how it ended, one that cannot start, and one that
// runs past its time, ended with what it started.

#include "app/engine/engine_host.h"
#include "app/engine/engine_test_support.h"
#include "platform/util/files.h"
#include "platform/util/strings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <thread>

namespace orvo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class ProgramaEsperado : public ::testing::Test {
protected:
    fs::path script(const std::string &nome, const std::string &corpo) const {
        const fs::path arquivo = pasta.caminho() / nome;
        writeFile(arquivo, "#!/bin/sh\n" + corpo);
        ::chmod(arquivo.c_str(), 0755);
        return arquivo;
    }

    // True while `pid` runs (a process left as a zombie has ended).
    static bool rodando(const std::string &pid) {
        const fs::path stat = fs::path("/proc") / pid / "stat";
        if (!fs::exists(stat))
            return false;
        const std::string texto = readFile(stat);
        const auto fim = texto.rfind(')');
        return fim != std::string::npos && texto.compare(fim + 2, 1, "Z") != 0;
    }

    teste_motor::Pasta pasta{"orvo-esperado"};
};

TEST_F(ProgramaEsperado, SaidasECodigoDoQueTerminou) {
    const fs::path programa = script("p", "echo \"saída $1\"\n"
                                          "echo \"regras: $QT_LOGGING_RULES\" >&2\n"
                                          "exit 3\n");
    const ExecucaoDoVisualizador e = ExecutarEsperando(programa, {"pedido arquivado.ini"}, 60s);
    EXPECT_TRUE(e.falhaAoIniciar.empty()) << e.falhaAoIniciar;
    EXPECT_TRUE(e.terminou);
    EXPECT_EQ(e.codigo, 3);
    EXPECT_EQ(e.saida, "saída pedido arquivado.ini\n");
    // Qt's own lines stay out of what the program says.
    EXPECT_EQ(e.erros, "regras: *=false\n");
}

TEST_F(ProgramaEsperado, TerminadoPorSinalNaoTemCodigo) {
    const ExecucaoDoVisualizador e = ExecutarEsperando(script("p", "kill -9 $$\n"), {}, 60s);
    EXPECT_TRUE(e.terminou);
    EXPECT_EQ(e.codigo, -1);
    EXPECT_EQ(MotivoDoPdfNaoGravado(e, false), "o visualizador terminou de forma inesperada");
}

TEST_F(ProgramaEsperado, QueNaoIniciaDizPorque) {
    const struct {
        const char *descricao;
        fs::path programa;
    } casos[] = {
        {"ausente", pasta.caminho() / "nao-existe"},
        {"sem permissão de execução", pasta.caminho() / "sem-permissao"},
    };
    writeFile(pasta.caminho() / "sem-permissao", "#!/bin/sh\nexit 0\n");
    for (const auto &c : casos) {
        SCOPED_TRACE(c.descricao);
        const ExecucaoDoVisualizador e = ExecutarEsperando(c.programa, {}, 60s);
        EXPECT_FALSE(e.terminou);
        EXPECT_TRUE(
            e.falhaAoIniciar.starts_with("Não foi possível iniciar " + c.programa.string() + ": "))
            << e.falhaAoIniciar;
        EXPECT_EQ(MotivoDoPdfNaoGravado(e, false), e.falhaAoIniciar);
    }
}

// The program ended, but what it left running still holds its output: it is
// not waited for.
TEST_F(ProgramaEsperado, OQueODeixouRodandoNaoEhEsperado) {
    const fs::path pid = pasta.caminho() / "pid";
    const ExecucaoDoVisualizador e = ExecutarEsperando(
        script("p", "sleep 600 &\necho $! > '" + pid.string() + "'\necho gravado\nexit 0\n"), {},
        300s);
    EXPECT_TRUE(e.terminou);
    EXPECT_EQ(e.codigo, 0);
    EXPECT_EQ(e.saida, "gravado\n");
    EXPECT_EQ(MotivoDoPdfNaoGravado(e, true), std::nullopt);
    ::kill(std::stoi(readFile(pid)), SIGKILL);
}

// Past its time the program is ended, and so is what it started.
TEST_F(ProgramaEsperado, ForaDoTempoEhEncerradoComOQueIniciou) {
    const fs::path pid = pasta.caminho() / "pid";
    const ExecucaoDoVisualizador e = ExecutarEsperando(
        script("p", "sleep 600 &\necho $! > '" + pid.string() + "'\necho começou\nwait\n"), {}, 3s);
    EXPECT_FALSE(e.terminou);
    EXPECT_EQ(e.saida, "começou\n");
    ASSERT_TRUE(fs::exists(pid));
    const std::string filho = trim(readFile(pid));
    for (int i = 0; i < 200 && rodando(filho); ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(rodando(filho));
    EXPECT_EQ(MotivoDoPdfNaoGravado(e, false), "o visualizador não terminou a tempo");
    EXPECT_EQ(TextoDoPdfNaoGravado(*MotivoDoPdfNaoGravado(e, false), "da NF-e 123 (protocolo 9)"),
              "O DANFE em PDF da NF-e 123 (protocolo 9) não foi gerado: o visualizador não "
              "terminou a tempo.");
}

} // namespace
} // namespace orvo
