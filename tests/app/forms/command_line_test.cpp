// The command line: which argument is a parameter and what operation it names.

#include "app/forms/command_line.h"

#include <gtest/gtest.h>

#include <string>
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

} // namespace
} // namespace orvo
