/*
 * Gives the protocol tests a zero-filled byte buffer with chainable setters, and helpers that seal
 * 64-byte access-point records and join them behind a four-byte header. Offsets are not checked,
 * so a caller must keep each write inside the size it chose.
 */
#pragma once

#include "protocols/WireFormat.h"

#include <bit>
#include <cstdint>
#include <initializer_list>
#include <vector>

// Builds packets byte by byte for the protocol tests.
struct Packet {
    std::vector<uint8_t> bytes;

    explicit Packet(size_t size, std::initializer_list<uint8_t> head = {}) : bytes(size, 0)
    {
        size_t i = 0;
        for (uint8_t b : head)
            bytes[i++] = b;
    }
    Packet& set(size_t at, uint8_t value)
    {
        bytes[at] = value;
        return *this;
    }
    Packet& setFloat(size_t at, float value)
    {
        wire::writeU32(bytes.data() + at, std::bit_cast<uint32_t>(value));
        return *this;
    }
    Packet& setU32(size_t at, uint32_t value)
    {
        wire::writeU32(bytes.data() + at, value);
        return *this;
    }
    const uint8_t* data() const { return bytes.data(); }
    unsigned size() const { return static_cast<unsigned>(bytes.size()); }
};

// A 64-byte access-point record whose last byte makes the checksum hold.
inline std::vector<uint8_t> sealRecord(std::vector<uint8_t> record)
{
    record.resize(64);
    unsigned sum = 0;
    for (size_t i = 0; i < 63; ++i)
        sum += record[i];
    // The 64 bytes then add up to a multiple of 256: a sum of 300 gives 256 - 44 = 212, and a sum
    // of 256 gives 256, which the cast turns into 0.
    record[63] = static_cast<uint8_t>(256 - sum % 256);
    return record;
}

// A type-7 packet holding the given records.
inline Packet ssidPacket(const std::vector<std::vector<uint8_t>>& records, uint8_t byte1 = 0xE0, uint8_t status = 0)
{
    // The count is one byte, so more than 255 records would wrap it.
    Packet p(4 + 64 * records.size(), {0xAA, byte1, static_cast<uint8_t>(records.size()), status});
    for (size_t i = 0; i < records.size(); ++i)
        std::copy(records[i].begin(), records[i].end(), p.bytes.begin() + 4 + 64 * i);
    return p;
}
