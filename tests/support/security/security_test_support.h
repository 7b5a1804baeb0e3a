#pragma once
// Small helpers shared by the security tests.

#include "platform/exceptions.h"
#include "security/ssl_facade.h"
#include "support/run_command.h"
#include "support/test_certificates.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace orvo::testing {

// The message of the EOrvoDFeException the call raises, or a marker text.
inline std::string dfeMessage(const std::function<void()> &call) {
    try {
        call();
    } catch (const EOrvoDFeException &e) {
        return e.what();
    } catch (const std::exception &e) {
        return std::string("(outra exceção) ") + e.what();
    }
    return "(nada foi lançado)";
}

// A facade with the back-end chosen and a test certificate as its source.
inline void usePfxFile(TDFeSSL &ssl, const TestCertificate &cert) {
    ssl.SetArquivoPFX(cert.pfx.string());
    ssl.SetSenha(cert.password);
}

// An HTTPS back-end that answers every exchange with a set reply.
class StubHttp : public TDFeSSLHttpClass {
public:
    struct Log {
        int calls = 0;
        std::string method;
        std::string url;
        bool certificateDuringCall = true;
    };

    StubHttp(TDFeSSL &ssl, int status, std::string body, std::shared_ptr<Log> log)
        : TDFeSSLHttpClass(ssl), status_(status), body_(std::move(body)), log_(std::move(log)) {}

    void Execute() override {
        PrepararRequisicao();
        ++log_->calls;
        log_->method = Method;
        log_->url = URL;
        log_->certificateDuringCall = FpDFeSSL.UseCertificateHTTP;
        FpHTTPResultCode = status_;
        DataResp = body_;
    }

private:
    int status_;
    std::string body_;
    std::shared_ptr<Log> log_;
};

} // namespace orvo::testing
