#pragma once
// The text libxml2's last error adds to a message of the signer and the
// schema validator.

#include <string>

namespace orvo {

// " --> " + code + " - " + message (as libxml2 gives it, usually ending with
// a line break) for the last libxml2 error of this thread; without a message
// only the code; empty when there is no last error.
std::string LibXmlErrorSuffix();

// While alive, libxml2 errors of this thread are kept as the last error
// instead of being printed; the previous handler comes back afterwards.
// (libxml2 keeps the handler per thread.)
class QuietLibXmlErrors {
public:
    QuietLibXmlErrors();
    ~QuietLibXmlErrors();
    QuietLibXmlErrors(const QuietLibXmlErrors &) = delete;
    QuietLibXmlErrors &operator=(const QuietLibXmlErrors &) = delete;

private:
    void *previousHandler_;
    void *previousContext_;
};

} // namespace orvo
