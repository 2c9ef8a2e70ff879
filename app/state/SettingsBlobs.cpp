/*
 * Turns stored settings bytes of layout versions 0 to 7 into the current records, and float lists
 * into bytes and back. Each record reader compares the blob's size with its layout before it
 * copies, so a short blob leaves the copied fields alone. Spectrum settings older than version 7
 * take two steps: first into the 93-byte layout of versions 4 to 6, then from there into the
 * record. Values are copied without a range check, and the records' field offsets are part of the
 * stored format, so moving a field breaks the reading of existing blobs.
 */
#include "state/SettingsBlobs.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstring>

namespace {

// A run of bytes moved from one layout to another.
struct Move {
    size_t from;
    size_t to;
    size_t size;
};

// Checks no bounds: callers compare the blob's size with the layout first. The two buffers must
// not overlap, because memcpy is used.
void applyMoves(const uint8_t* from, uint8_t* to, std::span<const Move> moves)
{
    for (const Move& m : moves)
        std::memcpy(to + m.to, from + m.from, m.size);
}

template <typename Record>
uint8_t* bytesOf(Record& record)
{
    return reinterpret_cast<uint8_t*>(&record);
}

// The spectrum settings of layout versions 4-6, 93 bytes, and where each of
// their fields lives in the current record.
constexpr size_t legacySpectrumSize = 93;
using LegacySpectrum = std::array<uint8_t, legacySpectrumSize>;

// Applied forwards to fill a record and backwards by legacyDefaults. Record bytes 8 and 80 to 83
// are no target here, so an old blob leaves them as the record had them.
constexpr Move legacyToCurrent[] = {
    {0, 0, 1},    // viewMode
    {4, 4, 4},    // band
    {8, 9, 1},    // ssidScanOn
    {9, 10, 1},   // ssidScanOff
    {10, 11, 2},  // the first two traceWave slots
    {28, 28, 8},  // heat-map and waterfall colour schemes
    {36, 36, 4},  // reserved word
    {40, 40, 8},  // waterfall thresholds
    {48, 48, 15}, // traceColors
    {63, 63, 1},  // peakTrace
    {64, 64, 7},  // peakCounts
    {72, 72, 4},  // guide24
    {76, 76, 4},  // guide5
    {80, 84, 1},  // channelGuideExpanded
    {81, 85, 1},  // amplitudeZoom
    {84, 88, 4},  // ssidRefreshSeconds
    {88, 92, 4},  // sort criteria and orders
    {92, 96, 1},  // ssidInfoShown
};

// Offsets in the 4-6 layout of fields that unpackLegacySpectrum sets to zero for some of the older
// versions.
constexpr size_t legacyScanOff = 9;
constexpr size_t legacyGuide5 = 76;
constexpr size_t legacyAmplitudeZoom = 81;

// Versions 0 and 1 sit the fields closer together.
constexpr Move version1ToLegacy[] = {
    {0, 0, 1},   {4, 4, 4},   {8, 8, 1},   {9, 10, 2},  {24, 28, 8}, {32, 36, 4}, {36, 40, 8}, {44, 48, 15},
    {59, 63, 1}, {60, 64, 7}, {68, 72, 4}, {72, 76, 4}, {76, 80, 1}, {80, 84, 4}, {84, 88, 4},
};
// Version 0 has no guide5, so what follows sits four bytes lower than in version 1:
// channelGuideExpanded is read from byte 72, not 76.
constexpr Move version0ToLegacy[] = {
    {0, 0, 1},    {4, 4, 4},   {8, 8, 1},   {9, 10, 2},  {24, 28, 8}, {32, 36, 4}, {36, 40, 8},
    {44, 48, 15}, {59, 63, 1}, {60, 64, 7}, {68, 72, 4}, {72, 80, 1}, {76, 84, 4}, {80, 88, 4},
};

// Runs the table from record to legacy, so a field that a shorter layout lacks, and that is not
// cleared later, reaches the record with its default. Bytes outside the table stay zero.
LegacySpectrum legacyDefaults()
{
    LegacySpectrum legacy{};
    const SpectrumSettings defaults;
    const uint8_t* current = reinterpret_cast<const uint8_t*>(&defaults);
    for (const Move& m : legacyToCurrent)
        std::memcpy(legacy.data() + m.from, current + m.to, m.size);
    return legacy;
}

// Unpacks a blob of layout 0-6 into the 4-6 layout; false when it is too short.
bool unpackLegacySpectrum(SettingsBlob blob, int32_t version, LegacySpectrum& legacy)
{
    legacy = legacyDefaults();
    const auto clear = [&](size_t offset, size_t size) { std::memset(legacy.data() + offset, 0, size); };
    if (version >= 4) {
        if (blob.size() < 93)
            return false;
        std::memcpy(legacy.data(), blob.data(), 93);
    } else if (version >= 2) {
        if (blob.size() < 92)
            return false;
        // Byte 92, ssidInfoShown, is not part of this copy and keeps the default set above.
        std::memcpy(legacy.data(), blob.data(), 92);
        if (version == 2)
            clear(legacyAmplitudeZoom, 1);
    } else {
        const bool v1 = version == 1;
        // The limits are the ends of the last source ranges: 84 + 4 = 88 for version 1 and 80 + 4
        // = 84 for version 0.
        if (blob.size() < (v1 ? 88u : 84u))
            return false;
        if (v1)
            applyMoves(blob.data(), legacy.data(), version1ToLegacy);
        else
            applyMoves(blob.data(), legacy.data(), version0ToLegacy);
        if (!v1)
            clear(legacyGuide5, 4);
        clear(legacyScanOff, 1);
        clear(legacyAmplitudeZoom, 1);
    }
    return true;
}

// Goes byte by byte, so the stored order does not depend on the processor: 0x12345678 becomes 78
// 56 34 12.
void appendWord(std::vector<uint8_t>& out, uint32_t word)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(word >> shift));
}

uint32_t readWord(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void appendFloats(std::vector<uint8_t>& out, const std::vector<float>& values)
{
    for (float v : values)
        appendWord(out, std::bit_cast<uint32_t>(v));
}

std::vector<float> readFloats(const uint8_t* p, size_t count)
{
    std::vector<float> values(count);
    for (size_t i = 0; i < count; ++i)
        values[i] = std::bit_cast<float>(readWord(p + 4 * i));
    return values;
}

} // namespace

void readCursorSettings(CursorSettings& record, SettingsBlob blob, int32_t version)
{
    if (version > 5) {
        if (blob.size() >= sizeof(CursorSettings))
            std::memcpy(bytesOf(record), blob.data(), sizeof(CursorSettings));
        return;
    }
    // The 44-byte layout held positions the current views read differently,
    // so all but the third pair start over.
    if (blob.size() < 44)
        return;
    std::memcpy(bytesOf(record), blob.data(), offsetof(CursorSettings, positions));
    // positions[4] and positions[5], the third pair, are not written here and keep what the record
    // held.
    for (size_t pair : {0, 1, 3, 4}) {
        record.positions[2 * pair] = 0.25f;
        record.positions[2 * pair + 1] = 0.75f;
    }
}

void readCommonSettings(CommonSettings& record, SettingsBlob blob, int32_t version)
{
    if (version > 3) {
        if (blob.size() >= sizeof(CommonSettings))
            std::memcpy(bytesOf(record), blob.data(), 11);
        return;
    }
    if (blob.size() < 16)
        return;
    // Byte 10 of the record has no source in this layout and keeps its value.
    static constexpr Move oldLayout[] = {
        {0, 0, 4},  // externalAttenuation
        {4, 4, 1},  // internalAttenuationIndex
        {8, 5, 4},  // reserved bytes, traceStyle, displayMode
        {12, 9, 1}, // units
    };
    applyMoves(blob.data(), bytesOf(record), oldLayout);
}

void readSpectrumSettings(SpectrumSettings& record, SettingsBlob blob, int32_t version)
{
    if (version >= 7) {
        if (blob.size() >= sizeof(SpectrumSettings))
            std::memcpy(bytesOf(record), blob.data(), 97);
        return;
    }
    LegacySpectrum legacy;
    if (!unpackLegacySpectrum(blob, version, legacy))
        return;
    applyMoves(legacy.data(), bytesOf(record), legacyToCurrent);
}

void normalizeSpectrumSettings(SpectrumSettings& record)
{
    const float refresh = record.ssidRefreshSeconds;
    // A negative interval becomes 20 as well, while NaN is left as it is.
    if (refresh != 0.0f && !std::isnan(refresh) && refresh < 20.0f)
        record.ssidRefreshSeconds = 20.0f;
    record.heatMapColorScheme = 0;
    record.waterfallColorScheme = 0;
}

void readPowerSettings(PowerSettings& record, SettingsBlob blob)
{
    if (blob.size() >= sizeof(PowerSettings))
        std::memcpy(bytesOf(record), blob.data(), sizeof(PowerSettings));
}

void readPowerChannelSettings(PowerChannelSettings& record, SettingsBlob blob)
{
    if (blob.size() >= sizeof(PowerChannelSettings))
        std::memcpy(bytesOf(record), blob.data(), 11);
}

void readDemoSettings(DemoSettings& record, SettingsBlob blob, int32_t version)
{
    // Up to version 4 the record's fourth byte is not read and keeps its value.
    const size_t needed = version > 4 ? 4 : 3;
    if (blob.size() >= needed)
        std::memcpy(bytesOf(record), blob.data(), needed);
    // Set even when the blob was too short to be read.
    record.demoOption = 1;
    record.demoActive = 0;
}

// {{1.0f}, {}} gives 12 bytes: the count 1, the four bytes of the float, then the count 0.
std::vector<uint8_t> encodeFloatLists(const std::vector<std::vector<float>>& lists)
{
    std::vector<uint8_t> out;
    for (const std::vector<float>& list : lists) {
        appendWord(out, static_cast<uint32_t>(list.size()));
        appendFloats(out, list);
    }
    return out;
}

std::vector<std::vector<float>> decodeFloatLists(SettingsBlob blob)
{
    std::vector<std::vector<float>> lists;
    size_t offset = 0;
    while (offset + 4 <= blob.size()) {
        // Held in 64 bits because a damaged count could wrap in 32: for 0xFFFFFFFF, 4 + 4 * count
        // would come out as 0 and pass the test below.
        const uint64_t count = readWord(blob.data() + offset);
        if (4 + 4 * count > blob.size() - offset)
            break;
        lists.push_back(readFloats(blob.data() + offset + 4, static_cast<size_t>(count)));
        offset += 4 + 4 * static_cast<size_t>(count);
    }
    return lists;
}

std::vector<uint8_t> encodeFloats(const std::vector<float>& values)
{
    std::vector<uint8_t> out;
    appendFloats(out, values);
    return out;
}

std::vector<float> decodeFloats(SettingsBlob blob) { return readFloats(blob.data(), blob.size() / 4); }
