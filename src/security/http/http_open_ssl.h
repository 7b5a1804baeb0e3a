#pragma once
// The HTTPS back-end of the socket library's HTTP client with OpenSSL as its
// TLS layer (SSLHttpLib = httpOpenSSL): the certificate goes as PKCS#12 data,
// failures report socket error codes (10060 for a time-out).

#include "platform/http/http_exchange.h"
#include "security/http/http_headers.h"
#include "security/http/ssl_http_class.h"

namespace orvo {

class TDFeHttpOpenSSL : public TDFeSSLHttpClass {
public:
    explicit TDFeHttpOpenSSL(TDFeSSL &dfeSSL) : TDFeSSLHttpClass(dfeSSL) {}

    std::string ClassName() const override { return "TDFeHttpOpenSSL"; }
    void PrepararRequisicao() override;
    std::string GetLastErrorDesc() const override;
    void Execute() override;
    void Abortar() override;
    std::unique_ptr<TDFeSSLHttpClass> NovaInstancia(TDFeSSL &dfeSSL) const override;
    // The certificate goes as PKCS#12 data.
    HttpSettings CapturarConfiguracoes() override;

    // The request as the client will send it (after PrepararRequisicao).
    const http::HttpRequest &Requisicao() const { return request_; }

private:
    [[noreturn]] void RaiseError(const std::string &text);

    http::HttpRequest request_;
    http::HttpExchange client_;
    std::string lastError_;
    std::string socketErrorDesc_;
};

// The socket library's code and text for a failure of the platform engine.
struct SocketError {
    int code;
    std::string desc;
};
SocketError SocketErrorFor(int platformCode);

} // namespace orvo
