// The main scene's per-frame steps that drive the toolbar, the band check,
// the grids, the read-out strip and the battery alerts.
#include "ui/scene/main/MainScene.h"

#include "2d/Label.h"
#include "base/Director.h"
#include "radio/AccessPoint.h"
#include "records/StateLock.h"
#include "services/Localization.h"
#include "state/AppState.h"
#include "ui/ImageView.h"
#include "ui/scene/main/FrameSteps.h"
#include "ui/scene/readouts/ReadoutLayout.h"
#include "ui/scene/toolbar/MenuBar.h"
#include "ui/views/overlay/GridLayer.h"

#include <optional>

namespace {

// The opacity runs to 255, so a shown watermark is about a quarter opaque.
constexpr uint8_t watermarkOpacity = 65;
// Five minutes in milliseconds, counted by checkInstrumentPresence from its first pass without an
// instrument.
constexpr int64_t buyHardwareDelayMs = 300'000;
// The demo model that stands for the analyzer's internal hardware.
constexpr uint8_t internalHardwareDemoModel = 5;

// The sample texts' widths, measured once per process with the font of
// the amplitude-scale label: a layout of a whole label each.
ReadoutWidths measuredWidths(const kite::Label& sample)
{
    // The lambda runs on the first call alone, so the sample passed by later calls is ignored. A
    // label that can't be created counts as width 0.
    static const ReadoutWidths widths = [&sample] {
        const kite::TTFConfig& config = sample.getTTFConfig();
        auto width = [&config](const std::string& text) {
            kite::Label* label = kite::Label::createWithTTF(config, text, kite::TextHAlignment::LEFT, 0);
            return label ? label->getContentSize().width : 0.0f;
        };
        // The values are matched by position, so their order has to follow the fields of
        // ReadoutWidths.
        return ReadoutWidths{width("A:XX.XXdBm/div"),
                             width("Hz:XX.XXGHz/div"),
                             width(localize("MAIN_SCENE_LABEL_UNCERTAIN_TRIGGER")),
                             width("@Hz: 2500 MHz"),
                             width("\u0394Hz: 2500 MHz"),
                             width("@dBm: -XXX.XX0dBm"),
                             width("\u0394dBm: -XXX.XXdBm")};
    }();
    return widths;
}

} // namespace

void MainScene::updateLiveIndicator()
{
    MenuBar* bar = menuBar();
    if (!bar)
        return;
    const AppState& state = *AppState::getInstance();
    if (liveIndicatorShown(state.captureReplayMode, state.playPosition, state.windowEnd))
        bar->showLiveIndicator();
    else
        bar->hideLiveIndicator();
}

// Copies the connection, stream and battery state to the toolbar on each pass. The full
// updateMenuBar runs only when toolbarNeedsRefresh asks for it, and the flag is then cleared, so
// one request gives one rebuild.
void MainScene::updateToolbarStatus()
{
    MenuBar* bar = menuBar();
    if (!bar)
        return;
    AppState& state = *AppState::getInstance();
    const bool connected = state.deviceConnected;
    bar->setConnected(!MenuBar::offersDemo(state));
    bar->setStreaming(!state.linkInterrupted);
    bar->setBatteryLevel(batteryLevelFor(connected, state.batteryVoltage));
    if (state.toolbarNeedsRefresh) {
        bar->updateMenuBar();
        state.toolbarNeedsRefresh = false;
    }
    // The monitor thread's busy wheels arrive here through the main thread.
    if (busyIndicatorShown_)
        bar->showBusyIndicator();
    else
        bar->hideBusyIndicator();
}

// Safe to repeat: each setting is compared before it is written, so once the model and the scan
// are in place a further call changes nothing. It does nothing with an instrument connected or
// with demoActive at 0.
void MainScene::applyInternalHardwareDemo()
{
    AppState& state = *AppState::getInstance();
    DemoSettings& demo = state.demoSettings;
    if (state.deviceConnected || demo.demoActive == 0)
        return;
    // The internal hardware is a scanning 2.4/5 GHz model showing its
    // networks, whatever demo was chosen before.
    if (state.spectrumSettings.ssidScanOn == 0) {
        // The two scan flags are kept as opposites, so they are written together. ssidScanOn is
        // also part of the layout key, so this switch makes relayoutIfNeeded rebuild the plot
        // layers.
        state.spectrumSettings.ssidScanOn = 1;
        state.spectrumSettings.ssidScanOff = 0;
    }
    // Without this comparison the connection would be restarted on each call.
    if (demo.demoModel != internalHardwareDemoModel) {
        demo.demoModel = internalHardwareDemoModel;
        demo.demoScenario = 1;
        restartConnection();
    }
}

void MainScene::updateWatermarks()
{
    const AppState& state = *AppState::getInstance();
    // Replay takes precedence: in capture mode the demo watermark is off whatever the connection
    // and demo settings say, so the two images are not shown together.
    const bool capture = state.captureReplayMode;
    const bool demo = !capture && !state.deviceConnected && state.demoSettings.demoActive == 0;
    showWatermark(demoImage_, demo);
    showWatermark(replayImage_, capture);
}

void MainScene::showWatermark(kite::ui::ImageView* image, bool shown)
{
    const uint8_t opacity = shown ? watermarkOpacity : 0;
    // Set every pass, the same opacity would still be passed down the
    // image's children.
    if (!image || (image->getOpacity() == opacity && image->isVisible() == shown))
        return;
    image->setOpacity(opacity);
    // A hidden watermark is left out of the frame: drawn at no opacity it
    // changes no pixel, but costs a blended pass over half the window.
    image->setVisible(shown);
}

// Offers the hardware once when no instrument has been connected for the whole delay. With a first
// pass at 10,000 ms the alert is due from 310,000 ms on. A connection ends the wait and takes down
// an alert that is still open.
void MainScene::checkInstrumentPresence(int64_t monotonicMs)
{
    if (AppState::getInstance()->deviceConnected) {
        hardwareSeen_ = true;
        dismissAlert(AlertKind::BuyHardware);
        return;
    }
    // Zero means the wait has not begun; the first pass without an instrument sets the start.
    if (startTime_ == 0)
        startTime_ = monotonicMs;
    if (!hardwareSeen_ && !shownAlert(AlertKind::BuyHardware) && monotonicMs >= startTime_ + buyHardwareDelayMs) {
        raiseAlert(AlertKind::BuyHardware);
        // The flag also records that the offer was made, so closing the alert doesn't bring it
        // back on the next pass.
        hardwareSeen_ = true;
    }
}

// Compares the wanted state with the shown one instead of reacting to events. A change during an
// animation is therefore not lost: the first pass after the animation sees the difference and acts
// on it.
void MainScene::updateConnectionPopover()
{
    if (connectionPopoverAnimating_)
        return;
    const bool connecting = AppState::getInstance()->connecting;
    if (connecting && !connectionPopoverShown_)
        showConnectionPopover(true);
    else if (!connecting && connectionPopoverShown_)
        hideConnectionPopover(true);
}

// Turns a pending site evaluation into a question to the user, once at least one network other
// than the target has a non-zero grade. Outside the spectrum display the request stays pending.
void MainScene::confirmSiteEvaluation()
{
    AppState& state = *AppState::getInstance();
    if (!state.siteEvaluationPending || state.commonSettings.displayMode != DisplayMode::spectrum)
        return;
    bool ready = false;
    // The list is read under its mutex, which is released before the alert is raised, so no alert
    // code runs while it is held.
    lockMutexPolling(state.accessPointMutex);
    for (const AccessPoint* ap : state.accessPoints)
        if (ap->bssid != state.siteEvaluationTarget.bssid && ap->grade != 0.0f) {
            ready = true;
            break;
        }
    state.accessPointMutex.unlock();
    // Not ready: the request waits for the analysis on the next frames.
    if (!ready)
        return;
    // Cleared before the alert is raised, so later frames don't ask again for the same request.
    state.siteEvaluationPending = false;
    if (!shownAlert(AlertKind::SiteEvaluationConfirm))
        raiseAlert(AlertKind::SiteEvaluationConfirm);
}

// Moves the settings to a band the instrument has when the selected one is not available. Band and
// region are replaced as a pair, because availability depends on both. The new band also changes
// the layout key, so the plot layers are rebuilt for it.
void MainScene::checkBand()
{
    AppState& state = *AppState::getInstance();
    SpectrumSettings& spectrum = state.spectrumSettings;
    if (state.commonSettings.displayMode != DisplayMode::spectrum ||
        bandAvailable(state.hardware, spectrum.band, spectrum.subGhzRegion)) {
        // A usable band, or leaving the spectrum display, rearms the single notice sent below for
        // an instrument without bands.
        noBandAvailable_ = false;
        return;
    }
    if (const std::optional<AvailableBand> choice = firstAvailableBand(state.hardware, spectrum.subGhzRegion)) {
        spectrum.band = choice->band;
        spectrum.subGhzRegion = choice->region;
        noBandAvailable_ = false;
    } else {
        // An instrument without any spectrum band is told once, not every
        // frame: each request stops, resends and restarts its stream.
        if (noBandAvailable_)
            return;
        noBandAvailable_ = true;
    }
    // Reached after a change of band and also on the first pass that finds no band at all.
    state.resetAmplitudeAxis();
    // Only the views that show the spectrum have networks to scan for.
    if (spectrum.viewMode == ViewMode::waterfall)
        requestSettingsChange(true, true, true);
    else
        requestSettingsChangeWithSsidScan(true, true, true);
}

void MainScene::applyGraticule()
{
    // Each bit from 0x02 to 0x10 switches one feature of the grid. With 0x0A, for example, the
    // major tics (0x02) and the major grid (0x08) are on and both minor ones are off.
    const int32_t bits = AppState::getInstance()->graticuleBits;
    // The crosshair bit is the settings menu's alone: the plots draw none.
    for (GridLayer* grid : {plot_.grid, plot_.lowerGrid}) {
        // The views with a single plot have no lower grid.
        if (!grid)
            continue;
        grid->setCrosshairs(false);
        grid->setMajorTics((bits & 0x02) != 0);
        grid->setMinorTics((bits & 0x04) != 0);
        grid->setMajorGrid((bits & 0x08) != 0);
        grid->setMinorGrid((bits & 0x10) != 0);
    }
}

// Fits the grid lines to the current level range and time window. The levels include the
// attenuation offset: a bottom of -100 with an offset of 10 is divided as -90.
void MainScene::updateGridDivisions()
{
    const AppState& state = *AppState::getInstance();
    if (state.commonSettings.displayMode != DisplayMode::spectrum)
        return;
    const double offset = state.attenuationOffset();
    const double low = static_cast<double>(state.amplitudeBottom) + offset;
    const double high = static_cast<double>(state.amplitudeTop) + offset;
    const int64_t window = state.displaySpanMs;
    for (GridLayer* grid : {plot_.grid, plot_.lowerGrid}) {
        if (!grid)
            continue;
        const double height = grid->getContentSize().height;
        // When no divisions come back, the grid keeps the rows it had.
        if (const auto rows = levelRowDivisions(height, low, high))
            grid->setRowDivisions(rows->start, rows->spacing);
        // The lower grid always lies under a waterfall; the main grid does so only in the
        // waterfall view. Other grids have their time divisions switched off.
        const bool timed = grid == plot_.lowerGrid || state.spectrumSettings.viewMode == ViewMode::waterfall;
        const auto time = timed ? timeDivisions(height, window) : std::nullopt;
        grid->setLeftAxisDivisionsEnabled(time.has_value());
        if (time)
            grid->setLeftAxisDivisions(time->start, time->spacing);
    }
}

// Collects all that the strip's placement depends on, compares it with what was last placed, and
// moves the labels only on a difference. A new input to the layout must go into ReadoutInputs, or
// its changes won't be noticed.
void MainScene::layoutReadouts(float alpha)
{
    const kite::Label* sample = readoutLabel(Readout::AmplitudeScale);
    if (!sample)
        return;
    const AppState& state = *AppState::getInstance();
    const kite::Director* director = kite::Director::getInstance();
    const MenuBar* bar = menuBar();
    ReadoutInputs in;
    in.spectrumView = state.commonSettings.displayMode == DisplayMode::spectrum;
    in.viewMode = state.spectrumSettings.viewMode;
    in.cursorsShown = state.cursors.cursorsOn != 0;
    in.horizontalCursors = state.cursors.horizontalSelected != 0;
    in.traceWaves = state.spectrumSettings.traceWave;
    in.originX = director->getVisibleOrigin().x;
    in.originY = director->getVisibleOrigin().y;
    in.visibleWidth = director->getVisibleSize().width;
    // Without a toolbar its sizes count as 0 and the strip is still laid out.
    in.handleWidth = bar ? bar->getHandleWidth() : 0.0f;
    in.stripHeight = bar ? bar->getContentSize().height : 0.0f;
    const uint8_t opacity = readoutOpacity(alpha);
    // The strip is placed from these alone: the same again places nothing.
    const ReadoutStripShown shown{in, opacity};
    if (readoutStripShown_ == shown)
        return;
    // Code that replaces or moves the labels elsewhere must also invalidate this record, or they
    // stay as they are until an input changes.
    readoutStripShown_ = shown;
    const ReadoutPlacements placements = layoutReadoutStrip(in, measuredWidths(*sample));
    for (size_t i = 0; i < readoutCount; ++i) {
        kite::Label* label = readoutLabels_[i];
        if (!label)
            continue;
        // Placements and labels share one index. A placement that is neither hidden nor placed
        // leaves its label untouched.
        const ReadoutPlacement& p = placements[i];
        if (p.kind == ReadoutPlacement::Kind::Hidden) {
            label->setOpacity(0);
        } else if (p.kind == ReadoutPlacement::Kind::Placed) {
            label->setOpacity(opacity);
            // With the anchor in the middle, the placement's x and y are the label's centre.
            label->setAnchorPoint({0.5f, 0.5f});
            label->setPosition({p.x, p.y});
        }
    }
}

void MainScene::clearSelectedNetworkIfAsked()
{
    AppState& state = *AppState::getInstance();
    // Reads and clears the request in one step, so one set by another thread just afterwards is
    // kept for the next pass.
    if (!state.clearSelectedNetwork.exchange(false))
        return;
    lockMutexPolling(state.accessPointMutex);
    state.chooseNetwork(SiteEvaluationTarget::none, {}, nullptr, 0);
    state.accessPointMutex.unlock();
}

// Copies the alert state into s, lets stepBatteryAlerts decide, then stores the new flags and
// carries out the actions. Low and missing battery share one alert member, so asking for
// BatteryLow covers both.
void MainScene::updateBatteryAlerts()
{
    AppState& state = *AppState::getInstance();
    BatteryAlertState s;
    s.batteryAlertShown = shownAlert(AlertKind::BatteryLow) != nullptr;
    s.batteryDetectedAlertShown = shownAlert(AlertKind::BatteryDetected) != nullptr;
    s.alertShownFlag = state.batteryLowAlertShown;
    // A non-zero level arms the offer to scan again once the battery is back.
    s.promptArmed = state.batteryAlertLevel != 0;
    const bool capable = bandScansAccessPoints(state.hardware, state.spectrumSettings.band);
    const BatteryAlertActions a =
        stepBatteryAlerts(s, state.batteryVoltage, capable, state.spectrumSettings.ssidScanOn != 0);
    // Stored before the alerts are touched, because alertViewButtonClicked writes
    // batteryAlertLevel too and its value must not be overwritten. Whatever non-zero level came
    // in, an armed prompt is stored as 1.
    state.batteryLowAlertShown = s.alertShownFlag;
    state.batteryAlertLevel = s.promptArmed ? 1 : 0;
    // Dismissals come before raises: raiseAlert returns an alert its member still holds instead of
    // showing a new one.
    if (a.dismissBatteryAlert)
        dismissAlert(AlertKind::BatteryLow);
    if (a.dismissBatteryDetectedAlert)
        dismissAlert(AlertKind::BatteryDetected);
    if (a.raiseBatteryAlert)
        raiseAlert(a.noBattery ? AlertKind::BatteryNone : AlertKind::BatteryLow);
    if (a.raiseBatteryDetectedAlert)
        raiseAlert(AlertKind::BatteryDetected);
}
