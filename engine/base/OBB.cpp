/*
 * Converts an axis-aligned box; the axes keep their unit defaults.
 */
#include "base/OBB.h"

namespace kite {

OBB::OBB(const AABB& box) : center(box.getCenter()), extents((box.max - box.min) * 0.5f) {}

} // namespace kite
