#pragma once
// gzip, zlib and raw deflate on zlib.

#include <cstddef>
#include <string>
#include <string_view>

namespace orvo {

enum class CompressFormat { Gzip, Zlib, RawDeflate };

// Compresses with the default level.
std::string compress(std::string_view bytes, CompressFormat format = CompressFormat::Gzip);

// Decompresses gzip (1F 8B), zlib (a valid two-byte zlib header) or, failing
// both, raw deflate. Raises Exception when the data is corrupt or truncated,
// or when the result would pass `maxOutput` bytes.
std::string decompress(std::string_view bytes, std::size_t maxOutput = 256u * 1024u * 1024u);

// The format decompress would use for these bytes.
CompressFormat detectCompressFormat(std::string_view bytes);

} // namespace orvo
