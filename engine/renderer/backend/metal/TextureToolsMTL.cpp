/*
 * Helpers around Metal textures: format mapping, a depth-stencil texture matched to the layer's
 * drawable, mipmap generation and readback to memory. Queue and layer come from DeviceMTL, and
 * most helpers give up quietly when one they need is absent. Two file-level slots hold a reference
 * to the shared depth-stencil texture and to the current color attachment, and are changed through
 * replaceHeld. Mipmap generation and readback commit their own command buffer without waiting for
 * it.
 */
#include "renderer/backend/metal/TextureToolsMTL.h"

#include "base/Configuration.h"
#include "renderer/backend/metal/DeviceMTL.h"

#include "metal/BlitCommandEncoder.h"
#include "metal/CommandBuffer.h"
#include "metal/CommandQueue.h"
#include "metal/Device.h"
#include "metal/MetalLayer.h"
#include "metal/Texture.h"

#include <cstdint>
#include <memory>
#include <new>
#include <utility>

namespace kite::backend {

namespace {

::mtl::Texture* sharedDepthStencil = nullptr;
::mtl::Texture* colorAttachment = nullptr;

void replaceHeld(::mtl::Texture*& held, ::mtl::Texture* texture)
{
    // Retaining the new texture before releasing the old keeps it alive when both are the same
    // object. A null texture just empties the slot.
    if (texture) {
        texture->retain();
    }
    if (held) {
        held->release();
    }
    held = texture;
}

struct DrawableSize {
    uint32_t width = 0;
    uint32_t height = 0;
};

DrawableSize layerDrawableSize()
{
    ::mtl::MetalLayer* layer = DeviceMTL::getMetalLayer();
    // With no layer the size is 0 by 0.
    if (!layer) {
        return {};
    }
    return {static_cast<uint32_t>(layer->drawableSize().width), static_cast<uint32_t>(layer->drawableSize().height)};
}

} // namespace

::mtl::PixelFormat TextureToolsMTL::depthStencilPixelFormat()
{
    // The packed 24-bit format is not available on every Mac GPU, so the 32-bit float one stands
    // in. toMTLPixelFormat and makeDepthStencilTexture both ask here, which keeps their formats
    // equal.
    Configuration* configuration = Configuration::getInstance();
    return configuration && configuration->supportsOESPackedDepthStencil() ? ::mtl::PixelFormat::Depth24Unorm_Stencil8
                                                                           : ::mtl::PixelFormat::Depth32Float_Stencil8;
}

::mtl::PixelFormat TextureToolsMTL::toMTLPixelFormat(PixelFormat format)
{
    using M = ::mtl::PixelFormat;
    switch (format) {
    case PixelFormat::AUTO:
    case PixelFormat::BGRA8888:
        return M::BGRA8Unorm;
    // RGB888 shares the four-byte format, so its texels must be widened before upload, as
    // TextureMTL does.
    case PixelFormat::RGBA8888:
    case PixelFormat::RGB888:
        return M::RGBA8Unorm;
    case PixelFormat::A8:
        return M::A8Unorm;
    case PixelFormat::S3TC_DXT1:
        return M::BC1_RGBA;
    case PixelFormat::S3TC_DXT3:
        return M::BC2_RGBA;
    case PixelFormat::S3TC_DXT5:
        return M::BC3_RGBA;
    case PixelFormat::DEPTH24_STENCIL8:
        return depthStencilPixelFormat();
    default:
        // Invalid tells TextureStorageMTL::recreate to leave its texture alone.
        return M::Invalid;
    }
}

::mtl::Texture* TextureToolsMTL::sharedDepthStencilTexture()
{
    const DrawableSize size = layerDrawableSize();
    // Compared on each request, so a resized drawable gets a new texture the next time one is
    // asked for.
    if (!sharedDepthStencil || sharedDepthStencil->width() != size.width ||
        sharedDepthStencil->height() != size.height) {
        ::mtl::Texture* made = makeDepthStencilTexture();
        // If creation fails, an existing texture is kept even though its size no longer fits.
        if (made || !sharedDepthStencil) {
            replaceHeld(sharedDepthStencil, made);
        }
        // Creation gave one reference and the slot took a second; dropping the first leaves the
        // slot as the owner here.
        if (made) {
            made->release();
        }
    }
    return sharedDepthStencil;
}

::mtl::Texture* TextureToolsMTL::makeDepthStencilTexture()
{
    ::mtl::MetalLayer* layer = DeviceMTL::getMetalLayer();
    const DrawableSize size = layerDrawableSize();
    if (!layer || !layer->device()) {
        return nullptr;
    }
    ::mtl::TextureDescriptor descriptor =
        ::mtl::TextureDescriptor::texture2D(depthStencilPixelFormat(), size.width, size.height, false);
    // The contents stay on the GPU and serve only as a render target: they can be neither sampled
    // nor read by the CPU. The caller owns the returned texture.
    descriptor.resourceOptions = ::mtl::ResourceStorageModePrivate;
    descriptor.usage = ::mtl::TextureUsageRenderTarget;
    return layer->device()->newTexture(descriptor);
}

void TextureToolsMTL::setColorAttachmentTexture(::mtl::Texture* texture)
{
    replaceHeld(colorAttachment, texture);
}

void TextureToolsMTL::generateMipmaps(::mtl::Texture* texture)
{
    ::mtl::CommandQueue* queue = DeviceMTL::getCommandQueue();
    if (!texture || !queue) {
        return;
    }
    ::mtl::CommandBuffer* buffer = queue->commandBuffer();
    if (!buffer) {
        return;
    }
    if (::mtl::BlitCommandEncoder* blit = buffer->blitCommandEncoder()) {
        blit->generateMipmapsForTexture(texture);
        // Metal requires encoding to have ended before the buffer is committed.
        blit->endEncoding();
    }
    buffer->commit();
    buffer->release();
}

void TextureToolsMTL::swapRedBlue(unsigned char* bytes, int width, int height, ::mtl::PixelFormat format)
{
    // Works in place and touches BGRA data only: bytes 10 20 30 255 become 30 20 10 255, so
    // callers get red first.
    if (!bytes || format != ::mtl::PixelFormat::BGRA8Unorm || width <= 0 || height <= 0) {
        return;
    }
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    for (size_t i = 0; i < pixels; ++i) {
        std::swap(bytes[i * 4], bytes[i * 4 + 2]);
    }
}

unsigned TextureToolsMTL::readBackBitsPerPixel(::mtl::PixelFormat format)
{
    switch (format) {
    case ::mtl::PixelFormat::A8Unorm:
    case ::mtl::PixelFormat::R8Unorm:
        return 8;
    case ::mtl::PixelFormat::RGBA8Unorm:
    case ::mtl::PixelFormat::BGRA8Unorm:
    case ::mtl::PixelFormat::Depth32Float:
    case ::mtl::PixelFormat::Depth24Unorm_Stencil8:
        return 32;
    case ::mtl::PixelFormat::Depth32Float_Stencil8:
        return 64;
    default:
        return 0;
    }
}

void TextureToolsMTL::readTextureBytes(int x, int y, int width, int height, ::mtl::Texture* texture,
                                       PixelsCallback callback)
{
    ::mtl::CommandQueue* queue = DeviceMTL::getCommandQueue();
    ::mtl::MetalLayer* layer = DeviceMTL::getMetalLayer();
    ::mtl::Device* device = layer && layer->device() ? layer->device() : queue ? queue->device() : nullptr;
    if (!texture || !queue || !device || width <= 0 || height <= 0) {
        if (callback) {
            callback(nullptr, static_cast<size_t>(width), static_cast<size_t>(height));
        }
        return;
    }
    ::mtl::Texture* copy = device->newTexture(
        ::mtl::TextureDescriptor::texture2D(texture->pixelFormat(), texture->width(), texture->height(), false));
    ::mtl::CommandBuffer* buffer = queue->commandBuffer();
    if (!copy || !buffer) {
        // Either one may have been made without the other, so each is released on its own.
        if (copy) {
            copy->release();
        }
        if (buffer) {
            buffer->release();
        }
        callback(nullptr, static_cast<size_t>(width), static_cast<size_t>(height));
        return;
    }
    buffer->enqueue();
    if (::mtl::BlitCommandEncoder* blit = buffer->blitCommandEncoder()) {
        blit->copyFromTexture(texture, 0, 0, {0, 0, 0}, {texture->width(), texture->height(), 1}, copy, 0, 0,
                              {0, 0, 0});
        // On macOS, GPU writes to managed storage become visible to the CPU only after this step,
        // so it must follow the copy in the same buffer.
        blit->synchronizeResource(copy);
        blit->endEncoding();
    }
    // Taken by value for the handler, which then does not depend on the source texture still
    // existing.
    const ::mtl::PixelFormat format = texture->pixelFormat();
    // Must be added before commit. Metal runs it on a thread of its own choosing once the GPU has
    // finished, so the callback cannot count on the caller's thread.
    buffer->addCompletedHandler([=](::mtl::CommandBuffer*) {
        // Rows are packed without padding: 4 BGRA texels give 16 bytes.
        const size_t rowBytes = static_cast<size_t>(width) * readBackBitsPerPixel(format) / 8;
        std::unique_ptr<unsigned char[]> bytes(
            new (std::nothrow) unsigned char[rowBytes * static_cast<size_t>(height)]);
        if (bytes) {
            copy->getBytes(bytes.get(), rowBytes,
                           {static_cast<uint32_t>(x), static_cast<uint32_t>(y), static_cast<uint32_t>(width),
                            static_cast<uint32_t>(height)});
            swapRedBlue(bytes.get(), width, height, format);
        }
        // The bytes are null if the allocation failed, and otherwise valid only during the
        // callback, as the handler frees them when it ends.
        callback(bytes.get(), static_cast<size_t>(width), static_cast<size_t>(height));
        // The handler holds the last use of the copy, so the release belongs here and not after
        // commit.
        copy->release();
    });
    buffer->commit();
    // Metal keeps a committed buffer alive until it completes, so this reference can go at once.
    buffer->release();
}

} // namespace kite::backend
