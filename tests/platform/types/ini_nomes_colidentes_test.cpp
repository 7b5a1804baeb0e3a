// Section and key names chosen by the file to fill one run of slots of the
// name tables: read, looked up and written back by both INI readers in
// thread CPU time per line close to that of as many ordinary names, at two
// sizes. The names are built against the fixed hashes the tables once used
// (where the writer of a file could aim them); a table that a file can steer
// again falls back into the quadratic time these tests catch.

#include "platform/types/ini_file.h"
#include "platform/types/profile_file.h"
#include "platform/util/files.h"

#include "support/time_budget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace orvo {
namespace {

namespace fs = std::filesystem;
using std::chrono::nanoseconds;
using testing::CpuDe;

// How much slower than ordinary names the chosen ones may be, per line.
constexpr int kRazaoMaxima = 3;

// ---- The fixed hashes, and where they put a name ---------------------------

// The request INI's tables: FNV-1a over the folded name, the section number
// + 1 mixed in for keys, in a table of a power of two slots at least twice
// the names (eight at least).
std::size_t PosicaoProfileFile(std::string_view nome, std::uint64_t semente, std::size_t nomes) {
    std::uint64_t h = 14695981039346656037ull ^ (semente * 0x9E3779B97F4A7C15ull);
    for (char c : nome) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    h ^= h >> 29;
    std::size_t vagas = 8;
    while (vagas < 2 * nomes)
        vagas *= 2;
    return static_cast<std::size_t>(h & (vagas - 1));
}

// The settings INI's tables: 32-bit FNV-1a over the folded name, spread by
// a fixed mix. Sections: a power of two slots at least twice the sections
// (sixteen at least); keys of a section: a table of 32 slots doubled while
// more than three quarters are in use.
std::uint32_t MisturaIniFile(std::string_view nome) {
    std::uint32_t h = 2166136261u;
    for (char c : nome)
        h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    h ^= h >> 16;
    h *= 0x85ebca6bu;
    h ^= h >> 13;
    h *= 0xc2b2ae35u;
    h ^= h >> 16;
    return h;
}
std::size_t PosicaoSecaoIniFile(std::string_view nome, std::size_t secoes) {
    std::size_t vagas = 16;
    while (vagas < 2 * secoes)
        vagas *= 2;
    return MisturaIniFile(nome) & (vagas - 1);
}
std::size_t PosicaoChaveIniFile(std::string_view nome, std::size_t chaves) {
    std::size_t vagas = 32;
    while (4 * chaves > 3 * vagas)
        vagas *= 2;
    return MisturaIniFile(nome) & (vagas - 1);
}

// Names of one length ("n" and seven digits, already folded): the first `n`
// of them, or the first `n` that `posicao` puts in the first sixteenth of
// the slots. A position inside that window is inside it in every smaller
// table too, so a table that grows keeps them in one run all along.
using Posicao = std::function<std::size_t(std::string_view)>;
std::vector<std::string> Nomes(std::size_t n, const Posicao &posicao = {}) {
    std::vector<std::string> nomes;
    const std::size_t janela = std::max<std::size_t>(1, n / 16);
    for (std::size_t i = 0; nomes.size() < n; ++i) {
        std::string nome = std::to_string(i);
        nome = "n" + std::string(7 - nome.size(), '0') + nome;
        if (!posicao || posicao(nome) < janela)
            nomes.push_back(std::move(nome));
    }
    return nomes;
}

// The least thread CPU time of three runs of `f`, each after `preparar`
// (not counted). With a `limite`, a run within it ends the measure, and so
// does one ten times over it: that is no machine busy elsewhere.
nanoseconds MenorCpu(const std::function<void()> &preparar, const std::function<void()> &f,
                     std::optional<nanoseconds> limite = std::nullopt) {
    nanoseconds menor = nanoseconds::max();
    for (int vez = 0; vez < 3; ++vez) {
        preparar();
        menor = std::min(menor, CpuDe(f));
        if (limite && (menor < *limite || menor > 10 * *limite))
            break;
    }
    return menor;
}

// One shape of document: its text for a list of names.
struct Forma {
    const char *nome;
    std::function<std::string(const std::vector<std::string> &)> texto;
};

class NomesColidentes : public ::testing::Test {
protected:
    void SetUp() override {
        pasta_ = fs::temp_directory_path() /
                 ("orvo-ini-colidentes-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(pasta_);
    }
    void TearDown() override { fs::remove_all(pasta_); }

    // Runs `lerEGravar` over the file of the shape's text for ordinary
    // names and for the chosen ones, both `n` long: the chosen ones within
    // kRazaoMaxima times the CPU time of the ordinary ones. Each run starts
    // from the file as written and must find every name.
    void Compara(
        const Forma &forma, std::size_t n, const Posicao &posicao,
        const std::function<int(const fs::path &, const std::vector<std::string> &)> &lerEGravar) {
        const fs::path caminho = pasta_ / "arquivo.ini";
        auto medir = [&](const std::vector<std::string> &nomes, std::optional<nanoseconds> limite) {
            const std::string texto = forma.texto(nomes);
            int erros = 0;
            const nanoseconds tempo =
                MenorCpu([&] { writeFileAtomic(caminho, texto); },
                         [&] { erros += lerEGravar(caminho, nomes); }, limite);
            EXPECT_EQ(erros, 0) << forma.nome << ", " << n << " nomes";
            return tempo;
        };
        const nanoseconds comuns = medir(Nomes(n), std::nullopt);
        const nanoseconds escolhidos = medir(Nomes(n, posicao), kRazaoMaxima * comuns);
        EXPECT_LT(escolhidos, kRazaoMaxima * comuns)
            << forma.nome << ", " << n << " nomes: "
            << std::chrono::duration_cast<std::chrono::milliseconds>(escolhidos).count()
            << " ms contra "
            << std::chrono::duration_cast<std::chrono::milliseconds>(comuns).count()
            << " ms de nomes comuns";
    }

    fs::path pasta_;
};

// ---- The request INI (ProfileFile) -----------------------------------------

// Reads the file, looks every name up and writes a key of each name back in
// one save; then the file read again holds the new values.
int LerEGravarProfileFile(const fs::path &caminho, const std::vector<std::string> &nomes,
                          bool secoes) {
    int erros = 0;
    ProfileFile ini(caminho);
    std::vector<ProfileFile::Entry> escritas;
    escritas.reserve(nomes.size());
    for (const std::string &nome : nomes) {
        const std::string secao = secoes ? nome : "itens";
        const std::string chave = secoes ? "v" : nome;
        erros += ini.ReadString(secao, chave, "") != "1";
        escritas.push_back({secao, chave, "2"});
    }
    ini.WriteStrings(escritas);
    const ProfileFile relido = ProfileFile::FromBytes(ini.Bytes());
    erros += relido.ReadString(escritas.back().section, escritas.back().key, "") != "2";
    erros += relido.ReadString(escritas.front().section, escritas.front().key, "") != "2";
    return erros;
}

TEST_F(NomesColidentes, SecoesDoPedidoLidasEGravadasEmTempoLinear) {
    const Forma forma{"seções do pedido", [](const std::vector<std::string> &nomes) {
                          std::string t;
                          for (const std::string &nome : nomes)
                              t += "[" + nome + "]\r\nv=1\r\n";
                          return t;
                      }};
    for (const std::size_t n : {512u, 2048u})
        Compara(
            forma, n, [n](std::string_view nome) { return PosicaoProfileFile(nome, 0, n); },
            [](const fs::path &caminho, const std::vector<std::string> &nomes) {
                return LerEGravarProfileFile(caminho, nomes, true);
            });
}

TEST_F(NomesColidentes, ChavesDoPedidoLidasEGravadasEmTempoLinear) {
    const Forma forma{"chaves do pedido", [](const std::vector<std::string> &nomes) {
                          std::string t = "[itens]\r\n";
                          for (const std::string &nome : nomes)
                              t += nome + "=1\r\n";
                          return t;
                      }};
    // The first section's keys were hashed with 1 mixed in.
    for (const std::size_t n : {512u, 2048u})
        Compara(
            forma, n, [n](std::string_view nome) { return PosicaoProfileFile(nome, 1, n); },
            [](const fs::path &caminho, const std::vector<std::string> &nomes) {
                return LerEGravarProfileFile(caminho, nomes, false);
            });
}

// ---- The settings INI (IniFile) --------------------------------------------

// Loads the file, looks every name up, writes a key of each name and saves;
// then the file read again holds the new values.
int LerEGravarIniFile(const fs::path &caminho, const std::vector<std::string> &nomes, bool secoes) {
    int erros = 0;
    IniFile ini;
    ini.LoadFromFile(caminho);
    for (const std::string &nome : nomes) {
        const std::string_view secao = secoes ? std::string_view(nome) : "itens";
        const std::string_view chave = secoes ? "v" : std::string_view(nome);
        erros += ini.ReadString(secao, chave, "") != "1";
        ini.WriteString(secao, chave, "2");
    }
    ini.SaveToFile(caminho);
    IniFile relido;
    relido.LoadFromFile(caminho);
    const std::string_view ultimo = nomes.back();
    erros += (secoes ? relido.ReadString(ultimo, "v", "")
                     : relido.ReadString("itens", ultimo, "")) != "2";
    return erros;
}

TEST_F(NomesColidentes, SecoesDasConfiguracoesLidasEGravadasEmTempoLinear) {
    const Forma forma{"seções das configurações", [](const std::vector<std::string> &nomes) {
                          std::string t;
                          for (const std::string &nome : nomes)
                              t += "[" + nome + "]\nv=1\n";
                          return t;
                      }};
    for (const std::size_t n : {2048u, 8192u})
        Compara(
            forma, n, [n](std::string_view nome) { return PosicaoSecaoIniFile(nome, n); },
            [](const fs::path &caminho, const std::vector<std::string> &nomes) {
                return LerEGravarIniFile(caminho, nomes, true);
            });
}

TEST_F(NomesColidentes, ChavesDasConfiguracoesLidasEGravadasEmTempoLinear) {
    const Forma forma{"chaves das configurações", [](const std::vector<std::string> &nomes) {
                          std::string t = "[itens]\n";
                          for (const std::string &nome : nomes)
                              t += nome + "=1\n";
                          return t;
                      }};
    for (const std::size_t n : {2048u, 8192u})
        Compara(
            forma, n, [n](std::string_view nome) { return PosicaoChaveIniFile(nome, n); },
            [](const fs::path &caminho, const std::vector<std::string> &nomes) {
                return LerEGravarIniFile(caminho, nomes, false);
            });
}

// A key repeated after many lines without "=": each repeat is told apart
// from the first without walking the lines before it, as many distinct
// keys after the same lines are.
TEST_F(NomesColidentes, ChaveRepetidaAposLinhasSemIgualEmTempoLinear) {
    for (const std::size_t n : {2048u, 8192u}) {
        auto texto = [n](bool repetida) {
            std::string t = "[itens]\n";
            for (std::size_t i = 0; i < n; ++i)
                t += "linha " + std::to_string(i) + "\n";
            for (std::size_t i = 0; i < n; ++i)
                t += (repetida ? std::string("k") : "k" + std::to_string(i)) + "=1\n";
            return t;
        };
        const fs::path caminho = pasta_ / "repetida.ini";
        auto medir = [&](bool repetida, std::optional<nanoseconds> limite) {
            const std::string t = texto(repetida);
            int erros = 0;
            const nanoseconds tempo =
                MenorCpu([&] { writeFileAtomic(caminho, t); },
                         [&] {
                             IniFile ini;
                             ini.LoadFromFile(caminho);
                             erros += ini.ReadString("itens", repetida ? "K" : "K0", "") != "1";
                             ini.WriteString("itens", "k", "2");
                             ini.SaveToFile(caminho);
                         },
                         limite);
            EXPECT_EQ(erros, 0);
            return tempo;
        };
        const nanoseconds comuns = medir(false, std::nullopt);
        const nanoseconds repetidas = medir(true, kRazaoMaxima * comuns);
        EXPECT_LT(repetidas, kRazaoMaxima * comuns)
            << n << " repetições: "
            << std::chrono::duration_cast<std::chrono::milliseconds>(repetidas).count()
            << " ms contra "
            << std::chrono::duration_cast<std::chrono::milliseconds>(comuns).count()
            << " ms de chaves distintas";
        // The repeats stay in the section as lines of their own; the first is read.
        IniFile lido;
        lido.LoadFromFile(caminho);
        const std::vector<std::string> valores = lido.ReadSectionValues("itens");
        EXPECT_EQ(valores.size(), 2 * n);
        EXPECT_EQ(lido.ReadString("itens", "k", ""), "2");
        EXPECT_EQ(valores.back(), "k=1");
    }
}

} // namespace
} // namespace orvo
