#pragma once
// The random-source seam: everything that draws random numbers (numeric
// codes of access keys, nonces) takes a RandomSource. The default draws from
// OpenSSL's cryptographically secure generator.

#include <cstddef>
#include <cstdint>

namespace orvo {

class RandomSource {
public:
    virtual ~RandomSource() = default;
    // Fills the buffer with random bytes.
    virtual void Fill(std::uint8_t *data, std::size_t size) = 0;
    // A uniformly distributed integer in [low, high] (both included); raises
    // EArgumentOutOfRange when low > high.
    std::int64_t Uniform(std::int64_t low, std::int64_t high);
};

// OpenSSL RAND_bytes; raises Exception when the generator fails.
class SecureRandomSource final : public RandomSource {
public:
    void Fill(std::uint8_t *data, std::size_t size) override;
};

// The process-wide secure generator, the default where none is passed in.
RandomSource &DefaultRandomSource();

} // namespace orvo
