#pragma once

#include "glslopt/ShaderData.h"

#include <vector>

namespace glslopt {

// Gives every uniform its byte offset in declaration order by the host's
// packing of Metal's uniform struct: 32-bit scalars, vec2 8-aligned,
// vec3 (16 bytes wide), vec4 and matrix columns 16-aligned, scalar and vec2
// arrays tightly strided. Returns the total size rounded up to the largest
// alignment (0 without uniforms).
int layOutUniforms(std::vector<Variable>& uniforms);

} // namespace glslopt
