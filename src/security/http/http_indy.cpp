/*
 * Runs one POST through the platform transport. PrepararRequisicao builds a fresh request from the
 * current settings and headers. Execute sends it and maps the reply onto the base class's response
 * fields, and Abortar cancels a running exchange. The request and the proxy text are rebuilt on
 * each preparation, so no proxy, certificate or timeout from an earlier exchange carries over.
 */
#include "security/http/http_indy.h"

#include "platform/util/scope_exit.h"
#include "platform/util/strings.h"
#include "security/http/http_settings.h"
#include "security/http/req_resp.h"

namespace orvo {

std::unique_ptr<TDFeSSLHttpClass> TDFeHttpIndy::NovaInstancia(TDFeSSL &dfeSSL) const {
    return std::make_unique<TDFeHttpIndy>(dfeSSL);
}

void TDFeHttpIndy::PrepararRequisicao() {
    TDFeSSLHttpClass::PrepararRequisicao();
    const HttpSettings s = ConfiguracoesAtuais();
    request_ = http::HttpRequest{};
    proxy_.clear();
    if (!s.ProxyHost.empty()) {
        proxy_ = s.ProxyHost + ":" + s.ProxyPort;
        request_.proxy.host = proxy_;
        request_.proxy.user = s.ProxyUser;
        request_.proxy.password = s.ProxyPass;
    }
    mimeType_ = MimeType;
    request_.url = URL;
    // A timeout of zero or less leaves the transport's own defaults.
    if (s.TimeOut > 0) {
        request_.timeOuts.connectMs = s.TimeOut;
        request_.timeOuts.receiveMs = s.TimeOut;
    }
    if (s.UseCertificateHTTP && s.Certificado)
        request_.clientCertificate = *s.Certificado;
    request_.trustFolders = s.TrustFolders;
    request_.caFile = s.ArquivoCA;

    HeaderList headers;
    if (!SoapAction.empty())
        headers.AddHeader("SOAPAction", "\"" + SoapAction + "\"");
    // Caller headers come after SOAPAction. When MimeType is set, any Content-Type among them is
    // then replaced in place.
    headers.Append(HeaderReq);
    if (!mimeType_.empty())
        headers.AddHeader("Content-Type", mimeType_);
    request_.headerLines = headers.Lines();
}

void TDFeHttpIndy::Execute() {
    // An abort that came before is consumed by the exchange it cancels.
    const auto consumeAbort = scopeExit([this] { transport_.clearAbort(); });
    PrepararRequisicao();
    request_.method = "POST";
    request_.body = DataReq;
    const http::HttpResponse reply = transport_.perform(request_);
    DataResp = reply.body;
    FpInternalErrorCode = reply.errorCode;
    // No real status is available here: the code is 200 when a body came back and 0 otherwise.
    FpHTTPResultCode = DataResp.empty() ? 0 : 200;
    // The transport's own status decides the outcome, not the one it reports.
    FpResultado = ResultadoDaTroca(!reply.ok(), reply.sent, reply.status);
    // On failure the exception is raised before HeaderResp is set, so the response headers are
    // left as they were.
    if (!reply.ok())
        throw EOrvoDFeException(
            WinInetErrorText(reply.errorCode, http::platformErrorText(reply.errorCode)));
    HeaderResp.SetLines(reply.headerLines);
}

void TDFeHttpIndy::Abortar() {
    // Sets the transport's abort flag. The next Execute clears it when it ends.
    transport_.abort();
}

} // namespace orvo
