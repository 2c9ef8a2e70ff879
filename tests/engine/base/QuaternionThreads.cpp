#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "base/Quaternion.h"

using namespace kite;

// The shared constants are built on first use; concurrent first calls must
// all see one fully built value.
TEST(QuaternionThreads, ConstantsSafeOnConcurrentFirstUse)
{
    std::vector<const Quaternion*> identities(8), zeros(8);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&, i] {
            identities[i] = &Quaternion::identity();
            zeros[i] = &Quaternion::zero();
        });
    }
    for (std::thread& t : threads)
        t.join();
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(identities[i], identities[0]);
        EXPECT_TRUE(identities[i]->isIdentity());
        EXPECT_EQ(zeros[i], zeros[0]);
        EXPECT_TRUE(zeros[i]->isZero());
    }
}
