#pragma once
// distDFeInt: the request of the document distribution, asking for the
// documents after a last NSU, for one NSU or for one access key.

#include "model/codes/dfe_codes.h"
#include "platform/types/clock.h"
#include "serialization/writer/gerador.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace orvo {

// An NSU text as a number: a whole number of up to 15 digits (blanks around
// it ignored); anything else is 0.
std::int64_t NSUParaNumero(std::string_view texto);

class TDistDFeInt {
public:
    // AVersao: versao of the root; ANameSpace: an attribute text put into the
    // root's start tag as it stands; AtagGrupoMsg: a group around the message
    // ("" for none); AtagconsChDFe and AtagchDFe: the query-by-key group and
    // its key element; AGerarcUFAutor: whether cUFAutor is written.
    TDistDFeInt(std::string AVersao, std::string ANameSpace, std::string AtagGrupoMsg,
                std::string AtagconsChDFe, std::string AtagchDFe, bool AGerarcUFAutor);

    TGerador Gerador; // its ArquivoFormatoXML is the request
    TpcnTipoAmbiente tpAmb{};
    int cUFAutor = 0;
    std::string CNPJCPF;
    std::string ultNSU;
    std::string NSU;
    std::string Chave;

    // Writes the request: one NSU when NSU is set, else the key when Chave is
    // set, else the documents after ultNSU. True when no alert was raised.
    bool GerarXML();
    // "yyyymmddhhnnss-con-dist-dfe.xml" at the clock's current time.
    std::string ObterNomeArquivo(const Clock &relogio = DefaultClock()) const;

private:
    std::string FVersao;
    std::string FNameSpace;
    std::string FtagGrupoMsg;
    std::string FtagconsChDFe;
    std::string FtagchDFe;
    bool FGerarcUFAutor;
};

} // namespace orvo
