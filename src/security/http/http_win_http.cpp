/*
 * Copies the facade's settings and the request fields into a PlatformReqResp engine, which is
 * chosen once at construction, and runs it. Afterwards it copies the status codes, the outcome and
 * the response headers back. The engine writes the response body straight into DataResp.
 */
#include "security/http/http_win_http.h"

#include "security/ssl_facade.h"

namespace orvo {

TDFeHttpWinHttp::TDFeHttpWinHttp(TDFeSSL &dfeSSL) : TDFeHttpWinHttp(dfeSSL, dfeSSL.SSLHttpLib()) {}

// The flavour is fixed here, and NovaInstancia passes the same flavour on instead of reading the
// facade again.
TDFeHttpWinHttp::TDFeHttpWinHttp(TDFeSSL &dfeSSL, TSSLHttpLib engine)
    : TDFeSSLHttpClass(dfeSSL), winInet_(engine == TSSLHttpLib::httpWinINet) {
    if (winInet_)
        engine_ = std::make_unique<TOrvoWinINetReqResp>();
    else
        engine_ = std::make_unique<TOrvoWinHTTPReqResp>();
}

std::unique_ptr<TDFeSSLHttpClass> TDFeHttpWinHttp::NovaInstancia(TDFeSSL &dfeSSL) const {
    return std::make_unique<TDFeHttpWinHttp>(dfeSSL, winInet_ ? TSSLHttpLib::httpWinINet
                                                              : TSSLHttpLib::httpWinHttp);
}

void TDFeHttpWinHttp::PrepararRequisicao() {
    TDFeSSLHttpClass::PrepararRequisicao();
    lastErrorText_.clear();
    const HttpSettings s = ConfiguracoesAtuais();
    TOrvoWinReqResp &e = *engine_;
    // Clear restores the engine's defaults (GET, text/html, TimeOut 10000, LT_all) and empties the
    // body and the header lists; the settings below then overwrite them.
    e.Clear();
    e.ProxyHost = s.ProxyHost;
    e.ProxyPort = s.ProxyPort;
    e.ProxyUser = s.ProxyUser;
    e.ProxyPass = s.ProxyPass;
    e.SetURL(URL);
    e.SetMethod(Method);
    e.MimeType = MimeType;
    e.SOAPAction = SoapAction;
    e.HeaderReq.Append(HeaderReq);
    if (s.UseCertificateHTTP)
        e.CertContext = s.Certificado;
    else
        e.CertContext.reset();
    e.SSLType = s.SSLType;
    e.TimeOut = s.TimeOut;
    e.TrustFolders = s.TrustFolders;
    e.CAFile = s.ArquivoCA;
    if (!DataReq.empty())
        e.Data = DataReq;
}

void TDFeHttpWinHttp::Execute() {
    PrepararRequisicao();
    // Only Exception is caught: its codes and message are recorded for GetLastErrorDesc before it
    // is rethrown. Other exceptions pass on without updating them.
    try {
        engine_->Execute(DataResp);
    } catch (const Exception &ex) {
        FpHTTPResultCode = engine_->HttpResultCode();
        FpInternalErrorCode = engine_->InternalErrorCode();
        FpResultado = ResultadoDaTroca(true, engine_->RequisicaoEnviada(), FpHTTPResultCode);
        lastErrorText_ = ex.what();
        throw;
    }
    FpHTTPResultCode = engine_->HttpResultCode();
    FpInternalErrorCode = engine_->InternalErrorCode();
    // A run that completes counts as sent, whatever HTTP status came back.
    FpResultado = ResultadoDaTroca(false, true, FpHTTPResultCode);
    HeaderResp.SetLines(engine_->HeaderResp.Lines());
}

void TDFeHttpWinHttp::Abortar() {
    engine_->Abortar();
}

std::string TDFeHttpWinHttp::GetLastErrorDesc() const {
    const std::string text = engine_->GetWinInetError(FpInternalErrorCode);
    // A failure without a platform code (a refused TLS version, a closed
    // session) is told by the engine's own message.
    return text.empty() ? lastErrorText_ : text;
}

} // namespace orvo
