#pragma once
// FileLock: an exclusive advisory lock (flock) on a file, held while the
// object lives. The kernel releases it when the process ends in any way, so a
// run that dies never leaves the lock behind. The descriptor is closed on
// exec: a program started from here (the DANFE viewer) never inherits it.
//
//     auto lock = FileLock::Acquire(dados / "orvo-nfe.lock", 60s,
//                                   [](const std::string &holder) { ... });
//     if (!lock) ... // still held by someone else after 60 s
//
// The holder writes its process id into the file, so that a waiting run can
// say whom it waits for.

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace orvo {

class FileLock {
public:
    FileLock() = default;
    FileLock(FileLock &&other) noexcept;
    FileLock &operator=(FileLock &&other) noexcept;
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;
    ~FileLock();

    bool Held() const { return fd_ >= 0; }
    // Releases the lock now (the file stays).
    void Release();

    // Opens or creates `path` and takes the lock when nobody holds it,
    // without waiting. Raises EOrvoException ("Não foi possível criar o
    // arquivo de trava " + path + ": " + reason) when the file cannot be
    // opened or created.
    static std::optional<FileLock> TryAcquire(const std::filesystem::path &path);

    // How a waiting run spends the pause between two tries (at most the
    // given time): false stops the waiting. None: the thread sleeps.
    using Pause = std::function<bool(std::chrono::milliseconds)>;

    // As TryAcquire, but waits up to `limit` for the holder to let go.
    // `waiting` is called once, when the first try finds the lock held, with
    // what the holder wrote into the file (its process id; empty when
    // unknown). Nothing when the lock is still held after `limit`, or when
    // `pause` stopped the waiting.
    static std::optional<FileLock>
    Acquire(const std::filesystem::path &path, std::chrono::milliseconds limit,
            const std::function<void(const std::string &holder)> &waiting = {},
            const Pause &pause = {});

    // What the current holder wrote into the file (its process id), trimmed;
    // empty when the file cannot be read.
    static std::string Holder(const std::filesystem::path &path);

private:
    explicit FileLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

} // namespace orvo
