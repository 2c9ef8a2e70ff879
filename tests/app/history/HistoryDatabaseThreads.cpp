#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "HistoryTestSupport.h"
#include "history/HistoryDatabase.h"
#include "radio/AccessPoint.h"
#include "records/Time.h"

namespace {

// The device thread writes, the monitor thread reads windows, the main
// thread prunes, exports and finally closes, all on one handle at once.
TEST(HistoryDatabaseThreads, WritersReadersPruningAndExportShareOneHandle)
{
    HistoryScratchFolder folder;
    HistoryTestRecords records;
    HistoryDatabase history(records.sources());
    ASSERT_TRUE(history.create(folder.file("history.db")));
    std::atomic<bool> stop{false};
    std::atomic<int> written{0};

    std::thread device([&] {
        std::vector<float> sweep(256, -70.0f);
        AccessPoint ap;
        const std::vector<AccessPoint*> scan{&ap};
        while (!stop) {
            if (history.isOpen()) {
                history.insertSpectrumEvent(sweep.data(), 256, 0);
                history.insertAccessPointEvent(scan);
                ++written;
            }
            // The USB thread turns every millisecond; a loop without a pause
            // would starve the polling lock's other users.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    std::thread monitor([&] {
        while (!stop) {
            const int64_t now = currentTimeMillis();
            for (const HistoryEvent& event : history.readEventsBetween(now - 100, now, true)) {
                std::vector<AccessPoint*> out;
                history.decodeAccessPointEvent(out, event);
                for (AccessPoint* decoded : out) {
                    delete decoded;
                }
            }
            history.readAppState(1);
            history.readHardwareInfo(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });

    for (int i = 0; i < 10; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        history.deleteEvents(0, currentTimeMillis() - 50);
        EXPECT_TRUE(history.exportRange(folder.file("capture-" + std::to_string(i) + ".db"), -1, -1));
        EXPECT_EQ(history.path(), folder.file("history.db"));
    }
    history.close();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    stop = true;
    device.join();
    monitor.join();

    EXPECT_GT(written.load(), 0);
    EXPECT_EQ(HistorySql(folder.file("capture-9.db")).value("PRAGMA integrity_check"), "ok");
}

} // namespace
