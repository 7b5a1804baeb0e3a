#pragma once
// The program's command line: one operation per run ("-op"), the request INI
// ("-ini") and the emission form ("-fm"), and the exit code that tells the
// host how the run ended.

#include "app/engine/engine_settings.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvo {

enum class TOperacaoNFe { opNenhum, opEnviar, opCancelar, opImportar, opInutilizar, opCCE };

// The value of a parameter written as its prefix immediately followed by the
// value in one argument ("-opENVIAR", "-ini/pedidos/nota.ini"). The program
// path (argument 0) is never examined, and an argument counts only when it
// starts with the prefix (case-sensitive): a path holding "-op" or "-ini"
// elsewhere is not taken for a parameter. The first matching argument
// decides; `padrao` when none matches.
std::string ValorParametro(const std::vector<std::string> &argumentos, std::string_view prefixo,
                           std::string_view padrao);

// "ENVIAR", "CANCELAR", "IMPORTAR", "INUTILIZA", "CCE" (exact, upper case);
// anything else is opNenhum.
TOperacaoNFe OperacaoDoParametro(std::string_view valor);

// Some argument after the program path starts with "-op": the run carries
// out one operation and ends.
bool TemOperacao(const std::vector<std::string> &argumentos);

// Some argument after the program path is "--help" or "-h".
bool PedeAjuda(const std::vector<std::string> &argumentos);

// How orvo-nfe is called, in Portuguese, ending with a line break.
std::string UsoOrvoNFe();

// Why a run is refused before anything starts (settings, the data folder,
// the window): an unknown operation, an operation that needs a request
// without "-ini" (or with "-ini" and the path in the next argument), a
// request file that does not exist, or "-fm" holding no emission form of the
// layout (one digit, 1 to 7 or 9; this refuses a run without an operation
// too).
// Nothing for a run that may go on.
std::optional<std::string> RecusaDaLinhaDeComando(const std::vector<std::string> &argumentos);

// Why a run is refused once it is known whether a person can see a window:
// without a screen, -opIMPORTAR (a person picks the file) and -opINUTILIZA
// (voiding is done in the "Inutilizar" window) have nothing to run. Asked
// before the data folder, so that nobody waits for the folder to learn it.
std::optional<std::string> RecusaSemTela(const std::vector<std::string> &argumentos, bool temTela);

// What -opIMPORTAR without a screen and -opINUTILIZA answer: also the
// window's answer once it is open.
inline constexpr const char *kImportarSemTela =
    "A operação IMPORTAR precisa que uma pessoa escolha o arquivo XML; sem tela nada foi feito.";
inline constexpr const char *kInutilizaSoPelaJanela =
    "A inutilização de numeração é feita somente pela janela \"Inutilizar\"; -opINUTILIZA não "
    "executa nada.";

// The Qt platforms a run tries, in order, given to the application object as
// its "-platform" argument (Qt takes a list separated by ';'): the display's
// own platform first, then "offscreen", so that a display that cannot be
// reached (a service or an ssh session that inherited a closed desktop's
// DISPLAY) never aborts the process.
struct PlataformaQt {
    // "offscreen" without a display; "xcb;offscreen" for DISPLAY,
    // "wayland;offscreen" for WAYLAND_DISPLAY ("xcb;wayland;offscreen" for
    // both); a QT_QPA_PLATFORM the user set comes first instead, with
    // ";offscreen" added unless it names it. Empty when the arguments name a
    // platform themselves ("-platform"): that choice is left alone.
    std::string plataformas;
    // The display the environment names ("DISPLAY=:0"), empty when none:
    // what a message says could not be reached.
    std::string tela;
    // The first platform asked for is not "offscreen": ending on offscreen
    // means the display could not be reached.
    bool pedeTela = false;
};
PlataformaQt EscolherPlataforma(const std::vector<std::string> &argumentos,
                                const LerAmbiente &ambiente = AmbienteDoProcesso);

// What is said when the display named in `tela` could not be reached: for a
// window, why none opens (the run ends with nadaExecutado); for a run
// without a window, that it goes on without a screen.
std::string MensagemJanelaSemTela(const std::string &tela);
std::string AvisoTelaInacessivel(const std::string &tela);

// How a run ended, as the process exit code.
enum class CodigoSaida : int {
    sucesso = 0,        // the operation ran and succeeded
    falha = 1,          // the operation ran and failed: the authority refused it, or the
                        // program refused the request before sending it (a value, the schema
                        // check); or its outcome is still open (the error file says "Situação
                        // indefinida")
    nadaExecutado = 2,  // nothing ran: start-up failure, missing "-ini" or request file, an
                        // operation that is unknown or needs a person without a screen, an
                        // invalid "-fm", a run without an operation and without a screen
    falhaImpressao = 3, // the operation succeeded, but printing or something local
                        // (write-back, saving, filing) failed
};

} // namespace orvo
