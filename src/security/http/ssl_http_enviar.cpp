/*
 * Creates back-ends and their settings, and runs one SOAP exchange through HTTPMethod. Any
 * Exception raised during that exchange becomes a single EOrvoDFeException whose text carries the
 * codes, the URL and the reply.
 */
#include "platform/exceptions.h"
#include "security/http/http_settings.h"
#include "security/http/ssl_http_class.h"

namespace orvo {

std::unique_ptr<TDFeSSLHttpClass> TDFeSSLHttpClass::NovaInstancia(TDFeSSL &dfeSSL) const {
    return std::make_unique<TDFeSSLHttpClass>(dfeSSL);
}

HttpSettings TDFeSSLHttpClass::CapturarConfiguracoes() {
    // Passing false means the PFX data and password are not copied into these settings.
    return HttpSettingsFrom(FpDFeSSL, false);
}

// A stored snapshot takes precedence, so a send thread's back-end does not read the facade here.
HttpSettings TDFeSSLHttpClass::ConfiguracoesAtuais() {
    return Configuracoes ? *Configuracoes : CapturarConfiguracoes();
}

void TDFeSSLHttpClass::DefinirCodigos(int httpResultCode, int internalErrorCode,
                                      ResultadoTransporte resultado) {
    FpHTTPResultCode = httpResultCode;
    FpInternalErrorCode = internalErrorCode;
    FpResultado = resultado;
}

std::string TDFeSSLHttpClass::Enviar(const std::string &ConteudoXML, const std::string &AURL,
                                     const std::string &ASoapAction, const std::string &AMimeType,
                                     const std::string &AAuthorizationHeader,
                                     bool AValidateReturnCode) {
    // Texts in memory are UTF-8 already: the body goes as it is.
    DataReq.clear();
    std::string method = "GET";
    if (!ConteudoXML.empty()) {
        method = "POST";
        DataReq = ConteudoXML;
    }
    HeaderReq.Clear();
    if (!AAuthorizationHeader.empty())
        HeaderReq.AddHeader("Authorization", AAuthorizationHeader);
    SoapAction = ASoapAction;
    MimeType = AMimeType;
    std::string result;
    try {
        HTTPMethod(method, AURL);
        result = DataResp;
        // The status check throws inside the try block, so it reaches the same catch and message
        // as a transport failure. With validation on, status 404 fails and 202 passes.
        if (AValidateReturnCode && (HTTPResultCode() < 200 || HTTPResultCode() > 202))
            throw Exception("status");
    } catch (const Exception &) {
        throw EOrvoDFeException("Erro Interno: " + std::to_string(InternalErrorCode()) +
                                "\r\nErro HTTP: " + std::to_string(HTTPResultCode()) +
                                "\r\nURL: " + URL + "\r\n" + LastErrorDesc() + "\r\n" + DataResp);
    }
    // result holds the body read before validation; on a failure, DataResp goes into the message
    // instead.
    return result;
}

} // namespace orvo
