/*
 * Keeps the content of buffers and textures in ordinary vectors so that a test can compare it, and
 * logs the uploads. A TestBuffer applies both kinds of update to its bytes. Textures keep their
 * sampler through TestTextureCommon, and a 2D texture also keeps whole uploads of level 0; partial
 * uploads and cube faces are only logged. The blend state and the pipeline keep a copy of their
 * descriptor. Buffers and textures hold the CallLog by reference, so it must outlive them.
 */
#pragma once

// Buffers, textures and state objects that keep in memory what a GPU would
// hold, and log their updates.

#include "TestCallLog.h"

#include "renderer/backend/BlendState.h"
#include "renderer/backend/Buffer.h"
#include "renderer/backend/DepthStencilState.h"
#include "renderer/backend/RenderPipeline.h"
#include "renderer/backend/Texture.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace kite::test {

class TestBuffer : public backend::Buffer {
public:
    // bytes starts as zeros over the full size, so parts not yet written read as 0, and its length
    // is the limit write() checks against.
    TestBuffer(CallLog& log, std::size_t size, backend::BufferType type, backend::BufferUsage usage)
        : Buffer(size, type, usage), bytes(size, 0), _log(log)
    {}

    void updateData(const void* data, std::size_t size) override
    {
        // Logs the size asked for, before write() cuts it to the buffer. A shorter update leaves
        // the bytes after it as they were.
        _log.record("updateData", size);
        write(data, 0, size);
    }
    void updateSubData(const void* data, std::size_t offset, std::size_t size) override
    {
        _log.record("updateSubData", offset, size);
        write(data, offset, size);
    }

    std::vector<uint8_t> bytes;

private:
    // A range past the end is cut at the end.
    void write(const void* data, std::size_t offset, std::size_t size)
    {
        // Returning here also keeps the subtraction below from wrapping around, as both sides are
        // unsigned.
        if (offset >= bytes.size()) {
            return;
        }
        // In a 16-byte buffer, 8 bytes at offset 12 become min(8, 4), so 4 are copied.
        std::memcpy(bytes.data() + offset, data, std::min(size, bytes.size() - offset));
    }

    CallLog& _log;
};

// Keeps sampler and level-0 pixels as the backend would apply them.
template <typename Base>
class TestTextureCommon : public Base {
public:
    TestTextureCommon(CallLog& log, const backend::TextureDescriptor& descriptor)
        : Base(descriptor), sampler(descriptor.samplerDescriptor), _log(log)
    {}

    void updateSamplerDescriptor(const backend::SamplerDescriptor& update) override
    {
        // DONT_CARE means no change: each setting is merged alone, so an update that gives only
        // magFilter leaves minFilter and both address modes as they are.
        if (update.magFilter != backend::SamplerFilter::DONT_CARE) {
            sampler.magFilter = update.magFilter;
        }
        if (update.minFilter != backend::SamplerFilter::DONT_CARE) {
            sampler.minFilter = update.minFilter;
        }
        if (update.sAddressMode != backend::SamplerAddressMode::DONT_CARE) {
            sampler.sAddressMode = update.sAddressMode;
        }
        if (update.tAddressMode != backend::SamplerAddressMode::DONT_CARE) {
            sampler.tAddressMode = update.tAddressMode;
        }
    }
    void getBytes(std::size_t x, std::size_t y, std::size_t width, std::size_t height, bool flipImage,
                  backend::PixelsCallback callback) override
    {
        _log.record("getBytes", x, y, width, height, flipImage);
        // Answers at once, before getBytes returns, with null for the pixels and the size asked
        // for, so the callback must accept null.
        callback(nullptr, width, height);
    }
    void generateMipmaps() override
    {
        _log.record("generateMipmaps");
        // For a render target the call is logged but the mipmap flag stays as it was. The members
        // need this-> because their base depends on the template parameter.
        if (this->_textureUsage != backend::TextureUsage::RENDER_TARGET) {
            this->_hasMipmaps = true;
        }
    }
    void updateTextureDescriptor(const backend::TextureDescriptor& descriptor) override
    {
        Base::updateTextureDescriptor(descriptor);
        // Replaces the sampler whole, DONT_CARE values included, where updateSamplerDescriptor
        // merges.
        sampler = descriptor.samplerDescriptor;
    }

    backend::SamplerDescriptor sampler;

protected:
    CallLog& _log;
};

class TestTexture2D : public TestTextureCommon<backend::Texture2DBackend> {
public:
    TestTexture2D(CallLog& log, const backend::TextureDescriptor& descriptor) : TestTextureCommon(log, descriptor) {}

    void updateData(const uint8_t* data, std::size_t width, std::size_t height, std::size_t level) override
    {
        _log.record("updateData", width, height, level);
        // Multiplying before dividing keeps elements smaller than a byte: 4 x 4 at 4 bits gives 64
        // / 8 = 8 bytes, while 4 / 8 first would give 0.
        store(data, width * height * getBitsPerElement() / 8, level);
    }
    void updateCompressedData(const uint8_t* data, std::size_t width, std::size_t height, std::size_t dataLength,
                              std::size_t level) override
    {
        _log.record("updateCompressedData", width, height, dataLength, level);
        store(data, dataLength, level);
    }
    void updateSubData(std::size_t xoffset, std::size_t yoffset, std::size_t width, std::size_t height,
                       std::size_t level, const uint8_t*) override
    {
        _log.record("updateSubData", xoffset, yoffset, width, height, level);
    }
    void updateCompressedSubData(std::size_t xoffset, std::size_t yoffset, std::size_t width, std::size_t height,
                                 std::size_t dataLength, std::size_t level, const uint8_t*) override
    {
        _log.record("updateCompressedSubData", xoffset, yoffset, width, height, dataLength, level);
    }

    // The bytes of the last whole-level upload of level 0.
    std::vector<uint8_t> pixels;

private:
    void store(const uint8_t* data, std::size_t size, std::size_t level)
    {
        if (level == 0) {
            // assign also sets the length, so an upload of another size leaves no old bytes
            // behind. data must have size readable bytes.
            pixels.assign(data, data + size);
        }
    }
};

class TestTextureCube : public TestTextureCommon<backend::TextureCubemapBackend> {
public:
    TestTextureCube(CallLog& log, const backend::TextureDescriptor& descriptor) : TestTextureCommon(log, descriptor) {}

    void updateFaceData(backend::TextureCubeFace side, const void*) override
    {
        _log.record("updateFaceData", number(side));
    }
};

class TestDepthStencilState : public backend::DepthStencilState {
public:
    explicit TestDepthStencilState(const backend::DepthStencilDescriptor& descriptor) : DepthStencilState(descriptor) {}
};

class TestBlendState : public backend::BlendState {
public:
    explicit TestBlendState(const backend::BlendDescriptor& descriptor) : descriptor(descriptor) {}
    const backend::BlendDescriptor descriptor;
};

// The descriptor's pointers are borrowed, as the backend borrows them.
class TestRenderPipeline : public backend::RenderPipeline {
public:
    explicit TestRenderPipeline(const backend::RenderPipelineDescriptor& descriptor) : descriptor(descriptor) {}
    const backend::RenderPipelineDescriptor descriptor;
};

} // namespace kite::test
