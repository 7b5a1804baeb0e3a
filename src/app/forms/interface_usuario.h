#pragma once
// What the NF-e component asks of the person at the program, answered by the
// program's dialogs: message boxes, the certificate picker and a smart card's
// PIN. Without a screen no PIN can be typed: the question ends the operation
// with a message saying that the card's PIN is needed.

#include "platform/certstore/certificate_picker.h"
#include "security/frame/orvo_dfe.h"

#include <optional>
#include <string>

namespace orvo {

class Dialogos;

class TInterfaceUsuario final : public DFeUserInterface {
public:
    explicit TInterfaceUsuario(Dialogos &dialogos) : FDialogos(dialogos) {}

    void ExibirMensagem(const std::string &texto) override;
    std::optional<std::size_t>
    SelecionarCertificado(const certstore::CertificatePickerRequest &pedido) override;
    std::optional<std::string> PedirPinCartao(const std::string &token,
                                              const std::string &aviso) override;

    // While set, a PIN question opens no dialog and answers that no PIN was
    // given: the data folder is held then, and no dialog waits for a person
    // with it held (the window asks for the PIN before it takes the folder).
    void SetSemDialogoDePin(bool valor) { FSemDialogoDePin = valor; }
    bool SemDialogoDePin() const { return FSemDialogoDePin; }

    // The certificate picker (none: selection counts as cancelled).
    void SetSeletor(certstore::CertificatePicker seletor) { FSeletor = std::move(seletor); }

private:
    Dialogos &FDialogos;
    certstore::CertificatePicker FSeletor;
    bool FSemDialogoDePin = false;
};

} // namespace orvo
