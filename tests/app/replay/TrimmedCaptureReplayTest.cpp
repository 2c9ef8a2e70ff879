/*
 * Nine sweeps go into a live history database, the range from 3000 to 6000 ms is saved as a
 * capture, and both databases are replayed over that same window. The two replays have separate
 * states and loaders, so they share no results. Their sweeps and traces must then come out equal.
 */
#include "../history/HistoryTestSupport.h"
#include "history/HistoryDatabase.h"
#include "replay/HistoryReplayLoader.h"
#include "state/AppState.h"
#include "state/ChannelUtilisation.h"
#include "ui/menus/CaptureSave.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// The state one loader builds from a window of one history file.
struct Replay {
    explicit Replay(HistoryDatabase* live, HistoryDatabase* capture, bool captureMode)
    {
        state->captureReplayMode = captureMode;
        state->hardware.range2p4GHz = {0.0f, 255.0f};
        state->setTimeline(3000, 6000, false, 1'000'000);
        state->playPosition = 6000;
        loader = std::make_unique<HistoryReplayLoader>(*state, live, capture, &analysis);
        loader->update();
    }
    const SpectrumBandData& band() const { return state->bands[slotIndex(BandSlot::Ghz2p4)]; }

    // Declaration order matters: analysis and loader are built on *state, so state has to be
    // constructed before them and, members being destroyed in reverse, outlive them.
    std::unique_ptr<AppState> state = std::make_unique<AppState>();
    ChannelUtilisation analysis{*state};
    std::unique_ptr<HistoryReplayLoader> loader;
};

TEST(TrimmedCaptureReplayTest, ReplaysToTheSameBuffersAsTheSourceRange)
{
    HistoryScratchFolder folder;
    HistoryTestRecords records;
    records.common.displayMode = DisplayMode::spectrum;
    HistoryDatabase live(records.sources());
    ASSERT_TRUE(live.create(folder.file("live.db")));
    live.insertHardwareInfo();
    live.insertAppState(false);
    {
        HistorySql sql(folder.file("live.db"));
        ASSERT_TRUE(sql.run("DELETE FROM EVENTS;"));
        for (int i = 1; i <= 9; ++i) {
            std::vector<uint8_t> levels(256);
            for (size_t b = 0; b < levels.size(); ++b) {
                // The sweep number shifts the pattern, so a sweep replayed at the wrong time shows
                // up: bin 0 holds 39 in sweep 3 and 52 in sweep 4. The remainder keeps levels
                // below 200, within a byte.
                levels[b] = static_cast<uint8_t>((b * 7 + static_cast<size_t>(i) * 13) % 200);
            }
            sql.insertEvent(i * 1000, 2, 1, levels);
        }
    }
    const capture_save::Outcome saved = capture_save::saveRange(&live, folder.file(""), "trim", 3000, 6000);
    ASSERT_EQ(saved.result, capture_save::Result::saved);
    HistoryDatabase capture(records.sources());
    ASSERT_TRUE(capture.open(saved.path));

    const Replay fromSource(&live, nullptr, false);
    const Replay fromCapture(nullptr, &capture, true);
    const SweepHistory& expected = fromSource.band().sweeps;
    const SweepHistory& actual = fromCapture.band().sweeps;
    // Both ends of the range count: 3000, 4000, 5000 and 6000 ms. The fixed number also stops two
    // empty replays from passing as equal.
    ASSERT_EQ(expected.size(), 4u);
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual.timeMs(i), expected.timeMs(i));
        for (size_t b = 0; b < 256; ++b) {
            EXPECT_EQ(actual.levels(i)[b], expected.levels(i)[b]) << i << " " << b;
        }
    }
    // Traces are compared exactly, without a tolerance, because equal sweeps put through the same
    // calculation must give equal floats.
    for (int kind = 0; kind < 5; ++kind) {
        const float* a = fromCapture.band().trace(static_cast<TraceKind>(kind));
        const float* e = fromSource.band().trace(static_cast<TraceKind>(kind));
        for (size_t b = 0; b < 256; ++b) {
            EXPECT_EQ(a[b], e[b]) << kind << " " << b;
        }
    }
}

} // namespace
