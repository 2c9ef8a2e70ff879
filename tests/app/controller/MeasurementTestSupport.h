#pragma once

// What the measurement packet tests share: a manual clock, an instrument
// family made for the tests, and a real family-6 instrument's packets.

#include "../protocols/Packets.h"

#include "controller/ConnectionEnvironment.h"
#include "protocols/AccessoryProtocol.h"
#include "protocols/AccessoryProtocolSondu2.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// A clock that moves only when the test says so.
class ManualEnvironment : public ConnectionEnvironment {
public:
    int64_t time = 1'700'000'000'000;
    int64_t wallClockNow() override { return time; }
    int64_t monotonicNow() override { return time; }
    void sleepMs(int64_t milliseconds) override { time += milliseconds; }
    bool isSceneRunning() override { return false; }
    void requestHistoryReload() override {}
};

// An instrument family made for the tests: AA, type << 5 | trigger << 4 |
// index, the value count (16 bits), the band code, then one byte per
// value. Power samples are the bytes as they are, spectrum levels the bytes
// negated. Multi-packet sweeps interleave their bins.
class ScriptedFamily : public AccessoryProtocol {
public:
    int powerPackets = 1;
    int spectrumPackets = 1;

    int getFrameLength(const uint8_t* data, unsigned available) const override
    {
        if (data == nullptr || available < 4)
            return FrameLength::needMore;
        if (data[0] != 0xAA)
            return FrameLength::noSync;
        const unsigned length = headerSize + valueCount(data);
        return available < length ? FrameLength::needMore : static_cast<int>(length);
    }
    bool supportsSsidScan() const override { return false; }
    bool supportsSpectrum() const override { return true; }
    bool supportsPower() const override { return true; }
    int spectrumPacketsPerSweep(int) const override { return spectrumPackets; }
    int powerPacketsPerTrace() const override { return powerPackets; }
    int parseDiscoverReply(const uint8_t*, unsigned, HardwareInfo*) override { return ParseStatus::unsupported; }
    int buildSettingsCommand(uint8_t*, unsigned, AppState*) override { return buildFailed; }
    int getSettingsCommandSize() const override { return 0; }

    int parsePowerPacket(const uint8_t* data, unsigned length, float* values, unsigned capacity, unsigned* count,
                         uint8_t* packetIndex, bool* triggered) const override
    {
        if (const int status = check(data, length, codePower, values, capacity); status != ParseStatus::ok)
            return status;
        for (unsigned i = 0; i < valueCount(data); ++i)
            values[i] = data[headerSize + i];
        *count = valueCount(data);
        *packetIndex = data[1] & 0x0F;
        *triggered = (data[1] & 0x10) != 0;
        return ParseStatus::ok;
    }
    int parseSpectrumPacket(const uint8_t* data, unsigned length, float* values, unsigned capacity, unsigned* count,
                            int* bandCode, uint8_t* packetIndex) const override
    {
        if (const int status = check(data, length, codeSpectrum, values, capacity); status != ParseStatus::ok)
            return status;
        for (unsigned i = 0; i < valueCount(data); ++i)
            values[i] = -static_cast<float>(data[headerSize + i]);
        *count = valueCount(data);
        *bandCode = data[4];
        *packetIndex = data[1] & 0x0F;
        return ParseStatus::ok;
    }
    bool reorderSamples(float* values, unsigned count, const uint8_t* order, unsigned packets) const override
    {
        return reorderInterleaved(values, count, order, packets);
    }
    std::string describeDevice() const override { return {}; }

    static constexpr unsigned headerSize = 5;

private:
    static unsigned valueCount(const uint8_t* data) { return static_cast<unsigned>(data[2] << 8 | data[3]); }
    static int check(const uint8_t* data, unsigned length, unsigned type, const float* values, unsigned capacity)
    {
        if (data == nullptr || values == nullptr)
            return ParseStatus::nullArgument;
        if (length < headerSize || length < headerSize + valueCount(data))
            return ParseStatus::tooShort;
        if ((data[1] >> 5) != type)
            return ParseStatus::wrongType;
        return capacity < valueCount(data) ? ParseStatus::tooShort : ParseStatus::ok;
    }
};

// A packet of the scripted family.
inline std::vector<uint8_t> packet(unsigned type, uint8_t index, bool triggered, uint8_t band,
                                   const std::vector<uint8_t>& bytes)
{
    std::vector<uint8_t> p{0xAA, static_cast<uint8_t>(type << 5 | (triggered ? 0x10 : 0) | index),
                           static_cast<uint8_t>(bytes.size() >> 8), static_cast<uint8_t>(bytes.size()), band};
    p.insert(p.end(), bytes.begin(), bytes.end());
    return p;
}

// count bytes counting up from first.
inline std::vector<uint8_t> ramp(size_t count, uint8_t first = 0)
{
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>(first + i);
    return bytes;
}

inline constexpr uint8_t sondu2FloorByte = 60; // -90 dBm, the family's noise floor here

inline Packet sondu2DiscoverReply()
{
    Packet p(AccessoryProtocolSondu2::discoverLength,
             {0xAA, 0x60, AccessoryProtocolSondu2::familyCode, 4, 2, 2, 3, 50, 1, 1});
    p.setFloat(36, 0.25f).setFloat(40, 3.0f).setFloat(44, 0.5f).setFloat(48, -120.0f);
    p.set(56, sondu2FloorByte);
    return p;
}

// A family-6 2.4 GHz sweep, bins of 100/255 MHz from 2400 MHz: channel 6
// (2437 MHz) is busy in most sweeps, channel 1 now and then, channel 11
// never.
inline Packet sondu2SweepPacket(size_t k)
{
    Packet p(AccessoryProtocolSondu2::spectrumPacketLength, {0xAA, 0xA0});
    for (size_t bin = 0; bin < 256; ++bin) {
        uint8_t level = static_cast<uint8_t>(sondu2FloorByte + (bin * 7 + k) % 3);
        if (bin >= 90 && bin < 124 && k % 10 < 7)
            level = static_cast<uint8_t>(130 + (bin + k) % 20);
        if (bin >= 15 && bin < 46 && k % 5 == 0)
            level = 100;
        p.set(4 + bin, level);
    }
    return p;
}

// A family-6 SSID record of a WPA2 802.11n network on a 2.4 GHz channel,
// its BSSID ending in the channel number.
inline std::vector<uint8_t> sondu2NetworkRecord(uint8_t channel, const char* name, int16_t levelDbm)
{
    std::vector<uint8_t> r(64, 0);
    r[1] = channel;
    wire::writeU16(&r[2], static_cast<uint16_t>(levelDbm));
    const uint8_t bssid[6] = {0x10, 0x20, 0x30, 0x40, 0x50, channel};
    std::copy(bssid, bssid + 6, r.begin() + 4);
    wire::writeU16(&r[10], 0x0800);
    r[12] = static_cast<uint8_t>(std::strlen(name));
    std::memcpy(&r[13], name, std::strlen(name));
    r[45] = 4; // 802.11n
    r[46] = 1; // 2.4 GHz
    wire::writeU32(&r[52], (1u << 22) | (1u << 2));
    wire::writeU32(&r[56], 54000);
    return sealRecord(r);
}
