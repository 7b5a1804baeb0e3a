/*
 * Splits URLs, resolves redirect targets and builds WinINet-style error text. It also drives one
 * HTTP exchange as a fixed chain of steps: Execute opens the session (proxy, time-out, TLS), then
 * the connection, then the request (certificate, security flags, proxy user), then sends and
 * receives, following redirects. In TOrvoWinReqResp each step only checks the session and logs.
 * PlatformReqResp overrides the steps to fill one pending HttpRequest, performs it whole in
 * SendData and hands out the stored reply in pieces. All steps share the session, connection and
 * request flags, the reply and the stored codes, and another thread may abort at any step.
 */
#include "security/http/req_resp.h"

#include "platform/util/encoding.h"
#include "platform/util/numbers.h"
#include "platform/util/strings.h"
#include "platform/util/xml_text.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>

namespace orvo {

namespace {

std::string boolText(bool b) {
    return b ? "True" : "False";
}

// Execute follows only these codes; any other status, 308 included, ends the loop.
bool isRedirect(int code) {
    return code == 301 || code == 302 || code == 303 || code == 307;
}

// Replaces the first match only, and the inserted text is not searched again.
std::string replaceFirst(std::string text, const std::string &what, const std::string &with) {
    const auto pos = text.find(what);
    if (pos != std::string::npos)
        text.replace(pos, what.size(), with);
    return text;
}

} // namespace

UrlParts SplitUrl(const std::string &url) {
    UrlParts p;
    std::string rest = url;
    const auto scheme = rest.find("://");
    if (scheme != std::string::npos) {
        p.Prot = rest.substr(0, scheme);
        rest = rest.substr(scheme + 3);
    } else {
        p.Prot = "http";
    }
    const auto end = rest.find_first_of("/?#");
    std::string authority = rest.substr(0, end);
    std::string after = end == std::string::npos ? std::string() : rest.substr(end);
    // User info up to the last '@' is dropped.
    const auto at = authority.rfind('@');
    if (at != std::string::npos)
        authority = authority.substr(at + 1);
    std::string portText;
    // A bracketed host keeps its brackets. A port is read only right after "]:", and an unclosed
    // bracket leaves the whole authority as the host.
    if (!authority.empty() && authority.front() == '[') {
        const auto close = authority.find(']');
        p.Host = authority.substr(0, close == std::string::npos ? close : close + 1);
        if (close != std::string::npos && close + 1 < authority.size() &&
            authority[close + 1] == ':')
            portText = authority.substr(close + 2);
    } else {
        const auto colon = authority.find(':');
        p.Host = authority.substr(0, colon);
        if (colon != std::string::npos)
            portText = authority.substr(colon + 1);
    }
    // A missing port follows the scheme, compared case-insensitively: 443 for https, otherwise 80.
    p.Port = !portText.empty() ? portText : (upperAscii(p.Prot) == "HTTPS" ? "443" : "80");
    if (!after.empty() && after.front() == '/')
        after.erase(0, 1);
    p.URI = "/" + after;
    return p;
}

std::string RedirectTarget(const std::string &currentUrl, const std::string &locationHeader) {
    const std::string location = trim(locationHeader.substr(0, locationHeader.find(';')));
    if (location.rfind("//", 0) == 0) {
        // Same scheme as the current address.
        const auto scheme = currentUrl.find("://");
        return (scheme == std::string::npos ? std::string("http") : currentUrl.substr(0, scheme)) +
               ":" + location;
    }
    if (location.find("://") != std::string::npos || location.rfind("www.", 0) == 0)
        return location;
    if (!location.empty() && location.front() == '/') {
        // A path from the root of the same server.
        const auto scheme = currentUrl.find("://");
        const auto pathStart = currentUrl.find('/', scheme == std::string::npos ? 0 : scheme + 3);
        return currentUrl.substr(0, pathStart) + location;
    }
    // A relative target replaces everything after the current address's last '/'.
    const auto slash = currentUrl.rfind('/');
    return (slash == std::string::npos ? currentUrl : currentUrl.substr(0, slash + 1)) + location;
}

// A platform text wins over the built-in one. Code 12002 with empty platform text gives "Erro:
// 12002 - TimeOut de Requisição". Code 0 with no text gives an empty string, and an unlisted code
// with no text gives "Erro: <code> - ".
std::string WinInetErrorText(int code, const std::string &platformText) {
    std::string text = trim(platformText);
    if (text.empty()) {
        switch (code) {
        case 12002:
            text = "TimeOut de Requisição";
            break;
        case 12007:
            text = "O nome do servidor não pode ser resolvido";
            break;
        case 12029:
            text = "Conexão com o Servidor falhou";
            break;
        case 12030:
            text = "A conexão com o servidor foi redefinida ou encerrada, ou um protocolo SSL "
                   "incompatível foi encontrado";
            break;
        case 12031:
            text = "A conexão com o servidor foi redefinida";
            break;
        case 12045:
            text = "Certificado raiz não é confiável pelo provedor de confiança";
            break;
        case 12057:
            text = "Revogação do Certificado não pode ser verificada porque o servidor de "
                   "revogação está offline";
            break;
        case 12157:
            text = "Erro relacionado ao Canal Seguro";
            break;
        case 12175:
            text = "Um ou mais erros foram encontrados no certificado Secure Sockets Layer (SSL) "
                   "enviado pelo servidor";
            break;
        case 12185:
            text = "O contexto para o certificado de cliente SSL não tem uma chave privada "
                   "associada a ele. O certificado de cliente pode ter sido importado para o "
                   "computador sem a chave privada";
            break;
        case 12186:
            text = "Falha ao obter a Chave Privada do Certificado para comunicação segura";
            break;
        default:
            break;
        }
    }
    if (code != 0)
        text = std::to_string(code) + " - " + text;
    if (!text.empty())
        text = "Erro: " + text;
    return text;
}

// ---------------------------------------------------------------------------
// TOrvoWinReqResp

TOrvoWinReqResp::TOrvoWinReqResp() = default;
TOrvoWinReqResp::~TOrvoWinReqResp() = default;

// parts_ is recomputed only when the address changes.
void TOrvoWinReqResp::SetURL(const std::string &url) {
    if (url == url_)
        return;
    url_ = url;
    parts_ = SplitUrl(url);
}

bool TOrvoWinReqResp::UseSSL() const {
    return upperAscii(parts_.Prot) == "HTTPS";
}

// A non-numeric or out-of-range port falls back to the scheme's default.
std::uint16_t TOrvoWinReqResp::PortNumber() const {
    const auto n = tryParseInt(parts_.Port);
    if (n && *n > 0 && *n <= 65535)
        return static_cast<std::uint16_t>(*n);
    return UseSSL() ? 443 : 80;
}

void TOrvoWinReqResp::SetMethod(const std::string &method) {
    if (method != method_)
        method_ = upperAscii(method);
}

// "proxy" with "8080" gives "proxy:8080". A port that is "0", empty or non-numeric gives the host
// alone.
std::string TOrvoWinReqResp::ProxyHostAndPort() const {
    const auto port = tryParseInt(ProxyPort);
    if (port && *port != 0)
        return ProxyHost + ":" + ProxyPort;
    return ProxyHost;
}

// The proxy fields, the address, LogFile, TrustFolders and CAFile are left as they are; only
// request and response state is reset.
void TOrvoWinReqResp::Clear() {
    method_ = "GET";
    MimeType = "text/html";
    Charsets = "utf-8";
    SOAPAction.clear();
    Data.clear();
    HeaderReq.Clear();
    HeaderResp.Clear();
    CertContext.reset();
    SSLType = TSSLType::LT_all;
    TimeOut = 10000;
    EncodeDataToUTF8 = false;
    httpResultCode_ = 0;
    internalErrorCode_ = 0;
}

std::string TOrvoWinReqResp::MontarCabecalhoRequisicao() const {
    HeaderList h = HeaderReq;
    std::string hostLine = "Host: " + parts_.Host;
    if (parts_.Port != (UseSSL() ? "443" : "80"))
        hostLine += ":" + parts_.Port;
    h.Insert(0, hostLine);
    if (!MimeType.empty())
        h.AddHeader("Content-Type",
                    MimeType + (Charsets.empty() ? std::string() : "; charset=" + Charsets));
    if (!Charsets.empty())
        h.AddHeader("Accept-Charset", Charsets);
    if (!SOAPAction.empty())
        h.AddHeader("SOAPAction", "\"" + replaceAll(SOAPAction, "\"", "\"\"") + "\"");
    return h.Text();
}

// Does nothing without LogFile. Otherwise it opens the file on each call in append mode and stamps
// the line as hh:mm:ss:mmm in local time; if the file cannot be opened, the line is skipped
// silently.
void TOrvoWinReqResp::Log(const std::string &text) const {
    if (LogFile.empty())
        return;
    const auto now = std::chrono::system_clock::now();
    const auto t = std::chrono::system_clock::to_time_t(now);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    std::tm local{};
    localtime_r(&t, &local);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d:%03d", local.tm_hour, local.tm_min,
                  local.tm_sec, static_cast<int>(ms));
    // Bodies go into the log; the NFC-e security codes they may carry do not.
    std::ofstream out(LogFile, std::ios::binary | std::ios::app);
    if (out)
        out << stamp << " - " << maskElementContent(text, "codigoCsc", "****") << "\r\n";
}

// Every step calls this first, so once SessaoAberta turns false the next step throws.
void TOrvoWinReqResp::CheckSession() const {
    if (!SessaoAberta())
        throw EOrvoWinReqResp("Conexão foi abortada");
}

// The HTTP status is read back at the same time, so both codes describe the same moment.
void TOrvoWinReqResp::StoreCodes(int internalError) {
    internalErrorCode_ = internalError;
    httpResultCode_ = LerCodigoResultadoHttp();
}

// The format's "%s" gets the text for the stored internal code; with code 0 that text is empty.
void TOrvoWinReqResp::Fail(const char *format) const {
    throw EOrvoWinReqResp(replaceFirst(format, "%s", GetWinInetError(internalErrorCode_)));
}

std::string TOrvoWinReqResp::GetWinInetError(int ErrorCode) const {
    return WinInetErrorText(ErrorCode, http::platformErrorText(ErrorCode));
}

// Also resets the redirect counter that Execute caps at 10.
void TOrvoWinReqResp::ReiniciarRequisicao() {
    FecharHandles();
    HeaderResp.Clear();
    redirections_ = 0;
}

// The base steps below open nothing; they only check the session and report success.
bool TOrvoWinReqResp::AbrirHandleSessao() {
    return true;
}

bool TOrvoWinReqResp::AbrirHandleConexao() {
    CheckSession();
    return true;
}

bool TOrvoWinReqResp::AbrirHandleRequisicao() {
    CheckSession();
    return true;
}

// Splits the built header text at CRLF only to log it through TextForLog. The result tells whether
// a request is open.
bool TOrvoWinReqResp::SetHeaderReq() {
    CheckSession();
    // The header text goes to the log with its credentials masked.
    const std::string text = MontarCabecalhoRequisicao();
    HeaderList shown;
    std::size_t start = 0;
    while (start < text.size()) {
        const auto end = text.find("\r\n", start);
        shown.Add(text.substr(start, end - start));
        start = end + 2;
    }
    Log("  SetHeaderReq:\r\n" + shown.TextForLog());
    return requestOpen_;
}

bool TOrvoWinReqResp::SendData(const std::string &body) {
    CheckSession();
    Log("  SendData: " + std::to_string(body.size()) + " bytes\r\n" + body);
    return requestOpen_;
}

bool TOrvoWinReqResp::ReceiveResponse() {
    CheckSession();
    Log("  ReceiveResponse");
    return requestOpen_;
}

// The base has no data: it reports end of data (0) on an open request and failure (-1) otherwise.
long TOrvoWinReqResp::ReadData(char *, long size) {
    CheckSession();
    Log("  ReadData, BufferSize: " + std::to_string(size));
    return requestOpen_ ? 0 : -1;
}

// Unlike the request-level steps, these succeed on an open session alone.
bool TOrvoWinReqResp::SetConnectionTimeOut() {
    CheckSession();
    Log("  SetConnectionTimeOut " + std::to_string(TimeOut));
    return SessaoAberta();
}

bool TOrvoWinReqResp::SetConnectionSSL() {
    CheckSession();
    Log("  SetConnectionSSL, UseSSL: " + boolText(UseSSL()));
    return SessaoAberta();
}

bool TOrvoWinReqResp::SetConnectionCertificate() {
    CheckSession();
    Log("  SetConnectionCertificate, UseSSL: " + boolText(UseSSL()));
    return requestOpen_;
}

bool TOrvoWinReqResp::SetConnectionSecurityFlags() {
    CheckSession();
    Log("  SetConnectionSecurityFlags, UseSSL: " + boolText(UseSSL()));
    return requestOpen_;
}

bool TOrvoWinReqResp::SetProxyUser() {
    CheckSession();
    Log("  SetProxyUser, User: " + ProxyUser);
    return requestOpen_;
}

void TOrvoWinReqResp::FecharHandles() {
    requestOpen_ = false;
    connectionOpen_ = false;
    sessionOpen_ = false;
}

void TOrvoWinReqResp::Abortar() {
    FecharHandles();
}

// The system proxy text is split at its first ':'. Without a colon only ProxyHost changes and
// ProxyPort keeps its value. The system credentials are taken only when ProxyUser is blank, and
// the bypass list is kept even when no proxy is found.
void TOrvoWinReqResp::FindIEProxy() {
    const auto system = http::systemProxyFor(url_);
    SystemProxyBypass = system.bypass;
    if (system.hostAndPort.empty())
        return;
    Log("  FindIEProxy: " + system.hostAndPort);
    const auto colon = system.hostAndPort.find(':');
    if (colon == std::string::npos) {
        ProxyHost = system.hostAndPort;
    } else {
        ProxyHost = system.hostAndPort.substr(0, colon);
        ProxyPort = system.hostAndPort.substr(colon + 1);
    }
    if (trim(ProxyUser).empty()) {
        ProxyUser = system.user;
        ProxyPass = system.password;
    }
}

// The bypass list is recomputed each time; the system proxy is looked up only when no ProxyHost
// was given.
void TOrvoWinReqResp::CheckProxyParams() {
    SystemProxyBypass.clear();
    if (ProxyHost.empty())
        FindIEProxy();
    Log("  CheckProxyParams: " + ProxyHostAndPort());
}

void TOrvoWinReqResp::OpenSession() {
    Log("OpenSession, URL: " + url_ + ", Proxy: " + ProxyHostAndPort());
    // The proxy must be resolved before the session opens, since the platform session copies
    // ProxyHost and both bypass lists.
    CheckProxyParams();
    if (!AbrirHandleSessao())
        Fail("Falha abrindo Sessão HTTP. %s");
    if (!SetConnectionTimeOut())
        Fail("Falha ajustando Timeout da Conexão. %s");
    if (!SetConnectionSSL())
        Fail("Falha ajustando SSL. %s");
}

void TOrvoWinReqResp::OpenConnection() {
    Log("OpenConnection, Port: " + parts_.Port + ", Host: " + parts_.Host);
    if (!AbrirHandleConexao())
        Fail("Falha abrindo Conexão HTTP. %s");
}

void TOrvoWinReqResp::OpenRequest() {
    Log("OpenRequest, Method: " + method_ + ", URI: " + parts_.URI +
        ", UseSSL: " + boolText(UseSSL()));
    if (!AbrirHandleRequisicao())
        Fail("Falha abrindo Requisição HTTP. %s");
    if (!SetConnectionCertificate())
        Fail("Falha ajustando certificado na Conexão. %s");
    if (!SetConnectionSecurityFlags())
        Fail("Falha ajustando parâmetros de segurança na Conexão. %s");
    if (!SetProxyUser())
        Fail("Falha ajustando Usuário no Proxy. %s");
}

void TOrvoWinReqResp::Send() {
    Log("Send");
    if (!SetHeaderReq())
        Fail("Falha ajustando o Cabeçalho da Requisição. %s");
    std::string body = Data;
    // Only a body that is not valid UTF-8 is converted, read as Windows-1252.
    if (EncodeDataToUTF8 && !isValidUtf8(body))
        body = win1252ToUtf8(body);
    if (!SendData(body))
        Fail("Falha Enviando a Requisição. %s");
    // The caller's headers go with the first request only; a redirected request carries just the
    // ones MontarCabecalhoRequisicao builds.
    HeaderReq.Clear();
}

void TOrvoWinReqResp::Receive(std::string &resp) {
    // Cleared first, so after a redirect Resp holds only the last response.
    resp.clear();
    Log("Receive");
    if (!ReceiveResponse())
        Fail("Falha ao Receber Resposta. %s");
    const std::string headerText = HeaderResp.Text();
    Log("  Response Header: " + std::to_string(headerText.size()) + " bytes\r\n" + headerText);
    // Reads in 32 KiB pieces until ReadData reports 0; a negative count is a failure.
    std::string buffer(32768, '\0');
    for (;;) {
        const long n = ReadData(buffer.data(), static_cast<long>(buffer.size()));
        if (n < 0)
            Fail("Falha ao Ler Dados da Resposta. %s");
        if (n == 0)
            break;
        resp.append(buffer.data(), static_cast<std::size_t>(n));
        Log("  BytesRead: " + std::to_string(n));
    }
    Log("  Response Data: " + std::to_string(resp.size()) + " bytes\r\n" + resp);
}

void TOrvoWinReqResp::AdjustForRedirection() {
    ++redirections_;
    Log("AdjustForRedirection - " + std::to_string(redirections_));
    const std::string raw = HeaderResp.GetHeaderValue("Location:");
    Log("  Location: " + trim(raw.substr(0, raw.find(';'))));
    const int status = httpResultCode_;
    SetURL(RedirectTarget(url_, raw));
    HeaderReq.Clear();
    HeaderResp.Clear();
    if (status != 307) {
        // A 307 repeats the same request: same method, same body.
        Data.clear();
        MimeType = "text/html";
    }
    // A 303 turns any non-GET method into GET; a 301 or 302 does so only for POST, so a PUT
    // answered with 302 stays PUT, now with an empty body.
    if (method_ != "GET" &&
        (status == 303 || ((status == 301 || status == 302) && method_ == "POST")))
        method_ = "GET";
    // Only the request and connection flags drop. The session stays open, so Execute goes on with
    // OpenConnection and OpenRequest.
    requestOpen_ = false;
    connectionOpen_ = false;
}

void TOrvoWinReqResp::Execute(std::string &Resp) {
    requestSent_ = false;
    ReiniciarRequisicao();
    try {
        OpenSession();
        OpenConnection();
        OpenRequest();
        for (;;) {
            Send();
            Receive(Resp);
            StoreCodes(0);
            const bool hasLocation = !trim(HeaderResp.GetHeaderValue("Location:")).empty();
            // Follows at most 10 redirects: the count is checked before AdjustForRedirection
            // raises it, so the 11th redirect response is returned as it is. A redirect status
            // without a non-blank Location also ends the loop.
            if (isRedirect(httpResultCode_) && redirections_ < 10 && hasLocation) {
                AdjustForRedirection();
                OpenConnection();
                OpenRequest();
                continue;
            }
            break;
        }
    } catch (...) {
        // The handles are closed and ExecucaoTerminada runs on both the throwing path and the
        // normal path.
        FecharHandles();
        ExecucaoTerminada();
        throw;
    }
    FecharHandles();
    ExecucaoTerminada();
}

// Sets the body and POST, then runs the same chain. Both stay set until Clear.
void TOrvoWinReqResp::Execute(const std::string &DataToPost, std::string &AResp) {
    Data = DataToPost;
    SetMethod("POST");
    Execute(AResp);
}

// ---------------------------------------------------------------------------
// PlatformReqResp

void PlatformReqResp::Abortar() {
    // Only the thread-safe part here: the exchange in the other thread ends
    // with "cancelled" and closes its own handles.
    exchange_.abort();
}

// An abort from another thread makes this false at once, so the next CheckSession throws.
bool PlatformReqResp::SessaoAberta() const {
    return sessionOpen_ && !exchange_.aborted();
}

// Returns 0 when no request is open or nothing has been performed yet.
int PlatformReqResp::LerCodigoResultadoHttp() {
    return requestOpen_ && reply_ ? reply_->status : 0;
}

void PlatformReqResp::ReiniciarRequisicao() {
    // An abort that came before the exchange started cancels it: it is
    // consumed only when the exchange ends.
    TOrvoWinReqResp::ReiniciarRequisicao();
}

void PlatformReqResp::ExecucaoTerminada() {
    exchange_.clearAbort();
}

bool PlatformReqResp::AbrirHandleSessao() {
    // pending_ is rebuilt for every Execute. The proxy is set only when there is a ProxyHost, and
    // the named and system bypass lists are joined by a comma, so "a" and "b" give "a,b".
    pending_ = http::HttpRequest{};
    pending_.userAgent = UserAgent();
    pending_.trustFolders = TrustFolders;
    pending_.caFile = CAFile;
    if (!ProxyHost.empty()) {
        pending_.proxy.host = ProxyHostAndPort();
        std::string bypass = NamedProxyBypass();
        if (!SystemProxyBypass.empty())
            bypass += (bypass.empty() ? "" : ",") + SystemProxyBypass;
        pending_.proxy.bypass = bypass;
    }
    // An abort that is already pending fails the session as kCancelled, and OpenSession then
    // throws "Falha abrindo Sessão HTTP.".
    sessionOpen_ = !exchange_.aborted();
    if (!sessionOpen_)
        StoreCodes(http::errors::kCancelled);
    return sessionOpen_;
}

bool PlatformReqResp::SetConnectionTimeOut() {
    TOrvoWinReqResp::SetConnectionTimeOut();
    // The first of the four values is the resolve time-out, 0 when the engine does not set one. A
    // TimeOut of 0 or less resets to the default time-outs.
    if (TimeOut > 0)
        pending_.timeOuts = {SetsResolveTimeOut() ? TimeOut : 0, TimeOut, TimeOut, TimeOut};
    else
        pending_.timeOuts = http::TimeOuts{};
    return true;
}

bool PlatformReqResp::SetConnectionSSL() {
    TOrvoWinReqResp::SetConnectionSSL();
    // The range is TLS 1.2 to 1.3 unless the engine selects protocols itself and the address is
    // https. A refused SSLType throws directly, without storing a code.
    pending_.tls = http::TlsRange::Tls12To13;
    if (SelectsTlsProtocol() && UseSSL()) {
        const auto refusal = TlsNaoSuporta(SSLType);
        if (!refusal.empty())
            throw EOrvoWinReqResp("Falha ajustando SSL. " + refusal);
        pending_.tls = TlsRangeFor(SSLType);
    }
    return true;
}

bool PlatformReqResp::AbrirHandleConexao() {
    TOrvoWinReqResp::AbrirHandleConexao();
    connectionOpen_ = true;
    return true;
}

bool PlatformReqResp::AbrirHandleRequisicao() {
    TOrvoWinReqResp::AbrirHandleRequisicao();
    // Without an open connection the request fails as cancelled.
    if (!connectionOpen_) {
        StoreCodes(http::errors::kCancelled);
        return false;
    }
    requestOpen_ = true;
    reply_.reset();
    readPos_ = 0;
    pending_.method = Method();
    pending_.url = Prot() + "://" + Host() + ":" + Port() + URI();
    return true;
}

bool PlatformReqResp::SetConnectionCertificate() {
    TOrvoWinReqResp::SetConnectionCertificate();
    // A client certificate is sent only over https.
    pending_.clientCertificate = UseSSL() && CertContext ? *CertContext : http::ClientCertificate{};
    return true;
}

bool PlatformReqResp::SetConnectionSecurityFlags() {
    // The server certificate is always verified: nothing is relaxed here.
    return TOrvoWinReqResp::SetConnectionSecurityFlags();
}

bool PlatformReqResp::SetProxyUser() {
    TOrvoWinReqResp::SetProxyUser();
    // Blank credentials are not passed on, and a password goes only together with a user.
    if (!trim(ProxyUser).empty()) {
        pending_.proxy.user = ProxyUser;
        if (!trim(ProxyPass).empty())
            pending_.proxy.password = ProxyPass;
    }
    return true;
}

bool PlatformReqResp::SetHeaderReq() {
    if (!TOrvoWinReqResp::SetHeaderReq())
        return false;
    const std::string text = MontarCabecalhoRequisicao();
    pending_.headerLines.clear();
    std::size_t start = 0;
    while (start < text.size()) {
        const auto end = text.find("\r\n", start);
        pending_.headerLines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return true;
}

bool PlatformReqResp::SendData(const std::string &body) {
    if (!TOrvoWinReqResp::SendData(body))
        return false;
    pending_.method = Method();
    pending_.body = body;
    // The whole exchange runs here, synchronously; ReceiveResponse and ReadData only read the
    // stored reply.
    reply_ = exchange_.perform(pending_);
    readPos_ = 0;
    // The request counts as sent when the client says so or when any status came back.
    requestSent_ = reply_->sent || reply_->status > 0;
    // A failed exchange that was sent still returns true, so ReceiveResponse reports its code
    // instead.
    if (!reply_->ok() && !reply_->sent) {
        StoreCodes(reply_->errorCode);
        return false;
    }
    return true;
}

bool PlatformReqResp::ReceiveResponse() {
    if (reply_ && !reply_->ok()) {
        // Also an exchange aborted from another thread: its code tells why.
        StoreCodes(reply_->errorCode);
        return false;
    }
    if (!TOrvoWinReqResp::ReceiveResponse())
        return false;
    if (!reply_) {
        StoreCodes(reply_ ? reply_->errorCode : http::errors::kConnectionAborted);
        return false;
    }
    // The response headers are available before the body is read, and Receive logs them.
    HeaderResp.SetLines(reply_->headerLines);
    return true;
}

long PlatformReqResp::ReadData(char *buffer, long size) {
    if (TOrvoWinReqResp::ReadData(buffer, size) < 0 || !reply_)
        return -1;
    const auto &body = reply_->body;
    // Hands out the body from readPos_: a 70000-byte body read with the 32768-byte buffer gives
    // 32768, 32768, 4464 and then 0.
    const auto n = std::min<std::size_t>(static_cast<std::size_t>(size), body.size() - readPos_);
    body.copy(buffer, n, readPos_);
    readPos_ += n;
    return static_cast<long>(n);
}

void PlatformReqResp::FecharHandles() {
    TOrvoWinReqResp::FecharHandles();
    // The reply is dropped together with the handles, so LerCodigoResultadoHttp returns 0
    // afterwards.
    reply_.reset();
    readPos_ = 0;
}

} // namespace orvo
