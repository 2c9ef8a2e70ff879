// The replay loader's notices reach the person in the scene's words, each
// its own: a capture whose calibration cannot be used shows no sweeps, and
// saying that its events could not be read would send them looking for a
// damaged file.

#include "history/HistoryDatabase.h"
#include "replay/HistoryReplayLoader.h"
#include "state/AppState.h"
#include "ui/scene/main/MainScene.h"
#include "ui/scene/main/ScreenLog.h"

#include "../../../support/TempFolder.h"
#include "../../history/HistoryTestSupport.h"
#include "../views/ViewResources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <string>
#include <vector>

namespace {

// Gives the replay loader a known time window and collects the notices in a real ScreenLog, so a
// test can search the lines a person would see.
class ReplayNoticeWordsTest : public kite::test::ViewLayerStage {
protected:
    // The old values are read through state before the body overwrites them; this works because
    // state is declared before kept_, and members are initialised in that order.
    ReplayNoticeWordsTest()
        : kept_{state.commonSettings.displayMode, state.playPosition.load(), state.windowStart.load(),
                state.displaySpanMs.load(), state.hardware.range2p4GHz}
    {
        // Sets every bit of the mask, so no notice is filtered out by its level.
        log->setLevelMask(~0);
        state.screenLog = log;
        state.commonSettings.displayMode = DisplayMode::spectrum;
        // The window covers the first million milliseconds, which takes in the events stored at
        // 1000 and 2000.
        state.playPosition = 1'000'000;
        state.windowStart = 0;
        state.displaySpanMs = 1'000'000;
        state.hardware.range2p4GHz = {0.0f, 255.0f};
    }
    ~ReplayNoticeWordsTest() override
    {
        // The database file lies in the temporary folder, a member destroyed only after this body,
        // so the history is closed first.
        state.liveHistory->close();
        // Cleared before the release, so the shared state is not left pointing at a log that may
        // be gone.
        state.screenLog = nullptr;
        log->release();
        state.commonSettings.displayMode = kept_.displayMode;
        state.playPosition = kept_.playPosition;
        state.windowStart = kept_.windowStart;
        state.displaySpanMs = kept_.displaySpanMs;
        state.hardware.range2p4GHz = kept_.range;
    }

    // Counts matching lines instead of just finding one, so a notice repeated per event would
    // show.
    size_t shownWith(const std::string& part) const
    {
        const std::list<std::string> lines = log->lineTexts();
        return std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& line) { return line.find(part) != std::string::npos; });
    }

    AppState& state = *AppState::getInstance();
    kite::test::TempFolder folder;
    ScreenLog* log = new ScreenLog;

private:
    // What the test changes of the one application state, put back after it.
    struct Kept {
        DisplayMode displayMode;
        int64_t playPosition;
        int64_t windowStart;
        int64_t displaySpanMs;
        decltype(AppState::hardware.range2p4GHz) range;
    } kept_;
};

TEST_F(ReplayNoticeWordsTest, AnUnusableCalibrationIsSaidInItsOwnWords)
{
    const std::string path = folder / "history.db";
    ASSERT_TRUE(state.liveHistory->create(path));
    state.liveHistory->insertHardwareInfo();
    state.liveHistory->insertAppState(false);
    HistorySql sql(path);
    // The number is too large for a double and SQLite stores it as infinity. The row must already
    // exist, hence the insert above.
    ASSERT_TRUE(sql.run("UPDATE HARDWARE_INFO SET calib_2p4GHz_multiplier = 1e999 WHERE id = 1"));
    // Two well-formed events, so the calibration is the only thing that keeps the sweeps away.
    sql.insertEvent(1000, 2, 1, std::vector<uint8_t>(256, 40));
    sql.insertEvent(2000, 2, 1, std::vector<uint8_t>(256, 40));

    MainScene* scene = MainScene::create();
    ASSERT_NE(scene, nullptr);
    // Holds the scene across the update and the checks; the release at the end gives this hold
    // back.
    scene->retain();
    scene->historyReplayLoader()->update();
    EXPECT_EQ(shownWith("The calibration this capture gives for its band cannot be used: its sweeps are not shown."),
              1u);
    EXPECT_EQ(shownWith("could not be read"), 0u);
    scene->removeAllChildrenWithCleanup(true);
    scene->release();
}

} // namespace
