#pragma once

#include "base/Ref.h"
#include "renderer/backend/TextureDescriptor.h"

#include <cstddef>
#include <cstdint>

namespace kite::backend {

// A GPU texture, made by the device from a descriptor.
class TextureBackend : public Ref {
public:
    uint8_t getBitsPerElement() const { return _bitsPerElement; }
    bool hasMipmaps() const { return _hasMipmaps; }
    int32_t getWidth() const { return _width; }
    int32_t getHeight() const { return _height; }
    TextureType getTextureType() const { return _textureType; }
    PixelFormat getTextureFormat() const { return _textureFormat; }
    TextureUsage getTextureUsage() const { return _textureUsage; }

    // Replaces the sampling state; DONT_CARE members keep the current one.
    virtual void updateSamplerDescriptor(const SamplerDescriptor& sampler) = 0;
    // Reads a region back, possibly later. With flipImage the first row
    // delivered is the region's top row as stored, else its bottom row.
    virtual void getBytes(std::size_t x, std::size_t y, std::size_t width, std::size_t height, bool flipImage,
                          PixelsCallback callback) = 0;
    // Builds the mip chain once, where the format allows; never for render
    // targets.
    virtual void generateMipmaps() = 0;
    // Re-stores format, type, usage and size (the mipmap flag stays); the
    // implementation then remakes the GPU texture and applies the sampler.
    virtual void updateTextureDescriptor(const TextureDescriptor& descriptor);

protected:
    explicit TextureBackend(const TextureDescriptor& descriptor);
    ~TextureBackend() override = default;

    uint8_t _bitsPerElement = 0;
    bool _hasMipmaps = false;
    int32_t _width = 0;
    int32_t _height = 0;
    TextureType _textureType = TextureType::TEXTURE_2D;
    PixelFormat _textureFormat = PixelFormat::NONE;
    TextureUsage _textureUsage = TextureUsage::READ;
};

class Texture2DBackend : public TextureBackend {
public:
    // The whole of one mip level.
    virtual void updateData(const uint8_t* data, std::size_t width, std::size_t height, std::size_t level) = 0;
    virtual void updateCompressedData(const uint8_t* data, std::size_t width, std::size_t height,
                                      std::size_t dataLength, std::size_t level) = 0;
    // A region of one mip level; a region outside the texture writes nothing
    // outside its storage.
    virtual void updateSubData(std::size_t xoffset, std::size_t yoffset, std::size_t width, std::size_t height,
                               std::size_t level, const uint8_t* data) = 0;
    virtual void updateCompressedSubData(std::size_t xoffset, std::size_t yoffset, std::size_t width,
                                         std::size_t height, std::size_t dataLength, std::size_t level,
                                         const uint8_t* data) = 0;

protected:
    using TextureBackend::TextureBackend;
};

class TextureCubemapBackend : public TextureBackend {
public:
    // Replaces one whole face.
    virtual void updateFaceData(TextureCubeFace side, const void* data) = 0;

protected:
    using TextureBackend::TextureBackend;
};

} // namespace kite::backend
