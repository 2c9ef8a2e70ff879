#include "platform/ApplicationHeap.h"

#include "../../support/OwnProcess.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// glibc's own setting: a freed top of the heap over 128 KiB goes back.
constexpr int kDefaultTrimThreshold = 128 * 1024;
constexpr size_t kBlocks = 64;
constexpr size_t kBlockBytes = 64 * 1024;
constexpr size_t kFrameBytes = kBlocks * kBlockBytes;

// Takes and frees a frame's worth of draw-command blocks, newest first, as
// the GL driver does once a frame is drawn; returns the freed space the heap
// keeps at its top for the next frame.
size_t keptAfterAFrame()
{
    std::vector<void*> blocks;
    for (size_t i = 0; i < kBlocks; ++i) {
        void* block = std::malloc(kBlockBytes);
        std::memset(block, 1, kBlockBytes);
        blocks.push_back(block);
    }
    for (auto block = blocks.rbegin(); block != blocks.rend(); ++block) {
        std::free(*block);
    }
    return mallinfo2().keepcost;
}

// In a process of its own: there no other thread takes blocks from the
// heap between the frame's, which would split the freed top, and the
// setting changed here reaches no other test.
TEST(ApplicationHeapTest, AFramesFreedBlocksStayForTheNextFrame)
{
    kite::test::expectCleanRunInOwnProcess([] {
        if (!kite::keepFreedHeap()) {
            return; // this build's allocator keeps its own heap
        }
        // A few blocks may fill holes below the top; most extend it.
        EXPECT_GE(keptAfterAFrame(), kFrameBytes / 2);
        mallopt(M_TRIM_THRESHOLD, kDefaultTrimThreshold);
        EXPECT_LT(keptAfterAFrame(), kFrameBytes / 2) << "without the setting the heap gives the frame's blocks back";
    });
}

} // namespace
