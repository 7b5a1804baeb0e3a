// A request INI far larger than any host writes: read and written in time
// linear in its size and memory a small multiple of it; a file larger than
// the cap is refused before it is read.

#include "platform/exceptions.h"
#include "platform/types/profile_file.h"
#include "platform/util/files.h"

#include "support/heap_peak.h"
#include "support/time_budget.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace orvo {
namespace {

namespace fs = std::filesystem;
using testing::CpuDe;
using testing::PicoDeMemoria;
using testing::PrazoLinear;

// The most the document may hold at once, as a multiple of the file: its
// bytes, where each line lies and the tables of names, and while saving the
// new bytes beside them.
constexpr std::size_t kMultiploDeMemoria = 6;

constexpr int kSecoes = 100000;

std::string NomeSecao(int i) {
    return "Item" + std::to_string(i);
}

// `n` small sections, each with two keys, and a comment now and then.
std::string SecoesPequenas(int n) {
    std::string texto;
    for (int i = 1; i <= n; ++i) {
        texto += "[" + NomeSecao(i) + "]\r\ncProd=" + std::to_string(i) + "\r\nqCom=1\r\n";
        if (i % 100 == 0)
            texto += "; fim do bloco\r\n\r\n";
    }
    return texto;
}

class ProfileFileGrande : public ::testing::Test {
protected:
    void SetUp() override {
        pasta_ = fs::temp_directory_path() /
                 ("orvo-ini-grande-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(pasta_);
    }
    void TearDown() override { fs::remove_all(pasta_); }

    fs::path pasta_;
};

// The peak of heap `f` holds, checked against kMultiploDeMemoria times
// `tamanho` where allocations can be followed, and its thread CPU time
// against `orcamento` (optimised build).
template <typename F>
void NoOrcamento(std::size_t tamanho, std::chrono::milliseconds orcamento, F &&f) {
    std::optional<std::size_t> pico;
    EXPECT_LT(CpuDe([&] { pico = PicoDeMemoria(f); }), PrazoLinear(orcamento));
    if (pico) {
        EXPECT_LT(*pico, kMultiploDeMemoria * tamanho) << *pico << ": arquivo de " << tamanho;
    }
}

TEST_F(ProfileFileGrande, CemMilSecoesLidasEGravadasEmTempoLinear) {
    const std::string texto = SecoesPequenas(kSecoes);
    const fs::path caminho = pasta_ / "pedido.ini";
    writeFileAtomic(caminho, texto);

    std::optional<ProfileFile> ini;
    NoOrcamento(texto.size(), std::chrono::milliseconds(1000), [&] { ini.emplace(caminho); });
    ASSERT_TRUE(ini.has_value());
    EXPECT_EQ(ini->Sections().size(), static_cast<std::size_t>(kSecoes));
    EXPECT_EQ(ini->ReadString(NomeSecao(kSecoes), "CPROD", ""), std::to_string(kSecoes));
    EXPECT_EQ(ini->Keys(NomeSecao(kSecoes / 2)), (std::vector<std::string>{"cProd", "qCom"}));

    // A save of a thousand keys: values replaced, keys added to sections
    // of the file and to new ones, written once.
    std::vector<ProfileFile::Entry> escritas;
    int ultima = 0;
    for (int i = 1; i <= kSecoes; i += kSecoes / 250) {
        escritas.push_back({NomeSecao(i), "qCom", "2"});
        escritas.push_back({NomeSecao(i), "vProd", std::to_string(i) + ".00"});
        escritas.push_back({"Novo" + std::to_string(i), "cStat", "100"});
        escritas.push_back({NomeSecao(i), "VPROD", std::to_string(i) + ".50"});
        ultima = i;
    }
    NoOrcamento(texto.size(), std::chrono::milliseconds(1000),
                [&] { ini->WriteStrings(escritas); });

    const std::string gravado = readFile(caminho);
    EXPECT_EQ(gravado, ini->Bytes());
    EXPECT_NE(gravado.find("[" + NomeSecao(ultima) + "]\r\ncProd=" + std::to_string(ultima) +
                           "\r\nqCom=2\r\nvProd=" + std::to_string(ultima) + ".50\r\n["),
              std::string::npos);
    EXPECT_TRUE(gravado.ends_with("[Novo" + std::to_string(ultima) + "]\r\ncStat=100\r\n"));
    const ProfileFile relido(caminho);
    EXPECT_EQ(relido.ReadString(NomeSecao(1), "vprod", ""), "1.50");
    EXPECT_EQ(relido.ReadString(NomeSecao(2), "vprod", "-"), "-");
    EXPECT_EQ(relido.ReadString("novo1", "cstat", ""), "100");
    EXPECT_EQ(relido.Sections().size(), static_cast<std::size_t>(kSecoes + 250));
}

// A host's largest request, 990 items with every key filled (a hundred and
// fifty keys with long values each, more than the layout has), is read; a
// file beyond the cap is refused from its size, before it is read: the
// refusal holds almost nothing of it.
TEST_F(ProfileFileGrande, LimiteCabeOMaiorPedidoERecusaOAlemSemLer) {
    std::string pedido = "[ide]\r\nnNF=1\r\n";
    for (int item = 1; item <= 990; ++item) {
        pedido += "[det nItem=" + std::to_string(item) + "]\r\n";
        for (int campo = 1; campo <= 150; ++campo)
            pedido += "campo" + std::to_string(campo) + "=" + std::string(40, 'x') + "\r\n";
        pedido += "infAdProd=" + std::string(500, 'y') + "\r\n";
    }
    const fs::path maior = pasta_ / "maior.ini";
    writeFileAtomic(maior, pedido);
    EXPECT_EQ(ProfileFile(maior).ReadString("det nItem=990", "campo150", ""), std::string(40, 'x'));

    const fs::path caminho = pasta_ / "grande.ini";
    std::ofstream(caminho) << "[ide]\r\nnNF=1\r\n";
    fs::resize_file(caminho, 17u * 1024 * 1024); // sparse: no disk used
    std::string mensagem;
    const std::optional<std::size_t> pico = PicoDeMemoria([&] {
        try {
            const ProfileFile lido(caminho);
        } catch (const Exception &e) {
            mensagem = e.what();
        }
    });
    EXPECT_NE(mensagem.find("excede o tamanho máximo de 16 MiB"), std::string::npos) << mensagem;
    EXPECT_NE(mensagem.find(caminho.string()), std::string::npos) << mensagem;
    if (pico) {
        EXPECT_LT(*pico, 64u * 1024);
    }
}

} // namespace
} // namespace orvo
