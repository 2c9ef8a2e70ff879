#pragma once

#include "2d/ProtectedNode.h"
#include "ui/ScrollView.h"

namespace kite {
class Sprite;
}

namespace kite::ui {

// The thin rounded bar a scroll view shows along its right edge (vertical)
// or its bottom edge (horizontal) while the content moves: its length says
// how much of the content shows, its place where, it shrinks while the
// content is pulled past an edge, and by default it fades out shortly after
// scrolling stops. It draws a body and two half circles made from images
// built into the program.
class ScrollViewBar : public ProtectedNode {
public:
    static constexpr uint8_t DEFAULT_OPACITY = 102;
    static constexpr float DEFAULT_MARGIN = 20.0f;
    static constexpr float DEFAULT_AUTO_HIDE_TIME = 0.2f;
    static const Color3B DEFAULT_COLOR;

    static ScrollViewBar* create(ScrollView* parent, ScrollView::Direction direction);

    bool init() override;
    void onEnter() override;
    void update(float dt) override;

    // (x, y) offsets from the view's corner: for a vertical bar the margin
    // from the edge and the margin at the ends, the other way round for a
    // horizontal one.
    void setPositionFromCorner(const Vec2& positionFromCorner);
    Vec2 getPositionFromCorner() const;
    void setWidth(float width);
    float getWidth() const;
    void setAutoHideEnabled(bool enabled);
    bool isAutoHideEnabled() const { return _autoHideEnabled; }
    void setAutoHideTime(float seconds) { _autoHideTime = seconds; }
    float getAutoHideTime() const { return _autoHideTime; }
    // The opacity the bar shows at; the displayed opacity follows at the
    // next scroll.
    void setOpacity(uint8_t opacity) override { _opacity = opacity; }
    uint8_t getOpacity() const override { return _opacity; }

    void onTouchBegan();
    void onTouchEnded();
    // After every move of the content, with how far it is out of bounds.
    virtual void onScrolled(const Vec2& outOfBoundary);

protected:
    friend class Node;

    ScrollViewBar(ScrollView* parent, ScrollView::Direction direction);

private:
    // The length and place that the content's position and how far it is
    // out of bounds give.
    void place(const Vec2& outOfBoundary);
    void updateLength(float length);
    void processAutoHide(float dt);

    ScrollView* _parentScroll = nullptr;
    ScrollView::Direction _direction = ScrollView::Direction::VERTICAL;
    Sprite* _upperHalfCircle = nullptr;
    Sprite* _lowerHalfCircle = nullptr;
    Sprite* _body = nullptr;
    uint8_t _opacity = DEFAULT_OPACITY;
    float _marginFromBoundary = DEFAULT_MARGIN;
    float _marginForLength = DEFAULT_MARGIN;
    bool _touching = false;
    bool _autoHideEnabled = true;
    float _autoHideTime = DEFAULT_AUTO_HIDE_TIME;
    float _autoHideRemainingTime = 0.0f;
};

} // namespace kite::ui
