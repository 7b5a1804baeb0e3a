#pragma once
// TNFeR: reads the XML text of one NF-e or NFC-e (bare, or inside nfeProc
// with its protocol) back into the invoice model, group by group, through
// the tag reader. Tolerant: a group the text lacks leaves the model as it
// was, a field the text lacks is read as empty or zero. No schema, element
// order or namespace is checked, and codes are never validated.

#include "model/nfe.h"
#include "serialization/reader/leitor.h"

namespace orvo {

class TNFeR {
public:
    explicit TNFeR(TNFe &AOwner) : NFe(&AOwner) {}

    TLeitor Leitor; // holds the text to read in Leitor.Arquivo
    TNFe *NFe;      // the model to fill, not owned

    // Reads Leitor.Arquivo into NFe and returns true. The model should be
    // freshly constructed: groups the text lacks are not reset.
    // Raises EOrvoDFeException "Não encontrei o atributo: Id" (no digit in
    // the Id of infNFe) or "Não encontrei o atributo: versao" (a versao that
    // is not a number); conversion errors of dates, item numbers and integer
    // attributes (EConvertError) and of the transit-guide type
    // (EOrvoException) pass through. After an error the model holds what was
    // read up to that point.
    bool LerXml();
};

} // namespace orvo
