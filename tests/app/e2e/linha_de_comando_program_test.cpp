// The command line as a host meets it: orvo-nfe and orvo-danfe run where no
// display exists (a service, cron, ssh), asked for help, called with a
// request that is missing or written wrongly, and the error file read back
// in the encoding the request was written in.

#include "app/e2e/programa_instalado_support.h"
#include "platform/types/profile_file.h"
#include "platform/util/encoding.h"
#include "platform/util/file_lock.h"
#include "platform/util/files.h"
#include "support/fixtures.h"
#include "support/run_command.h"
#include "support/simulator_fixture.h"
#include "support/test_certificates.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace orvo {
namespace {

namespace fs = std::filesystem;

constexpr const char *kSerie = "009F2B3C4D5E6F7081";
// Killed by `timeout` after this many seconds: a run that waits for a screen,
// for a person or for the data folder fails instead of blocking the tests.
constexpr const char *kLimite = "60";

// What the environment adds once DISPLAY, WAYLAND_DISPLAY and
// QT_QPA_PLATFORM are unset.
struct Ambiente {
    const char *descricao;
    std::vector<std::string> pares; // NAME=value
};

const Ambiente kSemTela{"sem DISPLAY, WAYLAND_DISPLAY nem QT_QPA_PLATFORM", {}};
const Ambiente kOffscreen{"QT_QPA_PLATFORM=offscreen", {"QT_QPA_PLATFORM=offscreen"}};
// A run that asks for the data folder gives up after five seconds.
const Ambiente kEsperaCurta{"espera curta pela pasta",
                            {"QT_QPA_PLATFORM=offscreen", "ORVO_NFE_ESPERA=5"}};

class LinhaDeComando : public ::testing::Test {
protected:
    LinhaDeComando() {
        static std::atomic<int> contador{0};
        raiz = fs::temp_directory_path() /
               ("orvo-linha-" + std::to_string(::getpid()) + "-" + std::to_string(contador++));
        fs::remove_all(raiz);
        fs::create_directories(dados());
        fs::create_directories(raiz / "xdg");
        fs::create_directories(raiz / "pedidos");
        testing::instalarPrograma(instalacao());
    }
    ~LinhaDeComando() override { fs::remove_all(raiz); }

    fs::path dados() const { return raiz / "dados"; }
    fs::path instalacao() const { return raiz / "instalacao"; }
    fs::path enviados() const { return dados() / "NFE" / "Enviados"; }
    fs::path naoEnviados() const { return dados() / "NFE" / "Não Enviados"; }

    // A program of the install folder (or of the build, for orvo-danfe) with
    // no display in its environment unless `ambiente` adds one.
    testing::CommandResult rodar(const fs::path &programa,
                                 const std::vector<std::string> &argumentos,
                                 const Ambiente &ambiente = kSemTela,
                                 const std::string &entrada = "") const {
        std::vector<std::string> argv = {"env",
                                         "-u",
                                         "DISPLAY",
                                         "-u",
                                         "WAYLAND_DISPLAY",
                                         "-u",
                                         "QT_QPA_PLATFORM",
                                         "ORVO_NFE_DIR=" + dados().string(),
                                         "XDG_DATA_HOME=" + (raiz / "xdg").string()};
        argv.insert(argv.end(), ambiente.pares.begin(), ambiente.pares.end());
        argv.insert(argv.end(), {"timeout", kLimite, programa.string()});
        argv.insert(argv.end(), argumentos.begin(), argumentos.end());
        return testing::runCommand(argv, entrada);
    }
    testing::CommandResult orvoNFe(const std::vector<std::string> &argumentos,
                                   const Ambiente &ambiente = kSemTela,
                                   const std::string &entrada = "") const {
        return rodar(instalacao() / "orvo-nfe", argumentos, ambiente, entrada);
    }

    void importarCertificado() const {
        const auto &cert = testing::testTaxpayerCertificate();
        const auto r =
            orvoNFe({"--importar-pfx", cert.pfx.string()}, kSemTela, cert.password + "\n");
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }

    void configurar(const std::string &numeroSerie, const std::string &tabela) const {
        writeFile(dados() / "orvo-nfe.ini",
                  "[Certificado]\nNumSerie=" + numeroSerie + "\n\n[WebServices]\nIniServicos=" +
                      tabela + "\nArquivoCA=" + testing::testRootCa().certPem.string() + "\n");
        writeFile(dados() / "config.ini", "[CONFIG]\nCNPJ=11222333000181\nESTADO=RS\n"
                                          "AMBIENTENFE=2\n");
    }

    // The sample request (UTF-8) with this number and these bytes in place
    // of its text, as `nome` in the requests folder.
    std::string pedido(const std::string &nome, const std::string &nNF = "101",
                       const std::string &trocar = "", const std::string &por = "") const {
        std::string texto = testing::readFixture("engine/nfe_rs.ini");
        texto.replace(texto.find("nNF=101"), 7, "nNF=" + nNF);
        if (!trocar.empty())
            texto.replace(texto.find(trocar), trocar.size(), por);
        const fs::path arquivo = raiz / "pedidos" / nome;
        writeFile(arquivo, texto);
        return arquivo.string();
    }

    fs::path raiz;
};

class LinhaDeComandoNoSimulador : public LinhaDeComando {
protected:
    void prepararEmissao() const {
        ASSERT_NO_FATAL_FAILURE(importarCertificado());
        configurar(kSerie, sim.tablePath().string());
    }

    testing::AuthoritySimulator sim;
};

// No display at all: the program runs the operation on Qt's offscreen
// platform by itself, and what its log says reaches standard error.
TEST_F(LinhaDeComandoNoSimulador, SemTelaEmiteENoticiaOArquivoAnteriorAfastado) {
    ASSERT_NO_FATAL_FAILURE(prepararEmissao());
    auto r = orvoNFe({"-opENVIAR", "-ini" + pedido("nota.ini", "101")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ProfileFile(enviados() / "nota.ini").ReadString("ide", "nNF", ""), "101");
    EXPECT_EQ(r.err.find("could not connect to display"), std::string::npos) << r.err;

    // A second request of the same name moves the first one aside when it
    // is filed; the host learns where from standard error.
    r = orvoNFe({"-opENVIAR", "-ini" + pedido("nota.ini", "102")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ProfileFile(enviados() / "nota.ini").ReadString("ide", "nNF", ""), "102");
    const std::string linha = "Arquivo anterior " + (enviados() / "nota.ini").string() +
                              " mantido como " + (enviados() / "nota_").string();
    EXPECT_NE(r.err.find(linha), std::string::npos) << r.err;
}

TEST_F(LinhaDeComando, AjudaESemOperacaoTerminamLogo) {
    const struct {
        const char *descricao;
        std::vector<std::string> argumentos;
        int codigo;
        bool usoNaSaidaPadrao;
    } casos[] = {
        {"--help", {"--help"}, 0, true},
        {"-h", {"-h"}, 0, true},
        {"--help depois de -op", {"-opENVIAR", "--help"}, 0, true},
        {"sem argumentos", {}, 2, false},
        {"-ini sem -op", {"-ini" + pedido("nota.ini")}, 2, false},
    };
    for (const Ambiente &ambiente : {kSemTela, kOffscreen}) {
        for (const auto &c : casos) {
            SCOPED_TRACE(std::string(ambiente.descricao) + ", " + c.descricao);
            const auto r = orvoNFe(c.argumentos, ambiente);
            EXPECT_EQ(r.exitCode, c.codigo) << r.err;
            const std::string &uso = c.usoNaSaidaPadrao ? r.out : r.err;
            for (const char *parte :
                 {"Uso: orvo-nfe", "-opENVIAR", "-opCANCELAR", "-opCCE", "-opIMPORTAR", "-ini<",
                  "-fm<", "--importar-pfx", "sem espaço"})
                EXPECT_NE(uso.find(parte), std::string::npos) << parte << "\n" << uso;
        }
    }
    // Nothing was started in the data folder.
    EXPECT_FALSE(fs::exists(dados() / "NFE"));
}

// What cannot run is refused at once, even while another run holds the data
// folder; the request is left as it was.
TEST_F(LinhaDeComando, PedidoAusenteOuMalEscritoRecusadoSemEsperarAPasta) {
    configurar(kSerie, "");
    const std::string nota = pedido("nota.ini");
    const std::string antes = readFile(nota);
    const std::string ausente = (raiz / "pedidos" / "nao-existe.ini").string();
    const struct {
        const char *descricao;
        std::vector<std::string> argumentos;
        std::string mensagem;
    } casos[] = {
        {"pedido inexistente",
         {"-opENVIAR", "-ini" + ausente},
         "Arquivo do pedido não encontrado: " + ausente},
        {"cancelamento de pedido inexistente",
         {"-opCANCELAR", "-ini" + ausente},
         "Arquivo do pedido não encontrado: " + ausente},
        {"-ini e o caminho separados",
         {"-opENVIAR", "-ini", nota},
         "Arquivo do pedido não informado: o caminho vem colado a -ini, sem espaço "
         "(-ini/caminho/pedido.ini)."},
        {"sem -ini",
         {"-opCCE"},
         "Arquivo do pedido não informado: use -ini<arquivo> (-ini/caminho/pedido.ini)."},
        {"operação desconhecida",
         {"-opEnviar", "-ini" + nota},
         "Operação desconhecida: \"Enviar\" (use -opENVIAR, -opCANCELAR, -opCCE ou "
         "-opIMPORTAR)."},
    };
    const std::optional<FileLock> outraExecucao = FileLock::TryAcquire(dados() / "orvo-nfe.lock");
    ASSERT_TRUE(outraExecucao);
    for (const auto &c : casos) {
        SCOPED_TRACE(c.descricao);
        const auto r = orvoNFe(c.argumentos, kEsperaCurta);
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_NE(r.err.find(c.mensagem + "\n"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("Aguardando"), std::string::npos) << r.err;
    }
    EXPECT_EQ(readFile(nota), antes);
    EXPECT_FALSE(fs::exists(naoEnviados() / "ErroNota.txt"));
}

TEST_F(LinhaDeComando, SerieForaDoRepositorioDizOndeSeConfiguraEComoImportar) {
    configurar("0BADC0FFEE", "");
    const auto r = orvoNFe({"-opENVIAR", "-ini" + pedido("nota.ini")}, kOffscreen);
    EXPECT_EQ(r.exitCode, 2) << r.err;
    const std::vector<std::string> partes = {"0BADC0FFEE", "[Certificado] NumSerie",
                                             (dados() / "orvo-nfe.ini").string(),
                                             "orvo-nfe --importar-pfx"};
    for (const std::string &parte : partes)
        EXPECT_NE(r.err.find(parte), std::string::npos) << parte << "\n" << r.err;
}

// The error file answers in the request's own encoding.
TEST_F(LinhaDeComandoNoSimulador, ArquivoDeErroNaCodificacaoDoPedido) {
    ASSERT_NO_FATAL_FAILURE(prepararEmissao());
    const std::string bom = "\xEF\xBB\xBF";
    const struct {
        const char *descricao;
        // The request's bytes from the UTF-8 sample.
        std::string (*codificar)(const std::string &);
        // The error file: its byte-order mark and whether the rest is UTF-8
        // (else Windows-1252).
        std::string marca;
        bool utf8;
    } casos[] = {
        {"UTF-8", [](const std::string &t) { return t; }, "", true},
        {"UTF-8 com BOM", [](const std::string &t) { return "\xEF\xBB\xBF" + t; }, bom, true},
        {"Windows-1252", [](const std::string &t) { return utf8ToWin1252(t); }, "", false},
    };
    int numero = 500;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.descricao);
        const std::string nNF = std::to_string(++numero);
        const std::string arquivo = pedido("errada.ini", nNF, "dEmi=2024-03-15", "dEmi=amanhã");
        writeFile(arquivo, c.codificar(readFile(arquivo)));
        const auto r = orvoNFe({"-opENVIAR", "-ini" + arquivo}, kOffscreen);
        EXPECT_EQ(r.exitCode, 1) << r.err;
        const fs::path erro = naoEnviados() / ("ErroNota" + nNF + "-1.txt");
        ASSERT_TRUE(fs::exists(erro)) << r.err;
        const std::string bytes = readFile(erro);
        ASSERT_EQ(bytes.substr(0, 3) == bom, !c.marca.empty()) << bytes;
        const std::string corpo = bytes.substr(c.marca.size());
        // "ã" is one byte in Windows-1252, which is never valid UTF-8.
        EXPECT_EQ(isValidUtf8(corpo), c.utf8) << corpo;
        const std::string texto = c.utf8 ? corpo : win1252ToUtf8(corpo);
        EXPECT_NE(texto.find("[ide] dEmi: 'amanhã' não é uma data válida\r\n"), std::string::npos)
            << texto;
    }
}

TEST_F(LinhaDeComando, VisualizadorMostraAAjuda) {
    const fs::path danfe = programFolder() / "orvo-danfe";
    for (const Ambiente &ambiente : {kSemTela, kOffscreen}) {
        for (const char *pedido : {"--help", "-h"}) {
            SCOPED_TRACE(std::string(ambiente.descricao) + ", " + pedido);
            const auto r = rodar(danfe, {pedido}, ambiente);
            EXPECT_EQ(r.exitCode, 0) << r.err;
            EXPECT_NE(r.out.find("Uso: orvo-danfe <pedido arquivado>"), std::string::npos) << r.out;
            EXPECT_NE(r.out.find("--forma"), std::string::npos) << r.out;
            EXPECT_EQ(r.err.find("Arquivo não encontrado"), std::string::npos) << r.err;
        }
    }
}

} // namespace
} // namespace orvo
