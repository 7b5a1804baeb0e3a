#include "support/integrator_standin.h"

#include <chrono>
#include <csignal>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace orvo::testing {

IntegratorStandIn::IntegratorStandIn(const IntegratorStandInOptions &options) {
    std::vector<std::string> args = {
        "python3",  ORVO_SOURCE_DIR "/tests/support/integrator_standin.py",
        "--input",  options.input.string(),
        "--output", options.output.string(),
        "--mode",   options.mode,
        "--delay",  std::to_string(options.delaySeconds)};
    if (!options.payload.empty()) {
        args.push_back("--payload");
        args.push_back(options.payload.string());
    }
    if (!options.record.empty()) {
        args.push_back("--record");
        args.push_back(options.record.string());
    }
    // The stand-in marks that it watches the folders by creating this file.
    char modelo[] = "/tmp/orvo-standin-XXXXXX";
    const int fd = mkstemp(modelo);
    if (fd < 0)
        throw std::runtime_error("mkstemp");
    close(fd);
    const std::filesystem::path pronto = modelo;
    std::filesystem::remove(pronto);
    args.push_back("--ready");
    args.push_back(pronto.string());

    std::vector<char *> argv;
    for (auto &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&pid_, "python3", nullptr, nullptr, argv.data(), environ) != 0) {
        pid_ = -1;
        throw std::runtime_error("could not start python3");
    }
    // Polls every 50 ms, up to 400 times, so the wait lasts about 20 seconds at most.
    for (int i = 0; i < 400 && !std::filesystem::exists(pronto); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::error_code ec;
    // remove returns true only when the file was there, so one call both tests readiness and
    // clears the marker.
    const bool ready = std::filesystem::remove(pronto, ec);
    if (!ready)
        throw std::runtime_error("integrator stand-in did not start");
}

IntegratorStandIn::~IntegratorStandIn() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
}

} // namespace orvo::testing
