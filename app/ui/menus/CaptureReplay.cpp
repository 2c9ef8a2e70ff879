/*
 * Moves the shared AppState and the scene between live data and a replayed capture. openCapture
 * runs beginOpen, openFile and finishOpen in that order: the first tells whether live was on, the
 * second fills the span, and the last uses both to start the replay or fall back to live. openFile
 * works only on the handle and span it is given, so it can run apart from the other two.
 */
#include "ui/menus/CaptureReplay.h"

#include "history/HistoryDatabase.h"
#include "state/AppState.h"
#include "ui/scene/main/MainScene.h"

namespace capture_replay {

namespace {

void reloadAndPause(MainScene* scene, bool paused)
{
    // Callers set the state's window first, so the reload is requested with the new window in
    // place.
    if (scene) {
        scene->requestHistoryReload();
        scene->setLinkPaused(paused);
    }
}

} // namespace

void switchToLive(AppState& state, MainScene* scene, int64_t nowMs)
{
    // Live is the present's data whatever the replay was doing: a paused
    // play position would hold the views on an empty moment.
    static_assert(windowSpanMs == AppState::freshTimelineSpanMs);
    state.returnToLive(nowMs);
    reloadAndPause(scene, false);
}

bool showsLive(const AppState& state)
{
    return !state.captureReplayMode && state.replayPaused == 0 && state.followPlayPosition;
}

FileSpan fileSpan(int64_t earliest, int64_t latest)
{
    if (earliest < 0 && latest < 0) {
        return {0, 0};
    }
    // A negative time counts as missing: (-1, 5000) gives {5000, 5000}.
    return {earliest < 0 ? latest : earliest, latest < 0 ? earliest : latest};
}

bool beginOpen(AppState& state)
{
    // Read before the replay is left, because finishOpen needs the mode that held before the call.
    const bool wasLive = !state.captureReplayMode;
    state.leaveCaptureReplay();
    return wasLive;
}

bool openFile(HistoryDatabase& capture, const std::string& path, FileSpan& span, const HistoryWorkControl* control)
{
    if (!capture.open(path, HistoryFileAccess::replay, control)) {
        return false;
    }
    span = fileSpan(capture.earliestTimestamp(), capture.latestTimestamp());
    return true;
}

OpenResult finishOpen(AppState& state, MainScene* scene, bool opened, const FileSpan& span, bool wasLive, int64_t nowMs)
{
    if (!opened) {
        state.captureHistory->close();
        if (wasLive) {
            return OpenResult::failedWhileLive;
        }
        switchToLive(state, scene, nowMs);
        return OpenResult::failedEndingReplay;
    }
    state.setTimeline(span.first, span.last, false, windowSpanMs);
    state.captureReplayMode = true;
    reloadAndPause(scene, true);
    return OpenResult::opened;
}

OpenResult openCapture(AppState& state, MainScene* scene, const std::string& path, int64_t nowMs)
{
    const bool wasLive = beginOpen(state);
    FileSpan span{0, 0};
    const bool opened = openFile(*state.captureHistory, path, span, nullptr);
    return finishOpen(state, scene, opened, span, wasLive, nowMs);
}

} // namespace capture_replay
