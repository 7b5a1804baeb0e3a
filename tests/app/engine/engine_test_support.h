#pragma once
// The operations engine in a test: a host that records what the engine shows,
// print components that record or fail, and an engine over a private data
// folder (with NFE/Temp), an install folder whose Schemas/ is the
// repository's, the taxpayer test certificate and a fixed clock.

#include "app/engine/processo_nfe.h"
#include "platform/types/clock.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orvo::teste_motor {

class HostFalso : public EngineHost {
public:
    void SetMemoRespostas(const std::string &texto) override { memoRespostas = texto; }
    std::string MemoRespostas() const override { return memoRespostas; }
    void SetMemoRespostaWS(const std::string &texto) override { memoRespostaWS = texto; }
    void LoadXML() override { ++xmlMostrado; }
    void AdicionarLog(const std::string &linha) override { log.push_back(linha); }
    void MostrarStatus(const std::string &texto) override {
        status.push_back(texto);
        statusVisivel = true;
    }
    void OcultarStatus() override { statusVisivel = false; }
    void MensagemErro(const std::string &texto) override { erros.push_back(texto); }
    void MensagemInfo(const std::string &texto) override { infos.push_back(texto); }
    void MensagemSimples(const std::string &texto) override { simples.push_back(texto); }
    void IniciarVisualizador(const std::filesystem::path &programa,
                             const std::string &argumento) override {
        visualizador.push_back({programa, argumento});
        if (aoIniciarVisualizador)
            aoIniciarVisualizador(programa, argumento);
    }

    struct Chamada {
        std::filesystem::path programa;
        std::string argumento;
    };

    std::string memoRespostas;
    std::string memoRespostaWS;
    int xmlMostrado = 0;
    std::vector<std::string> log;
    std::vector<std::string> status;
    bool statusVisivel = false;
    std::vector<std::string> erros;
    std::vector<std::string> infos;
    std::vector<std::string> simples;
    std::vector<Chamada> visualizador;
    std::function<void(const std::filesystem::path &, const std::string &)> aoIniciarVisualizador;
};

// A print component that records what it was asked to print, and raises
// when `falha` is set.
class ImpressoraFalsa : public TOrvoDFeDANFeReport {
public:
    std::string NomeClasse() const override { return "ImpressoraFalsa"; }
    void ImprimirDANFE(TNFe *ANFe = nullptr) override;
    void ImprimirEVENTO(TNFe *ANFe = nullptr) override;
    void ImprimirEVENTOPDF(TNFe *ANFe = nullptr) override;

    std::string falha;
    // What was printed: "DANFE <chave>", "EVENTO", "EVENTOPDF <pasta>".
    std::vector<std::string> impressos;
};

// A folder of its own, removed with it.
class Pasta {
public:
    explicit Pasta(const std::string &prefixo);
    ~Pasta();
    Pasta(const Pasta &) = delete;
    Pasta &operator=(const Pasta &) = delete;
    const std::filesystem::path &caminho() const { return caminho_; }

private:
    std::filesystem::path caminho_;
};

// Mid-afternoon on 2024-03-15, Brasília time.
TDateTime AgoraDoTeste();

class MotorDeTeste {
public:
    MotorDeTeste();

    // A fixture of tests/fixtures/engine copied into the host's folder.
    std::string Pedido(const std::string &fixture, const std::string &nome = "");
    // A request written from text into the host's folder.
    std::string PedidoDeTexto(const std::string &nome, const std::string &texto);

    std::filesystem::path dados() const { return raiz_.caminho() / "dados"; }
    std::filesystem::path instalacao() const { return raiz_.caminho() / "instalacao"; }
    std::filesystem::path pedidos() const { return raiz_.caminho() / "pedidos"; }
    std::filesystem::path temp() const { return dados() / "NFE" / "Temp"; }
    std::filesystem::path enviados() const { return dados() / "NFE" / "Enviados"; }
    std::filesystem::path naoEnviados() const { return dados() / "NFE" / "Não Enviados"; }

    Pasta raiz_{"orvo-motor"};
    FixedClock relogio;
    HostFalso host;
    ImpressoraFalsa *impressoraNFCe = nullptr;
    ImpressoraFalsa *impressoraA4 = nullptr;
    EngineSettings settings;
    std::unique_ptr<TProcessoNFe> motor;
};

// A file's bytes ("" when it does not exist).
std::string Ler(const std::filesystem::path &arquivo);

} // namespace orvo::teste_motor
