/*
 * Formats libxml2's last error on this thread as a message suffix. QuietLibXmlErrors swaps in a
 * do-nothing structured error handler for the life of an object.
 */
#include "security/signer/libxml_errors.h"

#include <libxml/globals.h>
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

namespace {

void Quiet(void *, xmlErrorPtr) {}

} // namespace

// The previous handler is kept as void* and cast back on destruction, so nested objects must be
// destroyed in reverse order to restore the right handler.
QuietLibXmlErrors::QuietLibXmlErrors()
    : previousHandler_(reinterpret_cast<void *>(xmlStructuredError)),
      previousContext_(xmlStructuredErrorContext) {
    xmlSetStructuredErrorFunc(nullptr, Quiet);
}

QuietLibXmlErrors::~QuietLibXmlErrors() {
    xmlSetStructuredErrorFunc(previousContext_,
                              reinterpret_cast<xmlStructuredErrorFunc>(previousHandler_));
}

} // namespace orvo
