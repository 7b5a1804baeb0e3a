#pragma once
// EngineHost: what the operations engine asks of the window that drives it.
// The main form implements it; tests pass a fake that records the calls.
//
// The engine never shows anything by itself: every memo, box, status text
// and the start of the external viewer go through this interface.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orvo {

// Exit codes of the DANFE viewer: printed; nothing printed (with a message);
// printed, but the signature did not verify (the document carries the mark).
constexpr int kVisualizadorImprimiu = 0;
constexpr int kVisualizadorFalhou = 1;
constexpr int kVisualizadorAssinaturaInvalida = 4;

// How long the viewer may take to write a DANFE as a PDF before it is ended.
constexpr std::chrono::seconds kLimiteDoVisualizador{120};

// What a program run to its end (or to its time limit) did.
struct ExecucaoDoVisualizador {
    // Why it could not be started ("Não foi possível iniciar ..."); empty
    // when it started.
    std::string falhaAoIniciar;
    // It ended by itself within the limit (otherwise it was ended).
    bool terminou = false;
    // Its exit code when it ended by itself with one; -1 after a signal.
    int codigo = -1;
    std::string saida;
    std::string erros;
};

class EngineHost {
public:
    virtual ~EngineHost() = default;

    // The memo of the tab "Respostas": replaced as a whole.
    virtual void SetMemoRespostas(const std::string &texto) = 0;
    virtual std::string MemoRespostas() const = 0;
    // The memo of the tab "Retorno WS": replaced as a whole.
    virtual void SetMemoRespostaWS(const std::string &texto) = 0;
    // Shows the text of MemoRespostas as XML on the tab "XML".
    virtual void LoadXML() = 0;
    // A line added to the memo of the tab "Log".
    virtual void AdicionarLog(const std::string &linha) = 0;

    // The status pop-up: shown (or its text replaced) and hidden.
    virtual void MostrarStatus(const std::string &texto) = 0;
    virtual void OcultarStatus() = 0;

    // Modal boxes with the caption "ATENÇÃO" and an OK button: error icon
    // and information icon.
    virtual void MensagemErro(const std::string &texto) = 0;
    virtual void MensagemInfo(const std::string &texto) = 0;
    // The plain message box: OK button, the application title as caption.
    virtual void MensagemSimples(const std::string &texto) = 0;

    // Starts the external DANFE viewer detached, with `argumento` as its only
    // argument (an argument vector, never a shell); does not wait. Raises
    // EOrvoException when the program cannot be started.
    virtual void IniciarVisualizador(const std::filesystem::path &programa,
                                     const std::string &argumento) = 0;
    // True when the viewer started by this process has a screen to show its
    // preview on; without one it writes the PDF.
    virtual bool TelaParaOVisualizador() const = 0;
    // Runs the DANFE viewer with `argumento` as its only argument and waits
    // for it, ended after kLimiteDoVisualizador (ExecutarEsperando).
    virtual ExecucaoDoVisualizador ExecutarVisualizador(const std::filesystem::path &programa,
                                                        const std::string &argumento) = 0;
};

// Starts `programa` detached from this process (its own session, standard
// streams on /dev/null) with the arguments given, without a shell and without
// waiting for it. Raises EOrvoException ("Não foi possível iniciar " +
// programa + ": " + reason) when it cannot be started.
void IniciarProgramaDestacado(const std::filesystem::path &programa,
                              const std::vector<std::string> &argumentos);

// Runs `programa` with the arguments given (without a shell, standard input
// on /dev/null, Qt's own log lines switched off) and waits for it, reading
// what it writes. One still running after `limite` is ended with its process
// group.
ExecucaoDoVisualizador ExecutarEsperando(const std::filesystem::path &programa,
                                         const std::vector<std::string> &argumentos,
                                         std::chrono::milliseconds limite);

// The viewer's own message in what it wrote to standard error: without the
// lines a checking build's run-time adds (its reports begin with "==";
// undefined-behaviour findings say "runtime error:"), its lines joined by
// CR LF.
std::string MensagemDoVisualizador(const std::string &erros);

// Why the viewer wrote no PDF, said after "O DANFE em PDF não foi gerado: "
// (empty when the viewer gave no reason); nothing when it wrote it (ended
// with kVisualizadorImprimiu or kVisualizadorAssinaturaInvalida and, when
// `exigeCaminho`, printed where).
std::optional<std::string> MotivoDoPdfNaoGravado(const ExecucaoDoVisualizador &execucao,
                                                 bool exigeCaminho);

// "O DANFE em PDF [<daNota> ]não foi gerado[: <motivo>]." (`daNota`, e.g.
// "da NF-e <chave> (protocolo <nProt>)", names the invoice when given).
std::string TextoDoPdfNaoGravado(const std::string &motivo, const std::string &daNota = {});

// What is said of a DANFE written with the mark "DOCUMENTO COM ASSINATURA
// INVÁLIDA" (the viewer ended with kVisualizadorAssinaturaInvalida), with
// the viewer's message after it when it gave one.
std::string TextoDoPdfComAssinaturaInvalida(const ExecucaoDoVisualizador &execucao,
                                            const std::string &daNota = {});

} // namespace orvo
