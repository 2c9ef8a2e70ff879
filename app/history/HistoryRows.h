#pragma once

#include <array>
#include <cstdint>
#include <string>

// A band's calibration as stored in HARDWARE_INFO; a NULL column reads as 0.
struct HistoryCalibration {
    float multiplier = 0.0f;
    float offset = 0.0f;
    float noiseFloor = 0.0f;
};

// One HARDWARE_INFO row read back: the instrument a span of events was
// recorded with.
struct HardwareInfoRow {
    int64_t id = -1;
    bool valid = false;
    uint8_t product = 0;
    uint8_t version = 0;
    uint8_t candidate = 0;
    uint8_t fpgaProtocol = 0;
    uint8_t fpgaVersion = 0;
    std::string siliconId;
    // The attenuator steps as the bits of their floats; unused entries 0.
    std::array<uint32_t, 8> attenuationWords{};
    HistoryCalibration calibration2p4GHz;
    HistoryCalibration calibration5GHz;
    HistoryCalibration calibration900MHz;
    HistoryCalibration calibration315MHz;
    HistoryCalibration calibration433MHz;
    float powerMultiplier = 0.0f;
    float powerOffset = 0.0f;
    bool supports2p4GHz = false;
    bool supports5GHz = false;
    bool supports900MHz = false;
    bool supports315MHz = false;
    bool supports433MHz = false;
    bool supportsSsid = false;
    bool supportsPower = false;
    bool supportsRssiZoom = false;
    bool supports6GHz = false;
};

// One APP_STATE row read back: the settings a span of events was taken under.
struct AppStateRow {
    int64_t id = -1;
    int64_t hardwareId = -1; // -1 also when the row names no hardware
    uint8_t internalAttenuationIndex = 0;
    float externalAttenuation = 0.0f;
    bool spectrumMode = false; // display_mode non-zero
    uint8_t spectrumBand = 0;  // a HistoryBandCode; 0 for anything outside 1..10
    uint8_t powerTimeIndex = 0;
    uint8_t powerAmplitudeIndex = 0;
    float triggerPosition = 0.0f;
    bool triggerMode = false;
    bool triggerType = false;
    float analogLevel = 0.0f;
    bool analogSlope = false;
    uint8_t digitalType = 0; // 0..3
    uint8_t digitalSource1 = 0;
    uint8_t digitalSource2 = 0;
    bool digitalSlope1 = false;
    bool digitalSlope2 = false;
};
