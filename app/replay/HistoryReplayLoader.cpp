#include "replay/HistoryReplayLoader.h"

#include "base/Director.h"
#include "console/Log.h"
#include "history/HistoryBandCode.h"
#include "history/HistoryDatabase.h"
#include "radio/AccessPoint.h"
#include "records/CalibrationCheck.h"
#include "replay/HistoryReplayLoaderHardware.h"
#include "replay/ReplayStepSelection.h"
#include "state/AppState.h"
#include "state/ChannelUtilisation.h"
#include "state/StateLocks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <span>

namespace {

constexpr int64_t accessPointWindowMs = 180000;
// What one step takes in of the window's scans, newest first: a scan's
// first networks up to the list's own bound, and networks of all scans
// together up to four such scans' worth, so that no capture makes a step
// hold the access-point lock (which the main thread waits on to draw) for
// more than a few milliseconds.
constexpr size_t maxNetworksPerScan = AppState::accessPointLimit;
constexpr size_t maxNetworksPerStep = 4 * AppState::accessPointLimit;
constexpr std::ptrdiff_t scansPerRead = 4;
constexpr size_t heatMapSweeps = 255;
constexpr size_t levelSweeps = 255;
constexpr float quietDeviationDb = 2.5f;

// Where the sweeps of a stored band code go, how many points they hold at
// most and which calibration turns their bytes into dBm.
struct SweepTarget {
    BandSlot slot;
    int32_t capacity;
    HistoryCalibration HardwareInfoRow::*calibration;
};

SweepTarget targetOf(uint8_t bandCode)
{
    using namespace historyBandCode;
    if (bandCode == band5GHz)
        return {BandSlot::Ghz5, 512, &HardwareInfoRow::calibration5GHz};
    if (bandCode == band6GHz)
        return {BandSlot::Ghz6, 768, &HardwareInfoRow::calibration5GHz};
    if (bandCode == subGhzFirst + 6)
        return {BandSlot::SubGhz, 256, &HardwareInfoRow::calibration315MHz};
    if (bandCode == subGhzFirst + 7)
        return {BandSlot::SubGhz, 256, &HardwareInfoRow::calibration433MHz};
    if (bandCode >= subGhzFirst && bandCode <= subGhzLast)
        return {BandSlot::SubGhz, 256, &HardwareInfoRow::calibration900MHz};
    return {BandSlot::Ghz2p4, 256, &HardwareInfoRow::calibration2p4GHz};
}

AmplitudeRange rangeOf(const HardwareInfo& hardware, BandSlot slot)
{
    switch (slot) {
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

// The same check as an instrument's discover reply gets: a file's
// description may carry what no instrument would be taken with.
bool usableCalibration(const HistoryCalibration& c) { return calibrationUsable(c.multiplier, c.offset); }

// Density of the band's newest sweeps over its amplitude range, one
// counter per (row, point); row 0 is the bottom of the range.
void rebuildHeatMap(SpectrumBandData& band, int32_t rows, int32_t points, AmplitudeRange range)
{
    band.heatMapRows = rows;
    band.heatMapColumns = points;
    band.heatMapCounts.assign(static_cast<size_t>(std::max(rows, 0)) * static_cast<size_t>(points), 0);
    band.heatMapMaxCount = 0.0f;
    const float scale = rows > 0 ? static_cast<float>(rows - 1) / (range.maximum - range.minimum) : 0.0f;
    if (rows > 0 && std::isfinite(scale) && std::isfinite(range.minimum)) {
        const size_t count = band.sweeps.size();
        for (size_t i = count - std::min(count, heatMapSweeps); i < count; ++i) {
            const float* levels = band.sweeps.levels(i);
            for (int32_t j = 0; j < points; ++j) {
                const float position = levels[j] * scale - range.minimum * scale + 0.5f;
                if (std::isnan(position))
                    continue;
                const auto row = static_cast<int32_t>(std::clamp(position, 0.0f, static_cast<float>(rows - 1)));
                ++band.heatMapCounts[static_cast<size_t>(row) * static_cast<size_t>(points) + static_cast<size_t>(j)];
            }
        }
    }
    band.heatMapRebuild = true;
    band.heatMapChanged = false;
    band.waterfallDirty = true;
}

// Base frequency and width of the bands whose networks have a noise level.
struct ReplayBandSpan {
    BandSlot slot;
    int32_t apBand;
    float widthMhz;
    float baseMhz;
    size_t scaleIndex;
};

constexpr ReplayBandSpan bandSpans[] = {
    {BandSlot::Ghz2p4, AccessPoint::Band24Ghz, 100.0f, 2400.0f, 0},
    {BandSlot::Ghz5, AccessPoint::Band5Ghz, 720.0f, 5145.0f, 1},
    {BandSlot::Ghz6, AccessPoint::Band6Ghz, 1200.0f, 5925.0f, 2},
};

} // namespace

HistoryReplayLoader::HistoryReplayLoader(AppState& state, HistoryDatabase* liveHistory, HistoryDatabase* captureHistory,
                                         ChannelUtilisation* analysis)
    : state_(state), liveHistory_(liveHistory), captureHistory_(captureHistory), analysis_(analysis)
{}

void HistoryReplayLoader::setNotice(std::function<void(Notice)> notice) { notice_ = std::move(notice); }

void HistoryReplayLoader::setHistories(HistoryDatabase* liveHistory, HistoryDatabase* captureHistory)
{
    liveHistory_ = liveHistory;
    captureHistory_ = captureHistory;
}

void HistoryReplayLoader::update()
{
    const bool captureMode = state_.captureReplayMode;
    HistoryDatabase* database = captureMode ? captureHistory_ : liveHistory_;
    if (!database || !database->isOpen())
        return;
    const bool fullReload = fullReloadPending_ || lastCaptureMode_ != captureMode;
    if (fullReload) {
        lastTimestampMs_ = -1;
        lastEventId_ = -1;
    }

    const AppState::TimelineWindow window = state_.timelineWindow();
    const int64_t rangeEnd = window.playPosition;
    const int64_t rangeStart = std::max<int64_t>(window.start, rangeEnd - window.spanMs);
    // From the last loaded event's own millisecond: events stored in that
    // millisecond after it are new, and the id tells which were loaded.
    const int64_t from = std::max(lastTimestampMs_, rangeStart);
    // The grid starts with the timeline, so that the rows of later steps
    // line up with those of the first.
    stepLimits_ = ReplayStepLimits::forWindow(window.start, window.spanMs, rangeEnd - accessPointWindowMs);
    ReplayStepSelection selection(stepLimits_);
    lastStep_ = {};
    bool readAny = false;
    int64_t lastAppStateId = 0;
    database->visitEventsBetween(from, rangeEnd, [&](const HistoryEvent& event) {
        if (event.id <= lastEventId_)
            return;
        readAny = true;
        ++lastStep_.eventsSeen;
        lastTimestampMs_ = event.timestamp;
        lastEventId_ = event.id;
        lastAppStateId = event.appStateId;
        selection.add(event);
    });
    rows_.clear();
    if (fullReload) {
        reportedRows_.clear();
        restoredSettings_.reset();
    }
    if (lastCaptureMode_ != captureMode)
        calibrationToldFor_ = {};
    const std::vector<HistoryEvent> sweeps = database->readEventsWithIds(selection.sweepIds());
    lastStep_.eventsRead = sweeps.size();
    const std::vector<int64_t> scans = selection.scanIds();

    const bool reset = fullReload || selection.cleared();
    if (reset)
        resetDisplayData(captureMode);
    const size_t dropped = trimHistories(rangeStart);
    bool stepAskedFrame = false;

    if (readAny && lastAppStateId > 0) {
        const Rows latest = rowsFor(database, lastAppStateId);
        if (fullReload && captureMode && latest.hardware.id >= 0)
            state_.hardware = hardwareInfoFromRow(latest.hardware);
        if (latest.appState.id >= 0 && captureMode)
            restoreSettings(latest.appState);
        if (fullReload)
            resetAmplitudeAxis();
        if (!sweeps.empty())
            applySpectrumEvents(database, sweeps);
        if (!scans.empty())
            applyAccessPointEvents(database, scans, fullReload);
        if (!sweeps.empty() || !scans.empty()) {
            // The one frame of the step, asked for as the lock is let go,
            // shows its sweeps, scans and channel levels together.
            stepAskedFrame = true;
            StateLocks locks(state_, StateLocks::trace | StateLocks::accessPoint);
            estimateChannelLevels();
            if (analysis_ && !state_.utilizationPaused)
                analysis_->updateChannelUtilization(true);
        }
    }
    // Views emptied and nothing loaded into them: still a frame to show.
    if (reset && !stepAskedFrame) {
        stepAskedFrame = true;
        kite::Director::setNeedsDraw();
    }
    showDroppedSweeps(dropped, stepAskedFrame);
    if (database->takeUnreadableEventsNotice() && notice_)
        notice_(Notice::unreadableEvents);

    lastCaptureMode_ = captureMode;
    if (fullReload)
        fullReloadPending_ = false;
}

void HistoryReplayLoader::resetAmplitudeAxis()
{
    state_.amplitudeBottom = state_.bandMinimumAmplitude();
    state_.amplitudeTop =
        state_.spectrumSettings.amplitudeZoom ? state_.bandDefaultTopAmplitude() : state_.bandMaximumAmplitude();
}

void HistoryReplayLoader::restoreSettings(const AppStateRow& row)
{
    // Checked once per row: a row outside the rules warns once, not at
    // every step.
    if (!restoredSettings_ || restoredSettings_->first != row.id)
        restoredSettings_.emplace(row.id, checkedSettingsOf(row));
    state_.applyCaptureSettings(restoredSettings_->second);
}

ReplayedSettings HistoryReplayLoader::checkedSettingsOf(const AppStateRow& row)
{
    using namespace historyBandCode;
    ReplayedSettings settings;
    settings.common.internalAttenuationIndex = row.internalAttenuationIndex;
    settings.common.externalAttenuation = row.externalAttenuation;
    // The band stays the person's in the power view, the power view's
    // settings in the spectrum view.
    settings.spectrum.band = state_.spectrumSettings.band;
    settings.spectrum.subGhzRegion = state_.spectrumSettings.subGhzRegion;
    settings.power = state_.powerSettings;
    if (!row.spectrumMode) {
        settings.common.displayMode = DisplayMode::power;
        PowerSettings& power = settings.power;
        power.timeScaleIndex = row.powerTimeIndex;
        power.amplitudeScaleIndex = row.powerAmplitudeIndex;
        power.triggerPosition = row.triggerPosition;
        power.triggerHoldoff = 0.0f;
        power.triggerAuto = row.triggerMode ? TriggerMode::normal : TriggerMode::automatic;
        power.triggerPower = row.triggerType ? TriggerSource::digital : TriggerSource::power;
        power.analogLevel = row.analogLevel;
        power.analogSlope = row.analogSlope ? TriggerSlope::rising : TriggerSlope::falling;
        power.digitalType = row.digitalType > 3 ? 0 : row.digitalType;
        power.digitalSource1 = row.digitalSource1;
        power.digitalSource2 = row.digitalSource2;
        power.digitalSlope1 = row.digitalSlope1 ? 1 : 0;
        power.digitalSlope2 = row.digitalSlope2 ? 1 : 0;
    } else {
        settings.common.displayMode = DisplayMode::spectrum;
        SpectrumSettings& spectrum = settings.spectrum;
        if (row.spectrumBand == band5GHz) {
            spectrum.band = SpectrumBand::Ghz5;
        } else if (row.spectrumBand >= subGhzFirst && row.spectrumBand <= subGhzLast) {
            spectrum.band = SpectrumBand::SubGhz;
            spectrum.subGhzRegion = static_cast<SubGhzRegion>(row.spectrumBand - subGhzFirst);
        } else if (row.spectrumBand == band6GHz) {
            spectrum.band = SpectrumBand::Ghz6;
        } else {
            spectrum.band = SpectrumBand::Ghz2p4;
        }
    }
    checkReplayedSettings(row.id, settings);
    return settings;
}

void HistoryReplayLoader::resetDisplayData(bool captureMode)
{
    StateLocks locks(state_, StateLocks::all, StateLocks::Views::unchanged);
    if (captureMode) {
        // The live traces would pass for the capture's.
        state_.resetAllTraces(false);
    } else {
        // The live power traces are the instrument's own, emptied by its
        // stream start, and the history gives none of them back: emptied
        // here they lost what arrived between that start and this step.
        state_.resetTraceBuffers(false);
        state_.waterfallPeaks.fill(PeakMarker{});
    }
    resetAmplitudeAxis();
}

size_t HistoryReplayLoader::trimHistories(int64_t rangeStartMs)
{
    StateLocks locks(state_, StateLocks::all, StateLocks::Views::unchanged);
    size_t dropped = 0;
    for (SpectrumBandData& band : state_.bands)
        dropped += band.sweeps.dropOlderThan(rangeStartMs);
    return dropped;
}

void HistoryReplayLoader::showDroppedSweeps(size_t dropped, bool stepAskedFrame)
{
    // Only the spectrum view draws sweeps.
    if (state_.commonSettings.displayMode != DisplayMode::spectrum) {
        droppedUnshownSince_.reset();
        return;
    }
    const auto now = clock_();
    if (dropped > 0 && !droppedUnshownSince_)
        droppedUnshownSince_ = now;
    if (!droppedUnshownSince_)
        return;
    // A frame still to be drawn draws the bands as they are now.
    if (stepAskedFrame || kite::Director::needsDraw()) {
        droppedUnshownSince_.reset();
        return;
    }
    if (now - *droppedUnshownSince_ >= droppedSweepsFrameBound) {
        droppedUnshownSince_.reset();
        kite::Director::setNeedsDraw();
    }
}

const HistoryReplayLoader::Rows& HistoryReplayLoader::rowsFor(HistoryDatabase* database, int64_t appStateId)
{
    if (database != rowsDatabase_) {
        rows_.clear();
        rowsDatabase_ = database;
    }
    for (const Rows& cached : rows_) {
        if (cached.appStateId == appStateId)
            return cached;
    }
    Rows& rows = rows_.emplace_back();
    rows.appStateId = appStateId;
    rows.appState = database->readAppState(appStateId);
    if (rows.appState.id >= 0 && rows.appState.hardwareId >= 0)
        rows.hardware = database->readHardwareInfo(rows.appState.hardwareId);
    rows.bandCode = rows.appState.spectrumBand;
    rows.calibrationUsable = usableCalibration(rows.hardware.*targetOf(rows.bandCode).calibration);
    return rows;
}

void HistoryReplayLoader::reportSkippedSweeps(HistoryDatabase* database, int64_t appStateId)
{
    if (std::find(reportedRows_.begin(), reportedRows_.end(), appStateId) != reportedRows_.end())
        return;
    reportedRows_.push_back(appStateId);
    kite::logWarning(
        "History replay: the sweeps of settings row %lld are skipped, the calibration of their band is unusable",
        static_cast<long long>(appStateId));
    // A blank view with the reason only on stderr looks like a broken
    // replay: the person hears it once for the file.
    std::pair<const HistoryDatabase*, std::string> file{database, database->path()};
    if (file == calibrationToldFor_)
        return;
    calibrationToldFor_ = std::move(file);
    if (notice_)
        notice_(Notice::unusableCalibration);
}

void HistoryReplayLoader::applySpectrumEvents(HistoryDatabase* database, const std::vector<HistoryEvent>& events)
{
    // Scaled and thinned before the trace lock is taken: the window waits
    // on that lock to draw, and a scrub's step brings thousands of sweeps.
    // Thinning the step's own sweeps first keeps what thinning the band
    // after them would: a record goes when the next one is in its row.
    std::vector<SweepHistory> incoming;
    for (const SpectrumBandData& band : state_.bands)
        incoming.emplace_back(static_cast<size_t>(band.points()), band.sweepCapacity);
    std::array<int32_t, bandSlotCount> pointCounts;
    pointCounts.fill(-1);
    bool anyUsable = false;
    std::vector<float> levels;
    for (const HistoryEvent& event : events) {
        const Rows& rows = rowsFor(database, event.appStateId);
        if (!rows.usable())
            continue;
        anyUsable = true;
        if (!rows.calibrationUsable) {
            reportSkippedSweeps(database, rows.appStateId);
            continue;
        }
        const SweepTarget target = targetOf(rows.bandCode);
        const HistoryCalibration& calibration = rows.hardware.*target.calibration;
        const size_t slot = slotIndex(target.slot);
        const int32_t capacity = std::min(target.capacity, state_.bands[slot].points());
        const auto n = static_cast<int32_t>(std::min<size_t>(event.data.size(), static_cast<size_t>(capacity)));
        levels.assign(static_cast<size_t>(capacity), 0.0f);
        const float m = calibration.multiplier;
        const float o = calibration.offset;
        for (int32_t i = 0; i < n; ++i)
            levels[static_cast<size_t>(i)] = event.data[static_cast<size_t>(i)] * m + o;
        incoming[slot].append(levels, event.timestamp);
        pointCounts[slot] = n;
        ++lastStep_.sweepsApplied;
    }
    for (size_t slot = 0; slot < bandSlotCount; ++slot) {
        if (pointCounts[slot] >= 0)
            incoming[slot].thinOlder(ReplayStepLimits::newestSweeps, stepLimits_.gridStartMs, stepLimits_.rowMs);
    }

    // The step's last lock asks for the frame: one asked here as well drew
    // a second frame of the same step whenever the window's pass came
    // between the two, as it does when it waits on this lock.
    StateLocks locks(state_, StateLocks::trace, StateLocks::Views::unchanged);
    if (anyUsable && state_.amplitudeTop.load() > state_.bandMaximumAmplitude())
        state_.amplitudeTop = state_.bandMaximumAmplitude();
    for (size_t slot = 0; slot < bandSlotCount; ++slot) {
        if (pointCounts[slot] < 0)
            continue;
        SpectrumBandData& band = state_.bands[slot];
        SweepHistory& step = incoming[slot];
        if (band.sweeps.empty()) {
            band.sweeps = std::move(step);
            band.tracesStale = true;
        } else {
            band.sweeps.reserve(band.sweeps.size() + step.size());
            for (size_t i = 0; i < step.size(); ++i)
                band.appendSweep(std::span<const float>(step.levels(i), step.pointsPerSweep()), step.timeMs(i));
            // A band's ring holds what the views show of the window however
            // long it plays: older sweeps one per row of the step's grid.
            band.sweeps.thinOlder(ReplayStepLimits::newestSweeps, stepLimits_.gridStartMs, stepLimits_.rowMs);
        }
        band.pointCount = pointCounts[slot];
        // The heat map is rebuilt from the band's newest sweeps, so building
        // it once after the step gives what a rebuild after every sweep
        // would end with.
        rebuildHeatMap(band, state_.hardware.heatMapRows[slot], pointCounts[slot],
                       rangeOf(state_.hardware, static_cast<BandSlot>(slot)));
    }
    if (state_.spectrumSettings.amplitudeZoom) {
        float top = std::max(state_.bandDefaultTopAmplitude(), state_.peakAmplitudeInBand() + 2.0f);
        state_.amplitudeTop = std::min(top, state_.bandMaximumAmplitude());
    }
}

void HistoryReplayLoader::applyAccessPointEvents(HistoryDatabase* database, const std::vector<int64_t>& scanIds,
                                                 bool fullReload)
{
    if (state_.utilizationPaused)
        return;
    // Decoded before the lock is taken: the main thread waits on it to draw.
    std::vector<DecodedScan> scans = decodeNewestScans(database, scanIds);
    // The frame is asked for by the step's last lock, as for the sweeps.
    StateLocks locks(state_, StateLocks::accessPoint, StateLocks::Views::unchanged);
    if (state_.utilizationPaused)
        return;
    if (fullReload)
        state_.clearAccessPoints();
    std::vector<AccessPoint*> scanned;
    for (DecodedScan& scan : scans) {
        scanned.clear();
        for (std::unique_ptr<AccessPoint>& record : scan)
            scanned.push_back(record.release());
        ++lastStep_.scansMerged;
        lastStep_.networksMerged += scanned.size();
        state_.mergeAccessPoints(&scanned, true);
    }
    state_.ssidTableNeedsReload = true;
    state_.utilizationTableNeedsReload = true;
}

std::vector<HistoryReplayLoader::DecodedScan>
HistoryReplayLoader::decodeNewestScans(HistoryDatabase* database, const std::vector<int64_t>& scanIds)
{
    std::vector<DecodedScan> scans;
    size_t taken = 0;
    std::vector<AccessPoint*> decoded;
    // Read a few at a time, newest first: a scan's data may be megabytes,
    // and the step stops once it holds what it takes in.
    auto next = scanIds.rbegin();
    while (next != scanIds.rend() && taken < maxNetworksPerStep) {
        const auto batchEnd = next + std::min<std::ptrdiff_t>(scansPerRead, scanIds.rend() - next);
        const std::vector<HistoryEvent> events = database->readEventsWithIds(std::vector<int64_t>(next, batchEnd));
        next = batchEnd;
        lastStep_.eventsRead += events.size();
        for (auto event = events.begin(); event != events.end() && taken < maxNetworksPerStep; ++event) {
            if (!rowsFor(database, event->appStateId).usable())
                continue;
            decoded.clear();
            database->decodeAccessPointEvent(decoded, *event);
            const size_t kept = std::min({decoded.size(), maxNetworksPerScan, maxNetworksPerStep - taken});
            DecodedScan& scan = scans.emplace_back();
            scan.reserve(kept);
            for (size_t i = 0; i < decoded.size(); ++i) {
                if (i < kept)
                    scan.emplace_back(decoded[i]);
                else
                    delete decoded[i];
            }
            taken += kept;
        }
    }
    std::reverse(scans.begin(), scans.end());
    return scans;
}

void HistoryReplayLoader::estimateChannelLevels()
{
    const BandSlot slot = bandSlotOf(state_.spectrumSettings.band);
    if (slot == BandSlot::SubGhz)
        return;
    const SpectrumBandData& band = state_.bands[slotIndex(slot)];
    const size_t count = std::min(band.sweeps.size(), levelSweeps);
    if (count == 0)
        return;
    const size_t stored = band.sweeps.pointsPerSweep();
    const size_t points = band.pointCount < 0 ? stored : std::min(static_cast<size_t>(band.pointCount), stored);
    const size_t firstSweep = band.sweeps.size() - count;

    std::vector<float> mean(points, 0.0f);
    double quietSum = 0.0;
    size_t quietPoints = 0;
    for (size_t j = 0; j < points; ++j) {
        double sum = 0.0;
        for (size_t i = firstSweep; i < band.sweeps.size(); ++i)
            sum += band.sweeps.levels(i)[j];
        mean[j] = static_cast<float>(sum / static_cast<double>(count));
        double spread = 0.0;
        for (size_t i = firstSweep; i < band.sweeps.size(); ++i) {
            const double d = mean[j] - band.sweeps.levels(i)[j];
            spread += d * d;
        }
        if (std::sqrt(spread / static_cast<double>(count)) < quietDeviationDb) {
            quietSum += mean[j];
            ++quietPoints;
        }
    }
    state_.bandNoiseFloorDbm = quietPoints ? static_cast<float>(quietSum / static_cast<double>(quietPoints))
                                           : std::numeric_limits<float>::quiet_NaN();

    const ReplayBandSpan* span = std::find_if(std::begin(bandSpans), std::end(bandSpans),
                                              [slot](const ReplayBandSpan& s) { return s.slot == slot; });
    const float pointsPerMhz = static_cast<float>(state_.hardware.utilizationScale[span->scaleIndex]) / span->widthMhz;
    for (AccessPoint* ap : state_.accessPoints) {
        ap->channelNoiseDbm = std::numeric_limits<float>::quiet_NaN();
        float low = 0.0f, high = 0.0f;
        if (ap->band != span->apBand || !ap->frequencyRange(&low, &high))
            continue;
        const float limit = static_cast<float>(points);
        const auto first =
            static_cast<size_t>(std::clamp(std::ceil((low - span->baseMhz) * pointsPerMhz), 0.0f, limit));
        const auto last =
            static_cast<size_t>(std::clamp(std::floor((high - span->baseMhz) * pointsPerMhz), 0.0f, limit));
        if (first >= last)
            continue;
        double sum = 0.0;
        for (size_t j = first; j < last; ++j)
            sum += mean[j];
        ap->channelNoiseDbm = static_cast<float>(sum / static_cast<double>(last - first));
    }
}
