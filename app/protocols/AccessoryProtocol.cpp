/*
 * Gives an instrument family its default answers and the helpers it builds on: request building,
 * reply checks and the reordering of samples gathered from several packets. The defaults report a
 * missing feature through a status code and leave the output arguments untouched. The reply checks
 * test the pointer, then the length, then the content, so no byte is read before it is known to be
 * there. Both reorderings share one validation and one copying routine and differ in the position
 * formula they pass in.
 */
#include "protocols/AccessoryProtocol.h"

#include "protocols/WireFormat.h"
#include "radio/AccessPoint.h"

#include <algorithm>
#include <vector>

AccessoryProtocol::~AccessoryProtocol() = default;

int AccessoryProtocol::spectrumPacketsPerSweep(int) const { return 1; }

// Shares checkAck with the other acknowledgements; three bytes are the least that is accepted.
int AccessoryProtocol::checkSettingsAck(const uint8_t* data, unsigned length) const
{
    return checkAck(data, length, 3, codeSettings);
}

int AccessoryProtocol::parsePowerPacket(const uint8_t*, unsigned, float*, unsigned, unsigned*, uint8_t*, bool*) const
{
    return ParseStatus::unsupported;
}

int AccessoryProtocol::buildPowerRequest(uint8_t*, unsigned) const { return buildFailed; }

int AccessoryProtocol::buildSpectrumRequest(uint8_t* buffer, unsigned size) const
{
    return buildRequest(buffer, size, codeSpectrum);
}

int AccessoryProtocol::parseSsidRecords(const uint8_t*, unsigned, bool*, bool*, AccessPointList*) const
{
    return ParseStatus::unsupported;
}

int AccessoryProtocol::buildSsidScanRequest(uint8_t*, unsigned, int, const std::vector<uint8_t>&) const
{
    return buildFailed;
}

int AccessoryProtocol::checkStreamControlAck(const uint8_t*, unsigned) const { return ParseStatus::unsupported; }

int AccessoryProtocol::buildStreamControlCommand(uint8_t*, unsigned) const { return buildFailed; }

int AccessoryProtocol::parseAuthenticationStatus(const uint8_t*, unsigned, bool*) const
{
    return ParseStatus::unsupported;
}

int AccessoryProtocol::buildAuthenticationResponse(uint8_t*, unsigned) { return buildFailed; }

int AccessoryProtocol::parseBatteryVoltage(const uint8_t*, unsigned, float*) const { return ParseStatus::unsupported; }

int AccessoryProtocol::buildBatteryVoltageRequest(uint8_t*, unsigned) const { return buildFailed; }

namespace {

// The checks both placements share; false when the placement must not run.
// Sets done when there is nothing to move.
bool reorderable(const float* values, unsigned count, const uint8_t* packetOrder, unsigned packets, bool* done)
{
    *done = false;
    if (values == nullptr || packetOrder == nullptr || count == 0 || packets == 0)
        return false;
    // A single packet is already in place, so its index is not looked at.
    if (packets == 1) {
        *done = true;
        return true;
    }
    // An index at or above packets would make place write past the end. Repeated indices pass: the
    // later packet then overwrites the earlier one.
    return std::all_of(packetOrder, packetOrder + packets, [packets](uint8_t i) { return i < packets; });
}

// Moves value k of the j-th arrived packet to position(index, k), working in
// a copy so that positions no packet covers keep their input values.
template <typename Position>
void place(float* values, unsigned count, const uint8_t* packetOrder, unsigned packets, Position position)
{
    // Rounds down: 101 values in 2 packets give 50 each, and the highest position written is 99,
    // so value 100 stays where it was.
    const unsigned perPacket = count / packets;
    std::vector<float> scratch(values, values + count);
    for (unsigned j = 0; j < packets; ++j)
        for (unsigned k = 0; k < perPacket; ++k)
            scratch[position(packetOrder[j], k, perPacket)] = values[j * perPacket + k];
    std::copy(scratch.begin(), scratch.end(), values);
}

} // namespace

// With values a b c d and packetOrder {1, 0}, packet 1 arrived first: a and b go to bins 1 and 3,
// c and d to bins 0 and 2, which gives c a d b. Packets that arrived in order still have to be
// spread out, so there is no shortcut for them here.
bool AccessoryProtocol::reorderInterleaved(float* values, unsigned count, const uint8_t* packetOrder, unsigned packets)
{
    // Needs no initial value, since reorderable sets it before its first return.
    bool done;
    if (!reorderable(values, count, packetOrder, packets, &done))
        return false;
    if (!done)
        place(values, count, packetOrder, packets,
              [packets](unsigned i, unsigned k, unsigned) { return i + k * packets; });
    return true;
}

bool AccessoryProtocol::reorderBlocks(float* values, unsigned count, const uint8_t* packetOrder, unsigned packets)
{
    bool done;
    if (!reorderable(values, count, packetOrder, packets, &done))
        return false;
    // Blocks that arrived as 0, 1, 2, ... already stand in bin order, and the scratch copy is
    // spared.
    bool inOrder = true;
    for (unsigned j = 0; j < packets && inOrder; ++j)
        inOrder = packetOrder[j] == j;
    if (!done && !inOrder)
        place(values, count, packetOrder, packets,
              [](unsigned i, unsigned k, unsigned perPacket) { return i * perPacket + k; });
    return true;
}

// Returns the number of bytes written, which is also the length stored in byte 1. Nothing is
// written when the buffer is missing or too small.
int AccessoryProtocol::buildRequest(uint8_t* buffer, unsigned size, uint8_t code)
{
    if (buffer == nullptr || size < 3)
        return buildFailed;
    buffer[0] = wire::sync;
    buffer[1] = 3;
    buffer[2] = code;
    return 3;
}

// replyLength must be at least 3, because the family code is read from byte 2. A well-formed reply
// from another family gives unsupported, not wrongType.
int AccessoryProtocol::checkDiscoverReply(const uint8_t* data, unsigned length, unsigned replyLength, uint8_t family)
{
    if (data == nullptr)
        return ParseStatus::nullArgument;
    if (length < replyLength)
        return ParseStatus::tooShort;
    if (data[0] != wire::sync)
        return ParseStatus::noSync;
    if (wire::packetType(data) != codeDiscover)
        return ParseStatus::wrongType;
    return data[2] == family ? ParseStatus::ok : ParseStatus::unsupported;
}

// minLength must cover the sync byte and the type byte, as both are read once the length check has
// passed.
int AccessoryProtocol::checkAck(const uint8_t* data, unsigned length, unsigned minLength, unsigned type)
{
    if (data == nullptr)
        return ParseStatus::nullArgument;
    if (length < minLength)
        return ParseStatus::tooShort;
    if (data[0] != wire::sync)
        return ParseStatus::noSync;
    return wire::packetType(data) == type ? ParseStatus::ok : ParseStatus::wrongType;
}

// Without a sink the line is dropped; calling an empty std::function would throw.
void AccessoryProtocol::writeScreenLog(const std::string& line) const
{
    if (screenLog_)
        screenLog_(ScreenLogLevel::accessPointRecord, line);
}
