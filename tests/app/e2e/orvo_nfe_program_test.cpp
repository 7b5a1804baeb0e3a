// The program as the host system runs it: orvo-nfe in a process of its own,
// without a screen, against the authority simulator, one operation per run,
// the outcome read from the exit code, standard error and the request file.

#include "app/e2e/programa_instalado_support.h"
#include "app/e2e/servidor_x.h"
#include "app/engine/engine_settings.h"
#include "platform/types/profile_file.h"
#include "platform/util/files.h"
#include "platform/util/scope_exit.h"
#include "support/fixtures.h"
#include "support/run_command.h"
#include "support/simulator_fixture.h"
#include "support/test_certificates.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace orvo {
namespace {

namespace fs = std::filesystem;

constexpr const char *kSerie = "009F2B3C4D5E6F7081";

// Lines of a stand-in viewer (a shell script), where @RAIZ@ stands for the
// test's folder and @PDF@ for the PDF the stand-in writes.
//
// Writes down its process group (the fifth field of its stat) in
// @RAIZ@/grupo.txt.
constexpr const char *kAnotaOGrupo =
    "read -r _ _ _ _ grupo _ < /proc/$$/stat\necho \"$grupo\" > '@RAIZ@/grupo.txt'\n";
// Writes the PDF and names it on standard output, as the viewer does.
constexpr const char *kGravaOPdf = "printf '%%PDF-1.4\\n' > '@PDF@'\necho '@PDF@'\n";

// The processes of group `grupo` that still run, as "pid (name) state": a
// zombie has ended, though nobody here may reap it.
std::vector<std::string> vivosNoGrupo(pid_t grupo) {
    std::vector<std::string> vivos;
    std::error_code ec;
    for (fs::directory_iterator it("/proc", ec), fim; !ec && it != fim; it.increment(ec)) {
        const std::string pid = it->path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream arquivo(it->path() / "stat");
        std::string stat;
        std::getline(arquivo, stat);
        const auto nome = stat.find('(');
        const auto depoisDoNome = stat.rfind(')');
        if (nome == std::string::npos || depoisDoNome == std::string::npos)
            continue;
        std::istringstream campos(stat.substr(depoisDoNome + 1));
        char estado = 0;
        long pai = 0;
        long seuGrupo = 0;
        if (!(campos >> estado >> pai >> seuGrupo) || seuGrupo != grupo || estado == 'Z' ||
            estado == 'X')
            continue;
        vivos.push_back(pid + " " + stat.substr(nome, depoisDoNome + 1 - nome) + " " + estado);
    }
    return vivos;
}

// Kills, one by one, what the test's viewer left running in its group; never
// the test's own group.
void encerrarRestos(pid_t grupo) {
    if (grupo <= 1 || grupo == ::getpgrp())
        return;
    for (const std::string &vivo : vivosNoGrupo(grupo))
        ::kill(static_cast<pid_t>(std::stol(vivo)), SIGKILL);
}

// The start of a text that may be long, for a failure's message.
std::string resumo(const std::string &texto) {
    constexpr std::size_t kMostrado = 600;
    if (texto.size() <= kMostrado)
        return texto;
    return texto.substr(0, kMostrado) + " (...; " + std::to_string(texto.size()) + " bytes)";
}

// Waits up to a minute for `pronto`, looking every few milliseconds while
// `rodando`.
bool aguardar(const std::function<bool()> &pronto, const std::function<bool()> &rodando) {
    const auto prazo = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!pronto() && rodando() && std::chrono::steady_clock::now() < prazo)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return pronto();
}

class ProgramaNoSimulador : public ::testing::Test {
protected:
    ProgramaNoSimulador() {
        static std::atomic<int> contador{0};
        raiz = fs::temp_directory_path() /
               ("orvo-programa-" + std::to_string(::getpid()) + "-" + std::to_string(contador++));
        fs::remove_all(raiz);
        fs::create_directories(dados());
        fs::create_directories(raiz / "xdg");
        fs::create_directories(raiz / "pedidos");
        instalar();
    }
    ~ProgramaNoSimulador() override { fs::remove_all(raiz); }

    fs::path dados() const { return raiz / "dados"; }
    fs::path instalacao() const { return raiz / "instalacao"; }
    fs::path registroVisualizador() const { return raiz / "visualizador.txt"; }

    // An install folder of the test's own, with a DANFE viewer that writes
    // down what it was given (and writes a PDF, as a run waits for).
    void instalar() const {
        testing::instalarPrograma(instalacao(), std::string(testing::kVisualizadorQueSoGravaUmPdf) +
                                                    "printf '%s' \"$1\" > '" +
                                                    registroVisualizador().string() + "'\n");
    }

    // A stand-in viewer: the shell script `corpo`, @RAIZ@ and @PDF@ replaced.
    void instalarSubstituto(const std::string &corpo, const fs::path &pdf = {}) const {
        std::string texto = "#!/bin/sh\n" + corpo;
        for (const auto &[marca, valor] :
             {std::pair<std::string, std::string>{"@RAIZ@", raiz.string()},
              {"@PDF@", pdf.string()}})
            for (auto pos = texto.find(marca); pos != std::string::npos;
                 pos = texto.find(marca, pos + valor.size()))
                texto.replace(pos, marca.size(), valor);
        // Never written through: the viewer may be a link to the build's own.
        fs::remove(instalacao() / "orvo-danfe");
        writeFile(instalacao() / "orvo-danfe", texto);
        fs::permissions(instalacao() / "orvo-danfe", fs::perms::owner_all);
    }

    // The process group the stand-in wrote down (kAnotaOGrupo); -1 when none.
    pid_t grupoDoVisualizador() const {
        const fs::path arquivo = raiz / "grupo.txt";
        return fs::exists(arquivo) ? static_cast<pid_t>(std::stol(readFile(arquivo))) : -1;
    }

    testing::PastasDoPrograma pastas() const { return {instalacao(), dados(), raiz / "xdg"}; }

    // The start every error file of a DANFE PDF not written has.
    static std::string inicioDoErroDoPdf(const fs::path &filed) {
        return "O DANFE em PDF da NF-e " + valor(filed, "ChaveAcesso", "id") + " (protocolo " +
               valor(filed, "ProtocoloRecebimento", "nProt") + ") não foi gerado: ";
    }

    // What the viewer was started with ("" when it was not, after a short wait).
    std::string visualizadorIniciadoCom() const {
        for (int i = 0; i < 100 && !fs::exists(registroVisualizador()); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return fs::exists(registroVisualizador()) ? readFile(registroVisualizador()) : "";
    }
    fs::path enviados() const { return dados() / "NFE" / "Enviados"; }
    fs::path naoEnviados() const { return dados() / "NFE" / "Não Enviados"; }

    // orvo-nfe with these arguments; a run that does not end within two
    // minutes is killed (exit code 124).
    testing::CommandResult rodar(const std::vector<std::string> &argumentos,
                                 const std::string &entrada = "") const {
        return testing::rodarPrograma({instalacao(), dados(), raiz / "xdg"}, argumentos, {},
                                      entrada);
    }

    // The taxpayer certificate in the user's store, through the program.
    void importarCertificado() const {
        const auto &cert = testing::testTaxpayerCertificate();
        const auto r = rodar({"--importar-pfx", cert.pfx.string()}, cert.password + "\n");
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, std::string(kSerie) + "\n");
    }

    void configurar(const std::string &numeroSerie) const {
        writeFile(dados() / "orvo-nfe.ini",
                  "[Certificado]\nNumSerie=" + numeroSerie +
                      "\n\n[WebServices]\nIniServicos=" + sim.tablePath().string() +
                      "\nArquivoCA=" + testing::testRootCa().certPem.string() + "\n");
        writeFile(dados() / "config.ini", "[CONFIG]\nCNPJ=11222333000181\nESTADO=RS\n"
                                          "AMBIENTENFE=2\n");
    }

    std::string pedido(const std::string &nome, const std::string &nNF = "101") const {
        std::string texto = testing::readFixture("engine/nfe_rs.ini");
        texto.replace(texto.find("nNF=101"), 7, "nNF=" + nNF);
        const fs::path arquivo = raiz / "pedidos" / nome;
        writeFile(arquivo, texto);
        return arquivo.string();
    }

    static std::string valor(const fs::path &ini, const char *secao, const char *chave) {
        return ProfileFile(ini).ReadString(secao, chave, "");
    }

    // How many protocols the authority has handed out, from its state.
    static int contadorProtocolos(const std::string &estado) {
        const auto chave = estado.find("\"prot\"", estado.find("\"counters\""));
        if (chave == std::string::npos)
            return -1;
        const auto digito = estado.find_first_of("0123456789", estado.find(':', chave));
        return std::stoi(estado.substr(digito));
    }

    testing::AuthoritySimulator sim;
    fs::path raiz;
};

TEST_F(ProgramaNoSimulador, EmiteECancela) {
    ASSERT_NO_FATAL_FAILURE(importarCertificado());
    configurar(kSerie);

    const std::string nota = pedido("nota.ini");
    auto r = rodar({"-opENVIAR", "-ini" + nota});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const fs::path filed = enviados() / "nota.ini";
    ASSERT_TRUE(fs::exists(filed)) << r.err;
    const std::string nProt = valor(filed, "ProtocoloRecebimento", "nProt");
    EXPECT_EQ(nProt.size(), 15u) << nProt;
    EXPECT_EQ(valor(filed, "recibo", "nRec"), nProt);
    const std::string chave = valor(filed, "ChaveAcesso", "id");
    ASSERT_EQ(chave.size(), 44u);
    EXPECT_TRUE(fs::exists(enviados() / (chave + "-nfe.xml")));
    EXPECT_EQ(visualizadorIniciadoCom(), filed.string());
    // The run's own display file of the XML view went with it.
    for (const auto &entrada : fs::directory_iterator(dados()))
        EXPECT_FALSE(entrada.path().filename().string().starts_with("temp")) << entrada.path();

    r = rodar({"-opCANCELAR", "-ini" + filed.string()});
    // The event report's preview is skipped without a screen (nothing waits
    // for anyone) and its PDF is still written.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_FALSE(fs::exists(enviados() / "ErroImpressao101-1.txt"));
    int pdfs = 0;
    for (const auto &entrada : fs::directory_iterator(enviados()))
        pdfs += entrada.path().extension() == ".pdf" ? 1 : 0;
    EXPECT_EQ(pdfs, 1);
    EXPECT_EQ(valor(filed, "protocoloCancelamento", "nProt").size(), 15u) << r.err;
    EXPECT_TRUE(fs::exists(enviados() / (chave + "-can.xml")));
}

TEST_F(ProgramaNoSimulador, CartaDeCorrecaoAceita) {
    ASSERT_NO_FATAL_FAILURE(importarCertificado());
    configurar(kSerie);
    const std::string nota = pedido("nota.ini", "202");
    ASSERT_EQ(rodar({"-opENVIAR", "-ini" + nota}).exitCode, 0);
    const std::string chave = valor(enviados() / "nota.ini", "ChaveAcesso", "id");
    const fs::path cce = raiz / "pedidos" / "cce.ini";
    writeFile(cce, "[cce]\ncceChave=" + chave +
                       "\ncceUF=43\ncceCNPJ=11222333000181\ncceAmb=2\ncceSeqEvento=1\n"
                       "cceCorrecao=Correcao do endereco de entrega da mercadoria\n"
                       "cceNumNF=202\n");
    const auto r = rodar({"-opCCE", "-ini" + cce.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(valor(enviados() / "cce.ini", "protocoloCCE", "nProt").size(), 15u) << r.err;
}

TEST_F(ProgramaNoSimulador, SemVisualizadorTerminaComTres) {
    ASSERT_NO_FATAL_FAILURE(importarCertificado());
    configurar(kSerie);
    fs::remove(instalacao() / "orvo-danfe");
    const std::string nota = pedido("nota.ini", "404");
    const auto r = rodar({"-opENVIAR", "-ini" + nota});
    // Authorised and filed; only the DANFE could not be shown.
    EXPECT_EQ(r.exitCode, 3) << r.err;
    EXPECT_NE(r.err.find("Não foi encontrado o arquivo: " + (instalacao() / "orvo-danfe").string()),
              std::string::npos)
        << r.err;
    const fs::path filed = enviados() / "nota.ini";
    EXPECT_EQ(valor(filed, "ProtocoloRecebimento", "nProt").size(), 15u);
    ASSERT_EQ(valor(filed, "ChaveAcesso", "id").size(), 44u);
    // Told beside the filed request too, naming the invoice and the file.
    const fs::path erroImpressao = enviados() / "ErroImpressao404-1.txt";
    ASSERT_TRUE(fs::exists(erroImpressao)) << r.err;
    const std::string texto = testing::textoDoArquivoDeErro(erroImpressao);
    EXPECT_TRUE(texto.starts_with(inicioDoErroDoPdf(filed) + "não foi encontrado o arquivo " +
                                  (instalacao() / "orvo-danfe").string() + "."))
        << texto;
}

// Without a screen the real viewer writes the DANFE as a PDF, and the run
// waits for it: the PDF is there when the run returns, and one that could
// not be written is a print that failed (3), told beside the filed request.
TEST_F(ProgramaNoSimulador, DanfeEmPdfEsperadoEAFalhaContada) {
    ASSERT_NO_FATAL_FAILURE(importarCertificado());
    testing::instalarVisualizadorDaCompilacao(instalacao());
    const struct {
        const char *descricao;
        bool pdfPedido;
        bool pastaDoPdfEhArquivo;
    } casos[] = {
        {"PDF pedido", true, false},
        {"PDF pedido, pasta do PDF é um arquivo", true, true},
        {"sem tela, pasta do PDF é um arquivo", false, true},
    };
    int numero = 501;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.descricao);
        configurar(kSerie);
        if (c.pdfPedido) {
            const std::string ini = readFile(dados() / "orvo-nfe.ini");
            writeFile(dados() / "orvo-nfe.ini", ini + "\n[Impressao]\nImprimirEmPDF=1\n");
        }
        fs::remove_all(dados() / "pdf");
        if (c.pastaDoPdfEhArquivo)
            writeFile(dados() / "pdf", "não é uma pasta\n");
        const std::string nNF = std::to_string(numero++);
        const std::string nota = pedido("danfe-" + nNF + ".ini", nNF);

        const auto r = rodar({"-opENVIAR", "-ini" + nota});

        // Authorised and filed as always.
        const fs::path filed = enviados() / ("danfe-" + nNF + ".ini");
        ASSERT_TRUE(fs::exists(filed)) << r.err;
        const std::string nProt = valor(filed, "ProtocoloRecebimento", "nProt");
        EXPECT_EQ(nProt.size(), 15u) << r.err;
        const std::string chave = valor(filed, "ChaveAcesso", "id");
        ASSERT_EQ(chave.size(), 44u);
        EXPECT_TRUE(fs::exists(enviados() / (chave + "-nfe.xml")));
        EXPECT_FALSE(fs::exists(naoEnviados() / ("danfe-" + nNF + ".ini")));
        const fs::path erroImpressao = enviados() / ("ErroImpressao" + nNF + "-1.txt");
        if (!c.pastaDoPdfEhArquivo) {
            EXPECT_EQ(r.exitCode, 0) << r.err;
            EXPECT_TRUE(fs::is_regular_file(dados() / "pdf" / (chave + "-nfe.pdf")));
            EXPECT_FALSE(fs::exists(erroImpressao));
            continue;
        }
        EXPECT_EQ(r.exitCode, 3) << r.err;
        ASSERT_TRUE(fs::exists(erroImpressao)) << r.err;
        const std::string texto = testing::textoDoArquivoDeErro(erroImpressao);
        EXPECT_TRUE(texto.starts_with("O DANFE em PDF da NF-e " + chave + " (protocolo " + nProt +
                                      ") não foi gerado: "))
            << texto;
        // The viewer's own message follows, naming the folder it could not use.
        EXPECT_NE(texto.find((dados() / "pdf").string()), std::string::npos) << texto;
        EXPECT_NE(r.err.find("Falha na impressão: O DANFE em PDF"), std::string::npos) << r.err;
    }
    // Each invoice was sent once.
    EXPECT_EQ(contadorProtocolos(sim.state()), 3) << sim.state();
}

// The run waits for the viewer writing the PDF from its start to its end:
// whatever the run's parent left it with, the viewer's end is seen; it gets
// nothing of the run but its standard streams; nothing it started outlives
// it; only a PDF it wrote is a print that succeeded; and what it says of a
// failure is told in a bounded, readable form.
TEST_F(ProgramaNoSimulador, VisualizadorEsperadoDoInicioAoFim) {
    ASSERT_NO_FATAL_FAILURE(importarCertificado());
    configurar(kSerie);
    // 2 MiB of every byte value, over and over, for a viewer to say.
    std::string bytes(2 * 1024 * 1024, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i & 0xFF);
    writeFile(raiz / "bytes.bin", bytes);
    std::string imprimiveis;
    for (char c = '!'; c <= '~'; ++c)
        imprimiveis += c;

    // Nothing of the viewer's group runs once the run has returned.
    const auto grupoEncerrado = [this](const fs::path &) {
        const pid_t grupo = grupoDoVisualizador();
        ASSERT_GT(grupo, 1);
        const auto limpar = scopeExit([grupo] { encerrarRestos(grupo); });
        ASSERT_NE(grupo, ::getpgrp()) << "o visualizador não teve um grupo próprio";
        EXPECT_EQ(vivosNoGrupo(grupo), std::vector<std::string>{});
    };
    // Standard input, output and error, and only the directory ls reads
    // besides them.
    const auto soOsTresDescritores = [this](const fs::path &) {
        const std::string lista = readFile(raiz / "descritores.txt");
        std::set<int> padrao;
        std::string outros;
        std::istringstream linhas(lista);
        for (std::string linha; std::getline(linhas, linha);) {
            const auto seta = linha.find(" -> ");
            if (!linha.starts_with('l') || seta == std::string::npos)
                continue;
            const auto numero = linha.rfind(' ', seta - 1) + 1;
            const int fd = std::stoi(linha.substr(numero, seta - numero));
            if (fd <= 2)
                padrao.insert(fd);
            else if (!linha.substr(seta + 4).starts_with("/proc/"))
                outros += linha + "\n";
        }
        EXPECT_EQ(padrao, (std::set<int>{0, 1, 2})) << lista;
        EXPECT_EQ(outros, "") << lista;
    };
    // A few KiB, no control character but the line breaks.
    const auto erroLegivel = [](const fs::path &erroImpressao) {
        if (!fs::exists(erroImpressao))
            return;
        EXPECT_LT(fs::file_size(erroImpressao), 8u * 1024);
        const std::string texto = testing::textoDoArquivoDeErro(erroImpressao);
        int controles = 0;
        std::string primeiros;
        for (std::size_t i = 0; i < texto.size(); ++i) {
            const auto byte = static_cast<unsigned char>(texto[i]);
            const bool c1 = byte == 0xC2 && i + 1 < texto.size() &&
                            static_cast<unsigned char>(texto[i + 1]) < 0xA0;
            if ((byte < 0x20 && byte != '\r' && byte != '\n') || byte == 0x7F || c1) {
                if (++controles <= 10)
                    primeiros += std::to_string(byte) + " em " + std::to_string(i) + "; ";
            }
        }
        EXPECT_EQ(controles, 0) << primeiros;
    };

    const struct {
        const char *descricao;
        std::string visualizador;
        bool sigchldIgnorado;
        int codigo;         // of the run
        std::string motivo; // in the error file, after its start (@PDF@ replaced)
        std::function<void(const fs::path &erroImpressao)> conferir;
    } casos[] = {
        {"SIGCHLD ignorado pelo pai do programa", std::string(kGravaOPdf) + "exit 0\n", true, 0, "",
         nullptr},
        // Its own code read, and told.
        {"SIGCHLD ignorado, o visualizador falha com o seu código",
         "echo 'sem papel na bandeja' >&2\nexit 6\n", true, 3,
         "o visualizador terminou de forma inesperada (código 6)", nullptr},
        {"termina com 0 sem gravar o PDF que nomeia", "echo '@PDF@'\nexit 0\n", false, 3, "@PDF@",
         nullptr},
        {"termina com 0 sem nomear um PDF", "exit 0\n", false, 3,
         "o visualizador não disse onde gravou o PDF", nullptr},
        {"deixa um processo no seu grupo, com a saída dele",
         std::string(kAnotaOGrupo) + "sleep 60 &\n" + kGravaOPdf + "exit 0\n", false, 0, "",
         grupoEncerrado},
        {"anota os descritores que recebeu",
         "ls -ln /proc/self/fd > '@RAIZ@/descritores.txt'\n" + std::string(kGravaOPdf) + "exit 0\n",
         false, 0, "", soOsTresDescritores},
        {"escreve 2 MiB de todos os bytes no erro padrão", "cat '@RAIZ@/bytes.bin' >&2\nexit 1\n",
         false, 3, imprimiveis, erroLegivel},
        // The run holds the data folder until its viewer is done.
        {"acha a pasta de dados ainda presa",
         testing::linhasQueExigemAPastaPresa(
             ProgramFolders{instalacao(), dados()}.ArquivoDeTrava()) +
             kGravaOPdf + "exit 0\n",
         false, 0, "", nullptr},
        // A line of "=" of its own is no report of a checking build: what
        // follows it is told.
        {"separa a sua mensagem com uma linha de \"=\"",
         "printf '%s\\n' 'Falha ao gerar' '========================' 'sem papel na bandeja' "
         ">&2\nexit 1\n",
         false, 3, "sem papel na bandeja", nullptr},
    };
    int numero = 701;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.descricao);
        const std::string nNF = std::to_string(numero++);
        const fs::path pdf = raiz / ("substituto-" + nNF + ".pdf");
        instalarSubstituto(c.visualizador, pdf);
        fs::remove(raiz / "grupo.txt");
        const std::string nota = pedido("visualizador-" + nNF + ".ini", nNF);
        testing::ComoRodar como;
        como.sigchldIgnorado = c.sigchldIgnorado;

        const auto r = testing::rodarProgramaComo(pastas(), {"-opENVIAR", "-ini" + nota}, como);

        // Authorised and filed whatever the viewer did.
        const fs::path filed = enviados() / ("visualizador-" + nNF + ".ini");
        ASSERT_TRUE(fs::exists(filed)) << resumo(r.err);
        EXPECT_EQ(valor(filed, "ProtocoloRecebimento", "nProt").size(), 15u) << resumo(r.err);
        ASSERT_EQ(valor(filed, "ChaveAcesso", "id").size(), 44u);
        const fs::path erroImpressao = enviados() / ("ErroImpressao" + nNF + "-1.txt");
        const std::string texto =
            fs::exists(erroImpressao) ? testing::textoDoArquivoDeErro(erroImpressao) : "";
        EXPECT_EQ(r.exitCode, c.codigo) << resumo(r.err);
        if (c.codigo == 0) {
            EXPECT_FALSE(fs::exists(erroImpressao)) << resumo(texto);
        } else {
            EXPECT_TRUE(fs::exists(erroImpressao)) << resumo(r.err);
            EXPECT_TRUE(texto.starts_with(inicioDoErroDoPdf(filed))) << resumo(texto);
            std::string motivo = c.motivo;
            if (motivo == "@PDF@")
                motivo = pdf.string();
            EXPECT_NE(texto.find(motivo, inicioDoErroDoPdf(filed).size()), std::string::npos)
                << resumo(texto);
        }
        if (c.conferir)
            c.conferir(erroImpressao);
    }
}

// Asked to end while its viewer writes the PDF, the run takes the viewer's
// whole group with it (what ignores the request is killed after a grace) and
// then ends as it was asked to; the invoice stays filed with its protocol.
TEST_F(ProgramaNoSimulador, EncerradoDuranteOVisualizadorLevaOGrupoDele) {
    ASSERT_NO_FATAL_FAILURE(importarCertificado());
    configurar(kSerie);
    instalarSubstituto(std::string(kAnotaOGrupo) +
                       "trap '' TERM\nsleep 60 &\ntouch '@RAIZ@/rodando'\nwait\n");
    const std::string nota = pedido("encerrada.ini", "606");

    testing::ProgramaEmSegundoPlano programa(pastas(), {"-opENVIAR", "-ini" + nota});
    ASSERT_EQ(programa.falhaAoIniciar(), "");
    const bool rodando = aguardar([this] { return fs::exists(raiz / "rodando"); },
                                  [&programa] { return programa.rodando(); });
    ASSERT_TRUE(rodando) << programa.esperar(std::chrono::seconds(0)).err;
    const pid_t grupo = grupoDoVisualizador();
    ASSERT_GT(grupo, 1);
    const auto limpar = scopeExit([grupo] { encerrarRestos(grupo); });
    ASSERT_NE(grupo, ::getpgrp()) << "o visualizador não teve um grupo próprio";

    ASSERT_TRUE(programa.sinalizar(SIGTERM));
    const auto fim = programa.esperar(std::chrono::seconds(60));

    EXPECT_TRUE(fim.terminou) << fim.err;
    EXPECT_EQ(fim.sinal, SIGTERM) << "código " << fim.codigo << ": " << fim.err;
    // The viewer's group is gone within seconds.
    std::vector<std::string> vivos = vivosNoGrupo(grupo);
    for (int i = 0; i < 250 && !vivos.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        vivos = vivosNoGrupo(grupo);
    }
    EXPECT_EQ(vivos, std::vector<std::string>{});
    const fs::path filed = enviados() / "encerrada.ini";
    ASSERT_TRUE(fs::exists(filed)) << fim.err;
    EXPECT_EQ(valor(filed, "ProtocoloRecebimento", "nProt").size(), 15u) << fim.err;
}

// Told "-platform offscreen" on a display that answers, the run has no
// screen for a preview and neither has its viewer: the build's own viewer
// writes the PDF at once instead of opening a preview nobody waits for.
TEST_F(ProgramaNoSimulador, OffscreenNumaTelaGravaOPdfSemPrevia) {
    testing::ServidorX x;
    ASSERT_TRUE(x.pronto());
    ASSERT_NO_FATAL_FAILURE(importarCertificado());
    testing::instalarVisualizadorDaCompilacao(instalacao());
    configurar(kSerie);
    const std::string nota = pedido("tela.ini", "808");
    testing::ComoRodar como;
    como.offscreen = false;
    como.ambiente = {"ORVO_NFE_LIMITE_VISUALIZADOR=20"};

    const auto r = testing::runCommand(x.NaMesa(
        true, testing::linhaDoPrograma(
                  pastas(), {"-platform", "offscreen", "-opENVIAR", "-ini" + nota}, como)));

    const fs::path filed = enviados() / "tela.ini";
    ASSERT_TRUE(fs::exists(filed)) << r.err;
    const std::string chave = valor(filed, "ChaveAcesso", "id");
    ASSERT_EQ(chave.size(), 44u);
    const fs::path erroImpressao = enviados() / "ErroImpressao808-1.txt";
    EXPECT_EQ(r.exitCode, 0) << r.err
                             << (fs::exists(erroImpressao)
                                     ? testing::textoDoArquivoDeErro(erroImpressao)
                                     : "");
    EXPECT_TRUE(fs::is_regular_file(dados() / "pdf" / (chave + "-nfe.pdf")));
    EXPECT_FALSE(fs::exists(erroImpressao));
}

// A run started right behind one whose viewer hangs waits for the data
// folder longer than that viewer may take, and then does its own work; the
// first tells that its viewer did not end in time. The viewer's limit is
// shortened for both, the wait for the folder is the default.
TEST_F(ProgramaNoSimulador, SegundaExecucaoEsperaPelaDoVisualizadorPreso) {
    ASSERT_NO_FATAL_FAILURE(importarCertificado());
    configurar(kSerie);
    // The build's viewer (which finds its folders from its own), behind a
    // stand-in that hangs on the first request only.
    testing::instalarVisualizadorDaCompilacao(instalacao());
    fs::rename(instalacao() / "orvo-danfe", instalacao() / "orvo-danfe-compilado");
    instalarSubstituto("case \"$1\" in\n"
                       "*/primeira.ini) touch '@RAIZ@/preso'; exec sleep 300 ;;\n"
                       "esac\n"
                       "exec \"$(dirname \"$0\")/orvo-danfe-compilado\" \"$@\"\n");
    const std::string primeira = pedido("primeira.ini", "901");
    const std::string segunda = pedido("segunda.ini", "902");
    testing::ComoRodar como;
    como.ambiente = {"ORVO_NFE_LIMITE_VISUALIZADOR=10"};
    como.semAmbiente = {"ORVO_NFE_ESPERA"};

    testing::ProgramaEmSegundoPlano primeiraExecucao(pastas(), {"-opENVIAR", "-ini" + primeira},
                                                     como);
    ASSERT_EQ(primeiraExecucao.falhaAoIniciar(), "");
    const bool preso = aguardar([this] { return fs::exists(raiz / "preso"); },
                                [&primeiraExecucao] { return primeiraExecucao.rodando(); });
    ASSERT_TRUE(preso) << primeiraExecucao.esperar(std::chrono::seconds(0)).err;
    const auto inicio = std::chrono::steady_clock::now();
    const auto r = testing::rodarProgramaComo(pastas(), {"-opENVIAR", "-ini" + segunda}, como);
    const auto duracao = std::chrono::steady_clock::now() - inicio;
    const auto fim = primeiraExecucao.esperar(std::chrono::seconds(60));

    // The second, within seconds of the first's viewer's limit.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_LT(duracao, std::chrono::seconds(60));
    const fs::path segundaArquivada = enviados() / "segunda.ini";
    ASSERT_TRUE(fs::exists(segundaArquivada)) << r.err;
    const std::string chave = valor(segundaArquivada, "ChaveAcesso", "id");
    ASSERT_EQ(chave.size(), 44u);
    EXPECT_TRUE(fs::is_regular_file(dados() / "pdf" / (chave + "-nfe.pdf"))) << r.err;
    EXPECT_FALSE(fs::exists(enviados() / "ErroImpressao902-1.txt"));

    // The first, authorised and filed, with its PDF not written.
    EXPECT_TRUE(fim.terminou) << fim.err;
    EXPECT_EQ(fim.codigo, 3) << fim.err;
    const fs::path primeiraArquivada = enviados() / "primeira.ini";
    ASSERT_TRUE(fs::exists(primeiraArquivada)) << fim.err;
    EXPECT_EQ(valor(primeiraArquivada, "ProtocoloRecebimento", "nProt").size(), 15u);
    const fs::path erroImpressao = enviados() / "ErroImpressao901-1.txt";
    ASSERT_TRUE(fs::exists(erroImpressao)) << fim.err;
    const std::string texto = testing::textoDoArquivoDeErro(erroImpressao);
    EXPECT_TRUE(texto.starts_with(inicioDoErroDoPdf(primeiraArquivada))) << texto;
    EXPECT_NE(texto.find("não terminou a tempo"), std::string::npos) << texto;
}

TEST_F(ProgramaNoSimulador, RejeicaoTerminaComUm) {
    ASSERT_NO_FATAL_FAILURE(importarCertificado());
    configurar(kSerie);
    sim.fault("NfeAutorizacao", "cstat", 1, "before",
              R"("cStat":539,"xMotivo":"Rejeicao: Duplicidade de NF-e","target":"protocol")");
    const std::string nota = pedido("rejeitada.ini", "303");
    const auto r = rodar({"-opENVIAR", "-ini" + nota});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_TRUE(fs::exists(naoEnviados() / "rejeitada.ini"));
    EXPECT_TRUE(valor(naoEnviados() / "rejeitada.ini", "ProtocoloRecebimento", "nProt").empty());
}

TEST_F(ProgramaNoSimulador, NadaExecutadoTerminaComDois) {
    ASSERT_NO_FATAL_FAILURE(importarCertificado());
    configurar(kSerie);
    const std::string nota = pedido("nota.ini");
    const std::string antes = readFile(nota);

    const struct {
        const char *descricao;
        std::vector<std::string> argumentos;
        const char *mensagem;
    } casos[] = {
        {"inutilização", {"-opINUTILIZA", "-ini" + nota}, "Inutilizar"},
        {"sem -ini", {"-opENVIAR"}, "-ini"},
        {"operação desconhecida", {"-openviar", "-ini" + nota}, "enviar"},
        {"-op e valor separados", {"-op", "ENVIAR", "-ini" + nota}, "Operação desconhecida"},
        {"importação sem tela", {"-opIMPORTAR"}, "IMPORTAR"},
        {"forma de emissão inválida", {"-opENVIAR", "-fmX", "-ini" + nota}, "'X'"},
    };
    for (const auto &c : casos) {
        const auto r = rodar(c.argumentos);
        EXPECT_EQ(r.exitCode, 2) << c.descricao << ": " << r.err;
        EXPECT_NE(r.err.find(c.mensagem), std::string::npos) << c.descricao << ": " << r.err;
    }
    // Nothing reached the authority and the request is untouched.
    EXPECT_EQ(readFile(nota), antes);
    EXPECT_EQ(contadorProtocolos(sim.state()), 0) << sim.state();
}

TEST_F(ProgramaNoSimulador, SemCertificadoTerminaComDois) {
    configurar("");
    const std::string nota = pedido("nota.ini");
    auto r = rodar({"-opENVIAR", "-ini" + nota});
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_NE(r.err.find("Nenhum certificado configurado"), std::string::npos) << r.err;

    // A serial that is not in the store.
    configurar("0BADC0FFEE");
    r = rodar({"-opENVIAR", "-ini" + nota});
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_NE(r.err.find("0BADC0FFEE"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::exists(nota));
    // The serial that could not be used stays in the settings.
    EXPECT_EQ(valor(dados() / "orvo-nfe.ini", "Certificado", "NumSerie"), "0BADC0FFEE");
}

TEST_F(ProgramaNoSimulador, ImportarPfxComSenhaErrada) {
    const auto &cert = testing::testTaxpayerCertificate();
    const auto r = rodar({"--importar-pfx", cert.pfx.string()}, "errada\n");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_FALSE(r.err.empty());
    EXPECT_TRUE(r.out.empty());
    EXPECT_EQ(rodar({"--importar-pfx"}).exitCode, 2);
}

} // namespace
} // namespace orvo
