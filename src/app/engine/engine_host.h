#pragma once
// EngineHost: what the operations engine asks of the window that drives it.
// The main form implements it; tests pass a fake that records the calls.
//
// The engine never shows anything by itself: every memo, box, status text
// and the start of the external viewer go through this interface.

#include <filesystem>
#include <string>
#include <vector>

namespace orvo {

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
};

// Starts `programa` detached from this process (its own session, standard
// streams on /dev/null) with the arguments given, without a shell and without
// waiting for it. Raises EOrvoException ("Não foi possível iniciar " +
// programa + ": " + reason) when it cannot be started.
void IniciarProgramaDestacado(const std::filesystem::path &programa,
                              const std::vector<std::string> &argumentos);

} // namespace orvo
