/*
 * Runs the Python authority simulator as a child process and drives its control endpoints. The
 * constructor picks or creates the state folder and calls start. start spawns python3 with the
 * test certificates, reads "READY <port>" from the child's stdout and keeps the port; stop signals
 * and reaps the child. tablePath and url depend on the state folder and the port, so the port can
 * differ after restart. The seeding and fault methods build JSON bodies with jsonQuote and send
 * them through command and exchange over HTTPS with the taxpayer client certificate.
 */
#include "support/simulator_fixture.h"

#include "platform/http/http_exchange.h"
#include "support/test_certificates.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

// Passed to posix_spawnp so that the child inherits the test's environment.
extern char **environ;

namespace orvo::testing {

namespace {

// Reads one byte at a time until a newline, end of file, a read error or the deadline. The newline
// is dropped. In the other cases, whatever was read so far is returned, so a timeout yields a
// partial or empty line. Reading byte by byte never consumes anything past the line.
std::string readLine(int fd, int timeoutMs) {
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0)
            return line;
        pollfd p{fd, POLLIN, 0};
        // A poll timeout or interruption simply loops again, and the deadline check above ends the
        // wait.
        if (poll(&p, 1, static_cast<int>(left)) <= 0)
            continue;
        char c = 0;
        if (read(fd, &c, 1) != 1)
            return line;
        if (c == '\n')
            return line;
        line += c;
    }
}

std::string jsonQuote(const std::string &text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        if (static_cast<unsigned char>(c) < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
            continue;
        }
        out += c;
    }
    return out + "\"";
}

} // namespace

AuthoritySimulator::AuthoritySimulator(SimulatorOptions options) : options_(std::move(options)) {
    // With no folder given, mkdtemp creates a unique one that this object owns and later removes.
    // A folder that is given is created if needed and kept afterwards.
    if (options_.stateDir.empty()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "orvo-sim-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("simulator: no temporary folder");
        stateDir_ = pattern;
        ownsStateDir_ = true;
    } else {
        stateDir_ = options_.stateDir;
        std::filesystem::create_directories(stateDir_);
    }
    try {
        start();
    } catch (...) {
        if (ownsStateDir_) {
            std::error_code ec;
            std::filesystem::remove_all(stateDir_, ec);
        }
        throw;
    }
}

AuthoritySimulator::~AuthoritySimulator() {
    stop();
    if (ownsStateDir_) {
        std::error_code ec;
        std::filesystem::remove_all(stateDir_, ec);
    }
}

void AuthoritySimulator::start() {
    std::vector<std::string> args = {"python3",    ORVO_SOURCE_DIR "/tests/simulator/simulador.py",
                                     "--cert",     testServerCertificate().certPem.string(),
                                     "--key",      testServerCertificate().keyPem.string(),
                                     "--ca",       testRootCa().certPem.string(),
                                     "--state",    stateDir_.string(),
                                     "--schemas",  ORVO_SCHEMAS_DIR,
                                     "--lifetime", std::to_string(options_.lifetimeSeconds)};
    if (!options_.checks)
        args.push_back("--no-checks");
    if (!options_.scenarioFile.empty()) {
        args.push_back("--scenario");
        args.push_back(options_.scenarioFile);
    }
    // argv points into the strings of args, which outlive the posix_spawnp call. The array ends
    // with nullptr, as exec requires.
    std::vector<char *> argv;
    for (auto &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    int out[2];
    if (pipe(out) != 0)
        throw std::runtime_error("simulator: pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's stdin is /dev/null and its stdout goes to the pipe's write end. The read end is
    // closed in the child.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const int rc = posix_spawnp(&pid_, "python3", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write end so that a child which exits makes read return end of file
    // instead of waiting for the deadline.
    close(out[1]);
    if (rc != 0) {
        close(out[0]);
        pid_ = -1;
        throw std::runtime_error("simulator: could not start python3");
    }
    const std::string line = readLine(out[0], 20000);
    close(out[0]);
    // Any first line other than "READY <port>" within 20 s stops the child and throws with that
    // line, including an empty line after a timeout.
    if (std::sscanf(line.c_str(), "READY %d", &port_) != 1) {
        stop();
        throw std::runtime_error("simulator did not start: " + line);
    }
}

void AuthoritySimulator::stop() {
    // SIGTERM is followed by a blocking waitpid to reap the child. Setting pid_ to -1 makes
    // repeated calls do nothing, for example the destructor after a failed start.
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }
}

void AuthoritySimulator::restart() {
    stop();
    // The state folder is reused. port_ is replaced by the value in the new READY line.
    start();
}

std::filesystem::path AuthoritySimulator::tablePath() const {
    return stateDir_ / "OrvoNFeServicos.ini";
}

std::string AuthoritySimulator::url(const std::string &section, const std::string &key) const {
    return "https://127.0.0.1:" + std::to_string(port_) + "/" + section + "/" + key;
}

std::string AuthoritySimulator::exchange(const std::string &method, const std::string &path,
                                         const std::string &body) const {
    http::HttpRequest request;
    request.method = method;
    request.url = "https://127.0.0.1:" + std::to_string(port_) + path;
    request.body = body;
    request.headerLines = {"Content-Type: application/json"};
    // The control path presents the taxpayer client certificate and trusts the test root CA. The
    // answer must arrive within 20 s.
    request.clientCertificate.certificatePem = testTaxpayerCertificate().pemText();
    request.clientCertificate.privateKeyPem = readTestFile(testTaxpayerCertificate().keyPem);
    request.caFile = testRootCa().certPem.string();
    request.timeOuts.receiveMs = 20000;
    http::HttpExchange engine;
    const http::HttpResponse response = engine.perform(request);
    // A transport failure or any status other than 200 throws with the path, status, error detail
    // and body.
    if (!response.ok() || response.status != 200)
        throw std::runtime_error("simulator command " + path +
                                 " failed: " + std::to_string(response.status) + " " +
                                 response.errorDetail + " " + response.body);
    return response.body;
}

std::string AuthoritySimulator::command(const std::string &name, const std::string &json) const {
    return exchange("POST", "/_sim/" + name, json);
}

std::string AuthoritySimulator::state() const {
    return exchange("GET", "/_sim/state", "");
}

void AuthoritySimulator::seedInvoice(const std::string &chNFe, int cStat, const std::string &nProt,
                                     const std::string &digVal, const std::string &destCnpj) const {
    // Optional arguments are always sent, as "" when they are empty.
    command("seed", "{\"invoice\":{\"chNFe\":" + jsonQuote(chNFe) +
                        ",\"cStat\":" + std::to_string(cStat) + ",\"nProt\":" + jsonQuote(nProt) +
                        ",\"digVal\":" + jsonQuote(digVal) + ",\"dest\":" + jsonQuote(destCnpj) +
                        "}}");
}

void AuthoritySimulator::seedCsc(const std::string &raizCnpj, int idCsc,
                                 const std::string &codigoCsc) const {
    // seedCsc("11222333", 1, "CSC-DE-TESTE") posts
    // {"csc":{"raizCNPJ":"11222333","idCsc":1,"codigoCsc":"CSC-DE-TESTE"}}.
    command("seed", "{\"csc\":{\"raizCNPJ\":" + jsonQuote(raizCnpj) + ",\"idCsc\":" +
                        std::to_string(idCsc) + ",\"codigoCsc\":" + jsonQuote(codigoCsc) + "}}");
}

void AuthoritySimulator::seedRegistry(const std::string &jsonObject) const {
    // jsonObject is inserted as is, without quoting, so it must already be a JSON object.
    command("seed", "{\"registry\":" + jsonObject + "}");
}

void AuthoritySimulator::setReceiptPolls(int polls) const {
    command("seed", "{\"receipt_polls\":" + std::to_string(polls) + "}");
}

void AuthoritySimulator::startNsu(long long lastNsu) const {
    command("seed", "{\"nsu\":" + std::to_string(lastNsu) + "}");
}

void AuthoritySimulator::fault(const std::string &service, const std::string &kind, int count,
                               const std::string &when, const std::string &extraJson) const {
    // extraJson is appended after a comma only when it is not empty. fault("NfeAutorizacao",
    // "http500") posts {"service":"NfeAutorizacao","kind":"http500","count":1,"when":"before"}.
    command("fault", "{\"service\":" + jsonQuote(service) + ",\"kind\":" + jsonQuote(kind) +
                         ",\"count\":" + std::to_string(count) + ",\"when\":" + jsonQuote(when) +
                         (extraJson.empty() ? "" : "," + extraJson) + "}");
}

void AuthoritySimulator::clearFaults() const {
    // Sends an empty JSON object to faults/clear.
    command("faults/clear", "{}");
}

} // namespace orvo::testing
