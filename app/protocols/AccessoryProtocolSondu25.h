#pragma once

#include "protocols/BandSweep.h"
#include "protocols/StreamingAccessoryProtocol.h"

#include <array>
#include <string>

// Family 7 ("Sondu Tern"): dual-band analyzers that stream one sweep per
// packet (2.4 GHz in 256 points, 5 GHz in 512) and report the access points
// of both bands as checksummed 64-byte records. No power mode, battery or
// authentication.
class AccessoryProtocolSondu25 : public StreamingAccessoryProtocol {
public:
    static constexpr uint8_t familyCode = 7;
    static constexpr unsigned discoverLength = 56;
    static constexpr unsigned settingsCommandLength = 8;
    static constexpr unsigned maxSsidRecords = 20;

    // The two access points of the recorded demo packets that are shown as
    // "Free WiFi" while no instrument is connected; they differ only in the
    // lowest bit of the last byte.
    static constexpr std::array<uint8_t, 6> demoBssid{0x02, 0x4D, 0x53, 0x00, 0x00, 0x2A};

    int getFrameLength(const uint8_t* data, unsigned available) const override;
    bool supportsSsidScan() const override { return calib_.bands.ssidScan; }
    bool supportsSpectrum() const override { return calib_.bands.spectrum; }
    bool supportsPower() const override { return false; }

    int parseDiscoverReply(const uint8_t* data, unsigned length, HardwareInfo* info) override;
    int buildSettingsCommand(uint8_t* buffer, unsigned size, AppState* state) override;
    int getSettingsCommandSize() const override { return settingsCommandLength; }

    int parseSpectrumPacket(const uint8_t* data, unsigned length, float* values, unsigned capacity, unsigned* count,
                            int* bandCode, uint8_t* packetIndex) const override;

    int parseSsidRecords(const uint8_t* data, unsigned length, bool* startFlag, bool* scanComplete,
                         AccessPointList* records) const override;
    std::string describeDevice() const override;

private:
    struct CalibrationRecord {
        uint8_t product = 0;
        uint8_t version = 0;
        uint8_t candidate = 0;
        std::string siliconId;
        DualBandCalibration bands;
        uint8_t sequence = 0;
    };

    void fillHardwareInfo(HardwareInfo* info) const;
    std::unique_ptr<AccessPoint> parseRecord(const uint8_t* record) const;

    CalibrationRecord calib_;
};
