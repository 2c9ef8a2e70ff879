#pragma once

#include "metal/Enums.h"
#include "metal/Object.h"
#include "metal/PixelFormat.h"

#include <cstddef>
#include <cstdint>

namespace mtl {

class Device;

struct TextureDescriptor {
    PixelFormat pixelFormat = PixelFormat::RGBA8Unorm;
    uint32_t width = 1;
    uint32_t height = 1;
    TextureType textureType = TextureType::Type2D;
    uint32_t mipmapLevelCount = 1;
    uint32_t usage = TextureUsageShaderRead;
    uint32_t resourceOptions = ResourceStorageModeManaged;

    // A full mip chain when mipmapped.
    static TextureDescriptor texture2D(PixelFormat format, uint32_t width, uint32_t height, bool mipmapped);
    static TextureDescriptor textureCube(PixelFormat format, uint32_t size, bool mipmapped);
};

struct Region {
    uint32_t x = 0;
    uint32_t y = 0;
    uint32_t width = 0;
    uint32_t height = 0;
};

// A 2D or cube texture held by OpenGL. Row 0 is the top row, as in Metal.
// A8 is held as R8 that samples as (0, 0, 0, R).
class Texture : public Object {
public:
    static Texture* make(Device* device, const TextureDescriptor& descriptor);

    PixelFormat pixelFormat() const { return _descriptor.pixelFormat; }
    TextureType textureType() const { return _descriptor.textureType; }
    uint32_t width() const { return _descriptor.width; }
    uint32_t height() const { return _descriptor.height; }
    uint32_t mipmapLevelCount() const { return _descriptor.mipmapLevelCount; }
    uint32_t usage() const { return _descriptor.usage; }
    uint32_t resourceOptions() const { return _descriptor.resourceOptions; }
    unsigned glName() const { return _name; }
    unsigned glTarget() const;

    // Copies the region's pixels of level 0 out, rows from the top, each
    // bytesPerRow apart, in the format's own byte order.
    void getBytes(void* bytes, size_t bytesPerRow, const Region& region, uint32_t level = 0) const;
    // For compressed formats bytesPerRow is the bytes of one row of blocks
    // (or 0 to let the size follow from the region).
    void replaceRegion(const Region& region, uint32_t level, const void* bytes, size_t bytesPerRow);
    void replaceRegion(const Region& region, uint32_t level, uint32_t slice, const void* bytes, size_t bytesPerRow,
                       size_t bytesPerImage);
    void replaceRegion(const Region& region, const void* bytes, size_t bytesPerRow)
    {
        replaceRegion(region, 0, bytes, bytesPerRow);
    }

private:
    Texture(Device* device, const TextureDescriptor& descriptor, unsigned name);
    ~Texture() override;

    Device* _device;
    TextureDescriptor _descriptor;
    unsigned _name;
};

} // namespace mtl
