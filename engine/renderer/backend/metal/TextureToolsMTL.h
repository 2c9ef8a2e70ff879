#pragma once

#include "renderer/backend/Types.h"

#include "metal/PixelFormat.h"

namespace mtl {
class Texture;
}

namespace kite::backend {

// Texture routines the Metal backend shares: format conversion, the
// default attachments, mipmaps and read-back.
class TextureToolsMTL {
public:
    // 255 (24-bit depth, 8-bit stencil) when packed depth-stencil is
    // supported, else 260.
    static ::mtl::PixelFormat depthStencilPixelFormat();
    static ::mtl::PixelFormat colorPixelFormat() { return ::mtl::PixelFormat::BGRA8Unorm; }
    static ::mtl::PixelFormat toMTLPixelFormat(PixelFormat format);

    // The depth-stencil texture of passes that name none, at the layer's
    // drawable size: made again whenever that size has changed.
    static ::mtl::Texture* sharedDepthStencilTexture();
    // A new texture (one reference for the caller) at the drawable size.
    static ::mtl::Texture* makeDepthStencilTexture();
    static void setColorAttachmentTexture(::mtl::Texture* texture);

    // Queued on the GPU, not waited for.
    static void generateMipmaps(::mtl::Texture* texture);
    static void swapRedBlue(unsigned char* bytes, int width, int height, ::mtl::PixelFormat format);
    // Copies the texture on the GPU and, once done, hands the region's
    // bytes to the callback, rows from the top, BGRA delivered as RGBA;
    // null bytes when no memory could be had.
    static void readTextureBytes(int x, int y, int width, int height, ::mtl::Texture* texture, PixelsCallback callback);
    // Bits per pixel of a read-back by the source's format; 0 when unknown.
    static unsigned readBackBitsPerPixel(::mtl::PixelFormat format);
};

} // namespace kite::backend
