// Replays a capture file made of the fuzzer's bytes the way a person's
// choice in the capture picker does: the capture is opened through the
// history menu's open (read-only, its schema, pages and content checked),
// and the replay loader steps its play position across the file's span, as
// the monitor thread does during a replay.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "history/HistoryDatabase.h"
#include "replay/HistoryReplayLoader.h"
#include "state/AppState.h"
#include "state/ChannelUtilisation.h"
#include "ui/menus/CaptureReplay.h"

namespace {

constexpr int replaySteps = 8;

void removeCaptureFiles(const std::string& path)
{
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        std::remove((path + suffix).c_str());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = "/tmp/fuzz-capture-" + std::to_string(getpid()) + ".db";
    static const std::unique_ptr<AppState> state = std::make_unique<AppState>();
    static ChannelUtilisation analysis{*state};
    removeCaptureFiles(path);
    if (FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }

    if (capture_replay::openCapture(*state, nullptr, path, 0) == capture_replay::OpenResult::opened) {
        HistoryReplayLoader loader(*state, state->liveHistory.get(), state->captureHistory.get(), &analysis);
        const AppState::TimelineWindow window = state->timelineWindow();
        const int64_t span = window.end - window.start;
        for (int step = 0; step <= replaySteps; ++step) {
            state->playPosition = window.start + span / replaySteps * step;
            loader.update();
        }
        capture_replay::switchToLive(*state, nullptr, 0);
    }
    state->captureHistory->close();
    removeCaptureFiles(path);
    return 0;
}
