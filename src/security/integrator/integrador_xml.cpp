/*
 * Writes the integrator command frame, its constructor block and its parameters into a shared
 * TGerador as nested groups, every text field with length limits 1 to kTamanhoMaximo. GerarMetodo
 * and FinalizarMetodo must bracket the parameters and see the same AdicionarParametros value so
 * that opened and closed groups match.
 */
#include "security/integrator/integrador_xml.h"

namespace orvo {

namespace {
constexpr int kTamanhoMaximo = 99;

// Builds a start tag with a Nome attribute; for example comNome("Metodo", "numeroSessao") gives
// Metodo Nome="numeroSessao", which is closed later by the bare "/Metodo".
std::string comNome(const std::string &tag, const std::string &nome) {
    return tag + " Nome=\"" + nome + "\"";
}
} // namespace

void TMetodo::GerarMetodo(int Valor, const std::string &Componente, const std::string &Metodo) {
    gerador_.wGrupo("Integrador");
    gerador_.wGrupo("Identificador");
    gerador_.wCampo(TpcnTipoCampo::tcStr, "", "Valor", 1, kTamanhoMaximo, 1, std::to_string(Valor));
    gerador_.wGrupo("/Identificador");
    gerador_.wGrupo(comNome("Componente", Componente));
    gerador_.wGrupo(comNome("Metodo", Metodo));
    if (AdicionarParametros)
        gerador_.wGrupo("Parametros");
}

void TMetodo::FinalizarMetodo() {
    // Must match the flag used in GerarMetodo, otherwise a Parametros group is left open or closed
    // twice.
    if (AdicionarParametros)
        gerador_.wGrupo("/Parametros");
    gerador_.wGrupo("/Metodo");
    gerador_.wGrupo("/Componente");
    gerador_.wGrupo("/Integrador");
}

void TConstrutor::GerarConstructor(const std::string &Nome, const std::string &Valor) {
    gerador_.wGrupo("Construtor");
    gerador_.wGrupo("Parametros");
    gerador_.wGrupo("Parametro");
    gerador_.wCampo(TpcnTipoCampo::tcStr, "", "Nome", 1, kTamanhoMaximo, 1, Nome);
    gerador_.wCampo(TpcnTipoCampo::tcStr, "", "Valor", 1, kTamanhoMaximo, 1, Valor);
    gerador_.wGrupo("/Parametro");
    gerador_.wGrupo("/Parametros");
    gerador_.wGrupo("/Construtor");
}

void TParametro::GerarParametro(const std::string &Nome, const ValorCampo &Valor,
                                TpcnTipoCampo Tipo, bool ParseTextoXML) {
    gerador_.wGrupo("Parametro");
    gerador_.wCampo(TpcnTipoCampo::tcStr, "", "Nome", 1, kTamanhoMaximo, 1, Nome);
    gerador_.wCampo(Tipo, "", "Valor", 1, kTamanhoMaximo, 1, Valor, "", ParseTextoXML);
    gerador_.wGrupo("/Parametro");
}

} // namespace orvo
