/*
 * Checks that the guard from scopeExit runs its step exactly once, whether the scope ends normally
 * or by an exception, and not at all after release.
 */
#include "platform/util/scope_exit.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace orvo {
namespace {

TEST(ScopeExit, RunsOnceOnEveryWayOut) {
    int runs = 0;
    {
        const auto step = scopeExit([&runs] { ++runs; });
        EXPECT_EQ(runs, 0);
    }
    EXPECT_EQ(runs, 1);

    // The step runs during unwinding, before EXPECT_THROW catches the exception.
    EXPECT_THROW(
        {
            const auto step = scopeExit([&runs] { ++runs; });
            throw std::runtime_error("falha");
        },
        std::runtime_error);
    EXPECT_EQ(runs, 2);
}

TEST(ScopeExit, ReleasedStepDoesNotRun) {
    int runs = 0;
    {
        auto step = scopeExit([&runs] { ++runs; });
        step.release();
    }
    EXPECT_EQ(runs, 0);
}

} // namespace
} // namespace orvo
