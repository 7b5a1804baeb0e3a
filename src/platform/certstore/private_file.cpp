/*
 * Writes a private file by creating a uniquely named temporary file beside the target, writing and
 * syncing every byte, then renaming it over the target. Any failure removes the temporary file and
 * throws, which leaves the old file in place.
 */
#include "platform/certstore/private_file.h"

#include "platform/exceptions.h"
#include "platform/util/strings.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace orvo::certstore {

void writePrivateFile(const fs::path &path, std::string_view bytes) {
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    const std::string tmpl = (folder / concat({".", path.filename().string(), ".XXXXXX"})).string();
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data()); // mode 0600
    if (fd < 0)
        throw Exception("Não foi possível gravar o arquivo: " + path.string());
    bool ok = ::fchmod(fd, 0600) == 0;
    std::size_t written = 0;
    // Retries writes interrupted by a signal and keeps going after short writes; a write of zero
    // bytes counts as failure.
    while (ok && written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            written += static_cast<std::size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    // close runs even after an earlier failure, so the descriptor is not leaked.
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(name.data(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(name.data());
        throw Exception("Não foi possível gravar o arquivo: " + path.string());
    }
}

} // namespace orvo::certstore
