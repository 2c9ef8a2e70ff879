#pragma once

// The engine's own shaders, in GLSL of the OpenGL ES 2.0 dialect. Paired
// sources agree on their varying names.

#include <cstdint>

namespace kite::backend {

namespace BuiltinShaders {
extern const char* const colorVertex;
extern const char* const colorFragment;
extern const char* const uniformColorVertex;
extern const char* const uniformColorFragment;
extern const char* const textureVertex;
extern const char* const textureFragment;
extern const char* const textureColorVertex;
extern const char* const textureColorFragment;
extern const char* const textureColorAlphaTestFragment;
extern const char* const grayScaleFragment;
extern const char* const etc1AlphaFragment;
extern const char* const etc1AlphaGrayFragment;
extern const char* const labelNormalFragment;
extern const char* const labelDistanceFieldFragment;
extern const char* const labelOutlineFragment;
extern const char* const labelDistanceFieldGlowFragment;
extern const char* const drawNodeTriangleVertex;
extern const char* const drawNodeTriangleFragment;
extern const char* const drawNodePointVertex;
extern const char* const positionVertex;
extern const char* const radialGradientFragment;
extern const char* const lineColor3DVertex;
extern const char* const lineBand3DVertex;
} // namespace BuiltinShaders

// The built-in programs, numbered in the order the program cache registers
// them.
enum class BuiltinProgram : uint32_t {
    TEXTURE_COLOR = 1,
    ETC1_ALPHA,
    LABEL_DISTANCE_FIELD_NORMAL,
    LABEL_NORMAL,
    LABEL_OUTLINE,
    LABEL_DISTANCE_FIELD_GLOW,
    DRAW_NODE_TRIANGLES,
    DRAW_NODE_POINTS,
    POSITION_COLOR,
    LAYER_RADIAL_GRADIENT,
    POSITION_TEXTURE,
    TEXTURE_COLOR_ALPHA_TEST,
    POSITION_UNIFORM_COLOR,
    ETC1_ALPHA_GRAY,
    GRAY_SCALE,
    LINE_COLOR_3D,
    LINE_BAND_3D,
};

struct BuiltinProgramSources {
    BuiltinProgram program;
    const char* vertexShader;
    const char* fragmentShader;
};

// Every built-in program with its sources, in registration order.
extern const BuiltinProgramSources builtinPrograms[17];

// The sources of one built-in program.
const BuiltinProgramSources& builtinProgramSources(BuiltinProgram program);

} // namespace kite::backend
