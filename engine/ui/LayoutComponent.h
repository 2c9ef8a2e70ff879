#pragma once

#include "2d/Component.h"
#include "base/Size.h"
#include "base/Vec2.h"

#include <cstdint>

namespace kite::ui {

// Keeps its owner placed and sized relative to the owner's parent: pinned
// to an edge with a margin, centred, at a fraction of the parent's size,
// sized to a fraction of it, or stretched between two margins. The margins
// are derived: every position or size set through the component updates
// them, and refreshLayout reads them for pinned and stretched placement.
// A zero parent extent never divides: the percent becomes 0.
class LayoutComponent : public Component {
public:
    // The name under which a node files its layout component.
    static constexpr const char* NAME = "__ui_layout";

    enum class HorizontalEdge : int32_t { NONE = 0, LEFT = 1, RIGHT = 2, CENTER = 3 };
    enum class VerticalEdge : int32_t { NONE = 0, BOTTOM = 1, TOP = 2, CENTER = 3 };

    static LayoutComponent* create();
    // The node's component, made and added on first use; null when init
    // fails.
    static LayoutComponent* bindLayoutComponent(Node* node);

    bool init() override;

    void setActiveEnabled(bool enabled) { _actived = enabled; }
    void setPercentOnlyEnabled(bool enabled) { _usingPercentOnly = enabled; }

    // A pinned edge turns the position percent of its axis off, and the
    // position percent resets the edge.
    void setHorizontalEdge(HorizontalEdge edge);
    HorizontalEdge getHorizontalEdge() const { return _horizontalEdge; }
    void setVerticalEdge(VerticalEdge edge);
    VerticalEdge getVerticalEdge() const { return _verticalEdge; }
    void setPositionPercentXEnabled(bool enabled);
    bool isPositionPercentXEnabled() const { return _usingPositionPercentX; }
    void setPositionPercentYEnabled(bool enabled);
    bool isPositionPercentYEnabled() const { return _usingPositionPercentY; }

    // Percent size and stretching exclude each other per axis.
    void setPercentWidthEnabled(bool enabled);
    bool isPercentWidthEnabled() const { return _usingPercentWidth; }
    void setPercentHeightEnabled(bool enabled);
    bool isPercentHeightEnabled() const { return _usingPercentHeight; }
    void setStretchWidthEnabled(bool enabled);
    bool isStretchWidthEnabled() const { return _usingStretchWidth; }
    void setStretchHeightEnabled(bool enabled);
    bool isStretchHeightEnabled() const { return _usingStretchHeight; }
    void setPercentContentSizeEnabled(bool enabled);
    bool isPercentContentSizeEnabled() const { return _usingPercentWidth && _usingPercentHeight; }

    float getLeftMargin() const { return _leftMargin; }
    void setLeftMargin(float margin) { _leftMargin = margin; }
    float getRightMargin() const { return _rightMargin; }
    void setRightMargin(float margin) { _rightMargin = margin; }
    float getTopMargin() const { return _topMargin; }
    void setTopMargin(float margin) { _topMargin = margin; }
    float getBottomMargin() const { return _bottomMargin; }
    void setBottomMargin(float margin) { _bottomMargin = margin; }

    const Vec2& getPosition() const;
    void setPosition(const Vec2& position);
    const Vec2& getAnchorPosition() const;
    // Moves the anchor while the owner's box stays where it is.
    void setAnchorPosition(const Vec2& anchor);
    // A percent that is not finite, here and for the size, changes nothing.
    float getPositionPercentX() const { return _positionPercentX; }
    void setPositionPercentX(float percent);
    float getPositionPercentY() const { return _positionPercentY; }
    void setPositionPercentY(float percent);

    const Size& getSize() const;
    void setSize(const Size& size);
    float getSizeWidth() const;
    void setSizeWidth(float width);
    float getSizeHeight() const;
    void setSizeHeight(float height);
    float getPercentWidth() const { return _percentWidth; }
    void setPercentWidth(float percent);
    float getPercentHeight() const { return _percentHeight; }
    void setPercentHeight(float percent);
    Vec2 getPercentContentSize() const { return Vec2(_percentWidth, _percentHeight); }
    void setPercentContentSize(const Vec2& percent);

    // Places and sizes the owner from its parent, then its own children.
    void refreshLayout();
    // Refreshes the layout component of each direct child of root that has
    // one (each refresh goes on down its own subtree); nothing while the
    // layout system is switched off.
    static void refreshChildrenOf(Node* root);

protected:
    LayoutComponent();

private:
    Node* parentOfOwner() const;
    void refreshHorizontalMargin();
    void refreshVerticalMargin();
    // Refreshes the layout components of the owner's children.
    void refreshOwnerChildren();

    HorizontalEdge _horizontalEdge = HorizontalEdge::NONE;
    VerticalEdge _verticalEdge = VerticalEdge::NONE;
    float _leftMargin = 0.0f;
    float _rightMargin = 0.0f;
    float _bottomMargin = 0.0f;
    float _topMargin = 0.0f;
    bool _usingPositionPercentX = false;
    float _positionPercentX = 0.0f;
    bool _usingPositionPercentY = false;
    float _positionPercentY = 0.0f;
    bool _usingStretchWidth = false;
    bool _usingStretchHeight = false;
    float _percentWidth = 0.0f;
    bool _usingPercentWidth = false;
    float _percentHeight = 0.0f;
    bool _usingPercentHeight = false;
    bool _actived = true;
    bool _usingPercentOnly = false;
};

} // namespace kite::ui
