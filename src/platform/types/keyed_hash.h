#pragma once
// SipHash-2-4: a 64-bit hash of bytes under a 128-bit key. Tables that hold
// names read from a file hash them under a key drawn at random once per
// process: whoever writes the file cannot tell where a name will fall, so
// no choice of names piles them into one place of a table.

#include <cstdint>
#include <string_view>

namespace orvo {

struct HashKey {
    std::uint64_t k0 = 0;
    std::uint64_t k1 = 0;
};

// The key of this process, drawn from the system's random source on first
// use and the same from then on.
const HashKey &processHashKey();

// Hashes bytes given one at a time, as sipHash would hash them together.
class SipHasher {
public:
    explicit SipHasher(const HashKey &key)
        : v0_(key.k0 ^ 0x736f6d6570736575ull), v1_(key.k1 ^ 0x646f72616e646f6dull),
          v2_(key.k0 ^ 0x6c7967656e657261ull), v3_(key.k1 ^ 0x7465646279746573ull) {}

    void add(std::uint8_t byte) {
        pending_ |= std::uint64_t{byte} << (8 * (length_ & 7));
        if ((++length_ & 7) == 0) {
            compress(pending_);
            pending_ = 0;
        }
    }
    // The eight bytes of `word`, least significant first.
    void addWord(std::uint64_t word);
    std::uint64_t finish() const;

private:
    void compress(std::uint64_t m);

    std::uint64_t v0_, v1_, v2_, v3_;
    std::uint64_t pending_ = 0; // the bytes of the word not yet full
    std::uint64_t length_ = 0;
};

std::uint64_t sipHash(const HashKey &key, std::string_view bytes);

} // namespace orvo
