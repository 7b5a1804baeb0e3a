/*
 * Exclusive cross-process locks held with flock on a file that also records the holder's process
 * id. TryAcquire makes one non-blocking attempt and hands the open descriptor to a move-only
 * FileLock. Acquire retries it until a deadline and tells the caller once who holds the lock.
 * Release, also run by the destructor, empties the file and closes the descriptor, which drops the
 * lock.
 */
#include "platform/util/file_lock.h"

#include "platform/exceptions.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace orvo {

namespace {

int abrir(const std::filesystem::path &path) {
    int fd = -1;
    do {
        // O_CLOEXEC keeps programs started by exec from inheriting the descriptor, since a flock
        // lock lasts while any copy of its open file description stays open.
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        throw EOrvoException("Não foi possível criar o arquivo de trava " + path.string() + ": " +
                             std::strerror(errno));
    return fd;
}

// Writes this process's id as the whole content; the holder's name is only
// informative, so a failure here is not one of the lock.
void anotarDono(int fd) {
    const std::string texto = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) == 0) {
        [[maybe_unused]] const ssize_t escrito = ::pwrite(fd, texto.data(), texto.size(), 0);
    }
}

} // namespace

FileLock::FileLock(FileLock &&other) noexcept : fd_(other.fd_) {
    // The source is left with -1 so that its destructor and Release do nothing.
    other.fd_ = -1;
}

FileLock &FileLock::operator=(FileLock &&other) noexcept {
    if (this != &other) {
        Release();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

FileLock::~FileLock() {
    Release();
}

void FileLock::Release() {
    if (fd_ < 0)
        return;
    // Emptied first: a waiting run that reads the file in between sees no
    // holder rather than one that has gone.
    [[maybe_unused]] const int truncado = ::ftruncate(fd_, 0);
    ::close(fd_); // releases the flock
    fd_ = -1;
}

std::optional<FileLock> FileLock::TryAcquire(const std::filesystem::path &path) {
    const int fd = abrir(path);
    int r = -1;
    do {
        r = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (r != 0 && errno == EINTR);
    // EWOULDBLOCK means another holder has the lock and gives an empty result; any other error
    // throws. The descriptor is closed either way.
    if (r != 0) {
        const int erro = errno;
        ::close(fd);
        if (erro == EWOULDBLOCK)
            return std::nullopt;
        throw EOrvoException("Não foi possível travar o arquivo " + path.string() + ": " +
                             std::strerror(erro));
    }
    anotarDono(fd);
    return FileLock(fd);
}

std::optional<FileLock>
FileLock::Acquire(const std::filesystem::path &path, std::chrono::milliseconds limit,
                  const std::function<void(const std::string &holder)> &waiting,
                  const Pause &pause) {
    using Relogio = std::chrono::steady_clock;
    const Relogio::time_point fim = Relogio::now() + limit;
    bool avisado = false;
    for (;;) {
        // The attempt comes before the deadline check, so a zero limit still tries once. With a
        // 250 ms limit the waits are 100, 100 and 50 ms, and a last attempt runs at the deadline.
        if (std::optional<FileLock> trava = TryAcquire(path))
            return trava;
        if (!avisado) {
            avisado = true;
            if (waiting)
                waiting(Holder(path));
        }
        const Relogio::time_point agora = Relogio::now();
        if (agora >= fim)
            return std::nullopt;
        // ceil stops a remainder under one millisecond from rounding down to a zero wait. A pause
        // that returns false ends the wait with no lock.
        const auto intervalo = std::chrono::ceil<std::chrono::milliseconds>(
            std::min<Relogio::duration>(std::chrono::milliseconds(100), fim - agora));
        if (!pause)
            std::this_thread::sleep_for(intervalo);
        else if (!pause(intervalo))
            return std::nullopt;
    }
}

std::string FileLock::Holder(const std::filesystem::path &path) {
    std::ifstream arquivo(path);
    std::string linha;
    // A missing or empty file gives an empty holder, and so does a file just emptied by Release.
    std::getline(arquivo, linha);
    while (!linha.empty() && (linha.back() == '\r' || linha.back() == ' '))
        linha.pop_back();
    return linha;
}

} // namespace orvo
