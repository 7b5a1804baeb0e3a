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

// What became of the request of the last exchange, told alike by every
// engine. The engines' error numbers and texts only go into messages; the
// services decide on this.
enum class ResultadoTransporte {
    // A reply with status 200 came back (its content is for the caller to judge).
    Respondido,
    // Nothing left this machine: name resolution, connection, a refused
    // handshake, the local certificate or settings, an exchange cancelled
    // before it started.
    NaoEnviado,
    // The request may have reached the server and its answer is missing: the
    // connection was reset or closed after the request was written, the time
    // ran out after sending, or the status was not 200.
    SemResposta,
};

// The outcome of one exchange from what an engine knows of it: whether it
// failed, whether the whole request was written (or any reply read), and
// the HTTP status read (0 for none).
ResultadoTransporte ResultadoDaTroca(bool falhou, bool requisicaoEnviada, int status);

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
    ResultadoTransporte Resultado() const { return FpResultado; }
    std::string LastErrorDesc() const { return GetLastErrorDesc(); }

    // Empties both bodies, the codes, URL, Method, SoapAction and MimeType.
    virtual void Clear();
    // Stores method and address, then runs Execute.
    void HTTPMethod(const std::string &AMethod, const std::string &AURL);

    // Empties the reply and zeroes both codes; the outcome is NaoEnviado
    // until an engine sends.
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
    // Codes and outcome of an exchange run elsewhere (a send thread) handed back.
    void DefinirCodigos(int httpResultCode, int internalErrorCode, ResultadoTransporte resultado);

    TDFeSSL &DFeSSL() const { return FpDFeSSL; }

protected:
    TDFeSSL &FpDFeSSL;
    int FpHTTPResultCode = 0;
    int FpInternalErrorCode = 0;
    ResultadoTransporte FpResultado = ResultadoTransporte::NaoEnviado;
};

} // namespace orvo
