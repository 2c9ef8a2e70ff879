#pragma once

#include "base/Ref.h"
#include "renderer/backend/Types.h"

namespace kite {

// An image uploaded to the GPU.
class Texture2D : public Ref {
public:
    Texture2D() = default;

    // The pixel format given to images with alpha when they become textures;
    // RGBA8888 unless the configuration says otherwise.
    static backend::PixelFormat getDefaultAlphaPixelFormat();
    static void setDefaultAlphaPixelFormat(backend::PixelFormat format);
};

} // namespace kite
