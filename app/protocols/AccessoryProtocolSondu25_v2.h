#pragma once

#include "protocols/AuthenticatedAccessoryProtocol.h"
#include "protocols/BandSweep.h"

#include <array>
#include <string>
#include <vector>

// Family 10: the dual-band 2.4 and 5 GHz analyzer ("Sondu Kelp", or "Tavik
// Nimbo" in the second maker's edition). It must be authenticated before it
// streams, can narrow a sweep to a zoom span, reports its battery, and scans
// for access points itself: the beacon frames it heard arrive as a block
// split into checksummed fragments that this class reassembles.
class AccessoryProtocolSondu25_v2 : public AuthenticatedAccessoryProtocol {
public:
    static constexpr uint8_t familyCode = 10;
    static constexpr unsigned discoverLength = 72;
    static constexpr unsigned challengeOffset = 56;
    static constexpr unsigned settingsCommandLength = 12;
    static constexpr unsigned ssidScanRequestLength = 244;
    static constexpr unsigned maxSsidPayload = 10000;

    // The secrets come when an instrument asks to be authenticated
    // (useAuthenticationSecrets); tests may give them at once.
    explicit AccessoryProtocolSondu25_v2(std::optional<AuthenticationSecrets> secrets = std::nullopt);

    // Changes only the product line of describeDevice.
    void setPartnerEdition(bool partner) { calib_.partnerEdition = partner; }

    int getFrameLength(const uint8_t* data, unsigned available) const override;
    bool supportsSsidScan() const override { return calib_.bands.ssidScan; }
    bool supportsSpectrum() const override { return calib_.bands.spectrum; }
    bool supportsPower() const override { return false; }

    int parseDiscoverReply(const uint8_t* data, unsigned length, HardwareInfo* info) override;
    int buildSettingsCommand(uint8_t* buffer, unsigned size, AppState* state) override;
    int getSettingsCommandSize() const override { return settingsCommandLength; }

    int parseSpectrumPacket(const uint8_t* data, unsigned length, float* values, unsigned capacity, unsigned* count,
                            int* bandCode, uint8_t* packetIndex) const override;

    // One fragment of an access-point block. startFlag receives the status
    // flag; scanComplete and records are written only when the fragment's
    // CRC holds, and records only receive the access points of a block whose
    // fragments all arrived.
    int parseSsidRecords(const uint8_t* data, unsigned length, bool* startFlag, bool* scanComplete,
                         AccessPointList* records) const override;
    // Mode 1: all 2.4 GHz channels; 2: all 5 GHz channels; 3: the listed
    // channels; any other mode: every channel.
    int buildSsidScanRequest(uint8_t* buffer, unsigned size, int mode,
                             const std::vector<uint8_t>& channels) const override;
    int getSsidScanRequestSize() const override { return ssidScanRequestLength; }

    int parseBatteryVoltage(const uint8_t* data, unsigned length, float* volts) const override;
    int buildBatteryVoltageRequest(uint8_t* buffer, unsigned size) const override;
    int getBatteryVoltageRequestSize() const override { return 3; }

    std::string describeDevice() const override;

private:
    struct CalibrationRecord {
        uint8_t product = 0;
        uint8_t version = 0;
        uint8_t candidate = 0;
        std::string siliconId;
        bool partnerEdition = false;
        DualBandCalibration bands;
        uint8_t sequence = 0;
    };

    // The fragments of the block being received. The parser alone uses it,
    // on the USB thread.
    struct Reassembly {
        std::vector<uint8_t> buffer;
        uint32_t fragments = 0;
    };

    void fillHardwareInfo(HardwareInfo& info) const;
    void parseBlock(const std::vector<uint8_t>& block, AccessPointList* records) const;

    CalibrationRecord calib_;
    mutable Reassembly ssid_;
};
