/*
 * Draws uniform integers in a closed range from any source of random bytes, and supplies the
 * default source on OpenSSL's RAND_bytes. Uniform works in unsigned 64-bit arithmetic, so ranges
 * that cross zero or span all of int64 cannot overflow, and it asks the virtual Fill for its raw
 * bytes. DefaultRandomSource hands out one function-local instance, built on its first call.
 */
#include "platform/types/random_source.h"

#include "platform/exceptions.h"

#include <openssl/rand.h>

#include <climits>
#include <limits>

namespace orvo {

std::int64_t RandomSource::Uniform(std::int64_t low, std::int64_t high) {
    if (low > high)
        throw EArgumentOutOfRange("Intervalo inválido para sorteio");
    // Unsigned subtraction wraps, so span is the true width for any low <= high: low -2, high 3
    // gives span 5.
    const std::uint64_t span = static_cast<std::uint64_t>(high) - static_cast<std::uint64_t>(low);
    std::uint64_t draw = 0;
    // Here every 64-bit pattern is a valid result, and span + 1 would wrap to zero.
    if (span == std::numeric_limits<std::uint64_t>::max()) {
        Fill(reinterpret_cast<std::uint8_t *>(&draw), sizeof draw);
    } else {
        // Rejection sampling: drop the top draws that would bias the remainder.
        const std::uint64_t range = span + 1;
        // limit is the largest multiple of range not above the maximum: for range 6 the maximum
        // mod 6 is 3, so the top three values are drawn again.
        const std::uint64_t limit = std::numeric_limits<std::uint64_t>::max() -
                                    std::numeric_limits<std::uint64_t>::max() % range;
        do {
            Fill(reinterpret_cast<std::uint8_t *>(&draw), sizeof draw);
        } while (draw >= limit);
        draw %= range;
    }
    // Adding in unsigned arithmetic and converting back puts the result in [low, high] without
    // signed overflow.
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(low) + draw);
}

void SecureRandomSource::Fill(std::uint8_t *data, std::size_t size) {
    while (size > 0) {
        // RAND_bytes takes an int length, so a larger buffer is filled in pieces of at most
        // INT_MAX bytes.
        const int chunk = size > std::size_t(INT_MAX) ? INT_MAX : static_cast<int>(size);
        if (RAND_bytes(data, chunk) != 1)
            throw Exception("Falha no gerador de números aleatórios");
        data += chunk;
        size -= static_cast<std::size_t>(chunk);
    }
}

RandomSource &DefaultRandomSource() {
    static SecureRandomSource source;
    return source;
}

} // namespace orvo
