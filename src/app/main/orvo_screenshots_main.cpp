// orvo-nfe-telas: saves pictures of the program's windows (main window,
// voiding dialog, certificate picker, PIN dialog, status pop-up) as PNG files, for a
// person to look at. Run by scripts/screenshots under a virtual X server;
// not part of the tests.
//
//   orvo-nfe-telas <pasta de saída>
//
// The data folder is $ORVO_NFE_DIR (settings and certificate prepared by the
// script); nothing is sent anywhere.

#include "app/engine/engine_settings.h"
#include "app/forms/certificate_picker_dialog.h"
#include "app/forms/form_inutiliza.h"
#include "app/forms/form_principal.h"
#include "app/forms/form_status.h"
#include "app/forms/pfx_import.h"
#include "app/forms/pin_dialog.h"
#include "app/forms/traducoes.h"
#include "platform/certstore/cert_store.h"
#include "platform/report/plain_text.h"
#include "platform/util/files.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QThread>

#include <filesystem>
#include <iostream>
#include <string>

namespace {

namespace fs = std::filesystem;

void Esperar() {
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(25);
    }
}

bool Salvar(QWidget &janela, const fs::path &arquivo) {
    janela.show();
    janela.raise();
    Esperar();
    const bool ok = janela.grab().save(QString::fromStdString(arquivo.string()), "PNG");
    std::cout << (ok ? "" : "FALHOU: ") << arquivo.string() << std::endl;
    return ok;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::cerr << "Uso: orvo-nfe-telas <pasta de saída>" << std::endl;
        return 2;
    }
    QApplication aplicacao(argc, argv);
    QApplication::setApplicationName("NF-e 3.1");
    orvo::report::showTextsAsWritten(aplicacao);
    orvo::CarregarTraducoesQt();
    const fs::path saida = argv[1];
    orvo::forceDirectories(saida);

    orvo::OpcoesFormPrincipal opcoes;
    opcoes.argumentos = {argv[0]};
    try {
        opcoes.pastas = orvo::ResolverPastas(orvo::programFolder());
    } catch (const std::exception &e) {
        std::cerr << e.what() << std::endl;
        return 2;
    }
    orvo::TFormPrincipal form(std::move(opcoes));
    if (!form.FalhaInicio().empty())
        std::cerr << "Aviso: " << form.FalhaInicio() << std::endl;
    bool ok = Salvar(form, saida / "janela-principal.png");

    orvo::TFormInutiliza inutiliza("11222333000181", nullptr, form.Dialogs(), orvo::DefaultClock(),
                                   &form);
    inutiliza.EditSerie().setText("1");
    inutiliza.EditNumIni().setText("120");
    inutiliza.EditJustificativa().setText("Numeração pulada por falha no sistema");
    ok = Salvar(inutiliza, saida / "inutilizacao.png") && ok;
    inutiliza.hide();

    orvo::certstore::CertificatePickerRequest pedido;
    pedido.title = "Selecione um Certificado";
    pedido.text = "Selecione o Certificado que deseja utilizar:";
    if (auto store =
            orvo::certstore::CertStore::open(orvo::certstore::StoreScope::currentUser, "My"))
        pedido.certificates = store->certificates();
    orvo::TFormCertificados seletor(pedido, form.Dialogs(), orvo::ImportarPfx, &form);
    ok = Salvar(seletor, saida / "seletor-certificado.png") && ok;
    seletor.hide();

    // The PIN dialog as it comes back after a refused PIN.
    orvo::TFormPinCartao pin("TOKEN DEMONSTRACAO",
                             "O cartão não pode ser acessado porque o PIN errado foi apresentado. "
                             "Restam poucas tentativas antes do bloqueio do cartão.",
                             &form);
    pin.EditPin().setText("1234");
    ok = Salvar(pin, saida / "pin-cartao.png") && ok;
    pin.EditPin().clear();
    pin.hide();

    orvo::TFormStatus status;
    status.PanelStatus().setText("Enviando dados da NFe...");
    ok = Salvar(status, saida / "status.png") && ok;
    return ok ? 0 : 1;
}
