/*
 * Runs one HTTPS exchange through the platform HTTP client. PrepararRequisicao turns the facade's
 * settings, with the certificate as PKCS#12 data, into an HttpRequest. Execute adds the method and
 * URL, performs the request and copies status, body and headers back. A failure becomes an
 * EOrvoDFeException whose text RaiseError also keeps in lastError_. SocketErrorFor turns the
 * client's error code into a socket-library code and text, which GetLastErrorDesc prefers.
 */
#include "security/http/http_open_ssl.h"

#include "platform/util/scope_exit.h"
#include "security/http/http_settings.h"
#include "security/http/req_resp.h"
#include "security/http/ssl_tls.h"

namespace orvo {

// Known platform codes map to fixed socket codes: kTimeOut gives 10060 "Tempo de conexão
// esgotado", aborted and reset connections share 10054, and kNone gives code 0 with empty text.
SocketError SocketErrorFor(int platformCode) {
    namespace e = http::errors;
    switch (platformCode) {
    case e::kNone:
        return {0, ""};
    case e::kTimeOut:
        return {10060, "Tempo de conexão esgotado"};
    case e::kCannotConnect:
        return {10061, "Conexão recusada"};
    case e::kNameNotResolved:
        return {11001, "Host não encontrado"};
    case e::kConnectionAborted:
    case e::kConnectionReset:
        return {10054, "Conexão redefinida pelo servidor"};
    case e::kCancelled:
        return {10004, "Operação interrompida"};
    default:
        // TLS failures: the platform code and the engine's text for it.
        return {platformCode,
                WinInetErrorText(platformCode, http::platformErrorText(platformCode))};
    }
}

std::unique_ptr<TDFeSSLHttpClass> TDFeHttpOpenSSL::NovaInstancia(TDFeSSL &dfeSSL) const {
    return std::make_unique<TDFeHttpOpenSSL>(dfeSSL);
}

HttpSettings TDFeHttpOpenSSL::CapturarConfiguracoes() {
    return HttpSettingsFrom(FpDFeSSL, true);
}

void TDFeHttpOpenSSL::RaiseError(const std::string &text) {
    lastError_ = text;
    throw EOrvoDFeException(text);
}

void TDFeHttpOpenSSL::PrepararRequisicao() {
    TDFeSSLHttpClass::PrepararRequisicao();
    // The request is rebuilt from scratch each time, so nothing from a previous exchange carries
    // over into it.
    request_ = http::HttpRequest{};
    lastError_.clear();
    socketErrorDesc_.clear();
    const HttpSettings s = ConfiguracoesAtuais();

    request_.proxy.host = s.ProxyHost;
    request_.proxy.port = s.ProxyPort;
    request_.proxy.user = s.ProxyUser;
    request_.proxy.password = s.ProxyPass;
    request_.userAgent = "Synapse OpenSSL Orvo/1.0";

    // The client writes the Host line without the port number.
    HeaderList headers;
    headers.Add("Host: " + SplitUrl(URL).Host);
    if (!MimeType.empty())
        headers.Add("Content-Type: " + MimeType);
    if (!SoapAction.empty())
        headers.Add("SOAPAction: \"" + SoapAction + "\"");
    // The caller's own headers follow the built ones.
    headers.Append(HeaderReq);
    request_.headerLines = headers.Lines();

    if (s.UseCertificateHTTP) {
        request_.clientCertificate.pkcs12 = s.PFXData;
        request_.clientCertificate.pkcs12Password = s.Senha;
    }

    // An SSL type the client cannot honour stops the exchange here, before anything is sent.
    const std::string refusal = TlsNaoSuporta(s.SSLType);
    if (!refusal.empty())
        RaiseError(refusal);
    request_.tls = TlsRangeFor(s.SSLType);

    // A TimeOut of zero or less keeps the client's default time-outs; a positive one is used for
    // all four.
    if (s.TimeOut > 0)
        request_.timeOuts = {s.TimeOut, s.TimeOut, s.TimeOut, s.TimeOut};
    request_.trustFolders = s.TrustFolders;
    request_.caFile = s.ArquivoCA;
    request_.body = DataReq;
}

void TDFeHttpOpenSSL::Execute() {
    // An abort that came before is consumed by the exchange it cancels.
    const auto consumeAbort = scopeExit([this] { client_.clearAbort(); });
    // PrepararRequisicao resets request_, so the method and URL are set after it. An empty Method
    // means GET.
    PrepararRequisicao();
    request_.method = Method.empty() ? "GET" : Method;
    request_.url = URL;
    const http::HttpResponse reply = client_.perform(request_);
    // The status and codes are stored before the check below, so they can still be read after the
    // exception.
    FpHTTPResultCode = reply.status;
    FpResultado = ResultadoDaTroca(!reply.ok(), reply.sent, reply.status);
    const SocketError socket = SocketErrorFor(reply.errorCode);
    FpInternalErrorCode = socket.code;
    socketErrorDesc_ = socket.desc;
    if (!reply.ok()) {
        // A time-out gives, for example, "Erro Interno: 10060\r\nErro HTTP: 0\r\nURL:
        // <URL>\r\nTempo de conexão esgotado".
        RaiseError("Erro Interno: " + std::to_string(FpInternalErrorCode) +
                   "\r\nErro HTTP: " + std::to_string(FpHTTPResultCode) + "\r\nURL: " + URL +
                   "\r\n" + GetLastErrorDesc());
    }
    DataResp = reply.body;
    HeaderResp.SetLines(reply.headerLines);
}

std::string TDFeHttpOpenSSL::GetLastErrorDesc() const {
    return socketErrorDesc_.empty() ? lastError_ : socketErrorDesc_;
}

void TDFeHttpOpenSSL::Abortar() {
    client_.abort();
}

} // namespace orvo
