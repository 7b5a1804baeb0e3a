#pragma once
// The exception hierarchy shared by every layer. Each class carries exactly
// the message it was given.

#include <stdexcept>
#include <string>

namespace orvo {

// The run-time library's general exception: base of everything we raise.
class Exception : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Text or number that does not convert.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// List index outside 0..Count-1.
class EArgumentOutOfRange : public Exception {
public:
    using Exception::Exception;
};

// The component pack's base exception.
class EOrvoException : public Exception {
public:
    using Exception::Exception;
};

// The one exception of the invoice, security and service layers.
class EOrvoDFeException : public EOrvoException {
public:
    using EOrvoException::EOrvoException;
};

// The certificate does not allow its private key to be used or exported.
class EOrvoDFeExceptionNoPrivateKey : public EOrvoDFeException {
public:
    using EOrvoDFeException::EOrvoDFeException;
};

// A web-service connection timed out.
class EOrvoDFeExceptionTimeOut : public EOrvoDFeException {
public:
    using EOrvoDFeException::EOrvoDFeException;
};

// Raised by the NF-e component and by layers below it on its behalf.
class EOrvoNFeException : public EOrvoDFeException {
public:
    using EOrvoDFeException::EOrvoDFeException;
};

// Raised by the XML document model; not a DFe exception.
class EOrvoXmlException : public Exception {
public:
    using Exception::Exception;
};

} // namespace orvo
