#pragma once
// Starts tests/support/loopback_https_server.py on 127.0.0.1 for the length of
// one test: an HTTPS server that asks for a client certificate, and a CONNECT
// proxy beside it. The process is stopped by its id when the object goes.

#include <string>
#include <sys/types.h>

namespace orvo::testing {

struct LoopbackServerOptions {
    std::string certFile; // server certificate (PEM)
    std::string keyFile;  // its key (PEM)
    std::string caFile;   // CA that client certificates must chain to
    bool clientOptional = false;
    std::string proxyAuth; // "user:pass" demanded by the proxy, empty = none
    std::string filesDir;  // served under /files/
};

class LoopbackHttpsServer {
public:
    explicit LoopbackHttpsServer(const LoopbackServerOptions &options);
    ~LoopbackHttpsServer();
    LoopbackHttpsServer(const LoopbackHttpsServer &) = delete;
    LoopbackHttpsServer &operator=(const LoopbackHttpsServer &) = delete;

    int port() const { return port_; }
    int proxyPort() const { return proxyPort_; }
    // "https://127.0.0.1:<port>" + path
    std::string url(const std::string &path) const;

private:
    pid_t pid_ = -1;
    int stdinFd_ = -1;
    int port_ = 0;
    int proxyPort_ = 0;
};

// One server per test process, trusting the test CA, with the proxy asking
// for "ana:s3nha". Throws when it cannot be started.
LoopbackHttpsServer &sharedLoopbackServer();

// A TCP listener on 127.0.0.1 that accepts connections and never says a
// word: for connect and handshake time-outs.
class SilentListener {
public:
    SilentListener();
    ~SilentListener();
    SilentListener(const SilentListener &) = delete;
    SilentListener &operator=(const SilentListener &) = delete;
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

} // namespace orvo::testing
