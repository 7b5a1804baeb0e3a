#pragma once
// TFormStatus: the small frameless pop-up that tells what a running operation
// is doing, and the one-at-a-time control the operations use to show it.

#include <QWidget>

#include <memory>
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

    // The pop-up; null when none is shown.
    TFormStatus *Form() const { return FForm.get(); }

private:
    std::unique_ptr<TFormStatus> FForm;
};

} // namespace orvo
