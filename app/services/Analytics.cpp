/*
 * Gathers usage counts and instrument details into fixed-size records and sends them to a host
 * from a thread of its own. While an instrument is connected, that thread periodically adds a tick
 * to the counters and, at longer or equal intervals set by its periods, turns them into a record
 * and tries to empty the queue. Records that did not get through stay queued and are saved when
 * the thread ends, to be loaded at the next start. The queue is shared with callers under
 * queueMutex, while lifecycleMutex orders configuring, starting and joining.
 */
#include "services/Analytics.h"

#include "records/SettingsStore.h"
#include "records/StateLock.h"
#include "records/Time.h"
#include "services/UsageCounters.h"
#include "state/AppState.h"

#include "console/Log.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <system_error>

namespace {

// The power measurement counted at the c-th counter from
// usage::tick::powerMeasurementFirst, for c = 0..14.
constexpr uint8_t countedMeasurements[] = {18, 17, 19, 13, 21, 5, 6, 7, 8, 20, 22, 1, 0, 3, 4};

// Copies at most width - 1 bytes and writes no terminator, so the field must be zeroed beforehand:
// a width of 12 holds 11 characters and a closing zero. Longer text is cut.
void putString(uint8_t* record, int offset, int width, const std::string& text)
{
    std::memcpy(record + offset, text.data(), std::min(text.size(), static_cast<size_t>(width - 1)));
}

// Writes the low byte first whatever the machine's byte order: 1.0 is 0x3F800000 and becomes 00 00
// 80 3F.
void putFloat(uint8_t* record, int offset, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 4; ++i)
        record[offset + i] = static_cast<uint8_t>(bits >> (8 * i));
}

// A calibration that does not apply or is not present leaves its eight bytes as they were, which
// is zeros in a fresh record.
void putCalibration(uint8_t* record, int offset, bool applies, const Calibration& calibration)
{
    if (applies && calibration.present()) {
        putFloat(record, offset, calibration.multiplier);
        putFloat(record, offset + 4, calibration.offset);
    }
}

// Year - 2000, month 0-11, day, hour, minute, second, then the whole hours
// and remaining minutes of the offset from UTC.
void putTime(uint8_t* record, int offset, std::time_t seconds)
{
    std::tm utc{};
    if (!gmtime_r(&seconds, &utc))
        return;
    const long gmtOffset = std::labs(utc.tm_gmtoff);
    // tm_year counts from 1900, so taking 100 off gives years since 2000: 2025 is 125 and is
    // stored as 25. The month stays zero-based.
    const int fields[] = {utc.tm_year - 100, utc.tm_mon, utc.tm_mday,           utc.tm_hour,
                          utc.tm_min,        utc.tm_sec, int(gmtOffset / 3600), int(gmtOffset % 3600 / 60)};
    for (int i = 0; i < 8; ++i)
        record[offset + i] = static_cast<uint8_t>(fields[i]);
}

// A value below 1 means the event has no time stored; filling with 0xFF sets that apart from a
// real time.
void putStoredTime(uint8_t* record, int offset, int seconds)
{
    if (seconds < 1)
        std::memset(record + offset, 0xFF, 8);
    else
        putTime(record, offset, seconds);
}

// Each upper bound belongs to its own step: 2.0 dB counts as up to 2 dB, 2.1 dB as up to 4 dB, and
// 0 dB as up to 1 dB.
int externalAttenuationCounter(float db)
{
    namespace tick = usage::tick;
    if (db < 0.0f)
        return tick::externalAttenuationNegative;
    if (db <= 1.0f)
        return tick::externalAttenuationUpTo1dB;
    if (db <= 2.0f)
        return tick::externalAttenuationUpTo2dB;
    if (db <= 4.0f)
        return tick::externalAttenuationUpTo4dB;
    if (db <= 8.0f)
        return tick::externalAttenuationUpTo8dB;
    return tick::externalAttenuationAbove8dB; // and NaN
}

} // namespace

Analytics* Analytics::getInstance()
{
    static Analytics instance;
    return &instance;
}

Analytics::Analytics() = default;

// The thread has to be joined before the members go, since it uses them and destroying a joinable
// std::thread ends the program.
Analytics::~Analytics() { stopAndWait(); }

void Analytics::configure(const AnalyticsEnvironment& newEnvironment)
{
    std::lock_guard lifecycle(lifecycleMutex);
    // The sender thread reads the environment without a lock, so it may change only while no
    // thread runs; a call during a run is ignored.
    if (!running)
        environment = newEnvironment;
}

bool Analytics::start(bool sendNowFlag)
{
    std::lock_guard lifecycle(lifecycleMutex);
    // A running sender that was already told to stop does not block a new start; the join below
    // waits for it to save its queue and finish.
    if (running && !stopRequested)
        return false;
    // Needed for a thread that has ended by itself too, because assigning to a joinable
    // std::thread terminates the program.
    if (thread.joinable())
        thread.join();
    if (!environment.state || !environment.store) {
        kite::logWarning("Analytics: not configured, not started");
        return false;
    }
    host = environment.store->getStringForKey(hostKey, "");
    lockMutexPolling(queueMutex);
    queue.clear();
    std::deque<AnalyticsRecord> stored;
    environment.state->loadAnalyticsQueue(stored, *environment.store);
    // Appending one by one gives stored records fresh serials and applies the queue limit to them.
    for (const AnalyticsRecord& record : stored)
        appendLocked(record);
    // The records now live in memory, so the stored copy is emptied to keep a later start from
    // loading them a second time.
    environment.state->saveAnalyticsQueue({}, *environment.store);
    queueMutex.unlock();

    usage::clear(*environment.state);
    // All periods count from the start, so without sendNow the first tick and the first send each
    // wait a full period.
    startTime = lastTickTime = lastSendTime = monotonicMillis();
    sendNow = sendNowFlag;
    stopRequested = false;
    // Set before the thread exists: the thread clears it as its last act, and setting it
    // afterwards could overwrite that.
    running = true;
    try {
        thread = std::thread(&Analytics::senderThreadMain, this);
    } catch (const std::system_error& error) {
        running = false;
        kite::logError("Analytics: cannot start the sender thread: %s", error.what());
        return false;
    }
    return true;
}

// Just raises the flag and returns; the thread notices it at its next pass, then saves the queue.
void Analytics::stop()
{
    if (running)
        stopRequested = true;
}

void Analytics::stopAndWait()
{
    stop();
    // Holding this lock while joining cannot deadlock, as the sender's own methods here do not
    // take it.
    std::lock_guard lifecycle(lifecycleMutex);
    if (thread.joinable())
        thread.join();
}

// Queues a snapshot for the next send without clearing the counters, so the same counts also go
// into the record sendQueue builds. The record is built before the lock is taken, to hold the lock
// briefly.
void Analytics::queueUsagePacket()
{
    if (!running)
        return;
    AnalyticsRecord record;
    buildUsageRecord(record.bytes.data());
    lockMutexPolling(queueMutex);
    appendLocked(record);
    queueMutex.unlock();
}

size_t Analytics::queuedCount()
{
    lockMutexPolling(queueMutex);
    const size_t count = queue.size();
    queueMutex.unlock();
    return count;
}

// The caller must hold queueMutex. The serial is given here, so it rises along the queue, and the
// oldest records are dropped once the limit is passed.
void Analytics::appendLocked(const AnalyticsRecord& record)
{
    queue.push_back(record);
    queue.back().serial = nextSerial++;
    while (queue.size() > maxQueuedRecords)
        queue.pop_front();
}

void Analytics::senderThreadMain()
{
    while (!stopRequested) {
        const int64_t now = monotonicMillis();
        // Without an instrument neither ticks nor sends happen and the timers stand still, so
        // after a long gap the first connected pass counts one tick, not one for each missed
        // period.
        if (environment.state->deviceConnected) {
            bool send = sendNow;
            // An immediate send counts a tick first, so that its record is not without counts.
            if (send) {
                countUsageTick();
                lastTickTime = now;
            } else {
                if (static_cast<uint64_t>(now - lastTickTime) >= tickPeriodMs) {
                    countUsageTick();
                    lastTickTime = now;
                }
                // Tested after the tick, so a tick due in the same pass still gets into the
                // record.
                send = static_cast<uint64_t>(now - lastSendTime) >= sendPeriodMs;
            }
            if (send) {
                sendQueue();
                lastSendTime = now;
            }
            // Cleared only in a connected pass, so the request waits for an instrument.
            sendNow = false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The queue is saved before running goes false; until then configure cannot replace the store
    // being written to.
    lockMutexPolling(queueMutex);
    environment.state->saveAnalyticsQueue(queue, *environment.store);
    queue.clear();
    queueMutex.unlock();
    running = false;
}

void Analytics::sendQueue()
{
    AnalyticsRecord record;
    buildUsageRecord(record.bytes.data());
    // Cleared once copied, so the next record counts from zero.
    usage::clear(*environment.state);
    lockMutexPolling(queueMutex);
    appendLocked(record);
    // Works on a copy, as the queue may change while the network is in use. With no host the copy
    // is empty, and records wait in the queue.
    const std::deque<AnalyticsRecord> pending = host.empty() ? std::deque<AnalyticsRecord>{} : queue;
    queueMutex.unlock();

    // The network is used outside the lock, so the USB I/O thread never
    // waits for a connect or a write when it queues a record.
    uint64_t done = 0;
    for (const AnalyticsRecord& next : pending) {
        // A record of length zero is not sent but still counts as done, so it leaves the queue.
        if (next.length() != 0) {
            // Each record gets its own connection. The first failure ends the round, so that
            // record and those behind it keep their order for the next one.
            if (!socket.connect(host, port))
                break;
            const int sent = socket.send(next.bytes.data(), std::min<size_t>(next.length(), AnalyticsRecord::slotSize));
            socket.close();
            if (sent < 0)
                break;
        }
        done = next.serial;
    }
    if (done == 0)
        return;
    lockMutexPolling(queueMutex);
    // Removes by serial rather than by count, since appending may have pushed out old records
    // meanwhile. If 5 and 6 of 5, 6, 7 were sent and 5 has been dropped already, just 6 is
    // removed.
    while (!queue.empty() && queue.front().serial <= done)
        queue.pop_front();
    queueMutex.unlock();
}

// Fills a slot of slotSize bytes and returns the built length, or -1 without writing when the
// slot, the state or the store is missing.
int Analytics::buildUsageRecord(uint8_t* slot)
{
    if (!slot || !environment.state || !environment.store)
        return -1;
    AppState& state = *environment.state;
    SettingsStore& store = *environment.store;
    const HardwareInfo& hw = state.hardware;
    namespace at = analyticsOffset;

    // Must come first: the helpers below skip absent values and write no terminators, relying on
    // the zeros.
    std::memset(slot, 0, AnalyticsRecord::slotSize);
    slot[0] = AnalyticsRecord::type;
    slot[1] = AnalyticsRecord::formatVersion;
    // The length goes high byte first, unlike the floats and the day count, which go low byte
    // first.
    slot[2] = AnalyticsRecord::builtLength >> 8;
    slot[3] = AnalyticsRecord::builtLength & 0xFF;
    putString(slot, at::appVersion, 12, environment.appVersion);
    putString(slot, at::platform, 12, "Mac");
    putString(slot, at::osVersion, 24, environment.osVersion);
    putString(slot, at::languageCode, 4, environment.languageCode);
    putString(slot, at::countryCode, 4, environment.countryCode);
    putString(slot, at::deviceModel, 24, environment.deviceModel);
    // Creates the id before it is read below, so that the first record carries one too.
    if (state.getInstallationId(store).empty())
        state.ensureInstallationId(store);
    putString(slot, at::installationId, 41, state.getInstallationId(store));
    slot[at::product] = hw.product;
    slot[at::product + 1] = hw.version;
    slot[at::product + 2] = hw.candidate;
    putString(slot, at::siliconId, 40, hw.siliconId);

    putTime(slot, at::currentTime, std::time(nullptr));
    const int demo = state.demoFirstRunTimestamp(store);
    const int hardware = state.hardwareFirstConnectTimestamp(store);
    putStoredTime(slot, at::demoFirstRun, demo);
    putStoredTime(slot, at::hardwareFirstConnect, hardware);
    // Whole days, with the rest cut off: 200000 seconds give 2. It is negative when the hardware
    // came first, and 0 when either time is not stored.
    const int16_t days = demo >= 1 && hardware >= 1 ? static_cast<int16_t>((hardware - demo) / 86400) : 0;
    slot[at::daysDemoToHardware] = static_cast<uint8_t>(days & 0xFF);
    slot[at::daysDemoToHardware + 1] = static_cast<uint8_t>((days >> 8) & 0xFF);

    usage::copyToRecord(state, slot);

    // Without an instrument the calibration, noise floor and attenuation fields stay zero.
    if (state.deviceConnected) {
        const bool lowSubGhz = hw.supports315MHz || hw.supports433MHz;
        const bool highSubGhz = hw.supports900MHz;
        putCalibration(slot, at::calibration, true, hw.powerCalibration);
        putCalibration(slot, at::calibration + 8, true, hw.calibration2p4GHz);
        putCalibration(slot, at::calibration + 16, true, hw.calibration5GHz);
        // The record has two sub-GHz places but the instrument one calibration, so it is written
        // to the place of each range supported, possibly both.
        putCalibration(slot, at::calibration + 24, lowSubGhz, hw.subGhzCalibration);
        putCalibration(slot, at::calibration + 32, highSubGhz, hw.subGhzCalibration);
        // Turns the signed byte of the hardware record back into the raw one: -56 becomes 200.
        const auto noise = [&](BandSlot band) { return static_cast<uint8_t>(hw.noiseFloorRaw[slotIndex(band)]); };
        if (hw.calibration2p4GHz.present())
            slot[at::noiseFloors] = noise(BandSlot::Ghz2p4);
        if (hw.calibration5GHz.present())
            slot[at::noiseFloors + 1] = noise(BandSlot::Ghz5);
        if (hw.subGhzCalibration.present()) {
            slot[at::noiseFloors + 2] = lowSubGhz ? noise(BandSlot::SubGhz) : 0;
            slot[at::noiseFloors + 3] = highSubGhz ? noise(BandSlot::SubGhz) : 0;
        }
        if (hw.supportsAttenuator)
            for (size_t i = 0; i < hw.attenuationSteps.size(); ++i)
                putFloat(slot, at::attenuationTable + static_cast<int>(4 * i), hw.attenuationSteps[i]);
        std::memcpy(slot + at::attenuationExtra, &hw.attenuationExtra, 4);
    }
    return AnalyticsRecord::builtLength;
}

// Samples the current settings and adds one to the counter of each state that holds, so a counter
// tells in how many ticks that state was seen. Values without a counter are passed over.
void Analytics::countUsageTick()
{
    AppState& state = *environment.state;
    const HardwareInfo& hw = state.hardware;
    const CommonSettings& common = state.commonSettings;
    const SpectrumSettings& spectrum = state.spectrumSettings;
    const PowerSettings& power = state.powerSettings;
    const CursorSettings& cursors = state.cursors;
    // Read once, so that a disconnect during the tick cannot mix both cases.
    const bool connected = state.deviceConnected;
    const bool spectrumMode = common.displayMode == DisplayMode::spectrum;
    const bool waterfall = spectrumMode && spectrum.viewMode == ViewMode::waterfall;
    const auto count = [&](int offset) { usage::increment(state, offset); };
    namespace tick = usage::tick;
    using tick::nth;

    count(usage::minuteCount);

    if (connected) {
        const bool lowBands = hw.supports2p4GHz || hw.supports5GHz;
        // The order decides: power with 2.4 or 5 GHz first, then any band without power. Power
        // without those two bands lands in the last case, whatever other bands it has.
        if (hw.supportsPower && lowBands)
            count(tick::powerAndLowBandsInstrument);
        else if (!hw.supportsPower && (lowBands || hw.supports6GHz || hw.supportsSubGhz))
            count(tick::spectrumOnlyInstrument);
        else if (hw.supportsPower)
            count(tick::powerOnlyInstrument);
        count(tick::connected);
        if (!spectrumMode)
            count(tick::connectedPowerView);
        if (cursors.cursorsOn) {
            count(tick::cursorsOn);
            // The waterfall counts both cursors whatever is selected. Elsewhere the vertical one
            // wins when both are selected.
            if (waterfall || (cursors.horizontalSelected && !cursors.verticalSelected))
                count(tick::horizontalCursor);
            if (waterfall || cursors.verticalSelected)
                count(tick::verticalCursor);
        }
    } else {
        if (!state.hasHardwareEverConnected(*environment.store))
            count(tick::demoBeforeAnyInstrument);
        count(tick::demo);
    }

    if (!spectrumMode) {
        // Finds the counter by position in the table: measurement 13 is at index 3 and counts at
        // the first counter plus 3. A measurement shown in two slots counts twice, one not in the
        // table not at all.
        for (uint8_t measurement : power.measurementSlots)
            for (int c = 0; c < 15; ++c)
                if (countedMeasurements[c] == measurement)
                    count(nth(tick::powerMeasurementFirst, c));
    }

    if (connected && !spectrumMode && !state.isRollingPowerMode()) {
        // In view means within five time scales on either side, ends included: a scale of 2 gives
        // -10 to 10.
        const float limit = 5.0f * state.powerTimeScale();
        const bool within = -limit <= power.triggerPosition && power.triggerPosition <= limit;
        if (power.triggerPower == TriggerSource::power) {
            count(tick::powerTrigger);
            count(power.analogSlope == TriggerSlope::rising ? tick::powerTriggerRising : tick::powerTriggerFalling);
            count(within ? tick::powerTriggerInView : tick::powerTriggerOutOfView);
        } else {
            count(tick::digitalTrigger);
            if (power.digitalType <= 3)
                count(nth(tick::digitalTypeFirst, power.digitalType));
            count(power.digitalSlope1 ? tick::digitalFirstSlopeSet : tick::digitalFirstSlopeClear);
            // Type 0 has no second slope to count.
            if (power.digitalType != 0)
                count(power.digitalSlope2 ? tick::digitalSecondSlopeSet : tick::digitalSecondSlopeClear);
            count(within ? tick::digitalTriggerInView : tick::digitalTriggerOutOfView);
        }
        count(power.triggerAuto == TriggerMode::automatic ? tick::automaticTrigger : tick::normalTrigger);
    }

    switch (state.runState.load()) {
    case RunState::running:
        count(tick::running);
        break;
    case RunState::paused:
        count(tick::paused);
        break;
    // Armed and captured are two stages of one single trace and share a counter.
    case RunState::singleArmed:
    case RunState::singleCaptured:
        count(tick::singleTrace);
        break;
    }

    if (spectrumMode) {
        count(tick::spectrumView);
        count(spectrum.viewMode == ViewMode::waterfall ? tick::waterfallPlot : tick::spectrumPlot);
        // Each trace slot has its own block of counters, traceSlotStride apart, so the same wave
        // in slots 0 and 1 is counted separately. Waves after heatMap have no counter.
        for (int slot = 0; slot < 3; ++slot)
            if (spectrum.traceWave[slot] <= TraceWave::heatMap)
                count(nth(tick::traceWaveFirst + tick::traceSlotStride * slot,
                          static_cast<int>(spectrum.traceWave[slot])));
    } else {
        // The index is checked against the 18 counters, 0 to 17, so that a larger one cannot spill
        // into those behind them.
        if (!hw.powerTimeScales.empty() && power.timeScaleIndex >= 0 && power.timeScaleIndex <= 17)
            count(nth(tick::powerTimeScaleFirst, power.timeScaleIndex));
        count(tick::powerView);
    }

    // An instrument without an attenuator counts like one at step 0.
    if (!hw.supportsAttenuator)
        count(tick::internalAttenuationFirst);
    else if (common.internalAttenuationIndex <= 7)
        count(nth(tick::internalAttenuationFirst, common.internalAttenuationIndex));
    count(externalAttenuationCounter(common.externalAttenuation));
    for (TraceWave wave : spectrum.traceWave) {
        // Counts above five share the last counter, so 8 peaks count as 5; a trace that is not a
        // line wave counts as 0 peaks.
        const int v = isLineWave(wave) ? std::min<int>(5, spectrum.peakCounts[lineWaveIndex(wave)]) : 0;
        count(nth(tick::peakCountFirst, v));
    }

    if (spectrumMode) {
        // Guide 0 counts twice, as off here and as the first of the eight guide counters below.
        count(spectrum.guide24 == 0 ? tick::guide24Off : tick::guide24On);
        if (spectrum.guide24 >= 0 && spectrum.guide24 <= 7)
            count(nth(tick::guide24First, spectrum.guide24));
        count(spectrum.guide5 == 0 ? tick::guide5Off : tick::guide5On);
        if (spectrum.guide5 == 0)
            count(tick::guide5None);
        // Plans 8 to 11 have counters of their own; 1 to 7 show up just as on.
        if (spectrum.guide5 >= 8 && spectrum.guide5 <= 11)
            count(nth(tick::guide5First, spectrum.guide5 - tick::guide5FirstPlan));
        count(tick::spectrumViewBesideGuides);
        count(spectrum.heatMapColorScheme == 0 ? tick::heatMapFirstScheme : tick::heatMapOtherScheme);
    }

    if (!connected) {
        // Scenarios 4 to 11 are counted together with scenario 0, and higher ones are left out.
        const uint8_t scenario = state.demoSettings.demoScenario;
        if (scenario <= 3)
            count(nth(tick::demoSignalFirst, scenario));
        else if (scenario <= 11)
            count(tick::demoSignalFirst);
    }

    if (common.units == PowerUnits::dBm)
        count(tick::unitsDbm);
    else if (common.units == PowerUnits::watts)
        count(tick::unitsWatts);

    // Counted just for instruments able to scan on 2.4 or 5 GHz, so off means switched off and not
    // unsupported.
    if (connected && spectrumMode && (hw.ssid2p4GHz || hw.ssid5GHz))
        count(spectrum.ssidScanOn ? tick::ssidScanOn : tick::ssidScanOff);
    if (spectrumMode) {
        switch (spectrum.band) {
        case SpectrumBand::Ghz2p4:
            count(tick::band24GHz);
            break;
        case SpectrumBand::Ghz5:
            count(tick::band5GHz);
            break;
        case SpectrumBand::SubGhz: {
            const auto region = static_cast<int>(spectrum.subGhzRegion);
            // Regions 6 and 7 share a counter, as do 0 to 5; other values have none.
            if (region == 6 || region == 7)
                count(tick::subGhz315Or433MHz);
            else if (region <= 5)
                count(tick::subGhzRegional);
            break;
        }
        case SpectrumBand::Ghz6:
            break;
        }
        count(spectrum.amplitudeZoom ? tick::amplitudeZoomOn : tick::amplitudeZoomOff);
    }

    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // One counter per hour of the local day: a tick at 14:30 goes to firstHourByte + 14. If the
    // local time cannot be found, no hour is counted.
    if (localtime_r(&now, &local))
        count(usage::firstHourByte + local.tm_hour);
}
