#include "ui/accesspoints/NamePlaces.h"

#include <algorithm>
#include <cmath>

namespace {

// Between a moved name and what it moved below.
constexpr float nameGap = 2.0f;

float left(const NameBox& box) { return box.x - box.width / 2.0f; }
float right(const NameBox& box) { return box.x + box.width / 2.0f; }

bool overlaps(const NameBox& a, const NameBox& b)
{
    return left(a) < right(b) && left(b) < right(a) && std::abs(a.y - b.y) < (a.height + b.height) / 2.0f;
}

} // namespace

std::vector<float> placeNames(const std::vector<NameBox>& names, const HangingDepth& guideDepth, float plotHeight)
{
    std::vector<NameBox> placed = names;
    std::vector<size_t> moved;
    for (size_t i = 0; i < names.size(); ++i) {
        const float depth = guideDepth(left(names[i]), right(names[i]));
        if (depth > 0.0f && names[i].y + names[i].height / 2.0f > plotHeight - depth)
            moved.push_back(i);
    }
    std::stable_sort(moved.begin(), moved.end(), [&](size_t a, size_t b) { return names[a].y > names[b].y; });
    std::vector<bool> settled(names.size(), true);
    for (size_t i : moved)
        settled[i] = false;
    for (size_t i : moved) {
        NameBox& box = placed[i];
        const float lowest = box.height / 2.0f;
        box.y = plotHeight - guideDepth(left(box), right(box)) - nameGap - box.height / 2.0f;
        // Each step goes below one name it covers; there are no more steps
        // than names.
        for (size_t step = 0; step < names.size() && box.y > lowest; ++step) {
            const auto covered = std::find_if(placed.begin(), placed.end(), [&](const NameBox& other) {
                return settled[static_cast<size_t>(&other - placed.data())] && overlaps(box, other);
            });
            if (covered == placed.end())
                break;
            box.y = covered->y - (covered->height + box.height) / 2.0f - nameGap;
        }
        box.y = std::max(box.y, lowest);
        settled[i] = true;
    }
    std::vector<float> heights(names.size());
    std::transform(placed.begin(), placed.end(), heights.begin(), [](const NameBox& box) { return box.y; });
    return heights;
}
