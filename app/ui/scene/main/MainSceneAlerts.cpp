#include "ui/scene/main/MainScene.h"

#include "platform/Application.h"
#include "services/Localization.h"
#include "state/AppState.h"
#include "state/StateLocks.h"
#include "ui/dialogs/AlertViewLayer.h"

#include <string>
#include <vector>

namespace {

// The texts of one kind of alert, by localisation key; an empty key means
// no title or no cancel button. Escape presses the button at escapeIndex
// when there is no cancel button.
struct AlertTexts {
    const char* title;
    const char* message;
    const char* cancel;
    std::vector<const char*> buttons;
    int escapeIndex = AlertViewLayer::kNoButton;
};

const AlertTexts& textsOf(MainScene::AlertKind kind)
{
    static const AlertTexts texts[] = {
        {"", "MAIN_SCENE_BUY_HDWR_ALERT_MSG", "", {"ALERTVIEW_OK", "ALERTVIEW_WEBSITE"}, 0},
        {"MAIN_SCENE_SITE_EVAL_CONFIRM_ALERT_TITLE",
         "MAIN_SCENE_SITE_EVAL_CONFIGM_ALERT_MSG",
         "ALERTVIEW_CANCEL",
         {"ALERTVIEW_YES"}},
        {"BATTERY_LOW_ALERT_TITLE", "BATTERY_LOW_ALERT_MSG", "", {"ALERTVIEW_OK"}},
        {"BATTERY_NONE_ALERT_TITLE", "BATTERY_NONE_ALERT_MSG", "", {"ALERTVIEW_OK"}},
        {"BATTERY_DETECTED_ALERT_TITLE", "BATTERY_DETECTED_ALERT_MSG", "", {"ALERTVIEW_YES", "ALERTVIEW_NO"}, 1},
    };
    return texts[static_cast<size_t>(kind)];
}

std::string localizedOrNone(const char* key) { return *key ? localize(key) : std::string(); }

// Switching the scan on or off starts the network list afresh, unless the
// user is editing the utilisation table's list of own networks.
void restartNetworkList(AppState& state)
{
    if (state.utilizationEditMode)
        return;
    {
        StateLocks locks(state, StateLocks::accessPoint);
        state.clearAccessPoints();
    }
    state.ssidTableNeedsReload = true;
    state.utilizationTableNeedsReload = true;
}

void setSsidMode(AppState& state, bool on)
{
    state.spectrumSettings.ssidScanOn = on ? 1 : 0;
    state.spectrumSettings.ssidScanOff = on ? 0 : 1;
}

} // namespace

AlertViewLayer*& MainScene::alertMember(AlertKind kind)
{
    switch (kind) {
    case AlertKind::BuyHardware:
        return buyHardwareAlert_;
    case AlertKind::SiteEvaluationConfirm:
        return siteEvaluationConfirmAlert_;
    case AlertKind::BatteryLow:
    case AlertKind::BatteryNone:
        return batteryAlert_;
    case AlertKind::BatteryDetected:
        break;
    }
    return batteryDetectedAlert_;
}

AlertViewLayer* MainScene::raiseAlert(AlertKind kind)
{
    AlertViewLayer*& member = alertMember(kind);
    if (member)
        return member;
    const AlertTexts& texts = textsOf(kind);
    std::vector<std::string> buttons;
    for (const char* key : texts.buttons)
        buttons.push_back(localize(key));
    AlertViewLayer* alert = AlertViewLayer::create(localizedOrNone(texts.title), localize(texts.message),
                                                   localizedOrNone(texts.cancel), buttons);
    if (!alert)
        return nullptr;
    alert->setDelegate(this);
    alert->setEscapeIndex(texts.escapeIndex);
    alert->show();
    // Only a shown alert is held by the stage; one that found no stage is
    // gone with the autorelease pool and must not be remembered.
    if (!alert->getParent())
        return nullptr;
    member = alert;
    return alert;
}

void MainScene::dismissAlert(AlertKind kind)
{
    // The member clears itself when the alert reports the dismissal.
    if (AlertViewLayer* alert = alertMember(kind))
        alert->dismiss(AlertViewLayer::kCancelIndex);
}

void MainScene::alertViewButtonClicked(AlertViewLayer* alert, int buttonIndex)
{
    if (!alert)
        return;
    AppState& state = *AppState::getInstance();
    if (alert == buyHardwareAlert_) {
        buyHardwareAlert_ = nullptr;
        if (buttonIndex == 1)
            openUrl(buyHardwareUrl);
    } else if (alert == siteEvaluationConfirmAlert_) {
        siteEvaluationConfirmAlert_ = nullptr;
        if (buttonIndex == 0)
            performSiteEvaluationSequence();
    } else if (alert == batteryAlert_) {
        batteryAlert_ = nullptr;
        if (buttonIndex == 0 && state.spectrumSettings.ssidScanOn) {
            setSsidMode(state, false);
            restartNetworkList(state);
            requestSettingsChange(true, false, false);
        }
    } else if (alert == batteryDetectedAlert_) {
        batteryDetectedAlert_ = nullptr;
        if (buttonIndex == 0 && !state.spectrumSettings.ssidScanOn) {
            setSsidMode(state, true);
            restartNetworkList(state);
            state.batteryAlertLevel = 0; // the prompt is disarmed
            // Only the views that show the spectrum have networks to scan for.
            if (state.commonSettings.displayMode == DisplayMode::spectrum &&
                state.spectrumSettings.viewMode != ViewMode::waterfall)
                requestSettingsChangeWithSsidScan(true, false, false);
            else
                requestSettingsChange(true, false, false);
        }
    }
}

void MainScene::requestSettingsChangeWithSsidScan(bool resendSettings, bool clearTraces, bool keepAccessPoints)
{
    if (settingsChangeWithScanRequest_)
        settingsChangeWithScanRequest_(resendSettings, clearTraces, keepAccessPoints);
}

void MainScene::openUrl(const std::string& url)
{
    if (urlOpener_)
        urlOpener_(url);
    else if (kite::Application* application = kite::Application::getInstance())
        application->openURL(url);
}
