#pragma once
// The digest algorithms of hashes and signatures. Declared at the bottom layer
// because the Signature template of the serialization layer chooses its
// algorithm URIs by it, and the security layer hashes and signs with it.

#include "platform/enum_names.h"

namespace orvo {

ORVO_ENUM(TSSLDgst, dgstMD2, dgstMD4, dgstMD5, dgstRMD160, dgstSHA, dgstSHA1, dgstSHA256,
          dgstSHA512)

} // namespace orvo
