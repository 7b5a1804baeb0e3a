// The program as the host system runs it: orvo-nfe in a process of its own,
// without a screen, against the authority simulator, one operation per run,
// the outcome read from the exit code, standard error and the request file.

#include "app/e2e/programa_instalado_support.h"
#include "platform/types/profile_file.h"
#include "platform/util/files.h"
#include "support/fixtures.h"
#include "support/run_command.h"
#include "support/simulator_fixture.h"
#include "support/test_certificates.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace orvo {
namespace {

namespace fs = std::filesystem;

constexpr const char *kSerie = "009F2B3C4D5E6F7081";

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
    // down what it was given.
    void instalar() const {
        testing::instalarPrograma(instalacao(), "#!/bin/sh\nprintf '%s' \"$1\" > '" +
                                                    registroVisualizador().string() + "'\n");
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
    EXPECT_EQ(valor(enviados() / "nota.ini", "ProtocoloRecebimento", "nProt").size(), 15u);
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
