#pragma once
// The HTTPS back-end over the SOAP-object transport (SSLHttpLib = httpIndy).
// The transport reports no status: any reply with a body counts as 200.

#include "platform/http/http_exchange.h"
#include "security/http/ssl_http_class.h"

namespace orvo {

class TDFeHttpIndy : public TDFeSSLHttpClass {
public:
    explicit TDFeHttpIndy(TDFeSSL &dfeSSL) : TDFeSSLHttpClass(dfeSSL) {}

    std::string ClassName() const override { return "TDFeHttpIndy"; }
    void PrepararRequisicao() override;
    void Execute() override;
    void Abortar() override;
    std::unique_ptr<TDFeSSLHttpClass> NovaInstancia(TDFeSSL &dfeSSL) const override;

    // The transport's proxy text: host, ":" and port (the colon also when
    // the port is empty); empty without a proxy host.
    const std::string &ProxyTransporte() const { return proxy_; }
    const http::HttpRequest &Requisicao() const { return request_; }

private:
    http::HttpRequest request_;
    http::HttpExchange transport_;
    std::string proxy_;
    std::string mimeType_;
};

} // namespace orvo
