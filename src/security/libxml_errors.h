#pragma once
// The text libxml2's last error adds to a message of the signer and the
// schema validator.

#include <string>

namespace orvo {

// " --> " + code + " - " + message (as libxml2 gives it, usually ending with
// a line break) for the last libxml2 error of this thread; without a message
// only the code; empty when there is no last error.
std::string LibXmlErrorSuffix();

} // namespace orvo
