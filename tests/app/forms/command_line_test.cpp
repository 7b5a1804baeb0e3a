// The command line: which argument is a parameter and what operation it
// names, what is refused before anything starts or without a screen, and the
// platforms Qt tries.

#include "app/forms/command_line.h"
#include "platform/util/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace orvo {
namespace {

// One case for ValorParametro: the arguments as argv would hold them (the program path first), the
// prefix looked for and the value expected; descricao only labels a failing case.
struct CasoParametro {
    const char *descricao;
    std::vector<std::string> argumentos;
    const char *prefixo;
    const char *esperado;
};

// The cases show how a value is found: only arguments after the first are looked at, and an
// argument counts only when it starts with the prefix, case included. The value is the rest of
// that same argument. So '-opENVIAR' gives 'ENVIAR', while '-op' and 'ENVIAR' as two arguments
// give ''. A prefix inside a path gives nothing, and with two '-op' arguments the first one wins.
TEST(ValorParametro, SoArgumentosQueComecamPeloPrefixo) {
    const CasoParametro casos[] = {
        {"operação e pedido",
         {"/opt/orvo/orvo-nfe", "-opENVIAR", "-ini/x/nota.ini"},
         "-op",
         "ENVIAR"},
        {"pedido", {"/opt/orvo/orvo-nfe", "-opENVIAR", "-ini/x/nota.ini"}, "-ini", "/x/nota.ini"},
        {"-op dentro do argumento 0", {"/home/a/my-ops/orvo-nfe", "-opCCE"}, "-op", "CCE"},
        {"-op no argumento 0 e nenhum -op", {"/home/a/my-ops/orvo-nfe", "-ini/p.ini"}, "-op", ""},
        {"-fm no argumento 0", {"/srv/x-fm2/orvo-nfe"}, "-fm", "1"},
        {"-op dentro do caminho do -ini",
         {"orvo-nfe", "-ini/dados/tmp-opCANCELAR/n.ini"},
         "-op",
         ""},
        {"-ini dentro do caminho do -ini",
         {"orvo-nfe", "-ini/a/b-ini/n.ini"},
         "-ini",
         "/a/b-ini/n.ini"},
        {"-op e o valor separados", {"orvo-nfe", "-op", "ENVIAR"}, "-op", ""},
        {"minúsculas", {"orvo-nfe", "-openviar"}, "-op", "enviar"},
        {"prefixo em maiúsculas não conta", {"orvo-nfe", "-OPENVIAR"}, "-op", ""},
        {"o primeiro decide", {"orvo-nfe", "-opCCE", "-opENVIAR"}, "-op", "CCE"},
        {"forma de emissão", {"orvo-nfe", "-fm9"}, "-fm", "9"},
        {"sem argumentos", {}, "-op", ""},
    };
    for (const auto &c : casos) {
        // The default handed in is '1' for -fm and empty otherwise, which is why the '-fm no
        // argumento 0' case expects '1': the '-fm2' inside the program path is skipped and the
        // default comes back.
        const char *padrao = std::string(c.prefixo) == "-fm" ? "1" : "";
        EXPECT_EQ(ValorParametro(c.argumentos, c.prefixo, padrao), c.esperado) << c.descricao;
    }
}

// OperacaoDoParametro maps only the exact upper-case names; lower case, a trailing blank, an empty
// text or 'INUTILIZAR' (the accepted name is 'INUTILIZA') all give opNenhum.
TEST(ValorParametro, OperacaoSoComONomeExato) {
    const std::pair<const char *, TOperacaoNFe> casos[] = {
        {"ENVIAR", TOperacaoNFe::opEnviar},     {"CANCELAR", TOperacaoNFe::opCancelar},
        {"IMPORTAR", TOperacaoNFe::opImportar}, {"INUTILIZA", TOperacaoNFe::opInutilizar},
        {"CCE", TOperacaoNFe::opCCE},           {"enviar", TOperacaoNFe::opNenhum},
        {"", TOperacaoNFe::opNenhum},           {"ENVIAR ", TOperacaoNFe::opNenhum},
        {"INUTILIZAR", TOperacaoNFe::opNenhum},
    };
    for (const auto &[texto, operacao] : casos)
        EXPECT_EQ(OperacaoDoParametro(texto), operacao) << texto;
}

// TemOperacao is true as soon as an argument after the program path starts with '-op', even a bare
// '-op' with no name. PedeAjuda is true only for an argument equal to '--help' or '-h', so '-help'
// and '--helpme' do not count. Neither looks at the first argument, so a path with 'my-ops' in it
// or a lone '--help' gives false.
TEST(LinhaDeComando, OperacaoEAjudaSoDepoisDoPrograma) {
    const struct {
        std::vector<std::string> argumentos;
        bool operacao;
        bool ajuda;
    } casos[] = {
        {{"/opt/my-ops/orvo-nfe"}, false, false},
        {{"/opt/orvo/orvo-nfe", "-ini/x.ini"}, false, false},
        {{"orvo-nfe", "-ini/x.ini", "-opX"}, true, false},
        {{"orvo-nfe", "-op"}, true, false},
        {{"--help"}, false, false},
        {{"orvo-nfe", "-opENVIAR", "--help"}, true, true},
        {{"orvo-nfe", "-h"}, false, true},
        {{"orvo-nfe", "-help"}, false, false},
        {{"orvo-nfe", "--helpme"}, false, false},
        {{}, false, false},
    };
    for (const auto &c : casos) {
        // The label is the last argument, or empty for the case with no arguments, where back()
        // may not be called.
        const std::string nome = c.argumentos.empty() ? "" : c.argumentos.back();
        EXPECT_EQ(TemOperacao(c.argumentos), c.operacao) << nome;
        EXPECT_EQ(PedeAjuda(c.argumentos), c.ajuda) << nome;
    }
}

// The refusal text expected for an -fm value outside the accepted forms, quoting the value exactly
// as it was given.
std::string recusaFm(const std::string &valor) {
    return "Forma de emissão inválida em -fm: '" + valor +
           "' (use -fm seguido de 1 normal, 2 contingência, 3 SCAN, 4 DPEC, 5 FSDA, 6 SVC-AN, "
           "7 SVC-RS, 9 contingência off-line da NFC-e).";
}

// RecusaDaLinhaDeComando gives no value when the run may start and the message otherwise. The
// cases fix the order of the checks: an unknown operation is reported before a missing request
// file, and -ini without -op is not checked at all. IMPORTAR and INUTILIZA need no -ini, and the
// request must exist and be a regular file. -fm is checked even with no operation and accepts only
// the exact texts 1 to 7 and 9, so '02', '0', '8', '12', 'abc' and '' are refused.
TEST(LinhaDeComando, RecusaAntesDeIniciar) {
    // A folder per process id, so two runs of the tests at the same time do not share files.
    const std::filesystem::path pasta =
        std::filesystem::temp_directory_path() / ("orvo-recusa-" + std::to_string(::getpid()));
    std::filesystem::create_directories(pasta);
    const std::string pedido = (pasta / "nota.ini").string();
    // A real regular file, so the cases that name it pass the existence and regular-file checks.
    writeFile(pedido, "[ide]\nnNF=1\n");
    // Never created: the cases that name it exercise the missing-file message.
    const std::string ausente = (pasta / "nada.ini").string();
    const struct {
        const char *descricao;
        std::vector<std::string> argumentos;
        std::optional<std::string> recusa;
    } casos[] = {
        {"janela", {"orvo-nfe"}, std::nullopt},
        {"-ini sem -op abre a janela", {"orvo-nfe", "-ini" + ausente}, std::nullopt},
        {"emissão", {"orvo-nfe", "-opENVIAR", "-ini" + pedido}, std::nullopt},
        {"cancelamento", {"orvo-nfe", "-ini" + pedido, "-opCANCELAR"}, std::nullopt},
        {"importação sem pedido", {"orvo-nfe", "-opIMPORTAR"}, std::nullopt},
        {"inutilização sem pedido", {"orvo-nfe", "-opINUTILIZA"}, std::nullopt},
        {"minúsculas",
         {"orvo-nfe", "-opcce", "-ini" + pedido},
         "Operação desconhecida: \"cce\" (use -opENVIAR, -opCANCELAR, -opCCE ou -opIMPORTAR)."},
        {"-op e o valor separados",
         {"orvo-nfe", "-op", "ENVIAR", "-ini" + pedido},
         "Operação desconhecida: \"\" (use -opENVIAR, -opCANCELAR, -opCCE ou -opIMPORTAR)."},
        {"operação desconhecida e pedido ausente",
         {"orvo-nfe", "-opENVIA", "-ini" + ausente},
         "Operação desconhecida: \"ENVIA\" (use -opENVIAR, -opCANCELAR, -opCCE ou -opIMPORTAR)."},
        {"sem -ini",
         {"orvo-nfe", "-opCCE"},
         "Arquivo do pedido não informado: use -ini<arquivo> (-ini/caminho/pedido.ini)."},
        {"-ini e o caminho separados",
         {"orvo-nfe", "-opENVIAR", "-ini", pedido},
         "Arquivo do pedido não informado: o caminho vem colado a -ini, sem espaço "
         "(-ini/caminho/pedido.ini)."},
        {"pedido ausente",
         {"orvo-nfe", "-opENVIAR", "-ini" + ausente},
         "Arquivo do pedido não encontrado: " + ausente},
        {"pasta no lugar do pedido",
         {"orvo-nfe", "-opCANCELAR", "-ini" + pasta.string()},
         "O pedido não é um arquivo comum: " + pasta.string()},
        {"cada forma de emissão", {"orvo-nfe", "-opENVIAR", "-ini" + pedido, "-fm1"}, std::nullopt},
        {"contingência off-line", {"orvo-nfe", "-fm9", "-opENVIAR", "-ini" + pedido}, std::nullopt},
        {"SVC-RS", {"orvo-nfe", "-opENVIAR", "-ini" + pedido, "-fm7"}, std::nullopt},
        // SVC-SP is no emission form of the layout.
        {"forma 8", {"orvo-nfe", "-opENVIAR", "-ini" + pedido, "-fm8"}, recusaFm("8")},
        {"forma 0", {"orvo-nfe", "-opENVIAR", "-ini" + pedido, "-fm0"}, recusaFm("0")},
        {"forma 12", {"orvo-nfe", "-opENVIAR", "-ini" + pedido, "-fm12"}, recusaFm("12")},
        {"forma com zero à esquerda",
         {"orvo-nfe", "-opENVIAR", "-ini" + pedido, "-fm02"},
         recusaFm("02")},
        {"forma que não é número",
         {"orvo-nfe", "-opCANCELAR", "-ini" + pedido, "-fmabc"},
         recusaFm("abc")},
        {"forma vazia", {"orvo-nfe", "-opCCE", "-ini" + pedido, "-fm"}, recusaFm("")},
        {"forma inválida sem operação", {"orvo-nfe", "-fm0"}, recusaFm("0")},
        {"forma inválida na importação", {"orvo-nfe", "-opIMPORTAR", "-fmx"}, recusaFm("x")},
        {"-fm só no caminho do programa", {"/srv/x-fm0/orvo-nfe", "-opIMPORTAR"}, std::nullopt},
    };
    for (const auto &c : casos)
        EXPECT_EQ(RecusaDaLinhaDeComando(c.argumentos), c.recusa) << c.descricao;
    // Removed after the loop; the checks are EXPECT, not ASSERT, so a failing case does not skip
    // this cleanup.
    std::filesystem::remove_all(pasta);
}

// Without a screen, IMPORTAR and INUTILIZA are refused, each with its own message. With a screen,
// or for any other operation or none, nothing is refused. An '-opINUTILIZA' inside the program
// path is ignored, like every first argument.
TEST(LinhaDeComando, SemTelaImportacaoEInutilizacaoRecusadas) {
    const std::string importar =
        "A operação IMPORTAR precisa que uma pessoa escolha o arquivo XML; sem tela nada foi "
        "feito.";
    const std::string inutilizar = "A inutilização de numeração é feita somente pela janela "
                                   "\"Inutilizar\"; -opINUTILIZA não executa nada.";
    const struct {
        std::vector<std::string> argumentos;
        bool temTela;
        std::optional<std::string> recusa;
    } casos[] = {
        {{"orvo-nfe", "-opIMPORTAR"}, false, importar},
        {{"orvo-nfe", "-opINUTILIZA"}, false, inutilizar},
        {{"orvo-nfe", "-opIMPORTAR"}, true, std::nullopt},
        {{"orvo-nfe", "-opINUTILIZA"}, true, std::nullopt},
        {{"orvo-nfe", "-opENVIAR", "-ini/x.ini"}, false, std::nullopt},
        {{"orvo-nfe"}, false, std::nullopt},
        {{"/opt/my-opINUTILIZA/orvo-nfe"}, false, std::nullopt},
    };
    // Every case has at least the program path, so back() is defined here.
    for (const auto &c : casos)
        EXPECT_EQ(RecusaSemTela(c.argumentos, c.temTela), c.recusa)
            << c.argumentos.back() << (c.temTela ? " com tela" : " sem tela");
}

// The platforms are tried in order; offscreen ends every list, so that a
// display that does not answer never aborts the process.
TEST(LinhaDeComando, PlataformasTentadasEmOrdem) {
    using Variaveis = std::map<std::string, std::string>;
    // One case: the environment seen, the arguments, the ';'-separated platform list expected, the
    // display variables named in tela as 'NAME=value' pairs joined by ', ', and whether a screen
    // is asked for.
    const struct {
        const char *descricao;
        Variaveis ambiente;
        std::vector<std::string> argumentos;
        const char *plataformas;
        const char *tela;
        bool pedeTela;
    } casos[] = {
        {"nada", {}, {}, "offscreen", "", false},
        {"variáveis vazias",
         {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}},
         {},
         "offscreen",
         "",
         false},
        {"X", {{"DISPLAY", ":0"}}, {}, "xcb;offscreen", "DISPLAY=:0", true},
        {"Wayland",
         {{"WAYLAND_DISPLAY", "wayland-0"}},
         {},
         "wayland;offscreen",
         "WAYLAND_DISPLAY=wayland-0",
         true},
        {"X e Wayland",
         {{"DISPLAY", ":1"}, {"WAYLAND_DISPLAY", "wayland-1"}},
         {},
         "xcb;wayland;offscreen",
         "DISPLAY=:1, WAYLAND_DISPLAY=wayland-1",
         true},
        {"plataforma do usuário",
         {{"QT_QPA_PLATFORM", "minimal"}},
         {},
         "minimal;offscreen",
         "",
         true},
        {"plataforma do usuário com X",
         {{"DISPLAY", ":1"}, {"QT_QPA_PLATFORM", "xcb"}},
         {},
         "xcb;offscreen",
         "DISPLAY=:1",
         true},
        {"lista do usuário com offscreen",
         {{"DISPLAY", ":1"}, {"QT_QPA_PLATFORM", "vnc;offscreen;xcb"}},
         {},
         "vnc;offscreen;xcb",
         "DISPLAY=:1",
         true},
        {"offscreen pedido com X",
         {{"DISPLAY", ":1"}, {"QT_QPA_PLATFORM", "offscreen"}},
         {},
         "offscreen",
         "DISPLAY=:1",
         false},
        {"nome que só contém offscreen",
         {{"QT_QPA_PLATFORM", "offscreenx"}},
         {},
         "offscreenx;offscreen",
         "",
         true},
        {"-platform nos argumentos",
         {{"DISPLAY", ":0"}},
         {"orvo-danfe", "-platform", "xcb", "p.ini"},
         "",
         "DISPLAY=:0",
         false},
    };
    for (const auto &c : casos) {
        // The environment is read through this function and not from the process, so each case
        // sees only its own map. A name absent from the map gives no value, while an empty value
        // is passed on; the 'variáveis vazias' case shows that the choice treats empty as absent.
        const LerAmbiente ler = [&c](const char *nome) -> std::optional<std::string> {
            const auto i = c.ambiente.find(nome);
            return i == c.ambiente.end() ? std::nullopt : std::optional<std::string>(i->second);
        };
        // The cases trace the choice. DISPLAY adds xcb and WAYLAND_DISPLAY adds wayland, in that
        // order, and a QT_QPA_PLATFORM set by the user replaces that detection. offscreen is
        // appended unless the list already holds it as a whole entry ('offscreenx' does not
        // count). pedeTela is false when offscreen alone remains, and a '-platform' argument
        // leaves the list empty.
        const PlataformaQt escolha = EscolherPlataforma(c.argumentos, ler);
        EXPECT_EQ(escolha.plataformas, c.plataformas) << c.descricao;
        EXPECT_EQ(escolha.tela, c.tela) << c.descricao;
        EXPECT_EQ(escolha.pedeTela, c.pedeTela) << c.descricao;
    }
}

} // namespace
} // namespace orvo
