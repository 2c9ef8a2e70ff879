#pragma once

#include "base/StencilStateManager.h"
#include "base/Types.h"
#include "renderer/CallbackCommand.h"
#include "renderer/GroupCommand.h"
#include "ui/LayoutProtocol.h"
#include "ui/Widget.h"

#include <functional>
#include <memory>
#include <string>

namespace kite {
class DrawNode;
class LayerColor;
class LayerGradient;
} // namespace kite

namespace kite::ui {

class Scale9Sprite;

// The container widget: holds child widgets and places them through the
// manager of its type (absolute, vertical, horizontal, relative), paints an
// optional background (solid colour or gradient, and/or a nine-slice
// image), clips its subtree to its own rectangle by stencil or by scissor,
// and moves keyboard focus between its children. Placement and the clip
// rectangle are recomputed lazily, at the next visit, behind dirty flags.
class Layout : public Widget, public LayoutProtocol {
public:
    enum class Type : int32_t { ABSOLUTE = 0, VERTICAL = 1, HORIZONTAL = 2, RELATIVE = 3 };
    enum class ClippingType : int32_t { STENCIL = 0, SCISSOR = 1 };
    enum class BackgroundColorType : int32_t { NONE = 0, SOLID = 1, GRADIENT = 2 };

    // The background renderers' tag and local z-orders.
    static constexpr int BACKGROUND_RENDERER_TAG = -1;
    static constexpr int BACKGROUND_IMAGE_Z = -1;
    static constexpr int BACKGROUND_COLOR_Z = -2;

    // What getRenderFile describes: the background image's source.
    struct ResourceData {
        int type = 0;
        std::string file;
        std::string plist;
    };

    static Layout* create();
    static Ref* createInstance();

    std::string getDescription() const override { return "Layout"; }
    bool init() override;

    // Children. Each added widget gets the parameter its container's type
    // needs when it lacks one, the container's global z-order, and a new
    // placement at the next visit.
    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder) override;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildren() override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void setGlobalZOrder(float globalZOrder) override;
    void setCameraMask(unsigned short mask, bool applyChildren = true) override;

    // Clipping.
    virtual void setClippingEnabled(bool enabled);
    virtual bool isClippingEnabled() const { return _clippingEnabled; }
    void setClippingType(ClippingType type);
    ClippingType getClippingType() const { return _clippingType; }
    // The world rectangle the subtree is cut to, within every clipping
    // layout above.
    const Rect& getClippingRect();
    bool isClippingParent() const override { return _clippingEnabled; }
    bool isLayout() const override { return true; }

    // Layout type and placement.
    virtual void setLayoutType(Type type);
    virtual Type getLayoutType() const { return _layoutType; }
    virtual void forceDoLayout();
    virtual void requestDoLayout();
    void doLayout() override;
    LayoutManager* createLayoutManager() override;
    Size getLayoutContentSize() const override { return getContentSize(); }
    const Vector<Node*>& getLayoutElements() const override { return getChildren(); }

    // Background colour.
    void setBackgroundColorType(BackgroundColorType type);
    BackgroundColorType getBackgroundColorType() const { return _colorType; }
    void setBackgroundColor(const Color3B& color);
    void setBackgroundColor(const Color3B& startColor, const Color3B& endColor);
    const Color3B& getBackgroundColor() const { return _cColor; }
    const Color3B& getBackgroundStartColor() const { return _gStartColor; }
    const Color3B& getBackgroundEndColor() const { return _gEndColor; }
    void setBackgroundColorOpacity(uint8_t opacity);
    uint8_t getBackgroundColorOpacity() const { return _cOpacity; }
    void setBackgroundColorVector(const Vec2& vector);
    const Vec2& getBackgroundColorVector() const { return _alongVector; }

    // Background image; an empty name is ignored.
    void setBackgroundImage(const std::string& name, TextureResType type = TextureResType::FILE);
    void removeBackgroundImage();
    void setBackgroundImageScale9Enabled(bool enabled);
    bool isBackgroundImageScale9Enabled() const { return _backGroundScale9Enabled; }
    void setBackgroundImageCapInsets(const Rect& capInsets);
    const Rect& getBackgroundImageCapInsets() const { return _backGroundImageCapInsets; }
    void setBackgroundImageColor(const Color3B& color);
    const Color3B& getBackgroundImageColor() const { return _backGroundImageColor; }
    void setBackgroundImageOpacity(uint8_t opacity);
    uint8_t getBackgroundImageOpacity() const { return _backGroundImageOpacity; }
    const Size& getBackgroundImageTextureSize() const { return _backGroundImageTextureSize; }
    ResourceData getRenderFile() const;

    // Focus.
    void setLoopFocus(bool loop) { _loopFocus = loop; }
    bool isLoopFocus() const { return _loopFocus; }
    void setPassFocusToChild(bool pass) { _passFocusToChild = pass; }
    bool isPassFocusToChild() const { return _passFocusToChild; }
    Widget* findNextFocusedWidget(FocusDirection direction, Widget* current) override;

    // Picks the index of the child that gets focus entering the layout.
    std::function<int(FocusDirection, Widget*)> onPassFocusToChild;

    void onEnter() override;
    void onExit() override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Node::visit;

protected:
    friend class Node;

    Layout();
    ~Layout() override;

    void onSizeChanged() override;
    Widget* createCloneInstance() override;
    void copyClassProperties(Widget* model) override;
    void cloneChildWidgets(Widget* model) override { Widget::cloneChildWidgets(model); }

    // The parameter the layout type needs, for a child widget without one.
    void supplyTheLayoutParameterLackToChild(Widget* child);
    void setStencilClippingSize();
    void markClippingRectDirty() { _clippingRectDirty = true; }

    // Set while a touch that began on a child is watched by a scroll view.
    bool _isInterceptTouch = false;
    bool _doLayoutDirty = true;

private:
    void stencilClippingVisit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags);
    void scissorClippingVisit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags);
    void onBeforeVisitScissor();
    void onAfterVisitScissor();
    void addBackGroundImage();
    void fitBackGroundImage();
    void addColorRenderer(Node* renderer);

    // Focus helpers.
    Size getLayoutAccumulatedSize() const;
    Vec2 getWorldCenterPoint(Widget* node) const;
    // The nearest (or farthest) whole-point distance from the base to a
    // focusable widget of this layout's subtree.
    float calculateDistance(Widget* baseWidget, bool nearest) const;
    int findChildWidgetIndexByDistance(FocusDirection direction, Widget* baseWidget, bool nearest);
    void findProperSearchingFunctor(FocusDirection direction, Widget* baseWidget);
    Widget* findFirstNonLayoutWidget() const;
    int findFirstFocusEnabledWidgetIndex() const;
    int findNearestChildWidgetIndex(FocusDirection direction, Widget* baseWidget);
    int findFarthestChildWidgetIndex(FocusDirection direction, Widget* baseWidget);
    Widget* passFocusToChild(FocusDirection direction, Widget* current);
    bool checkFocusEnabledChild() const;
    Widget* getChildWidgetByIndex(int64_t index) const;
    bool isLastWidgetInContainer(Widget* widget, FocusDirection direction) const;
    bool isWidgetAncestorSupportLoopFocus(Widget* widget, FocusDirection direction) const;
    Widget* getPreviousFocusedWidget(FocusDirection direction, Widget* current);
    Widget* getNextFocusedWidget(FocusDirection direction, Widget* current);
    // At either end of this layout: true with the answer, or false when the
    // walk goes on from the wrapped-to child, which refuses focus.
    bool focusAtTheEnd(FocusDirection direction, Widget* current, int64_t wrapIndex, Widget*& result);
    Widget* enterOrFocus(Widget* target, FocusDirection direction, Widget* current);

    bool _backGroundScale9Enabled = false;
    Scale9Sprite* _backGroundImage = nullptr;
    std::string _backGroundImageFileName;
    Rect _backGroundImageCapInsets;
    BackgroundColorType _colorType = BackgroundColorType::NONE;
    TextureResType _bgImageTexType = TextureResType::FILE;
    Size _backGroundImageTextureSize;
    Color3B _backGroundImageColor = Color3B::WHITE;
    uint8_t _backGroundImageOpacity = 255;
    LayerColor* _colorRender = nullptr;
    LayerGradient* _gradientRender = nullptr;
    Color3B _cColor = Color3B::WHITE;
    Color3B _gStartColor = Color3B::WHITE;
    Color3B _gEndColor = Color3B::WHITE;
    Vec2 _alongVector{0.0f, -1.0f};
    uint8_t _cOpacity = 255;
    bool _clippingEnabled = false;
    Type _layoutType = Type::ABSOLUTE;
    ClippingType _clippingType = ClippingType::STENCIL;
    DrawNode* _clippingStencil = nullptr;
    bool _scissorOldState = false;
    Rect _clippingOldRect;
    Rect _clippingRect;
    Layout* _clippingParent = nullptr;
    bool _clippingRectDirty = true;
    std::unique_ptr<StencilStateManager> _stencilStateManager;
    GroupCommand _groupCommand;
    CallbackCommand _afterDrawStencilCmd;
    CallbackCommand _afterVisitCmdStencil;
    CallbackCommand _beforeVisitCmdScissor;
    CallbackCommand _afterVisitCmdScissor;
    bool _loopFocus = false;
    bool _passFocusToChild = true;
    bool _isFocusPassing = false;
};

} // namespace kite::ui
