#pragma once
// The most heap memory an operation holds at once, above what was held when
// it started. Counted through the address sanitizer's allocation hooks, so
// only in builds with that sanitizer (every test build of the project);
// elsewhere the measure is not available.

#include "platform/util/scope_exit.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>

#if defined(__SANITIZE_ADDRESS__)
#define ORVO_PICO_DE_MEMORIA 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVO_PICO_DE_MEMORIA 1
#endif
#endif

#ifdef ORVO_PICO_DE_MEMORIA
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void *,
                                                                  std::size_t),
                                                         void (*)(const volatile void *));
extern "C" std::size_t __sanitizer_get_allocated_size(const volatile void *);
#endif

namespace orvo::testing {

#ifdef ORVO_PICO_DE_MEMORIA
namespace pico_detalhe {

inline std::atomic<bool> medindo{false};
inline std::atomic<std::int64_t> vivos{0};
inline std::atomic<std::int64_t> pico{0};

inline void aoAlocar(const volatile void *, std::size_t tamanho) {
    if (!medindo.load(std::memory_order_relaxed))
        return;
    const std::int64_t agora =
        vivos.fetch_add(static_cast<std::int64_t>(tamanho)) + static_cast<std::int64_t>(tamanho);
    std::int64_t anterior = pico.load();
    while (agora > anterior && !pico.compare_exchange_weak(anterior, agora)) {
    }
}

inline void aoLiberar(const volatile void *p) {
    if (p == nullptr || !medindo.load(std::memory_order_relaxed))
        return;
    vivos.fetch_sub(static_cast<std::int64_t>(__sanitizer_get_allocated_size(p)));
}

} // namespace pico_detalhe
#endif

// The peak of bytes allocated and not yet freed while `f` runs (blocks of
// before that `f` frees count against it); empty without the sanitizer.
template <typename F> std::optional<std::size_t> PicoDeMemoria(F &&f) {
#ifdef ORVO_PICO_DE_MEMORIA
    namespace d = pico_detalhe;
    static const bool instalado =
        __sanitizer_install_malloc_and_free_hooks(&d::aoAlocar, &d::aoLiberar) != 0;
    if (!instalado) {
        f();
        return std::nullopt;
    }
    d::vivos = 0;
    d::pico = 0;
    d::medindo = true;
    {
        auto parar = scopeExit([] { d::medindo = false; });
        f();
    }
    return static_cast<std::size_t>(d::pico.load());
#else
    f();
    return std::nullopt;
#endif
}

} // namespace orvo::testing
