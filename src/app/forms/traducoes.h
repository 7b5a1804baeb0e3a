#pragma once
// The standard dialogs and buttons of the widget library in Brazilian
// Portuguese ("Cancelar", "Abrir", "Nome do arquivo:"), from the library's own
// translation files.

namespace orvo {

// Loads the pt_BR translations of the widget library into the running
// application (once; the application owns them). False when the files are
// not installed: the dialogs then keep their English texts.
bool CarregarTraducoesQt();

} // namespace orvo
