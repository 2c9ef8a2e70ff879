/*
 * Copies packed three-component elements into zeroed output whose columns are four components
 * apart: shapeOf turns a uniform's type into a column count and component width, and the copy loop
 * derives all its offsets from that shape.
 */
#include "renderer/backend/UniformWidening.h"

#include <cstring>

namespace kite::backend {

namespace {

// The shape of one element: how many three-component columns it has and
// how wide each component is.
struct ElementShape {
    std::size_t columns;
    std::size_t componentBytes;
};

// Returns false for a type outside 0 to 2 and leaves shape unset, so the caller must not read it
// then.
bool shapeOf(const UniformInfo& uniform, ElementShape& shape)
{
    switch (uniform.type) {
    case 0:
        shape = {uniform.isMatrix ? 3u : 1u, 4};
        return true;
    case 1:
        shape = {1, 4};
        return true;
    case 2:
        shape = {1, 1};
        return true;
    default:
        return false;
    }
}

} // namespace

std::vector<uint8_t> widenThreeComponentData(const UniformInfo& uniform, const void* data, std::size_t size)
{
    std::vector<uint8_t> widened(uniform.size, 0);
    ElementShape shape;
    if (!shapeOf(uniform, shape)) {
        return widened;
    }
    const std::size_t columnIn = 3 * shape.componentBytes;
    const std::size_t columnOut = 4 * shape.componentBytes;
    // A matrix of three 4-byte columns takes 36 bytes in and 48 out; a single such column takes 12
    // and 16.
    const std::size_t elementIn = shape.columns * columnIn;
    const std::size_t elementOut = shape.columns * columnOut;
    const auto* in = static_cast<const uint8_t*>(data);
    for (std::size_t i = 0; i < static_cast<std::size_t>(uniform.count > 0 ? uniform.count : 0); ++i) {
        // With 12-byte elements and 30 bytes of input, the third element needs 36, so the loop
        // stops after two.
        if ((i + 1) * elementIn > size || (i + 1) * elementOut > widened.size()) {
            break;
        }
        for (std::size_t column = 0; column < shape.columns; ++column) {
            std::memcpy(widened.data() + i * elementOut + column * columnOut, in + i * elementIn + column * columnIn,
                        columnIn);
        }
    }
    return widened;
}

} // namespace kite::backend
