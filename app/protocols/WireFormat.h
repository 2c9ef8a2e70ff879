#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

// Byte-level helpers of the instrument wire: every packet and command starts
// with the sync byte, a packet's type sits in the top three bits of byte 1,
// and multi-byte numbers are big-endian.
namespace wire {

inline constexpr uint8_t sync = 0xAA;

inline unsigned packetType(const uint8_t* data) { return data[1] >> 5; }

inline uint16_t readU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

inline uint32_t readU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
           p[3];
}

inline float readFloat(const uint8_t* p) { return std::bit_cast<float>(readU32(p)); }

inline void writeU16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}

inline void writeU32(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

} // namespace wire
