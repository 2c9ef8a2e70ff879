#pragma once

#include "2d/Action.h"
#include "base/Rect.h"
#include "base/Vec2.h"

namespace kite {

// Moves its target (typically a layer) so that a followed node stays at
// the window's centre plus an offset, optionally keeping the view inside
// a world rectangle. Done once the followed node leaves the running
// scene. The window size is read once, when the action is made.
class Follow : public Action {
public:
    // A zero world rectangle means no boundary.
    static Follow* create(Node* followedNode, const Rect& rect);
    static Follow* createWithOffset(Node* followedNode, float xOffset, float yOffset, const Rect& rect);
    bool initWithTarget(Node* followedNode, const Rect& rect);
    bool initWithTargetAndOffset(Node* followedNode, float xOffset, float yOffset, const Rect& rect);
    ~Follow() override;

    bool isBoundarySet() const { return _boundarySet; }
    bool isDone() const override;
    void step(float dt) override;
    Follow* clone() const override;
    Follow* reverse() const override { return clone(); }

private:
    Node* _followedNode = nullptr;
    bool _boundarySet = false;
    bool _boundaryFullyCovered = false;
    Vec2 _halfScreenSize;
    Vec2 _fullScreenSize;
    float _leftBoundary = 0;
    float _rightBoundary = 0;
    float _topBoundary = 0;
    float _bottomBoundary = 0;
    float _offsetX = 0;
    float _offsetY = 0;
    Rect _worldRect;
};

} // namespace kite
