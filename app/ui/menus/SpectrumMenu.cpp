/*
 * Builds the spectrum menu's rows, keeps them in step with the shared AppState and carries out
 * what the user chooses in them. The rows are built once in init from the hardware and connection
 * known at that moment, so a row that does not apply then is not built and later code tests for
 * it. updateContent carries state to the widgets: titles, slider positions, and which buttons are
 * selected or disabled. The button handlers go the other way: they change AppState or the main
 * scene, and ask for a refresh where a widget depends on the change. The main scene can be absent,
 * so each handler that uses it tests it first.
 */
#include "ui/menus/SpectrumMenu.h"

#include "base/Director.h"
#include "history/HistoryDatabase.h"
#include "platform/FontDefinition.h"
#include "services/Localization.h"
#include "services/UsageCounters.h"
#include "state/AppState.h"
#include "state/StateLocks.h"
#include "ui/Button.h"
#include "ui/Layout.h"
#include "ui/Text.h"
#include "ui/dialogs/AlertViewLayer.h"
#include "ui/dialogs/MenuAppState.h"
#include "ui/menus/AttenuationTitles.h"
#include "ui/menus/MenuScene.h"
#include "ui/scene/main/MainScene.h"

#include <algorithm>
#include <limits>

namespace {

// The two demo models of the sub-GHz bands, whose band the signal sets.
constexpr uint8_t demoModel900MHz = 3;
constexpr uint8_t demoModel433MHz = 4;

// The instrument sends access-point lists (of the sub-GHz, 2.4 or 5 GHz band).
bool lowBandAccessPointsReported(const HardwareInfo& h) { return h.supportsSsid || h.ssid2p4GHz || h.ssid5GHz; }

// Whether the instrument takes scan requests between its sweeps.
bool scansOnRequest(const HardwareInfo& h) { return h.ssidWithoutScanPhases == 0; }

// True if at least one wave slot shows the given wave. updateContent uses it to disable the
// sliders of a trace that is in no slot.
bool slotShows(const SpectrumSettings& s, TraceWave wave)
{
    return std::find(s.traceWave.begin(), s.traceWave.end(), wave) != s.traceWave.end();
}

// Returns a reference into the settings, so the same mapping serves to read a slider's value in
// updateContent and to store it in onSliderEvent. AverageTime leaves the switch and shares the
// final return, which gives every path a result.
float& sliderSetting(SpectrumSettings& s, SpectrumSlider which)
{
    switch (which) {
    case SpectrumSlider::ScanInterval:
        return s.ssidRefreshSeconds;
    case SpectrumSlider::HoldTime:
        return s.holdTimeSeconds;
    case SpectrumSlider::DecayAmount:
        return s.decayAmount;
    case SpectrumSlider::AverageTime:
        break;
    }
    return s.averageTimeSeconds;
}

} // namespace

SpectrumMenu* SpectrumMenu::create() { return createNode<SpectrumMenu>(); }

SpectrumMenu::~SpectrumMenu() = default;

kite::ui::Text* SpectrumMenu::addTitle(kite::ui::Layout* row, const std::string& text)
{
    return rows_.addLabel(row, text, kite::TextHAlignment::LEFT);
}

// The row, title, slider and value label are stored under one index, that of the SpectrumSlider.
// applyItemSpacing goes from a row to its widgets this way, and onSliderEvent from a slider to its
// setting. The placeholder stands only until updateContent writes the real value.
void SpectrumMenu::addSliderRow(SpectrumSlider which, const std::string& title, const char* placeholder)
{
    const size_t i = index(which);
    sliderRows_[i] = rows_.addRow();
    sliderTitles_[i] = addTitle(sliderRows_[i], title);
    sliders_[i] = rows_.addSlider(
        sliderRows_[i], [this](kite::Ref* sender, kite::ui::Slider::EventType type) { onSliderEvent(sender, type); });
    sliderValues_[i] = rows_.addLabel(sliderRows_[i], placeholder, kite::TextHAlignment::RIGHT);
}

bool SpectrumMenu::init()
{
    if (!MenuLayer::init())
        return false;
    const AppState& state = appState();
    const HardwareInfo& h = state.hardware;
    const bool reported = lowBandAccessPointsReported(h);

    bandRow_ = rows_.addRow();
    bandTitle_ = addTitle(bandRow_, localize("SPECTRUM_MENU_BAND_TITLE"));
    bandButton_ = rows_.addButton(bandRow_, localize("SPECTRUM_MENU_BAND_2_4GHZ"), [this] { openPicker(BandPicker); });

    modeRow_ = rows_.addRow();
    modeTitle_ = addTitle(modeRow_, localize("SPECTRUM_MENU_MODE_TITLE"));
    // Indexed by the numeric value of ViewMode, so the order of these keys must follow the enum's
    // values: a mode added or moved there needs the same change here.
    const char* modeKeys[] = {"SPECTRUM_MENU_MODE_REAL_BUTTON", "SPECTRUM_MENU_MODE_WATERFALL_BUTTON",
                              "SPECTRUM_MENU_MODE_BOTH_BUTTON"};
    for (ViewMode mode : {ViewMode::traces, ViewMode::waterfall, ViewMode::both})
        modeButtons_[static_cast<size_t>(mode)] = rows_.addButton(
            modeRow_, localize(modeKeys[static_cast<size_t>(mode)]), [this, mode] { chooseViewMode(mode); });

    // Without access-point lists neither the scan row nor the utilization row is built, and
    // updateContent skips them by testing their pointers.
    if (reported) {
        scanRow_ = rows_.addRow();
        scanTitle_ = addTitle(scanRow_, localize("SPECTRUM_MENU_SSID_TITLE"));
        scanOff_ = rows_.addButton(scanRow_, localize("BUTTON_OFF"), [this] { setAccessPointScan(false); });
        scanOn_ = rows_.addButton(scanRow_, localize("BUTTON_ON"), [this] { setAccessPointScan(true); });
        ssidTable_ =
            rows_.addButton(scanRow_, localize("SPECTRUM_MENU_SSID_TABLE_BUTTON"), [this] { toggleSSIDTable(); });
        // The interval only matters to an instrument that scans on request. For the others this
        // slider's entry has no widgets, which is why updateContent and updateSliderLabel test for
        // null.
        if (scansOnRequest(h))
            addSliderRow(SpectrumSlider::ScanInterval, localize("SPECTRUM_MENU_REFRESH_TITLE") + "  ", "60.0ms");
        utilizationRow_ = rows_.addRow();
        utilization_ = rows_.addButton(utilizationRow_, localize("SPECTRUM_MENU_UTILIZATION_BUTTON"),
                                       [this] { toggleUtilizationTable(); });
    }

    for (int slot = 0; slot < waveSlotCount; ++slot) {
        const size_t i = static_cast<size_t>(slot);
        waveRows_[i] = rows_.addRow();
        // The picker kind is FirstWavePicker plus the slot, so the kinds from FirstWavePicker on
        // must stay consecutive, one per slot: slot 2 opens kind FirstWavePicker + 2. The slot is
        // captured by value because the callback runs after the loop has ended.
        waveButtons_[i] = rows_.addButton(waveRows_[i], localize("SPECTRUM_WAVE_NONE"),
                                          [this, slot] { openPicker(FirstWavePicker + slot); });
    }
    clearRow_ = rows_.addRow();
    clear_ = rows_.addButton(clearRow_, localize("SPECTRUM_MENU_CLEAR_BUTTON"), [this] { clearTraces(); });

    addSliderRow(SpectrumSlider::HoldTime, localize("SPECTRUM_MENU_HOLD_TIME_TITLE") + " ", "60.0ms");
    addSliderRow(SpectrumSlider::DecayAmount, localize("SPECTRUM_MENU_DECAY_AMOUNT_TITLE") + " ", "2.00dBm");
    addSliderRow(SpectrumSlider::AverageTime, localize("SPECTRUM_MENU_AVERAGE_AMOUNT_TITLE") + " ", "1.00ms");

    scaleRow_ = rows_.addRow();
    scaleTitle_ = addTitle(scaleRow_, localize("SPECTRUM_MENU_SCALE_WAVE_TITLE"));
    scaleOff_ = rows_.addButton(scaleRow_, localize("BUTTON_OFF"), [this] { setAmplitudeAutoScale(false); });
    scaleOn_ = rows_.addButton(scaleRow_, localize("BUTTON_ON"), [this] { setAmplitudeAutoScale(true); });

    // The attenuation rows depend on the connection at the time the menu is built. If the device
    // goes away while the menu is open they stay, and updateContent disables their buttons.
    if (state.deviceConnected && h.supportsAttenuator) {
        internalRow_ = rows_.addRow();
        internalTitle_ = addTitle(internalRow_, localize("POWER_INTERNAL_ATTEN_TITLE"));
        internalAttenuation_ =
            rows_.addButton(internalRow_, "0 dBm", [this] { openPicker(InternalAttenuationPicker); });
    }
    if (state.deviceConnected) {
        externalRow_ = rows_.addRow();
        externalTitle_ = addTitle(externalRow_, localize("POWER_EXTERNAL_ATTEN_TITLE"));
        externalAttenuation_ =
            rows_.addButton(externalRow_, "0 dBm", [this] { openPicker(ExternalAttenuationPicker); });
    }
    return rows_.complete();
}

// A share of the visible width for display classes 0 to 2, and a fixed width for the rest. With
// 1000 visible, class 0 gives 850, class 1 gives 600 and class 2 gives 450; any other class gives
// 384 whatever the screen.
float SpectrumMenu::getMenuWidth() const
{
    const float visible = kite::Director::getInstance()->getVisibleSize().width;
    switch (appState().displayClass) {
    case 0:
        return 0.85f * visible;
    case 1:
        return 0.6f * visible;
    case 2:
        return 0.45f * visible;
    default:
        return 384.0f;
    }
}

void SpectrumMenu::applyItemSpacing(kite::ui::Layout* row)
{
    MenuLayer::applyItemSpacing(row);
    // This test must come before the comparisons below: rows that were not built are null too, so
    // a null row would match one of them and its missing title would be dereferenced.
    if (!row)
        return;
    const kite::ui::Margin& margin = getMargin();
    // The width left for widgets between the margins. Each branch below shares it out so that the
    // widgets and the gaps between them add up to exactly w.
    const float w = getContentSize().width - margin.left - margin.right;
    const float s = getItemSpacing();
    auto titleWidth = [](kite::ui::Text* title) { return title->getContentSize().width; };

    if (row == bandRow_) {
        setWidgetWidth(bandButton_, w - (titleWidth(bandTitle_) + s));
    } else if (row == internalRow_) {
        setWidgetWidth(internalAttenuation_, w - (titleWidth(internalTitle_) + s));
    } else if (row == externalRow_) {
        setWidgetWidth(externalAttenuation_, w - (titleWidth(externalTitle_) + s));
    } else if (row == modeRow_) {
        // Four widgets in a row have three gaps. With w 400, spacing 10 and a title of 70, the
        // buttons share 400 - (30 + 70) = 300 and get 100 each.
        for (kite::ui::Button* button : modeButtons_)
            setWidgetWidth(button, (w - (3 * s + titleWidth(modeTitle_))) / 3);
    } else if (row == scanRow_) {
        for (kite::ui::Button* button : {scanOff_, scanOn_, ssidTable_})
            setWidgetWidth(button, (w - (3 * s + titleWidth(scanTitle_))) / 3);
    } else if (row == scaleRow_) {
        for (kite::ui::Button* button : {scaleOff_, scaleOn_})
            setWidgetWidth(button, (w - (2 * s + titleWidth(scaleTitle_))) / 2);
    } else if (row == utilizationRow_ || row == clearRow_) {
        setWidgetWidth(row == clearRow_ ? clear_ : utilization_, w);
    } else if (const auto wave = std::find(waveRows_.begin(), waveRows_.end(), row); wave != waveRows_.end()) {
        // The row's position in waveRows_ is also the slot of its button.
        setWidgetWidth(waveButtons_[static_cast<size_t>(wave - waveRows_.begin())], w);
    } else if (const auto at = std::find(sliderRows_.begin(), sliderRows_.end(), row); at != sliderRows_.end()) {
        const size_t i = static_cast<size_t>(at - sliderRows_.begin());
        // The three trace sliders line up under one title width; the scan
        // interval's title keeps its own.
        const bool interval = i == index(SpectrumSlider::ScanInterval);
        const auto traceTitle = [this](SpectrumSlider slider) {
            return sliderTitles_[index(slider)]->getString() + "  ";
        };
        // The trace titles are measured from their text and not from their widgets, since an
        // earlier pass may already have set the widgets to the common width. All three rows
        // compute the same maximum, so their sliders start at the same place.
        const float title =
            interval ? titleWidth(sliderTitles_[i])
                     : widestLabelWidth({traceTitle(SpectrumSlider::HoldTime), traceTitle(SpectrumSlider::DecayAmount),
                                         traceTitle(SpectrumSlider::AverageTime)},
                                        getFontSize());
        // The value column is sized from a sample text, not from the value shown, so the slider
        // keeps its length while its value changes. A value text longer than the sample needs a
        // longer sample here.
        const float value =
            menuLabelWidth(interval ? localize("SPECTRUM_MENU_REFRESH_ALWAYS") + " " : "10.00dBm  ", getFontSize());
        // The labels have to stop sizing themselves to their text before a width is set, or the
        // column widths below would not hold.
        for (kite::ui::Text* label : {sliderTitles_[i], sliderValues_[i]})
            label->ignoreContentAdaptWithSize(false);
        setWidgetWidth(sliderTitles_[i], title);
        setWidgetWidth(sliderValues_[i], value);
        // Three widgets have two gaps: with w 400, spacing 10, title 120 and value 80, the slider
        // gets 400 - (20 + 200) = 180.
        setWidgetWidth(sliders_[i], w - (2 * s + title + value));
    }
}

// Formats the stored setting, not the slider's position, so the label shows what is in force. It
// does nothing for a slider whose row was not built.
void SpectrumMenu::updateSliderLabel(SpectrumSlider which)
{
    if (kite::ui::Text* label = sliderValues_[index(which)])
        label->setString(sliderValueText(which, sliderSetting(appState().spectrumSettings, which)));
}

void SpectrumMenu::updateContent()
{
    AppState& state = appState();
    const SpectrumSettings& s = state.spectrumSettings;
    const HardwareInfo& h = state.hardware;
    const MainScene* scene = menuMainScene();
    const bool waterfall = s.viewMode == ViewMode::waterfall;

    bandButton_->setTitleText(bandTitleForRow(rowForCurrentBand()));
    const uint8_t model = state.demoSettings.demoModel;
    // The band is fixed only in a demo of model 3 or 4. With a device connected the demo model is
    // ignored and the button stays usable.
    if (state.deviceConnected || (model != demoModel900MHz && model != demoModel433MHz))
        setButtonSelected(bandButton_, false);
    else
        disableButton(bandButton_);

    // A stored mode outside the three buttons leaves their selection as it was.
    if (static_cast<size_t>(s.viewMode) < modeButtons_.size())
        for (size_t mode = 0; mode < modeButtons_.size(); ++mode)
            setButtonSelected(modeButtons_[mode], mode == static_cast<size_t>(s.viewMode));

    // The waterfall view has no access-point choice: both scan buttons and the table button are
    // disabled there, while the stored scan setting is kept and shows again in the other views.
    // The table button also needs the scan to be on.
    if (scanRow_) {
        if (waterfall) {
            disableButton(scanOff_);
            disableButton(scanOn_);
        } else {
            setButtonSelected(scanOff_, !s.ssidScanOn);
            setButtonSelected(scanOn_, s.ssidScanOn);
        }
        if (!s.ssidScanOn || waterfall)
            disableButton(ssidTable_);
        else
            setButtonSelected(ssidTable_, scene && scene->isSSIDTableVisible());
    }
    if (kite::ui::Slider* interval = slider(SpectrumSlider::ScanInterval)) {
        // Moving the slider here can raise the same event as a drag; onSliderEvent ignores it
        // during a refresh, so rounding to a whole percent does not overwrite the stored value.
        interval->setPercent(sliderPercent(SpectrumSlider::ScanInterval, s.ssidRefreshSeconds));
        updateSliderLabel(SpectrumSlider::ScanInterval);
        setWidgetDisabled(interval, !(s.ssidScanOn && scansOnRequest(h)));
    }
    // Unlike the access-point table, the utilization table stays available in the waterfall view;
    // only a scan that is off disables its button.
    if (utilization_) {
        if (!s.ssidScanOn)
            disableButton(utilization_);
        else
            setButtonSelected(utilization_, scene && scene->isUtilizationTableVisible());
    }

    for (size_t slot = 0; slot < waveButtons_.size(); ++slot) {
        waveButtons_[slot]->setTitleText(waveTitle(static_cast<int>(s.traceWave[slot])));
        waveButtons_[slot]->setTitleColor(waveColor(static_cast<int>(s.traceWave[slot])));
    }

    for (SpectrumSlider which : {SpectrumSlider::HoldTime, SpectrumSlider::DecayAmount, SpectrumSlider::AverageTime}) {
        kite::ui::Slider* trace = slider(which);
        // The setting is read through state because s is const and sliderSetting needs settings it
        // can hand out for writing.
        trace->setPercent(sliderPercent(which, sliderSetting(state.spectrumSettings, which)));
        updateSliderLabel(which);
        // Hold time and decay amount act on the decay trace, average time on the average trace.
        // With decay in a slot and average in none, the first two sliders are usable and the third
        // is disabled.
        setWidgetDisabled(trace,
                          !slotShows(s, which == SpectrumSlider::AverageTime ? TraceWave::average : TraceWave::decay));
    }

    if (waterfall) {
        disableButton(scaleOff_);
        disableButton(scaleOn_);
    } else {
        setButtonSelected(scaleOff_, !s.amplitudeZoom);
        setButtonSelected(scaleOn_, s.amplitudeZoom);
    }

    // The connection is tested again here, because it may have changed since init built the row.
    if (internalAttenuation_) {
        internalAttenuation_->setTitleText(attenuationTitle(h, state.commonSettings.internalAttenuationIndex));
        if (state.deviceConnected && h.supportsAttenuator)
            setButtonSelected(internalAttenuation_, false);
        else
            disableButton(internalAttenuation_);
    }
    if (externalAttenuation_) {
        externalAttenuation_->setTitleText(externalAttenuationTitle(state.commonSettings.externalAttenuation));
        if (state.deviceConnected)
            setButtonSelected(externalAttenuation_, false);
        else
            disableButton(externalAttenuation_);
    }
}

void SpectrumMenu::onSliderEvent(kite::Ref* sender, kite::ui::Slider::EventType type)
{
    // A refresh sets the sliders to the stored values: it stores nothing.
    if (type != kite::ui::Slider::EventType::ON_PERCENTAGE_CHANGED || isRefreshingContent())
        return;
    // The sender's position in sliders_ is the SpectrumSlider it edits. The null test on the
    // sender is needed because entries of sliders that were not built are null, and a null sender
    // would be found among them.
    const auto found = std::find(sliders_.begin(), sliders_.end(), sender);
    if (!sender || found == sliders_.end())
        return;
    const auto which = static_cast<SpectrumSlider>(found - sliders_.begin());
    // The new value goes straight into the settings and only the label is rewritten. No content
    // refresh is asked for and no request is made to the scene from here.
    sliderSetting(appState().spectrumSettings, which) = sliderValue(which, (*found)->getPercent());
    updateSliderLabel(which);
}

void SpectrumMenu::showAlert(const char* titleKey, const char* messageKey, bool withWebsite)
{
    std::vector<std::string> buttons{localize("ALERTVIEW_OK")};
    if (withWebsite)
        buttons.push_back(localize("ALERTVIEW_WEBSITE"));
    // Its buttons only close it, so it needs no delegate that could
    // outlive this menu.
    if (AlertViewLayer* alert = AlertViewLayer::create(localize(titleKey), localize(messageKey), "", buttons)) {
        // Escape acts as button 0, the OK button, which is first in the list whether or not the
        // website button follows it.
        alert->setEscapeIndex(0);
        alert->show();
    }
}

// The mode is stored before anything is asked of the scene. Choosing a mode here also makes the
// spectrum the display mode.
void SpectrumMenu::chooseViewMode(ViewMode mode)
{
    AppState& state = appState();
    state.commonSettings.displayMode = DisplayMode::spectrum;
    state.spectrumSettings.viewMode = mode;
    setNeedsContentUpdate();
    MainScene* scene = menuMainScene();
    if (mode == ViewMode::waterfall) {
        // updateContent disables the table button in the waterfall view, so a table left open
        // could not be closed from this menu. It is hidden here, and the alert appears only if
        // there was a table to hide.
        if (scene && scene->isSSIDTableVisible()) {
            scene->hideSSIDTable();
            showAlert("SPECTRUM_MENU_SSID_WATERFALL_ALERT_TITLE", "SPECTRUM_MENU_SSID_WATERFALL_ALERT_MSG", false);
        }
    } else if (scene && scansOnRequest(state.hardware)) {
        scene->requestSettingsChangeWithSsidScan(false, false, false);
    }
    countPress();
}

void SpectrumMenu::setAccessPointScan(bool on)
{
    AppState& state = appState();
    SpectrumSettings& s = state.spectrumSettings;
    // The two flags are kept as opposites and must be written together.
    s.ssidScanOn = on ? 1 : 0;
    s.ssidScanOff = on ? 0 : 1;
    setNeedsContentUpdate();
    // The collected access points are dropped on switching either way, except in the utilization
    // edit mode, which keeps them. The lock covers just this block and is released before the
    // scene is asked for anything.
    if (!state.utilizationEditMode) {
        StateLocks locks(state, StateLocks::accessPoint);
        state.clearAccessPoints();
    }
    if (on) {
        // The battery alerts may come again.
        state.batteryLowAlertShown = false;
        state.batteryAlertLevel = 0;
    }
    MainScene* scene = menuMainScene();
    const bool reported = lowBandAccessPointsReported(state.hardware);
    // Three outcomes: switching on with lists reported asks the instrument for them; an instrument
    // without lists gets a plain settings request and the user an alert; switching off with lists
    // reported sends nothing from here.
    if (scene && on && reported) {
        // Not-a-number marks the voltage as unknown until a new reading comes. It is set before
        // the request so that it cannot overwrite the answer.
        state.batteryVoltage = std::numeric_limits<float>::quiet_NaN();
        scene->requestBatteryVoltage();
        if (s.viewMode == ViewMode::waterfall)
            scene->requestSettingsChange(true, false, false);
        else
            scene->requestSettingsChangeWithSsidScan(true, false, false);
    } else if (!reported) {
        if (scene)
            scene->requestSettingsChange(true, false, false);
        showAlert("SPECTRUM_MENU_SSID_UNAVAILABLE_ALERT_TITLE", "SPECTRUM_MENU_SSID_UNAVAILABLE_ALERT_MSG", true);
    }
    countPress();
}

// Whether the table is shown is known to the scene, not to the settings, so the scene is asked and
// then told the opposite. Without a scene only the press is counted.
void SpectrumMenu::toggleSSIDTable()
{
    MainScene* scene = menuMainScene();
    if (scene) {
        const AppState& state = appState();
        setNeedsContentUpdate();
        if (scene->isSSIDTableVisible()) {
            scene->hideSSIDTable();
        } else {
            scene->showSSIDTable();
            // The table stays open behind the alert. The early return skips the scan request, and
            // therefore has to count the press itself.
            if (!lowBandAccessPointsReported(state.hardware)) {
                showAlert("SPECTRUM_MENU_SSID_UNAVAILABLE_ALERT_TITLE", "SPECTRUM_MENU_SSID_UNAVAILABLE_ALERT_MSG",
                          true);
                countPress();
                return;
            }
        }
        // Reached after hiding as well as after showing the table. The waterfall view uses the
        // request without the scan, as setAccessPointScan does.
        if (scansOnRequest(state.hardware)) {
            if (state.spectrumSettings.viewMode == ViewMode::waterfall)
                scene->requestSettingsChange(true, false, false);
            else
                scene->requestSettingsChangeWithSsidScan(true, false, false);
        }
    }
    countPress();
}

// Switches the table in the scene only; no settings request follows. If the instrument reports no
// access points, the table is still shown, with an alert over it.
void SpectrumMenu::toggleUtilizationTable()
{
    if (MainScene* scene = menuMainScene()) {
        setNeedsContentUpdate();
        if (scene->isUtilizationTableVisible()) {
            scene->hideUtilizationTable();
        } else {
            scene->showUtilizationTable();
            if (!lowBandAccessPointsReported(appState().hardware))
                showAlert("SPECTRUM_MENU_SSID_UTILIZATION_ALERT_TITLE", "SPECTRUM_MENU_SSID_UTILIZATION_ALERT_MSG",
                          true);
        }
    }
    countPress();
}

void SpectrumMenu::clearTraces()
{
    AppState& state = appState();
    {
        // Both locks are held because the reset is not to run while traces or access points are in
        // use elsewhere. They are released before the history is written, so the database work
        // does not hold them up.
        StateLocks locks(state, StateLocks::trace | StateLocks::accessPoint);
        state.resetTraceBuffers(false);
    }
    usage::increment(state, usage::traceClears);
    // The clear is recorded only while the live history is open; the buffers are reset either way.
    if (state.liveHistory->isOpen())
        state.liveHistory->insertClearEvent();
    countPress();
}

void SpectrumMenu::setAmplitudeAutoScale(bool on)
{
    AppState& state = appState();
    state.spectrumSettings.amplitudeZoom = on ? 1 : 0;
    {
        // The new setting is stored first, so the axis update that follows works with it. The axis
        // is changed under all the state locks, and these are released before the menu refresh is
        // requested.
        StateLocks locks(state, StateLocks::all);
        state.updateAmplitudeAxis();
    }
    setNeedsContentUpdate();
    countPress();
}
