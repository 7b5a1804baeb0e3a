#pragma once
// Building blocks of the integrator's command XML: the method frame
// (Integrador / Identificador / Componente / Metodo), the constructor group
// and one parameter. Each is bound to a field writer and appends to it.

#include "model/codes/dfe_codes.h"
#include "serialization/writer/gerador.h"
#include "serialization/writer/valor_campo.h"

#include <string>

namespace orvo {

class TMetodo {
public:
    explicit TMetodo(TGerador &Gerador) : gerador_(Gerador) {}
    // Opens Integrador, writes Identificador/Valor, opens Componente and
    // Metodo with their Nome attributes and, with AdicionarParametros, opens
    // Parametros.
    void GerarMetodo(int Valor, const std::string &Componente, const std::string &Metodo);
    // Closes what GerarMetodo opened.
    void FinalizarMetodo();

    bool AdicionarParametros = true;

private:
    TGerador &gerador_;
};

class TConstrutor {
public:
    explicit TConstrutor(TGerador &Gerador) : gerador_(Gerador) {}
    void GerarConstructor(const std::string &Nome, const std::string &Valor);

private:
    TGerador &gerador_;
};

class TParametro {
public:
    explicit TParametro(TGerador &Gerador) : gerador_(Gerador) {}
    void GerarParametro(const std::string &Nome, const ValorCampo &Valor,
                        TpcnTipoCampo Tipo = TpcnTipoCampo::tcStr, bool ParseTextoXML = true);

private:
    TGerador &gerador_;
};

} // namespace orvo
