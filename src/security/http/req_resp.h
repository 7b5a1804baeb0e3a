#pragma once
// The HTTP request engine: one exchange as a fixed order of steps (session,
// connection, request, send, receive, redirections, close), its header text,
// proxy handling, log and error texts. TOrvoWinHTTPReqResp and
// TOrvoWinINetReqResp fill the steps on the platform's HTTP engine, each
// keeping its own user agent, proxy rule, time-outs and TLS handling.

#include "platform/exceptions.h"
#include "platform/http/http_exchange.h"
#include "security/http/http_headers.h"
#include "security/http/ssl_tls.h"

#include <cstdint>
#include <optional>
#include <string>

namespace orvo {

// The engine's exception.
class EOrvoWinReqResp : public Exception {
public:
    using Exception::Exception;
};

// Parts of a URL as the engine splits it.
struct UrlParts {
    std::string Prot; // scheme, "http" when absent
    std::string Host; // an IPv6 literal keeps its brackets
    std::string Port; // "80", or "443" for https, when absent
    std::string URI;  // "/" + path and query
};
UrlParts SplitUrl(const std::string &url);

// The URL a redirection leads to: Location (cut before ";", trimmed) taken
// as it is when it contains "://" or begins with "www."; with the current
// scheme when it begins with "//"; after the current server when it begins
// with "/"; otherwise put after the last "/" of the current URL.
std::string RedirectTarget(const std::string &currentUrl, const std::string &locationHeader);

class TOrvoWinReqResp {
public:
    TOrvoWinReqResp();
    virtual ~TOrvoWinReqResp();
    TOrvoWinReqResp(const TOrvoWinReqResp &) = delete;
    TOrvoWinReqResp &operator=(const TOrvoWinReqResp &) = delete;

    // Properties.
    const std::string &URL() const { return url_; }
    void SetURL(const std::string &url);
    const std::string &Prot() const { return parts_.Prot; }
    const std::string &Host() const { return parts_.Host; }
    const std::string &Port() const { return parts_.Port; }
    const std::string &URI() const { return parts_.URI; }
    bool UseSSL() const;
    std::uint16_t PortNumber() const;

    const std::string &Method() const { return method_; }
    void SetMethod(const std::string &method);
    std::string MimeType = "text/html";
    std::string Charsets = "utf-8";
    std::string SOAPAction;
    std::string Data;
    HeaderList HeaderReq;
    HeaderList HeaderResp;
    // The client certificate (in memory); none = no certificate presented.
    std::optional<http::ClientCertificate> CertContext;
    TSSLType SSLType = TSSLType::LT_all;
    int TimeOut = 10000;
    std::string ProxyHost, ProxyPort, ProxyUser, ProxyPass;
    std::string ProxyHostAndPort() const;
    bool EncodeDataToUTF8 = false;
    std::string LogFile;
    // Extra trust for the server certificate beside the system store.
    std::vector<std::string> TrustFolders;
    std::string CAFile;

    int HttpResultCode() const { return httpResultCode_; }
    int InternalErrorCode() const { return internalErrorCode_; }
    // Whether the last exchange wrote its whole request (or read a reply):
    // after a failure, the server may have it.
    bool RequisicaoEnviada() const { return requestSent_; }

    void Clear();
    // The reply body of the last reply goes into Resp.
    void Execute(std::string &Resp);
    void Execute(const std::string &DataToPost, std::string &AResp);
    // May be called from another thread: ends a running exchange (or the
    // next one, when none is running).
    virtual void Abortar();
    virtual std::string GetWinInetError(int ErrorCode) const;

    // The header text of one send (every line followed by CR LF).
    std::string MontarCabecalhoRequisicao() const;

protected:
    // The steps, in the order of the exchange. Base behaviour: no exchange.
    virtual int LerCodigoResultadoHttp() { return 0; }
    virtual bool SessaoAberta() const { return sessionOpen_; }
    virtual void ReiniciarRequisicao();
    virtual bool AbrirHandleSessao();
    virtual bool AbrirHandleConexao();
    virtual bool AbrirHandleRequisicao();
    virtual bool SetHeaderReq();
    virtual bool SendData(const std::string &body);
    virtual bool ReceiveResponse();
    virtual long ReadData(char *buffer, long size);
    virtual bool SetConnectionTimeOut();
    virtual bool SetConnectionSSL();
    virtual bool SetConnectionCertificate();
    virtual bool SetConnectionSecurityFlags();
    virtual bool SetProxyUser();
    virtual void FecharHandles();
    // Called when Execute ends, also by an exception.
    virtual void ExecucaoTerminada() {}

    void Log(const std::string &text) const;
    void CheckSession() const;
    void StoreCodes(int internalError);
    // The system proxy of the platform (environment); fills ProxyHost,
    // ProxyPort and, when none is set, the proxy credentials.
    virtual void FindIEProxy();
    // Host names that go around the system proxy (no_proxy).
    std::string SystemProxyBypass;

    bool sessionOpen_ = false;
    bool connectionOpen_ = false;
    bool requestOpen_ = false;
    int httpResultCode_ = 0;
    int internalErrorCode_ = 0;
    int redirections_ = 0;
    bool requestSent_ = false;

private:
    void OpenSession();
    void OpenConnection();
    void OpenRequest();
    void Send();
    void Receive(std::string &resp);
    void CheckProxyParams();
    void AdjustForRedirection();
    [[noreturn]] void Fail(const char *format) const;

    std::string url_;
    UrlParts parts_;
    std::string method_ = "GET";
};

// The steps on the platform's HTTP engine (shared by both flavours).
class PlatformReqResp : public TOrvoWinReqResp {
public:
    void Abortar() override;

protected:
    int LerCodigoResultadoHttp() override;
    bool SessaoAberta() const override;
    void ReiniciarRequisicao() override;
    bool AbrirHandleSessao() override;
    bool AbrirHandleConexao() override;
    bool AbrirHandleRequisicao() override;
    bool SetHeaderReq() override;
    bool SendData(const std::string &body) override;
    bool ReceiveResponse() override;
    long ReadData(char *buffer, long size) override;
    bool SetConnectionTimeOut() override;
    bool SetConnectionSSL() override;
    bool SetConnectionCertificate() override;
    bool SetConnectionSecurityFlags() override;
    bool SetProxyUser() override;
    void FecharHandles() override;
    void ExecucaoTerminada() override;

    // What sets the flavours apart.
    virtual std::string UserAgent() const = 0;
    virtual std::string NamedProxyBypass() const = 0;
    virtual bool SetsResolveTimeOut() const = 0;
    virtual bool SelectsTlsProtocol() const = 0;

    http::HttpRequest pending_;
    std::optional<http::HttpResponse> reply_;
    std::size_t readPos_ = 0;
    http::HttpExchange exchange_;
};

// WinHTTP flavour: user agent "WinHTTP Orvo/1.0", named proxy with the
// bypass list "localhost", four time-outs, TLS protocol from SSLType.
class TOrvoWinHTTPReqResp : public PlatformReqResp {
protected:
    std::string UserAgent() const override { return "WinHTTP Orvo/1.0"; }
    std::string NamedProxyBypass() const override { return "localhost"; }
    bool SetsResolveTimeOut() const override { return true; }
    bool SelectsTlsProtocol() const override { return true; }
};

// WinINet flavour: user agent "WinINet Orvo/1.0", named proxy without bypass
// list, connect/send/receive time-outs only, no TLS protocol selection.
class TOrvoWinINetReqResp : public PlatformReqResp {
protected:
    std::string UserAgent() const override { return "WinINet Orvo/1.0"; }
    std::string NamedProxyBypass() const override { return ""; }
    bool SetsResolveTimeOut() const override { return false; }
    bool SelectsTlsProtocol() const override { return false; }
};

// The engine's text for a platform error code, without the platform's own
// texts: "Erro: <code> - <text>"; empty for 0.
std::string WinInetErrorText(int code, const std::string &platformText);

} // namespace orvo
