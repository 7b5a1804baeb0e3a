#pragma once
// The modal dialog that asks for a smart card's PIN: the card's label, the
// reason the last PIN was refused (when there was one), a masked field and
// OK/Cancelar. The PIN typed lives only in the field until it is read; the
// field is emptied as soon as it has been.

#include <QDialog>

#include <optional>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace orvo {

class TFormPinCartao : public QDialog {
public:
    TFormPinCartao(const std::string &token, const std::string &aviso, QWidget *parent = nullptr);
    ~TFormPinCartao() override;

    QLineEdit &EditPin() { return *FEditPin; }
    QLabel &LabelAviso() { return *FLabelAviso; }
    QPushButton &BotaoOk() { return *FOk; }
    QPushButton &BotaoCancelar() { return *FCancelar; }

    // The PIN typed, taken out of the field (which is left empty); nothing
    // when the dialog was cancelled.
    std::optional<std::string> RetirarPin();

private:
    QLineEdit *FEditPin;
    QLabel *FLabelAviso;
    QPushButton *FOk;
    QPushButton *FCancelar;
};

// Shows the dialog modally over `dono` and answers the PIN, or nothing when
// the person cancels.
std::optional<std::string> PedirPinCartaoNaTela(QWidget *dono, const std::string &token,
                                                const std::string &aviso);

} // namespace orvo
