/*
 * Runs loopback_https_server.py as a child process, learns its ports from one line it prints, and
 * offers a silent TCP listener for time-out tests. The constructor turns the options into flags,
 * wires the child's stdin and stdout to pipes, and waits for a line of the form "READY <port>
 * <proxyPort>". Only after that line are port(), proxyPort() and url() meaningful. The write end
 * of the stdin pipe stays open for the object's life and is closed before SIGTERM in the
 * destructor. sharedLoopbackServer keeps one such server per process.
 */
#include "support/loopback_https_server.h"

#include "support/test_certificates.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

extern char **environ;

namespace orvo::testing {

namespace {

// Reads one newline-ended line a byte at a time, guarding each read with poll so the wait never
// passes the deadline. The newline is dropped. On time-out, end of file or a read error it returns
// an empty string.
std::string readLine(int fd, int timeoutMs) {
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0)
            return {};
        pollfd p{fd, POLLIN, 0};
        // A poll time-out or interruption just loops back, where the recomputed remaining time
        // ends the wait once it reaches zero.
        if (poll(&p, 1, static_cast<int>(left)) <= 0)
            continue;
        char c = 0;
        if (read(fd, &c, 1) != 1)
            return {};
        if (c == '\n')
            return line;
        line += c;
    }
}

} // namespace

LoopbackHttpsServer::LoopbackHttpsServer(const LoopbackServerOptions &options) {
    std::vector<std::string> args = {
        "python3", ORVO_SOURCE_DIR "/tests/support/loopback_https_server.py",
        "--cert",  options.certFile,
        "--key",   options.keyFile,
        "--ca",    options.caFile};
    if (options.clientOptional)
        args.push_back("--client-optional");
    if (!options.proxyAuth.empty()) {
        args.push_back("--proxy-auth");
        args.push_back(options.proxyAuth);
    }
    if (!options.filesDir.empty()) {
        args.push_back("--files");
        args.push_back(options.filesDir);
    }
    std::vector<char *> argv;
    for (auto &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    // in carries the child's stdin and out its stdout. The file actions make in[0] and out[1] the
    // child's fds 0 and 1 and close the parent's ends inside the child.
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0)
        throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const int rc = posix_spawnp(&pid_, "python3", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes the ends it handed over, so if the child exits, a read on out[0] sees end
    // of file instead of waiting for the deadline.
    close(in[0]);
    close(out[1]);
    stdinFd_ = in[1];
    if (rc != 0) {
        close(out[0]);
        pid_ = -1;
        throw std::runtime_error("could not start python3");
    }
    // Generous: python3 starting on a loaded machine; it only bounds a hang.
    const std::string line = readLine(out[0], 60000);
    close(out[0]);
    // Both ports must parse. For example, "READY 40123 40124" gives port_ 40123 and proxyPort_
    // 40124, while the empty line from a time-out or early exit throws with nothing after the
    // colon.
    if (std::sscanf(line.c_str(), "READY %d %d", &port_, &proxyPort_) != 2)
        throw std::runtime_error("loopback server did not start: " + line);
}

LoopbackHttpsServer::~LoopbackHttpsServer() {
    // Order matters: the child's stdin pipe is closed first, then SIGTERM is sent, then waitpid
    // blocks until the child is reaped.
    if (stdinFd_ >= 0)
        close(stdinFd_);
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
}

std::string LoopbackHttpsServer::url(const std::string &path) const {
    return "https://127.0.0.1:" + std::to_string(port_) + path;
}

LoopbackHttpsServer &sharedLoopbackServer() {
    // A function-local static, built on the first call with its initialisation done once even
    // across threads, and destroyed at process exit. If the constructor throws, the exception
    // reaches the caller and the next call tries again. The lambda is invoked immediately to build
    // the options.
    static LoopbackHttpsServer server([] {
        LoopbackServerOptions options;
        options.certFile = testServerCertificate().certPem.string();
        options.keyFile = testServerCertificate().keyPem.string();
        options.caFile = testRootCa().certPem.string();
        options.proxyAuth = "ana:s3nha";
        options.filesDir = testCertificatesDir().string();
        return options;
    }());
    return server;
}

SilentListener::SilentListener() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, which getsockname reads back below.
    addr.sin_port = 0;
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 ||
        listen(fd_, 16) != 0)
        throw std::runtime_error("silent listener");
    socklen_t len = sizeof addr;
    getsockname(fd_, reinterpret_cast<sockaddr *>(&addr), &len);
    port_ = ntohs(addr.sin_port);
}

SilentListener::~SilentListener() {
    if (fd_ >= 0)
        close(fd_);
}

} // namespace orvo::testing
