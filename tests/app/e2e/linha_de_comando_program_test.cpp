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

// The refusal of an emission form the layout does not have.
std::string recusaFm(const std::string &valor) {
    return "Forma de emissão inválida em -fm: '" + valor +
           "' (use -fm seguido de 1 normal, 2 contingência, 3 SCAN, 4 DPEC, 5 FSDA, 6 SVC-AN, "
           "7 SVC-RS, 9 contingência off-line da NFC-e).";
}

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

    // Invoices the authority holds.
    int notasNaAutoridade() const {
        const std::string estado = sim.state();
        int n = 0;
        for (auto pos = estado.find("\"number\":"); pos != std::string::npos;
             pos = estado.find("\"number\":", pos + 1))
            ++n;
        return n;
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

// An emission form the layout does not have is refused before anything is
// signed: the invoice would otherwise go out as a normal one.
TEST_F(LinhaDeComandoNoSimulador, FormaDeEmissaoForaDoLeiauteNadaEnvia) {
    ASSERT_NO_FATAL_FAILURE(prepararEmissao());
    for (const std::string forma : {"0", "8", "12"}) {
        SCOPED_TRACE("-fm" + forma);
        const std::string nota = pedido("nota.ini", "130");
        const std::string antes = readFile(nota);
        const auto r = orvoNFe({"-opENVIAR", "-ini" + nota, "-fm" + forma});
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_NE(r.err.find(recusaFm(forma) + "\n"), std::string::npos) << r.err;
        EXPECT_EQ(readFile(nota), antes);
    }
    EXPECT_EQ(notasNaAutoridade(), 0) << sim.state();
    EXPECT_FALSE(fs::exists(enviados()));
    EXPECT_FALSE(fs::exists(naoEnviados()));
}

// config.ini's environment is 1 or 2 (2 when absent); anything else stops the
// program before any operation, naming the file and the key, and nothing
// reaches the authority: never production by default.
TEST_F(LinhaDeComandoNoSimulador, AmbienteDoConfigIniForaDeUmOuDoisParaTudo) {
    ASSERT_NO_FATAL_FAILURE(prepararEmissao());
    const fs::path configIni = dados() / "config.ini";
    for (const char *ambiente : {"3", "x"}) {
        SCOPED_TRACE(std::string("AMBIENTENFE=") + ambiente);
        writeFile(configIni, std::string("[CONFIG]\nCNPJ=11222333000181\nESTADO=RS\nAMBIENTENFE=") +
                                 ambiente + "\n");
        const std::string nota = pedido("nota.ini", "140");
        const auto r = orvoNFe({"-opENVIAR", "-ini" + nota});
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_NE(r.err.find(configIni.string() + " [CONFIG] AMBIENTENFE: '" + ambiente + "'"),
                  std::string::npos)
            << r.err;
    }
    EXPECT_EQ(notasNaAutoridade(), 0) << sim.state();
    EXPECT_FALSE(fs::exists(enviados()));
}

// A display that does not answer (a service or ssh session that inherited a
// closed desktop's DISPLAY or WAYLAND_DISPLAY) never aborts a command-line
// run: it goes on as without a display and says why in Portuguese. A window
// that cannot open ends with 2 and names the display.
TEST_F(LinhaDeComandoNoSimulador, TelaQueNaoRespondeNaoDerrubaOPrograma) {
    ASSERT_NO_FATAL_FAILURE(prepararEmissao());
    ASSERT_FALSE(fs::exists("/tmp/.X11-unix/X7913"));
    const std::string wayland = (raiz / "sem-wayland").string();
    const struct {
        Ambiente ambiente;
        std::string tela;
    } casos[] = {
        {{"DISPLAY=:7913", {"DISPLAY=:7913"}}, "DISPLAY=:7913"},
        {{"WAYLAND_DISPLAY sem servidor", {"WAYLAND_DISPLAY=" + wayland}},
         "WAYLAND_DISPLAY=" + wayland},
        {{"QT_QPA_PLATFORM=xcb e DISPLAY=:7913", {"QT_QPA_PLATFORM=xcb", "DISPLAY=:7913"}},
         "DISPLAY=:7913"},
    };
    int numero = 150;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.ambiente.descricao);
        const std::string nNF = std::to_string(++numero);
        auto r = orvoNFe({"-opENVIAR", "-ini" + pedido("nota" + nNF + ".ini", nNF)}, c.ambiente);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(ProfileFile(enviados() / ("nota" + nNF + ".ini")).ReadString("ide", "nNF", ""),
                  nNF);
        EXPECT_NE(r.err.find("Aviso: a tela " + c.tela +
                             " não responde; o programa segue sem "
                             "tela.\n"),
                  std::string::npos)
            << r.err;
        for (const char *qt : {"Reinstalling", "could not connect", "Could not load"})
            EXPECT_EQ(r.err.find(qt), std::string::npos) << r.err;

        r = orvoNFe({}, c.ambiente);
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_NE(
            r.err.find("Não foi possível abrir a janela: a tela " + c.tela + " não responde."),
            std::string::npos)
            << r.err;
    }
    EXPECT_EQ(notasNaAutoridade(), 3) << sim.state();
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
                  "-fm<", "--importar-pfx", "sem espaço", "Situação indefinida"})
                EXPECT_NE(uso.find(parte), std::string::npos) << parte << "\n" << uso;
            // 1 also ends a run whose outcome is still open.
            EXPECT_EQ(uso.find("nada foi aceito"), std::string::npos) << uso;
        }
    }
    // Nothing was started in the data folder.
    EXPECT_FALSE(fs::exists(dados() / "NFE"));
}

// What cannot run is refused at once, even while another run holds the data
// folder (a run that waited would give up after five seconds, and say so);
// the request is left as it was.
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
        {"forma de emissão 0", {"-opENVIAR", "-ini" + nota, "-fm0"}, recusaFm("0")},
        {"forma de emissão 12", {"-fm12", "-opENVIAR", "-ini" + nota}, recusaFm("12")},
        {"forma de emissão que não é número", {"-opCCE", "-ini" + nota, "-fmabc"}, recusaFm("abc")},
        {"importação sem tela",
         {"-opIMPORTAR"},
         "A operação IMPORTAR precisa que uma pessoa escolha o arquivo XML; sem tela nada foi "
         "feito."},
        {"inutilização sem tela",
         {"-opINUTILIZA"},
         "A inutilização de numeração é feita somente pela janela \"Inutilizar\"; -opINUTILIZA "
         "não executa nada."},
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
            // The exit codes a host tells apart, as README's table gives them.
            for (const char *codigo :
                 {"Códigos de saída:", "\n  0  impresso", "\n  1  nada impresso",
                  "\n  4  impresso, mas a assinatura", "DOCUMENTO COM ASSINATURA INVÁLIDA"})
                EXPECT_NE(r.out.find(codigo), std::string::npos) << codigo << "\n" << r.out;
            EXPECT_EQ(r.err.find("Arquivo não encontrado"), std::string::npos) << r.err;
        }
    }
}

} // namespace
} // namespace orvo
