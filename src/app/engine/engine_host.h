#pragma once
// EngineHost: what the operations engine asks of the window that drives it.
// The main form implements it; tests pass a fake that records the calls.
//
// The engine never shows anything by itself: every memo, box, status text
// and the start of the external viewer go through this interface.

#include "platform/util/processos.h"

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

// How long the viewer may take to write a DANFE as a PDF before it is ended
// (EngineSettings::limiteDoVisualizador, unless the environment shortens it).
constexpr std::chrono::seconds kLimiteDoVisualizador{120};

// What the viewer, run to its end (or to its time limit), did.
using ExecucaoDoVisualizador = ExecucaoDePrograma;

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
    // argument (IniciarProgramaDestacado); does not wait. Raises
    // EOrvoException when the program cannot be started.
    virtual void IniciarVisualizador(const std::filesystem::path &programa,
                                     const std::string &argumento) = 0;
    // True when the viewer started by this process has a screen to show its
    // preview on; without one it writes the PDF.
    virtual bool TelaParaOVisualizador() const = 0;
    // Runs the DANFE viewer with `argumento` as its only argument to write
    // the PDF, and waits for it, ended after `limite`
    // (ExecutarVisualizadorEmPdf).
    virtual ExecucaoDoVisualizador ExecutarVisualizador(const std::filesystem::path &programa,
                                                        const std::string &argumento,
                                                        std::chrono::milliseconds limite) = 0;
    // A document of an accepted operation that was not printed, with what is
    // said of it (the error file's text); after the log line. Nothing by
    // default.
    virtual void ImpressaoFalhou(const std::string &mensagem) { (void)mensagem; }
};

// Runs the DANFE viewer `programa` on the filed request `pedido` to write
// the PDF, and waits for it (ExecutarEsperando, ended after `limite`). The
// viewer is told the mode by its environment: no display and Qt's offscreen
// platform, so that it writes the PDF and never opens a preview, whatever
// display this process has; Qt's own log lines are switched off.
ExecucaoDoVisualizador ExecutarVisualizadorEmPdf(const std::filesystem::path &programa,
                                                 const std::string &pedido,
                                                 std::chrono::milliseconds limite);

// The most of the viewer's message an error file or a log line holds: its
// end is kept.
constexpr std::size_t kMensagemDoVisualizadorMaxima = 4096;

// The viewer's own message in what it wrote to standard error, as a text an
// error file and a log line can hold: without a report a checking build's
// run-time adds at the end (it begins with a line "==<pid>==", or with a line
// of "="s followed by one; a line of "="s before anything else is kept) and
// its undefined-behaviour findings (": runtime error: "); without
// control characters (a tab becomes a blank) and with every byte that is no
// UTF-8 replaced; its lines trimmed, the empty ones dropped, the rest joined
// by CR LF; at most kMensagemDoVisualizadorMaxima bytes of its end, after
// "(...) " where anything before was cut (also when `inicioPerdido`: the
// start of what it wrote was not kept).
std::string MensagemDoVisualizador(const std::string &erros, bool inicioPerdido = false);

// Why the viewer wrote no PDF, said after "O DANFE em PDF não foi gerado: "
// (empty when the viewer gave no reason): it could not start, it ran past its
// limit, a signal ended it, how it ended is not known (something else
// reaped it), it ended with a code other than 0, 1 or 4, or it
// named no PDF or one that is not there. Nothing when it wrote it (ended with
// kVisualizadorImprimiu or kVisualizadorAssinaturaInvalida and every line of
// its standard output names a PDF that is there). The viewer's message
// follows the reason on a line of its own where it gave one.
std::optional<std::string> MotivoDoPdfNaoGravado(const ExecucaoDoVisualizador &execucao);

// The PDF files the viewer named on its standard output, one per line.
std::vector<std::string> PdfsDoVisualizador(const ExecucaoDoVisualizador &execucao);

// "O DANFE [<daNota> ]não foi aberto[: <motivo>]." for a preview that could
// not be started.
std::string TextoDoDanfeNaoAberto(const std::string &motivo, const std::string &daNota);

// "O DANFE em PDF [<daNota> ]não foi gerado[: <motivo>]." (`daNota`, e.g.
// "da NF-e <chave> (protocolo <nProt>)", names the invoice when given).
std::string TextoDoPdfNaoGravado(const std::string &motivo, const std::string &daNota = {});

// What is said of a DANFE written with the mark "DOCUMENTO COM ASSINATURA
// INVÁLIDA" (the viewer ended with kVisualizadorAssinaturaInvalida), with
// the viewer's message after it when it gave one.
std::string TextoDoPdfComAssinaturaInvalida(const ExecucaoDoVisualizador &execucao,
                                            const std::string &daNota = {});

} // namespace orvo
