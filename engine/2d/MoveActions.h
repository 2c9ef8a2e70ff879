#pragma once

#include "2d/Action.h"
#include "base/Vec2.h"
#include "base/Vec3.h"

namespace kite {

// The actions that carry the target's position along a path. Each adds to
// its path whatever else moves the node while it runs, so moves stack: a
// MoveBy beside another MoveBy ends at the sum of both.

class MoveBy : public ActionInterval {
public:
    static MoveBy* create(float duration, const Vec2& delta);
    static MoveBy* create(float duration, const Vec3& delta);
    bool initWithDuration(float duration, const Vec3& delta);

    void startWithTarget(Node* target) override;
    void update(float t) override;
    MoveBy* clone() const override;
    MoveBy* reverse() const override;

protected:
    Vec3 _delta;
    Vec3 _start;
    Vec3 _previous;
};

// Heads for a position read against where the node stands at the start;
// a 2-D position drives Z to 0.
class MoveTo : public MoveBy {
public:
    static MoveTo* create(float duration, const Vec2& position);
    static MoveTo* create(float duration, const Vec3& position);
    bool initWithDuration(float duration, const Vec3& position);

    void startWithTarget(Node* target) override;
    MoveTo* clone() const override;
    MoveTo* reverse() const override { return nullptr; }

private:
    Vec3 _end;
};

// Jumps along a displacement: jumps arcs of the given height.
class JumpBy : public ActionInterval {
public:
    static JumpBy* create(float duration, const Vec2& delta, float height, int jumps);
    bool initWithDuration(float duration, const Vec2& delta, float height, int jumps);

    void startWithTarget(Node* target) override;
    void update(float t) override;
    JumpBy* clone() const override;
    JumpBy* reverse() const override;

protected:
    // The parameters without the check of the jump count.
    void store(float duration, const Vec2& delta, float height, int jumps);

    Vec2 _start;
    Vec2 _delta;
    float _height = 0;
    int _jumps = 0;
    Vec2 _previous;
};

class JumpTo : public JumpBy {
public:
    static JumpTo* create(float duration, const Vec2& position, float height, int jumps);
    bool initWithDuration(float duration, const Vec2& position, float height, int jumps);

    void startWithTarget(Node* target) override;
    JumpTo* clone() const override;
    JumpTo* reverse() const override { return nullptr; }

private:
    Vec2 _end;
};

// A cubic curve: its end and two control points.
struct BezierConfig {
    Vec2 endPosition;
    Vec2 controlPoint1;
    Vec2 controlPoint2;
};

// Follows a curve given relative to the start position.
class BezierBy : public ActionInterval {
public:
    static BezierBy* create(float duration, const BezierConfig& config);
    bool initWithDuration(float duration, const BezierConfig& config);

    void startWithTarget(Node* target) override;
    void update(float t) override;
    BezierBy* clone() const override;
    // Runs back along the same curve to the start.
    BezierBy* reverse() const override;

protected:
    BezierConfig _config;
    Vec2 _start;
    Vec2 _previous;
};

// Follows a curve given in the parent's space.
class BezierTo : public BezierBy {
public:
    static BezierTo* create(float duration, const BezierConfig& config);
    bool initWithDuration(float duration, const BezierConfig& config);

    void startWithTarget(Node* target) override;
    BezierTo* clone() const override;
    BezierTo* reverse() const override { return nullptr; }

private:
    BezierConfig _toConfig;
};

} // namespace kite
