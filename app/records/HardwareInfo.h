#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

// A minimum and maximum level in dBm.
struct AmplitudeRange {
    float minimum;
    float maximum;
};

// Level = raw x multiplier + offset; a NaN multiplier marks the calibration
// as absent.
struct Calibration {
    float multiplier = std::numeric_limits<float>::quiet_NaN();
    float offset = std::numeric_limits<float>::quiet_NaN();

    bool present() const { return multiplier == multiplier; }
};

// Identity, capabilities, calibration and scale lists of the connected
// instrument (or of the one a replayed history file was recorded with).
// The discover parser of the instrument's family fills it, the replay path
// refills it from a history file; nothing resets it on disconnection.
// Four-band groups are indexed by BandSlot: sub-GHz, 2.4, 5, 6 GHz.
struct HardwareInfo {
    // Identity.
    uint8_t product = 0; // family code: 2, 6, 7, 10, 11 or 12
    uint8_t version = 0;
    uint8_t candidate = 0;
    std::array<uint8_t, 3> identityExtra{};
    uint8_t fpgaProtocol = 0;
    uint8_t fpgaVersion = 0;
    uint8_t requiresAuthentication = 0;
    uint8_t hasBattery = 0;

    // Capabilities.
    uint8_t supportsSubGhz = 0;
    uint8_t supports900MHz = 0;
    uint8_t supports433MHz = 0;
    uint8_t supports315MHz = 0;
    uint8_t supports2p4GHz = 0;
    uint8_t supports5GHz = 0;
    uint8_t supports6GHz = 0;
    uint8_t supportsSsid = 0;
    uint8_t ssid2p4GHz = 0;
    uint8_t ssid5GHz = 0;
    uint8_t ssid6GHz = 0;
    uint8_t supportsPower = 0;
    uint8_t supportsAttenuator = 0;
    uint8_t supportsRssiZoom = 0;
    uint8_t ssidWithoutScanPhases = 1;
    // Whether the instrument scans Wi-Fi networks in any band.
    bool reportsAccessPoints() const { return supportsSsid || ssid2p4GHz || ssid5GHz || ssid6GHz; }

    // Description and attenuator.
    std::string siliconId;
    uint8_t attenuatorPresent = 0;
    std::array<float, 8> attenuationSteps{};
    uint32_t attenuationStepCount = 0; // valid entries of attenuationSteps
    int32_t attenuationExtra = 0;
    std::array<uint8_t, 5> modeFlags{1, 1, 1, 1, 1};
    uint8_t keepPolling = 0;

    // Timing and sizes.
    int32_t reservedCount = 100;
    std::array<int32_t, 3> utilizationScale{100, 1000, 1000}; // 2.4, 5, 6 GHz
    int32_t powerTracePoints = 240;
    std::array<int32_t, 4> bandPoints{95, 95, 1000, 1000};
    std::array<int32_t, 4> heatMapRows{256, 256, 256, 256};
    std::array<float, 4> sweepPeriodSeconds{0.1f, 0.1f, 0.1f, 0.1f};
    float powerTracePeriodSeconds = 0.1f;
    float ssidFirstDelaySeconds = 0.0f;
    float ssidNextDelaySeconds = 2.0f;

    // Power view scales.
    std::vector<float> powerTimeScales; // seconds per division
    int32_t rollThresholdIndex = -1;    // time scales below it roll
    int32_t rollPointCount = 240;       // samples across a rolling trace
    int32_t rollBaseIndex = -1;
    std::vector<float> powerAmplitudeScales; // dB per division

    // Amplitude ranges and calibration.
    AmplitudeRange powerRange{-40.0f, 0.0f};
    AmplitudeRange subGhzRange{-90.0f, -10.0f};
    AmplitudeRange range2p4GHz{-90.0f, -10.0f};
    AmplitudeRange range5GHz{-90.0f, -10.0f};
    AmplitudeRange range6GHz{-90.0f, -10.0f};
    Calibration powerCalibration;
    Calibration subGhzCalibration;
    Calibration calibration2p4GHz;
    Calibration calibration5GHz;
    Calibration calibration6GHz;
    std::array<int8_t, 4> noiseFloorRaw{}; // raw level bytes, not dBm
};
