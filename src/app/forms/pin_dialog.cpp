/*
 * Builds the smart-card PIN dialog and takes the PIN out of it. The constructor lays out the card
 * label, the masked field, the warning and OK/Cancelar, with OK enabled only while the field holds
 * text. RetirarPin copies the typed text into a std::string, empties the field and wipes the
 * intermediate UTF-8 bytes with OPENSSL_cleanse; the destructor empties the field again.
 * PedirPinCartaoNaTela runs the dialog with exec and calls RetirarPin once it returns.
 */
#include "app/forms/pin_dialog.h"

#include "app/forms/widgets.h"
#include "platform/report/plain_text.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <openssl/crypto.h>

#include <memory>

namespace orvo {

namespace {

// Empties the field; the text it held is overwritten where it can be reached.
void LimparCampo(QLineEdit &campo) {
    QString texto = campo.text();
    campo.clear();
    // `texto` shared the field's buffer until the field let go of it: writing
    // now overwrites that buffer in place.
    texto.fill(QChar(u'\0'));
}

} // namespace

TFormPinCartao::TFormPinCartao(const std::string &token, const std::string &aviso, QWidget *parent)
    : QDialog(parent) {
    setObjectName("FormPinCartao");
    setWindowTitle("PIN do cartão");
    setModal(true);

    auto layout = std::make_unique<QVBoxLayout>();
    QLabel *rotulo = report::plainLabel(
        QString::fromStdString("Digite o PIN do cartão \"" + token + "\":"), this);
    rotulo->setObjectName("LabelToken");
    rotulo->setWordWrap(true);
    layout->addWidget(rotulo);

    FEditPin = Filho<QLineEdit>(this);
    FEditPin->setObjectName("EditPin");
    FEditPin->setEchoMode(QLineEdit::Password);
    // The hints ask input methods not to display, predict or capitalise what is typed.
    FEditPin->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData |
                                  Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    // The field is at least as wide as 24 '0' characters in its own font.
    FEditPin->setMinimumWidth(FEditPin->fontMetrics().horizontalAdvance(QString(24, u'0')));
    layout->addWidget(FEditPin);

    FLabelAviso = report::plainLabel(QString::fromStdString(aviso), this);
    FLabelAviso->setObjectName("LabelAviso");
    FLabelAviso->setWordWrap(true);
    FLabelAviso->setStyleSheet("color: #b00000; font-weight: bold;");
    // With an empty `aviso` the warning label stays hidden and takes no room.
    FLabelAviso->setVisible(!aviso.empty());
    layout->addWidget(FLabelAviso);

    QDialogButtonBox *botoes = Filho<QDialogButtonBox>(this);
    FOk = botoes->addButton(QString("OK"), QDialogButtonBox::AcceptRole);
    FOk->setObjectName("BotaoOk");
    FOk->setDefault(true);
    // OK starts disabled, and the textChanged connection below enables it only while the field
    // holds text.
    FOk->setEnabled(false);
    FCancelar = botoes->addButton(QString("Cancelar"), QDialogButtonBox::RejectRole);
    FCancelar->setObjectName("BotaoCancelar");
    layout->addWidget(botoes);
    setLayout(layout.release());

    QObject::connect(FEditPin, &QLineEdit::textChanged,
                     [this](const QString &texto) { FOk->setEnabled(!texto.isEmpty()); });
    QObject::connect(botoes, &QDialogButtonBox::accepted, this, &QDialog::accept);
    QObject::connect(botoes, &QDialogButtonBox::rejected, this, &QDialog::reject);
    FEditPin->setFocus();
}

TFormPinCartao::~TFormPinCartao() {
    LimparCampo(*FEditPin);
}

std::optional<std::string> TFormPinCartao::RetirarPin() {
    // result() is Accepted only after accept(); a cancelled or closed dialog answers nothing, but
    // the field is still wiped.
    if (result() != QDialog::Accepted) {
        LimparCampo(*FEditPin);
        return std::nullopt;
    }
    QByteArray bytes = FEditPin->text().toUtf8();
    LimparCampo(*FEditPin);
    // The copy into `pin` must come before the cleanse, or it would copy the zeroed bytes.
    std::string pin(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    OPENSSL_cleanse(bytes.data(), static_cast<std::size_t>(bytes.size()));
    return pin;
}

std::optional<std::string> PedirPinCartaoNaTela(QWidget *dono, const std::string &token,
                                                const std::string &aviso) {
    TFormPinCartao dialogo(token, aviso, dono);
    // The result of exec is not used: RetirarPin reads result() itself. The dialog lives on the
    // stack, so its destructor wipes the field again when this function returns.
    dialogo.exec();
    return dialogo.RetirarPin();
}

} // namespace orvo
