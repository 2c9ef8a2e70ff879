/*
 * Looks up bits per pixel, compression and alpha for a pixel format in a constant table.
 */
#include "renderer/ImagePixelFormats.h"

#include <map>

namespace kite::imageformat {

namespace {

const std::map<PixelFormat, PixelFormatInfo> kInfo = {
    {BGRA8888, {32, false, true}},  {RGBA8888, {32, false, true}},  {RGBA4444, {16, false, true}},
    {RGB5A1, {16, false, true}},    {RGB565, {16, false, false}},   {RGB888, {24, false, false}},
    {A8, {8, false, false}},        {I8, {8, false, false}},        {AI88, {16, false, true}},
    {S3TC_DXT1, {4, true, false}},  {S3TC_DXT3, {8, true, false}},  {S3TC_DXT5, {8, true, false}},
};

}  // namespace

// The pointer leads into kInfo, so callers must not free it. PVRTC, ETC and ATC formats have no
// entry and give null.
const PixelFormatInfo* findPixelFormatInfo(PixelFormat format) {
    const auto found = kInfo.find(format);
    return found == kInfo.end() ? nullptr : &found->second;
}

}  // namespace kite::imageformat
