#pragma once
// The program's command line: one operation per run ("-op"), the request INI
// ("-ini") and the emission form ("-fm"), and the exit code that tells the
// host how the run ended.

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

// How a run ended, as the process exit code.
enum class CodigoSaida : int {
    sucesso = 0,        // the operation ran and succeeded
    falha = 1,          // the operation ran and failed
    nadaExecutado = 2,  // nothing ran: start-up failure, missing "-ini", an operation
                        // that is unknown or needs a person without a screen
    falhaImpressao = 3, // the operation succeeded, but printing or something local
                        // (write-back, saving, filing) failed
};

} // namespace orvo
