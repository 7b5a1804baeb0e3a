#pragma once
// The HTTPS back-end of the security facade. This base performs no exchange
// (the facade's `httpNone`); the engines derive from it and fill Execute.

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

    TDFeSSL &DFeSSL() const { return FpDFeSSL; }

protected:
    TDFeSSL &FpDFeSSL;
    int FpHTTPResultCode = 0;
    int FpInternalErrorCode = 0;
};

} // namespace orvo
