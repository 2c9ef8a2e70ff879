#pragma once

#include "renderer/backend/Types.h"

#include <cstdint>

namespace kite::backend {

// How a texture is sampled. DONT_CARE members keep the texture's current
// setting when applied to an existing texture.
struct SamplerDescriptor {
    SamplerFilter magFilter = SamplerFilter::LINEAR;
    SamplerFilter minFilter = SamplerFilter::LINEAR;
    SamplerAddressMode sAddressMode = SamplerAddressMode::CLAMP_TO_EDGE;
    SamplerAddressMode tAddressMode = SamplerAddressMode::CLAMP_TO_EDGE;
};

struct TextureDescriptor {
    TextureType textureType = TextureType::TEXTURE_2D;
    PixelFormat textureFormat = PixelFormat::RGBA8888;
    TextureUsage textureUsage = TextureUsage::READ;
    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 0; // no texture reads it
    SamplerDescriptor samplerDescriptor;
};

} // namespace kite::backend
