#pragma once

// The demo of one model feeding the application's one state as the running
// program does: the controller's 50 ms ticks, a live history stamped by the
// demo's clock, and the monitor loading the shown window's new events every
// 100 ms. It puts back the settings and empties the traces it filled.

#include "../../../../../support/KeptSearchPaths.h"
#include "../../../../../support/TempFolder.h"
#include "../../../../controller/DemoFixtures.h"

#include "history/HistoryDatabase.h"
#include "platform/FileUtils.h"
#include "records/Time.h"
#include "replay/HistoryReplayLoader.h"
#include "state/AppState.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class DemoFeed {
public:
    explicit DemoFeed(int model) : rig(std::make_unique<DemoRig>(model, demoResourceRoot(), &state))
    {
        rig->clock->nowMs = currentTimeMillis();
        nowMs = rig->clock->nowMs;
        state.demoSettings.demoScenario = 1;
        // A live history stamped by the demo's clock, as the real one is by
        // the real clock the demo runs on.
        HistorySources sources{&state.hardware, &state.commonSettings, &state.spectrumSettings, &state.powerSettings};
        sources.clock = [] { return nowMs; };
        liveHistoryBefore = std::move(state.liveHistory);
        state.liveHistory = std::make_unique<HistoryDatabase>(sources);
        EXPECT_TRUE(state.liveHistory->create(folder / "history.db"));
        loader = std::make_unique<HistoryReplayLoader>(state, state.liveHistory.get(), nullptr, nullptr);
        files->addSearchPath(demoResourceRoot() + "/desktop/sd");
        files->addSearchPath(demoResourceRoot());
    }
    ~DemoFeed()
    {
        loader.reset();
        rig.reset();
        state.captureReplayMode = false;
        files->setDefaultResourceRootPath(resourceRootBefore);
        files->purgeCachedEntries();
        state.liveHistory = std::move(liveHistoryBefore);
        state.resetAllTraces(false);
        state.liveChannel.clearLists();
        state.liveChannel.dirty = false;
        state.hardware = hardwareBefore;
        state.spectrumSettings = spectrumBefore;
        state.commonSettings = commonBefore;
        state.demoSettings = demoBefore;
        state.cursors = cursorsBefore;
        state.powerSettings = powerBefore;
    }
    DemoFeed(const DemoFeed&) = delete;
    DemoFeed& operator=(const DemoFeed&) = delete;

    // The given time of the demo, the main scene following the live time;
    // frame runs after each tick, as the program's frames go on beside the
    // controller.
    void play(int64_t milliseconds, const std::function<void()>& frame)
    {
        const int64_t end = rig->clock->nowMs + milliseconds;
        for (int tick = 0; rig->clock->nowMs < end; ++tick) {
            nowMs = rig->clock->nowMs;
            rig->delegate->runTick();
            state.displaySpanMs = 60'000;
            state.windowEnd = nowMs;
            state.playPosition = nowMs;
            if (tick % 2 == 1)
                loader->update();
            frame();
            rig->clock->nowMs += 50;
        }
    }

    // What the demo recorded, replayed as a capture from the given time
    // before where it stopped: the monitor's first step loads it afresh.
    void replayRecording(int64_t rewindMs)
    {
        state.captureReplayMode = true;
        state.playPosition -= rewindMs;
        loader->setHistories(nullptr, state.liveHistory.get());
        loader->update();
    }
    // The replay's play position moved on, and the monitor's step after
    // it; the sweeps that step stored.
    size_t replayStep(int64_t milliseconds)
    {
        state.playPosition += milliseconds;
        loader->update();
        return loader->lastStep().sweepsApplied;
    }

    AppState& state = *AppState::getInstance();

private:
    const HardwareInfo hardwareBefore = state.hardware;
    const SpectrumSettings spectrumBefore = state.spectrumSettings;
    const CommonSettings commonBefore = state.commonSettings;
    const DemoSettings demoBefore = state.demoSettings;
    const CursorSettings cursorsBefore = state.cursors;
    const PowerSettings powerBefore = state.powerSettings;
    kite::FileUtils* files = kite::FileUtils::getInstance();
    kite::test::KeptSearchPaths keptPaths;
    const std::string resourceRootBefore = files->getDefaultResourceRootPath();
    kite::test::TempFolder folder;
    std::unique_ptr<HistoryDatabase> liveHistoryBefore;
    std::unique_ptr<DemoRig> rig;
    std::unique_ptr<HistoryReplayLoader> loader;
    static inline int64_t nowMs = 0;
};
