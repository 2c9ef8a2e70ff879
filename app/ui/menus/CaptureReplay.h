#pragma once

#include <cstdint>
#include <string>

class AppState;
class HistoryDatabase;
class MainScene;
struct HistoryWorkControl;

// The two modes of the history views: live (the window follows the present,
// instrument input runs) and the replay of a capture file (the window spans
// the file, instrument input paused). Each switch resets the window, asks
// the scene to reload it and sets the link's pause through the scene; a
// null scene is left out.
namespace capture_replay {

inline constexpr int64_t windowSpanMs = 300'000;

// Back to live data, whether a capture or the live history was replayed,
// playing or paused.
void switchToLive(AppState& state, MainScene* scene, int64_t nowMs);
// The views follow the present: no capture open, the play position moving
// with the live history's end.
bool showsLive(const AppState& state);

enum class OpenResult {
    opened,
    // The file could not be opened: live goes on untouched, or a running
    // replay has ended and the window is back at the present.
    failedWhileLive,
    failedEndingReplay,
};
OpenResult openCapture(AppState& state, MainScene* scene, const std::string& path, int64_t nowMs);

// The capture file's first and last event times; a missing one takes the
// other's, both missing give 0.
struct FileSpan {
    int64_t first;
    int64_t last;
};

// openCapture in three steps, for an open that runs off the main thread.
// On the main thread: ends any replay (the capture handle is closed) and
// says whether live was on.
bool beginOpen(AppState& state);
// On any thread, while nothing else uses the capture handle: opens the
// file, with its checks, and reads its span; false when it cannot be
// replayed or control was cancelled.
bool openFile(HistoryDatabase& capture, const std::string& path, FileSpan& span, const HistoryWorkControl* control);
// On the main thread: the replay of the opened capture starts, or after a
// failure live goes on (wasLive) or comes back.
OpenResult finishOpen(AppState& state, MainScene* scene, bool opened, const FileSpan& span, bool wasLive,
                      int64_t nowMs);

FileSpan fileSpan(int64_t earliest, int64_t latest);

} // namespace capture_replay
