/*
 * Checks that RandomSource::Uniform turns 64-bit draws into an inclusive integer range. A scripted
 * source hands back chosen draws, so each mapping, each rejected draw and the refusal of a
 * reversed range can be traced exactly. The default source is then run to see that it covers a
 * small range and fills buffers with differing bytes.
 */
#include "platform/exceptions.h"
#include "platform/types/random_source.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <limits>
#include <set>

namespace orvo {
namespace {

// Hands out the 64-bit draws it was given, in order.
class ScriptedSource : public RandomSource {
public:
    explicit ScriptedSource(std::deque<std::uint64_t> draws) : draws_(std::move(draws)) {}
    void Fill(std::uint8_t *data, std::size_t size) override {
        // Uniform is expected to take exactly one 64-bit draw per Fill. Any other request size, or
        // running out of scripted draws, fails the test.
        ASSERT_EQ(size, sizeof(std::uint64_t));
        ASSERT_FALSE(draws_.empty());
        // The copy keeps host byte order, so a Uniform that reads its 8 bytes back as a uint64_t
        // sees the scripted value.
        std::memcpy(data, &draws_.front(), size);
        draws_.pop_front();
    }
    std::size_t left() const { return draws_.size(); }

private:
    std::deque<std::uint64_t> draws_;
};

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

TEST(RandomSource, UniformMapsDrawsIntoTheRange) {
    struct Case {
        std::uint64_t draw;
        std::int64_t low, high, expected;
    };
    // The width is high minus low plus one. For 1..99999999, draw 99999999 wraps to 0 and gives 1.
    // For -5..5 the width is 11, so draw 7 gives -5 + 7 = 2. The full int64 range has width 2^64,
    // so draws map straight across.
    const Case cases[] = {
        {0, 1, 99999999, 1},
        {99999998, 1, 99999999, 99999999},
        {99999999, 1, 99999999, 1},
        {7, -5, 5, 2},
        {0, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(),
         std::numeric_limits<std::int64_t>::min()},
        {kMax, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(),
         std::numeric_limits<std::int64_t>::max()},
        {123, 42, 42, 42},
    };
    for (const auto &c : cases) {
        ScriptedSource src({c.draw});
        EXPECT_EQ(src.Uniform(c.low, c.high), c.expected) << c.draw;
    }
}

TEST(RandomSource, UniformRejectsTheBiasedTail) {
    // Range 10: 2^64 = 18446744073709551616 is not a multiple of 10, so the
    // top draws (...551610 and above) are dropped; ...551609 gives 9.
    ScriptedSource src({kMax, kMax - 5, kMax - 6});
    EXPECT_EQ(src.Uniform(0, 9), 9);
    // Both rejected draws and the accepted one were used up.
    EXPECT_EQ(src.left(), 0u);
    ScriptedSource invalid({1});
    // A low bound above the high bound is refused rather than swapped.
    EXPECT_THROW(invalid.Uniform(2, 1), EArgumentOutOfRange);
}

TEST(RandomSource, SecureSourceCoversASmallRange) {
    RandomSource &src = DefaultRandomSource();
    std::set<std::int64_t> seen;
    for (int i = 0; i < 2000; ++i) {
        const auto v = src.Uniform(0, 9);
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 9);
        seen.insert(v);
    }
    // Missing any of ten values in 2000 draws is vanishingly unlikely, so a miss points at the
    // source.
    EXPECT_EQ(seen.size(), 10u);
    std::uint8_t a[32] = {}, b[32] = {};
    src.Fill(a, sizeof a);
    src.Fill(b, sizeof b);
    EXPECT_NE(std::memcmp(a, b, sizeof a), 0);
}

} // namespace
} // namespace orvo
