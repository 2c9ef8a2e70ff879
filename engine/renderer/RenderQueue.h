#pragma once

#include <array>
#include <cstddef>
#include <vector>

namespace kite {

class RenderCommand;

// The commands of one render queue in five lists, drawn in list order:
// negative global orders, opaque 3D, transparent 3D, global order zero,
// positive global orders. The commands are borrowed.
class RenderQueue {
public:
    enum QueueGroup {
        NEGATIVE_Z = 0,
        OPAQUE_3D = 1,
        TRANSPARENT_3D = 2,
        ZERO_Z = 3,
        POSITIVE_Z = 4,
        QUEUE_COUNT = 5,
    };

    // Appends the command to the list its global order and flags select.
    void push_back(RenderCommand* command);
    // The sum of the five lists.
    std::size_t size() const;
    // Counts through the five lists in list order; null past the end.
    RenderCommand* getCommand(std::size_t index) const;
    // Stable: far transparent 3D commands first, the two global-order lists
    // ascending; the other lists keep the visit's order.
    void sort();
    // Empties the lists, keeping their storage.
    void clear();
    // Replaces the lists by empty ones with room for capacity commands each.
    void reset(std::size_t capacity);
    const std::vector<RenderCommand*>& getSubQueue(QueueGroup group) const { return _commands[group]; }

private:
    std::array<std::vector<RenderCommand*>, QUEUE_COUNT> _commands;
};

} // namespace kite
