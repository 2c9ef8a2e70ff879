// The settings menu's rows that lead out of the display: the screenshot,
// the CSV data log, the stored files and the configuration slots.
#include "ui/menus/SettingsMenu.h"

#include "2d/Scene.h"
#include "base/Director.h"
#include "records/RecordingClock.h"
#include "records/UserDefaultStore.h"
#include "services/UsageCounters.h"
#include "state/AppState.h"
#include "ui/dialogs/MenuAppState.h"
#include "ui/dialogs/MenuController.h"
#include "ui/menus/ConfigurationSlots.h"
#include "ui/menus/DataLogPickerViewMenu.h"
#include "ui/menus/MenuScene.h"
#include "ui/menus/Screenshot.h"

// Three cases settle the pair's looks. Without a device both are disabled; while the log is
// started or logging, start is disabled and stop shown unselected; in any other state it is the
// other way round.
void SettingsMenu::updateDataLogButtons()
{
    const AppState& state = appState();
    kite::ui::Button* start = findButton("dataStart");
    kite::ui::Button* stop = findButton("dataStop");
    if (!state.deviceConnected) {
        disableButton(start);
        disableButton(stop);
    } else if (isStartedOrLogging(state.dataLogState)) {
        disableButton(start);
        setButtonSelected(stop, false);
    } else {
        setButtonSelected(start, false);
        disableButton(stop);
    }
}

void SettingsMenu::pressScreenshot()
{
    runScreenshotSequence(kite::Director::getInstance()->getRunningScene());
    usage::increment(appState(), usage::screenshots);
    usage::increment(appState(), usage::buttonPresses);
}

void SettingsMenu::pressDataLogStart()
{
    AppState& state = appState();
    // This copy is what the exchange below compares against: the request is stored only if the
    // state still equals it, so a change made in between is kept and the request dropped.
    DataLogState expected = state.dataLogState;
    // The data handler may move the state meanwhile: only an idle or stopping
    // log is asked to start.
    if (!isStartedOrLogging(expected))
        state.dataLogState.compare_exchange_strong(expected, DataLogState::startRequested);
    // Comes after the exchange, so the buttons follow the state as it now stands, whether or not
    // the request was taken.
    updateDataLogButtons();
    setNeedsContentUpdate();
    usage::increment(state, usage::dataLogStarts);
    usage::increment(state, usage::buttonPresses);
}

void SettingsMenu::pressDataLogStop()
{
    AppState& state = appState();
    DataLogState expected = state.dataLogState;
    // The mirror of the start: a log that is neither started nor logging is left as it is.
    if (isStartedOrLogging(expected))
        state.dataLogState.compare_exchange_strong(expected, DataLogState::stopRequested);
    updateDataLogButtons();
    setNeedsContentUpdate();
    usage::increment(state, usage::buttonPresses);
}

void SettingsMenu::pressManageFiles()
{
    MenuController::getInstance()->addMenu(DataLogPickerViewMenu::create(), kite::Rect::ZERO);
    setNeedsContentUpdate();
    usage::increment(appState(), usage::buttonPresses);
}

void SettingsMenu::pressReset()
{
    // Resetting, like loading a slot, is handed the main scene and the recording clock's time
    // besides the state; saving needs neither.
    resetConfiguration(appState(), menuMainScene(), recordingTimeMillis());
    setNeedsContentUpdate();
    usage::increment(appState(), usage::buttonPresses);
}

void SettingsMenu::pressSave(int slot)
{
    UserDefaultStore store;
    // The slot number goes through unchecked, so the caller keeps it to the slots that have
    // buttons, 1 to 3.
    saveConfiguration(appState(), store, slot);
    setNeedsContentUpdate();
    usage::increment(appState(), usage::configurationSaves);
    usage::increment(appState(), usage::buttonPresses);
}

void SettingsMenu::pressLoad(int slot)
{
    UserDefaultStore store;
    // The refresh is asked for after the load, so the menu shows the loaded settings.
    loadConfiguration(appState(), store, slot, menuMainScene(), recordingTimeMillis());
    setNeedsContentUpdate();
    usage::increment(appState(), usage::configurationLoads);
    usage::increment(appState(), usage::buttonPresses);
}
