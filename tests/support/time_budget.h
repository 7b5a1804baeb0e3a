#pragma once
// The time a test allows an operation whose cost must stay linear in its
// input. The bound is the one of an optimised build; a build with the
// address sanitizer runs the same work several times slower and gets a
// proportionally larger bound. A quadratic reading of the same input still
// takes minutes either way.

#include <chrono>

namespace orvo::testing {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr int kFatorSanitizador = 8;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr int kFatorSanitizador = 8;
#else
inline constexpr int kFatorSanitizador = 1;
#endif
#else
inline constexpr int kFatorSanitizador = 1;
#endif

inline constexpr std::chrono::milliseconds PrazoLinear(std::chrono::milliseconds otimizado) {
    return otimizado * kFatorSanitizador;
}

} // namespace orvo::testing
