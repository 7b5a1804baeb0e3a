#pragma once
// The client of the fiscal integrator: a program beside the point of sale
// that takes command files from its input folder and answers with files in
// its output folder, matched by the session number the client draws for each
// command.

#include "platform/exceptions.h"
#include "platform/types/clock.h"
#include "platform/types/random_source.h"
#include "platform/types/string_list.h"
#include "security/integrator/integrador_xml.h"
#include "serialization/reader/leitor.h"
#include "serialization/writer/gerador.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orvo {

class TOrvoIntegrador;
class TEnviarPagamento;
class TStatusPagamento;
class TVerificarStatusValidador;
class TRespostaFiscal;
class TRespostaPagamento;
class TRespostaStatusPagamento;
class TRespostaVerificarStatusValidador;
class TRetornoRespostaFiscal;

class EIntegradorException : public Exception {
public:
    using Exception::Exception;
};

class EComandoIntegradorException : public Exception {
public:
    using Exception::Exception;
};

// Receives every log line; setting Tratado stops the write to ArqLOG.
using TOrvoIntegradorGravarLog = std::function<void(const std::string &ALogLine, bool &Tratado)>;
// May replace the drawn session number; a value not above 0 is ignored.
using TOrvoIntegradorGetNumeroSessao = std::function<void(int &NumeroSessao)>;

// Elapsed time and waits of the exchange. The deadline runs on a steady
// clock, never on the wall clock.
class IntegratorTimer {
public:
    virtual ~IntegratorTimer() = default;
    virtual std::chrono::steady_clock::time_point now() = 0;
    virtual void sleep(std::chrono::milliseconds duration) = 0;
};

class SystemIntegratorTimer final : public IntegratorTimer {
public:
    std::chrono::steady_clock::time_point now() override;
    void sleep(std::chrono::milliseconds duration) override;
};

// The identification and status of an integrator reply.
class TIntegradorResposta {
public:
    int Identificador = 0;
    std::string Codigo;
    std::string Valor;

    void Clear();
    // Reads the Integrador group of the text, when there is one.
    void LerResposta(const std::string &XML);

private:
    TLeitor leitor_;
};

class TComandoIntegrador {
public:
    explicit TComandoIntegrador(TOrvoIntegrador &Owner);

    const std::string &PastaInput() const { return pastaInput_; }
    const std::string &PastaOutput() const { return pastaOutput_; }
    // Stored trimmed, with a trailing "/".
    void SetPastaInput(const std::string &Value);
    void SetPastaOutput(const std::string &Value);
    std::string PastaBackup;
    int Timeout = 30; // seconds

    bool ErroTimeout = false;
    std::string Erro;
    std::string Resposta;
    TIntegradorResposta IntegradorResposta;

    // Writes the command into the input folder, waits for the reply carrying
    // numeroSessao in the output folder and returns the answer text.
    std::string EnviaComando(int numeroSessao, const std::string &Nome, const std::string &Comando,
                             int TimeOutComando);

    void Clear();

private:
    std::filesystem::path criarArquivo(const std::string &base, const std::string &Comando);
    std::string aguardaArqResposta(int numeroSessao);
    std::string lerArquivo(const std::filesystem::path &arquivo);
    void fazerBackup(const std::string &nome, const std::string &texto);
    [[noreturn]] void erro(const std::string &mensagem);

    TOrvoIntegrador &owner_;
    TLeitor leitor_;
    std::string pastaInput_;
    std::string pastaOutput_;
};

class TOrvoIntegrador {
public:
    TOrvoIntegrador();
    ~TOrvoIntegrador();
    TOrvoIntegrador(const TOrvoIntegrador &) = delete;
    TOrvoIntegrador &operator=(const TOrvoIntegrador &) = delete;

    std::string ArqLOG;
    TOrvoIntegradorGravarLog OnGravarLog;
    TOrvoIntegradorGetNumeroSessao OnGetNumeroSessao;

    const std::string &PastaInput() const { return comando_.PastaInput(); }
    void SetPastaInput(const std::string &Value) { comando_.SetPastaInput(Value); }
    const std::string &PastaOutput() const { return comando_.PastaOutput(); }
    void SetPastaOutput(const std::string &Value) { comando_.SetPastaOutput(Value); }
    const std::string &PastaBackup() const { return comando_.PastaBackup; }
    void SetPastaBackup(const std::string &Value) { comando_.PastaBackup = Value; }
    int Timeout() const { return comando_.Timeout; }
    void SetTimeout(int Value) { comando_.Timeout = Value; }
    bool ErroTimeout() const { return comando_.ErroTimeout; }
    TComandoIntegrador &ComandoIntegrador() { return comando_; }

    StringList Respostas; // the parts of the last reply
    const std::string &ErroResposta() const { return comando_.Erro; }
    std::string NomeComponente;
    std::string NomeMetodo;
    StringList Parametros; // name=value lines
    int NumeroSessao() const { return numeroSessao_; }
    const std::string &UltimaResposta() const { return comando_.Resposta; }

    void Clear();
    void SetNomeMetodo(const std::string &Nome, bool Homologacao);
    int GerarNumeroSessao();
    std::string Enviar(bool AdicionarNumeroSessao);
    std::string ConsultarNumeroSessaoIntegrador(int ANumeroSessao);
    // Payment-validation messages: one exchange each; the caller owns the
    // answer record.
    std::unique_ptr<TRespostaPagamento> EnviarPagamento(TEnviarPagamento &Pagamento);
    std::unique_ptr<TRespostaStatusPagamento>
    EnviarStatusPagamento(TStatusPagamento &StatusPagamento);
    std::unique_ptr<TRespostaVerificarStatusValidador>
    VerificarStatusValidador(TVerificarStatusValidador &AVerificarStatusValidador);
    std::unique_ptr<TRetornoRespostaFiscal> RespostaFiscal(TRespostaFiscal &ARespostaFiscal);

    // Log line to the hook and to ArqLOG; access keys and card data are
    // masked.
    void DoLog(const std::string &AString);

    // The field writer that builds the commands and its building blocks.
    TGerador &Gerador() { return gerador_; }
    TMetodo &Metodo() { return metodo_; }
    TParametro &Parametro() { return parametro_; }

    // Seams: wall clock (file names, logs, backups), steady time and waits,
    // random source of the session numbers. Not owned.
    void SetClock(const Clock &clock) { clock_ = &clock; }
    void SetTimer(IntegratorTimer &timer) { timer_ = &timer; }
    void SetRandomSource(RandomSource &random) { random_ = &random; }
    const Clock &clock() const { return *clock_; }
    IntegratorTimer &timer() { return *timer_; }

    // Called when the integrator is destroyed, so that links to it clear
    // themselves. Returns an id for RemoveDestroyListener.
    int AddDestroyListener(std::function<void()> listener);
    void RemoveDestroyListener(int id);

private:
    TGerador gerador_;
    TMetodo metodo_{gerador_};
    TParametro parametro_{gerador_};
    TComandoIntegrador comando_{*this};
    int numeroSessao_ = 0;
    const Clock *clock_;
    IntegratorTimer *timer_;
    RandomSource *random_;
    std::vector<std::pair<int, std::function<void()>>> destroyListeners_;
    int nextListenerId_ = 1;
};

// The largest reply file taken from the integrator: the envelope of the
// largest authority answer in Base64, many times over. A larger one is
// refused whole.
inline constexpr std::size_t kTamanhoMaximoRespostaIntegrador = 32u * 1024u * 1024u;
// The most "|"-separated parts a reply's result has: the reply status,
// codes, messages and the answer itself.
inline constexpr int kMaximoPartesRespostaIntegrador = 32;

// The parts of a reply's result, split at every "|" (no quoting, empty
// parts kept), after a leading backslash and double quote are dropped.
// Raises EIntegradorException, and splits nothing, when the text is longer
// than kTamanhoMaximoRespostaIntegrador or has more parts than
// kMaximoPartesRespostaIntegrador.
StringList PartesDaRespostaIntegrador(std::string_view resposta);

// What EnviaComando returns for a reply text, and the contents of its "Erro"
// group in `erro` (left empty when it has none); `identificacao` gets the
// reply's Integrador group.
std::string ResultadoDaRespostaIntegrador(const std::string &resposta,
                                          TIntegradorResposta &identificacao, std::string &erro);

// The default folders: $XDG_DATA_HOME/orvo-nfe/integrador/Input/ and
// .../Output/ (~/.local/share when the variable is not set).
std::string PastaIntegradorPadrao(const std::string &subpasta);

// The text with the values of access keys and card data replaced by "****",
// in the Nome/Valor parameter form and as elements of their own.
std::string MascararDadosSensiveis(const std::string &texto);

} // namespace orvo
