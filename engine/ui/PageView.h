#pragma once

#include "ui/ListView.h"

#include <functional>
#include <string>

namespace kite::ui {

class PageViewIndicator;

// A list view whose items are pages as large as the view. Releasing a drag
// turns to the neighbouring page after a fast swipe away from the current
// one, or snaps back to the nearest page centre; TURNING is reported when
// an auto-scroll ends on another page than the one shown at the first
// press. An optional indicator shows a dot per page and highlights the
// current one.
class PageView : public ListView {
public:
    enum class EventType : int32_t { TURNING = 0 };
    using ccPageViewCallback = std::function<void(Ref*, EventType)>;

    // A swipe at least this fast (points per second) turns the page.
    static constexpr float SWIPE_VELOCITY_THRESHOLD = 500.0f;

    static PageView* create();
    static Ref* createInstance();

    std::string getDescription() const override { return "PageView"; }
    bool init() override;

    void setDirection(Direction direction) override;

    void addPage(Widget* page) { pushBackCustomItem(page); }
    void insertPage(Widget* page, int index) { insertCustomItem(page, index); }
    void removePage(Widget* page) { removeItem(getIndex(page)); }
    void removePageAtIndex(int64_t index) { removeItem(index); }
    void removeAllPages() { clearItems(); }

    int64_t getCurrentPageIndex();
    void setCurrentPageIndex(int64_t index);
    void scrollToPage(int64_t index) { scrollToItem(index); }
    // A negative time means the scroll duration.
    void scrollToPage(int64_t index, float timeInSec) { scrollToItem(index, timeInSec); }
    void scrollToItem(int64_t index);
    void scrollToItem(int64_t index, float timeInSec);
    using ListView::scrollToItem;

    void setAutoScrollStopEpsilon(float epsilon) { _autoScrollStopEpsilon = epsilon; }
    float getAutoScrollStopEpsilon() const override { return _autoScrollStopEpsilon; }

    // Replaces any scroll listener with the page view's own, which turns
    // the end of an auto-scroll on a new page into TURNING.
    void addEventListener(const ccPageViewCallback& callback);
    using ListView::addEventListener;
    void pageTurningEvent();

    // The indicator exists exactly while enabled; without one the setters
    // do nothing and the getters answer the indicator's defaults.
    void setIndicatorEnabled(bool enabled);
    bool getIndicatorEnabled() const { return _indicator != nullptr; }
    PageViewIndicator* getIndicator() const { return _indicator; }
    void setIndicatorPositionAsAnchorPoint(const Vec2& positionAsAnchorPoint);
    const Vec2& getIndicatorPositionAsAnchorPoint() const { return _indicatorPositionAsAnchorPoint; }
    void setIndicatorPosition(const Vec2& position);
    Vec2 getIndicatorPosition() const;
    void setIndicatorSpaceBetweenIndexNodes(float space);
    float getIndicatorSpaceBetweenIndexNodes() const;
    void setIndicatorSelectedIndexColor(const Color3B& color);
    Color3B getIndicatorSelectedIndexColor() const;
    void setIndicatorIndexNodesColor(const Color3B& color);
    Color3B getIndicatorIndexNodesColor() const;
    void setIndicatorSelectedIndexOpacity(uint8_t opacity);
    uint8_t getIndicatorSelectedIndexOpacity() const;
    void setIndicatorIndexNodesOpacity(uint8_t opacity);
    uint8_t getIndicatorIndexNodesOpacity() const;
    void setIndicatorIndexNodesScale(float scale);
    float getIndicatorIndexNodesScale() const;
    void setIndicatorIndexNodesTexture(const std::string& texName,
                                       Widget::TextureResType texType = Widget::TextureResType::FILE);

    void doLayout() override;

protected:
    friend class Node;

    PageView() = default;
    ~PageView() override = default;

    void onSizeChanged() override;
    Widget* createCloneInstance() override;
    void copyClassProperties(Widget* model) override;
    void moveInnerContainer(const Vec2& deltaMove, bool canStartBounceBack) override;
    void handlePressLogic(Touch* touch) override;
    void handleReleaseLogic(Touch* touch) override;
    void onItemListChanged() override;
    void remedyLayoutParameter(Widget* item) override;

private:
    void refreshIndicatorPosition();
    int64_t centerItemIndex() const;

    PageViewIndicator* _indicator = nullptr;
    Vec2 _indicatorPositionAsAnchorPoint{0.5f, 0.1f};
    int64_t _currentPageIndex = -1;
    ccPageViewCallback _eventCallback;
    float _autoScrollStopEpsilon = 0.001f;
    int64_t _previousPageIndex = -1;
    bool _isTouchBegin = false;
};

} // namespace kite::ui
