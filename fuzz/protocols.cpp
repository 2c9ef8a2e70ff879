// Feeds arbitrary byte streams to the instrument protocols the way the
// device controller does: cut into frames with each family's frame-length
// rule, every frame handed to the parser of its type, multi-packet sweeps
// and traces reordered, and settings commands built from fuzzed settings
// against the calibration the fuzzed discover replies left behind.
#include "controller/PowerMeasurements.h"
#include "protocols/AccessoryProtocolSondu.h"
#include "protocols/AccessoryProtocolSondu2.h"
#include "protocols/AccessoryProtocolSondu25.h"
#include "protocols/AccessoryProtocolSondu25_v2.h"
#include "protocols/AccessoryProtocolSondu6E.h"
#include "protocols/AccessoryProtocolSonduS1G.h"
#include "protocols/WireFormat.h"
#include "radio/AccessPoint.h"
#include "state/AppState.h"

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

namespace {

// A made-up key, so that the authenticated families run their cipher.
AuthenticationSecrets fuzzSecrets()
{
    AuthenticationSecrets s;
    s.key = {1, 2, 3, 4, 5, 6, 7, 8};
    s.roundConstant = 0x1234;
    s.answerAddend = 9;
    return s;
}

using Factory = std::unique_ptr<AccessoryProtocol> (*)();
// The order gives inputs their meaning: the first byte modulo the table size picks the entry, so
// with six entries byte 8 picks index 2. Inserting or moving an entry makes saved inputs exercise
// other families.
constexpr Factory factories[] = {
    [] { return std::unique_ptr<AccessoryProtocol>(new AccessoryProtocolSondu); },
    [] { return std::unique_ptr<AccessoryProtocol>(new AccessoryProtocolSondu2); },
    [] { return std::unique_ptr<AccessoryProtocol>(new AccessoryProtocolSondu25); },
    [] { return std::unique_ptr<AccessoryProtocol>(new AccessoryProtocolSondu6E(fuzzSecrets())); },
    [] { return std::unique_ptr<AccessoryProtocol>(new AccessoryProtocolSonduS1G); },
    [] { return std::unique_ptr<AccessoryProtocol>(new AccessoryProtocolSondu25_v2(fuzzSecrets())); },
};

std::unique_ptr<AccessoryProtocol> protocolFor(uint8_t selector)
{
    return factories[selector % std::size(factories)]();
}

// Sweeps or traces gathered from several packets, as the controller keeps them.
struct Assembly {
    // Samples lie in arrival order, one run per accepted packet, and order holds the packet index
    // of each run.
    std::vector<float> values;
    std::vector<uint8_t> order;

    void add(const AccessoryProtocol& p, const float* v, unsigned count, uint8_t index, unsigned packets)
    {
        // Index 0 starts a new set, so a set still incomplete at that point is dropped.
        if (index == 0 && !order.empty()) {
            values.clear();
            order.clear();
        }
        // An index outside the set is dropped before it can reach reorderSamples.
        if (index >= packets)
            return;
        order.push_back(index);
        values.insert(values.end(), v, v + count);
        // Completion goes by the number of packets accepted, not by distinct indices: with three
        // packets per set, 0, 2, 2 is also handed to reorderSamples. The set stays in place until
        // the next index 0.
        if (order.size() >= packets)
            p.reorderSamples(values.data(), static_cast<unsigned>(values.size()), order.data(),
                             static_cast<unsigned>(order.size()));
    }
};

void handleFrame(AccessoryProtocol& p, HardwareInfo& info, const uint8_t* frame, unsigned length, Assembly& power,
                 Assembly& spectrum)
{
    // Both sample parsers share this buffer; the power parser is offered all 1000 places, the
    // spectrum parser only 768.
    float values[1000];
    unsigned count = 0;
    uint8_t index = 255;
    switch (wire::packetType(frame)) {
    case codePower: {
        bool triggered = false;
        if (p.parsePowerPacket(frame, length, values, 1000, &count, &index, &triggered) == 0 && count > 0) {
            // The parser was told how many values fit, so a larger count breaks its contract. The
            // abort comes before the count is used to read the buffer.
            if (count > 1000)
                std::abort();
            power.add(p, values, count, index, static_cast<unsigned>(p.powerPacketsPerTrace()));
            PowerMeasurementBlock m{};
            computePowerMeasurements(&m, std::span<const float>(values, count), 0.001f);
        }
        break;
    }
    case codeSpectrum: {
        int band = 0;
        if (p.parseSpectrumPacket(frame, length, values, 768, &count, &band, &index) == 0 && count > 0) {
            if (count > 768)
                std::abort();
            // The number of packets in a sweep depends on the band, which is known only once the
            // packet has been parsed.
            spectrum.add(p, values, count, index, static_cast<unsigned>(p.spectrumPacketsPerSweep(band)));
        }
        break;
    }
    case codeDiscover:
        p.parseDiscoverReply(frame, length, &info);
        break;
    case codeSsid: {
        bool start = false;
        bool complete = false;
        AccessPointList records;
        p.parseSsidRecords(frame, length, &start, &complete, &records);
        break;
    }
    case codeBattery: {
        float volts = 0;
        p.parseBatteryVoltage(frame, length, &volts);
        break;
    }
    case codeSettings:
        p.checkSettingsAck(frame, length);
        break;
    case codeStreamControl:
        p.checkStreamControlAck(frame, length);
        break;
    case codeAuthentication: {
        bool accepted = false;
        p.parseAuthenticationStatus(frame, length, &accepted);
        break;
    }
    default:
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // One state serves the whole process, and its hardware record is passed to the discover
    // parser, so what is written there can carry over to later inputs.
    static AppState* state = new AppState;
    std::unique_ptr<AccessoryProtocol> p = protocolFor(data[0]);

    // Every frame is parsed from its own copy, so a parser reading past the
    // frame it was given shows up under the address sanitizer.
    Assembly power;
    Assembly spectrum;
    size_t at = 1;
    while (at < size) {
        const unsigned available = static_cast<unsigned>(size - at);
        const int length = p->getFrameLength(data + at, available);
        if (length > 0) {
            // A positive length promises a whole frame within the bytes offered; a longer one
            // would make the copy below read past the input.
            if (static_cast<unsigned>(length) > available)
                std::abort();
            std::vector<uint8_t> frame(data + at, data + at + length);
            handleFrame(*p, state->hardware, frame.data(), static_cast<unsigned>(length), power, spectrum);
            at += static_cast<size_t>(length);
        } else if (length == FrameLength::needMore || length == FrameLength::outOfRange) {
            // No more bytes will follow in this input, so a frame that needs more can never be
            // completed.
            break;
        } else {
            // Stepping by at least one byte guarantees that the loop ends. A step of two from the
            // last byte leaves the position one past the size, which the loop condition handles.
            at += length == FrameLength::unusedType ? 2 : 1;
        }
    }

    // Settings from the first bytes of the input, built against whatever
    // calibration the stream left.
    std::memset(static_cast<void*>(&state->powerSettings), 0, sizeof state->powerSettings);
    // The structure is zeroed first, so an input shorter than it leaves zeros in the rest instead
    // of settings from the previous input.
    std::memcpy(static_cast<void*>(&state->powerSettings), data, std::min(size, sizeof state->powerSettings));
    // The selector byte is used again for the settings, which ties them to the family. For
    // example, 0x65 picks factory 5 (101 modulo 6), power display from bit 0, band 2 from bits 4
    // and 5, and an active channel selection from bit 6.
    state->commonSettings.displayMode = data[0] & 1 ? DisplayMode::power : DisplayMode::spectrum;
    state->commonSettings.internalAttenuationIndex = static_cast<uint8_t>(size);
    state->spectrumSettings.band = static_cast<SpectrumBand>(data[0] >> 4 & 3);
    state->spectrumSettings.subGhzRegion = static_cast<SubGhzRegion>(size % 11);
    state->channelSelectionActive = (data[0] & 0x40) != 0;
    // Nine bytes are the selector and two four-byte floats. The edges are raw bit patterns, so
    // they may be NaN, infinite or in reverse order; a shorter input leaves the edges as they
    // were.
    if (size >= 9) {
        float edges[2];
        std::memcpy(edges, data + 1, sizeof edges);
        state->selectionStartMHz = edges[0];
        state->selectionEndMHz = edges[1];
    }
    // The buffer has exactly the size the protocol asks for, so a builder writing beyond it shows
    // up under the address sanitizer. The same holds for the two buffers below.
    std::vector<uint8_t> command(static_cast<size_t>(p->getSettingsCommandSize()));
    p->buildSettingsCommand(command.data(), static_cast<unsigned>(command.size()), state);
    std::vector<uint8_t> scan(static_cast<size_t>(p->getSsidScanRequestSize()));
    // The bytes passed start with the selector and stop at 32, the longest an SSID can be.
    p->buildSsidScanRequest(scan.data(), static_cast<unsigned>(scan.size()), data[0] & 3,
                            std::vector<uint8_t>(data, data + std::min<size_t>(size, 32)));
    std::vector<uint8_t> answer(static_cast<size_t>(p->getAuthenticationResponseSize()));
    // This runs for every family, whether or not the stream held an authentication frame.
    p->buildAuthenticationResponse(answer.data(), static_cast<unsigned>(answer.size()));
    p->describeDevice();
    return 0;
}
