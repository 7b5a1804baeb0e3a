/*
 * Starts an external program with posix_spawnp and connects three pipes to its standard input,
 * output and error. It collects both outputs while it feeds the input. runCommand is the only
 * place that touches processes. openssl puts the program name in front of the arguments and fails
 * the current test on a nonzero exit. opensslField, opensslSerial and opensslSha1Fingerprint parse
 * the key=value lines that openssl prints.
 */
#include "support/run_command.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace orvo::testing {

namespace {

// Owns both ends of a pipe. close marks an end -1, so a second close or the destructor skips it.
struct Pipe {
    int fd[2] = {-1, -1};
    // O_CLOEXEC keeps these descriptors out of the child. The dup2 actions below give the child
    // its own copies as 0, 1 and 2, and those copies do not carry the flag.
    bool open() { return ::pipe2(fd, O_CLOEXEC) == 0; }
    void close(int i) {
        if (fd[i] >= 0)
            ::close(fd[i]);
        fd[i] = -1;
    }
    ~Pipe() {
        close(0);
        close(1);
    }
};

} // namespace

CommandResult runCommand(const std::vector<std::string> &argv, std::string_view input) {
    CommandResult result;
    // An empty argv, or a pipe that cannot be made, returns exitCode -1 with empty outputs.
    if (argv.empty())
        return result;
    Pipe in, out, err;
    if (!in.open() || !out.open() || !err.open())
        return result;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in.fd[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out.fd[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err.fd[1], STDERR_FILENO);

    std::vector<char *> args;
    for (const auto &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);

    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops the child's ends here. Otherwise reads of out and err would never see end
    // of file after the child exits.
    in.close(0);
    out.close(1);
    err.close(1);
    if (rc != 0) {
        result.err = "não foi possível executar " + argv[0];
        return result;
    }

    // Feed stdin and drain both outputs together so no pipe fills up.
    std::size_t written = 0;
    // With no input, closing the write end at once lets the child read end of file immediately.
    if (input.empty())
        in.close(1);
    // A write to a child that has already closed its input then fails with EPIPE instead of ending
    // the test process by the signal. This setting lasts for the whole process.
    std::signal(SIGPIPE, SIG_IGN);
    char buf[16384];
    // Runs until both outputs are closed. The poll set is rebuilt each round from the ends still
    // open, so an index such as outIdx is -1 for an end already finished.
    while (out.fd[0] >= 0 || err.fd[0] >= 0) {
        pollfd fds[3];
        nfds_t n = 0;
        int outIdx = -1, errIdx = -1, inIdx = -1;
        if (out.fd[0] >= 0) {
            outIdx = static_cast<int>(n);
            fds[n++] = {out.fd[0], POLLIN, 0};
        }
        if (err.fd[0] >= 0) {
            errIdx = static_cast<int>(n);
            fds[n++] = {err.fd[0], POLLIN, 0};
        }
        if (in.fd[1] >= 0) {
            inIdx = static_cast<int>(n);
            fds[n++] = {in.fd[1], POLLOUT, 0};
        }
        if (::poll(fds, n, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        auto drain = [&](int idx, Pipe &p, std::string &sink) {
            if (idx < 0 || fds[idx].revents == 0)
                return;
            // A nonzero revents also covers hang-up: read then returns 0 and the end is closed. An
            // interrupted read is tried again on the next round.
            const ssize_t got = ::read(p.fd[0], buf, sizeof buf);
            if (got > 0)
                sink.append(buf, static_cast<std::size_t>(got));
            else if (got == 0 || errno != EINTR)
                p.close(0);
        };
        drain(outIdx, out, result.out);
        drain(errIdx, err, result.err);
        if (inIdx >= 0 && fds[inIdx].revents != 0) {
            const ssize_t put = ::write(in.fd[1], input.data() + written, input.size() - written);
            if (put > 0)
                written += static_cast<std::size_t>(put);
            // A failed write stops the feeding. Once all of input is written, the end is closed so
            // the child sees end of file.
            if (put < 0 && errno != EINTR)
                in.close(1);
            if (written == input.size())
                in.close(1);
        }
    }
    // Input still unwritten when both outputs close is dropped here.
    in.close(1);

    int status = 0;
    // waitpid is retried while interrupted. A child that ended by a signal gives exitCode -1.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string openssl(const std::vector<std::string> &args, std::string_view input) {
    std::vector<std::string> argv{"openssl"};
    argv.insert(argv.end(), args.begin(), args.end());
    const auto r = runCommand(argv, input);
    // EXPECT_EQ records a failure but the output is still returned.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
}

std::string opensslField(const std::string &out, const std::string &key) {
    const auto pos = out.find(key + "=");
    if (pos == std::string::npos)
        return {};
    const auto start = pos + key.size() + 1;
    // Without a line break, find gives npos and substr takes the rest of the text.
    return out.substr(start, out.find('\n', start) - start);
}

std::string opensslSerial(const std::string &pem) {
    // Example: serial=ABC has three digits and becomes 0ABC. serial=8F starts at 8 or above, so
    // its top bit is set and it becomes 008F. Hex letters also compare as 8 or above.
    std::string serial = opensslField(openssl({"x509", "-in", pem, "-noout", "-serial"}), "serial");
    if (serial.size() % 2 == 1)
        serial.insert(0, "0");
    if (!serial.empty() && serial[0] >= '8')
        serial.insert(0, "00");
    return serial;
}

std::string opensslSha1Fingerprint(const std::string &pem) {
    // The key matches the Fingerprint= inside openssl's line, whatever text comes before it.
    std::string fp = opensslField(openssl({"x509", "-in", pem, "-noout", "-fingerprint", "-sha1"}),
                                  "Fingerprint");
    std::erase(fp, ':');
    return fp;
}

} // namespace orvo::testing
