#pragma once

#include "records/ScreenLogLevel.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class AppState;
struct AuthenticationSecrets;
struct AccessPoint;
struct HardwareInfo;

// Results of getFrameLength besides a positive frame length.
struct FrameLength {
    static constexpr int needMore = -1;    // wait for more bytes
    static constexpr int unusedType = -2;  // type this family never sends: skip two bytes
    static constexpr int noSync = -3;      // byte 0 is not the sync byte: skip one byte
    static constexpr int outOfRange = -99; // count or selector impossible: drop the buffer
    static constexpr int typeReadable = 0; // start(): the sync byte and the type are on hand

    // What every family checks first: the sync byte and the byte with the
    // type, before the type may be read.
    static int start(const uint8_t* data, unsigned available, uint8_t syncByte)
    {
        if (data == nullptr || available < 2)
            return needMore;
        return data[0] == syncByte ? typeReadable : noSync;
    }
    // A frame of the length (or a code above, passed on) against the bytes
    // on hand.
    static int complete(int length, unsigned available)
    {
        if (length < 0)
            return length;
        return available < static_cast<unsigned>(length) ? needMore : length;
    }
};

// Results of the packet parsers and acknowledgement checks.
struct ParseStatus {
    static constexpr int ok = 0;
    static constexpr int noSync = -1;
    static constexpr int tooShort = -2; // or the caller's array is smaller than one packet
    static constexpr int nullArgument = -3;
    static constexpr int wrongType = -4;
    static constexpr int unsupported = -99; // not in this family, other family, bad selector
};

// Result of a command builder that cannot build: no such command, or a
// missing or too small buffer (or state).
inline constexpr int buildFailed = -1;

// Packet and command codes: a command and the packet answering it share one.
enum PacketCode : uint8_t {
    codeAuthentication = 0,
    codePower = 1,
    codeSettings = 2,
    codeDiscover = 3,
    codeBattery = 4,
    codeSpectrum = 5,
    codeStreamControl = 6,
    codeSsid = 7,
};

// Band codes reported by parseSpectrumPacket.
enum SpectrumBandCode : int {
    bandCode2p4GHz = 1,
    bandCode5GHz = 2,
    bandCodeSubGhz = 3,
    bandCode6GHz = 4,
};

// The access points one SSID packet yielded, owned by the caller.
using AccessPointList = std::vector<std::unique_ptr<AccessPoint>>;

// The protocol of one instrument family: turns received packets into values
// and settings into command bytes, and keeps the calibration the discover
// reply delivered. It performs no input or output and takes no lock; the
// parsers run on the USB thread, the builders on the connection thread.
// A family without a feature keeps the base answers: parsers -99, builders
// -1, sizes 0.
class AccessoryProtocol {
public:
    // Receives the lines the SSID parsers write to the on-screen log.
    using ScreenLogSink = std::function<void(ScreenLogLevel level, const std::string& line)>;

    virtual ~AccessoryProtocol();

    // Kept in their places among the operations for the families' sake;
    // empty or 0 in every family, and nothing calls them.
    virtual void reservedHook() {}

    // Length of the packet at data, or a FrameLength code.
    virtual int getFrameLength(const uint8_t* data, unsigned available) const = 0;

    // True only for the polled family: no stream control around a settings
    // change, and the requests repeat on every tick while streaming.
    virtual bool skipsStreamControl() const { return false; }
    virtual bool supportsSsidScan() const = 0;
    virtual bool supportsSpectrum() const = 0;
    virtual bool supportsPower() const = 0;
    virtual int spectrumPacketsPerSweep(int bandCode) const;
    virtual int powerPacketsPerTrace() const { return 1; }
    virtual int reservedQueryA() const { return 0; }
    virtual int reservedQueryB() const { return 0; }

    // Fills the calibration and, when info is given, this family's fields of
    // the hardware record.
    virtual int parseDiscoverReply(const uint8_t* data, unsigned length, HardwareInfo* info) = 0;
    virtual int checkSettingsAck(const uint8_t* data, unsigned length) const;
    // Reads the active settings and the device state; increments the
    // settings sequence counter where the family numbers its commands.
    virtual int buildSettingsCommand(uint8_t* buffer, unsigned size, AppState* state) = 0;
    virtual int getSettingsCommandSize() const = 0;

    virtual int parsePowerPacket(const uint8_t* data, unsigned length, float* values, unsigned capacity,
                                 unsigned* count, uint8_t* packetIndex, bool* triggered) const;
    virtual int buildPowerRequest(uint8_t* buffer, unsigned size) const;
    virtual int getPowerRequestSize() const { return 0; }

    // Levels in dBm, raised to the band's noise floor.
    virtual int parseSpectrumPacket(const uint8_t* data, unsigned length, float* values, unsigned capacity,
                                    unsigned* count, int* bandCode, uint8_t* packetIndex) const = 0;
    virtual int buildSpectrumRequest(uint8_t* buffer, unsigned size) const;
    virtual int getSpectrumRequestSize() const { return 3; }

    // Appends one access point per accepted record to records (when given).
    virtual int parseSsidRecords(const uint8_t* data, unsigned length, bool* startFlag, bool* scanComplete,
                                 AccessPointList* records) const;
    virtual int buildSsidScanRequest(uint8_t* buffer, unsigned size, int mode,
                                     const std::vector<uint8_t>& channels) const;
    virtual int getSsidScanRequestSize() const { return 0; }

    virtual int checkStreamControlAck(const uint8_t* data, unsigned length) const;
    virtual int buildStreamControlCommand(uint8_t* buffer, unsigned size) const;
    virtual int getStreamControlCommandSize() const { return 0; }

    virtual int parseAuthenticationStatus(const uint8_t* data, unsigned length, bool* accepted) const;
    virtual int buildAuthenticationResponse(uint8_t* buffer, unsigned size);
    virtual int getAuthenticationResponseSize() const { return 0; }
    // The device secrets the next answers are built with; the families
    // that are not authenticated ignore them.
    virtual void useAuthenticationSecrets(const std::optional<AuthenticationSecrets>&) {}

    virtual int parseBatteryVoltage(const uint8_t* data, unsigned length, float* volts) const;
    virtual int buildBatteryVoltageRequest(uint8_t* buffer, unsigned size) const;
    virtual int getBatteryVoltageRequestSize() const { return 0; }

    // Puts the values of a sweep or trace gathered from several packets
    // (packetOrder: their indices in arrival order) into bin order.
    virtual bool reorderSamples(float* values, unsigned count, const uint8_t* packetOrder, unsigned packets) const = 0;

    // Lines describing the instrument, each ended by a newline.
    virtual std::string describeDevice() const = 0;

    void setScreenLog(ScreenLogSink sink) { screenLog_ = std::move(sink); }

protected:
    // Packet i carries the bins i, i + P, i + 2P, ...
    static bool reorderInterleaved(float* values, unsigned count, const uint8_t* packetOrder, unsigned packets);
    // Packet i carries one contiguous block of bins.
    static bool reorderBlocks(float* values, unsigned count, const uint8_t* packetOrder, unsigned packets);

    // The checks of a discover reply: length, sync, type, family code.
    static int checkDiscoverReply(const uint8_t* data, unsigned length, unsigned replyLength, uint8_t family);

    // The three-byte request AA 03 code.
    static int buildRequest(uint8_t* buffer, unsigned size, uint8_t code);
    // An acknowledgement of at least minLength bytes and the given type.
    static int checkAck(const uint8_t* data, unsigned length, unsigned minLength, unsigned type);

    void writeScreenLog(const std::string& line) const;

private:
    ScreenLogSink screenLog_;
};
