#pragma once
// What the forms ask of a person: message boxes, file choice, a line of text.
// The forms talk to this interface; the program passes the Qt dialogs, or,
// without a screen, the standard-error form in which nothing waits for a
// person; tests pass their own.

#include <memory>
#include <optional>
#include <string>

class QWidget;

namespace orvo {

struct PedidoArquivo {
    std::string titulo;
    std::string filtro;         // "Descrição|*.ext|Outra|*.*"
    std::string extensaoPadrao; // "*.ini"
    std::string pastaInicial;
};

class Dialogos {
public:
    virtual ~Dialogos() = default;

    // The plain box: OK button, the application title as caption.
    virtual void MensagemSimples(const std::string &texto) = 0;
    // The boxes captioned "ATENÇÃO", with the error and the information icon.
    virtual void MensagemErro(const std::string &texto) = 0;
    virtual void MensagemInfo(const std::string &texto) = 0;
    // The box for a failure nobody else reported.
    virtual void ErroPadrao(const std::string &texto) = 0;

    // A file to open; nothing when cancelled.
    virtual std::optional<std::string> AbrirArquivo(const PedidoArquivo &pedido) = 0;
    // A line of text (an input box); nothing when cancelled.
    virtual std::optional<std::string> PedirTexto(const std::string &titulo,
                                                  const std::string &rotulo) = 0;
    // A password, typed without echo; nothing when cancelled.
    virtual std::optional<std::string> PedirSenha(const std::string &titulo,
                                                  const std::string &rotulo) = 0;

    // A smart card's PIN in the masked dialog "PIN do cartão", with the
    // card's label and the reason the last PIN was refused; nothing when
    // cancelled.
    virtual std::optional<std::string> PedirPinCartao(const std::string &token,
                                                      const std::string &aviso) = 0;

    // False when no person can answer (no screen): the questions above then
    // answer "cancelled" and the boxes go to standard error.
    virtual bool Interativo() const = 0;
};

// True when windows can be shown to a person: a widget application on a
// platform with a screen (not "offscreen" or "minimal").
bool TemTela();

// The Qt dialogs with `dono` as parent when there is a screen, else the
// standard-error form.
std::unique_ptr<Dialogos> CriarDialogos(QWidget *dono);

} // namespace orvo
