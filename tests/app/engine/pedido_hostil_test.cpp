// Requests a careless or hostile host names: a FIFO, a device, a file far
// larger than any request, counts and dates the layout cannot hold. Issuing
// refuses each at once, sends nothing, and leaves an error file that names
// what was refused.

#include "app/engine/engine_test_support.h"

#include "platform/types/profile_file.h"
#include "platform/util/encoding.h"

#include "support/time_budget.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>

namespace orvo {
namespace {

namespace fs = std::filesystem;
using teste_motor::AutoridadeRoteirizada;
using teste_motor::Ler;
using teste_motor::MotorDeTeste;

struct PedidoHostil {
    const char *descricao;
    // Makes the request in the engine's folders; returns its path.
    std::function<std::string(MotorDeTeste &)> criar;
    // What the error file says, besides the request's path when `comCaminho`.
    std::string mensagem;
    bool comCaminho;
};

TEST(PedidoHostil, RecusadoDeProntoComArquivoDeErro) {
    const PedidoHostil casos[] = {
        {"FIFO",
         [](MotorDeTeste &t) {
             const fs::path fifo = t.pedidos() / "nota.ini";
             fs::create_directories(t.pedidos());
             EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
             return fifo.string();
         },
         "não é um arquivo comum", true},
        {"dispositivo", [](MotorDeTeste &) { return std::string("/dev/zero"); },
         "não é um arquivo comum", true},
        {"arquivo enorme",
         [](MotorDeTeste &t) {
             const std::string pedido = t.PedidoDeTexto("nota.ini", "[ide]\r\nnNF=1\r\n");
             fs::resize_file(pedido, ProfileFile::kMaxBytes + 1); // sparse
             return pedido;
         },
         "excede o tamanho máximo", true},
        {"itens sem fim",
         [](MotorDeTeste &t) {
             return t.PedidoDeTexto("nota.ini", "[ide]\r\ndEmi=2024-03-15\r\n[DadosNota]\r\n"
                                                "num_itens_na_nota=2000000000\r\n");
         },
         "[DadosNota] num_itens_na_nota: 2000000000 excede o limite de 990 do leiaute", false},
        {"ano antes do leiaute",
         [](MotorDeTeste &t) {
             return t.PedidoDeTexto("nota.ini", "[ide]\r\ndEmi=1012-03-07\r\n");
         },
         "[ide] dEmi: '1012-03-07' não é uma data válida", false},
        {"série com letras",
         [](MotorDeTeste &t) {
             return t.PedidoDeTexto("nota.ini", "[ide]\r\ndEmi=2024-03-15\r\nserie=ABC\r\n");
         },
         "[ide] serie: 'ABC' não é um número válido", false},
        {"pedido vazio", [](MotorDeTeste &t) { return t.PedidoDeTexto("nota.ini", ""); },
         "[ide] dEmi: '' não é uma data válida", false},
    };
    for (const PedidoHostil &c : casos) {
        SCOPED_TRACE(c.descricao);
        MotorDeTeste t;
        AutoridadeRoteirizada autoridade(t.motor->OrvoNFePrincipal());
        const std::string pedido = c.criar(t);
        const auto inicio = std::chrono::steady_clock::now();
        OperationResult resultado{};
        const auto cpu = testing::CpuDe([&] { resultado = t.motor->GerarNFe(pedido); });
        // A FIFO would block without using the processor: the wall clock
        // tells that one, with room for a loaded machine.
        EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(30));
        EXPECT_LT(cpu, testing::PrazoLinear(std::chrono::seconds(2)));
        EXPECT_EQ(resultado, OperationResult::Falha);
        EXPECT_TRUE(autoridade.acoes.empty());
        EXPECT_NE(t.host.memoRespostas.find(c.mensagem), std::string::npos) << t.host.memoRespostas;
        if (c.comCaminho) {
            EXPECT_NE(t.host.memoRespostas.find(pedido), std::string::npos) << t.host.memoRespostas;
        }
        bool arquivoDeErro = false;
        for (const auto &entrada : fs::directory_iterator(t.naoEnviados()))
            if (entrada.path().filename().string().starts_with("ErroNota")) {
                arquivoDeErro = true;
                EXPECT_EQ(win1252ToUtf8(Ler(entrada.path())), t.host.memoRespostas + "\r\n");
            }
        EXPECT_TRUE(arquivoDeErro);
    }
}

} // namespace
} // namespace orvo
