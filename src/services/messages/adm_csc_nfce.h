#pragma once
// admCscNFCe: the request that queries, creates or revokes the taxpayer's
// NFC-e security codes (CSC).

#include "model/codes/dfe_codes.h"
#include "model/codes/nfe_layout_codes.h"
#include "platform/types/clock.h"

#include <string>

namespace orvo {

class TAdmCSCNFCe {
public:
    std::string Versao;
    TpcnTipoAmbiente tpAmb{};
    TpcnIndOperacao indOP{};
    std::string raizCNPJ;  // the first eight digits of the CNPJ
    int idCsc = 0;         // the code to revoke
    std::string codigoCsc; // the code to revoke

    // One line of XML without declaration; dadosCsc (idCsc in six digits and
    // the code) only for a revocation.
    std::string GerarXML() const;
    // "yyyymmddhhnnss-ped-csc.xml" at the clock's current time.
    std::string ObterNomeArquivo(const Clock &relogio = DefaultClock()) const;
};

} // namespace orvo
