// Where the program's files are: the install folder is the executable's, the
// data folder comes from ORVO_NFE_DIR, the install folder when writable, or
// the user's data folder.

#include "app/engine/engine_test_support.h"

#include "platform/exceptions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace orvo {
namespace {

namespace fs = std::filesystem;

struct CasoDePastas {
    std::string nome;
    bool instalacaoGravavel;
    std::map<std::string, std::string> ambiente;
    std::string dadosEsperados; // "<inst>" stands for the install folder
};

TEST(ResolverPastas, DadosPelaOrdemDasRegras) {
    teste_motor::Pasta gravavel("orvo-pastas");
    // A folder that cannot be written to, whoever runs the test.
    const fs::path somenteLeitura = gravavel.caminho() / "nao-existe";
    const std::vector<CasoDePastas> casos = {
        {"variável manda", true, {{"ORVO_NFE_DIR", "/srv/orvo"}}, "/srv/orvo"},
        {"variável vazia não conta", true, {{"ORVO_NFE_DIR", ""}}, "<inst>"},
        {"instalação gravável", true, {{"XDG_DATA_HOME", "/x"}}, "<inst>"},
        {"XDG", false, {{"XDG_DATA_HOME", "/home/ana/.dados"}}, "/home/ana/.dados/orvo-nfe"},
        {"HOME sem XDG", false, {{"HOME", "/home/ana"}}, "/home/ana/.local/share/orvo-nfe"},
    };
    for (const CasoDePastas &caso : casos) {
        SCOPED_TRACE(caso.nome);
        const fs::path inst = caso.instalacaoGravavel ? gravavel.caminho() : somenteLeitura;
        const auto ambiente = [&caso](const char *nome) -> std::optional<std::string> {
            const auto it = caso.ambiente.find(nome);
            if (it == caso.ambiente.end())
                return std::nullopt;
            return it->second;
        };
        const ProgramFolders pastas = ResolverPastas(inst, ambiente);
        EXPECT_EQ(pastas.instalacao, inst);
        EXPECT_EQ(pastas.dados.string(),
                  caso.dadosEsperados == "<inst>" ? inst.string() : caso.dadosEsperados);
    }
    EXPECT_THROW(ResolverPastas(somenteLeitura,
                                [](const char *) -> std::optional<std::string> { return {}; }),
                 EOrvoException);
}

TEST(ProgramFolders, PastasDerivadas) {
    ProgramFolders pastas{"/opt/orvo", "/srv/dados"};
    EXPECT_EQ(pastas.PastaTrabalho(), "/srv/dados/NFE/Temp/");
    EXPECT_EQ(pastas.PastaEnviados(), fs::path("/srv/dados/NFE/Enviados"));
    EXPECT_EQ(pastas.Visualizador(), fs::path("/opt/orvo/orvo-danfe"));
}

} // namespace
} // namespace orvo
