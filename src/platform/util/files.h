#pragma once
// File and folder helpers: the program's folder, folder creation, whole-file
// read and write, atomic replacement, the longest name a folder takes, and
// names from outside kept inside their folder.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace orvo {

// Folder of the running executable (from /proc/self/exe).
std::filesystem::path programFolder();

// Creates the folder and every missing parent; true when it exists afterwards.
bool forceDirectories(const std::filesystem::path &folder);

// Whole file as bytes; raises Exception (cannotReadMessage) when it cannot be
// read.
std::string readFile(const std::filesystem::path &path);

// "Não foi possível ler o arquivo: " + path, and ": " + the system's reason
// for `errorNumber` (an errno value) unless it is 0.
std::string cannotReadMessage(const std::filesystem::path &path, int errorNumber);

// "Não foi possível gravar o arquivo: " + path, and ": " + the system's
// reason for `errorNumber` (an errno value) unless it is 0.
std::string cannotWriteMessage(const std::filesystem::path &path, int errorNumber);

// Sink handed to the producer of writeFileAtomic.
class FileSink {
public:
    virtual ~FileSink() = default;
    virtual void write(std::string_view bytes) = 0;
};

// Writes the file as a whole: the bytes go to a temporary file in the same
// folder, which is flushed to disk and then renamed over `path`. On any
// failure (including an exception from `produce`) the temporary file is
// removed, the previous file stays as it was and Exception is raised
// (cannotWriteMessage, with the system's reason); the producer's own
// exception passes through unchanged.
// The new file keeps the permissions of the file it replaces (0644 when there
// is none); with `mode` it has exactly those permissions from its first byte
// on, also over a file with wider ones (0600 for files that hold keys).
void writeFileAtomic(const std::filesystem::path &path,
                     const std::function<void(FileSink &)> &produce,
                     std::optional<unsigned> mode = std::nullopt);
void writeFileAtomic(const std::filesystem::path &path, std::string_view bytes,
                     std::optional<unsigned> mode = std::nullopt);

// Plain write (truncate and write), for scratch files where atomicity does
// not matter. Raises Exception (cannotWriteMessage) on failure.
void writeFile(const std::filesystem::path &path, std::string_view bytes);

// The longest name, in bytes, that a file in `folder` may have: the folder's
// NAME_MAX, or 255 when the system cannot tell (a folder not made yet).
std::size_t longestFileName(const std::filesystem::path &folder);

// True when `name` is a plain file name: not empty, not "." or "..", with no
// "/" or NUL and nothing below U+0020.
bool isSafeFileName(std::string_view name);

// folder / relative, where `relative` comes from outside input (a key, a
// number, a name in a request). It may name a subfolder, but must be
// relative, free of control characters and stay inside `folder` once "." and
// ".." are resolved; otherwise raises EOrvoException ("Caminho de arquivo
// inválido: " + relative).
std::filesystem::path pathInside(const std::filesystem::path &folder, std::string_view relative);

} // namespace orvo
