#pragma once

// The off-mesh connections of a navigation mesh, read from its geometry-set
// file: one record a line, 'c' lines are connections, the rest is ignored.

#include <cstdint>
#include <string_view>

namespace kite {

struct NavMeshOffMeshConnections {
    static constexpr int kCapacity = 256;

    float endPoints[kCapacity * 6] = {};
    float radii[kCapacity] = {};
    // Bit 0: the connection can be crossed both ways.
    uint8_t directions[kCapacity] = {};
    uint8_t areas[kCapacity] = {};
    uint16_t flags[kCapacity] = {};
    uint32_t userIds[kCapacity] = {};
    int32_t count = 0;
};

// Reads "c x y z  x y z radius direction area flags" lines into the table
// (missing fields stay 0; those after the 256th are dropped). Lines hold at
// most 511 characters; blanks and tabs lead, carriage returns are ignored.
// A connection with a point or radius that is not finite or past the
// navigation world, a negative radius, an area past Detour's 63 or a
// direction or flags past their fields is left out with a log line naming
// its line.
void parseGeometrySet(std::string_view text, NavMeshOffMeshConnections& connections);

} // namespace kite
