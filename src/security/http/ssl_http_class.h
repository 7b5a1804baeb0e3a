#pragma once
// The HTTPS back-end of the security facade. This base performs no exchange
// (the facade's `httpNone`); the engines derive from it and fill Execute.

#include "security/http/http_headers.h"
#include "security/http/http_settings.h"

#include <memory>
#include <optional>
#include <string>

namespace orvo {

class TDFeSSL;

class TDFeSSLHttpClass {
public:
    explicit TDFeSSLHttpClass(TDFeSSL &dfeSSL) : FpDFeSSL(dfeSSL) {}
    virtual ~TDFeSSLHttpClass() = default;
    TDFeSSLHttpClass(const TDFeSSLHttpClass &) = delete;
    TDFeSSLHttpClass &operator=(const TDFeSSLHttpClass &) = delete;

    std::string DataReq;  // request body (bytes)
    std::string DataResp; // reply body (bytes)
    std::string URL;
    std::string Method;
    std::string MimeType;
    std::string SoapAction;
    HeaderList HeaderReq;  // request header lines (such as Authorization)
    HeaderList HeaderResp; // reply header lines, status line first

    // Status of the last reply and the platform error of the last exchange.
    int HTTPResultCode() const { return FpHTTPResultCode; }
    int InternalErrorCode() const { return FpInternalErrorCode; }
    std::string LastErrorDesc() const { return GetLastErrorDesc(); }

    // Empties both bodies, the codes, URL, Method, SoapAction and MimeType.
    virtual void Clear();
    // Stores method and address, then runs Execute.
    void HTTPMethod(const std::string &AMethod, const std::string &AURL);

    // Empties the reply and zeroes both codes.
    virtual void PrepararRequisicao();
    virtual std::string GetLastErrorDesc() const { return {}; }
    // One exchange of URL and Method, with DataReq as body, into DataResp and
    // the codes. Here: PrepararRequisicao only, no exchange.
    virtual void Execute() { PrepararRequisicao(); }
    // Closes a running exchange. Here: nothing.
    virtual void Abortar() {}

    // One SOAP exchange: POST of ConteudoXML (GET when empty) with the
    // Authorization header when given; with AValidateReturnCode a status
    // outside 200..202 fails. Every failure raises EOrvoDFeException
    // "Erro Interno: <code>\r\nErro HTTP: <status>\r\nURL: <url>" + CR LF +
    // LastErrorDesc + CR LF + the reply received so far.
    std::string Enviar(const std::string &ConteudoXML, const std::string &AURL,
                       const std::string &ASoapAction, const std::string &AMimeType,
                       const std::string &AAuthorizationHeader, bool AValidateReturnCode);

    virtual std::string ClassName() const { return "TDFeSSLHttpClass"; }
    // A new back-end of the same class, bound to the facade (for a send thread).
    virtual std::unique_ptr<TDFeSSLHttpClass> NovaInstancia(TDFeSSL &dfeSSL) const;
    // The facade's settings of this moment (loads the certificate when it is
    // to be presented).
    virtual HttpSettings CapturarConfiguracoes();
    // Settings taken once (a send thread's back-end); when empty, every
    // exchange reads the facade anew.
    std::optional<HttpSettings> Configuracoes;
    HttpSettings ConfiguracoesAtuais();
    // Codes of an exchange run elsewhere (a send thread) handed back.
    void DefinirCodigos(int httpResultCode, int internalErrorCode);

    TDFeSSL &DFeSSL() const { return FpDFeSSL; }

protected:
    TDFeSSL &FpDFeSSL;
    int FpHTTPResultCode = 0;
    int FpInternalErrorCode = 0;
};

} // namespace orvo
