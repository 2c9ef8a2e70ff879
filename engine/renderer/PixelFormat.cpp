/*
 * Describes pixel formats from fixed tables: one gives a bit count for a format's number, the
 * other a map of size, compression and alpha. The two are separate, and the map covers fewer
 * formats.
 */
#include "renderer/PixelFormat.h"

namespace kite {

namespace backend {

uint8_t bitsPerPixel(PixelFormat format)
{
    // Formats 1 to 24 in order.
    static constexpr uint8_t bits[] = {32, 32, 24, 16, 8, 8, 16, 16, 16, 4,  4,  2,
                                       2,  4,  8,  8,  8, 4, 8,  8,  16, 16, 16, 32};
    auto index = static_cast<int32_t>(format) - 1;
    // Format 2 reads index 1; numbers outside 1 to 24 give 0.
    if (index < 0 || index >= static_cast<int32_t>(sizeof bits)) {
        return 0;
    }
    return bits[index];
}

} // namespace backend

using backend::PixelFormat;

const std::map<PixelFormat, PixelFormatInfo>& pixelFormatInfoMap()
{
    // Built on the first call, so it is ready even for callers that run during static
    // initialisation.
    static const std::map<PixelFormat, PixelFormatInfo> infoMap = {
        {PixelFormat::BGRA8888, {32, false, true}}, {PixelFormat::RGBA8888, {32, false, true}},
        {PixelFormat::RGBA4444, {16, false, true}}, {PixelFormat::RGB5A1, {16, false, true}},
        {PixelFormat::RGB565, {16, false, false}},  {PixelFormat::RGB888, {24, false, false}},
        {PixelFormat::A8, {8, false, false}},       {PixelFormat::I8, {8, false, false}},
        {PixelFormat::AI88, {16, false, true}},     {PixelFormat::S3TC_DXT1, {4, true, false}},
        {PixelFormat::S3TC_DXT3, {8, true, false}}, {PixelFormat::S3TC_DXT5, {8, true, false}},
    };
    return infoMap;
}

} // namespace kite
