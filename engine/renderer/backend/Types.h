#pragma once

#include <cstdint>

namespace kite::backend {

// The optional GPU features the engine asks the device about.
enum class FeatureType : uint32_t {
    ETC1 = 0,
    S3TC = 1,
    AMD_COMPRESSED_ATC = 2,
    PVRTC = 3,
    IMG_FORMAT_BGRA8888 = 4,
    DISCARD_FRAMEBUFFER = 5,
    PACKED_DEPTH_STENCIL = 6,
    VAO = 7,
    MAPBUFFER = 8,
    DEPTH24 = 9,
};

enum class CompareFunction : uint32_t {
    NEVER = 0,
    LESS = 1,
    LESS_EQUAL = 2,
    GREATER = 3,
    GREATER_EQUAL = 4,
    EQUAL = 5,
    NOT_EQUAL = 6,
    ALWAYS = 7,
};

// Only the formats the engine names outside the texture code.
enum class PixelFormat : int32_t {
    NONE = -1,
    RGBA8888 = 2,
    RGBA4444 = 8,
    RGB5A1 = 9,
};

} // namespace kite::backend
