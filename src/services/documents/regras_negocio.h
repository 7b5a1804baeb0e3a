#pragma once
// Local check of an invoice against the authority's business rules, so that a
// caller learns before sending which rejections the invoice would get. The
// check reads the invoice model and a few settings and changes nothing.

#include "model/nfe.h"
#include "platform/types/clock.h"
#include "platform/util/timezone.h"

#include <string>
#include <vector>

namespace orvo {

class TConfiguracoes;

// What the rules read of the configuration, and the clock.
struct ContextoRegrasNegocio {
    int UFCodigo = 35;                                           // WebServices.UFCodigo
    TpcnTipoAmbiente Ambiente = TpcnTipoAmbiente::taHomologacao; // WebServices.Ambiente
    TpcnTipoEmissao FormaEmissao = TpcnTipoEmissao::teNormal;    // Geral.FormaEmissao
    TTimeZoneConf Fuso;                                          // WebServices.TimeZoneConf
    std::string UF = "SP";                                       // WebServices.UF (state zone)
    const Clock *Relogio = nullptr;                              // nullptr: the system clock
};

// The context of a component's configuration, read with the given clock.
ContextoRegrasNegocio ContextoDaConfiguracao(const TConfiguracoes &configuracoes,
                                             const Clock &relogio = DefaultClock());

struct ResultadoRegrasNegocio {
    bool Valido = true;
    // Empty when no rule fails; otherwise the header line and one line per
    // failure, each ended by CR LF.
    std::string Erros;
    // The rejection code of each line, in the same order.
    std::vector<int> Codigos;
};

ResultadoRegrasNegocio ValidarRegrasNegocio(const TNFe &nfe, const ContextoRegrasNegocio &contexto);

} // namespace orvo
