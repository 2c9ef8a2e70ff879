#include "controller/StreamStartSteps.h"

#include "controller/ConnectionEnvironment.h"
#include "controller/ControllerServices.h"
#include "controller/DeviceControllerState.h"
#include "controller/LinkWatch.h"
#include "history/CrashedHistory.h"
#include "history/HistoryDatabase.h"
#include "history/HistoryFileMove.h"
#include "radio/AccessPoint.h"
#include "services/Localization.h"
#include "services/SafeFileNames.h"
#include "state/AppState.h"
#include "state/StateLocks.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

namespace {

constexpr float accessPointHeadroomDb = 2.0f;

bool liveHistoryOpen(const AppState& state) { return state.liveHistory && state.liveHistory->isOpen(); }

// Keeps the live history's file as the capture at path and starts the live
// history again. The file itself is moved, which costs a new connection the
// same short time whatever the recording's length. Where it cannot be (the
// capture folder on another file system, another program holding the
// file's log) it is copied instead, which takes longer for a longer
// recording. False, with errno, when the recording stays in the live
// history.
bool keepAsCapture(HistoryDatabase& history, const std::string& path)
{
    switch (history.moveAndStartAgain(path)) {
    case HistoryFileMove::moved:
    case HistoryFileMove::movedWithoutNewFile:
        return true;
    case HistoryFileMove::refused:
        break;
    }
    if (errno != EXDEV && errno != EBUSY)
        return false;
    // The copy is written under a temporary name and takes this one only
    // when complete, never replacing a file: a failure leaves nothing behind.
    errno = 0;
    if (!history.exportRange(path, -1, -1))
        return false;
    history.reset();
    return true;
}

} // namespace

StreamStartSteps::StreamStartSteps(const ControllerServices& services, DeviceControllerState& controller)
    : services_(services), controller_(controller)
{}

void StreamStartSteps::resetTracesForStreamStart(TraceReset reset)
{
    AppState& state = *services_.appState;
    DeviceControllerState& c = controller_;
    const bool keep = c.keepAccessPoints;
    {
        StateLocks locks(state, StateLocks::all);
        state.resetAllTraces(keep);
        state.resetAmplitudeAxis();
        const SpectrumBand band = state.spectrumSettings.band;
        if (keep && (band == SpectrumBand::Ghz2p4 || band == SpectrumBand::Ghz5)) {
            // Kept access points stay visible below the top of the axis.
            const int32_t apBand = band == SpectrumBand::Ghz2p4 ? AccessPoint::Band24Ghz : AccessPoint::Band5Ghz;
            const float top = state.amplitudeTop;
            float raised = top;
            for (const AccessPoint* ap : state.accessPoints)
                if (ap && ap->band == apBand)
                    raised = std::max(raised, ap->levelDbm + accessPointHeadroomDb);
            if (raised > top)
                state.amplitudeTop = std::min(raised, state.bandMaximumAmplitude());
        }
    }
    c.clearTracesOnStart = false;
    c.keepAccessPoints = false;
    // A resumed history keeps what was recorded before the replay: a clear
    // event would hide it from every later replay of the live history. The
    // reload comes after the reset, so that the reset cannot empty what the
    // reload brought back.
    if (reset == TraceReset::resumed)
        services_.environment->requestHistoryReload();
    else if (liveHistoryOpen(state))
        state.liveHistory->insertClearEvent();
}

bool StreamStartSteps::resetLiveHistory()
{
    AppState& state = *services_.appState;
    if (liveHistoryOpen(state)) {
        // What the instrument recorded is never thrown away: when it could
        // not be kept as a capture the live history goes on with it (and
        // the next connection tries again to keep it).
        if (!controller_.instrumentRecorded) {
            state.liveHistory->reset();
        } else if (!keepInstrumentRecording(*state.liveHistory)) {
            services_.environment->requestHistoryReload();
            return false;
        }
        controller_.instrumentRecorded = false;
    }
    services_.environment->requestHistoryReload();
    return true;
}

bool StreamStartSteps::resumesLiveHistory(StreamSource source)
{
    DeviceControllerState& c = controller_;
    // Only a recording of the same kind goes on: the demo's data never
    // joins an instrument's measurements, nor an instrument's the demo's.
    if (!c.resumeAfterReplay.exchange(false) || c.instrumentRecorded != (source == StreamSource::instrument))
        return false;
    c.firstStreamAfterConnect = false;
    return true;
}

bool StreamStartSteps::continuesDepartedInstrument()
{
    AppState& state = *services_.appState;
    DeviceControllerState& c = controller_;
    std::string departed;
    {
        std::lock_guard<std::mutex> lock(c.departureMutex);
        departed.swap(c.departedInstrument);
    }
    const int64_t away = services_.now() - c.departedAt;
    if (departed.empty() || departed != instrumentIdentity(state.hardware) || away < 0 || away > reconnectionBoundMs ||
        !c.instrumentRecorded || !liveHistoryOpen(state))
        return false;
    c.firstStreamAfterConnect = false;
    return true;
}

bool StreamStartSteps::keepInstrumentRecording(HistoryDatabase& history)
{
    const std::string folder = services_.documentsFolder();
    const std::optional<std::string> name =
        freeFileName(folder, crashedHistoryCaptureName(history.latestTimestamp()), "_");
    const std::string path = name ? folder + *name : std::string();
    errno = 0;
    const bool kept = name && keepAsCapture(history, path);
    const int error = errno;
    if (!services_.screenLog)
        return kept;
    if (kept)
        services_.screenLog(ScreenLogLevel::warning,
                            LOCALIZE_FORMAT("CONNECTION_HISTORY_KEPT_MSG", "%s", path.c_str()));
    else
        services_.screenLog(
            ScreenLogLevel::error,
            LOCALIZE_FORMAT("CONNECTION_HISTORY_NOT_KEPT_MSG", "%s%s", folder.c_str(),
                            error != 0 ? (std::string(" (") + std::strerror(error) + ")").c_str() : ""));
    return kept;
}

void StreamStartSteps::resetTimeline() { services_.appState->resetTimeline(services_.wallClockNow()); }

void StreamStartSteps::recordSettingsInHistory()
{
    AppState& state = *services_.appState;
    if (liveHistoryOpen(state))
        state.liveHistory->insertAppState(true);
}
