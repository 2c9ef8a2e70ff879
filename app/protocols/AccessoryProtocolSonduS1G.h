#pragma once

#include "protocols/BandSweep.h"
#include "protocols/StreamingAccessoryProtocol.h"

#include <string>

// Family 11: the sub-1 GHz analyzers, the Sondu Marl (779 to 928 MHz) and
// the Sondu Sedge (300 to 460 MHz). One region of the range is swept at a
// time in 256 levels; the settings command names the region. No
// authentication, access-point scan, power mode or battery report.
class AccessoryProtocolSonduS1G : public StreamingAccessoryProtocol {
public:
    static constexpr uint8_t familyCode = 11;
    static constexpr unsigned discoverLength = 40;
    static constexpr unsigned settingsCommandLength = 72;
    static constexpr unsigned levelsPerSweep = 256;
    static constexpr unsigned spectrumPacketLength = 4 + levelsPerSweep;

    int getFrameLength(const uint8_t* data, unsigned available) const override;
    bool supportsSsidScan() const override { return calib_.ssidScan; }
    bool supportsSpectrum() const override { return calib_.spectrum; }
    bool supportsPower() const override { return false; }

    int parseDiscoverReply(const uint8_t* data, unsigned length, HardwareInfo* info) override;
    int buildSettingsCommand(uint8_t* buffer, unsigned size, AppState* state) override;
    int getSettingsCommandSize() const override { return settingsCommandLength; }

    int parseSpectrumPacket(const uint8_t* data, unsigned length, float* values, unsigned capacity, unsigned* count,
                            int* bandCode, uint8_t* packetIndex) const override;

    int buildSsidScanRequest(uint8_t* buffer, unsigned size, int mode,
                             const std::vector<uint8_t>& channels) const override;
    int getSsidScanRequestSize() const override { return 0; }

    std::string describeDevice() const override;

    // The instrument's region code for a SubGhzRegion value.
    static uint8_t regionCode(uint8_t subGhzRegion);

private:
    struct CalibrationRecord {
        uint8_t product = 0;
        uint8_t version = 0;
        uint8_t candidate = 0;
        std::string siliconId;
        bool ssidScan = true;
        bool spectrum = false;
        bool range779to928 = false;
        bool range300to460 = false;
        BandCalibration calibration;
        uint8_t sequence = 0;
    };

    void fillHardwareInfo(HardwareInfo& info) const;

    CalibrationRecord calib_;
};
