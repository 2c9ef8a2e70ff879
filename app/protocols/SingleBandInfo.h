#pragma once

#include <cstdint>

struct HardwareInfo;

// What the discover reply of a single-band 2.4 GHz family with a power path
// (families 2 and 6) teaches: identity bytes, capabilities and the spectrum
// and power calibration.
struct SingleBandIdentity {
    uint8_t product = 0;
    uint8_t version = 0;
    uint8_t candidate = 0;
    uint8_t triggerCount = 0;
    uint8_t megasamples = 0;
    uint8_t fpgaProtocol = 0;
    uint8_t fpgaVersion = 0;
    bool spectrum = false;
    bool power = false;
    bool band2p4GHz = false;
};

struct SingleBandCalibration {
    float spectrumMultiplier = 1.0f;
    float spectrumOffset = 0.0f;
    float noiseFloor = -100.0f;
    uint8_t noiseByte = 0;
    float powerMultiplier = 1.0f;
    float powerOffset = 0.0f;
    float powerAmplitudeScale = 1.0f;

    // Spectrum levels, raised to the noise floor.
    void toLevels(const uint8_t* raw, unsigned count, float* levels) const;
    // Power samples, not clamped.
    void toPowerLevels(const uint8_t* raw, unsigned count, float* samples) const;
};

// Sets the hardware-record fields these families fill alike: identity,
// band and power capabilities, the 2.4 GHz heat-map rows, the power time
// scales with their roll indices, ranges, calibrations and the raw noise
// byte. The caller sets the fields in which the families differ.
void fillSingleBandInfo(HardwareInfo& info, const SingleBandIdentity& id, const SingleBandCalibration& cal);
