#pragma once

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
};

struct Region {
    uint32_t x = 0;
    uint32_t y = 0;
    uint32_t width = 0;
    uint32_t height = 0;
};

// A 2D texture held by OpenGL. Row 0 is the top row, as in Metal.
class Texture : public Object {
public:
    static Texture* make(Device* device, const TextureDescriptor& descriptor);

    PixelFormat pixelFormat() const { return _descriptor.pixelFormat; }
    uint32_t width() const { return _descriptor.width; }
    uint32_t height() const { return _descriptor.height; }
    unsigned glName() const { return _name; }

    // Copies the region's pixels out, rows from the top, each bytesPerRow
    // apart, in the format's own byte order.
    void getBytes(void* bytes, size_t bytesPerRow, const Region& region) const;
    void replaceRegion(const Region& region, const void* bytes, size_t bytesPerRow);

private:
    Texture(Device* device, const TextureDescriptor& descriptor, unsigned name);
    ~Texture() override;

    Device* _device;
    TextureDescriptor _descriptor;
    unsigned _name;
};

} // namespace mtl
