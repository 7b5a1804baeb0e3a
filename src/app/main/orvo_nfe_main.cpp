// orvo-nfe: the program. Without arguments it opens the main window; with
// "-op<OPERAÇÃO> -ini<pedido>" it carries out that one operation and ends
// with an exit code the host can read (see CodigoSaida).
//
//   orvo-nfe --importar-pfx <arquivo>   imports a PFX file into the user's
//                                       certificate store (password from
//                                       standard input), prints its serial
//                                       number and ends.
//   orvo-nfe --help | -h                prints the usage and ends.
//
// An operation needs no display: without one (a service, cron, ssh) Qt's
// offscreen platform is chosen before Qt starts, and a display that cannot
// be reached falls back to it (see AplicacaoQt). Without a screen and without
// an operation there is nothing to do: the usage (or, when the display named
// did not answer, why no window opens) goes to standard error and the run
// ends with 2.

#include "app/engine/engine_settings.h"
#include "app/engine/processo_nfe.h"
#include "app/forms/aplicacao_qt.h"
#include "app/forms/command_line.h"
#include "app/forms/form_principal.h"
#include "app/forms/pfx_import.h"
#include "app/forms/program_settings.h"
#include "app/forms/traducoes.h"
#include "app/forms/user_dialogs.h"
#include "platform/util/files.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// One line of standard input, without echo when it is a terminal.
std::string LerSenha() {
    termios antes{};
    const bool terminal = ::isatty(STDIN_FILENO) != 0 && ::tcgetattr(STDIN_FILENO, &antes) == 0;
    if (terminal) {
        std::cerr << "Senha do certificado: " << std::flush;
        termios semEco = antes;
        semEco.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &semEco);
    }
    std::string senha;
    std::getline(std::cin, senha);
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &antes);
        std::cerr << std::endl;
    }
    if (!senha.empty() && senha.back() == '\r')
        senha.pop_back();
    return senha;
}

int ImportarPfxDaLinhaDeComando(const std::vector<std::string> &argumentos) {
    if (argumentos.size() != 3) {
        std::cerr << "Uso: orvo-nfe --importar-pfx <arquivo>" << std::endl;
        return static_cast<int>(orvo::CodigoSaida::nadaExecutado);
    }
    try {
        const auto certificado = orvo::ImportarPfx(argumentos[2], LerSenha());
        std::cout << certificado.serialNumber() << std::endl;
        return static_cast<int>(orvo::CodigoSaida::sucesso);
    } catch (const std::exception &e) {
        std::cerr << e.what() << std::endl;
        return static_cast<int>(orvo::CodigoSaida::falha);
    }
}

// The end of a command-line run without a screen once its results are
// written and the window (with the engine) is gone: what an ordinary return
// has left to do only gives memory back, and the libraries' teardown is a
// large part of so short a run; the system takes it all back at once (and
// the data folder's lock with it).
[[noreturn]] void TerminarJa(int codigo) {
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::_Exit(codigo);
}

} // namespace

int main(int argc, char **argv) {
    const std::vector<std::string> argumentos(argv, argv + argc);
    if (argumentos.size() >= 2 && argumentos[1] == "--importar-pfx")
        return ImportarPfxDaLinhaDeComando(argumentos);
    if (orvo::PedeAjuda(argumentos)) {
        std::cout << orvo::UsoOrvoNFe() << std::flush;
        return static_cast<int>(orvo::CodigoSaida::sucesso);
    }
    // What cannot run is refused before the settings, the data folder or
    // the window are touched: nobody waits for the folder to learn it.
    if (const auto recusa = orvo::RecusaDaLinhaDeComando(argumentos)) {
        std::cerr << *recusa << std::endl;
        return static_cast<int>(orvo::CodigoSaida::nadaExecutado);
    }

    orvo::OpcoesFormPrincipal opcoes;
    opcoes.argumentos = argumentos;
    try {
        opcoes.pastas = orvo::ResolverPastas(orvo::programFolder());
        orvo::forceDirectories(opcoes.pastas.dados);
    } catch (const std::exception &e) {
        std::cerr << e.what() << std::endl;
        return static_cast<int>(orvo::CodigoSaida::nadaExecutado);
    }
    // An invoice to issue: what it needs is prepared meanwhile.
    std::jthread preparo;
    if (orvo::OperacaoDoParametro(orvo::ValorParametro(argumentos, "-op", "")) ==
        orvo::TOperacaoNFe::opEnviar)
        preparo = orvo::AdiantarPreparoDaEmissao(opcoes.pastas.instalacao);

    const orvo::AplicacaoQt aplicacao(argc, argv, "NF-e 3.1");
    const bool linhaDeComando = orvo::TemOperacao(argumentos);
    const bool temTela = orvo::TemTela();
    if (!linhaDeComando && !temTela) {
        // No window anybody could use, and no operation to run.
        if (aplicacao.TelaInacessivel())
            std::cerr << orvo::MensagemJanelaSemTela(aplicacao.Tela()) << std::endl;
        else
            std::cerr << orvo::UsoOrvoNFe() << std::flush;
        TerminarJa(static_cast<int>(orvo::CodigoSaida::nadaExecutado));
    }
    if (aplicacao.TelaInacessivel())
        std::cerr << orvo::AvisoTelaInacessivel(aplicacao.Tela()) << std::endl;
    if (const auto recusa = orvo::RecusaSemTela(argumentos, temTela)) {
        std::cerr << *recusa << std::endl;
        TerminarJa(static_cast<int>(orvo::CodigoSaida::nadaExecutado));
    }
    orvo::CarregarTraducoesQt();
    // An environment config.ini does not name stops everything before any
    // operation: in a window it is shown, and it always reaches standard
    // error.
    if (const auto recusa = orvo::RecusaDoAmbienteDaEmpresa(opcoes.pastas.dados /
                                                            orvo::kArquivoConfiguracaoEmpresa)) {
        if (!linhaDeComando)
            orvo::CriarDialogos(nullptr)->ErroPadrao(*recusa);
        std::cerr << *recusa << std::endl;
        TerminarJa(static_cast<int>(orvo::CodigoSaida::nadaExecutado));
    }

    auto formulario = std::make_unique<orvo::TFormPrincipal>(std::move(opcoes));
    orvo::TFormPrincipal &form = *formulario;
    if (!form.FalhaInicio().empty() && form.ExecucaoPorLinhaDeComando()) {
        // A command-line run that cannot start ends here: nobody would close
        // the window.
        std::cerr << form.FalhaInicio() << std::endl;
        return static_cast<int>(orvo::CodigoSaida::nadaExecutado);
    }
    if (form.ExecucaoPorLinhaDeComando() && !form.Dialogs().Interativo()) {
        const int codigo = static_cast<int>(form.ExecutarSemJanela());
        formulario.reset();
        TerminarJa(codigo);
    }
    form.show();
    QApplication::exec();
    return form.ExecucaoPorLinhaDeComando() ? static_cast<int>(form.ExitCode()) : 0;
}
