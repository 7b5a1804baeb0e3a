/*
 * Runs one HTTPS send on a worker thread that the caller can poll or abandon. The constructor
 * moves the lock, back-end and request into a State that the object and the thread share, so a
 * detached thread keeps it alive after the object is gone. The worker waits for the shared send
 * lock and sends. It then publishes the response, error text and codes under State's mutex, and
 * sets terminated last. Done, Abort and the result getters read that state from the caller's
 * thread.
 */
#include "security/send_thread.h"

#include "platform/exceptions.h"

#include <chrono>
#include <thread>

namespace orvo {

struct TDFeSendThread::State {
    std::shared_ptr<std::mutex> lock;
    std::unique_ptr<TDFeSSLHttpClass> backend;
    Pedido pedido;

    mutable std::mutex mutex; // guards the results below
    std::string response;
    std::string exceptMessage;
    int httpResultCode = 0;
    int internalErrorCode = 0;

    // These flags are read across threads without the results mutex. The worker sets terminated
    // last, Abort or the destructor sets aborted, and running is true only around the Enviar call.
    std::atomic<bool> terminated{false};
    std::atomic<bool> aborted{false};
    std::atomic<bool> running{false};
};

namespace {

void run(const std::shared_ptr<TDFeSendThread::State> &st) {
    using namespace std::chrono_literals;
    std::string response, error;
    // Wait for the send lock, but give up when abandoned meanwhile.
    std::unique_lock<std::mutex> guard(*st->lock, std::defer_lock);
    // Polling with try_lock every 10 ms, rather than a blocking lock, lets an abort end the wait
    // while another send holds the lock.
    while (!st->aborted.load() && !guard.try_lock())
        std::this_thread::sleep_for(10ms);
    if (guard.owns_lock() && !st->aborted.load()) {
        st->running.store(true);
        try {
            const auto &p = st->pedido;
            response = st->backend->Enviar(p.ConteudoXML, p.URL, p.SoapAction, p.MimeType,
                                           p.AuthorizationHeader, p.ValidateReturnCode);
        } catch (const std::exception &e) {
            // An empty what() is replaced, so a failure always leaves a non-empty exceptMessage
            // for Done to see.
            error = e.what();
            if (error.empty())
                error = "erro sem descrição";
        } catch (...) {
            error = "erro sem descrição";
        }
        st->running.store(false);
        std::lock_guard results(st->mutex);
        st->response = std::move(response);
        st->exceptMessage = std::move(error);
        st->httpResultCode = st->backend->HTTPResultCode();
        st->internalErrorCode = st->backend->InternalErrorCode();
    }
    if (guard.owns_lock())
        guard.unlock();
    st->terminated.store(true);
}

} // namespace

TDFeSendThread::TDFeSendThread(std::shared_ptr<std::mutex> lock,
                               std::unique_ptr<TDFeSSLHttpClass> backend, Pedido pedido) {
    // A request without XML or URL is refused before any thread starts.
    if (!lock || !backend || pedido.ConteudoXML.empty() || pedido.URL.empty())
        throw EOrvoDFeException("TDFeSendThread, parâmetros inválidos");
    state_ = std::make_shared<State>();
    state_->lock = std::move(lock);
    state_->backend = std::move(backend);
    state_->pedido = std::move(pedido);
    thread_ = std::thread([st = state_] { run(st); });
}

TDFeSendThread::~TDFeSendThread() {
    if (thread_.joinable()) {
        // Setting aborted first makes a worker still waiting for the lock give up. The back-end's
        // Abortar is then called before joining.
        state_->aborted.store(true);
        state_->backend->Abortar();
        thread_.join();
    }
}

void TDFeSendThread::Abort() {
    state_->aborted.store(true);
    // Closing the exchange is safe from here; everything else the thread
    // uses is its own.
    if (state_->running.load())
        state_->backend->Abortar();
    if (thread_.joinable())
        thread_.detach();
}

// An abort counts as done at once, even while a detached worker still runs. The check under the
// mutex also reports a result that was published just before terminated is set.
bool TDFeSendThread::Done() const {
    if (state_->terminated.load() || state_->aborted.load())
        return true;
    std::lock_guard results(state_->mutex);
    return !state_->response.empty() || !state_->exceptMessage.empty();
}

std::string TDFeSendThread::Response() const {
    std::lock_guard results(state_->mutex);
    return state_->response;
}

std::string TDFeSendThread::ExceptMessage() const {
    std::lock_guard results(state_->mutex);
    return state_->exceptMessage;
}

int TDFeSendThread::HTTPResultCode() const {
    std::lock_guard results(state_->mutex);
    return state_->httpResultCode;
}

int TDFeSendThread::InternalErrorCode() const {
    std::lock_guard results(state_->mutex);
    return state_->internalErrorCode;
}

} // namespace orvo
