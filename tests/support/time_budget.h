#pragma once
// The time a test allows an operation whose cost must stay linear in its
// input, measured on the CPU time of the calling thread: a machine busy with
// other work slows the wall clock, not the thread's own time. The bound is
// the one of an optimised build; a build with the address sanitizer runs the
// same work several times slower and gets a proportionally larger bound. A
// quadratic reading of the same input still takes minutes either way.

#include <chrono>
#include <ctime>
#include <utility>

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

// The CPU time the calling thread has used so far.
inline std::chrono::nanoseconds TempoDeCpu() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

// The thread CPU time `f` takes.
template <typename F> std::chrono::nanoseconds CpuDe(F &&f) {
    const std::chrono::nanoseconds inicio = TempoDeCpu();
    std::forward<F>(f)();
    return TempoDeCpu() - inicio;
}

} // namespace orvo::testing
