#pragma once

// For a test case whose fault aborts or crashes the process: the case runs
// in a fresh start of the test program (gtest's thread-safe death-test
// style, which runs only this test there) and passes when that process ends
// with no failure recorded.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace kite::test {

inline void expectCleanRunInOwnProcess(const std::function<void()>& run)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            run();
            std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace kite::test
