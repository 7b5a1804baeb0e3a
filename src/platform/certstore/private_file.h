#pragma once
// Files that hold keys or key containers: written as a whole and readable by
// the owner only from the first byte on.

#include <filesystem>
#include <string_view>

namespace orvo::certstore {

// Writes the bytes to a temporary file of mode 0600 in the same folder,
// flushes it and renames it over `path`, so the file is never seen half
// written nor with wider permissions. Raises Exception ("Não foi possível
// gravar o arquivo: " + path) on failure; the old file then stays.
void writePrivateFile(const std::filesystem::path &path, std::string_view bytes);

} // namespace orvo::certstore
