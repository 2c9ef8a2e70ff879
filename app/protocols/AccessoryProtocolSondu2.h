/*
 * Declares the class that frames, parses and builds the packets of family 6. parseDiscoverReply
 * and buildSettingsCommand are its only non-const methods, so they alone can change calib_; the
 * other parsers and builders can only read it. The supports queries answer straight from that
 * record, so their results follow whatever it holds at the moment of the call.
 */
#pragma once

#include "protocols/SingleBandInfo.h"
#include "protocols/StreamingAccessoryProtocol.h"

#include <string>

// Family 6 ("Sondu-Aria", with a power path "Sondu-Aria Duet"): 2.4 GHz
// analyzers that stream one 256-level sweep per packet, report access
// points as checksummed 64-byte records and, with the power path, deliver
// power traces of 1000 samples in one packet.
class AccessoryProtocolSondu2 : public StreamingAccessoryProtocol {
public:
    static constexpr uint8_t familyCode = 6;
    static constexpr unsigned discoverLength = 60;
    // 1000 samples share these 1254 bytes, so a sample cannot occupy two whole bytes, which would
    // need 2000.
    static constexpr unsigned powerPacketLength = 1254;
    static constexpr unsigned spectrumPacketLength = 260;
    static constexpr unsigned samplesPerPowerPacket = 1000;
    static constexpr unsigned levelsPerSpectrumPacket = 256;
    static constexpr unsigned settingsCommandLength = 20;

    int getFrameLength(const uint8_t* data, unsigned available) const override;
    bool supportsSsidScan() const override { return calib_.ssidScan; }
    bool supportsSpectrum() const override { return calib_.id.spectrum; }
    bool supportsPower() const override { return calib_.id.power; }

    int parseDiscoverReply(const uint8_t* data, unsigned length, HardwareInfo* info) override;
    int buildSettingsCommand(uint8_t* buffer, unsigned size, AppState* state) override;
    int getSettingsCommandSize() const override { return settingsCommandLength; }

    int parsePowerPacket(const uint8_t* data, unsigned length, float* values, unsigned capacity, unsigned* count,
                         uint8_t* packetIndex, bool* triggered) const override;
    int buildPowerRequest(uint8_t* buffer, unsigned size) const override;
    int getPowerRequestSize() const override { return 3; }

    int parseSpectrumPacket(const uint8_t* data, unsigned length, float* values, unsigned capacity, unsigned* count,
                            int* bandCode, uint8_t* packetIndex) const override;

    int parseSsidRecords(const uint8_t* data, unsigned length, bool* startFlag, bool* scanComplete,
                         AccessPointList* records) const override;
    std::string describeDevice() const override;

private:
    struct CalibrationRecord {
        SingleBandIdentity id;
        SingleBandCalibration levels; // power offset already reduced by 5 dB
        uint8_t rfPaths = 0;
        std::string siliconId;
        // Starts as true, so supportsSsidScan() says yes on a fresh object until something clears
        // the flag.
        bool ssidScan = true;
        // One byte wide, so counting past 255 continues at 0.
        uint8_t sequence = 0;
    };

    void fillHardwareInfo(HardwareInfo* info) const;

    CalibrationRecord calib_;
};
