#pragma once
// TFormStatus: the small frameless pop-up that tells what a running operation
// is doing, and the one-at-a-time control the operations use to show it.

#include "model/codes/nfe_layout_codes.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <string>

class QLabel;

namespace orvo {

class TFormStatus : public QWidget {
public:
    explicit TFormStatus(QWidget *parent = nullptr);

    QLabel &PanelTituloStatus() { return *FTitulo; }
    QLabel &PanelStatus() { return *FStatus; }
    bool isShow() const { return FisShow; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLabel *FTitulo;
    QLabel *FStatus;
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
};

// The pop-up text of a component status; nothing for stIdle and for the
// statuses without a text of their own.
std::optional<std::string> TextoStatusComponente(TStatusOrvoNFe status);

} // namespace orvo
