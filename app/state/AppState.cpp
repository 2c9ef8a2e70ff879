/*
 * Holds the program's shared state and the operations that change several parts of it together:
 * resetting settings and traces, moving between live view and capture replay, and working out the
 * amplitude axis. In a replay, the first applyCaptureSettings saves the person's settings and
 * leaveCaptureReplay puts them back, both under replayedSettingsMutex. The timeline has a mutex of
 * its own. The amplitude functions build on each other: the selected band gives the range, the
 * traces, heat map and networks give the peak, and updateAmplitudeAxis turns both into bottom and
 * top.
 */
#include "state/AppState.h"

#include "history/HistoryDatabase.h"
#include "radio/AccessPoint.h"
#include "state/AccessPointBand.h"
#include "state/StateLocks.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr float noPowerMeasurement = std::numeric_limits<float>::quiet_NaN();

// The list entry at the index clamped into the list; 0 for an empty list.
float clampedEntry(const std::vector<float>& list, int32_t index)
{
    if (list.empty())
        return 0.0f;
    const int32_t last = static_cast<int32_t>(list.size()) - 1;
    // In a list of three, index -1 reads entry 0 and index 9 reads entry 2.
    return list[static_cast<size_t>(std::clamp(index, 0, last))];
}

// Returns true only when the index moved: with three entries, 1 becomes 2, and 2 stays where it
// is. An index of -1 steps to 0; anything lower is refused.
bool stepUp(const std::vector<float>& list, int32_t& index)
{
    if (list.empty() || index + 1 < 0 || index + 1 >= static_cast<int32_t>(list.size()))
        return false;
    ++index;
    return true;
}

bool stepDown(const std::vector<float>& list, int32_t& index)
{
    if (list.empty() || index <= 0)
        return false;
    --index;
    return true;
}

} // namespace

// The instance is built once, on first use, even if several threads ask together. It is not
// deleted here, so it outlives the destruction of static objects at exit.
AppState* AppState::getInstance()
{
    static AppState* instance = new AppState();
    return instance;
}

// bands is indexed by slotIndex, so these four entries must stand in that order.
AppState::AppState() : bands{SpectrumBandData(256), SpectrumBandData(256), SpectrumBandData(512), SpectrumBandData(768)}
{
    powerMeasurements.fill(noPowerMeasurement);
    // The handles write rows from this state's records, not the singleton's.
    const HistorySources sources{&hardware, &commonSettings, &spectrumSettings, &powerSettings};
    liveHistory = std::make_unique<HistoryDatabase>(sources);
    captureHistory = std::make_unique<HistoryDatabase>(sources);
    resetSettings();
    clearUsageCounters();
}

AppState::~AppState()
{
    for (AccessPoint* ap : accessPoints)
        delete ap;
}

void AppState::resetSettings()
{
    // The saved settings must be dropped, or leaving a replay later would copy them over the
    // defaults set here.
    forgetSettingsBeforeReplay();
    graticuleBits = allGraticuleBits;
    alertBits = allAlertBits;
    cursors = CursorSettings{};
    liveChannel.settings = PowerChannelSettings::liveDefaults();
    commonSettings = CommonSettings{};

    // The reserved bytes are not ours to change.
    SpectrumSettings spectrum;
    spectrum.reserved0 = spectrumSettings.reserved0;
    spectrum.reserved1 = spectrumSettings.reserved1;
    spectrum.reserved2 = spectrumSettings.reserved2;
    spectrum.reserved3 = spectrumSettings.reserved3;
    spectrum.reserved4 = spectrumSettings.reserved4;
    spectrum.reserved5 = spectrumSettings.reserved5;
    spectrumSettings = spectrum;

    // The amplitude scale belongs to the instrument's list, so it survives.
    const int32_t amplitudeScaleIndex = powerSettings.amplitudeScaleIndex;
    powerSettings = PowerSettings{};
    powerSettings.amplitudeScaleIndex = amplitudeScaleIndex;

    referenceChannel.settings = PowerChannelSettings::referenceDefaults();
    referenceChannel.clearReference();
    demoSettings = DemoSettings{};
    accountName.clear();
    accountAddress.clear();
}

void AppState::clearUsageCounters() { usageCounters.fill(0); }

void AppState::resetTraceBuffers(bool keepAccessPoints)
{
    for (SpectrumBandData& band : bands)
        band.reset();
    if (!keepAccessPoints)
        clearAccessPoints();
}

void AppState::resetHeatMaps()
{
    for (SpectrumBandData& band : bands)
        band.resetHeatMap();
}

void AppState::markWaterfallsDirty()
{
    for (SpectrumBandData& band : bands)
        band.waterfallDirty = true;
}

void AppState::markBandsForRedraw()
{
    for (SpectrumBandData& band : bands) {
        band.tracesNeedRedraw = true;
        // heatMapChanged is raised only if no rebuild was pending yet, so this test has to come
        // before heatMapRebuild is set.
        if (!band.heatMapRebuild)
            band.heatMapChanged = true;
        band.heatMapRebuild = true;
        band.waterfallDirty = true;
    }
}

void AppState::resetTimeline(int64_t nowMs, int64_t spanMs) { setTimeline(nowMs, nowMs, true, spanMs); }

void AppState::resumeLiveTimeline(int64_t nowMs, int64_t spanMs)
{
    // A window starting now would let the scene prune every earlier event.
    const int64_t earliest = liveHistory->earliestTimestamp();
    // With the earliest event at 4000 and now at 9000, the window is 4000 to 9000. A negative
    // earliest time, or one not before now, gives 9000 to 9000.
    setTimeline(earliest >= 0 && earliest < nowMs ? earliest : nowMs, nowMs, true, spanMs);
}

void AppState::returnToLive(int64_t nowMs)
{
    runState = RunState::running;
    replayPaused = 0;
    resumeLiveTimeline(nowMs);
    leaveCaptureReplay();
}

void AppState::leaveCaptureReplay()
{
    // The loader reads the capture while the mode says so: the mode first.
    captureReplayMode = false;
    captureHistory->close();
    std::lock_guard lock(replayedSettingsMutex);
    // Empty if no capture settings were put in force; the current settings then stay.
    if (settingsBeforeReplay)
        copyReplayedFields(*settingsBeforeReplay, commonSettings, spectrumSettings, powerSettings);
    settingsBeforeReplay.reset();
}

bool AppState::applyCaptureSettings(const ReplayedSettings& capture)
{
    std::lock_guard lock(replayedSettingsMutex);
    // Tested under the lock that leaveCaptureReplay takes after clearing
    // the mode: a step that began in the replay puts nothing in force after
    // the person's settings came back.
    if (!captureReplayMode)
        return false;
    // Saved only on the first step of a replay; a later step would save the capture's values as
    // the person's own.
    if (!settingsBeforeReplay)
        settingsBeforeReplay = ReplayedSettings{commonSettings, spectrumSettings, powerSettings};
    copyReplayedFields(capture, commonSettings, spectrumSettings, powerSettings);
    return true;
}

// Gives the settings as leaving a replay would restore them, without leaving it: a copy of those
// in force, with the saved values laid over it by copyReplayedFields. With nothing saved, the
// plain copy is returned.
ReplayedSettings AppState::ownSettings() const
{
    std::lock_guard lock(replayedSettingsMutex);
    ReplayedSettings own{commonSettings, spectrumSettings, powerSettings};
    if (settingsBeforeReplay)
        copyReplayedFields(*settingsBeforeReplay, own.common, own.spectrum, own.power);
    return own;
}

void AppState::forgetSettingsBeforeReplay()
{
    std::lock_guard lock(replayedSettingsMutex);
    settingsBeforeReplay.reset();
}

// The fields change under one lock, so timelineWindow cannot return the start of one window with
// the end of another. The play position goes to the start, and the selection covers the whole
// window.
void AppState::setTimeline(int64_t startMs, int64_t endMs, bool followPlay, int64_t spanMs)
{
    std::lock_guard lock(timelineMutex);
    windowStart = startMs;
    windowEnd = endMs;
    playPosition = startMs;
    selectionStart = startMs;
    selectionEnd = endMs;
    displaySpanMs = spanMs;
    followWindowStart = true;
    followWindowEnd = true;
    followPlayPosition = followPlay;
}

AppState::TimelineWindow AppState::timelineWindow() const
{
    std::lock_guard lock(timelineMutex);
    return {windowStart, windowEnd, playPosition, displaySpanMs};
}

void AppState::chooseNetwork(uint8_t selector, const std::array<uint8_t, 6>& bssid, const uint8_t* ssid,
                             size_t ssidLength)
{
    SiteEvaluationTarget& target = siteEvaluationTarget;
    if (selector == SiteEvaluationTarget::none) {
        target = SiteEvaluationTarget{};
        return;
    }
    // Copied aside first: the SSID may be the target's own bytes.
    std::array<uint8_t, 32> name{};
    // A null ssid counts as length 0, and 40 bytes are cut to 32. name starts zeroed, so a shorter
    // name leaves no bytes of the previous one behind.
    const size_t length = ssid ? std::min(ssidLength, name.size()) : 0;
    if (length > 0)
        std::memmove(name.data(), ssid, length);
    target.selector = selector;
    target.bssid = bssid;
    target.ssid = name;
    target.ssidLength = static_cast<uint8_t>(length);
}

void AppState::resetAllTraces(bool keepAccessPoints)
{
    resetTraceBuffers(keepAccessPoints);
    clearPowerTraces();
    waterfallPeaks.fill(PeakMarker{});
}

// Deletes the networks, so pointers to them held elsewhere are invalid afterwards. The utilization
// results and the scan count are reset along with them, and both tables are flagged for reloading.
void AppState::clearAccessPoints()
{
    for (AccessPoint* ap : accessPoints)
        delete ap;
    accessPoints.clear();
    utilizationResults.fill(0);
    ssidScanCount = 0;
    ssidTableNeedsReload = true;
    utilizationTableNeedsReload = true;
}

void AppState::clearPowerTraces()
{
    liveChannel.clearLists();
    liveChannel.dirty = true;
    powerMeasurements.fill(noPowerMeasurement);
}

void AppState::grabPowerReference()
{
    StateLocks locks(*this, StateLocks::trace | StateLocks::power);
    // The grab uses the live channel and the power scale indices together, so it needs the trace
    // and the power lock at once.
    referenceChannel.grabFrom(liveChannel, hardware.powerTracePoints, powerSettings.timeScaleIndex,
                              powerSettings.amplitudeScaleIndex);
}

void AppState::clearPowerReference()
{
    StateLocks locks(*this, StateLocks::trace);
    referenceChannel.clearReference();
}

float AppState::attenuationOffset() const
{
    if (!deviceConnected)
        return 0.0f;
    float offset = commonSettings.externalAttenuation;
    // The count is capped at the array's size, and an index at or past it adds nothing. With 3 dB
    // of external attenuation and steps 0, 10, 20, index 1 gives 13 and index 5 gives 3.
    const size_t count = std::min<size_t>(hardware.attenuationStepCount, hardware.attenuationSteps.size());
    if (commonSettings.internalAttenuationIndex < count)
        offset += hardware.attenuationSteps[commonSettings.internalAttenuationIndex];
    return offset;
}

bool AppState::isRollingPowerMode() const
{
    const std::vector<float>& scales = hardware.powerTimeScales;
    if (scales.empty())
        return false;
    // Clamped as in powerTimeScale, so both judge the same entry. With a threshold of 5, indices 0
    // to 4 roll and 5 does not.
    const int32_t index = std::clamp(powerSettings.timeScaleIndex, 0, static_cast<int32_t>(scales.size()) - 1);
    return index < hardware.rollThresholdIndex;
}

float AppState::powerTimeScale() const { return clampedEntry(hardware.powerTimeScales, powerSettings.timeScaleIndex); }

float AppState::powerAmplitudeScale() const
{
    return clampedEntry(hardware.powerAmplitudeScales, powerSettings.amplitudeScaleIndex);
}

bool AppState::increasePowerTimeScaleIndex() { return stepUp(hardware.powerTimeScales, powerSettings.timeScaleIndex); }

bool AppState::decreasePowerTimeScaleIndex()
{
    return stepDown(hardware.powerTimeScales, powerSettings.timeScaleIndex);
}

bool AppState::increasePowerAmplitudeScaleIndex()
{
    return stepUp(hardware.powerAmplitudeScales, powerSettings.amplitudeScaleIndex);
}

bool AppState::decreasePowerAmplitudeScaleIndex()
{
    return stepDown(hardware.powerAmplitudeScales, powerSettings.amplitudeScaleIndex);
}

AmplitudeRange AppState::bandAmplitudeRange() const
{
    switch (bandSlotOf(spectrumSettings.band)) {
    case BandSlot::SubGhz:
        return hardware.subGhzRange;
    case BandSlot::Ghz5:
        return hardware.range5GHz;
    case BandSlot::Ghz6:
        return hardware.range6GHz;
    case BandSlot::Ghz2p4:
        break;
    }
    return hardware.range2p4GHz;
}

float AppState::bandMinimumAmplitude() const { return bandAmplitudeRange().minimum; }

float AppState::bandMaximumAmplitude() const { return bandAmplitudeRange().maximum; }

float AppState::bandDefaultTopAmplitude() const
{
    const AmplitudeRange range = bandAmplitudeRange();
    // A quarter of the way up from the bottom: a range of -120 to 0 gives -90.
    return 0.75f * range.minimum + 0.25f * range.maximum;
}

// Takes the highest level among the max-hold trace, the heat map and the listed networks of the
// selected band. It starts from the band's minimum, so a band with no data returns that.
float AppState::peakAmplitudeInBand() const
{
    const AmplitudeRange range = bandAmplitudeRange();
    const BandSlot slot = bandSlotOf(spectrumSettings.band);
    const SpectrumBandData& band = bands[slotIndex(slot)];
    float peak = range.minimum;

    const float* maxHold = band.trace(TraceKind::MaxHold);
    // Holds the count within the trace's size. In the loop peak stands first in std::max, so a NaN
    // sample is passed over.
    const int32_t points = std::clamp(band.tracePointCount, 0, band.points());
    for (int32_t i = 0; i < points; ++i)
        peak = std::max(peak, maxHold[i]);

    // The highest occupied heat-map row of any column, as a level.
    const int32_t hardwareRows = hardware.heatMapRows[slotIndex(slot)];
    // At least two hardware rows are needed, as the level below divides by their number less one.
    if (band.heatMapRows != 0 && band.heatMapColumns != 0 && hardwareRows > 1) {
        const size_t columns = static_cast<size_t>(std::max(band.heatMapColumns, 0));
        // Limits the rows to those heatMapCounts holds, so the scan stays inside it even if
        // heatMapRows is larger.
        const size_t rows =
            std::min(static_cast<size_t>(std::max(band.heatMapRows, 0)), band.heatMapCounts.size() / columns);
        size_t highest = 0;
        // row runs one above the real index, because an unsigned index could not drop below 0 to
        // end the loop.
        for (size_t row = rows; row > 0; --row) {
            const uint16_t* counts = band.heatMapCounts.data() + (row - 1) * columns;
            if (std::any_of(counts, counts + columns, [](uint16_t c) { return c != 0; })) {
                highest = row - 1;
                break;
            }
        }
        // With a range of -120 to 0 and 121 rows, row 70 stands for -50. A map without counts
        // leaves highest at 0, which gives the minimum and changes nothing.
        const float level = range.minimum + static_cast<float>(highest) * (range.maximum - range.minimum) /
                                                static_cast<float>(hardwareRows - 1);
        peak = std::max(peak, level);
    }

    for (const AccessPoint* ap : accessPoints) {
        if (ap != nullptr && accessPointInBand(*ap, spectrumSettings.band))
            peak = std::max(peak, ap->levelDbm);
    }
    return peak;
}

void AppState::updateAmplitudeAxis()
{
    const float minimum = bandMinimumAmplitude();
    const float maximum = bandMaximumAmplitude();
    // Worked out aside and stored once at the end, so readers of amplitudeTop see no value in
    // between.
    float top = maximum;
    if (spectrumSettings.amplitudeZoom) {
        // In a range of -120 to 0 the default is -90: a peak of -110 keeps it, -50 gives -48, and
        // -1 would give 1 but is held to 0.
        top = bandDefaultTopAmplitude();
        top = std::max(top, peakAmplitudeInBand() + 2.0f);
        top = std::min(top, maximum);
    }
    amplitudeBottom = minimum;
    amplitudeTop = top;
}

// Does not look at the peak, so a zoomed axis stays at the default top until updateAmplitudeAxis
// or a merge raises it.
void AppState::resetAmplitudeAxis()
{
    amplitudeBottom = bandMinimumAmplitude();
    amplitudeTop = spectrumSettings.amplitudeZoom ? bandDefaultTopAmplitude() : bandMaximumAmplitude();
}
