/*
 * Replaces or stores the settings while holding all state locks, then brings the display and the
 * instrument in line with them. Reset and load share replaceSettings and differ only in the
 * callback that changes the settings; saving goes its own way and never reaches the scene.
 */
#include "ui/menus/ConfigurationSlots.h"

#include "state/AppState.h"
#include "state/StateLocks.h"
#include "ui/scene/main/MainScene.h"

#include <functional>

namespace {

// The amplitude axis of the new band; the waterfall shows no access-point
// table. Callers hold all three locks.
void fitSpectrumDisplay(AppState& state, MainScene* scene)
{
    state.amplitudeBottom = state.bandMinimumAmplitude();
    state.amplitudeTop =
        state.spectrumSettings.amplitudeZoom ? state.bandDefaultTopAmplitude() : state.bandMaximumAmplitude();
    if (state.spectrumSettings.viewMode == ViewMode::waterfall && scene && scene->isSSIDTableVisible())
        scene->hideSSIDTable();
}

void replaceSettings(AppState& state, MainScene* scene, int64_t nowMs, const std::function<void()>& replace)
{
    // Copied before the replacement overwrites them, for the comparison that decides on a restart.
    const uint8_t demoModel = state.demoSettings.demoModel;
    const uint8_t demoScenario = state.demoSettings.demoScenario;
    {
        StateLocks locks(state, StateLocks::all);
        // Must run first: the display mode and view mode tested from here on are those of the new
        // settings.
        replace();
        state.resetAllTraces(false);
        if (state.commonSettings.displayMode == DisplayMode::spectrum)
            fitSpectrumDisplay(state, scene);
    }
    // The locks end with the block above, so the return to live and the scene requests run without
    // this function holding them.
    if (state.commonSettings.displayMode != DisplayMode::spectrum)
        return;
    state.returnToLive(nowMs);
    if (!scene)
        return;
    scene->requestHistoryReload();
    // Either field counts: the same model with another scenario restarts the connection when no
    // device is connected, while with a device connected the settings are resent instead.
    const bool sameDemo = state.demoSettings.demoModel == demoModel && state.demoSettings.demoScenario == demoScenario;
    if (!state.deviceConnected && !sameDemo)
        scene->restartConnection();
    else if (state.spectrumSettings.viewMode == ViewMode::waterfall)
        scene->requestSettingsChange(true, true, false);
    else
        scene->requestSettingsChangeWithSsidScan(true, true, false);
}

} // namespace

void resetConfiguration(AppState& state, MainScene* scene, int64_t nowMs)
{
    replaceSettings(state, scene, nowMs, [&state] { state.resetSettings(); });
}

void loadConfiguration(AppState& state, SettingsStore& store, int slot, MainScene* scene, int64_t nowMs)
{
    replaceSettings(state, scene, nowMs, [&] { state.loadConfiguration(slot, store); });
}

void saveConfiguration(AppState& state, SettingsStore& store, int slot)
{
    StateLocks locks(state, StateLocks::all);
    state.saveConfiguration(slot, store);
    state.resetAllTraces(false);
}
