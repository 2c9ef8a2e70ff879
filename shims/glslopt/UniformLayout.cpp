/*
 * Assigns each uniform's byte offset in one forward pass, aligning to its column size and then
 * advancing by its full size.
 */
#include "glslopt/UniformLayout.h"

#include <algorithm>

namespace glslopt {

namespace {

// Size and alignment of one vector of that many 32-bit components.
int vectorBytes(int components)
{
    return components == 1 ? 4 : components == 2 ? 8 : 16;
}

int roundUp(int value, int alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

} // namespace

// A float, vec3 and vec2 land at 0, 16 and 32, and the end, 40, rounds up to 48. Reordering the
// vector moves the offsets, and matrixSize must be at least 1 or the uniform takes no space.
int layOutUniforms(std::vector<Variable>& uniforms)
{
    int offset = 0;
    int largestAlignment = 1;
    for (Variable& uniform : uniforms) {
        const int column = vectorBytes(uniform.vectorSize);
        const int elementSize = column * uniform.matrixSize;
        const int size = elementSize * std::max(1, uniform.arraySize);
        offset = roundUp(offset, column);
        uniform.location = offset;
        offset += size;
        largestAlignment = std::max(largestAlignment, column);
    }
    return uniforms.empty() ? 0 : roundUp(offset, largestAlignment);
}

} // namespace glslopt
