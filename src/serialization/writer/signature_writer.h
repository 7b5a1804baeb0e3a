#pragma once
// The XML Signature element (enveloped form) as this system writes it: the
// element of a signed document as text, the empty template that the signer
// fills in, and the Id that the reference points to.

#include "model/signature.h"
#include "platform/ssl_digest.h"
#include "serialization/writer/gerador.h"

#include <string>

namespace orvo {

// Writes the Signature element of a TSignature through its own field writer.
class SignatureWriter {
public:
    TGerador Gerador; // holds the written text and its alerts

    // Writes the element into Gerador.ArquivoFormatoXML (output, alerts and
    // levels of the field writer start afresh); true when no alert was raised.
    bool GerarXML(const TSignature &Signature);
};

// The empty Signature element that the signer inserts before computing the
// digest and the signature value. `IdReferencia` is the Id of the element to
// sign, without "#" (empty gives an empty Reference URI); the two attribute
// texts go verbatim into the Signature and SignatureValue start tags; the
// digest chooses the algorithms: SHA-256 and SHA-512 by name, SHA-1 for
// every other value.
std::string ModeloElementoAssinatura(const std::string &IdReferencia, bool ComCertificado,
                                     const std::string &AtributoSignature,
                                     const std::string &AtributoSignatureValue, TSSLDgst Digest);

// The value of attribute `NomeAtributo` ("Id" when empty) first found after
// the start of element `NomeElemento` (from the start of the text when
// empty). Empty when the element or the attribute is missing. The value may
// be quoted with double or single quotes; raises EOrvoDFeException
// ("Não encontrei inicio do URI: aspas inicial" / "... aspas final") when a
// quote is missing.
std::string ExtrairIdReferencia(const std::string &XML, const std::string &NomeElemento,
                                const std::string &NomeAtributo);

} // namespace orvo
