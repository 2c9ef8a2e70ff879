/*
 * Sets the link's I/O thread against a second thread that steers it, then counts completions to
 * show that no queued write is lost or reported twice.
 */
#include "AccessoryCommunicationHarness.h"

#include <gtest/gtest.h>

// The I/O thread streams from an instrument while another thread queues
// commands, pauses and resumes, and discards the queue, as the connection
// thread and the menus do.
TEST(AccessoryCommunicationThreads, StreamsWhileAnotherThreadQueuesAndPauses)
{
    auto instrument = instrumentWithProduct(7);
    for (int i = 0; i < 400; ++i) {
        instrument->queueRead(UsbSuccess, {0xAA, 0x62, static_cast<unsigned char>(i)});
    }
    LinkHarness h({instrument});
    h.link.start();
    ASSERT_TRUE(h.waitForEvent("connected 7"));

    std::atomic<bool> done{false};
    std::thread steering([&] {
        for (int round = 0; round < 40; ++round) {
            h.link.queueWrite(ownedBytes({0xAA, 0x03, 0x03}), 3, round, true);
            // Pauses fall in rounds 5, 15, 25 and 35, and the queue is discarded in rounds 7, 20
            // and 33, so the two never share a round.
            if (round % 10 == 5) {
                h.link.setPaused(true);
                std::this_thread::sleep_for(std::chrono::milliseconds(3));
                h.link.setPaused(false);
            }
            if (round % 13 == 7) {
                h.link.clearWriteQueue(true);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        done = true;
    });
    steering.join();
    ASSERT_TRUE(done);
    ASSERT_TRUE(h.waitFor([&] { return !h.bytes().empty(); }));
    h.link.stop();
    EXPECT_FALSE(h.link.isRunning());
    // Writes still queued after stop() are reported only when discarded; without this call the
    // count could fall short of 40.
    h.link.clearWriteQueue(true);
    int completed = 0;
    for (const std::string& line : h.log()) {
        completed += line.rfind("write ", 0) == 0;
    }
    EXPECT_EQ(completed, 40) << "every queued write ends exactly once";
}
