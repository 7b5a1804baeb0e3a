// The DANFE viewer run to write a PDF: what it is told, and what is said of
// what it did (its message made fit for an error file and a log line, and
// why a PDF was not written).

#include "app/engine/engine_host.h"
#include "app/engine/engine_test_support.h"
#include "platform/util/encoding.h"
#include "platform/util/files.h"
#include "platform/util/strings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace orvo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Told by its environment to write the PDF, whatever display this process
// has, and without Qt's own log lines.
TEST(VisualizadorEmPdf, SemTelaNoAmbiente) {
    // Pasta makes a fresh temporary folder that is removed when the test ends, so the script lives
    // outside the source tree.
    teste_motor::Pasta pasta("orvo-visualizador-pdf");
    const fs::path programa = pasta.caminho() / "p";
    // The script prints its first argument and four variables to standard error and exits 1;
    // "${DISPLAY-sem}" prints "sem" only when the variable is unset, so the expected line tells an
    // unset variable from one set to empty.
    writeFile(programa, "#!/bin/sh\necho \"$1|${DISPLAY-sem}|${WAYLAND_DISPLAY-sem}|"
                        "$QT_QPA_PLATFORM|$QT_LOGGING_RULES\" >&2\nexit 1\n");
    ::chmod(programa.c_str(), 0755);
    // The value is copied into a string because the pointer from getenv may not stay valid once
    // setenv changes the variable, and the old value is needed to restore it.
    const char *antes = std::getenv("DISPLAY");
    const std::string displayAntes = antes != nullptr ? antes : "";
    ::setenv("DISPLAY", ":0", 1);
    ::setenv("WAYLAND_DISPLAY", "wayland-0", 1);
    // Both display variables are set just before the run, so a "sem" in the output shows that the
    // viewer's environment had them removed, not merely missing.
    const ExecucaoDoVisualizador e = ExecutarVisualizadorEmPdf(programa, "pedido.ini", 60s);
    ::unsetenv("WAYLAND_DISPLAY");
    // DISPLAY is put back before the checks, whatever their outcome, so later tests see the
    // environment they started with.
    if (antes != nullptr)
        ::setenv("DISPLAY", displayAntes.c_str(), 1);
    else
        ::unsetenv("DISPLAY");
    // The script's exit status 1 is expected back as kVisualizadorFalhou, and its standard error
    // as erros, unchanged.
    EXPECT_EQ(e.codigo, kVisualizadorFalhou);
    // Expected: the argument arrives as $1, both displays are unset, QT_QPA_PLATFORM is offscreen
    // and QT_LOGGING_RULES is "*=false".
    EXPECT_EQ(e.erros, "pedido.ini|sem|sem|offscreen|*=false\n");
}

// What the viewer wrote to standard error, as its message in an error file.
TEST(MensagemDoVisualizador, CabeNumArquivoDeErro) {
    // The cases expect lines to be trimmed, empty ones dropped and the rest joined with CRLF. A
    // sanitizer report from its "==pid==" line on, with the "=" rule before it, is cut. A "runtime
    // error:" line is dropped. Lines of "=" written by the viewer itself are kept.
    const struct {
        const char *descricao;
        std::string erros;
        std::string mensagem;
    } casos[] = {
        {"linhas aparadas, as vazias fora", "  Erro ao gerar PDF \n\n\tpasta: /x\r\n",
         "Erro ao gerar PDF\r\npasta: /x"},
        {"relatório do tempo de execução no fim",
         "Chave inválida\n=================================================================\n"
         "==123==ERROR: LeakSanitizer: detected memory leaks\nDirect leak of 8 byte(s)\n",
         "Chave inválida"},
        {"relatório sem a linha de \"=\"", "Chave inválida\n==77==WARNING: something\nmais\n",
         "Chave inválida"},
        {"achado de comportamento indefinido",
         "a.cpp:3:5: runtime error: signed integer overflow\nSem espaço no disco\n",
         "Sem espaço no disco"},
        {"uma linha que começa com == e não é relatório", "== Aviso ==\nSem espaço no disco\n",
         "== Aviso ==\r\nSem espaço no disco"},
        {"linhas de \"=\" do próprio visualizador",
         "Resumo\n" + std::string(30, '=') + "\nSem espaço no disco\n" + std::string(40, '='),
         "Resumo\r\n" + std::string(30, '=') + "\r\nSem espaço no disco\r\n" +
             std::string(40, '=')},
        {"controles fora, tabulação como espaço", "a\x1b[31mb\x07\tc\x7f\xc2\x85\n", "a[31mb c"},
        {"bytes que não são UTF-8", "Pasta \xe7\xe3o \xff\n",
         "Pasta \xEF\xBF\xBD\xEF\xBF\xBDo \xEF\xBF\xBD"},
    };
    // SCOPED_TRACE tags any failure with the case's description.
    for (const auto &c : casos) {
        SCOPED_TRACE(c.descricao);
        EXPECT_EQ(MensagemDoVisualizador(c.erros), c.mensagem);
    }
    // The start of what it wrote was lost: said so.
    EXPECT_EQ(MensagemDoVisualizador("fim\n", true), "(...) fim");
    // With the lost-start flag but nothing written, no "(...)" marker is added and the message
    // stays empty.
    EXPECT_EQ(MensagemDoVisualizador("", true), "");
}

// Much of every byte value: a message of a few KiB, its end, with no control
// byte but the line breaks, valid UTF-8 and valid in Windows-1252.
TEST(MensagemDoVisualizador, LongaEBinariaFicaNoFimEmPoucosKiB) {
    // 8192 rounds of all 256 byte values make 2 MiB of input, far above the cap, so only its end
    // can be kept.
    std::string erros;
    for (int volta = 0; volta < 8192; ++volta)
        for (int byte = 0; byte < 256; ++byte)
            erros += static_cast<char>(byte);
    // The reason sits at the very end, where the kept tail must still hold it.
    erros += "\nmotivo no fim\n";
    const std::string mensagem = MensagemDoVisualizador(erros);
    // The size only has to fall within 8 bytes of kMensagemDoVisualizadorMaxima either way, so the
    // cut need not land on an exact byte.
    EXPECT_LE(mensagem.size(), kMensagemDoVisualizadorMaxima + 8);
    EXPECT_GE(mensagem.size(), kMensagemDoVisualizadorMaxima - 8);
    // A start that was cut off is marked with "(...) ", as with the lost-start flag in the
    // previous test.
    EXPECT_TRUE(mensagem.starts_with("(...) ")) << mensagem.substr(0, 20);
    // The final newline is trimmed, and the break before the last line becomes CRLF.
    EXPECT_TRUE(mensagem.ends_with("\r\nmotivo no fim"));
    EXPECT_TRUE(isValidUtf8(mensagem));
    // The check is made after conversion to Windows-1252, the encoding an error file may be
    // written in; only CR and LF may fall below 0x20 there.
    for (const char c : utf8ToWin1252(mensagem)) {
        const auto byte = static_cast<unsigned char>(c);
        EXPECT_TRUE(byte >= 0x20 || byte == '\r' || byte == '\n') << int(byte);
        // ASSERT ends the test at the first DEL, so a message full of them reports one failure,
        // not thousands.
        ASSERT_NE(byte, 0x7F);
    }
}

TEST(MotivoDoPdfNaoGravado, PorComoOVisualizadorTerminou) {
    // A real file is written at pdf, so cases whose standard output names it find it on disk.
    teste_motor::Pasta pasta("orvo-motivo-pdf");
    const fs::path pdf = pasta.caminho() / "x-nfe.pdf";
    writeFile(pdf, "%PDF-1.4\n");
    // The lambda takes terminou, codigo, sinal, saida and erros in that order, then reorders them
    // for teste_motor::Execucao, which takes sinal last.
    const auto execucao = [](bool terminou, int codigo, int sinal, std::string saida,
                             std::string erros) {
        return teste_motor::Execucao(terminou, codigo, std::move(saida), std::move(erros), sinal);
    };
    // Ended, how not known: not taken for a print, even with its PDF there.
    const auto desconhecido = [&execucao](std::string saida, std::string erros) {
        // Code -1 and signal 0 with fimDesconhecido set mark a run whose end could not be learnt.
        ExecucaoDoVisualizador e = execucao(true, -1, 0, std::move(saida), std::move(erros));
        e.fimDesconhecido = true;
        return e;
    };
    // A motivo of std::nullopt means the PDF counts as written. Exit code 4 with text on standard
    // error still counts as printed. Only the last path on standard output is checked. A signal is
    // named with its number and its name. Reasons for a signal, a timeout or an unknown end add
    // the viewer's message after a colon and CRLF.
    const struct {
        const char *descricao;
        ExecucaoDoVisualizador execucao;
        std::optional<std::string> motivo;
    } casos[] = {
        {"gravou", execucao(true, 0, 0, pdf.string() + "\n", ""), std::nullopt},
        {"gravou com a marca", execucao(true, 4, 0, pdf.string() + "\n", "Digest"), std::nullopt},
        {"não disse onde", execucao(true, 0, 0, "\n", ""),
         "o visualizador não disse onde gravou o PDF"},
        {"o PDF que disse não está lá",
         execucao(true, 0, 0, pdf.string() + "\n" + pdf.string() + ".2\n", ""),
         "o visualizador disse ter gravado " + pdf.string() + ".2, que não existe"},
        {"recusou", execucao(true, 1, 0, "", "Chave inválida\n"), "Chave inválida"},
        {"sinal", execucao(true, -1, SIGABRT, "", "ao gerar\n"),
         "o visualizador foi encerrado pelo sinal 6 (SIGABRT):\r\nao gerar"},
        {"fora do tempo", execucao(false, -1, 0, "", "página 3\n"),
         "o visualizador não terminou a tempo:\r\npágina 3"},
        {"outro código", execucao(true, 7, 0, "", ""),
         "o visualizador terminou de forma inesperada (código 7)"},
        {"recolhido por outro", desconhecido(pdf.string() + "\n", "ao gerar\n"),
         "não foi possível saber como o visualizador terminou:\r\nao gerar"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.descricao);
        EXPECT_EQ(MotivoDoPdfNaoGravado(c.execucao), c.motivo);
    }
    // A default result with only falhaAoIniciar set yields that text, unchanged, as the reason.
    ExecucaoDoVisualizador naoIniciou;
    naoIniciou.falhaAoIniciar = "Não foi possível iniciar /x: Permission denied";
    EXPECT_EQ(MotivoDoPdfNaoGravado(naoIniciou), naoIniciou.falhaAoIniciar);
    // The reason and the note's description are joined into one sentence ending with a period.
    EXPECT_EQ(
        TextoDoPdfNaoGravado("o visualizador não terminou a tempo", "da NF-e 123 (protocolo 9)"),
        "O DANFE em PDF da NF-e 123 (protocolo 9) não foi gerado: o visualizador não "
        "terminou a tempo.");
    // The same sentence form, for a DANFE that could not be opened.
    EXPECT_EQ(TextoDoDanfeNaoAberto("sem permissão", "da NF-e 123 (protocolo 9)"),
              "O DANFE da NF-e 123 (protocolo 9) não foi aberto: sem permissão.");
}

} // namespace
} // namespace orvo
