/*
 * Turns geometry-set text into a packed table of off-mesh connections. parseGeometrySet cuts the
 * text into lines and hands those starting with 'c' to parseConnection, which reads, checks and
 * appends them in text order. A rejected record takes no slot, so one index below count names the
 * same connection in every array. The count is not reset here: a second call appends to the first
 * one's records.
 */
#include "navmesh/NavMeshGeometry.h"

#include "console/Log.h"
#include "navmesh/NavMeshTileCheck.h"

#include <DetourNavMesh.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>

namespace kite {

namespace {

constexpr std::size_t kMaxLine = 511;

// What a connection's fields must hold before Detour takes them: its
// builder and queries trust every number, and a NaN end point crashes them.
bool isUsableConnection(const float (&points)[6], float radius, int direction, int area, int flags)
{
    // The integers are checked before they are narrowed: a direction of 256 would otherwise be
    // stored as 0.
    return std::all_of(points, points + 6, isWithinNavMeshWorld) && isWithinNavMeshWorld(radius) && radius >= 0.0f &&
           direction >= 0 && direction <= std::numeric_limits<uint8_t>::max() && area >= 0 && area < DT_MAX_AREAS &&
           flags >= 0 && flags <= std::numeric_limits<uint16_t>::max();
}

void parseConnection(const std::string& line, int lineNumber, NavMeshOffMeshConnections& connections)
{
    // Tested before parsing, so records beyond the capacity are dropped without a log line.
    if (connections.count >= NavMeshOffMeshConnections::kCapacity) {
        return;
    }
    float points[6] = {};
    float radius = 0.0f;
    int direction = 0;
    int area = 0;
    int flags = 0;
    // Reading starts after the 'c' and stops at the first field that does not parse; the rest keep
    // their zeros. "c 0 0 0 5 0 0 0.6" gives a radius of 0.6 and direction, area and flags 0.
    std::sscanf(line.c_str() + 1, "%f %f %f  %f %f %f %f %d %d %d", &points[0], &points[1], &points[2], &points[3],
                &points[4], &points[5], &radius, &direction, &area, &flags);
    if (!isUsableConnection(points, radius, direction, area, flags)) {
        logWarning("NavMesh: the off-mesh connection on line %d of the geometry set is left out: its points and radius "
                   "must be finite within %g of the origin, the radius not negative, the area below %d and the "
                   "direction and flags within their fields (%s)",
                   lineNumber, static_cast<double>(kNavMeshWorldLimit), DT_MAX_AREAS, line.c_str());
        return;
    }
    const int i = connections.count;
    std::copy(points, points + 6, connections.endPoints + i * 6);
    connections.radii[i] = radius;
    connections.directions[i] = static_cast<uint8_t>(direction);
    connections.areas[i] = static_cast<uint8_t>(area);
    connections.flags[i] = static_cast<uint16_t>(flags);
    ++connections.count;
}

} // namespace

void parseGeometrySet(std::string_view text, NavMeshOffMeshConnections& connections)
{
    std::string line;
    bool leading = true;
    int lineNumber = 1;
    auto finish = [&] {
        if (!line.empty() && line[0] == 'c') {
            parseConnection(line, lineNumber, connections);
        }
        line.clear();
        leading = true;
    };
    for (const char c : text) {
        if (c == '\r') {
            continue;
        }
        if (c == '\n') {
            finish();
            ++lineNumber;
            continue;
        }
        if (leading && (c == ' ' || c == '\t')) {
            continue;
        }
        leading = false;
        line.push_back(c);
        // A line that reaches the limit is finished here, and what follows is read as a new line
        // under the same number.
        if (line.size() == kMaxLine) {
            finish();
        }
    }
    // The last line may end without a newline; after a final newline this finds an empty line and
    // does nothing.
    finish();
}

} // namespace kite
