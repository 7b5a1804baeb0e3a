/*
 * Byte-string helpers: Base64 with the standard alphabet, message digests through OpenSSL's EVP
 * interface, and hexadecimal. All four digests share one path, digest. It runs init, update and
 * final on a fresh context owned by a unique_ptr, which frees it on every exit, and throws
 * Exception if any step fails.
 */
#include "platform/util/crypto.h"

#include "platform/exceptions.h"
#include "platform/util/strings.h"

#include <openssl/evp.h>

#include <array>
#include <memory>

namespace orvo {
namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The inverse of kAlphabet; -1 marks any character outside it, and base64Decode rejects that
// character.
int base64Value(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

struct MdCtxDeleter {
    void operator()(EVP_MD_CTX *ctx) const { EVP_MD_CTX_free(ctx); }
};
using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, MdCtxDeleter>;

std::string digest(const EVP_MD *md, std::string_view bytes) {
    MdCtxPtr ctx(EVP_MD_CTX_new());
    std::array<unsigned char, EVP_MAX_MD_SIZE> out{};
    unsigned int len = 0;
    if (!ctx || !md || EVP_DigestInit_ex(ctx.get(), md, nullptr) != 1 ||
        EVP_DigestUpdate(ctx.get(), bytes.data(), bytes.size()) != 1 ||
        EVP_DigestFinal_ex(ctx.get(), out.data(), &len) != 1)
        throw Exception("Falha ao calcular o resumo criptográfico");
    // len is the digest's own size, 20 for SHA-1 and 32 for SHA-256, so only that prefix of the
    // EVP_MAX_MD_SIZE buffer is returned.
    return std::string(reinterpret_cast<const char *>(out.data()), len);
}

} // namespace

std::string base64Encode(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // Each full group of three bytes is packed into 24 bits and leaves as four 6-bit indices, high
    // bits first.
    for (; i + 3 <= bytes.size(); i += 3) {
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                           (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                           static_cast<unsigned char>(bytes[i + 2]);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    const std::size_t rest = bytes.size() - i;
    // A one- or two-byte tail is padded with zero bits. Example "Ma": v = 0x4D6100, the indices
    // 19, 22 and 4 give "TWE", and one "=" completes the group.
    if (rest > 0) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (rest == 2)
            v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::string base64Decode(std::string_view text) {
    std::string out;
    out.reserve(text.size() / 4 * 3);
    unsigned acc = 0;
    int bits = 0, fill = 0;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
            continue;
        // Every "=" is counted and skipped. A data character after one is rejected below, and at
        // the end the count must match the leftover bits. Trace "TWE=": three characters give 18
        // bits, two bytes come out, 2 bits remain, and one "=" matches them. Text with no fill at
        // all is accepted.
        if (c == '=') {
            ++fill;
            continue;
        }
        const int v = base64Value(c);
        if (v < 0 || fill > 0)
            throw EConvertError("Texto Base64 inválido");
        // Only the low bits of acc are ever read, so older bits shifted off the top of the
        // unsigned value do no harm. Each time eight bits are ready, the top eight unread bits
        // become a byte.
        acc = (acc << 6) | static_cast<unsigned>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((acc >> bits) & 0xFF);
        }
    }
    // Leftover bits: 0 (complete), 2 (one byte + "=="), 4 (two bytes + "=").
    // Six leftover bits mean a lone character: a truncated group.
    if (bits == 6 || fill > 2 || (fill > 0 && (bits / 2) != fill))
        throw EConvertError("Texto Base64 inválido");
    return out;
}

std::string sha1(std::string_view bytes) {
    return digest(EVP_sha1(), bytes);
}
std::string sha256(std::string_view bytes) {
    return digest(EVP_sha256(), bytes);
}
std::string sha512(std::string_view bytes) {
    return digest(EVP_sha512(), bytes);
}
std::string md5(std::string_view bytes) {
    return digest(EVP_md5(), bytes);
}

std::string toHex(std::string_view bytes, bool upperCase) {
    const char *digits = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

std::string fromHex(std::string_view text) {
    if (text.size() % 2 != 0)
        throw EConvertError("Texto hexadecimal inválido");
    std::string out;
    out.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int hi = hexDigitValue(text[i]), lo = hexDigitValue(text[i + 1]);
        if (hi < 0 || lo < 0)
            throw EConvertError("Texto hexadecimal inválido");
        // hexDigitValue gives a negative value for any non-hexadecimal character. Example: "4f"
        // gives 4 × 16 + 15 = 0x4F.
        out += static_cast<char>(hi * 16 + lo);
    }
    return out;
}

} // namespace orvo
