#pragma once
// The values of the XML signature of a document (enveloped Signature
// element). The element itself is written by the serialization layer.

#include "model/nfe_list.h"

#include <string>

namespace orvo {

struct TSignature : NFeGroup<TSignature> {
    std::string URI;             // Reference URI XS07
    std::string DigestValue;     // DigestValue XS17
    std::string SignatureValue;  // SignatureValue XS18
    std::string X509Certificate; // X509Certificate XS21
    // Namespace prefix of the elements as read ("ds" for <ds:Signature>),
    // written back so that the signed SignedInfo stays the same.
    std::string prefixo;

    void Clear() { *this = TSignature{}; }

    bool operator==(const TSignature &) const = default;
};

} // namespace orvo
