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
}

} // namespace orvo
