#pragma once
// The main window as the form tests make and show it: the program's folders
// of the test, stand-in dialogs, and the command line it was started with.

#include "app/forms/form_principal.h"
#include "app/forms/guarda_de_modais.h"
#include "support/app/fake_dialogs.h"

#include <QCoreApplication>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace orvo::testing {

// A window started as `orvo-nfe <argumentos>`; `dialogos` is pointed at its
// stand-in dialogs, which answer as a user at a screen when `interativo`.
inline std::unique_ptr<TFormPrincipal> criarJanela(const ProgramFolders &pastas,
                                                   std::vector<std::string> argumentos,
                                                   bool interativo, DialogosFalsos *&dialogos) {
    auto falsos = std::make_unique<DialogosFalsos>();
    falsos->interativo = interativo;
    dialogos = falsos.get();
    OpcoesFormPrincipal opcoes;
    argumentos.insert(argumentos.begin(), (pastas.instalacao / "orvo-nfe").string());
    opcoes.argumentos = std::move(argumentos);
    opcoes.pastas = pastas;
    opcoes.dialogos = std::move(falsos);
    return std::make_unique<TFormPrincipal>(std::move(opcoes));
}

// Shows the window and lets the command-line operation and a posted close run.
inline void mostrarJanela(TFormPrincipal &form) {
    form.show();
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

} // namespace orvo::testing
