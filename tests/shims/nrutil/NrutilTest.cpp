/*
 * Checks the offset-based vector and matrix allocators: elements are written and read back through
 * their own index ranges, and blocks are freed with the same bounds they were allocated with.
 * Ranges that cannot be served must end the process with code 1 and a message naming the
 * allocator.
 */
#include "nrutil/nrutil.h"

#include <gtest/gtest.h>

namespace {

TEST(Nrutil, AVectorServesExactlyItsOffsetRange)
{
    for (const auto& [low, high] : {std::pair{1L, 1L}, std::pair{0L, 9L}, std::pair{1L, 400L}, std::pair{-3L, 3L}}) {
        float* v = nr::vector(low, high);
        for (long i = low; i <= high; ++i)
            v[i] = static_cast<float>(i);
        // Reading starts only after the whole range is written, so elements sharing storage would
        // show.
        for (long i = low; i <= high; ++i)
            EXPECT_EQ(v[i], static_cast<float>(i));
        nr::free_vector(v, low, high);
    }
    // An empty range is a valid allocation with no element.
    nr::free_vector(nr::vector(1, 0), 1, 0);
}

TEST(Nrutil, AMatrixIsOneBlockOfRowsAddressedFromItsOffsets)
{
    float** m = nr::matrix(1, 4, 1, 3);
    for (long r = 1; r <= 4; ++r)
        for (long c = 1; c <= 3; ++c)
            m[r][c] = static_cast<float>(10 * r + c);
    for (long r = 1; r <= 4; ++r) {
        // With three columns, row 4 starts 9 floats after row 1.
        EXPECT_EQ(m[r] - m[1], 3 * (r - 1)) << "rows follow each other in one block";
        for (long c = 1; c <= 3; ++c)
            EXPECT_EQ(m[r][c], static_cast<float>(10 * r + c));
    }
    nr::free_matrix(m, 1, 4, 1, 3);
    float** zeroBased = nr::matrix(0, 1, 0, 0);
    zeroBased[0][0] = 1.0f;
    zeroBased[1][0] = 2.0f;
    // With one column per row, the element after row 0 is row 1's first.
    EXPECT_EQ(zeroBased[0][1], 2.0f);
    nr::free_matrix(zeroBased, 0, 1, 0, 0);
}

using NrutilDeathTest = ::testing::Test;

TEST_F(NrutilDeathTest, ImpossibleRangesEndTheProcessNamingTheAllocator)
{
    // 5 to 2 would be -2 elements, unlike 1 to 0, which is empty and allowed for a vector.
    EXPECT_EXIT(nr::vector(5, 2), ::testing::ExitedWithCode(1), "allocation failure in vector\\(\\)");
    // A matrix refuses even an empty range: message 1 concerns the rows, message 2 the columns.
    EXPECT_EXIT(nr::matrix(1, 0, 1, 4), ::testing::ExitedWithCode(1), "allocation failure 1 in matrix\\(\\)");
    EXPECT_EXIT(nr::matrix(1, 4, 1, 0), ::testing::ExitedWithCode(1), "allocation failure 2 in matrix\\(\\)");
    // Sizes past what memory can address fail before any allocation.
    EXPECT_EXIT(nr::vector(0, 1L << 62), ::testing::ExitedWithCode(1), "allocation failure in vector\\(\\)");
    EXPECT_EXIT(nr::matrix(1, 1L << 62, 1, 1), ::testing::ExitedWithCode(1), "allocation failure 1 in matrix\\(\\)");
    // The rows alone are acceptable, but 2^20 * 2^60 elements is 2^80, which would wrap to 0 in 64
    // bits.
    EXPECT_EXIT(nr::matrix(1, 1L << 20, 1, 1L << 60), ::testing::ExitedWithCode(1),
                "allocation failure 2 in matrix\\(\\)");
}

} // namespace
