#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// One queued usage record: a 700-byte slot whose first bytes are the
// record (616 for the records this application builds) and the rest zero.
// Only the length field (bytes 2-3) is big-endian.
struct AnalyticsRecord {
    static constexpr size_t slotSize = 700;
    static constexpr uint16_t builtLength = 616;
    static constexpr uint8_t type = 7;
    static constexpr uint8_t formatVersion = 1;

    std::array<uint8_t, slotSize> bytes{};
    // Numbers each queued record so that the sender removes exactly what it
    // sent; not part of the record.
    uint64_t serial = 0;

    uint16_t length() const { return static_cast<uint16_t>(bytes[2] << 8 | bytes[3]); }
};

// Record offsets of the identity and calibration fields.
namespace analyticsOffset {
inline constexpr int appVersion = 4;      // 12 bytes
inline constexpr int platform = 16;       // 12
inline constexpr int osVersion = 28;      // 24
inline constexpr int languageCode = 52;   // 4
inline constexpr int countryCode = 56;    // 4
inline constexpr int deviceModel = 60;    // 24
inline constexpr int installationId = 84; // 41
inline constexpr int product = 125;
inline constexpr int siliconId = 134;   // 40
inline constexpr int calibration = 176; // to 259
inline constexpr int noiseFloors = 216;
inline constexpr int attenuationTable = 224;
inline constexpr int attenuationExtra = 256;
inline constexpr int calibrationEnd = 260;
inline constexpr int currentTime = 260;
inline constexpr int demoFirstRun = 268;
inline constexpr int hardwareFirstConnect = 276;
inline constexpr int daysDemoToHardware = 288;
} // namespace analyticsOffset
