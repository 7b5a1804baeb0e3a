#pragma once
// inutNFe: the request that voids a range of invoice numbers, and the reading
// back of a stored voiding (procInutNFe or a bare retInutNFe).

#include "model/codes/dfe_codes.h"
#include "model/signature.h"
#include "services/messages/ret_inut_nfe.h"

#include <string>

namespace orvo {

class TinutNFe {
public:
    TpcnTipoAmbiente tpAmb{};
    int cUF = 0;
    int ano = 0;      // four digits or two; GerarXML keeps only the last two
    std::string CNPJ; // the issuer's CNPJ, or its CPF
    int modelo = 0;
    int serie = 0;
    int nNFIni = 0;
    int nNFFin = 0;
    std::string xJust;
    std::string ID; // "ID" + digits, set by GerarXML or read
    std::string Versao;
    TRetInutNFe RetInutNFe; // the answer part of a stored voiding
    TSignature signature;   // the Signature values of a stored voiding
    std::string XML;        // the last text read

    // The request as one line without declaration. Sets ID and reduces a
    // four-digit ano to its last two digits. The Signature block is written
    // only when a stored voiding was read before (signature.URI set).
    std::string GerarXML();
    // Digits of ID + "-ped-inu.xml".
    std::string ObterNomeArquivo() const;
    // Read a procInutNFe (either spelling of the root), an inutNFe or a bare
    // retInutNFe. Never raise: false when the text does not read.
    bool LerXML(const std::string &CaminhoArquivo);
    bool LerXMLFromString(const std::string &AXML);
};

} // namespace orvo
