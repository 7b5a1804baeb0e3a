// Where the program's files are: the install folder is the executable's, the
// data folder comes from ORVO_NFE_DIR, the install folder when writable, or
// the user's data folder. One run at a time takes the data folder, and a
// folder that cannot be written is named.

#include "app/engine/engine_test_support.h"

#include "platform/exceptions.h"
#include "platform/types/datetime.h"
#include "platform/util/encoding.h"
#include "platform/util/files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <unistd.h>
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
    EXPECT_EQ(pastas.ArquivoDeTrava(), fs::path("/srv/dados/orvo-nfe.lock"));
}

// Every run names its lot, and so the lot's files, after the moment and its
// own process: two runs at one second differ, and the number stays within
// the layout's fifteen digits.
TEST(LoteDaExecucao, MomentoEProcesso) {
    const FixedClock relogio(EncodeDateTime(2026, 12, 31, 23, 59, 58));
    EXPECT_EQ(LoteDaExecucao(relogio, 12345), 261231235958345);
    EXPECT_EQ(LoteDaExecucao(relogio, 7), 261231235958007);
    EXPECT_NE(LoteDaExecucao(relogio, 4001), LoteDaExecucao(relogio, 4002));
    EXPECT_EQ(LoteDaExecucao(relogio), LoteDaExecucao(relogio, static_cast<int>(::getpid())));
    EXPECT_LE(
        std::to_string(LoteDaExecucao(FixedClock(EncodeDateTime(2099, 12, 31, 23, 59, 59)), 999999))
            .size(),
        15u);
}

// The folder's wait and the viewer's limit, each from its variable or its
// default; a run queued behind another outwaits that one's viewer.
TEST(EsperaPelaPastaDeDados, SegundosDaVariavelOuOPadrao) {
    const struct {
        std::optional<std::string> valor;
        long espera;
        long limite;
    } casos[] = {
        {std::nullopt, 300, 120}, {"5", 5, 5},      {"0", 0, 120},     {"", 300, 120},
        {"abc", 300, 120},        {"-3", 300, 120}, {"121", 121, 120}, {"120", 120, 120},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.valor.value_or("-"));
        const auto ambiente = [&c](const char *nome) -> std::optional<std::string> {
            return std::string(nome) == "ORVO_NFE_ESPERA" ||
                           std::string(nome) == "ORVO_NFE_LIMITE_VISUALIZADOR"
                       ? c.valor
                       : std::nullopt;
        };
        EXPECT_EQ(EsperaPelaPastaDeDados(ambiente).count(), c.espera);
        EXPECT_EQ(LimiteDoVisualizador(ambiente).count(), c.limite);
    }
    EXPECT_GT(EsperaPelaPastaDeDados([](const char *) { return std::nullopt; }),
              LimiteDoVisualizador([](const char *) { return std::nullopt; }) +
                  kDuracaoDeUmaEmissao + 2 * kGracaParaTerminar);
}

TEST(TravarPastaDeDados, PreparaAsPastasEUmaExecucaoPorVez) {
    teste_motor::Pasta raiz("orvo-trava-dados");
    const ProgramFolders pastas{raiz.caminho() / "inst", raiz.caminho() / "dados"};
    std::vector<std::string> avisos;
    const auto anotar = [&avisos](const std::string &a) { avisos.push_back(a); };

    FileLock primeira = TravarPastaDeDados(pastas, std::chrono::milliseconds(0), anotar);
    EXPECT_TRUE(primeira.Held());
    EXPECT_TRUE(fs::is_directory(pastas.dados / "NFE" / "Temp"));
    EXPECT_TRUE(avisos.empty());
    writeFile(pastas.dados / "NFE" / "Temp" / "em-andamento.xml", "x");

    try {
        TravarPastaDeDados(pastas, std::chrono::milliseconds(200), anotar);
        ADD_FAILURE() << "a segunda execução não esperou";
    } catch (const EOrvoException &e) {
        const std::string mensagem = e.what();
        EXPECT_NE(mensagem.find("A pasta de dados " + pastas.dados.string() +
                                " continua em uso por outra execução do orvo-nfe (processo " +
                                std::to_string(::getpid()) + ")"),
                  std::string::npos)
            << mensagem;
        EXPECT_NE(mensagem.find("nada foi feito"), std::string::npos) << mensagem;
    }
    ASSERT_EQ(avisos.size(), 1u);
    EXPECT_EQ(avisos[0].rfind("Aguardando outra execução do orvo-nfe (processo ", 0), 0u)
        << avisos[0];
    EXPECT_TRUE(fs::exists(pastas.dados / "NFE" / "Temp" / "em-andamento.xml"));

    primeira.Release();
    EXPECT_TRUE(TravarPastaDeDados(pastas, std::chrono::milliseconds(0)).Held());
    // Nothing of the checks is left behind.
    for (const fs::path &pasta :
         {pastas.dados, pastas.dados / "NFE", pastas.dados / "NFE" / "Temp"})
        for (const auto &entrada : fs::directory_iterator(pasta))
            EXPECT_NE(entrada.path().filename().string().rfind(".gravacao", 0), 0u)
                << entrada.path();
}

// A run that waits spends each pause through the caller's pause (the window
// keeps answering there): it gets the folder as soon as the holder lets go,
// and stops at once, with nothing done, when the pause says so; a limit far
// away is never reached.
TEST(TravarPastaDeDados, EsperaPelaPausaQuePodeSoltarOuInterromper) {
    teste_motor::Pasta raiz("orvo-trava-pausa");
    const ProgramFolders pastas{raiz.caminho() / "inst", raiz.caminho() / "dados"};
    const struct {
        const char *nome;
        int pausaQueSolta;      // the pause during which the holder lets go; 0: never
        int pausaQueInterrompe; // the pause that answers false; 0: none
    } casos[] = {
        {"o dono solta", 3, 0},
        {"a pessoa desiste", 0, 2},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        std::optional<FileLock> dono = TravarPastaDeDados(pastas, std::chrono::milliseconds(0));
        ASSERT_TRUE(dono && dono->Held());
        writeFile(pastas.dados / "NFE" / "Temp" / "do-dono.xml", "x");
        std::vector<std::string> avisos;
        std::vector<std::chrono::milliseconds> pausas;
        const auto pausa = [&](std::chrono::milliseconds intervalo) {
            pausas.push_back(intervalo);
            const int n = static_cast<int>(pausas.size());
            if (n == c.pausaQueSolta)
                dono.reset();
            return n != c.pausaQueInterrompe;
        };
        try {
            FileLock trava = TravarPastaDeDados(
                pastas, std::chrono::hours(1), [&](const std::string &a) { avisos.push_back(a); },
                pausa);
            EXPECT_TRUE(trava.Held());
            EXPECT_EQ(c.pausaQueInterrompe, 0) << "a espera não parou";
            EXPECT_EQ(static_cast<int>(pausas.size()), c.pausaQueSolta);
        } catch (const EEsperaInterrompida &e) {
            EXPECT_NE(c.pausaQueInterrompe, 0) << e.what();
            EXPECT_EQ(static_cast<int>(pausas.size()), c.pausaQueInterrompe);
            EXPECT_EQ(std::string(e.what()),
                      "A espera pela pasta de dados " + pastas.dados.string() +
                          ", em uso por outra execução do orvo-nfe (processo " +
                          std::to_string(::getpid()) + "), foi interrompida; nada foi feito.");
            EXPECT_EQ(FileLock::Holder(pastas.ArquivoDeTrava()), std::to_string(::getpid()));
        }
        EXPECT_EQ(avisos.size(), 1u);
        for (const auto intervalo : pausas) {
            EXPECT_GT(intervalo.count(), 0);
            EXPECT_LE(intervalo.count(), 100);
        }
        EXPECT_TRUE(fs::exists(pastas.dados / "NFE" / "Temp" / "do-dono.xml"));
    }
}

TEST(TravarPastaDeDados, PastaQueNaoPodeSerGravadaENomeada) {
    teste_motor::Pasta raiz("orvo-sem-gravacao");
    // A plain file where a folder must be stops even a run as root.
    fs::create_directories(raiz.caminho() / "d3" / "NFE");
    fs::create_directories(raiz.caminho() / "d2");
    writeFile(raiz.caminho() / "arquivo", "x");
    writeFile(raiz.caminho() / "d2" / "NFE", "x");
    writeFile(raiz.caminho() / "d3" / "NFE" / "Temp", "x");
    const struct {
        fs::path dados;
        fs::path nomeada;
    } casos[] = {
        {raiz.caminho() / "arquivo" / "dados", raiz.caminho() / "arquivo" / "dados"},
        {raiz.caminho() / "d2", raiz.caminho() / "d2" / "NFE"},
        {raiz.caminho() / "d3", raiz.caminho() / "d3" / "NFE" / "Temp"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.dados.string());
        try {
            TravarPastaDeDados({raiz.caminho(), c.dados}, std::chrono::milliseconds(0));
            ADD_FAILURE() << "sem exceção";
        } catch (const EPastaSemGravacao &e) {
            EXPECT_EQ(std::string(e.what()).rfind("Não é possível gravar na pasta de dados " +
                                                      c.nomeada.string() + " (",
                                                  0),
                      0u)
                << e.what();
        }
    }
}

TEST(GravarErroDeInicio, EmNaoEnviadosOuAoLadoDoPedido) {
    teste_motor::Pasta raiz("orvo-erro-inicio");
    const fs::path pedidos = raiz.caminho() / "pedidos";
    fs::create_directories(pedidos);
    writeFile(pedidos / "nota.ini", "[ide]\r\n");
    const std::string pedido = (pedidos / "nota.ini").string();
    FixedClock relogio(EncodeDateTime(2024, 3, 15, 15, 42, 17));

    // A data folder that works: "Não Enviados".
    const ProgramFolders boas{raiz.caminho(), raiz.caminho() / "dados"};
    const fs::path naoEnviados = boas.dados / "NFE" / "Não Enviados" / "ErroNota.txt";
    EXPECT_EQ(GravarErroDeInicio(boas, pedido, "Falha: pasta", relogio), naoEnviados.string());
    EXPECT_EQ(teste_motor::Ler(naoEnviados), "Falha: pasta\r\n");

    // One that does not: beside the request, an earlier error file kept.
    writeFile(raiz.caminho() / "arquivo", "x");
    const ProgramFolders ruins{raiz.caminho(), raiz.caminho() / "arquivo" / "dados"};
    writeFile(pedidos / "ErroNota.txt", "anterior");
    EXPECT_EQ(GravarErroDeInicio(ruins, pedido, "Não é possível gravar", relogio),
              (pedidos / "ErroNota.txt").string());
    EXPECT_EQ(teste_motor::Ler(pedidos / "ErroNota.txt"),
              utf8ToWin1252("Não é possível gravar\r\n"));
    EXPECT_EQ(teste_motor::Ler(pedidos / "ErroNota_20240315-154217.txt"), "anterior");
    // Without a request there is nowhere else to go.
    EXPECT_EQ(GravarErroDeInicio(ruins, "", "x", relogio), "");
}

// The error file answers in the encoding the request was written in; a
// request that cannot be read gives no hint and Windows-1252 stays.
TEST(GravarErroDeInicio, NaCodificacaoDoPedido) {
    teste_motor::Pasta raiz("orvo-erro-inicio-codificacao");
    const ProgramFolders pastas{raiz.caminho(), raiz.caminho() / "dados"};
    const std::string utf8 = "[emit]\r\nxNome=Café\r\n";
    const std::string mensagem = "Não é possível gravar";
    const std::string marca = "\xEF\xBB\xBF";
    const struct {
        const char *descricao;
        std::optional<std::string> pedido;
        std::string esperado;
    } casos[] = {
        {"UTF-8", utf8, mensagem + "\r\n"},
        {"UTF-8 com marca", marca + utf8, marca + mensagem + "\r\n"},
        {"UTF-16 com marca", std::string("\xFF\xFE[\0a\0]\0\r\0\n\0", 12),
         marca + mensagem + "\r\n"},
        {"Windows-1252", utf8ToWin1252(utf8), utf8ToWin1252(mensagem + "\r\n")},
        {"só ASCII", std::string("[ide]\r\nnNF=1\r\n"), utf8ToWin1252(mensagem + "\r\n")},
        {"pedido ausente", std::nullopt, utf8ToWin1252(mensagem + "\r\n")},
    };
    for (const auto &c : casos) {
        const fs::path pedido = raiz.caminho() / "nota.ini";
        fs::remove(pedido);
        if (c.pedido)
            writeFile(pedido, *c.pedido);
        const fs::path erro = pastas.dados / "NFE" / "Não Enviados" / "ErroNota.txt";
        fs::remove(erro);
        EXPECT_EQ(GravarErroDeInicio(pastas, pedido.string(), mensagem), erro.string())
            << c.descricao;
        EXPECT_EQ(teste_motor::Ler(erro), c.esperado) << c.descricao;
    }
}

} // namespace
} // namespace orvo
