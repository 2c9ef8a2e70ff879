#pragma once

#include "2d/ProtectedNode.h"
#include "base/Map.h"
#include "base/Vec3.h"
#include "ui/LayoutParameter.h"

#include <cstdint>
#include <functional>
#include <string>

namespace kite {

class Camera;
class Component;
class Event;
class EventListenerTouchOneByOne;
class Touch;

namespace ui {

// The base of every control: a protected node whose renderers are its
// protected children, with a one-by-one touch listener, three looks
// (normal, pressed, disabled) that subclasses draw, size and position in
// points or in fractions of the parent, layout parameters by kind, flipping
// through the sign of the scale, cloning and keyboard focus.
//
// Touch protocol: a touch is accepted when the widget, every widget
// ancestor and every ancestor's visibility allow it, the point hits the
// widget through the visiting camera, and it lies inside every clipping
// container above. The widget is highlighted while the finger is inside,
// hands each phase to its parent widget (interceptTouchEvent) and calls its
// callbacks under a retain of itself, so a callback may remove it.
class Widget : public ProtectedNode, public LayoutParameterProtocol {
public:
    enum class FocusDirection : int32_t { LEFT = 0, RIGHT = 1, UP = 2, DOWN = 3 };
    enum class PositionType : int32_t { ABSOLUTE = 0, PERCENT = 1 };
    enum class SizeType : int32_t { ABSOLUTE = 0, PERCENT = 1 };
    enum class TouchEventType : int32_t { BEGAN = 0, MOVED = 1, ENDED = 2, CANCELED = 3 };
    enum class TextureResType : int32_t { FILE = 0, SPRITE_FRAME = 1 };
    enum class BrightStyle : int32_t { NONE = -1, NORMAL = 0, HIGHLIGHT = 1 };

    using ccWidgetTouchCallback = std::function<void(Ref*, TouchEventType)>;
    using ccWidgetClickCallback = std::function<void(Ref*)>;
    using ccWidgetEventCallback = std::function<void(Ref*, int)>;

    class FocusNavigationController;

    static Widget* create();
    // The object factory's creator.
    static Ref* createInstance();

    std::string getDescription() const override { return "Widget"; }
    bool init() override;

    // Looks and states.
    virtual void setEnabled(bool enabled);
    bool isEnabled() const { return _enabled; }
    void setBright(bool bright);
    bool isBright() const { return _bright; }
    void setBrightStyle(BrightStyle style);
    BrightStyle getBrightStyle() const { return _brightStyle; }
    void setHighlighted(bool highlighted);
    bool isHighlighted() const { return _highlight; }

    // Touch.
    virtual void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return _touchEnabled; }
    void setSwallowTouches(bool swallow);
    bool isSwallowTouches() const;
    void setPropagateTouchEvents(bool propagate) { _propagateTouchEvents = propagate; }
    bool isPropagateTouchEvents() const { return _propagateTouchEvents; }
    void addTouchEventListener(const ccWidgetTouchCallback& callback) { _touchEventCallback = callback; }
    void addClickEventListener(const ccWidgetClickCallback& callback) { _clickEventListener = callback; }
    virtual void addEventCallback(const ccWidgetEventCallback& callback) { _ccEventCallback = callback; }
    const Vec2& getTouchBeganPosition() const { return _touchBeganPosition; }
    const Vec2& getTouchMovePosition() const { return _touchMovePosition; }
    const Vec2& getTouchEndPosition() const { return _touchEndPosition; }
    // The point (GL coordinates) seen through the camera lies in (0, 0,
    // content size); false for a null camera.
    virtual bool hitTest(const Vec2& point, const Camera* camera, Vec3* hitPoint) const;
    virtual bool onTouchBegan(Touch* touch, Event* event);
    virtual void onTouchMoved(Touch* touch, Event* event);
    virtual void onTouchEnded(Touch* touch, Event* event);
    virtual void onTouchCancelled(Touch* touch, Event* event);
    // Hands a phase to the parent widget, with this widget's hit camera.
    void propagateTouchEvent(TouchEventType event, Widget* sender, Touch* touch);
    // Containers override it to take over drags that began on a child; the
    // base passes the phase on up.
    virtual void interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch);
    Widget* getWidgetParent();
    bool areAncestorsEnabled();
    static bool areAncestorsVisible(Node* node);
    static Widget* findAncestorWidget(Node* node);
    // The point lies inside every clipping container above this widget.
    bool isInsideClippingAncestors(const Vec2& point);
    bool isAffectByClipping() const { return _affectByClipping; }
    const Camera* getHitCamera() const { return _hittedByCamera; }

    // Size and position.
    void setContentSize(const Size& contentSize) override;
    virtual void ignoreContentAdaptWithSize(bool ignore);
    bool isIgnoreContentAdaptWithSize() const { return _ignoreSize; }
    const Size& getCustomSize() const { return _customSize; }
    void setSizeType(SizeType type);
    SizeType getSizeType() const { return _sizeType; }
    virtual void setSizePercent(const Vec2& percent);
    const Vec2& getSizePercent();
    void setPositionType(PositionType type);
    PositionType getPositionType() const { return _positionType; }
    void setPosition(const Vec2& position) override;
    using Node::setPosition;
    void setPositionPercent(const Vec2& percent);
    const Vec2& getPositionPercent();
    void updateSizeAndPosition();
    void updateSizeAndPosition(const Size& parentSize);
    void applyRendererSize(const Size& rendererSize);
    virtual const Size& getLayoutSize() { return getContentSize(); }
    Vec2 getWorldPosition() const;
    float getLeftBoundary() const;
    float getBottomBoundary() const;
    float getRightBoundary() const;
    float getTopBoundary() const;
    virtual Node* getVirtualRenderer() { return this; }
    virtual Size getVirtualRendererSize() const { return getContentSize(); }
    // Colour and opacity set again to themselves, so new renderers take them.
    void refreshDisplayedColors();
    void setUnifySizeEnabled(bool enable) { _unifySize = enable; }
    bool isUnifySizeEnabled() const { return _unifySize; }
    // While on, size and position percentages live in the "__ui_layout"
    // component rather than in the widget.
    void setLayoutComponentEnabled(bool enable) { _usingLayoutComponent = enable; }
    bool isLayoutComponentEnabled() const { return _usingLayoutComponent; }

    // Layout parameters, one per kind; null is ignored.
    void setLayoutParameter(LayoutParameter* parameter);
    LayoutParameter* getLayoutParameter() const override;

    // Flipping and scale: the node stores a negative scale while flipped,
    // the getters always answer unsigned.
    virtual void setFlippedX(bool flippedX);
    virtual bool isFlippedX() const { return _flippedX; }
    virtual void setFlippedY(bool flippedY);
    virtual bool isFlippedY() const { return _flippedY; }
    void setScaleX(float scaleX) override;
    void setScaleY(float scaleY) override;
    void setScale(float scale) override;
    void setScale(float scaleX, float scaleY) override;
    float getScaleX() const override;
    float getScaleY() const override;
    float getScale() const override { return getScaleX(); }

    void setActionTag(int tag) { _actionTag = tag; }
    int getActionTag() const { return _actionTag; }

    // Cloning: a new widget of the same class with this one's properties and
    // clones of its child widgets. The generic event callback, the swallow
    // flag and the unify-size and layout-component switches stay behind.
    Widget* clone();

    // Focus.
    void setFocused(bool focus);
    bool isFocused() const { return _focused; }
    void setFocusEnabled(bool enable) { _focusEnabled = enable; }
    bool isFocusEnabled() const { return _focusEnabled; }
    void requestFocus();
    void dispatchFocusEvent(Widget* widgetLoseFocus, Widget* widgetGetFocus);
    void onFocusChange(Widget* widgetLostFocus, Widget* widgetGetFocus);
    virtual Widget* findNextFocusedWidget(FocusDirection direction, Widget* current);
    static Widget* getCurrentFocusedWidget() { return currentFocusedWidget; }
    static void enableDpadNavigation(bool enable);
    static FocusNavigationController* getFocusNavigationController() { return focusNavigationController; }

    std::function<void(Widget*, Widget*)> onFocusChanged;
    std::function<Widget*(FocusDirection)> onNextFocusedWidget;

    void onEnter() override;
    void onExit() override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Node::visit;

    // Whether this widget clips its subtree, which limits the touches its
    // descendants accept; containers answer while clipping is on.
    virtual bool isClippingParent() const { return false; }
    // Layouts answer true; focus moves through them.
    virtual bool isLayout() const { return false; }

protected:
    Widget();
    ~Widget() override;

    virtual void onSizeChanged();
    virtual void initRenderer() {}
    virtual void showNormalLook() {}
    virtual void showPressedLook() {}
    virtual void showDisabledLook() {}
    virtual void fireReleaseEvents();
    virtual void fireCancelEvent();
    virtual void adaptRenderers() {}
    virtual Widget* createCloneInstance();
    virtual void copyClassProperties(Widget* model) { (void)model; }
    virtual void cloneChildWidgets(Widget* model);
    void copyProperties(Widget* model);

    void firePressEvent();
    void fireMoveEvent();
    // Calls the touch callback with the phase under a retain of this widget.
    void callTouchCallback(TouchEventType event);
    // The content size of the parent widget, or of the plain parent node.
    Size parentContentSize() const;
    Widget* widgetParent() const;
    // Highlights by the looks' rules.
    void updateHighlight(bool highlighted) { setHighlighted(highlighted); }
    // The look for the current bright state and style.
    void showBrightLook();
    // A widget with a fixed size but none given yet takes its renderer's.
    void adoptRendererSizeIfUnset(const Size& rendererSize);

    bool _usingLayoutComponent = false;
    bool _unifySize = false;
    bool _enabled = true;
    bool _bright = true;
    bool _touchEnabled = false;
    bool _highlight = false;
    bool _affectByClipping = false;
    bool _ignoreSize = false;
    bool _propagateTouchEvents = true;
    BrightStyle _brightStyle = BrightStyle::NONE;
    SizeType _sizeType = SizeType::ABSOLUTE;
    PositionType _positionType = PositionType::ABSOLUTE;
    int _actionTag = 0;
    Size _customSize;
    Vec2 _sizePercent;
    Vec2 _positionPercent;
    bool _hitted = false;
    const Camera* _hittedByCamera = nullptr;
    EventListenerTouchOneByOne* _touchListener = nullptr;
    Vec2 _touchBeganPosition;
    Vec2 _touchMovePosition;
    Vec2 _touchEndPosition;
    bool _flippedX = false;
    bool _flippedY = false;
    Map<int, LayoutParameter*> _layoutParameterDictionary;
    LayoutParameter::Type _layoutParameterType = LayoutParameter::Type::NONE;
    bool _focused = false;
    bool _focusEnabled = true;
    ccWidgetTouchCallback _touchEventCallback;
    ccWidgetClickCallback _clickEventListener;
    ccWidgetEventCallback _ccEventCallback;

    static Widget* currentFocusedWidget;
    static FocusNavigationController* focusNavigationController;

private:
    friend class Node;
};

} // namespace ui
} // namespace kite
