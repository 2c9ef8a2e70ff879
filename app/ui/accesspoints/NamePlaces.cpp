/*
 * Finds a free height for each name over the plot and leaves its x alone. Each name first gets a
 * range of heights from the plot and from what hangs over it; then, one name at a time, a few
 * candidate heights are tried and the free one nearest the wanted height wins. A name that finds a
 * place blocks those after it, so the order decides which name gives way. Results keep the order
 * of the input.
 */
#include "ui/accesspoints/NamePlaces.h"

#include "ui/views/common/NetworkNames.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

float leftEdge(const NameBox& box) { return box.x - box.width / 2.0f; }
float rightEdge(const NameBox& box) { return box.x + box.width / 2.0f; }

// Names closer than the spacing count as in each other's way; a name put
// exactly the spacing away (within rounding) does not.
constexpr float rounding = 0.01f;

bool spansMeet(const NameBox& a, const NameBox& b)
{
    const float reach = networkNameSpacing - rounding;
    return leftEdge(a) < rightEdge(b) + reach && leftEdge(b) < rightEdge(a) + reach;
}

bool namesOverlap(const NameBox& a, float y, const NameBox& b)
{
    return spansMeet(a, b) && std::fabs(y - b.y) < (a.height + b.height) / 2.0f + networkNameSpacing - rounding;
}

} // namespace

std::vector<NamePlace> placeNames(const std::vector<NameBox>& names, const HangingDepth& guideDepth, float plotHeight)
{
    // The heights each name may take, whether the guide hangs over it, and
    // whether the guide takes its own place.
    struct Room {
        float lowest;
        float highest;
        bool underGuide;
        bool moved;
    };
    std::vector<Room> rooms;
    rooms.reserve(names.size());
    for (const NameBox& name : names) {
        const float depth = guideDepth(leftEdge(name), rightEdge(name));
        const float lowest = name.height / 2.0f;
        // With a plot 100 high, a name 10 high and nothing hanging, the centre may lie from 5 to
        // 95. The max keeps highest from dropping under lowest below a deep guide, as std::clamp
        // needs ordered bounds.
        const float highest =
            std::max(lowest, plotHeight - depth - (depth > 0.0f ? networkNameSpacing : 0.0f) - name.height / 2.0f);
        rooms.push_back({lowest, highest, depth > 0.0f, name.y > highest});
    }
    std::vector<size_t> order(names.size());
    std::iota(order.begin(), order.end(), size_t{0});
    // False sorts before true, so names the guide moves come last; the stable sort keeps equal
    // heights in input order.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return rooms[a].moved != rooms[b].moved ? rooms[b].moved : names[a].y > names[b].y;
    });
    std::vector<NameBox> placed;
    placed.reserve(names.size());
    std::vector<NamePlace> places(names.size());
    for (size_t i : order) {
        const NameBox& name = names[i];
        const Room& room = rooms[i];
        const float wanted = std::clamp(name.y, room.lowest, room.highest);
        std::vector<float> candidates{wanted};
        if (room.underGuide)
            for (float line = room.highest; line >= room.lowest; line -= name.height + networkNameSpacing)
                candidates.push_back(line);
        for (const NameBox& other : placed) {
            if (!spansMeet(name, other))
                continue;
            // Just clear of the other name, touching from below or above: namesOverlap is false at
            // this distance thanks to the rounding.
            const float apart = (name.height + other.height) / 2.0f + networkNameSpacing;
            candidates.push_back(other.y - apart);
            candidates.push_back(other.y + apart);
        }
        // Stands if no candidate is free; a name not shown is not added to placed and takes no
        // room.
        NamePlace best{wanted, false};
        float bestDistance = INFINITY;
        for (float y : candidates) {
            const bool free = y >= room.lowest && y <= room.highest &&
                              std::none_of(placed.begin(), placed.end(),
                                           [&](const NameBox& other) { return namesOverlap(name, y, other); });
            // Strictly nearer, so on a tie the earlier candidate stays: the gap below a name beats
            // the one above it.
            if (free && std::fabs(y - wanted) < bestDistance) {
                best = {y, true};
                bestDistance = std::fabs(y - wanted);
            }
        }
        places[i] = best;
        if (best.shown)
            placed.push_back({name.x, best.y, name.width, name.height});
    }
    return places;
}
