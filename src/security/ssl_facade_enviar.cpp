// The facade's send path: the HTTPS back-end choice, Enviar with its send
// lock and the threaded send with its deadline.

#include "platform/exceptions.h"
#include "security/http/http_indy.h"
#include "security/http/http_open_ssl.h"
#include "security/http/http_settings.h"
#include "security/http/http_win_http.h"
#include "security/http/send_thread.h"
#include "security/ssl_facade.h"

#include <chrono>
#include <thread>

namespace orvo {

// Setting the value already in use keeps the current back-end and its state. Any other value frees
// the old back-end before the new one is built.
void TDFeSSL::SetSSLHttpLib(TSSLHttpLib value) {
    if (value == FSSLHttpLib)
        return;
    FSSLHttpClass.reset();
    // Stored first: the WinHTTP back-end picks its engine from it.
    FSSLHttpLib = value;
    switch (value) {
    // Both Windows values build the same class; the value stored above is what tells them apart.
    case TSSLHttpLib::httpWinINet:
    case TSSLHttpLib::httpWinHttp:
        FSSLHttpClass = std::make_unique<TDFeHttpWinHttp>(*this);
        break;
    case TSSLHttpLib::httpOpenSSL:
        FSSLHttpClass = std::make_unique<TDFeHttpOpenSSL>(*this);
        break;
    case TSSLHttpLib::httpIndy:
        FSSLHttpClass = std::make_unique<TDFeHttpIndy>(*this);
        break;
    case TSSLHttpLib::httpNone:
        FSSLHttpClass = std::make_unique<TDFeSSLHttpClass>(*this);
        break;
    }
}

// Without TimeOutPorThread, the exchange runs on the caller's thread. With it, a copy of the
// back-end runs in a thread that is polled until it finishes or the deadline passes.
std::string TDFeSSL::Enviar(const std::string &ConteudoXML, const std::string &AURL,
                            const std::string &ASoapAction, const std::string &AMimeType,
                            const std::string &AAuthorizationHeader, bool AValidateReturnCode) {
    if (UseCertificateHTTP)
        CarregarCertificadoSeNecessario();
    // An empty AMimeType falls back to the SOAP 1.2 content type.
    const std::string mimeType =
        AMimeType.empty() ? std::string("application/soap+xml; charset=utf-8") : AMimeType;

    if (!TimeOutPorThread) {
        // The thread path receives this same lock, so sends through the facade never overlap.
        std::lock_guard guard(*FSendLock);
        return FSSLHttpClass->Enviar(ConteudoXML, AURL, ASoapAction, mimeType, AAuthorizationHeader,
                                     AValidateReturnCode);
    }

    // TimeOut is in milliseconds and the division truncates: 2500 gives a 2 s deadline, and
    // anything under 1000 puts the deadline at the moment of the call.
    const auto deadline = FClock.SteadyNow() + std::chrono::seconds(TimeOut / 1000);
    // The thread gets a back-end of the same class with the settings of this
    // moment; it never reads the facade again.
    auto backend = FSSLHttpClass->NovaInstancia(*this);
    backend->Configuracoes = backend->CapturarConfiguracoes();
    TDFeSendThread thread(
        FSendLock, std::move(backend),
        {ConteudoXML, AURL, ASoapAction, mimeType, AAuthorizationHeader, AValidateReturnCode});
    // Checks are 50 ms apart, so a timeout can be noticed up to about 50 ms after the deadline.
    while (!thread.Done()) {
        if (FClock.SteadyNow() > deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const std::string result = thread.Response();
    const std::string error = thread.ExceptMessage();
    // The codes are copied onto the facade's own back-end, so callers read them there whichever
    // path ran.
    if (thread.Done()) {
        FSSLHttpClass->DefinirCodigos(thread.HTTPResultCode(), thread.InternalErrorCode(),
                                      thread.Resultado());
    } else {
        // Resultado is read before Abort. A timeout is then recorded as HTTP code 0 with kTimeOut.
        const ResultadoTransporte resultado = thread.Resultado();
        thread.Abort();
        FSSLHttpClass->DefinirCodigos(0, http::errors::kTimeOut, resultado);
    }
    // A thread error takes precedence. An empty reply without an error, even from a finished
    // thread, is reported as a timeout.
    if (!error.empty())
        throw EOrvoDFeException("Erro na thread de envio: " + error);
    if (result.empty())
        throw EOrvoDFeException("Timeout - Não foi possível obter a resposta do servidor");
    return result;
}

} // namespace orvo
