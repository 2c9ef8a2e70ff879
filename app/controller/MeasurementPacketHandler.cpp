#include "controller/MeasurementPacketHandler.h"

#include "controller/ControllerServices.h"
#include "controller/DataLogWriter.h"
#include "controller/DeviceControllerState.h"
#include "controller/InstrumentChecks.h"
#include "controller/PowerMeasurements.h"
#include "history/HistoryBandCode.h"
#include "history/HistoryDatabase.h"
#include "protocols/AccessoryProtocol.h"
#include "protocols/AccessoryProtocolSondu.h"
#include "services/DataLogText.h"
#include "state/AppState.h"
#include "state/StateLocks.h"

#include <algorithm>
#include <array>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace {

constexpr unsigned powerCapacity = 1000;
constexpr unsigned spectrumCapacity = 768;
constexpr uint8_t noPacketIndex = 255;
constexpr size_t rollingHistoryLimit = 2000;
constexpr unsigned logDecimals = 4;
constexpr int powerBlockKind = 1;
constexpr float maxDecimationFactor = 1.0e6f;
constexpr int64_t longWithoutTriggerMs = 10000;
constexpr int64_t uncertainTriggerMs = 2000;

// What a spectrum band code of the parser selects.
struct SpectrumRoute {
    SpectrumBand band;
    BandSlot slot;
    PacketAssembly DeviceControllerState::*assembly;
    unsigned keptPerSweep;
};

constexpr SpectrumRoute spectrumRoutes[] = {
    {SpectrumBand::Ghz2p4, BandSlot::Ghz2p4, &DeviceControllerState::band24Assembly, 256},
    {SpectrumBand::Ghz5, BandSlot::Ghz5, &DeviceControllerState::band5Assembly, 512},
    {SpectrumBand::SubGhz, BandSlot::SubGhz, &DeviceControllerState::subGhzAssembly, 256},
    {SpectrumBand::Ghz6, BandSlot::Ghz6, &DeviceControllerState::band6Assembly, 768},
};

const SpectrumRoute* routeOf(int bandCode)
{
    if (bandCode < bandCode2p4GHz || bandCode > bandCode6GHz)
        return nullptr;
    return &spectrumRoutes[bandCode - bandCode2p4GHz];
}

// The protocol to parse a measurement packet with; null while the run
// state drops measurements (paused, or a single sweep captured).
std::shared_ptr<AccessoryProtocol> measurementProtocol(const AppState& state, DeviceControllerState& controller,
                                                       int length)
{
    if (!isRunningOrArmed(state.runState) || length <= 0)
        return nullptr;
    return controller.currentProtocol();
}

// Seconds between two samples of a power trace: the time scale is per
// division and a trace spans ten divisions. 0, which measures nothing, for
// an instrument that reports no points per trace.
float sampleInterval(const AppState& state)
{
    const int32_t points = state.hardware.powerTracePoints;
    return points > 0 ? state.powerTimeScale() * 10.0f / static_cast<float>(points) : 0.0f;
}

// How many samples the rolling view drops after each one it keeps.
int decimationFactor(const AppState& state)
{
    const HardwareInfo& hardware = state.hardware;
    if (hardware.rollBaseIndex < 0)
        return 0;
    const bool polled = hardware.product == AccessoryProtocolSondu::familyCode;
    const int32_t reference = polled ? hardware.rollThresholdIndex : hardware.rollBaseIndex;
    if (reference < 0 || static_cast<size_t>(reference) >= hardware.powerTimeScales.size())
        return 0;
    const float ratio = state.powerTimeScale() / hardware.powerTimeScales[static_cast<size_t>(reference)];
    if (!(ratio >= 0.0f))
        return 0;
    // The bound keeps the conversion defined for an absurd scale list.
    int factor = static_cast<int>(std::min(ratio, maxDecimationFactor));
    if (polled && state.powerSettings.timeScaleIndex == hardware.rollThresholdIndex - 1)
        factor *= 2;
    return factor;
}

// Keeps one sample and drops the next factor ones, the countdown running
// on from packet to packet; returns how many of the samples were kept.
size_t decimate(const float* samples, unsigned count, int factor, int& countdown, float* kept)
{
    size_t keptCount = 0;
    for (unsigned i = 0; i < count; ++i) {
        if (countdown != 0) {
            --countdown;
            continue;
        }
        kept[keptCount++] = samples[i];
        countdown = factor;
    }
    return keptCount;
}

// Adds kept samples to the rolling view, which shows the newest 2000, and
// measures the newest trace's worth.
void roll(AppState& state, std::span<const float> kept, float dt)
{
    std::vector<float>& rolled = state.liveChannel.rollingHistory;
    state.liveChannel.appendRollingSamples(std::vector<float>(kept.begin(), kept.end()));
    if (rolled.size() > rollingHistoryLimit)
        rolled.erase(rolled.begin(), rolled.end() - rollingHistoryLimit);
    const size_t shown = std::min(static_cast<size_t>(std::max(state.hardware.powerTracePoints, 0)), rolled.size());
    computePowerMeasurements(&state.powerMeasurements, std::span<const float>(rolled).subspan(rolled.size() - shown),
                             dt);
}

void updateTriggerStatus(AppState& state, DeviceControllerState& controller, bool triggered, int64_t now)
{
    if (triggered) {
        controller.lastTriggerTime = now;
        state.triggerStatus = 0;
        return;
    }
    const int64_t quiet = now - controller.lastTriggerTime;
    if (quiet >= longWithoutTriggerMs)
        state.triggerStatus = 1;
    else if (quiet >= uncertainTriggerMs)
        state.triggerStatus = 2;
}

// The data-log step before a block's rows: opens, continues or stops the
// log and writes the header the block needs. False when no rows follow.
bool beginLogBlock(AppState& state, DeviceControllerState& controller, DataLogWriter& log, bool spectrum,
                   SpectrumBand band, SubGhzRegion region, bool& absoluteFirstRow)
{
    DataLogState logState = state.dataLogState;
    if (logState == DataLogState::stopRequested) {
        log.close();
        state.dataLogState.compare_exchange_strong(logState, DataLogState::idle);
        return false;
    }
    std::string header;
    if (logState == DataLogState::startRequested) {
        log.open();
        state.dataLogState.compare_exchange_strong(logState, DataLogState::logging);
        header = log.buildHeader(true, spectrum, band, region);
        absoluteFirstRow = true;
    } else if (logState == DataLogState::logging) {
        if (log.isModeChanged())
            header = log.buildHeader(controller.dataLogHeaderPending, spectrum, band, region);
        else if (controller.dataLogHeaderPending)
            header = log.buildInfoLine();
        absoluteFirstRow = false;
    } else {
        return false;
    }
    if (!header.empty())
        log.write(header);
    return true;
}

void writeLogRow(DataLogWriter& log, bool absolute, int64_t offsetMs, const float* values, size_t count)
{
    log.write(log.formatTimestamp(absolute, offsetMs) + log.formatValues(values, count, logDecimals));
}

} // namespace

MeasurementPacketHandler::MeasurementPacketHandler(const ControllerServices& services,
                                                   DeviceControllerState& controller, DataLogWriter& dataLog)
    : services_(services), controller_(controller), dataLog_(dataLog)
{}

void MeasurementPacketHandler::handlePowerPacket(const unsigned char* packet, int length)
{
    AppState& state = *services_.appState;
    DeviceControllerState& c = controller_;
    const std::shared_ptr<AccessoryProtocol> protocol = measurementProtocol(state, c, length);
    if (!protocol)
        return;

    std::array<float, powerCapacity> values;
    unsigned count = 0;
    uint8_t packetIndex = noPacketIndex;
    bool triggered = false;
    if (protocol->parsePowerPacket(packet, static_cast<unsigned>(length), values.data(), powerCapacity, &count,
                                   &packetIndex, &triggered) != ParseStatus::ok)
        return;
    count = std::min(count, powerCapacity);

    const bool rolling = state.isRollingPowerMode();
    if (count == 0 || packetIndex == noPacketIndex) {
        c.lastDataBlockKind = powerBlockKind;
        return;
    }
    updateTriggerStatus(state, c, triggered, services_.now());
    // In normal trigger mode a trace is shown only when it triggered.
    if (state.powerSettings.triggerAuto == TriggerMode::normal && !rolling && !triggered) {
        c.lastDataBlockKind = powerBlockKind;
        return;
    }

    const float dt = sampleInterval(state);
    bool captureComplete = true;
    std::array<float, powerCapacity> kept;
    size_t keptCount = 0;
    {
        StateLocks locks(state, StateLocks::power);
        PowerChannel& live = state.liveChannel;
        std::span<const float> trace;
        if (rolling) {
            keptCount =
                decimate(values.data(), count, decimationFactor(state), c.powerDecimationCountdown, kept.data());
            roll(state, std::span<const float>(kept.data(), keptCount), dt);
            captureComplete = live.rollingHistory.size() >= rollingHistoryLimit;
        } else {
            const int packets = protocol->powerPacketsPerTrace();
            if (packets < 2) {
                trace = std::span<const float>(values.data(), count);
            } else if (c.powerAssembly.add(values.data(), count, packetIndex, static_cast<unsigned>(packets),
                                           *protocol)) {
                trace = c.powerAssembly.values;
            } else {
                c.lastDataBlockKind = powerBlockKind;
                return;
            }
            if (!trace.empty()) {
                live.appendTrace(std::vector<float>(trace.begin(), trace.end()));
                computePowerMeasurements(&state.powerMeasurements, trace, dt);
            }
        }

        bool absolute = false;
        if (beginLogBlock(state, c, dataLog_, false, SpectrumBand::Ghz2p4, SubGhzRegion::Usa, absolute)) {
            if (rolling) {
                const int64_t stepMs = static_cast<int64_t>(dt * 1000.0f);
                for (size_t k = 0; k < keptCount; ++k)
                    writeLogRow(dataLog_, absolute && k == 0, static_cast<int64_t>(k) * stepMs, &kept[k], 1);
            } else {
                writeLogRow(dataLog_, absolute, 0, trace.data(), trace.size());
            }
            c.dataLogHeaderPending = false;
        }
    }
    // The rolling samples are recorded with the power lock released: the
    // screen takes it every frame, and a write may wait for the disk.
    if (rolling && state.liveHistory && state.liveHistory->isOpen())
        state.liveHistory->insertPowerEvent(kept.data(), static_cast<int>(keptCount), 0);
    state.powerDrag.active = false;

    if (captureComplete) {
        RunState armed = RunState::singleArmed;
        if (state.runState.compare_exchange_strong(armed, RunState::singleCaptured) && c.ready) {
            c.changePending = false;
            c.state = LinkState::stopStream;
        }
    }
    c.lastDataBlockKind = powerBlockKind;
}

void MeasurementPacketHandler::handleSpectrumPacket(const unsigned char* packet, int length, bool fromDevice)
{
    AppState& state = *services_.appState;
    DeviceControllerState& c = controller_;
    const std::shared_ptr<AccessoryProtocol> protocol = measurementProtocol(state, c, length);
    if (!protocol)
        return;

    std::array<float, spectrumCapacity> values;
    unsigned count = 0;
    int bandCode = 0;
    uint8_t packetIndex = noPacketIndex;
    if (protocol->parseSpectrumPacket(packet, static_cast<unsigned>(length), values.data(), spectrumCapacity, &count,
                                      &bandCode, &packetIndex) != ParseStatus::ok)
        return;
    count = std::min(count, spectrumCapacity);

    // The first sweep tells the state machine that the stream runs (the
    // polled family keeps asking instead).
    if (!state.hardware.keepPolling) {
        LinkState waiting = c.state;
        if (waiting == LinkState::requestStream || waiting == LinkState::awaitingData)
            c.state.compare_exchange_strong(waiting, LinkState::streaming);
    }
    if (count == 0 || packetIndex == noPacketIndex)
        return;

    std::vector<float> recorded;
    int recordedBandCode = 0;
    {
        // The sweep reaches the views through the live history, which
        // marks the frame when it is read back.
        StateLocks locks(state, StateLocks::trace, StateLocks::Views::unchanged);
        const SpectrumRoute* route = routeOf(bandCode);
        if (!route)
            return;
        std::span<const float> sweep(values.data(), count);
        const int packets = protocol->spectrumPacketsPerSweep(bandCode);
        if (packets > 1) {
            PacketAssembly& assembly = c.*(route->assembly);
            if (!assembly.add(values.data(), count, packetIndex, static_cast<unsigned>(packets), *protocol))
                return;
            sweep = assembly.values;
        }
        if (sweep.empty() || (fromDevice && !admitSweep(slotIndex(route->slot))))
            return;

        const SubGhzRegion region = state.spectrumSettings.subGhzRegion;
        const size_t kept = std::min<size_t>(sweep.size(), route->keptPerSweep);
        recorded.assign(sweep.begin(), sweep.begin() + static_cast<std::ptrdiff_t>(kept));
        recordedBandCode = historyBandCodeOf(route->band, region);

        bool absolute = false;
        if (beginLogBlock(state, c, dataLog_, true, route->band, region, absolute)) {
            const int32_t points = state.hardware.bandPoints[slotIndex(route->slot)];
            writeLogRow(dataLog_, absolute, 0, sweep.data(), std::min(kept, static_cast<size_t>(std::max(points, 0))));
            c.dataLogHeaderPending = false;
        }
        // A sub-GHz region without a log format leaves the kind as it was.
        if (const int kind = dataBlockKind(false, route->band, region); kind != 0)
            c.lastDataBlockKind = kind;
    }
    // Recorded with the trace lock released: the screen takes it every
    // frame, and a write may wait for the disk.
    if (state.liveHistory && state.liveHistory->isOpen())
        state.liveHistory->insertSpectrumEvent(recorded.data(), static_cast<int>(recorded.size()), recordedBandCode);
}

bool MeasurementPacketHandler::admitSweep(size_t slot)
{
    DeviceControllerState& c = controller_;
    if (c.sweepRate.admit(slot, services_.now()))
        return true;
    if (c.floodSaid.exchange(true))
        return false;
    services_.tell(ScreenLogLevel::warning, floodLine(c.currentUsbPlace(), c.sweepRate.ratePerSecond(slot)));
    return false;
}
