// What a host writes into a request is read as meant or refused: orvo-nfe
// run as a host runs it, against the authority simulator, with numbers
// written the way a Brazilian clerk might write them.

#include "app/e2e/programa_do_host.h"
#include "platform/types/profile_file.h"
#include "platform/util/encoding.h"
#include "platform/util/files.h"
#include "support/fixtures.h"
#include "support/simulator_fixture.h"
#include "support/test_certificates.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace orvo {
namespace {

namespace fs = std::filesystem;

class ValoresDoPedido : public testing::ProgramaDoHost {
protected:
    ValoresDoPedido() : ProgramaDoHost("orvo-valores") {}
};

// The sample sale of one item with `linha` replaced by `troca` (an empty
// `linha` appends `troca` to the item, the last section) and its own number.
std::string pedidoCom(const std::string &linha, const std::string &troca, int nNF) {
    std::string texto = testing::readFixture("engine/nfe_rs.ini");
    texto.replace(texto.find("nNF=101\n"), 8, "nNF=" + std::to_string(nNF) + "\n");
    if (linha.empty()) {
        texto += troca;
    } else {
        // The item's line is the last one of its name.
        const auto onde = texto.rfind("\n" + linha + "\n");
        EXPECT_NE(onde, std::string::npos) << linha;
        texto.replace(onde + 1, linha.size(), troca);
    }
    return texto;
}

TEST_F(ValoresDoPedido, NumeroMalEscritoRecusaOPedidoAntesDeAssinar) {
    ASSERT_NO_FATAL_FAILURE(preparar());
    const std::string ponto = "' não é um número válido (o separador decimal é o ponto)";
    const struct {
        std::string linha; // the line of the sample sale that changes
        std::string troca;
        std::string mensagem;
    } casos[] = {
        {"vUnCom=29.90", "vUnCom=29,90", "[det nItem=1] vUnCom: '29,90" + ponto},
        {"vNF=29.90", "vNF=70,00", "[ICMSTot] vNF: '70,00" + ponto},
        {"vTotTrib=5.00", "vTotTrib=12,00", "[det nItem=1] vTotTrib: '12,00" + ponto},
        {"qCom=1", "qCom=1,5", "[det nItem=1] qCom: '1,5" + ponto},
        {"", "\n[vol]\nqVol=abc\nesp=CAIXA\n", "[vol] qVol: 'abc' não é um número válido"},
        {"", "ndi=2401234567\ndDI=2024-03-01\ndDesemb=2024-03-02\nnAdicao=abc\n",
         "[det nItem=1] nAdicao: 'abc' não é um número válido"},
    };
    int nNF = 500;
    for (const auto &c : casos) {
        ++nNF;
        const std::string nome = "pedido" + std::to_string(nNF) + ".ini";
        const fs::path pedido = raiz / "pedidos" / nome;
        writeFile(pedido, pedidoCom(c.linha, c.troca, nNF));

        const auto r = rodar({"-opENVIAR", "-ini" + pedido.string()});
        EXPECT_EQ(r.exitCode, 1) << c.troca << "\n" << r.err;
        // Filed as not sent, with the section and key in its error file.
        const fs::path arquivado = naoEnviados() / nome;
        ASSERT_TRUE(fs::exists(arquivado)) << c.troca << "\n" << r.err;
        const fs::path erro = naoEnviados() / ("ErroNota" + std::to_string(nNF) + "-1.txt");
        ASSERT_TRUE(fs::exists(erro)) << c.troca;
        EXPECT_NE(testing::textoDoArquivoDeErro(erro).find(c.mensagem), std::string::npos)
            << testing::textoDoArquivoDeErro(erro);
        // No invoice was built: no key written back, no XML filed.
        EXPECT_EQ(ProfileFile(arquivado).ReadString("ChaveAcesso", "id", ""), "") << c.troca;
        for (const auto &entrada : fs::directory_iterator(naoEnviados()))
            EXPECT_FALSE(entrada.path().string().ends_with("-nfe.xml")) << entrada.path();
    }
    // Nothing reached the authority.
    std::string estado = sim.state();
    std::erase_if(estado, [](char c) { return c == ' ' || c == '\n'; });
    EXPECT_NE(estado.find("\"invoices\":{}"), std::string::npos) << estado;
    EXPECT_NE(estado.find("\"prot\":0,"), std::string::npos) << estado;
}

} // namespace
} // namespace orvo
