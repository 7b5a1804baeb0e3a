/*
 * Builds the suffix that signer and schema-validator messages append, from libxml2's last recorded
 * error on the calling thread.
 */
#include "security/libxml_errors.h"

#include <libxml/xmlerror.h>

namespace orvo {

std::string LibXmlErrorSuffix() {
    const xmlError *error = xmlGetLastError();
    if (error == nullptr)
        return {};
    std::string suffix = " --> " + std::to_string(error->code);
    if (error->message != nullptr && error->message[0] != '\0')
        suffix += " - " + std::string(error->message);
    return suffix;
}

} // namespace orvo
