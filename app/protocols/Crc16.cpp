/*
 * Computes a 16-bit checksum byte by byte from a table built at compile time, so nothing has to be
 * set up before the first call.
 */
#include "protocols/Crc16.h"

#include <array>

namespace {

// The reflected polynomial 0x8005 is 0xA001.
constexpr std::array<uint16_t, 256> crcTable = [] {
    std::array<uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        uint16_t crc = static_cast<uint16_t>(i);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<uint16_t>(crc & 1 ? (crc >> 1) ^ 0xA001 : crc >> 1);
        // After eight shifts entry i is the CRC of the single byte i; entry 1 comes out as 0xC0C1.
        table[i] = crc;
    }
    return table;
}();

} // namespace

uint16_t computeCrc16(const uint8_t* data, uint16_t length)
{
    if (data == nullptr)
        return 0;
    uint16_t crc = 0;
    for (uint16_t i = 0; i < length; ++i)
        crc = static_cast<uint16_t>(crc >> 8 ^ crcTable[(crc ^ data[i]) & 0xFF]);
    return crc;
}
