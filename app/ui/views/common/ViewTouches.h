#pragma once

#include <cstddef>
#include <vector>

namespace kite {
class Node;
class Touch;
} // namespace kite

// Whether the touch lies on the node: in its own points, inside
// (0, 0, content size).
bool touchIsOn(const kite::Node& node, const kite::Touch& touch);

// How far from a line or a shape a touch still catches it: about an eighth
// of an inch on the screen, in design points.
float touchSlop();

// The touches down on a view layer, in arrival order, each retained while
// it is held.
class HeldTouches {
public:
    HeldTouches() = default;
    HeldTouches(const HeldTouches&) = delete;
    HeldTouches& operator=(const HeldTouches&) = delete;
    ~HeldTouches() { releaseAll(); }

    void hold(kite::Touch* touch);
    bool holds(const kite::Touch* touch) const;
    // False when the touch was not held.
    bool release(kite::Touch* touch);
    void releaseAll();

    size_t size() const { return touches_.size(); }
    bool empty() const { return touches_.empty(); }
    kite::Touch* operator[](size_t i) const { return touches_[i]; }

private:
    std::vector<kite::Touch*> touches_;
};
