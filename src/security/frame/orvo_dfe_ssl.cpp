/*
 * Holds only the constructor body: the facade takes ownership of the given TDFeSSL.
 */
#include "security/frame/orvo_dfe_ssl.h"

namespace orvo {

SslDoComponente::SslDoComponente(std::unique_ptr<TDFeSSL> ssl) : ssl_(std::move(ssl)) {}

} // namespace orvo
