/*
 * Compares two float arrays for the math tests and reports the first element outside the
 * tolerance.
 */
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

// Relative tolerance for large elements, absolute near zero.
inline ::testing::AssertionResult closeTo(const float* actual, const float* expected, int count, float tolerance)
{
    for (int i = 0; i < count; ++i) {
        float limit = tolerance * std::max(1.0f, std::fabs(expected[i]));
        // The negated form makes a NaN difference fail, since comparisons with NaN are false.
        if (!(std::fabs(actual[i] - expected[i]) <= limit)) {
            return ::testing::AssertionFailure() << "element " << i << ": " << actual[i] << " vs " << expected[i];
        }
    }
    return ::testing::AssertionSuccess();
}
