#pragma once
// scopeExit: runs a step when the scope is left, however it is left (return
// or exception), unless released first. The one way this code base undoes
// or finishes a step on every exit path.
//
//     auto removeTemp = scopeExit([&] { ::unlink(temp.c_str()); });
//     ...
//     removeTemp.release(); // the temporary file became the real one

#include <type_traits>
#include <utility>

namespace orvo {

template <typename F> class ScopeExit {
public:
    explicit ScopeExit(F step) noexcept(std::is_nothrow_move_constructible_v<F>)
        : step_(std::move(step)) {}
    ScopeExit(const ScopeExit &) = delete;
    ScopeExit &operator=(const ScopeExit &) = delete;
    // Runs from a destructor: a step that throws ends the program, so a step
    // that may throw catches what it must not let out.
    ~ScopeExit() {
        if (active_)
            step_();
    }

    // The step does not run after all.
    void release() noexcept { active_ = false; }

private:
    F step_;
    bool active_ = true;
};

template <typename F> [[nodiscard]] ScopeExit<F> scopeExit(F step) {
    return ScopeExit<F>(std::move(step));
}

} // namespace orvo
