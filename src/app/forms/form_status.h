#pragma once
// TFormStatus: the small frameless pop-up that tells what a running operation
// is doing, and the one-at-a-time control the operations use to show it.

#include "model/codes/nfe_layout_codes.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <string>

class QLabel;
class QPushButton;

namespace orvo {

class TFormStatus : public QWidget {
public:
    explicit TFormStatus(QWidget *parent = nullptr);

    QLabel &PanelTituloStatus() { return *FTitulo; }
    QLabel &PanelStatus() { return *FStatus; }
    // "Cancelar": shown only while the pop-up tells of a wait the person
    // can stop.
    QPushButton &BotaoCancelar() { return *FCancelar; }
    bool isShow() const { return FisShow; }
    // Makes room for a longer text over several lines and shows "Cancelar".
    void ModoEspera();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLabel *FTitulo;
    QLabel *FStatus;
    QPushButton *FCancelar;
    bool FisShow = false;
};

// At most one pop-up, from the first MostrarStatus of an operation to its
// OcultarStatus.
class ControleStatus {
public:
    ControleStatus();
    ~ControleStatus();
    ControleStatus(const ControleStatus &) = delete;
    ControleStatus &operator=(const ControleStatus &) = delete;

    // Creates the pop-up when there is none, shows the text, brings it to the
    // front and lets it repaint. Pending user input (clicks, keys) is not
    // processed here: it waits until the operation has returned.
    void MostrarStatus(const std::string &texto);
    // The pop-up of a wait the person can stop: the text, and "Cancelar",
    // which ends the wait; while it is up it is the only window of the
    // program that takes clicks and keys.
    void MostrarEspera(const std::string &texto);
    // "Cancelar" of the wait was clicked (until the pop-up is freed).
    bool EsperaCancelada() const { return FEsperaCancelada; }
    // Frees the pop-up, when there is one.
    void OcultarStatus();
    // Follows the NF-e component's status: stIdle frees the pop-up, the
    // service statuses show their text, any later status keeps the current
    // one. The program shows its operations' own texts and does not connect
    // this to the component.
    void StatusComponente(TStatusOrvoNFe status);

    // The pop-up; null when none is shown.
    TFormStatus *Form() const { return FForm.get(); }

private:
    std::unique_ptr<TFormStatus> FForm;
    bool FEsperaCancelada = false;
};

// The pop-up text of a component status; nothing for stIdle and for the
// statuses without a text of their own.
std::optional<std::string> TextoStatusComponente(TStatusOrvoNFe status);

} // namespace orvo
