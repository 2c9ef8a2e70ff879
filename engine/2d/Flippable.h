#pragma once

namespace kite {

// A node whose image can be mirrored (sprites). The flip actions look for
// it on their target, so they work with any node class that offers it.
class Flippable {
public:
    virtual void setFlippedX(bool flipped) = 0;
    virtual void setFlippedY(bool flipped) = 0;

protected:
    ~Flippable() = default;
};

} // namespace kite
