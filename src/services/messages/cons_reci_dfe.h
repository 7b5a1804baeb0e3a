#pragma once
// consReci: the request of the receipt query, written through the field
// writer so that the receipt number is checked.

#include "model/codes/dfe_codes.h"
#include "serialization/writer/gerador.h"

#include <string>

namespace orvo {

class TConsReciDFe {
public:
    // AVersao: versao of the root; ANameSpace: a whole attribute text put
    // into the root's start tag as it stands; AtagGrupoMsg: suffix of the
    // root's name ("NFe" for consReciNFe).
    TConsReciDFe(std::string AVersao, std::string ANameSpace, std::string AtagGrupoMsg);

    TGerador Gerador; // callers copy their writer options into Gerador.Opcoes
    TpcnTipoAmbiente tpAmb{};
    std::string nRec;

    // Writes the request into Gerador.ArquivoFormatoXML (also when a field
    // is wrong) and answers whether no alert was raised.
    bool GerarXML();
    // The digits of the receipt + "-ped-rec.xml".
    std::string ObterNomeArquivo() const;

private:
    std::string FVersao;
    std::string FNameSpace;
    std::string FtagGrupoMsg;
};

} // namespace orvo
