#pragma once

#include "ui/ScrollView.h"

#include <functional>
#include <string>

namespace kite::ui {

class LinearLayoutParameter;

// A scroll view whose widget children are items in one line along its
// direction: stacked from the top down, or placed from the left. It keeps
// them in order, sizes the inner container to fit them with a margin
// between items and insets around them, aligns them across the line by a
// gravity, reports the touched item, finds the item nearest to a point of
// the view, scrolls or jumps an item to a point of the view, and can snap
// the nearest item to an anchor of the view whenever scrolling comes to
// rest (magnetic scroll). Items are placed lazily, at the next visit or
// jump.
class ListView : public ScrollView {
public:
    enum class Gravity : int32_t {
        LEFT = 0,
        RIGHT = 1,
        CENTER_HORIZONTAL = 2,
        TOP = 3,
        BOTTOM = 4,
        CENTER_VERTICAL = 5,
    };
    enum class EventType : int32_t { ON_SELECTED_ITEM_START = 0, ON_SELECTED_ITEM_END = 1 };
    enum class MagneticType : int32_t { NONE = 0, CENTER = 1, BOTH_END = 2, LEFT = 3, RIGHT = 4, TOP = 5, BOTTOM = 6 };

    using ccListViewCallback = std::function<void(Ref*, EventType)>;

    static ListView* create();
    static Ref* createInstance();

    std::string getDescription() const override { return "ListView"; }
    bool init() override;

    // VERTICAL and HORIZONTAL also set the inner container's layout type;
    // values beyond BOTH are ignored.
    void setDirection(Direction direction) override;

    // Items.
    void setItemModel(Widget* model);
    void pushBackDefaultItem();
    void insertDefaultItem(int64_t index);
    void pushBackCustomItem(Widget* item);
    void insertCustomItem(Widget* item, int64_t index);
    void removeLastItem();
    void removeItem(int64_t index);
    void removeAllItems() { removeAllChildren(); }
    void clearItems() { removeAllChildren(); }
    Widget* getItem(int64_t index) const;
    Vector<Widget*>& getItems() { return _items; }
    const Vector<Widget*>& getItems() const { return _items; }
    int64_t getIndex(Widget* item) const;

    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder) override;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildren() override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

    // Layout settings; each requests a layout only when it changes.
    void setGravity(Gravity gravity);
    Gravity getGravity() const { return _gravity; }
    void setItemsMargin(float margin);
    float getItemsMargin() const { return _itemsMargin; }
    void setPadding(float left, float top, float right, float bottom) { setInsets(left, top, right, bottom); }
    void setInsets(float left, float top, float right, float bottom);
    void setLeftInset(float inset);
    void setTopInset(float inset);
    void setRightInset(float inset);
    void setBottomInset(float inset);
    float getLeftInset() const { return _leftInset; }
    float getTopInset() const { return _topInset; }
    float getRightInset() const { return _rightInset; }
    float getBottomInset() const { return _bottomInset; }
    // Negative durations are ignored.
    void setScrollDuration(float seconds);
    float getScrollDuration() const { return _scrollTime; }

    void requestDoLayout() override;
    void doLayout() override;

    // Magnetic scroll: setting a type snaps at once.
    void setMagneticType(MagneticType type);
    MagneticType getMagneticType() const { return _magneticType; }
    void setMagneticAllowedOutOfBoundary(bool allowed) { _magneticAllowedOutOfBoundary = allowed; }
    bool getMagneticAllowedOutOfBoundary() const { return _magneticAllowedOutOfBoundary; }

    // Finding items; null for an empty list or the wrong direction.
    Widget* getClosestItemToPosition(const Vec2& targetPosition, const Vec2& itemAnchorPoint) const;
    Widget* getClosestItemToPositionInCurrentView(const Vec2& positionRatioInView, const Vec2& itemAnchorPoint) const;
    Widget* getCenterItemInCurrentView() const;
    Widget* getLeftmostItemInCurrentView() const;
    Widget* getRightmostItemInCurrentView() const;
    Widget* getTopmostItemInCurrentView() const;
    Widget* getBottommostItemInCurrentView() const;

    // Moving to items; invalid indexes are ignored.
    void jumpToItem(int64_t itemIndex, const Vec2& positionRatioInView, const Vec2& itemAnchorPoint);
    void scrollToItem(int64_t itemIndex, const Vec2& positionRatioInView, const Vec2& itemAnchorPoint);
    void scrollToItem(int64_t itemIndex, const Vec2& positionRatioInView, const Vec2& itemAnchorPoint, float timeInSec);

    void jumpToBottom() override;
    void jumpToTop() override;
    void jumpToLeft() override;
    void jumpToRight() override;
    void jumpToTopLeft() override;
    void jumpToTopRight() override;
    void jumpToBottomLeft() override;
    void jumpToBottomRight() override;
    void jumpToPercentVertical(float percent) override;
    void jumpToPercentHorizontal(float percent) override;
    void jumpToPercentBothDirection(const Vec2& percent) override;

    // Selection.
    int64_t getCurSelectedIndex() const { return _curSelectedIndex; }
    void setCurSelectedIndex(int itemIndex);
    void addEventListener(const ccListViewCallback& callback) { _eventCallback = callback; }
    using ScrollView::addEventListener;

    Vec2 getHowMuchOutOfBoundary(const Vec2& addition = Vec2::ZERO) override;
    void interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) override;

    // The inner container position that puts the item's anchor point on the
    // view point at the ratio.
    Vec2 calculateItemDestination(const Vec2& positionRatioInView, Widget* item, const Vec2& itemAnchorPoint) const;
    void startMagneticScroll();

protected:
    friend class Node;

    ListView();
    ~ListView() override;

    virtual void onItemListChanged();
    virtual void remedyLayoutParameter(Widget* item);
    void onSizeChanged() override;
    Widget* createCloneInstance() override;
    void copyClassProperties(Widget* model) override;
    void cloneChildWidgets(Widget* model) override;
    void startAttenuatingAutoScroll(const Vec2& deltaMove, const Vec2& initialVelocity) override;
    void handleReleaseLogic(Touch* touch) override;
    // A list that snaps to its items steps one item a notch, the item at
    // its snapping point; any other scrolls as a scroll view does.
    void scrollByWheel(float notches) override;

    void selectedItemEvent(TouchEventType event);
    void updateInnerContainerSize();
    bool isItemsLayoutDirty() const { return _innerContainerDoLayoutDirty; }

    Vector<Widget*> _items;
    float _scrollTime = 1.0f;

private:
    void remedyVerticalLayoutParameter(LinearLayoutParameter* parameter, int64_t itemIndex);
    void remedyHorizontalLayoutParameter(LinearLayoutParameter* parameter, int64_t itemIndex);
    Widget* findClosestItem(const Vec2& targetPosition, const Vec2& itemAnchorPoint, int64_t firstIndex,
                            float distanceFromFirst, int64_t lastIndex, float distanceFromLast) const;
    Vec2 magneticAnchor(MagneticType type) const;
    // The view's point at the anchor, in the inner container's space.
    Vec2 viewPointInInnerContainer(const Vec2& anchor) const;
    void releaseModel();

    Widget* _model = nullptr;
    Gravity _gravity = Gravity::CENTER_VERTICAL;
    MagneticType _magneticType = MagneticType::NONE;
    bool _magneticAllowedOutOfBoundary = true;
    float _itemsMargin = 0.0f;
    float _leftInset = 0.0f;
    float _topInset = 0.0f;
    float _rightInset = 0.0f;
    float _bottomInset = 0.0f;
    int64_t _curSelectedIndex = -1;
    bool _innerContainerDoLayoutDirty = true;
    // Notches turned short of a whole item (a touchpad's small turns).
    float _wheelNotches = 0.0f;
    ccListViewCallback _eventCallback;
};

} // namespace kite::ui
