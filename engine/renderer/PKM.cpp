/*
 * Checks, reads and writes the fixed header in front of ETC1 data, working on a caller's buffer
 * without a length check.
 */
#include "renderer/PKM.h"

#include <cstring>

#include "base/ByteOrder.h"

namespace kite {

namespace {

constexpr char kMagic[] = {'P', 'K', 'M', ' ', '1', '0'};
constexpr uint16_t kETC1NoMipmaps = 0;

void writeBE16(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}

} // namespace

bool pkmIsValid(const uint8_t* header)
{
    if (std::memcmp(header, kMagic, sizeof kMagic) != 0 || bytes::readBE16(header + 6) != kETC1NoMipmaps) {
        return false;
    }
    const uint32_t encodedWidth = bytes::readBE16(header + 8), encodedHeight = bytes::readBE16(header + 10);
    const uint32_t width = pkmGetWidth(header), height = pkmGetHeight(header);
    // Testing >= first keeps the unsigned subtraction from wrapping. For a width of 5, an encoded
    // width of 8 passes (8 - 5 = 3) and 9 fails.
    return encodedWidth >= width && encodedWidth - width < 4 && encodedHeight >= height && encodedHeight - height < 4;
}

uint32_t pkmGetWidth(const uint8_t* header)
{
    return bytes::readBE16(header + 12);
}

uint32_t pkmGetHeight(const uint8_t* header)
{
    return bytes::readBE16(header + 14);
}

void pkmFormatHeader(uint8_t* header, uint32_t width, uint32_t height)
{
    std::memcpy(header, kMagic, sizeof kMagic);
    writeBE16(header + 6, kETC1NoMipmaps);
    // Rounds up to a multiple of 4: 5 becomes 8 and 8 stays 8. writeBE16 keeps 16 bits, so a side
    // must be at most 65532.
    writeBE16(header + 8, (width + 3) & ~3u);
    writeBE16(header + 10, (height + 3) & ~3u);
    writeBE16(header + 12, width);
    writeBE16(header + 14, height);
}

} // namespace kite
