/*
 * Holds a TDFeSSL back-end, which it takes ownership of. Every signing and HTTPS sending call is
 * refused by throwing EOrvoDFeException, so callers must catch it rather than expect a result.
 */
#include "security/orvo_dfe_ssl.h"

#include "platform/exceptions.h"

namespace orvo {

TDFeSSLDoComponente::TDFeSSLDoComponente(std::unique_ptr<TDFeSSL> ssl) : ssl_(std::move(ssl)) {}

std::string TDFeSSLDoComponente::Assinar(const std::string &, const std::string &,
                                         const std::string &, const std::string &,
                                         const std::string &, const std::string &,
                                         const std::string &, const std::string &) {
    // Every argument is ignored and nothing is signed.
    throw EOrvoDFeException("Assinatura de XML não disponível nesta versão.");
}

std::string TDFeSSLDoComponente::Enviar(const std::string &, const std::string &,
                                        const std::string &, const std::string &,
                                        const std::string &, bool) {
    throw EOrvoDFeException(
        "Envio HTTPS pela biblioteca de segurança não disponível nesta versão.");
}

} // namespace orvo
