// The two ways an image keeps the levels of a texture container: as they
// are, for the GPU, or decoded to plain pixels.

#include <cstdlib>
#include <cstring>

#include "renderer/Image.h"
#include "renderer/TextureLevels.h"

namespace kite {

bool Image::keepLevels(const unsigned char* payload, size_t payloadLength, const TextureLevel* levels, int count)
{
    // malloc(0) may return null, which would look like a failure.
    _data = static_cast<unsigned char*>(std::malloc(payloadLength > 0 ? payloadLength : 1));
    if (_data == nullptr) {
        return false;
    }
    std::memcpy(_data, payload, payloadLength);
    _dataLen = static_cast<ssize_t>(payloadLength);
    // Offsets hold in the copy because the payload is copied whole, gaps included. The count must
    // not exceed kMaxMipmaps; with 0, levels may be null.
    for (int i = 0; i < count; ++i) {
        _mipmaps[i] = MipmapInfo{_data + levels[i].offset, static_cast<int>(levels[i].size)};
    }
    _numberOfMipmaps = count;
    return true;
}

bool Image::decodeLevels(const unsigned char* payload, const TextureLevel* levels, int count, size_t bytesPerPixel,
                         bool separateBuffers, LevelDecoder decodeLevel, int variant)
{
    size_t total = 0;
    for (int i = 0; i < count; ++i) {
        total += size_t(levels[i].width) * size_t(levels[i].height) * bytesPerPixel;
    }
    // Zeroed, so pixels a decoder leaves unwritten are defined. Levels of 4 × 4, 2 × 2 and 1 × 1
    // at 4 bytes share 64 + 16 + 4 = 84 bytes.
    unsigned char* shared = separateBuffers ? nullptr : static_cast<unsigned char*>(std::calloc(total, 1));
    if (!separateBuffers && shared == nullptr) {
        return false;
    }
    // Set before the loop so that releaseData frees the right layout if a level fails.
    _unpack = separateBuffers;
    _data = shared;
    size_t offset = 0;
    for (int i = 0; i < count; ++i) {
        const TextureLevel& level = levels[i];
        const size_t size = size_t(level.width) * size_t(level.height) * bytesPerPixel;
        unsigned char* out = separateBuffers ? static_cast<unsigned char*>(std::calloc(size, 1)) : shared + offset;
        if (out == nullptr ||
            !decodeLevel(payload + level.offset, level.size, out, level.width, level.height, variant)) {
            // The failed level is not yet in _mipmaps, so releaseData would miss its buffer. A
            // shared buffer is left to releaseData.
            if (separateBuffers) {
                std::free(out);
            }
            releaseData();
            return false;
        }
        _mipmaps[i] = MipmapInfo{out, static_cast<int>(size)};
        _numberOfMipmaps = i + 1;
        offset += size;
    }
    if (separateBuffers) {
        // With separate buffers, _data and _dataLen describe level 0 alone.
        _data = _mipmaps[0].address;
    }
    _dataLen = static_cast<ssize_t>(separateBuffers ? size_t(_mipmaps[0].len) : total);
    return true;
}

} // namespace kite
