#pragma once
// The HTTP request engine of the platform, on libcurl: one request, one reply,
// no redirects followed (the callers have their own rules for those). It
// stands in for WinHTTP, WinINet and the socket library's HTTP client.
//
// Server certificates are always verified (chain and host name) against the
// system store plus the extra trust given by the request (the ICP-Brasil
// bundle folder and an optional CA file). Failures never throw: they come back
// as a platform error code in the style of WinHTTP (12002 time-out, 12029
// connection failed...) with a short detail text for diagnostics.

#include "platform/certstore/certificate.h"
#include "platform/http/trust_store.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct x509_st;
struct evp_pkey_st;

namespace orvo::http {

// Platform error codes reported by the engine (WinHTTP numbering).
namespace errors {
inline constexpr int kNone = 0;
inline constexpr int kTimeOut = 12002;
inline constexpr int kInvalidUrl = 12005;
inline constexpr int kUnrecognizedScheme = 12006;
inline constexpr int kNameNotResolved = 12007;
inline constexpr int kCancelled = 12017;
inline constexpr int kCannotConnect = 12029;
inline constexpr int kConnectionAborted = 12030;
inline constexpr int kConnectionReset = 12031;
inline constexpr int kCertDateInvalid = 12037;
inline constexpr int kCertNameInvalid = 12038;
inline constexpr int kClientCertNeeded = 12044;
inline constexpr int kInvalidCA = 12045;
inline constexpr int kInvalidServerResponse = 12152;
inline constexpr int kSecureChannelError = 12157;
inline constexpr int kSecureFailure = 12175;
inline constexpr int kClientCertNoPrivateKey = 12185;
inline constexpr int kClientCertKeyFailure = 12186;
// The reply body passed the request's limit: the rest was not read.
inline constexpr int kResponseTooLarge = 12184;
} // namespace errors

// The most of a reply body kept by default: the largest answer any service
// of the authority takes. Past it the exchange stops reading and fails with
// kResponseTooLarge, the request counted as sent.
inline constexpr std::size_t kMaxResponseBody = 16u * 1024u * 1024u;

// Accepted TLS protocol versions. Nothing older than TLS 1.2 is offered.
enum class TlsRange { Tls12Only, Tls13Only, Tls12To13 };

// Client certificate handed over in memory: PEM texts (certificate,
// optionally followed by its chain, and the private key), PKCS#12 data with
// its password, or handles: the certificate with its key object and the chain,
// set into the TLS context as they are. Handles are the only form for a key
// kept on a smart card, which cannot be exported; they take precedence.
struct ClientCertificate {
    std::string certificatePem;
    std::string privateKeyPem;
    std::string pkcs12;
    std::string pkcs12Password;
    certstore::Certificate handles;            // with its private key
    std::vector<certstore::Certificate> chain; // issuers sent along, nearest first
    // The key of `handles` signs PKCS#1 v1.5 only (a card without RSA-PSS):
    // TLS 1.3 is not offered and the handshake signature is an rsa_pkcs1 one.
    bool pkcs1Only = false;
    bool empty() const { return certificatePem.empty() && pkcs12.empty() && handles.empty(); }
};

// Proxy. An empty host means "no named proxy": the system settings
// (https_proxy/http_proxy/no_proxy of the environment) decide.
struct ProxySettings {
    std::string host; // host or host:port
    std::string port; // used when not empty and host has none
    std::string user;
    std::string password;
    std::string bypass; // comma-separated host names never sent through the proxy
};

// Time-outs in milliseconds; 0 = unlimited. Send and receive are idle
// time-outs: they trip when no byte moves for that long.
struct TimeOuts {
    int resolveMs = 0;
    int connectMs = 60000;
    int sendMs = 30000;
    int receiveMs = 30000;
};

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    // Header lines as sent ("Name: value"). A "Host:" line replaces the one
    // the engine would write. Lines with CR or LF are refused.
    std::vector<std::string> headerLines;
    std::string body;
    std::string userAgent;
    ClientCertificate clientCertificate;
    TlsRange tls = TlsRange::Tls12To13;
    ProxySettings proxy;
    TimeOuts timeOuts;
    // Extra trust beside the system store: folders of certificate files
    // (PEM or DER, any name) and a CA file (PEM bundle or DER); see
    // trust_store.h for how they are loaded.
    std::vector<std::string> trustFolders;
    std::string caFile;
    // A reply announced or growing past this many body bytes is not read on.
    std::size_t maxBodyBytes = kMaxResponseBody;
};

struct HttpResponse {
    int status = 0;                       // 0 when no reply was read
    std::string statusText;               // reason phrase of the status line
    std::vector<std::string> headerLines; // raw lines, status line first, no CR LF
    std::string body;
    bool sent = false;             // the whole request went out (a failure came while receiving)
    int errorCode = errors::kNone; // platform code, 0 on success
    std::string errorDetail;       // the library's own description (diagnostics)
    bool ok() const { return errorCode == errors::kNone; }
};

// One engine: perform() runs one exchange on the calling thread and blocks
// until it ends; abort() may be called from any other thread and makes a
// running perform() return with kCancelled at once. An abort stays in force
// (every later perform() is cancelled before it connects) until clearAbort().
// The object must outlive every call of abort().
class HttpExchange {
public:
    HttpExchange();
    ~HttpExchange();
    HttpExchange(const HttpExchange &) = delete;
    HttpExchange &operator=(const HttpExchange &) = delete;

    HttpResponse perform(const HttpRequest &request);
    void abort();
    void clearAbort() { abortRequested_.store(false); }
    bool aborted() const { return abortRequested_.load(); }
    bool running() const { return running_.load(); }

private:
    // The client certificate for the TLS context. PKCS#12 data is decoded
    // once and kept while the same data and password come again; null when
    // it cannot be decoded.
    const ClientCertificate *clientFor(const ClientCertificate &given);

    struct MultiDeleter {
        void operator()(void *multi) const;
    };
    std::unique_ptr<void, MultiDeleter> multi_;
    std::mutex performMutex_;
    std::atomic<bool> running_{false};
    std::atomic<bool> abortRequested_{false};
    std::string pkcs12Digest_; // of the data and password decoded last
    std::optional<ClientCertificate> pkcs12Client_;
};

// A client certificate in memory from OpenSSL handles (PEM texts).
ClientCertificate clientCertificateFromHandles(x509_st *cert, evp_pkey_st *key);

// Pure helpers, exposed for the callers and the tests.

// Maps a libcurl result code (and, for certificate failures, the OpenSSL
// verification result) to the platform error code.
int platformErrorFromCurl(int curlCode, long sslVerifyResult);

// The platform's own text for a code it reports, for the codes that the
// engines' tables do not carry; empty for every other code.
std::string platformErrorText(int code);

// The system proxy for a URL: the value of https_proxy/HTTPS_PROXY (for
// https) or http_proxy/HTTP_PROXY, then all_proxy, with scheme and
// credentials stripped, as "host:port"; empty when none applies (no_proxy
// included). getenv is injectable for the tests.
struct SystemProxy {
    std::string hostAndPort;
    std::string user;
    std::string password;
    std::string bypass; // the no_proxy list
};
using EnvReader = std::string (*)(const char *name);
SystemProxy systemProxyFor(const std::string &url, EnvReader env = nullptr);

} // namespace orvo::http
