#pragma once

#include <array>
#include <cstdint>
#include <span>

// Calibration of one band: level = byte x multiplier + offset, never below
// the noise floor (offset + multiplier x the raw noise byte).
struct BandCalibration {
    float multiplier = 1.0f;
    float offset = 1.0f;
    float noiseFloor = -100.0f;
    float rawNoise = 0.0f;

    // Reads the big-endian multiplier and offset at `pair` and the raw noise
    // byte at `noise`.
    void read(const uint8_t* pair, uint8_t noise);
};

// One sweep a multi-band spectrum packet can carry, selected by its byte 2:
// levels from byte 4, the packet four bytes longer.
struct BandSweep {
    unsigned levels;
    int bandCode;
    const BandCalibration* calibration;
};

// The bands of the dual-band families (7 and 10) as their discover replies
// lay them out: 'S' in byte 8 for the access-point scan and in bytes 9 and
// 10 for the 2.4 and 5 GHz sweeps, whose calibrations sit at 24 and 40 with
// their raw noise bytes at 36 and 52.
struct DualBandCalibration {
    bool ssidScan = true;
    bool spectrum = false;
    bool band2p4GHz = false;
    bool band5GHz = false;
    BandCalibration cal2p4GHz;
    BandCalibration cal5GHz;

    void read(const uint8_t* reply);
    // The sweeps byte 2 of a spectrum packet selects: 2.4 GHz in 256
    // levels, 5 GHz in 512.
    std::array<BandSweep, 2> sweeps() const;
};

// Frame length of a type-5 packet of these sweeps: 4 for the empty packet
// (exactly four bytes, byte 1's low three bits not all zero), -1 while byte
// 2 is missing, -99 for a selector past the table.
int bandSweepFrameLength(const uint8_t* data, unsigned available, std::span<const BandSweep> sweeps);

// Parses a type-5 packet into levels with the result codes of a spectrum
// parser; the empty packet (four bytes, low bits 001) yields no levels. A
// single-band family passes one sweep and selectorInByte2 false: its byte 2
// is not read.
int parseBandSweep(const uint8_t* data, unsigned length, float* values, unsigned capacity, unsigned* count,
                   int* bandCode, uint8_t* packetIndex, std::span<const BandSweep> sweeps, bool selectorInByte2 = true);
