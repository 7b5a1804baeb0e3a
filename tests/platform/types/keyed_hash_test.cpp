#include "platform/types/keyed_hash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace orvo {
namespace {

// The reference values of SipHash-2-4 under the key 00 01 .. 0f for the
// messages 00 01 .. (n - 1): empty, inside one word, exactly one word,
// a word and a part, and many words.
TEST(SipHash, ReferenceValues) {
    const HashKey key{0x0706050403020100ull, 0x0f0e0d0c0b0a0908ull};
    struct Case {
        std::size_t length;
        std::uint64_t hash;
    };
    const Case cases[] = {
        {0, 0x726fdb47dd0e0e31ull},
        {8, 0x93f5f5799a932462ull},
        {15, 0xa129ca6149be45e5ull},
        {63, 0x958a324ceb064572ull},
    };
    for (const Case &c : cases) {
        std::string message;
        for (std::size_t i = 0; i < c.length; ++i)
            message += static_cast<char>(i);
        EXPECT_EQ(sipHash(key, message), c.hash) << c.length << " bytes";
        // Fed a word at a time where one fits, from any place in the stream.
        for (std::size_t start = 0; start <= c.length; ++start) {
            SipHasher hasher(key);
            std::size_t i = 0;
            for (; i < start; ++i)
                hasher.add(static_cast<std::uint8_t>(i));
            for (; i + 8 <= c.length; i += 8) {
                std::uint64_t word = 0;
                for (std::size_t b = 0; b < 8; ++b)
                    word |= std::uint64_t{i + b} << (8 * b);
                hasher.addWord(word);
            }
            for (; i < c.length; ++i)
                hasher.add(static_cast<std::uint8_t>(i));
            EXPECT_EQ(hasher.finish(), c.hash) << c.length << " bytes, words from " << start;
        }
    }
}

TEST(SipHash, ProcessKeyIsDrawnOnce) {
    const HashKey &key = processHashKey();
    EXPECT_EQ(&key, &processHashKey());
    EXPECT_FALSE(key.k0 == 0 && key.k1 == 0);
}

} // namespace
} // namespace orvo
