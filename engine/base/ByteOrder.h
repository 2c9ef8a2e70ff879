#pragma once

// Fixed-width integers read from byte buffers in a stated byte order, the
// same whatever the machine's own order: the container headers (PVR, KTX,
// DDS, PKM, CCZ), ETC1 blocks and MD5's message words.

#include <cstdint>

namespace kite::bytes {

inline uint16_t readBE16(const unsigned char* p)
{
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

inline uint32_t readBE32(const unsigned char* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

inline uint32_t readLE32(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

} // namespace kite::bytes
