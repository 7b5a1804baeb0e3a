#pragma once
// TDFeSendThread: one exchange of the facade run in a thread of its own, so
// that the caller can give up after its time-out.
//
// The thread owns everything it touches: its back-end (made in the caller's
// thread with a snapshot of the facade's settings), a share of the facade's
// send lock and its own copy of the request. An abandoned thread therefore
// never reaches into a facade that may be gone, and keeps the lock until its
// exchange ends, so the next send waits for it.

#include "security/http/ssl_http_class.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace orvo {

class TDFeSSL;

class TDFeSendThread {
public:
    struct Pedido {
        std::string ConteudoXML;
        std::string URL;
        std::string SoapAction;
        std::string MimeType;
        std::string AuthorizationHeader;
        bool ValidateReturnCode = true;
    };

    // Refuses a missing back-end or lock, an empty content or an empty URL
    // with "TDFeSendThread, parâmetros inválidos". Starts at once.
    TDFeSendThread(std::shared_ptr<std::mutex> lock, std::unique_ptr<TDFeSSLHttpClass> backend,
                   Pedido pedido);
    // Waits for a thread that was not abandoned.
    ~TDFeSendThread();
    TDFeSendThread(const TDFeSendThread &) = delete;
    TDFeSendThread &operator=(const TDFeSendThread &) = delete;

    // Gives the thread up: the exchange is closed and the thread ends on its
    // own (an exchange that has not started yet never starts).
    void Abort();

    // Told to end, or a reply or an error is there.
    bool Done() const;
    std::string Response() const;
    std::string ExceptMessage() const;
    int HTTPResultCode() const;
    int InternalErrorCode() const;
    // The exchange's outcome; for a thread not ended (given up), SemResposta
    // once its exchange began, NaoEnviado before.
    ResultadoTransporte Resultado() const;

    struct State; // what the thread owns

private:
    std::shared_ptr<State> state_;
    std::thread thread_;
};

} // namespace orvo
