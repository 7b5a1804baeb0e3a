/*
 * Computes SipHash-2-4 over bytes under a key drawn once per process. drawKey fills sixteen bytes
 * from getrandom, and falls back to std::random_device if that source fails. processHashKey keeps
 * the result in a function-local static. SipHasher collects bytes into a pending little-endian
 * word and compresses each full word with two rounds; finish works on copies of the state and adds
 * four final rounds.
 */
#include "platform/types/keyed_hash.h"

#include <bit>
#include <cerrno>
#include <cstring>
#include <random>
#include <sys/random.h>

namespace orvo {
namespace {

// One SipRound of add, rotate and xor steps over the four state words; compress runs it twice per
// message word and finish four more times after the final block.
void sipRound(std::uint64_t &v0, std::uint64_t &v1, std::uint64_t &v2, std::uint64_t &v3) {
    v0 += v1;
    v1 = std::rotl(v1, 13);
    v1 ^= v0;
    v0 = std::rotl(v0, 32);
    v2 += v3;
    v3 = std::rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = std::rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = std::rotl(v1, 17);
    v1 ^= v2;
    v2 = std::rotl(v2, 32);
}

HashKey drawKey() {
    unsigned char bytes[16];
    std::size_t got = 0;
    // getrandom may return fewer bytes than asked, so the loop continues from `got`; EINTR
    // retries, and any other error leaves `got` short, which selects the fallback below.
    while (got < sizeof bytes) {
        const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
        } else if (n < 0 && errno != EINTR) {
            break;
        }
    }
    HashKey key;
    if (got < sizeof bytes) { // no getrandom: the library's own source
        std::random_device device;
        key.k0 = (std::uint64_t{device()} << 32) ^ device();
        key.k1 = (std::uint64_t{device()} << 32) ^ device();
        return key;
    }
    std::memcpy(&key.k0, bytes, 8);
    std::memcpy(&key.k1, bytes + 8, 8);
    return key;
}

} // namespace

const HashKey &processHashKey() {
    // A function-local static is initialized exactly once even under concurrent first calls, so
    // every table in the process hashes under the same key.
    static const HashKey key = drawKey();
    return key;
}

void SipHasher::compress(std::uint64_t m) {
    v3_ ^= m;
    sipRound(v0_, v1_, v2_, v3_);
    sipRound(v0_, v1_, v2_, v3_);
    v0_ ^= m;
}

void SipHasher::addWord(std::uint64_t word) {
    // When no bytes are pending the word is compressed whole; otherwise it goes in byte by byte,
    // so the result equals eight add calls.
    if ((length_ & 7) == 0) {
        compress(word);
        length_ += 8;
        return;
    }
    for (int i = 0; i < 8; ++i)
        add(static_cast<std::uint8_t>(word >> (8 * i)));
}

std::uint64_t SipHasher::finish() const {
    std::uint64_t v0 = v0_, v1 = v1_, v2 = v2_, v3 = v3_;
    // The final block carries the byte count modulo 256 in its top byte and the up to seven
    // pending bytes below it; after three bytes, b is (3 << 56) | pending_.
    const std::uint64_t b = (length_ << 56) | pending_;
    v3 ^= b;
    sipRound(v0, v1, v2, v3);
    sipRound(v0, v1, v2, v3);
    v0 ^= b;
    v2 ^= 0xff;
    for (int i = 0; i < 4; ++i)
        sipRound(v0, v1, v2, v3);
    return v0 ^ v1 ^ v2 ^ v3;
}

std::uint64_t sipHash(const HashKey &key, std::string_view bytes) {
    SipHasher hasher(key);
    for (char c : bytes)
        hasher.add(static_cast<std::uint8_t>(c));
    return hasher.finish();
}

} // namespace orvo
