#include "controller/AccessoryCommunicationDelegate.h"

#include "controller/ConnectionEnvironment.h"
#include "history/HistoryDatabase.h"
#include "radio/AccessPoint.h"
#include "state/AppState.h"
#include "state/StateLocks.h"

#include <algorithm>

namespace {

constexpr float accessPointHeadroomDb = 2.0f;

bool liveHistoryOpen(const AppState& state) { return state.liveHistory && state.liveHistory->isOpen(); }

} // namespace

void AccessoryCommunicationDelegate::resetTracesForStreamStart()
{
    AppState& state = appState();
    DeviceControllerState& c = *controller;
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
    if (liveHistoryOpen(state))
        state.liveHistory->insertClearEvent();
}

void AccessoryCommunicationDelegate::resetLiveHistory()
{
    AppState& state = appState();
    if (liveHistoryOpen(state))
        state.liveHistory->reset();
    services.environment->requestHistoryReload();
}

void AccessoryCommunicationDelegate::resetTimeline()
{
    appState().resetTimeline(wallClockNow());
}

void AccessoryCommunicationDelegate::recordSettingsInHistory()
{
    AppState& state = appState();
    if (liveHistoryOpen(state))
        state.liveHistory->insertAppState(true);
}
