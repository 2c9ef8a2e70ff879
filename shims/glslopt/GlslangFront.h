#pragma once

#include "glslopt/ShaderData.h"

#include <string>

namespace glslopt {

struct FrontResult {
    bool parsed = false;
    Declarations declarations;
    std::string preprocessed;
    std::string log;
};

// Validates the source with glslang as OpenGL ES 2.0 GLSL of the stage
// (version 100 unless the source says otherwise) and reads its global
// inputs, outputs, uniforms and samplers in declaration order, with the
// source after preprocessing. A struct uniform is refused.
FrontResult parseWithGlslang(ShaderType type, const char* source);

} // namespace glslopt
