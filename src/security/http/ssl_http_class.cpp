/*
 * Holds the back-end's request and reply state and classifies how an exchange ended. HTTPMethod
 * stores the method and address and then runs Execute, while PrepararRequisicao resets only what a
 * single exchange produces.
 */
#include "security/http/ssl_http_class.h"

namespace orvo {

void TDFeSSLHttpClass::Clear() {
    DataReq.clear();
    DataResp.clear();
    URL.clear();
    Method.clear();
    MimeType.clear();
    SoapAction.clear();
    HeaderReq.Clear();
    HeaderResp.Clear();
    FpHTTPResultCode = 0;
    FpInternalErrorCode = 0;
    FpResultado = ResultadoTransporte::NaoEnviado;
}

void TDFeSSLHttpClass::HTTPMethod(const std::string &AMethod, const std::string &AURL) {
    Method = AMethod;
    URL = AURL;
    Execute();
}

void TDFeSSLHttpClass::PrepararRequisicao() {
    DataResp.clear();
    FpHTTPResultCode = 0;
    FpInternalErrorCode = 0;
    FpResultado = ResultadoTransporte::NaoEnviado;
}

// For example, no failure with status 302 gives SemResposta, and a failure with nothing written
// and status 0 gives NaoEnviado.
ResultadoTransporte ResultadoDaTroca(bool falhou, bool requisicaoEnviada, int status) {
    if (!falhou)
        return status == 200 ? ResultadoTransporte::Respondido : ResultadoTransporte::SemResposta;
    // A status line read means the request was there, whatever broke next.
    return requisicaoEnviada || status > 0 ? ResultadoTransporte::SemResposta
                                           : ResultadoTransporte::NaoEnviado;
}

} // namespace orvo
