/*
 * Sorts borrowed commands into five lists as they are added, then orders three of them before
 * drawing; the index of a list in the array is also its place in the drawing order.
 */
#include "renderer/RenderQueue.h"

#include "renderer/RenderCommand.h"

#include <algorithm>

namespace kite {

void RenderQueue::push_back(RenderCommand* command)
{
    // The global order decides first: a 3D command reaches the 3D lists only when its order is 0.
    const float z = command->getGlobalOrder();
    if (z < 0) {
        _commands[NEGATIVE_Z].push_back(command);
    } else if (z > 0) {
        _commands[POSITIVE_Z].push_back(command);
    } else if (command->is3D()) {
        _commands[command->isTransparent() ? TRANSPARENT_3D : OPAQUE_3D].push_back(command);
    } else {
        _commands[ZERO_Z].push_back(command);
    }
}

std::size_t RenderQueue::size() const
{
    std::size_t total = 0;
    for (const auto& list : _commands) {
        total += list.size();
    }
    return total;
}

RenderCommand* RenderQueue::getCommand(std::size_t index) const
{
    // With lists of 2, 0, 0, 3 and 1 commands, index 3 becomes 1 after the first list and selects
    // the second command of ZERO_Z.
    for (const auto& list : _commands) {
        if (index < list.size()) {
            return list[index];
        }
        index -= list.size();
    }
    return nullptr;
}

void RenderQueue::sort()
{
    auto byGlobalOrder = [](const RenderCommand* a, const RenderCommand* b) {
        return a->getGlobalOrder() < b->getGlobalOrder();
    };
    std::stable_sort(_commands[TRANSPARENT_3D].begin(), _commands[TRANSPARENT_3D].end(),
                     [](const RenderCommand* a, const RenderCommand* b) { return a->getDepth() > b->getDepth(); });
    std::stable_sort(_commands[NEGATIVE_Z].begin(), _commands[NEGATIVE_Z].end(), byGlobalOrder);
    std::stable_sort(_commands[POSITIVE_Z].begin(), _commands[POSITIVE_Z].end(), byGlobalOrder);
}

void RenderQueue::clear()
{
    for (auto& list : _commands) {
        list.clear();
    }
}

void RenderQueue::reset(std::size_t capacity)
{
    for (auto& list : _commands) {
        // Assigning a new vector drops the old storage, which clear would keep.
        list = std::vector<RenderCommand*>();
        list.reserve(capacity);
    }
}

} // namespace kite
