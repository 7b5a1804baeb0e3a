#pragma once
// TNFeIniWriter: writes an invoice model as the INI form of an invoice, the
// form TNFeIniReader reads, and returns it as text.

#include "model/nfe.h"

#include <string>

namespace orvo {

class TNFeIniWriter {
public:
    explicit TNFeIniWriter(TNFe &AOwner) : NFe(&AOwner) {}

    TNFe *NFe; // the model to write, not owned

    // The INI text of NFe: sections in document order, lines ended by CR LF,
    // no empty lines. A line break inside a value is written as "|", the
    // line-break marker of the system, so that no value can start a new key
    // or section. Raises EOrvoNFeException "NFe Inconsistente para gerar INI.
    // Chave Inválida." when infNFe.ID holds no valid access key.
    std::string GravarIni() const;
};

} // namespace orvo
