#pragma once

#include "protocols/AuthenticatedAccessoryProtocol.h"
#include "protocols/BandSweep.h"

#include <array>
#include <optional>
#include <string>

// Family 12: the tri-band 2.4, 5 and 6 GHz analyzer ("Sondu Ostra", or
// "Tavik Pellam" in the second maker's edition). It must be authenticated
// before it streams, and its settings command programs the receiver with a
// plan of frequency segments for the selected band and an optional zoom
// span. No access-point scan, power mode or battery report.
class AccessoryProtocolSondu6E : public AuthenticatedAccessoryProtocol {
public:
    static constexpr uint8_t familyCode = 12;
    static constexpr unsigned discoverLength = 68;
    static constexpr unsigned challengeOffset = 52;
    static constexpr unsigned settingsCommandLength = 400;

    // The secrets come when an instrument asks to be authenticated
    // (useAuthenticationSecrets); tests may give them at once.
    explicit AccessoryProtocolSondu6E(std::optional<AuthenticationSecrets> secrets = std::nullopt);

    int getFrameLength(const uint8_t* data, unsigned available) const override;
    bool supportsSsidScan() const override { return false; }
    bool supportsSpectrum() const override { return calib_.spectrum; }
    bool supportsPower() const override { return false; }

    int parseDiscoverReply(const uint8_t* data, unsigned length, HardwareInfo* info) override;
    int buildSettingsCommand(uint8_t* buffer, unsigned size, AppState* state) override;
    int getSettingsCommandSize() const override { return settingsCommandLength; }

    int parseSpectrumPacket(const uint8_t* data, unsigned length, float* values, unsigned capacity, unsigned* count,
                            int* bandCode, uint8_t* packetIndex) const override;

    std::string describeDevice() const override;

private:
    struct CalibrationRecord {
        uint8_t product = 0;
        uint8_t version = 0;
        uint8_t candidate = 0;
        std::string siliconId;
        bool spectrum = false;
        bool band2p4GHz = false;
        bool band5GHz = false;
        bool band6GHz = false;
        BandCalibration cal2p4GHz;
        BandCalibration cal5GHz;
        BandCalibration cal6GHz;
        uint8_t sequence = 0;
    };

    std::array<BandSweep, 3> sweeps() const;
    void fillHardwareInfo(HardwareInfo& info) const;

    CalibrationRecord calib_;
};
