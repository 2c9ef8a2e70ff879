#include "navmesh/NavMeshGeometry.h"

#include <cstdio>
#include <string>

namespace kite {

namespace {

constexpr std::size_t kMaxLine = 511;

void parseConnection(const std::string& line, NavMeshOffMeshConnections& connections)
{
    if (connections.count >= NavMeshOffMeshConnections::kCapacity) {
        return;
    }
    const int i = connections.count;
    float* points = connections.endPoints + i * 6;
    float radius = 0.0f;
    int direction = 0;
    int area = 0;
    int flags = 0;
    std::sscanf(line.c_str() + 1, "%f %f %f  %f %f %f %f %d %d %d", &points[0], &points[1], &points[2], &points[3],
                &points[4], &points[5], &radius, &direction, &area, &flags);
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
    auto finish = [&] {
        if (!line.empty() && line[0] == 'c') {
            parseConnection(line, connections);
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
            continue;
        }
        if (leading && (c == ' ' || c == '\t')) {
            continue;
        }
        leading = false;
        line.push_back(c);
        if (line.size() == kMaxLine) {
            finish();
        }
    }
    finish();
}

} // namespace kite
