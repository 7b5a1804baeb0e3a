#include "app/forms/command_line.h"

namespace orvo {

std::string ValorParametro(const std::vector<std::string> &argumentos, std::string_view prefixo,
                           std::string_view padrao) {
    for (std::size_t i = 1; i < argumentos.size(); ++i) {
        const std::string &argumento = argumentos[i];
        if (argumento.starts_with(prefixo))
            return argumento.substr(prefixo.size());
    }
    return std::string(padrao);
}

TOperacaoNFe OperacaoDoParametro(std::string_view valor) {
    if (valor == "ENVIAR")
        return TOperacaoNFe::opEnviar;
    if (valor == "CANCELAR")
        return TOperacaoNFe::opCancelar;
    if (valor == "IMPORTAR")
        return TOperacaoNFe::opImportar;
    if (valor == "INUTILIZA")
        return TOperacaoNFe::opInutilizar;
    if (valor == "CCE")
        return TOperacaoNFe::opCCE;
    return TOperacaoNFe::opNenhum;
}

} // namespace orvo
