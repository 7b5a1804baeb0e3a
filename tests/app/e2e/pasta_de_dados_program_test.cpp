// Runs of orvo-nfe that share one data folder, as a host system that starts
// several at once (or a careless user) does: the second waits for the first,
// neither loses a file, and the same request name filed twice keeps both.

#include "app/e2e/programa_instalado_support.h"
#include "platform/types/profile_file.h"
#include "platform/util/file_lock.h"
#include "platform/util/files.h"
#include "support/fixtures.h"
#include "support/run_command.h"
#include "support/simulator_fixture.h"
#include "support/test_certificates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace orvo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char *kSerie = "009F2B3C4D5E6F7081";

class PastaDeDadosCompartilhada : public ::testing::Test {
protected:
    PastaDeDadosCompartilhada() {
        static std::atomic<int> contador{0};
        raiz = fs::temp_directory_path() / ("orvo-compartilhada-" + std::to_string(::getpid()) +
                                            "-" + std::to_string(contador++));
        fs::remove_all(raiz);
        fs::create_directories(dados());
        fs::create_directories(raiz / "xdg");
        testing::instalarPrograma(instalacao());
    }
    ~PastaDeDadosCompartilhada() override { fs::remove_all(raiz); }

    fs::path dados() const { return raiz / "dados"; }
    fs::path instalacao() const { return raiz / "instalacao"; }
    fs::path enviados() const { return dados() / "NFE" / "Enviados"; }

    testing::CommandResult rodar(const std::vector<std::string> &argumentos,
                                 const std::vector<std::string> &ambiente = {},
                                 const std::string &entrada = "") const {
        return testing::rodarPrograma({instalacao(), dados(), raiz / "xdg"}, argumentos, ambiente,
                                      entrada);
    }

    void prepararCertificadoEConfiguracao() const {
        const auto &cert = testing::testTaxpayerCertificate();
        const auto r = rodar({"--importar-pfx", cert.pfx.string()}, {}, cert.password + "\n");
        ASSERT_EQ(r.exitCode, 0) << r.err;
        writeFile(dados() / "orvo-nfe.ini",
                  "[Certificado]\nNumSerie=" + std::string(kSerie) +
                      "\n\n[WebServices]\nIniServicos=" + sim.tablePath().string() +
                      "\nArquivoCA=" + testing::testRootCa().certPem.string() + "\n");
        writeFile(dados() / "config.ini", "[CONFIG]\nCNPJ=11222333000181\nESTADO=RS\n"
                                          "AMBIENTENFE=2\n");
    }

    // The sample request with this number, named nota.ini in a folder of its own.
    std::string pedido(const std::string &pasta, const std::string &nNF) const {
        std::string texto = testing::readFixture("engine/nfe_rs.ini");
        texto.replace(texto.find("nNF=101"), 7, "nNF=" + nNF);
        fs::create_directories(raiz / pasta);
        const fs::path arquivo = raiz / pasta / "nota.ini";
        writeFile(arquivo, texto);
        return arquivo.string();
    }

    static std::string valor(const fs::path &ini, const char *secao, const char *chave) {
        return ProfileFile(ini).ReadString(secao, chave, "");
    }

    // Every file under the data folder, with the text of the error files.
    std::string arvore() const {
        std::string texto;
        for (const auto &e : fs::recursive_directory_iterator(dados())) {
            texto += e.path().string() + "\n";
            if (e.path().filename().string().starts_with("Erro"))
                texto += readFile(e.path()) + "\n";
        }
        return texto;
    }

    static std::vector<std::string> nomes(const fs::path &pasta) {
        std::vector<std::string> lista;
        std::error_code ec;
        for (const auto &entrada : fs::directory_iterator(pasta, ec))
            lista.push_back(entrada.path().filename().string());
        std::sort(lista.begin(), lista.end());
        return lista;
    }

    testing::AuthoritySimulator sim;
    fs::path raiz;
};

// The first run is held up at the authority while its signed invoice sits in
// NFE/Temp; a second run started then must not touch that folder before the
// first has filed everything. Both requests are named nota.ini.
TEST_F(PastaDeDadosCompartilhada, SegundaExecucaoEsperaENenhumaPerdeArquivos) {
    ASSERT_NO_FATAL_FAILURE(prepararCertificadoEConfiguracao());
    sim.fault("NfeAutorizacao", "delay", 1, "before", "\"seconds\":4");
    const std::string primeiro = pedido("host-a", "101");
    const std::string segundo = pedido("host-b", "102");

    auto a = std::async(std::launch::async, [&] {
        return rodar({"-opENVIAR", "-ini" + primeiro});
    });
    // The second starts once the first holds the data folder and its signed
    // invoice lies in the working folder.
    bool emAndamento = false;
    for (int i = 0; i < 600 && !emAndamento; ++i) {
        for (const std::string &nome : nomes(dados() / "NFE" / "Temp"))
            emAndamento = emAndamento || nome.ends_with("-nfe.xml");
        if (!emAndamento)
            std::this_thread::sleep_for(50ms);
    }
    if (!emAndamento) {
        const auto ra = a.get();
        FAIL() << "a primeira execução terminou com " << ra.exitCode << ": " << ra.err << arvore();
    }
    const auto b = rodar({"-opENVIAR", "-ini" + segundo});
    const auto ra = a.get();

    EXPECT_EQ(ra.exitCode, 0) << ra.err << arvore();
    EXPECT_EQ(b.exitCode, 0) << b.err;
    EXPECT_NE(b.err.find("Aguardando outra execução do orvo-nfe"), std::string::npos) << b.err;
    EXPECT_EQ(ra.err.find("Aguardando"), std::string::npos) << ra.err;

    // Both requests filed with their own protocol; the newest keeps nota.ini.
    std::string anterior;
    for (const std::string &nome : nomes(enviados()))
        if (nome.starts_with("nota_") && nome.ends_with(".ini"))
            anterior = nome;
    ASSERT_FALSE(anterior.empty()) << ::testing::PrintToString(nomes(enviados()));
    EXPECT_EQ(valor(enviados() / "nota.ini", "ide", "nNF"), "102");
    EXPECT_EQ(valor(enviados() / anterior, "ide", "nNF"), "101");
    for (const fs::path &filed : {enviados() / "nota.ini", enviados() / anterior}) {
        EXPECT_EQ(valor(filed, "ProtocoloRecebimento", "nProt").size(), 15u) << filed;
        const std::string chave = valor(filed, "ChaveAcesso", "id");
        ASSERT_EQ(chave.size(), 44u) << filed;
        const std::string xml = readFile(enviados() / (chave + "-nfe.xml"));
        EXPECT_NE(xml.find("<nfeProc"), std::string::npos) << chave;
    }
    // Nothing recovered from under a live run, nothing failed.
    EXPECT_TRUE(nomes(dados() / "NFE" / "Recuperados").empty());
    for (const std::string &nome : nomes(dados() / "NFE" / "Não Enviados"))
        ADD_FAILURE() << "Não Enviados/" << nome << ": "
                      << readFile(dados() / "NFE" / "Não Enviados" / nome);
    EXPECT_FALSE(fs::exists(primeiro));
    EXPECT_FALSE(fs::exists(segundo));
}

// A run that cannot have the data folder within its limit does nothing: the
// working folder and the request stay as they were, and it ends with 2.
TEST_F(PastaDeDadosCompartilhada, LimiteDeEsperaEsgotadoTerminaComDois) {
    ASSERT_NO_FATAL_FAILURE(prepararCertificadoEConfiguracao());
    const std::string nota = pedido("host-a", "201");
    const std::string antes = readFile(nota);
    fs::create_directories(dados() / "NFE" / "Temp");
    const fs::path emAndamento =
        dados() / "NFE" / "Temp" / "43240311222333000181550010000002011123456789-nfe.xml";
    writeFile(emAndamento, "<NFe/>");

    std::optional<FileLock> outraExecucao = FileLock::TryAcquire(dados() / "orvo-nfe.lock");
    ASSERT_TRUE(outraExecucao);
    const auto r = rodar({"-opENVIAR", "-ini" + nota}, {"ORVO_NFE_ESPERA=1"});

    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_NE(r.err.find("Aguardando outra execução do orvo-nfe (processo " +
                         std::to_string(::getpid()) + ")"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("A pasta de dados " + dados().string() + " continua em uso"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(readFile(emAndamento), "<NFe/>");
    EXPECT_FALSE(fs::exists(dados() / "NFE" / "Recuperados"));
    EXPECT_EQ(readFile(nota), antes);
    // Nothing reached the authority.
    const std::string estado = sim.state();
    const auto contador = estado.find("\"prot\"");
    ASSERT_NE(contador, std::string::npos) << estado;
    EXPECT_EQ(estado[estado.find_first_of("0123456789", estado.find(':', contador))], '0')
        << estado;
}

// Without a screen, importing (a person picks the file) and voiding (done in
// the window) have nothing to run: they end with 2 at once, without asking for
// the data folder another run holds (a run that asked would say it waits, and
// give up after five seconds).
TEST_F(PastaDeDadosCompartilhada, OperacoesSemNadaAExecutarNaoEsperamAPasta) {
    ASSERT_NO_FATAL_FAILURE(prepararCertificadoEConfiguracao());
    std::optional<FileLock> outraExecucao = FileLock::TryAcquire(dados() / "orvo-nfe.lock");
    ASSERT_TRUE(outraExecucao);
    const std::pair<const char *, const char *> casos[] = {
        {"-opINUTILIZA", "A inutilização de numeração é feita somente pela janela \"Inutilizar\"; "
                         "-opINUTILIZA não executa nada.\n"},
        {"-opIMPORTAR", "A operação IMPORTAR precisa que uma pessoa escolha o arquivo XML; sem "
                        "tela nada foi feito.\n"},
    };
    for (const auto &[operacao, mensagem] : casos) {
        SCOPED_TRACE(operacao);
        const auto r = rodar({operacao}, {"ORVO_NFE_ESPERA=5"});
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_NE(r.err.find(mensagem), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("Aguardando"), std::string::npos) << r.err;
    }
    EXPECT_FALSE(fs::exists(dados() / "NFE")) << arvore();
}

// A data folder that cannot be written: the message names it, and the host
// finds an error file beside its request.
TEST_F(PastaDeDadosCompartilhada, PastaDeDadosSemGravacaoNomeadaComArquivoDeErro) {
    const std::string nota = pedido("host-a", "301");
    const std::string antes = readFile(nota);
    // A plain file where the data folder's parent should be stops even root.
    writeFile(raiz / "ocupado", "x");
    const fs::path semGravacao = raiz / "ocupado" / "dados";
    const auto r = rodar({"-opENVIAR", "-ini" + nota}, {"ORVO_NFE_DIR=" + semGravacao.string()});

    EXPECT_EQ(r.exitCode, 2) << r.err;
    const std::string mensagem = "Não é possível gravar na pasta de dados " + semGravacao.string();
    EXPECT_NE(r.err.find(mensagem), std::string::npos) << r.err;
    const fs::path erro = raiz / "host-a" / "ErroNota.txt";
    ASSERT_TRUE(fs::exists(erro)) << r.err;
    EXPECT_NE(readFile(erro).find(semGravacao.string()), std::string::npos);
    EXPECT_EQ(readFile(nota), antes);
}

} // namespace
} // namespace orvo
