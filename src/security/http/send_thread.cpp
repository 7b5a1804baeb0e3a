#include "security/http/send_thread.h"

#include "platform/certstore/openssl_init.h"
#include "platform/exceptions.h"

#include <chrono>
#include <thread>
#include <utility>
#include <vector>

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
    ResultadoTransporte resultado = ResultadoTransporte::NaoEnviado;
    bool temResultado = false;

    std::atomic<bool> started{false}; // the exchange began (or is about to)
    std::atomic<bool> terminated{false};
    std::atomic<bool> aborted{false};
};

namespace {

void run(const std::shared_ptr<TDFeSendThread::State> &st) {
    using namespace std::chrono_literals;
    std::string response, error;
    // Wait for the send lock, but give up when abandoned meanwhile.
    std::unique_lock<std::mutex> guard(*st->lock, std::defer_lock);
    while (!st->aborted.load() && !guard.try_lock())
        std::this_thread::sleep_for(10ms);
    if (guard.owns_lock() && !st->aborted.load()) {
        st->started.store(true);
        try {
            const auto &p = st->pedido;
            response = st->backend->Enviar(p.ConteudoXML, p.URL, p.SoapAction, p.MimeType,
                                           p.AuthorizationHeader, p.ValidateReturnCode);
        } catch (const std::exception &e) {
            error = e.what();
            if (error.empty())
                error = "erro sem descrição";
        } catch (...) {
            error = "erro sem descrição";
        }
        std::lock_guard results(st->mutex);
        st->response = std::move(response);
        st->exceptMessage = std::move(error);
        st->httpResultCode = st->backend->HTTPResultCode();
        st->internalErrorCode = st->backend->InternalErrorCode();
        st->resultado = st->backend->Resultado();
        st->temResultado = true;
    }
    if (guard.owns_lock())
        guard.unlock();
    st->terminated.store(true);
}

// Threads whose caller gave up on them. They go on with their own state, but
// never past the end of the process: at exit each one is aborted and joined
// before the crypto library releases what an exchange may still be using.
class AbandonedThreads {
public:
    static AbandonedThreads &instance() {
        // The crypto library's process state is set up first, so it is
        // released after this list is done with its threads.
        certstore::initOpenSsl();
        static AbandonedThreads list;
        return list;
    }

    void add(std::shared_ptr<TDFeSendThread::State> state, std::thread thread) {
        std::lock_guard guard(mutex_);
        // Join the ones that have already ended, so the list stays short.
        for (auto it = threads_.begin(); it != threads_.end();) {
            if (it->first->terminated.load()) {
                it->second.join();
                it = threads_.erase(it);
            } else {
                ++it;
            }
        }
        threads_.emplace_back(std::move(state), std::move(thread));
    }

    ~AbandonedThreads() {
        std::lock_guard guard(mutex_);
        for (auto &[state, thread] : threads_) {
            state->aborted.store(true);
            // An abort before the exchange starts cancels it as it starts.
            state->backend->Abortar();
            thread.join();
        }
    }

private:
    std::mutex mutex_;
    std::vector<std::pair<std::shared_ptr<TDFeSendThread::State>, std::thread>> threads_;
};

} // namespace

TDFeSendThread::TDFeSendThread(std::shared_ptr<std::mutex> lock,
                               std::unique_ptr<TDFeSSLHttpClass> backend, Pedido pedido) {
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
        state_->aborted.store(true);
        state_->backend->Abortar();
        thread_.join();
    }
}

void TDFeSendThread::Abort() {
    state_->aborted.store(true);
    // Closing the exchange is safe from here; everything else the thread
    // uses is its own. Always closed: the thread may have passed its abort
    // check and be just starting the exchange, which the back-ends cancel as
    // it starts.
    state_->backend->Abortar();
    if (thread_.joinable())
        AbandonedThreads::instance().add(state_, std::move(thread_));
}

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

ResultadoTransporte TDFeSendThread::Resultado() const {
    std::lock_guard results(state_->mutex);
    if (state_->temResultado)
        return state_->resultado;
    // Given up or still running: once the exchange began, the request may be
    // at the server.
    return state_->started.load() ? ResultadoTransporte::SemResposta
                                  : ResultadoTransporte::NaoEnviado;
}

} // namespace orvo
