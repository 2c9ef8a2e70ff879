/*
 * Frames and decodes spectrum packets against a table of sweeps, whose entry gives the level
 * count, band code and calibration to apply.
 */
#include "protocols/BandSweep.h"

#include "protocols/AccessoryProtocol.h"
#include "protocols/WireFormat.h"

#include <algorithm>

void BandCalibration::read(const uint8_t* pair, uint8_t noise)
{
    multiplier = wire::readFloat(pair);
    offset = wire::readFloat(pair + 4);
    rawNoise = noise;
    // With multiplier 0.5, offset -120 and noise byte 40, the floor is -120 + 20 = -100.
    noiseFloor = offset + multiplier * noise;
}

int bandSweepFrameLength(const uint8_t* data, unsigned available, std::span<const BandSweep> sweeps)
{
    if (available == 4 && (data[1] & 0x07) != 0)
        return 4;
    if (available < 3)
        return FrameLength::needMore;
    // Guards the table lookup below, since the selector comes straight from the packet.
    if (data[2] >= sweeps.size())
        return FrameLength::outOfRange;
    const unsigned length = 4 + sweeps[data[2]].levels;
    return available < length ? FrameLength::needMore : static_cast<int>(length);
}

int parseBandSweep(const uint8_t* data, unsigned length, float* values, unsigned capacity, unsigned* count,
                   int* bandCode, uint8_t* packetIndex, std::span<const BandSweep> sweeps, bool selectorInByte2)
{
    if (data == nullptr)
        return ParseStatus::nullArgument;
    if (length < 2)
        return ParseStatus::tooShort;
    if (data[0] != wire::sync)
        return ParseStatus::noSync;
    if (length < 3)
        return ParseStatus::tooShort;
    if (wire::packetType(data) != codeSpectrum)
        return ParseStatus::wrongType;
    // Cleared before the remaining checks, so the empty packet and later failures report no
    // levels.
    if (count != nullptr)
        *count = 0;
    if (length == 4 && (data[1] & 0x07) == 1)
        return ParseStatus::ok;
    const unsigned selector = selectorInByte2 ? data[2] : 0;
    if (selector >= sweeps.size())
        return ParseStatus::unsupported;
    const BandSweep& sweep = sweeps[selector];
    // Both the packet and the caller's array must hold the whole sweep; partial sweeps are not
    // decoded.
    if (length < 4 + sweep.levels || capacity < sweep.levels)
        return ParseStatus::tooShort;
    if (values == nullptr || count == nullptr)
        return ParseStatus::nullArgument;

    const float m = sweep.calibration->multiplier;
    const float b = sweep.calibration->offset;
    const float floor = sweep.calibration->noiseFloor;
    const uint8_t* levels = data + 4;
    // With multiplier 0.5, offset -120 and floor -100, byte 30 gives -105 and is raised to -100,
    // while byte 100 gives -70.
    for (unsigned i = 0; i < sweep.levels; ++i)
        values[i] = std::max(floor, levels[i] * m + b);
    *count = sweep.levels;
    // Only the low four bits count, so the index runs from 0 to 15.
    if (packetIndex != nullptr)
        *packetIndex = data[1] & 0x0F;
    if (bandCode != nullptr)
        *bandCode = sweep.bandCode;
    return ParseStatus::ok;
}
