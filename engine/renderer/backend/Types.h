#pragma once

// The backend's enumerations and small value records. Every enumeration is
// a 32-bit type with fixed numbers: descriptors, render commands and cache
// keys store them raw, and each graphics API maps them by value.

#include "renderer/PixelFormat.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

namespace kite::backend {

enum class BufferUsage : uint32_t {
    STATIC = 0,
    DYNAMIC = 1, // rewritten every frame
};

enum class BufferType : uint32_t {
    VERTEX = 0,
    INDEX = 1,
};

enum class ShaderStage : uint32_t {
    VERTEX = 0,
    FRAGMENT = 1,
    VERTEX_AND_FRAGMENT = 2, // only in a UniformLocation: declared in both stages
};

enum class VertexFormat : uint32_t {
    FLOAT4 = 0,
    FLOAT3 = 1,
    FLOAT2 = 2,
    FLOAT = 3,
    INT4 = 4,
    INT3 = 5,
    INT2 = 6,
    INT = 7,
    USHORT4 = 8,
    USHORT2 = 9,
    UBYTE4 = 10, // read as 0..1 floats when the attribute is normalised
};

enum class VertexStepMode : uint32_t {
    VERTEX = 0,
    INSTANCE = 1,
};

// Any larger value is drawn as TRIANGLE.
enum class PrimitiveType : uint32_t {
    POINT = 0,
    LINE = 1,
    LINE_STRIP = 2,
    TRIANGLE = 3,
    TRIANGLE_STRIP = 4,
};

// Any non-zero value means 32-bit indices.
enum class IndexFormat : uint32_t {
    UINT16 = 0,
    UINT32 = 1,
};

enum class CullMode : uint32_t {
    NONE = 0,
    BACK = 1,
    FRONT = 2,
};

// The front-facing winding; any non-zero value is counter-clockwise.
enum class Winding : uint32_t {
    CLOCKWISE = 0,
    COUNTER_CLOCKWISE = 1,
};

enum class TextureType : uint32_t {
    TEXTURE_2D = 0,
    TEXTURE_CUBE = 1,
};

enum class TextureUsage : uint32_t {
    READ = 0,
    RENDER_TARGET = 2,
};

// The value is the slice index of the face in a cube texture.
enum class TextureCubeFace : uint32_t {
    POSITIVE_X = 0,
    NEGATIVE_X = 1,
    POSITIVE_Y = 2,
    NEGATIVE_Y = 3,
    POSITIVE_Z = 4,
    NEGATIVE_Z = 5,
};

// 0-2 filter nearest, 3-5 linear; DONT_CARE keeps the sampler's filter.
enum class SamplerFilter : uint32_t {
    NEAREST = 0,
    NEAREST_MIPMAP_NEAREST = 1,
    NEAREST_MIPMAP_LINEAR = 2,
    LINEAR = 3,
    LINEAR_MIPMAP_LINEAR = 4,
    LINEAR_MIPMAP_NEAREST = 5,
    DONT_CARE = 6,
};

// DONT_CARE keeps the sampler's address mode.
enum class SamplerAddressMode : uint32_t {
    REPEAT = 0,
    MIRROR_REPEAT = 1,
    CLAMP_TO_EDGE = 2,
    DONT_CARE = 3,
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

enum class StencilOperation : uint32_t {
    KEEP = 0,
    ZERO = 1,
    REPLACE = 2,
    INVERT = 3,
    INCREMENT_WRAP = 4,
    DECREMENT_WRAP = 5,
};

enum class BlendOperation : uint32_t {
    ADD = 0,
    SUBTRACT = 1,
    REVERSE_SUBTRACT = 2,
};

// The two reserved values have no counterpart in the GPU API and act as ZERO.
enum class BlendFactor : uint32_t {
    ZERO = 0,
    ONE = 1,
    SRC_COLOR = 2,
    ONE_MINUS_SRC_COLOR = 3,
    SRC_ALPHA = 4,
    ONE_MINUS_SRC_ALPHA = 5,
    DST_COLOR = 6,
    ONE_MINUS_DST_COLOR = 7,
    DST_ALPHA = 8,
    ONE_MINUS_DST_ALPHA = 9,
    RESERVED_10 = 10,
    SRC_ALPHA_SATURATE = 11,
    RESERVED_12 = 12,
    BLEND_COLOR = 13,
};

// The optional GPU features the engine asks the device about. 0 to 9 are the
// features the configuration records, in the order of its keys.
enum class FeatureType : uint32_t {
    ETC1 = 0,
    S3TC = 1,
    ATITC = 2,
    PVRTC = 3,
    BGRA8888 = 4,
    DISCARD_FRAMEBUFFER = 5,
    PACKED_DEPTH_STENCIL = 6,
    VAO = 7,
    MAPBUFFER = 8,
    DEPTH24 = 9,
    ASTC = 10,
};

// The colour channels a pipeline writes. The GPU backend honours one channel
// or ALL; any other set writes nothing.
enum class ColorWriteMask : uint32_t {
    NONE = 0,
    RED = 1,
    GREEN = 2,
    BLUE = 4,
    ALPHA = 8,
    ALL = 15,
};

constexpr ColorWriteMask operator|(ColorWriteMask a, ColorWriteMask b)
{
    return static_cast<ColorWriteMask>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}

// One uniform of a program, as its uniform lookup finds it. location is the
// byte offset in the stage's uniform block for a value, the binding index for
// a texture, -1 when the program has no uniform of that name. A uniform of
// both stages has shaderStage VERTEX_AND_FRAGMENT, location in the fragment
// stage and vertexLocation in the vertex stage: the stages lay out their
// blocks independently, so one offset cannot serve both.
struct UniformLocation {
    int32_t location = -1;
    ShaderStage shaderStage = ShaderStage::VERTEX;
    int32_t vertexLocation = -1;

    // The location in one stage's table (VERTEX or FRAGMENT); -1 when the
    // uniform is not in that stage.
    int32_t locationIn(ShaderStage stage) const;

    // Equal location and stage: within one program they fix vertexLocation.
    bool operator==(const UniformLocation& other) const
    {
        return location == other.location && shaderStage == other.shaderStage;
    }
};

// One uniform of one shader stage, as the shader's reflection reports it.
struct UniformInfo {
    int32_t count = 0;     // array elements (at least 1 for values)
    int32_t location = -1; // byte offset (values) or binding index (textures)
    uint32_t type = 0;     // element type: 0 float, 1 int, 2 bool
    bool isArray = false;
    uint32_t size = 0; // bytes in the uniform block; 0 for textures
    bool isMatrix = false;
    bool needConvert = false; // three-component data, widened to four on upload
};

// One vertex input of a vertex shader.
struct AttributeBindInfo {
    std::string attributeName;
    int32_t location = -1;
    int32_t size = 0;
    int32_t type = 0;
};

using UniformInfoMap = std::unordered_map<std::string, UniformInfo>;
using AttributeBindInfoMap = std::unordered_map<std::string, AttributeBindInfo>;

// Receives pixels read back from the GPU, RGBA rows, with their size; the
// bytes are null when no memory for them was available.
using PixelsCallback = std::function<void(const unsigned char* pixels, std::size_t width, std::size_t height)>;

} // namespace kite::backend

template <>
struct std::hash<kite::backend::UniformLocation> {
    std::size_t operator()(const kite::backend::UniformLocation& uniform) const noexcept
    {
        int32_t packed =
            (uniform.location << 4) | static_cast<int32_t>(static_cast<uint32_t>(uniform.shaderStage) & 15);
        return static_cast<std::size_t>(static_cast<int64_t>(packed));
    }
};
