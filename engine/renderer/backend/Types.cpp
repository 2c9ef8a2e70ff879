/*
 * Picks one stage's location: {0, VERTEX_AND_FRAGMENT, 64} gives 64 for VERTEX and 0 for FRAGMENT.
 */
#include "renderer/backend/Types.h"

namespace kite::backend {

int32_t UniformLocation::locationIn(ShaderStage stage) const
{
    if (shaderStage == stage) {
        return location;
    }
    if (shaderStage != ShaderStage::VERTEX_AND_FRAGMENT) {
        return -1;
    }
    return stage == ShaderStage::VERTEX ? vertexLocation : location;
}

} // namespace kite::backend
