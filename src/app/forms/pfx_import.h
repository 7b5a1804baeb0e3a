#pragma once
// Importing a PFX file into the user's certificate store, so that the
// program finds the certificate by its serial number without a password.

#include "platform/certstore/certificate.h"

#include <filesystem>
#include <string>

namespace orvo {

// Reads the file and imports certificate and key into the user's store "My".
// Raises EOrvoException with the reason (unreadable file, wrong password,
// no private key, store not writable).
certstore::Certificate ImportarPfx(const std::filesystem::path &arquivo, const std::string &senha);

} // namespace orvo
