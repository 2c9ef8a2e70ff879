#include "ui/accesspoints/NamePlaces.h"

#include "ui/views/NetworkNames.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

float leftEdge(const NameBox& box) { return box.x - box.width / 2.0f; }
float rightEdge(const NameBox& box) { return box.x + box.width / 2.0f; }

bool spansMeet(const NameBox& a, const NameBox& b) { return leftEdge(a) < rightEdge(b) && leftEdge(b) < rightEdge(a); }

bool namesOverlap(const NameBox& a, float y, const NameBox& b)
{
    return spansMeet(a, b) && std::fabs(y - b.y) < (a.height + b.height) / 2.0f;
}

} // namespace

std::vector<float> placeNames(const std::vector<NameBox>& names, const HangingDepth& guideDepth, float plotHeight)
{
    // The heights each name may take, and whether what hangs over it moves
    // it off its own place.
    struct Room {
        float lowest;
        float highest;
        bool covered;
    };
    std::vector<Room> rooms;
    rooms.reserve(names.size());
    for (const NameBox& name : names) {
        const float depth = guideDepth(leftEdge(name), rightEdge(name));
        const float lowest = name.height / 2.0f;
        const float highest =
            std::max(lowest, plotHeight - depth - (depth > 0.0f ? networkNameSpacing : 0.0f) - name.height / 2.0f);
        rooms.push_back({lowest, highest, name.y > highest});
    }
    // The names on their own places first, so that a moved one takes only
    // what they leave free; each kind from the highest down.
    std::vector<size_t> order(names.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return rooms[a].covered != rooms[b].covered ? rooms[b].covered : names[a].y > names[b].y;
    });
    std::vector<NameBox> placed;
    placed.reserve(names.size());
    std::vector<float> heights(names.size());
    for (size_t i : order) {
        const NameBox& name = names[i];
        const Room& room = rooms[i];
        const float wanted = std::clamp(name.y, room.lowest, room.highest);
        std::vector<float> candidates{wanted};
        for (const NameBox& other : placed) {
            if (!spansMeet(name, other))
                continue;
            const float apart = (name.height + other.height) / 2.0f + networkNameSpacing;
            candidates.push_back(other.y - apart);
            candidates.push_back(other.y + apart);
        }
        float best = wanted;
        float bestDistance = INFINITY;
        for (float y : candidates) {
            const bool free = y >= room.lowest && y <= room.highest &&
                              std::none_of(placed.begin(), placed.end(),
                                           [&](const NameBox& other) { return namesOverlap(name, y, other); });
            if (free && std::fabs(y - wanted) < bestDistance) {
                best = y;
                bestDistance = std::fabs(y - wanted);
            }
        }
        heights[i] = best;
        placed.push_back({name.x, best, name.width, name.height});
    }
    return heights;
}
