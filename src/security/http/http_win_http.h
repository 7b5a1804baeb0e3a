#pragma once
// The live HTTPS back-end: copies the facade's settings into a request
// engine (WinHTTP flavour, or WinINet when the facade asks for httpWinINet
// when the back-end is created) and runs it.

#include "security/http/http_settings.h"
#include "security/http/req_resp.h"
#include "security/http/ssl_http_class.h"

#include <memory>
#include <optional>

namespace orvo {

class TDFeHttpWinHttp : public TDFeSSLHttpClass {
public:
    explicit TDFeHttpWinHttp(TDFeSSL &dfeSSL);
    TDFeHttpWinHttp(TDFeSSL &dfeSSL, TSSLHttpLib engine);

    std::string ClassName() const override { return "TDFeHttpWinHttp"; }
    void PrepararRequisicao() override;
    std::string GetLastErrorDesc() const override;
    void Execute() override;
    void Abortar() override;
    std::unique_ptr<TDFeSSLHttpClass> NovaInstancia(TDFeSSL &dfeSSL) const override;

    TOrvoWinReqResp &Engine() { return *engine_; }
    bool UsaWinINet() const { return winInet_; }

private:
    bool winInet_;
    std::unique_ptr<PlatformReqResp> engine_;
    std::string lastErrorText_;
};

} // namespace orvo
