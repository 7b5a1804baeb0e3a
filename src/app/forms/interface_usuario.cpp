/*
 * Answers the NF-e component's questions through Dialogos and an optional certificate picker.
 * PedirPinCartao checks three cases in order: without an interactive screen it throws, in
 * no-dialog mode it answers nothing, and otherwise the dialog asks for the PIN.
 */
#include "app/forms/interface_usuario.h"

#include "app/forms/user_dialogs.h"
#include "platform/exceptions.h"

namespace orvo {

void TInterfaceUsuario::ExibirMensagem(const std::string &texto) {
    FDialogos.MensagemSimples(texto);
}

std::optional<std::size_t>
TInterfaceUsuario::SelecionarCertificado(const certstore::CertificatePickerRequest &pedido) {
    // An unset picker answers nullopt, the same answer as a cancelled selection.
    if (!FSeletor)
        return std::nullopt;
    return FSeletor(pedido);
}

std::optional<std::string> TInterfaceUsuario::PedirPinCartao(const std::string &token,
                                                             const std::string &aviso) {
    // This check comes before FSemDialogoDePin, so a run without a screen raises even while PIN
    // dialogs are suppressed.
    if (!FDialogos.Interativo())
        throw EOrvoDFeException("O certificado do token \"" + token +
                                "\" exige o PIN do cartão, e sem tela não há onde digitá-lo: "
                                "abra o programa com tela para informar o PIN. Nada foi "
                                "executado.");
    if (FSemDialogoDePin)
        return std::nullopt;
    return FDialogos.PedirPinCartao(token, aviso);
}

} // namespace orvo
