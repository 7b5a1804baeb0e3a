/*
 * Runs one HTTP or HTTPS exchange at a time over libcurl's multi interface and turns its outcome
 * into the platform's error codes. perform checks the header lines, resolves the client
 * certificate through clientFor, sets up the request, TLS and proxy on a fresh easy handle, then
 * drives it in runTransfer and reads the status in readReply. The callbacks and the TLS context
 * hook all reach the same Transfer record, which lives on perform's stack for the whole exchange.
 * abort may come from another thread; it sets a flag and wakes the poll. The rest maps libcurl and
 * X509 codes to platform errors and reads the system proxy from the environment.
 */
#include "platform/http/http_exchange.h"

#include "platform/certstore/pkcs12.h"
#include "platform/util/crypto.h"
#include "platform/util/scope_exit.h"
#include "platform/util/strings.h"

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace orvo::http {

namespace {

using Clock = std::chrono::steady_clock;

// Frees the easy handle on every return from perform, after the multi handle has let go of it.
struct EasyDeleter {
    void operator()(CURL *easy) const { curl_easy_cleanup(easy); }
};
using EasyPtr = std::unique_ptr<CURL, EasyDeleter>;

// Frees the whole header list; composeHeaders keeps ownership in the pointer across each append.
struct SlistDeleter {
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};
using SlistPtr = std::unique_ptr<curl_slist, SlistDeleter>;

struct BioDeleter {
    void operator()(BIO *bio) const { BIO_free(bio); }
};
using BioPtr = std::unique_ptr<BIO, BioDeleter>;

// curl_global_init runs once per process: a function-local static is initialised exactly once,
// even with concurrent callers, and later calls do nothing.
void globalInit() {
    static const bool done = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        return true;
    }();
    (void)done;
}

// State of one running exchange, reached from libcurl's callbacks.
struct Transfer {
    // Points at perform's request; valid for the whole transfer.
    const HttpRequest *request = nullptr;
    // The client certificate as the TLS context gets it: the request's own,
    // or its PKCS#12 data decoded; null when that data cannot be decoded.
    const ClientCertificate *client = nullptr;
    HttpResponse *response = nullptr;
    // Time of the last header, body chunk or progress change; runTransfer measures idle time from
    // it.
    Clock::time_point lastActivity;
    // Last upload and download counts seen, so onProgress refreshes lastActivity only when bytes
    // actually moved.
    curl_off_t uploaded = 0;
    curl_off_t downloaded = 0;
    bool tooLarge = false; // the reply passed request->maxBodyBytes
};

// A return other than size * count makes libcurl fail the transfer, and perform then reports
// kResponseTooLarge from tooLarge. With maxBodyBytes 1000, a held body of 900 and a chunk of 200:
// 1100 > 1000, so the chunk is refused; a body of exactly 1000 passes.
size_t onBody(char *data, size_t size, size_t count, void *user) {
    auto *t = static_cast<Transfer *>(user);
    if (t->response->body.size() + size * count > t->request->maxBodyBytes) {
        t->tooLarge = true;
        return 0; // libcurl stops the transfer
    }
    t->response->body.append(data, size * count);
    t->lastActivity = Clock::now();
    return size * count;
}

// libcurl hands each header line with its CR LF. Those are stripped before the line is stored or
// matched.
size_t onHeader(char *data, size_t size, size_t count, void *user) {
    auto *t = static_cast<Transfer *>(user);
    t->lastActivity = Clock::now();
    std::string line(data, size * count);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    if (line.rfind("HTTP/", 0) == 0) {
        // A new reply begins (an interim 1xx reply is replaced by the final one).
        t->response->headerLines.clear();
        t->response->body.clear();
        // For "HTTP/1.1 200 OK" the spaces sit at 8 and 12, so statusText is "OK". For "HTTP/2
        // 200" there is no second space, so statusText is empty.
        const auto sp1 = line.find(' ');
        const auto sp2 = sp1 == std::string::npos ? sp1 : line.find(' ', sp1 + 1);
        t->response->statusText = sp2 == std::string::npos ? std::string() : line.substr(sp2 + 1);
    }
    // The empty line that ends the headers is not stored.
    if (!line.empty())
        t->response->headerLines.push_back(line);
    // A length announced past the limit: nothing of the body is read.
    constexpr std::string_view kLength = "content-length:";
    // The prefix is compared case-insensitively. A line of only "content-length:" is skipped by
    // the size check.
    if (line.size() > kLength.size() && lowerAscii(line.substr(0, kLength.size())) == kLength) {
        const std::string value = trim(line.substr(kLength.size()));
        // A value must be all digits. More than 18 digits counts as too large without parsing, so
        // stoull only sees numbers below 10^18 and cannot overflow. Anything else, such as a
        // signed value, leaves the limit to onBody.
        if (!value.empty() && value.find_first_not_of("0123456789") == std::string::npos &&
            (value.size() > 18 || std::stoull(value) > t->request->maxBodyBytes)) {
            t->tooLarge = true;
            return 0;
        }
    }
    return size * count;
}

// Returning 0 lets the transfer go on. Because the counters are compared, libcurl's periodic calls
// on a stalled connection do not reset the idle clock.
int onProgress(void *user, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow) {
    auto *t = static_cast<Transfer *>(user);
    if (dlnow != t->downloaded || ulnow != t->uploaded) {
        t->downloaded = dlnow;
        t->uploaded = ulnow;
        t->lastActivity = Clock::now();
    }
    return 0;
}

// libcurl calls this while it builds the TLS context of a new connection. The shared trust store
// goes in first, and a failed store refuses the connection. Each exit clears the OpenSSL error
// queue so that no stale error reaches later calls on this thread.
CURLcode onSslContext(CURL *, void *sslctx, void *user) {
    const auto *transfer = static_cast<const Transfer *>(user);
    const HttpRequest &request = *transfer->request;
    auto *ctx = static_cast<SSL_CTX *>(sslctx);
    X509_STORE *store = acquireTrustStore(request.trustFolders, request.caFile);
    if (store == nullptr) {
        ERR_clear_error();
        return CURLE_SSL_CACERT_BADFILE;
    }
    SSL_CTX_set_cert_store(ctx, store); // the context takes this reference
    // client is null only when clientFor could not decode the PKCS#12 data.
    if (transfer->client == nullptr) {
        // PKCS#12 data that cannot be read with its password.
        ERR_clear_error();
        return CURLE_SSL_CERTPROBLEM;
    }
    // A certificate given as handles: its key object may live on a token, so
    // it goes into the context as it is.
    const auto &cc = *transfer->client;
    // Handles without a private key add nothing here, and PEM certificates were already set as
    // blobs in setUpTls.
    if (!cc.handles.empty() && cc.handles.hasPrivateKey()) {
        if (SSL_CTX_use_certificate(ctx, cc.handles.x509()) != 1 ||
            SSL_CTX_use_PrivateKey(ctx, cc.handles.privateKey()) != 1) {
            ERR_clear_error();
            return CURLE_SSL_CERTPROBLEM;
        }
        // Each issuer gets its own reference in the context; empty entries are skipped.
        for (const auto &issuer : cc.chain)
            if (!issuer.empty())
                SSL_CTX_add1_chain_cert(ctx, issuer.x509());
        // TLS 1.3 signs with RSA-PSS only; without it the key can still
        // authenticate at TLS 1.2 when it is never asked for a PSS signature.
        if (cc.pkcs1Only && (SSL_CTX_set_max_proto_version(ctx, TLS1_2_VERSION) != 1 ||
                             SSL_CTX_set1_client_sigalgs_list(
                                 ctx, "rsa_pkcs1_sha256:rsa_pkcs1_sha384:rsa_pkcs1_sha512") != 1)) {
            ERR_clear_error();
            return CURLE_SSL_CERTPROBLEM;
        }
    }
    ERR_clear_error();
    return CURLE_OK;
}

// The minimum and maximum versions travel in one CURLOPT_SSLVERSION value. Tls12To13 falls through
// to TLS 1.2 at least, with libcurl's default maximum.
long tlsOption(TlsRange range) {
    switch (range) {
    case TlsRange::Tls12Only:
        return long{CURL_SSLVERSION_TLSv1_2} | long{CURL_SSLVERSION_MAX_TLSv1_2};
    case TlsRange::Tls13Only:
        return long{CURL_SSLVERSION_TLSv1_3} | long{CURL_SSLVERSION_MAX_TLSv1_3};
    case TlsRange::Tls12To13:
        break;
    }
    return long{CURL_SSLVERSION_TLSv1_2} | long{CURL_SSLVERSION_MAX_DEFAULT};
}

// A CR or LF inside a value would let it start a header line of its own.
bool hasCrOrLf(const std::string &s) {
    return s.find_first_of("\r\n") != std::string::npos;
}

bool hasHeader(const std::vector<std::string> &lines, const std::string &name) {
    const std::string lname = lowerAscii(name) + ":";
    for (const auto &l : lines)
        if (lowerAscii(l.substr(0, lname.size())) == lname)
            return true;
    return false;
}

std::string proxyUrl(const ProxySettings &proxy) {
    std::string host = proxy.host;
    if (host.find("://") == std::string::npos)
        host = "http://" + host;
    const auto authority = host.substr(host.find("://") + 3);
    const bool bracketed = !authority.empty() && authority.front() == '[';
    const auto closing = bracketed ? authority.find(']') : std::string::npos;
    const bool hasPort = bracketed ? (closing != std::string::npos &&
                                      authority.find(':', closing) != std::string::npos)
                                   : authority.find(':') != std::string::npos;
    if (!hasPort && !proxy.port.empty())
        host += ":" + proxy.port;
    return host;
}

} // namespace

void HttpExchange::MultiDeleter::operator()(void *multi) const {
    curl_multi_cleanup(static_cast<CURLM *>(multi));
}

// The multi handle stays null when curl_multi_init fails; perform checks for that before any
// transfer.
HttpExchange::HttpExchange() {
    globalInit();
    multi_.reset(curl_multi_init());
}

HttpExchange::~HttpExchange() = default;

// curl_multi_wakeup breaks the curl_multi_poll in runTransfer, so the flag is seen at once rather
// than after the next wait.
void HttpExchange::abort() {
    abortRequested_.store(true);
    curl_multi_wakeup(static_cast<CURLM *>(multi_.get()));
}

namespace {

// Request set-up, first half: the header lines exactly as the caller composed
// them, and nothing the library would add on its own (Content-Type, Accept,
// Expect). Returns why the request cannot go out; empty when it can.
std::string composeHeaders(const HttpRequest &request, SlistPtr &headers) {
    // Each line is checked before it is appended. On an early return the partly built list is
    // still freed by its owner.
    for (const auto &line : request.headerLines) {
        if (hasCrOrLf(line))
            return "linha de cabeçalho com quebra de linha";
        // curl_slist_append returns the list head, which the pointer takes back.
        headers.reset(curl_slist_append(headers.release(), line.c_str()));
    }
    // An empty "Name:" line makes libcurl drop the header it would otherwise add itself. Expect is
    // always cleared, so a POST never waits for a 100 Continue.
    if (!hasHeader(request.headerLines, "Content-Type"))
        headers.reset(curl_slist_append(headers.release(), "Content-Type:"));
    if (!hasHeader(request.headerLines, "Accept"))
        headers.reset(curl_slist_append(headers.release(), "Accept:"));
    headers.reset(curl_slist_append(headers.release(), "Expect:"));
    // Also checked here: the user agent, which libcurl turns into a header line.
    if (hasCrOrLf(request.url) || hasCrOrLf(request.method) || hasCrOrLf(request.userAgent))
        return "URL ou método com quebra de linha";
    return {};
}

// Request set-up, second half: address, method, body, callbacks and the
// connect time-out.
void setUpRequest(CURL *h, const HttpRequest &request, curl_slist *headers, Transfer &transfer) {
    // Only http and https are allowed. Redirects are not followed, so a 3xx reaches the caller as
    // its status. NOSIGNAL keeps libcurl's time-outs from using signals, which matters with
    // several threads. FORBID_REUSE closes the connection after the exchange, so the next exchange
    // opens its own connection and TLS context.
    curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
    // With progress turned off, onProgress would never run and the upload count would stay 0, so
    // runTransfer would treat every request with a body as still sending.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);
    if (!request.userAgent.empty())
        curl_easy_setopt(h, CURLOPT_USERAGENT, request.userAgent.c_str());

    // An empty method means GET. Any other method than GET or HEAD sends the body as POST does,
    // and CUSTOMREQUEST only replaces the verb. POSTFIELDS does not copy the body, which is safe
    // here because the request outlives the transfer.
    const std::string method = request.method.empty() ? "GET" : request.method;
    if (method == "GET") {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    } else if (method == "HEAD") {
        curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    } else {
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(request.body.size()));
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body.data());
        if (method != "POST")
            curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.c_str());
    }

    // The connect budget includes name resolution: connectMs 5000 with resolveMs 2000 gives 7000
    // ms. A negative resolveMs counts as 0, and a connectMs of 0 or less keeps libcurl's default.
    const auto &to = request.timeOuts;
    if (to.connectMs > 0)
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS,
                         static_cast<long>(to.connectMs) + std::max(0, to.resolveMs));
}

// TLS and the client certificate. The server is always verified: chain and
// host name. libcurl copies the certificate and key blobs.
void setUpTls(CURL *h, const HttpRequest &request, Transfer &transfer) {
    // Peer verification checks the chain; VERIFYHOST 2 also requires the certificate to name the
    // host.
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_SSLVERSION, tlsOption(request.tls));
    // The trust comes whole from the shared store set in onSslContext:
    // libcurl reads no CA file of its own.
    curl_easy_setopt(h, CURLOPT_CAINFO, nullptr);
    curl_easy_setopt(h, CURLOPT_CAPATH, nullptr);
    // With no CA cache, a store from an earlier transfer is never reused in place of the one
    // onSslContext installs.
    curl_easy_setopt(h, CURLOPT_CA_CACHE_TIMEOUT, 0L);
    curl_easy_setopt(h, CURLOPT_SSL_CTX_FUNCTION, onSslContext);
    curl_easy_setopt(h, CURLOPT_SSL_CTX_DATA, &transfer);

    // PKCS#12 data and handles go into the TLS context in onSslContext.
    const auto &cc = request.clientCertificate;
    // The PEM path is used only when there is neither PKCS#12 data nor handles. The blob structs
    // may go out of scope because of the copy flag.
    if (cc.pkcs12.empty() && cc.handles.empty() && !cc.certificatePem.empty()) {
        curl_blob certBlob{const_cast<char *>(cc.certificatePem.data()), cc.certificatePem.size(),
                           CURL_BLOB_COPY};
        curl_blob keyBlob{const_cast<char *>(cc.privateKeyPem.data()), cc.privateKeyPem.size(),
                          CURL_BLOB_COPY};
        curl_easy_setopt(h, CURLOPT_SSLCERT_BLOB, &certBlob);
        curl_easy_setopt(h, CURLOPT_SSLCERTTYPE, "PEM");
        // With no key PEM, only the certificate blob is set.
        if (!cc.privateKeyPem.empty()) {
            curl_easy_setopt(h, CURLOPT_SSLKEY_BLOB, &keyBlob);
            curl_easy_setopt(h, CURLOPT_SSLKEYTYPE, "PEM");
        }
    }
}

// Proxy: a named one, or the system's (libcurl reads the environment).
void setUpProxy(CURL *h, const HttpRequest &request) {
    // libcurl copies string options, so these locals may end with the function.
    std::string proxy;
    std::string proxyUser = request.proxy.user;
    std::string proxyPass = request.proxy.password;
    if (!request.proxy.host.empty()) {
        proxy = proxyUrl(request.proxy);
        curl_easy_setopt(h, CURLOPT_PROXY, proxy.c_str());
        curl_easy_setopt(h, CURLOPT_NOPROXY, request.proxy.bypass.c_str());
    } else {
        // Credentials given in the request win. Those from the environment are used only when the
        // request names no user.
        const auto system = systemProxyFor(request.url);
        proxy = system.hostAndPort;
        if (proxyUser.empty()) {
            proxyUser = system.user;
            proxyPass = system.password;
        }
        // An empty string turns off libcurl's own proxy lookup, so only what systemProxyFor found
        // is used.
        curl_easy_setopt(h, CURLOPT_PROXY, proxy.c_str()); // "" = direct
    }
    if (!proxy.empty()) {
        // Every exchange, plain http included, is tunnelled with CONNECT. The proxy's CONNECT
        // reply stays out of onHeader, so headerLines start with the server's reply.
        curl_easy_setopt(h, CURLOPT_HTTPPROXYTUNNEL, 1L);
        curl_easy_setopt(h, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
        if (!proxyUser.empty()) {
            curl_easy_setopt(h, CURLOPT_PROXYUSERNAME, proxyUser.c_str());
            curl_easy_setopt(h, CURLOPT_PROXYPASSWORD, proxyPass.c_str());
            curl_easy_setopt(h, CURLOPT_PROXYAUTH, CURLAUTH_BASIC);
        }
    }
}

// How the transfer loop ended: run to its end (errorCode 0, libcurl's
// outcome in `result`) or stopped early by an abort or an idle time-out.
struct TransferEnd {
    CURLcode result = CURLE_OK;
    int errorCode = 0;
    std::string errorDetail;
};

// Drives the transfer until it ends, is aborted, or stays idle past the send
// or receive time-out of its phase (counted once the connection is up).
TransferEnd runTransfer(CURLM *multi, CURL *h, const HttpRequest &request, Transfer &transfer,
                        HttpResponse &response, const std::atomic<bool> &abortRequested) {
    // The scheme is compared case-insensitively on the first 8 characters. It decides which
    // connect time shows that the link is up.
    const auto &to = request.timeOuts;
    const bool secure = lowerAscii(request.url.substr(0, 8)) == "https://";
    transfer.lastActivity = Clock::now();
    bool connected = false;
    TransferEnd end;
    for (;;) {
        int stillRunning = 0;
        curl_multi_perform(multi, &stillRunning);
        int queued = 0;
        bool finished = false;
        // The queue is drained fully. Only one easy handle is attached, so any DONE message is
        // this transfer's.
        while (CURLMsg *msg = curl_multi_info_read(multi, &queued)) {
            if (msg->msg == CURLMSG_DONE) {
                end.result = msg->data.result;
                finished = true;
            }
        }
        // A transfer that ended in the same step keeps its own result even when an abort has come
        // in.
        if (finished || stillRunning == 0)
            return end;
        if (abortRequested.load())
            return {CURLE_OK, errors::kCancelled, "transferência abortada"};

        const auto now = Clock::now();
        if (!connected) {
            curl_off_t t = 0;
            // The link counts as up after the TLS handshake for https, or after the TCP connect
            // for http. Until then only the connect time-out applies. lastActivity restarts so
            // that connecting time is not counted as idle.
            curl_easy_getinfo(h, secure ? CURLINFO_APPCONNECT_TIME_T : CURLINFO_CONNECT_TIME_T, &t);
            if (t > 0) {
                connected = true;
                transfer.lastActivity = now;
            }
        }
        int idleLimit = 0;
        if (connected) {
            // Still sending while fewer bytes than the body have gone. With a 10000-byte body and
            // 4096 uploaded, sendMs is the limit. An empty body goes straight to receiveMs.
            const bool sending = transfer.uploaded < static_cast<curl_off_t>(request.body.size());
            response.sent = !sending;
            idleLimit = sending ? to.sendMs : to.receiveMs;
        }
        // The wait is 50 ms, cut to the idle time left: with receiveMs 30000 and 29980 ms idle, it
        // waits 20. An idle limit of 0 or less turns the check off. The wait never drops below 1
        // ms, so the loop does not spin.
        int waitMs = 50;
        if (idleLimit > 0) {
            const auto idle =
                std::chrono::duration_cast<std::chrono::milliseconds>(now - transfer.lastActivity)
                    .count();
            if (idle >= idleLimit)
                return {CURLE_OK, errors::kTimeOut, "nenhum dado trafegou no tempo limite"};
            waitMs = static_cast<int>(std::min<long long>(waitMs, idleLimit - idle));
        }
        curl_multi_poll(multi, nullptr, 0, std::max(1, waitMs), nullptr);
    }
}

// The reply: status, whether the request went out whole, and the platform
// error of a transfer that failed.
void readReply(CURL *h, const HttpRequest &request, CURLcode result, bool aborted,
               HttpResponse &response) {
    // status stays 0 when no reply came. The request counts as sent when a status arrived, or when
    // headers went out and the upload reached the body size.
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    response.status = static_cast<int>(status);
    long requestSize = 0;
    curl_easy_getinfo(h, CURLINFO_REQUEST_SIZE, &requestSize);
    curl_off_t uploaded = 0;
    curl_easy_getinfo(h, CURLINFO_SIZE_UPLOAD_T, &uploaded);
    if (status > 0 || (requestSize > 0 && uploaded >= static_cast<curl_off_t>(request.body.size())))
        response.sent = true;
    if (result == CURLE_OK)
        return;
    long verify = 0;
    curl_easy_getinfo(h, CURLINFO_SSL_VERIFYRESULT, &verify);
    // An abort seen after the loop turns whatever error libcurl gave into kCancelled.
    if (aborted) {
        response.errorCode = errors::kCancelled;
        response.errorDetail = "transferência abortada";
        return;
    }
    response.errorCode = platformErrorFromCurl(result, verify);
    response.errorDetail =
        std::string(curl_easy_strerror(result)) + " (X509 " + std::to_string(verify) + ")";
}

} // namespace

// The mutex allows one exchange per object at a time. The scope guard clears running_ on every
// return. fail returns a copy of response with the error set.
HttpResponse HttpExchange::perform(const HttpRequest &request) {
    std::lock_guard lock(performMutex_);
    HttpResponse response;
    running_.store(true);
    const auto notRunning = scopeExit([this] { running_.store(false); });

    auto fail = [&response](int code, std::string detail) {
        response.errorCode = code;
        response.errorDetail = std::move(detail);
        return response;
    };

    // An abort requested before the start cancels without creating a handle.
    if (abortRequested_.load())
        return fail(errors::kCancelled, "transferência abortada");

    EasyPtr easy(curl_easy_init());
    if (!easy || !multi_)
        return fail(errors::kCannotConnect, "libcurl não inicializado");
    CURL *h = easy.get();

    SlistPtr headers;
    if (std::string why = composeHeaders(request, headers); !why.empty())
        return fail(errors::kInvalidUrl, std::move(why));
    Transfer transfer;
    transfer.request = &request;
    transfer.response = &response;
    // This must run before the transfer starts, because onSslContext reads transfer.client. The
    // detach guard is declared after easy and transfer, so the handle leaves the multi handle
    // before either is destroyed.
    transfer.client = clientFor(request.clientCertificate);
    setUpRequest(h, request, headers.get(), transfer);
    setUpTls(h, request, transfer);
    setUpProxy(h, request);

    CURLM *multi = static_cast<CURLM *>(multi_.get());
    if (curl_multi_add_handle(multi, h) != CURLM_OK)
        return fail(errors::kCannotConnect, "libcurl: falha ao iniciar a transferência");
    const auto detach = scopeExit([multi, h] { curl_multi_remove_handle(multi, h); });

    // An abort or idle time-out from the loop wins over anything readReply would find.
    const TransferEnd end = runTransfer(multi, h, request, transfer, response, abortRequested_);
    if (end.errorCode != 0)
        return fail(end.errorCode, end.errorDetail);
    // readReply still runs on an oversized reply so that status and sent are filled in. The size
    // error then replaces libcurl's error.
    readReply(h, request, end.result, abortRequested_.load(), response);
    if (transfer.tooLarge) {
        // The reply began: the request went out whole.
        response.sent = true;
        response.body.clear();
        return fail(errors::kResponseTooLarge, "resposta maior que " +
                                                   std::to_string(request.maxBodyBytes) +
                                                   " bytes: não lida até o fim");
    }
    return response;
}

// A decoded PKCS#12 is cached under a SHA-256 of its length, data and password. The length prefix
// keeps "ab" with password "c" ("2:abc") apart from "a" with password "bc" ("1:abc"). A failed
// decode still stores the digest, so the same bad input gives null again without being read again.
// The returned pointer is valid until clientFor meets different data.
const ClientCertificate *HttpExchange::clientFor(const ClientCertificate &given) {
    if (given.pkcs12.empty() || !given.handles.empty())
        return &given;
    const std::string digest =
        sha256(std::to_string(given.pkcs12.size()) + ":" + given.pkcs12 + given.pkcs12Password);
    if (digest != pkcs12Digest_) {
        pkcs12Digest_ = digest;
        pkcs12Client_.reset();
        const auto contents = certstore::readPkcs12(given.pkcs12, given.pkcs12Password);
        if (const certstore::Certificate *own = contents.withPrivateKey();
            contents.status == certstore::Pkcs12Status::ok && own != nullptr) {
            ClientCertificate decoded;
            decoded.handles = *own;
            // Certificates without a key become the chain; the one holding the key goes into
            // handles.
            for (const auto &extra : contents.certificates)
                if (!extra.hasPrivateKey())
                    decoded.chain.push_back(extra);
            pkcs12Client_ = std::move(decoded);
        }
    }
    return pkcs12Client_ ? &*pkcs12Client_ : nullptr;
}

// Writes the certificate and an unencrypted key to PEM text through a memory BIO. A failed write
// leaves that field empty. The data is copied out before the BIO is freed.
ClientCertificate clientCertificateFromHandles(x509_st *cert, evp_pkey_st *key) {
    ClientCertificate out;
    auto pem = [](auto write) {
        BioPtr bio(BIO_new(BIO_s_mem()));
        std::string text;
        if (bio && write(bio.get()) == 1) {
            char *data = nullptr;
            const long size = BIO_get_mem_data(bio.get(), &data);
            text.assign(data, static_cast<std::size_t>(size));
        }
        return text;
    };
    if (cert)
        out.certificatePem = pem([cert](BIO *b) { return PEM_write_bio_X509(b, cert); });
    if (key)
        out.privateKeyPem = pem([key](BIO *b) {
            return PEM_write_bio_PrivateKey(b, key, nullptr, nullptr, 0, nullptr, nullptr);
        });
    return out;
}

// Any libcurl code not listed maps to kConnectionAborted.
int platformErrorFromCurl(int curlCode, long sslVerifyResult) {
    switch (static_cast<CURLcode>(curlCode)) {
    case CURLE_OK:
        return errors::kNone;
    case CURLE_OPERATION_TIMEDOUT:
        return errors::kTimeOut;
    case CURLE_URL_MALFORMAT:
        return errors::kInvalidUrl;
    case CURLE_UNSUPPORTED_PROTOCOL:
        return errors::kUnrecognizedScheme;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return errors::kNameNotResolved;
    case CURLE_ABORTED_BY_CALLBACK:
        return errors::kCancelled;
    case CURLE_COULDNT_CONNECT:
    case CURLE_PROXY:
        return errors::kCannotConnect;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
        return errors::kConnectionAborted;
    case CURLE_WEIRD_SERVER_REPLY:
        return errors::kInvalidServerResponse;
    case CURLE_SSL_CERTPROBLEM:
        return errors::kClientCertKeyFailure;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_CIPHER:
        return errors::kSecureChannelError;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
        // The X509 verify result decides which certificate fault is reported.
        switch (sslVerifyResult) {
        case X509_V_ERR_CERT_HAS_EXPIRED:
        case X509_V_ERR_CERT_NOT_YET_VALID:
            return errors::kCertDateInvalid;
        case X509_V_ERR_HOSTNAME_MISMATCH:
        case X509_V_ERR_IP_ADDRESS_MISMATCH:
            return errors::kCertNameInvalid;
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
        case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
        case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
        case X509_V_ERR_CERT_UNTRUSTED:
            return errors::kInvalidCA;
        case X509_V_OK:
        case X509_V_ERR_UNSPECIFIED:
            // A good chain: libcurl's own host-name check refused it.
            return errors::kCertNameInvalid;
        default:
            return errors::kSecureFailure;
        }
    default:
        return errors::kConnectionAborted;
    }
}

// Codes without a text here give an empty string.
std::string platformErrorText(int code) {
    switch (code) {
    case errors::kInvalidUrl:
        return "A URL é inválida";
    case errors::kUnrecognizedScheme:
        return "O esquema da URL não é reconhecido ou não é suportado";
    case errors::kCancelled:
        return "A operação foi cancelada";
    case errors::kCertDateInvalid:
        return "O certificado do servidor está vencido ou ainda não é válido";
    case errors::kCertNameInvalid:
        return "O nome do certificado do servidor não confere com o nome do servidor";
    case errors::kClientCertNeeded:
        return "O servidor exige um certificado de cliente";
    case errors::kInvalidServerResponse:
        return "A resposta do servidor é inválida";
    case errors::kResponseTooLarge:
        return "A resposta do servidor passa do tamanho máximo aceito";
    default:
        return {};
    }
}

namespace {

std::string realEnv(const char *name) {
    const char *v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// Trims only spaces and tabs.
std::string trimmed(std::string s) {
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string::npos)
        return {};
    const auto e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

// "p%40ss" becomes "p@ss". A '%' without two hex digits after it, such as "%4" at the end or
// "%zz", is kept as it is.
std::string percentDecoded(const std::string &s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const int hi = i + 2 < s.size() ? hexDigitValue(s[i + 1]) : -1;
        const int lo = i + 2 < s.size() ? hexDigitValue(s[i + 2]) : -1;
        if (s[i] == '%' && hi >= 0 && lo >= 0) {
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Host part of a URL, lower-cased, without brackets, credentials or port.
std::string urlHost(const std::string &url) {
    auto rest = url;
    const auto scheme = rest.find("://");
    if (scheme != std::string::npos)
        rest = rest.substr(scheme + 3);
    rest = rest.substr(0, rest.find_first_of("/?#"));
    const auto at = rest.rfind('@');
    if (at != std::string::npos)
        rest = rest.substr(at + 1);
    if (!rest.empty() && rest.front() == '[')
        return lowerAscii(rest.substr(1, rest.find(']') - 1));
    return lowerAscii(rest.substr(0, rest.find(':')));
}

// An entry matches on "*", on the exact host, or as a suffix starting at a dot. ".example.com"
// matches "example.com" and "a.example.com", but not "badexample.com".
bool bypassed(const std::string &host, const std::string &noProxy) {
    std::stringstream list(noProxy);
    std::string item;
    while (std::getline(list, item, ',')) {
        item = lowerAscii(trimmed(item));
        if (item.empty())
            continue;
        if (item == "*")
            return true;
        if (item.front() == '.')
            item.erase(0, 1);
        if (host == item || (host.size() > item.size() &&
                             host.compare(host.size() - item.size(), item.size(), item) == 0 &&
                             host[host.size() - item.size() - 1] == '.'))
            return true;
    }
    return false;
}

} // namespace

SystemProxy systemProxyFor(const std::string &url, EnvReader env) {
    if (!env)
        env = realEnv;
    SystemProxy out;
    const bool secure = lowerAscii(url.substr(0, 8)) == "https://";
    std::string value;
    for (const char *name : secure ? std::vector<const char *>{"https_proxy", "HTTPS_PROXY"}
                                   : std::vector<const char *>{"http_proxy"}) {
        value = env(name);
        if (!value.empty())
            break;
    }
    if (value.empty())
        value = env("all_proxy");
    if (value.empty())
        value = env("ALL_PROXY");
    out.bypass = env("no_proxy");
    if (out.bypass.empty())
        out.bypass = env("NO_PROXY");
    value = trimmed(value);
    if (value.empty() || bypassed(urlHost(url), out.bypass))
        return out;
    const auto scheme = value.find("://");
    if (scheme != std::string::npos)
        value = value.substr(scheme + 3);
    value = value.substr(0, value.find('/'));
    const auto at = value.rfind('@');
    if (at != std::string::npos) {
        const auto cred = value.substr(0, at);
        const auto colon = cred.find(':');
        out.user = percentDecoded(cred.substr(0, colon));
        if (colon != std::string::npos)
            out.password = percentDecoded(cred.substr(colon + 1));
        value = value.substr(at + 1);
    }
    out.hostAndPort = value;
    return out;
}

} // namespace orvo::http
