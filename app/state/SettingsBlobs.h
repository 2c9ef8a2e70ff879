#pragma once

#include "records/CommonSettings.h"
#include "records/CursorSettings.h"
#include "records/DemoSettings.h"
#include "records/PowerChannelSettings.h"
#include "records/PowerSettings.h"
#include "records/SpectrumSettings.h"

#include <cstdint>
#include <span>
#include <vector>

// The settings generation and blob layout a slot is written with.
inline constexpr int32_t settingsAppVersion = 11;
inline constexpr int32_t settingsLayoutVersion = 7;

using SettingsBlob = std::span<const uint8_t>;

// The bytes of a record as the settings store keeps it.
template <typename Record>
SettingsBlob recordBytes(const Record& record)
{
    return {reinterpret_cast<const uint8_t*>(&record), sizeof(Record)};
}

// Readers of stored blobs written with layout version 0-7. A blob shorter
// than its layout needs leaves the record as it was; fields an older
// layout lacks keep their values.
void readCursorSettings(CursorSettings& record, SettingsBlob blob, int32_t version);
void readCommonSettings(CommonSettings& record, SettingsBlob blob, int32_t version);
void readSpectrumSettings(SpectrumSettings& record, SettingsBlob blob, int32_t version);
void readPowerSettings(PowerSettings& record, SettingsBlob blob);
void readPowerChannelSettings(PowerChannelSettings& record, SettingsBlob blob);
// Also resets the demo's option and active flags, whatever was stored.
void readDemoSettings(DemoSettings& record, SettingsBlob blob, int32_t version);

// What every load does to the spectrum settings after reading them: a
// refresh interval below 20 s (other than 0, scan always) becomes 20 s and
// both colour schemes start from 0.
void normalizeSpectrumSettings(SpectrumSettings& record);

// A list of float lists: for each inner list a 32-bit element count and the
// floats, little-endian; an empty outer list is zero bytes. Decoding stops
// at the first inner list that does not fit.
std::vector<uint8_t> encodeFloatLists(const std::vector<std::vector<float>>& lists);
std::vector<std::vector<float>> decodeFloatLists(SettingsBlob blob);

// A raw float list, little-endian, no count; a trailing partial float is
// ignored.
std::vector<uint8_t> encodeFloats(const std::vector<float>& values);
std::vector<float> decodeFloats(SettingsBlob blob);
