// What a host writes into a request is read as meant or refused: orvo-nfe
// run as a host runs it, against the authority simulator, with numbers
// written the way a Brazilian clerk might write them.

#include "app/e2e/programa_instalado_support.h"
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

constexpr const char *kSerie = "009F2B3C4D5E6F7081";

class ValoresDoPedido : public ::testing::Test {
protected:
    ValoresDoPedido() {
        static std::atomic<int> contador{0};
        raiz = fs::temp_directory_path() /
               ("orvo-valores-" + std::to_string(::getpid()) + "-" + std::to_string(contador++));
        fs::remove_all(raiz);
        fs::create_directories(raiz / "dados");
        fs::create_directories(raiz / "xdg");
        fs::create_directories(raiz / "pedidos");
        testing::instalarPrograma(raiz / "instalacao");
    }
    ~ValoresDoPedido() override { fs::remove_all(raiz); }

    testing::PastasDoPrograma pastas() const {
        return {raiz / "instalacao", raiz / "dados", raiz / "xdg"};
    }
    fs::path naoEnviados() const { return raiz / "dados" / "NFE" / "Não Enviados"; }

    // The taxpayer certificate in the user's store and the data folder
    // pointed at the simulator.
    void prepararPrograma() const {
        const auto &cert = testing::testTaxpayerCertificate();
        const auto r = testing::rodarPrograma(pastas(), {"--importar-pfx", cert.pfx.string()}, {},
                                              cert.password + "\n");
        ASSERT_EQ(r.exitCode, 0) << r.err;
        writeFile(raiz / "dados" / "orvo-nfe.ini",
                  std::string("[Certificado]\nNumSerie=") + kSerie +
                      "\n\n[WebServices]\nIniServicos=" + sim.tablePath().string() +
                      "\nArquivoCA=" + testing::testRootCa().certPem.string() + "\n");
        writeFile(raiz / "dados" / "config.ini",
                  "[CONFIG]\nCNPJ=11222333000181\nESTADO=RS\nAMBIENTENFE=2\n");
    }

    testing::AuthoritySimulator sim;
    fs::path raiz;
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
    ASSERT_NO_FATAL_FAILURE(prepararPrograma());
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

        const auto r = testing::rodarPrograma(pastas(), {"-opENVIAR", "-ini" + pedido.string()});
        EXPECT_EQ(r.exitCode, 1) << c.troca << "\n" << r.err;
        // Filed as not sent, with the section and key in its error file.
        const fs::path arquivado = naoEnviados() / nome;
        ASSERT_TRUE(fs::exists(arquivado)) << c.troca << "\n" << r.err;
        const fs::path erro = naoEnviados() / ("ErroNota" + std::to_string(nNF) + "-1.txt");
        ASSERT_TRUE(fs::exists(erro)) << c.troca;
        EXPECT_NE(toUtf8FromUtf8OrWin1252(readFile(erro)).find(c.mensagem), std::string::npos)
            << toUtf8FromUtf8OrWin1252(readFile(erro));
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
