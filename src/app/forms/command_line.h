#pragma once
// The program's command line: one operation per run ("-op"), the request INI
// ("-ini") and the emission form ("-fm"), and the exit code that tells the
// host how the run ended.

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

// Why a run with an operation is refused before anything starts (settings,
// the data folder, the window): an unknown operation, an operation that
// needs a request without "-ini" (or with "-ini" and the path in the next
// argument), or a request file that does not exist. Nothing for a run
// without an operation and for one that may go on.
std::optional<std::string> RecusaDaLinhaDeComando(const std::vector<std::string> &argumentos);

// Qt's platform for a process without a display: when neither DISPLAY nor
// WAYLAND_DISPLAY names one and QT_QPA_PLATFORM is unset (or empty), sets
// QT_QPA_PLATFORM=offscreen in the process environment, so that the
// application object made afterwards starts without a screen instead of
// aborting. True when it did.
bool EscolherPlataformaSemTela();

// How a run ended, as the process exit code.
enum class CodigoSaida : int {
    sucesso = 0,        // the operation ran and succeeded
    falha = 1,          // the operation ran and failed
    nadaExecutado = 2,  // nothing ran: start-up failure, missing "-ini" or request file, an
                        // operation that is unknown or needs a person without a screen, a
                        // run without an operation and without a screen
    falhaImpressao = 3, // the operation succeeded, but printing or something local
                        // (write-back, saving, filing) failed
};

} // namespace orvo
