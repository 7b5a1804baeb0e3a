// The command line: which argument is a parameter and what operation it
// names, what is refused before anything starts, and the platform chosen
// without a display.

#include "app/forms/command_line.h"
#include "platform/util/files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace orvo {
namespace {

struct CasoParametro {
    const char *descricao;
    std::vector<std::string> argumentos;
    const char *prefixo;
    const char *esperado;
};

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
        const char *padrao = std::string(c.prefixo) == "-fm" ? "1" : "";
        EXPECT_EQ(ValorParametro(c.argumentos, c.prefixo, padrao), c.esperado) << c.descricao;
    }
}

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
        const std::string nome = c.argumentos.empty() ? "" : c.argumentos.back();
        EXPECT_EQ(TemOperacao(c.argumentos), c.operacao) << nome;
        EXPECT_EQ(PedeAjuda(c.argumentos), c.ajuda) << nome;
    }
}

TEST(LinhaDeComando, RecusaAntesDeIniciar) {
    const std::filesystem::path pasta =
        std::filesystem::temp_directory_path() / ("orvo-recusa-" + std::to_string(::getpid()));
    std::filesystem::create_directories(pasta);
    const std::string pedido = (pasta / "nota.ini").string();
    writeFile(pedido, "[ide]\nnNF=1\n");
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
    };
    for (const auto &c : casos)
        EXPECT_EQ(RecusaDaLinhaDeComando(c.argumentos), c.recusa) << c.descricao;
    std::filesystem::remove_all(pasta);
}

// The three variables as they were, put back when the test ends.
class AmbienteDeTela : public ::testing::Test {
protected:
    AmbienteDeTela() {
        for (const char *nome : kNomes) {
            const char *valor = std::getenv(nome);
            antes_.emplace_back(valor ? std::optional<std::string>(valor) : std::nullopt);
        }
    }
    ~AmbienteDeTela() override {
        for (std::size_t i = 0; i < std::size(kNomes); ++i)
            definir(kNomes[i], antes_[i]);
    }
    static void definir(const char *nome, const std::optional<std::string> &valor) {
        if (valor)
            ::setenv(nome, valor->c_str(), 1);
        else
            ::unsetenv(nome);
    }
    static std::optional<std::string> ler(const char *nome) {
        const char *valor = std::getenv(nome);
        return valor ? std::optional<std::string>(valor) : std::nullopt;
    }

    static constexpr const char *kNomes[] = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};

private:
    std::vector<std::optional<std::string>> antes_;
};

TEST_F(AmbienteDeTela, OffscreenSoSemTelaNemPlataforma) {
    using Valor = std::optional<std::string>;
    const struct {
        const char *descricao;
        Valor display, wayland, plataforma;
        bool escolheu;
        Valor depois;
    } casos[] = {
        {"nada", std::nullopt, std::nullopt, std::nullopt, true, "offscreen"},
        {"variáveis vazias", "", "", "", true, "offscreen"},
        {"X", ":0", std::nullopt, std::nullopt, false, std::nullopt},
        {"Wayland", std::nullopt, "wayland-0", std::nullopt, false, std::nullopt},
        {"plataforma escolhida", std::nullopt, std::nullopt, "minimal", false, "minimal"},
        {"plataforma escolhida com X", ":1", std::nullopt, "xcb", false, "xcb"},
    };
    for (const auto &c : casos) {
        definir("DISPLAY", c.display);
        definir("WAYLAND_DISPLAY", c.wayland);
        definir("QT_QPA_PLATFORM", c.plataforma);
        EXPECT_EQ(EscolherPlataformaSemTela(), c.escolheu) << c.descricao;
        EXPECT_EQ(ler("QT_QPA_PLATFORM"), c.depois) << c.descricao;
        EXPECT_EQ(ler("DISPLAY"), c.display) << c.descricao;
    }
}

} // namespace
} // namespace orvo
