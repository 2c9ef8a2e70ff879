// The spectrum menu's value lists and its pickers: the band, the three
// wave slots and the two attenuations.

#include "ui/menus/SpectrumMenu.h"

#include "records/Format.h"
#include "records/RecordingClock.h"
#include "services/Localization.h"
#include "services/UsageCounters.h"
#include "state/AppState.h"
#include "ui/dialogs/MenuAppState.h"
#include "ui/dialogs/PickerViewMenu.h"
#include "ui/menus/AttenuationTitles.h"
#include "ui/menus/MenuScene.h"
#include "ui/menus/SpectrumBandList.h"
#include "ui/scene/main/MainScene.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// The position of a key is the wave number, which is also the picker row and the value cast to
// TraceWave when the picker closes, so reordering the keys mislabels stored settings.
constexpr std::array<const char*, SpectrumMenu::waveCount> waveKeys{
    "SPECTRUM_WAVE_NONE",     "SPECTRUM_WAVE_RAW",      "SPECTRUM_WAVE_DECAY",    "SPECTRUM_WAVE_AVERAGE",
    "SPECTRUM_WAVE_MAX_HOLD", "SPECTRUM_WAVE_MIN_HOLD", "SPECTRUM_WAVE_HEAT_MAP",
};
// Marks the "none" row, which has no trace and so no stored colour.
const kite::Color3B noWaveGrey(166, 166, 166);

// The external attenuation picker's columns: sign, whole dB, hundredths, unit.

std::vector<BandChoice> currentBandChoices() { return bandChoices(appState().hardware); }

// Rows of the instrument's internal attenuator table.
int attenuationRowCount()
{
    // The count is capped at the table's size, so a larger reported count cannot yield rows past
    // its end.
    const HardwareInfo& h = appState().hardware;
    return static_cast<int>(std::min<size_t>(h.attenuationStepCount, h.attenuationSteps.size()));
}

// True for kinds 2 to 4. Callers test this before using kind - FirstWavePicker as an index, which
// then lies between 0 and 2.
bool isWavePicker(int kind)
{
    return kind >= SpectrumMenu::FirstWavePicker && kind < SpectrumMenu::FirstWavePicker + SpectrumMenu::waveSlotCount;
}

// Packs the colour as 0xRRGGBB; the grey above becomes 0xA6A6A6.
int rgb(const kite::Color3B& c) { return (c.r << 16) | (c.g << 8) | c.b; }

} // namespace

// The list is derived again on each call, so the count follows the hardware record of the moment.
int SpectrumMenu::bandRowCount() { return static_cast<int>(currentBandChoices().size()); }

std::string SpectrumMenu::bandTitleForRow(int row)
{
    const std::vector<BandChoice> choices = currentBandChoices();
    // A row outside the list gives an empty title instead of an invalid index.
    return row >= 0 && row < static_cast<int>(choices.size()) ? localize(choices[static_cast<size_t>(row)].titleKey)
                                                              : std::string();
}

int SpectrumMenu::rowForCurrentBand()
{
    const SpectrumSettings& s = appState().spectrumSettings;
    // The region is passed with the band because a choice may carry a region of its own.
    return bandChoiceRow(currentBandChoices(), s.band, s.subGhzRegion);
}

void SpectrumMenu::selectBandRow(int row)
{
    const std::vector<BandChoice> choices = currentBandChoices();
    if (row < 0 || row >= static_cast<int>(choices.size()))
        return;
    const BandChoice& choice = choices[static_cast<size_t>(row)];
    SpectrumSettings& s = appState().spectrumSettings;
    s.band = choice.band;
    // A choice without a region leaves the stored one as it was.
    if (choice.region)
        s.subGhzRegion = *choice.region;
}

std::string SpectrumMenu::waveTitle(int wave)
{
    return wave >= 0 && wave < waveCount ? localize(waveKeys[static_cast<size_t>(wave)]) : "UNKNOWN";
}

kite::Color3B SpectrumMenu::waveColor(int wave)
{
    // Wave 0 is handled first because the colours start at wave 1: raw takes colors[0], and a
    // number past the last colour falls through to white.
    if (wave == 0)
        return noWaveGrey;
    const auto& colors = appState().spectrumSettings.traceColors;
    if (wave < 1 || wave > static_cast<int>(colors.size()))
        return kite::Color3B::WHITE;
    const auto& c = colors[static_cast<size_t>(wave - 1)];
    return kite::Color3B(c[0], c[1], c[2]);
}

void SpectrumMenu::openPicker(int kind)
{
    // The kind is stored before the push because the data source answers below depend on it, and
    // the picker may ask for them as soon as it exists.
    pickerKind_ = kind;
    PickerViewMenu* picker = PickerViewMenu::push(this, this);
    if (!picker)
        return;
    const AppState& state = appState();
    std::vector<int> rows;
    if (kind == BandPicker) {
        rows = {rowForCurrentBand()};
    } else if (isWavePicker(kind)) {
        const int wave =
            static_cast<int>(state.spectrumSettings.traceWave[static_cast<size_t>(kind - FirstWavePicker)]);
        // A stored wave past the list opens the picker on "none"; the setting itself stays until
        // the picker closes.
        rows = {wave < waveCount ? wave : 0};
    } else if (kind == InternalAttenuationPicker) {
        const int step = state.commonSettings.internalAttenuationIndex;
        // The stored step may lie outside the present table: step 5 with four rows opens on row 0.
        rows = {step < attenuationRowCount() ? step : 0};
    } else if (kind == ExternalAttenuationPicker) {
        // This picker has several wheels, so the value is split into one row for each column.
        rows = externalAttenuationRows(state.commonSettings.externalAttenuation);
    }
    picker->setSelectedRows(rows);
    setNeedsContentUpdate();
    usage::increment(appState(), usage::buttonPresses);
}

int SpectrumMenu::numberOfComponents()
{
    if (pickerKind_ == ExternalAttenuationPicker)
        return externalAttenuationColumns;
    // The other kinds use a single wheel, and NoPicker has none.
    return pickerKind_ == BandPicker || isWavePicker(pickerKind_) || pickerKind_ == InternalAttenuationPicker ? 1 : 0;
}

int SpectrumMenu::numberOfRowsInComponent(int column)
{
    switch (pickerKind_) {
    case BandPicker:
        return bandRowCount();
    case InternalAttenuationPicker:
        return attenuationRowCount();
    case ExternalAttenuationPicker:
        return externalAttenuationRowCount(column);
    default:
        // The wave kinds form a range, so they are tested here and not listed as cases; all three
        // slots offer the same waves.
        return isWavePicker(pickerKind_) ? waveCount : 0;
    }
}

std::string SpectrumMenu::titleForRow(int column, int row)
{
    switch (pickerKind_) {
    case BandPicker:
        return bandTitleForRow(row);
    case InternalAttenuationPicker:
        return attenuationTitle(appState().hardware, row);
    case ExternalAttenuationPicker:
        return externalAttenuationRowTitle(column, row);
    default:
        return isWavePicker(pickerKind_) ? waveTitle(row) : std::string();
    }
}

int SpectrumMenu::colorForRow(int, int row)
{
    // The column is ignored, since a wave picker has one; its rows show the colours their traces
    // are drawn in, the other pickers plain white.
    return isWavePicker(pickerKind_) ? rgb(waveColor(row)) : rgb(kite::Color3B::WHITE);
}

void SpectrumMenu::pickerChoseBand(int row)
{
    AppState& state = appState();
    SpectrumSettings& s = state.spectrumSettings;
    // The old band and region are copied before selectBandRow overwrites them, for the comparison
    // below.
    const SpectrumBand band = s.band;
    const SubGhzRegion region = s.subGhzRegion;
    selectBandRow(row);
    MainScene* scene = menuMainScene();
    // A new band starts a fresh history window, unless a capture is shown.
    if (!state.captureReplayMode && (s.band != band || s.subGhzRegion != region)) {
        // The timeline is reset before the reload is requested, and it is reset even when there is
        // no main scene.
        state.resetTimeline(recordingTimeMillis());
        if (scene)
            scene->requestHistoryReload();
    }
    // This request is made even when the same band was chosen again.
    if (scene)
        scene->requestSettingsChange(true, true, true);
}

void SpectrumMenu::pickerViewMenuDidClose(PickerViewMenu* picker)
{
    if (!picker)
        return;
    const std::vector<int> rows = picker->getSelectedRows();
    setNeedsContentUpdate();
    // Without a selection the settings stay as they are; only the redraw has been requested.
    if (rows.empty())
        return;
    AppState& state = appState();
    const int row = rows.front();
    if (pickerKind_ == BandPicker) {
        pickerChoseBand(row);
    } else if (isWavePicker(pickerKind_)) {
        // The row is the wave number itself. One outside the list is stored as none, so the cast
        // yields a listed wave.
        state.spectrumSettings.traceWave[static_cast<size_t>(pickerKind_ - FirstWavePicker)] =
            row >= 0 && row < waveCount ? static_cast<TraceWave>(row) : TraceWave::none;
    } else if (pickerKind_ == InternalAttenuationPicker) {
        // The range check comes before the narrowing to uint8_t; a row outside the table stores
        // step 0, the same fallback openPicker uses.
        state.commonSettings.internalAttenuationIndex =
            static_cast<uint8_t>(row >= 0 && row < attenuationRowCount() ? row : 0);
        if (MainScene* scene = menuMainScene())
            scene->requestSettingsChange(true, false, false);
    } else if (pickerKind_ == ExternalAttenuationPicker) {
        // The whole selection is needed here, not just the first wheel, to put the value together
        // again.
        state.commonSettings.externalAttenuation = externalAttenuationFromRows(rows);
    }
}
