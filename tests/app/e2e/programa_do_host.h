#pragma once
// A host system driving orvo-nfe against the authority simulator: a folder
// of the test's own with the install folder, the data folder and the user's
// home, the test certificate imported, the settings written, the sample
// requests, and what the test reads back from the data folder and the
// authority.

#include "app/e2e/programa_instalado_support.h"
#include "platform/types/profile_file.h"
#include "platform/util/files.h"
#include "support/fixtures.h"
#include "support/run_command.h"
#include "support/simulator_fixture.h"
#include "support/test_certificates.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace orvo::testing {

inline constexpr const char *kSerieDoHost = "009F2B3C4D5E6F7081";
inline constexpr const char *kCscDoHost = "0123456789ABCDEF0123456789ABCDEF"; // the fixtures' Token

enum class Modelo { NFe, NFCe };

class ProgramaDoHost : public ::testing::Test {
protected:
    explicit ProgramaDoHost(const std::string &prefixo) {
        static std::atomic<int> contador{0};
        raiz = std::filesystem::temp_directory_path() /
               (prefixo + "-" + std::to_string(::getpid()) + "-" + std::to_string(contador++));
        std::filesystem::remove_all(raiz);
        std::filesystem::create_directories(dados());
        std::filesystem::create_directories(raiz / "xdg");
        std::filesystem::create_directories(raiz / "pedidos");
        instalarPrograma(instalacao());
        sim.seedCsc("11222333", 1, kCscDoHost);
    }
    ~ProgramaDoHost() override { std::filesystem::remove_all(raiz); }

    std::filesystem::path dados() const { return raiz / "dados"; }
    std::filesystem::path instalacao() const { return raiz / "instalacao"; }
    std::filesystem::path temp() const { return dados() / "NFE" / "Temp"; }
    std::filesystem::path enviados() const { return dados() / "NFE" / "Enviados"; }
    std::filesystem::path naoEnviados() const { return dados() / "NFE" / "Não Enviados"; }
    std::filesystem::path recuperados() const { return dados() / "NFE" / "Recuperados"; }

    CommandResult rodar(const std::vector<std::string> &argumentos,
                        const std::string &entrada = "") const {
        return rodarPrograma({instalacao(), dados(), raiz / "xdg"}, argumentos, {}, entrada);
    }

    // The certificate in the user's store and the settings of the data
    // folder: this HTTPS engine (none: the default one), this time-out, two
    // query rounds, NFC-e receipts written as PDF.
    void preparar(const std::string &motorHttp = "", int tempoLimiteMs = 3000) const {
        const auto &cert = testTaxpayerCertificate();
        const auto r = rodar({"--importar-pfx", cert.pfx.string()}, cert.password + "\n");
        ASSERT_EQ(r.exitCode, 0) << r.err;
        writeFile(dados() / "orvo-nfe.ini",
                  "[Certificado]\nNumSerie=" + std::string(kSerieDoHost) +
                      "\n\n[WebServices]\nIniServicos=" + sim.tablePath().string() +
                      "\nArquivoCA=" + testRootCa().certPem.string() +
                      (motorHttp.empty() ? std::string() : "\nHttpLib=" + motorHttp) +
                      "\nTimeout=" + std::to_string(tempoLimiteMs) +
                      "\nTentativas=2\n\n[NFCe]\nCSC=" + kCscDoHost +
                      "\nIdCSC=000001\n\n[Impressao]\nImprimirEmPDF=1\n");
        writeFile(dados() / "config.ini", "[CONFIG]\nCNPJ=11222333000181\nESTADO=RS\n"
                                          "AMBIENTENFE=2\n");
    }

    // The sample request of the model with this number, as the host writes
    // it; `preco` replaces the item's price (and with it the totals).
    std::string pedido(const std::string &nome, const std::string &nNF, Modelo modelo = Modelo::NFe,
                       const std::string &preco = "") const {
        const bool nfe = modelo == Modelo::NFe;
        std::string texto = readFixture(nfe ? "engine/nfe_rs.ini" : "engine/nfce_rs.ini");
        const std::string numero = nfe ? "nNF=101" : "nNF=77";
        texto.replace(texto.find(numero), numero.size(), "nNF=" + nNF);
        if (!preco.empty())
            substituir(texto, precoDoPedido(texto), preco);
        const std::filesystem::path arquivo = raiz / "pedidos" / nome;
        writeFile(arquivo, texto);
        return arquivo.string();
    }

    // The item's price in the sample request (the value of its vUnCom).
    static std::string precoDoPedido(const std::string &texto) {
        const auto inicio = texto.find("vUnCom=") + 7;
        return texto.substr(inicio, texto.find_first_of("\r\n", inicio) - inicio);
    }

    // Every occurrence, as a person editing the request would change them all.
    static void substituir(std::string &texto, const std::string &de, const std::string &para) {
        for (auto pos = texto.find(de); pos != std::string::npos;
             pos = texto.find(de, pos + para.size()))
            texto.replace(pos, de.size(), para);
    }

    // The correction letter's request for the key.
    std::string pedidoCCe(const std::string &nome, const std::string &chave,
                          const std::string &nNF) const {
        const std::filesystem::path arquivo = raiz / "pedidos" / nome;
        writeFile(arquivo, "[cce]\ncceChave=" + chave +
                               "\ncceUF=43\ncceCNPJ=11222333000181\ncceAmb=2\ncceSeqEvento=1\n"
                               "cceCorrecao=Correcao do endereco de entrega da mercadoria\n"
                               "cceNumNF=" +
                               nNF + "\n");
        return arquivo.string();
    }

    static std::string valor(const std::filesystem::path &ini, const char *secao,
                             const char *chave) {
        return ProfileFile(ini).ReadString(secao, chave, "");
    }

    static int ocorrencias(const std::string &texto, const std::string &trecho) {
        int n = 0;
        for (auto pos = texto.find(trecho); pos != std::string::npos;
             pos = texto.find(trecho, pos + trecho.size()))
            ++n;
        return n;
    }
    // Invoices the authority holds, and events it registered.
    int notasNaAutoridade() const { return ocorrencias(sim.state(), "\"number\":"); }
    int eventosNaAutoridade() const { return ocorrencias(sim.state(), "\"tpEvento\":"); }

    // Every file under the data folder, with the text of the error files.
    std::string arvore() const {
        std::string texto;
        std::error_code ec;
        for (const auto &e : std::filesystem::recursive_directory_iterator(dados(), ec)) {
            texto += e.path().string() + "\n";
            if (e.path().filename().string().starts_with("Erro"))
                texto += textoDoArquivoDeErro(e.path()) + "\n";
        }
        return texto;
    }

    AuthoritySimulator sim;
    std::filesystem::path raiz;
};

} // namespace orvo::testing
