/*
 * File helpers on plain POSIX descriptors, turning each failure into Exception with
 * cannotReadMessage or cannotWriteMessage and the system's reason. writeFileAtomic is the main
 * path: mkstemp makes a temporary file beside the target, its permissions are set, the producer
 * writes through an FdSink, and the file is fsynced, closed and renamed over the target, after
 * which the folder is fsynced too. Until the rename succeeds, a scope guard unlinks the temporary
 * file on every exit, exceptions included. Fd owns each descriptor and writeAll carries every
 * write through partial writes and interruptions.
 */
#include "platform/util/files.h"

#include "platform/exceptions.h"
#include "platform/util/encoding.h"
#include "platform/util/scope_exit.h"
#include "platform/util/strings.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace orvo {
namespace fs = std::filesystem;

namespace {

// Owns one descriptor and closes it when destroyed; close() reports whether closing worked,
// reset() does not.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    ~Fd() { reset(); }
    int get() const { return fd_; }
    // The descriptor is marked closed before ::close runs, so the destructor never closes it a
    // second time even when close fails; nothing to close counts as success.
    bool close() {
        const int fd = fd_;
        fd_ = -1;
        return fd < 0 || ::close(fd) == 0;
    }
    void reset() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

// write may take only part of the bytes, so the loop goes on from where it stopped, and EINTR is
// retried; on false, errno still holds the reason of the failed write.
bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const auto n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Does not own the descriptor. After the first failure later writes are skipped, so error() keeps
// that first reason.
class FdSink : public FileSink {
public:
    explicit FdSink(int fd) : fd_(fd) {}
    void write(std::string_view bytes) override {
        if (error_ == 0 && !writeAll(fd_, bytes))
            error_ = errno;
    }
    // The system's reason for the first write that failed; 0 when none did.
    int error() const { return error_; }

private:
    int fd_;
    int error_ = 0;
};

// The system's reason is that of the call that just failed (errno), unless
// one is given.
[[noreturn]] void writeFailed(const fs::path &path, int error = errno) {
    throw Exception(cannotWriteMessage(path, error));
}

// The name of the temporary file written beside `name` in `folder`:
// ".<name>.XXXXXX" for mkstemp, with <name> cut short (never inside a
// character) where the whole would pass the longest name the folder takes,
// which the target's own name may reach.
std::string temporaryName(const fs::path &folder, const std::string &name) {
    // With a limit of 255 the name is cut to 247 bytes, giving 1 + 247 + 7 = 255; a limit of 8 or
    // less leaves only ".XXXXXX" around an empty name.
    constexpr std::size_t kAround = 8; // "." before, ".XXXXXX" after
    const std::size_t limit = longestFileName(folder);
    return concat({".", utf8LeftBytes(name, limit > kAround ? limit - kAround : 0), ".XXXXXX"});
}

} // namespace

fs::path programFolder() {
    std::error_code ec;
    const auto exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        return fs::current_path();
    return exe.parent_path();
}

std::size_t longestFileName(const fs::path &folder) {
    // pathconf gives -1 when it cannot tell, for instance for a folder not made yet.
    const long longest = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    return longest > 0 ? static_cast<std::size_t>(longest) : 255;
}

bool forceDirectories(const fs::path &folder) {
    if (folder.empty())
        return false;
    std::error_code ec;
    fs::create_directories(folder, ec);
    // The creation error is ignored: only whether a directory stands there counts, so an existing
    // plain file of that name gives false.
    return fs::is_directory(folder, ec);
}

std::string readFile(const fs::path &path) {
    // errno is cleared so that a stale value is not reported as the reason for opening; it may
    // stay 0, and the message then carries no reason.
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    const int aoAbrir = errno;
    std::error_code ec;
    // A directory is reported as EISDIR whatever the open did.
    if (fs::is_directory(path, ec))
        throw Exception(cannotReadMessage(path, EISDIR));
    if (!in)
        throw Exception(cannotReadMessage(path, aoAbrir));
    errno = 0;
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad())
        throw Exception(cannotReadMessage(path, errno));
    return std::move(ss).str();
}

std::string cannotReadMessage(const fs::path &path, int erro) {
    std::string texto = "Não foi possível ler o arquivo: " + path.string();
    if (erro != 0)
        texto += std::string(": ") + std::strerror(erro);
    return texto;
}

std::string cannotWriteMessage(const fs::path &path, int erro) {
    std::string texto = "Não foi possível gravar o arquivo: " + path.string();
    if (erro != 0)
        texto += std::string(": ") + std::strerror(erro);
    return texto;
}

void writeFileAtomic(const fs::path &path, const std::function<void(FileSink &)> &produce,
                     std::optional<unsigned> mode) {
    // A path without a folder puts the temporary file in the current one, beside the target, as
    // rename needs both in the same place.
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    std::string tmpl = (folder / temporaryName(folder, path.filename().string())).string();
    // mkstemp rewrites the XXXXXX in place, so it needs a writable, NUL-terminated copy;
    // afterwards `name` holds the real temporary path used by unlink and rename.
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    Fd fd(::mkstemp(name.data()));
    if (fd.get() < 0)
        writeFailed(path);
    auto removeTemp = scopeExit([&name] { ::unlink(name.data()); });

    if (mode) {
        // mkstemp made it 0600: it never has more than asked for.
        if (::fchmod(fd.get(), static_cast<mode_t>(*mode)) != 0)
            writeFailed(path);
    } else {
        // Keep the permissions of the file being replaced; a new file gets 0644.
        struct stat st {};
        // Only the permission bits are kept; a stat that fails for any reason gives 0644, and a
        // failing fchmod here is ignored.
        const mode_t kept = ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
        ::fchmod(fd.get(), kept);
    }

    FdSink sink(fd.get());
    produce(sink); // its exception leaves through the guards
    if (sink.error() != 0)
        writeFailed(path, sink.error());
    // The data reach the disk before the rename makes them visible; close is checked too, since it
    // can report a late write error.
    if (::fsync(fd.get()) != 0 || !fd.close())
        writeFailed(path);
    if (::rename(name.data(), path.c_str()) != 0)
        writeFailed(path);
    // After the rename the temporary name is gone and the target holds the new file, so the guard
    // must no longer unlink.
    removeTemp.release();

    // Make the rename itself durable.
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY));
    // A folder that cannot be opened or synced is not an error: the file is already in place.
    if (dir.get() >= 0)
        ::fsync(dir.get());
}

void writeFileAtomic(const fs::path &path, std::string_view bytes, std::optional<unsigned> mode) {
    writeFileAtomic(
        path, [bytes](FileSink &sink) { sink.write(bytes); }, mode);
}

void writeFile(const fs::path &path, std::string_view bytes) {
    // 0644 applies only to a new file (minus the umask); an existing one is truncated and keeps
    // its permissions.
    Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (fd.get() < 0 || !writeAll(fd.get(), bytes) || !fd.close())
        writeFailed(path);
}

bool isSafeFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..")
        return false;
    for (char c : name)
        if (c == '/' || static_cast<unsigned char>(c) < 0x20)
            return false;
    return true;
}

fs::path pathInside(const fs::path &folder, std::string_view relative) {
    // Declared to return a path only so that it fits the return statements below; it always
    // throws.
    auto fail = [&]() -> fs::path {
        throw EOrvoException("Caminho de arquivo inválido: " + std::string(relative));
    };
    if (relative.empty())
        return fail();
    for (char c : relative)
        if (static_cast<unsigned char>(c) < 0x20)
            return fail();
    const fs::path rel(relative);
    if (rel.is_absolute() || rel.has_root_path())
        return fail();
    const fs::path normal = rel.lexically_normal();
    // Checked after normalizing: "a/../../b" becomes "../b" and "a/.." becomes ".", both refused,
    // while "a/./b" becomes "a/b" and is accepted.
    if (normal.empty() || normal == "." || *normal.begin() == "..")
        return fail();
    return folder / normal;
}

} // namespace orvo
