/*
 * Declares the Metal versions of the 2D and cube textures. Each derives from its own backend base
 * class and holds a TextureStorageMTL by value, which owns the Metal objects and releases them
 * with the texture. Descriptor updates can replace those objects, so pointers from the getters
 * should be fetched again afterwards.
 */
#pragma once

#include "renderer/backend/Texture.h"

#include "metal/Sampler.h"

#include <cstddef>
#include <cstdint>

namespace mtl {
class Device;
class SamplerState;
class Texture;
} // namespace mtl

namespace kite::backend {

// What the 2D and cube textures share: the Metal texture and its sampler,
// with the sampler values applied last (DONT_CARE keeps them).
class TextureStorageMTL {
public:
    // The device is kept as a plain pointer and not retained. It is used again on later updates,
    // so it must outlive the storage.
    explicit TextureStorageMTL(::mtl::Device* device);
    ~TextureStorageMTL();
    // Copying is off because each storage releases its texture and sampler in its destructor.
    TextureStorageMTL(const TextureStorageMTL&) = delete;
    TextureStorageMTL& operator=(const TextureStorageMTL&) = delete;

    // Replaces the Metal texture when the format maps to Metal; keeps the
    // old one otherwise.
    void recreate(const TextureDescriptor& descriptor, bool cube);
    // Makes a new sampler state on each call and releases the former one.
    void updateSampler(const SamplerDescriptor& descriptor);
    // Reads the region back; without flip the rows come bottom first.
    void getBytes(std::size_t x, std::size_t y, std::size_t width, std::size_t height, bool flipImage,
                  unsigned bitsPerElement, PixelsCallback callback) const;
    // Once, for the formats that support it, never for render targets.
    void generateMipmaps(PixelFormat format, TextureUsage usage, bool& hasMipmaps);

    ::mtl::Texture* texture() const { return _texture; }
    ::mtl::SamplerState* sampler() const { return _sampler; }
    const ::mtl::SamplerDescriptor& applied() const { return _applied; }

private:
    ::mtl::Device* _device;
    ::mtl::Texture* _texture = nullptr;
    ::mtl::SamplerState* _sampler = nullptr;
    ::mtl::SamplerDescriptor _applied;
};

// A 2D texture that also accepts partial and compressed uploads. RGB888 data is given with three
// bytes per texel and stored with four.
class TextureMTL : public Texture2DBackend {
public:
    TextureMTL(::mtl::Device* device, const TextureDescriptor& descriptor);

    void updateSamplerDescriptor(const SamplerDescriptor& sampler) override;
    // The result comes through the callback, possibly after the call returns; null bytes mean that
    // the read failed.
    void getBytes(std::size_t x, std::size_t y, std::size_t width, std::size_t height, bool flipImage,
                  PixelsCallback callback) override;
    void generateMipmaps() override;
    // Also run by the constructor. Texels are not carried over when the Metal texture is replaced,
    // so they have to be uploaded again.
    void updateTextureDescriptor(const TextureDescriptor& descriptor) override;
    void updateData(const uint8_t* data, std::size_t width, std::size_t height, std::size_t level) override;
    void updateCompressedData(const uint8_t* data, std::size_t width, std::size_t height, std::size_t dataLength,
                              std::size_t level) override;
    void updateSubData(std::size_t xoffset, std::size_t yoffset, std::size_t width, std::size_t height,
                       std::size_t level, const uint8_t* data) override;
    void updateCompressedSubData(std::size_t xoffset, std::size_t yoffset, std::size_t width, std::size_t height,
                                 std::size_t dataLength, std::size_t level, const uint8_t* data) override;

    ::mtl::Texture* getMTLTexture() const { return _storage.texture(); }
    ::mtl::SamplerState* getMTLSamplerState() const { return _storage.sampler(); }
    std::size_t getBytesPerRow() const { return _bytesPerRow; }

private:
    TextureStorageMTL _storage;
    // Size of a full-width row at level 0 as stored, after RGB888 has been widened.
    std::size_t _bytesPerRow = 0;
};

// Six square faces with the width as edge length, uploaded one whole face at a time.
class TextureCubeMTL : public TextureCubemapBackend {
public:
    TextureCubeMTL(::mtl::Device* device, const TextureDescriptor& descriptor);

    void updateSamplerDescriptor(const SamplerDescriptor& sampler) override;
    void getBytes(std::size_t x, std::size_t y, std::size_t width, std::size_t height, bool flipImage,
                  PixelsCallback callback) override;
    void generateMipmaps() override;
    void updateTextureDescriptor(const TextureDescriptor& descriptor) override;
    // Reads a full level 0 face from data, so the buffer must cover _bytesPerImage bytes.
    void updateFaceData(TextureCubeFace side, const void* data) override;

    ::mtl::Texture* getMTLTexture() const { return _storage.texture(); }
    ::mtl::SamplerState* getMTLSamplerState() const { return _storage.sampler(); }

private:
    TextureStorageMTL _storage;
    std::size_t _bytesPerRow = 0;
    // Bytes of one face, derived from _bytesPerRow; both are set again on each descriptor update.
    std::size_t _bytesPerImage = 0;
};

} // namespace kite::backend
