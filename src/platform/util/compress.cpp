/*
 * Wraps zlib's streaming deflate and inflate for whole in-memory buffers. compress feeds the input
 * to zlib and drains the output through a 64 KiB buffer until the stream ends. decompress picks
 * the wrapper from the first two bytes through detectCompressFormat, inflates through the same
 * kind of buffer and stops once the result passes a size cap. Both turn zlib failures into
 * Exception.
 */
#include "platform/util/compress.h"

#include "platform/exceptions.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <climits>

namespace orvo {
namespace {

// zlib reads 16 plus the window size as a request for the gzip wrapper, the plain size as the zlib
// wrapper, and its negative as headerless raw deflate.
int windowBits(CompressFormat format) {
    switch (format) {
    case CompressFormat::Gzip:
        return 16 + MAX_WBITS;
    case CompressFormat::Zlib:
        return MAX_WBITS;
    case CompressFormat::RawDeflate:
        break;
    }
    return -MAX_WBITS;
}

Bytef *bytePtr(std::string_view bytes) {
    // zlib's input pointer is not const-qualified; it is never written through.
    return reinterpret_cast<Bytef *>(const_cast<char *>(bytes.data()));
}

} // namespace

CompressFormat detectCompressFormat(std::string_view bytes) {
    if (bytes.size() >= 2) {
        const auto b0 = static_cast<unsigned char>(bytes[0]);
        const auto b1 = static_cast<unsigned char>(bytes[1]);
        if (b0 == 0x1F && b1 == 0x8B)
            return CompressFormat::Gzip;
        // The low nibble 8 means deflate and a high nibble of at most 7 is the window size. The
        // two bytes, read as one big-endian number, must also divide by 31. Example 78 9C: 0x789C
        // = 30876 = 31 × 996.
        if ((b0 & 0x0F) == 8 && (b0 >> 4) <= 7 && ((b0 << 8) | b1) % 31 == 0)
            return CompressFormat::Zlib;
    }
    return CompressFormat::RawDeflate;
}

std::string compress(std::string_view bytes, CompressFormat format) {
    z_stream zs{};
    if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits(format), 8,
                     Z_DEFAULT_STRATEGY) != Z_OK)
        throw Exception("Falha ao iniciar a compactação");
    std::string out;
    std::array<char, 64 * 1024> buf{};
    std::size_t offset = 0;
    int rc = Z_OK;
    do {
        // avail_in is a uInt, so longer input is fed in slices and only the last slice is sent
        // with Z_FINISH. Empty input still runs once and finishes.
        const std::size_t chunk = std::min<std::size_t>(bytes.size() - offset, UINT_MAX / 2);
        zs.next_in = bytePtr(bytes.substr(offset));
        zs.avail_in = static_cast<uInt>(chunk);
        offset += chunk;
        const int flush = offset == bytes.size() ? Z_FINISH : Z_NO_FLUSH;
        // A full output buffer means deflate may have more to write, so it is called again until a
        // call leaves room.
        do {
            zs.next_out = reinterpret_cast<Bytef *>(buf.data());
            zs.avail_out = static_cast<uInt>(buf.size());
            rc = deflate(&zs, flush);
            out.append(buf.data(), buf.size() - zs.avail_out);
        } while (zs.avail_out == 0);
    } while (offset < bytes.size());
    deflateEnd(&zs);
    if (rc != Z_STREAM_END)
        throw Exception("Falha ao compactar os dados");
    return out;
}

std::string decompress(std::string_view bytes, std::size_t maxOutput) {
    z_stream zs{};
    if (inflateInit2(&zs, windowBits(detectCompressFormat(bytes))) != Z_OK)
        throw Exception("Falha ao iniciar a descompactação");
    std::string out;
    std::array<char, 64 * 1024> buf{};
    zs.next_in = bytePtr(bytes);
    zs.avail_in = static_cast<uInt>(std::min<std::size_t>(bytes.size(), UINT_MAX));
    int rc = Z_OK;
    while (rc == Z_OK) {
        zs.next_out = reinterpret_cast<Bytef *>(buf.data());
        zs.avail_out = static_cast<uInt>(buf.size());
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END)
            break;
        out.append(buf.data(), buf.size() - zs.avail_out);
        // The cap is checked after each buffer is appended, so the result can pass maxOutput by up
        // to one buffer before the throw.
        if (out.size() > maxOutput) {
            inflateEnd(&zs);
            throw Exception("Dados descompactados excedem o tamanho máximo");
        }
        if (rc == Z_OK && zs.avail_in == 0 && zs.avail_out != 0)
            rc = Z_BUF_ERROR; // input ended before the stream did
    }
    inflateEnd(&zs);
    if (rc != Z_STREAM_END)
        throw Exception("Dados compactados inválidos ou incompletos");
    return out;
}

} // namespace orvo
