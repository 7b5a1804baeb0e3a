#pragma once
// TProcDFe: the protocol of any fiscal document and the assembly of its
// processed form (the document element followed by its protocol, inside a
// group element such as nfeProc). Tag names, namespace text and version are
// fixed at construction.

#include "model/codes/dfe_codes.h"
#include "platform/types/datetime.h"
#include "platform/util/timezone.h"

#include <string>

namespace orvo {

class TProcDFe {
public:
    // AVersao: the version written into group and protocol; ANameSpace: a
    // whole attribute text (xmlns="..."); AGrupo: the group tag ("nfeProc");
    // ADocumento: the document tag ("NFe"). `fuso` gives the receipt time's
    // offset when the protocol is written from its fields.
    TProcDFe(std::string AVersao, std::string ANameSpace, std::string AGrupo,
             std::string ADocumento, TTimeZoneConf fuso = {});

    std::string PathDFe;
    std::string PathRetConsReciDFe;
    std::string PathRetConsSitDFe;
    std::string Id;
    TpcnTipoAmbiente tpAmb{};
    std::string verAplic;
    std::string chDFe;
    TDateTime dhRecbto = 0;
    std::string nProt;
    std::string digVal;
    int cStat = 0;
    std::string xMotivo;
    int cMsg = 0;
    std::string xMsg;
    std::string XML_DFe;
    std::string XML_prot;
    TTimeZoneConf FusoHorario;

    const std::string &Versao() const { return FVersao; }

    // The processed document, or the empty text when it cannot be put
    // together. With neither text set, both are first gathered from the
    // document file and a stored answer or the fields. Raises
    // EOrvoDFeException when the document file or the chosen answer file is
    // missing and when the document has no key.
    std::string GerarXML();

    // Copies every field above but the construction values.
    void Assign(const TProcDFe &Source);

private:
    std::string ProtocoloDoRecibo(const std::string &resposta);

    std::string FVersao;
    std::string FNameSpace;
    std::string FGrupo;
    std::string FDocumento;
};

} // namespace orvo
