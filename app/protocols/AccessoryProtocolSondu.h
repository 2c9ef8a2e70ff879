#pragma once

#include "protocols/AccessoryProtocol.h"
#include "protocols/SingleBandInfo.h"

#include <array>
#include <vector>

// Family 2: single-band 2.4 GHz analyzers with an optional power mode and
// no access-point scan. Polled: every sweep (two packets of 50 levels) and
// every trace (six packets of 40 samples) is requested, and the packets of
// one sweep or trace are interleaved bin by bin.
class AccessoryProtocolSondu : public AccessoryProtocol {
public:
    static constexpr uint8_t familyCode = 2;
    static constexpr unsigned discoverLength = 68;
    static constexpr unsigned powerPacketLength = 62;
    static constexpr unsigned spectrumPacketLength = 52;
    static constexpr unsigned samplesPerPowerPacket = 40;
    static constexpr unsigned levelsPerSpectrumPacket = 50;
    static constexpr unsigned settingsCommandLength = 32;

    int getFrameLength(const uint8_t* data, unsigned available) const override;
    bool skipsStreamControl() const override { return true; }
    bool supportsSsidScan() const override { return false; }
    bool supportsSpectrum() const override { return calib_.id.spectrum; }
    bool supportsPower() const override { return calib_.id.power; }
    int spectrumPacketsPerSweep(int bandCode) const override;
    int powerPacketsPerTrace() const override { return 6; }

    int parseDiscoverReply(const uint8_t* data, unsigned length, HardwareInfo* info) override;
    int buildSettingsCommand(uint8_t* buffer, unsigned size, AppState* state) override;
    int getSettingsCommandSize() const override { return settingsCommandLength; }

    int parsePowerPacket(const uint8_t* data, unsigned length, float* values, unsigned capacity, unsigned* count,
                         uint8_t* packetIndex, bool* triggered) const override;
    int buildPowerRequest(uint8_t* buffer, unsigned size) const override;
    int getPowerRequestSize() const override { return 3; }

    int parseSpectrumPacket(const uint8_t* data, unsigned length, float* values, unsigned capacity, unsigned* count,
                            int* bandCode, uint8_t* packetIndex) const override;

    bool reorderSamples(float* values, unsigned count, const uint8_t* packetOrder, unsigned packets) const override;
    std::string describeDevice() const override;

private:
    // What the discover reply taught; the spectrum calibration is fixed for
    // this family whatever the reply says.
    struct CalibrationRecord {
        SingleBandIdentity id;
        SingleBandCalibration levels{.spectrumOffset = 1.0f};
        uint8_t sequence = 0;
        std::vector<float> attenuation;
    };

    void fillHardwareInfo(const uint8_t* data, HardwareInfo* info) const;

    CalibrationRecord calib_;
};
