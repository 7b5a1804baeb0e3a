// orvo-danfe: the DANFE viewer (see app/viewer/visualizador_danfe.h).
// Without a display it writes the PDF: Qt's offscreen platform is chosen
// before Qt starts, and a display that cannot be reached falls back to it
// (see AplicacaoQt). With a screen, why it printed nothing is shown in the
// program's error box.

#include "app/engine/engine_settings.h"
#include "app/forms/aplicacao_qt.h"
#include "app/forms/command_line.h"
#include "app/forms/traducoes.h"
#include "app/forms/user_dialogs.h"
#include "app/viewer/visualizador_danfe.h"
#include "platform/util/files.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char **argv) {
    const std::vector<std::string> argumentos(argv, argv + argc);
    if (orvo::PedeAjuda(argumentos)) {
        std::cout << orvo::UsoVisualizadorDANFE() << std::endl;
        return 0;
    }
    const orvo::AplicacaoQt aplicacao(argc, argv, "orvo-danfe");
    if (aplicacao.TelaInacessivel())
        std::cerr << orvo::AvisoTelaInacessivel(aplicacao.Tela()) << std::endl;
    // The boxes' own buttons ("Mostrar detalhes...") in Portuguese.
    orvo::CarregarTraducoesQt();
    // The Qt boxes with a screen; without one nothing is shown.
    const auto dialogos = orvo::CriarDialogos(nullptr);
    return orvo::ExecutarVisualizadorDANFE(
        argumentos, [] { return orvo::ResolverPastas(orvo::programFolder()); },
        orvo::TelaComCaixa(*dialogos), std::cout, std::cerr);
}
