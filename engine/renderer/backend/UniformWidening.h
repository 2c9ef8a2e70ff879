#pragma once

#include "renderer/backend/Types.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kite::backend {

// Widens tightly packed three-component data (vec3, ivec3, bvec3 and mat3
// columns, and arrays of them) to the GPU's layout, where each three
// components take the room of four: uniform.size bytes, zero-filled, with
// every whole input element that fits copied in. A partial trailing element
// is not read; it stays zero.
std::vector<uint8_t> widenThreeComponentData(const UniformInfo& uniform, const void* data, std::size_t size);

} // namespace kite::backend
