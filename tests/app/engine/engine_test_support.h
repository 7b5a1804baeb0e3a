#pragma once
// The operations engine in a test: a host that records what the engine shows,
// print components that record or fail, and an engine over a private data
// folder (with NFE/Temp), an install folder whose Schemas/ is the
// repository's, the taxpayer test certificate and a fixed clock.

#include "app/engine/processo_nfe.h"
#include "platform/types/clock.h"
#include "support/printing/portas_falsas.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvo::teste_motor {

// What a viewer run and waited for did: ended by itself (`terminou`) with
// `codigo` or through `sinal`, having written `saida` and `erros`.
inline ExecucaoDoVisualizador Execucao(bool terminou, int codigo, std::string saida = {},
                                       std::string erros = {}, int sinal = 0) {
    ExecucaoDoVisualizador e;
    e.terminou = terminou;
    e.codigo = codigo;
    e.saida = std::move(saida);
    e.erros = std::move(erros);
    e.sinal = sinal;
    return e;
}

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

    bool TelaParaOVisualizador() const override { return telaParaOVisualizador; }
    ExecucaoDoVisualizador ExecutarVisualizador(const std::filesystem::path &programa,
                                                const std::string &argumento,
                                                std::chrono::milliseconds limite) override;
    void ImpressaoFalhou(const std::string &mensagem) override {
        falhasDeImpressao.push_back(mensagem);
    }

    struct Chamada {
        std::filesystem::path programa;
        std::string argumento;
        // The limit a run waited for was given.
        std::chrono::milliseconds limite{0};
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
    // The viewer run and waited for (the PDF), and what that run gives.
    bool telaParaOVisualizador = true;
    std::vector<Chamada> visualizadorEsperado;
    // What the run gives; when not set, the viewer wrote a PDF (a file of
    // the host's own, removed with it) and named it.
    std::optional<ExecucaoDoVisualizador> execucaoDoVisualizador;
    ~HostFalso() override;
    // What the engine said it could not print (ImpressaoFalhou).
    std::vector<std::string> falhasDeImpressao;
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
    // Called before each print.
    std::function<void()> aoImprimir;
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
    // With `impressorasReais` the engine keeps its own print components, set
    // to write PDF files (the A4 one's preview and printer are stand-ins);
    // impressoraNFCe and impressoraA4 stay null.
    explicit MotorDeTeste(bool impressorasReais = false);

    // The test's time (15:42:17) on a clock that runs in UTC, and the zone
    // the settings give the documents.
    void RelogioEmUtcComFuso(TTimeZoneModoDeteccao modo, const std::string &manual);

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
    orvo::testing::PreviewFalso previewA4;
    orvo::testing::ImpressoraFalsa portaA4;
    EngineSettings settings;
    std::unique_ptr<TProcessoNFe> motor;
};

// A file's bytes ("" when it does not exist).
std::string Ler(const std::filesystem::path &arquivo);

} // namespace orvo::teste_motor

namespace orvo::teste_motor {

// The authority played by a script: every call of the component goes to
// `responder` (SOAP action, envelope sent) instead of the network.
class AutoridadeRoteirizada {
public:
    explicit AutoridadeRoteirizada(TOrvoNFe &componente);

    std::function<std::string(const std::string &acao, const std::string &envelope)> responder;
    std::vector<std::string> acoes;
    std::vector<std::string> envelopes;
};

// The answer of a synchronous batch send: batch processed (104) with the
// protocol of the invoice found in the envelope (its key and digest), or the
// batch status alone when protocolo is 0.
std::string RespostaAutorizacao(const std::string &envelope, int cStatProtocolo,
                                const std::string &xMotivo, const std::string &nProt);
// A query by key that finds nothing (217).
std::string RespostaConsultaDesconhecida();

} // namespace orvo::teste_motor
