#include "security/frame/orvo_dfe_ssl.h"

namespace orvo {

TDFeSSLDoComponente::TDFeSSLDoComponente(std::unique_ptr<TDFeSSL> ssl) : ssl_(std::move(ssl)) {}

} // namespace orvo
