#pragma once

#include "2d/Layer.h"
#include "base/Value.h"
#include "base/Vector.h"

namespace kite {

class Camera;
class MenuItem;

// A layer of menu items: it routes single touches to them through its own
// swallowing listener, tracks the pressed item, activates the item a touch
// ends on, and arranges its items in a column, a row, columns or rows,
// centred on its origin. The items are its ordinary children, sorted in the
// order given.
class Menu : public Layer {
public:
    enum class State : int32_t { WAITING = 0, TRACKING_TOUCH = 1 };

    static Menu* create();
    // The items up to a terminating null.
    static Menu* create(MenuItem* item, ...);
    static Menu* createWithItem(MenuItem* item);
    static Menu* createWithArray(const Vector<MenuItem*>& items);

    bool init() override;
    bool initWithArray(const Vector<MenuItem*>& items);

    virtual bool isEnabled() const { return _enabled; }
    virtual void setEnabled(bool enabled) { _enabled = enabled; }
    // The first visible, enabled item in child order under the touch.
    virtual MenuItem* getItemForTouch(Touch* touch, const Camera* camera);
    State getState() const { return _state; }

    // Padding 5 unless given.
    void alignItemsVertically();
    void alignItemsVerticallyWithPadding(float padding);
    void alignItemsHorizontally();
    void alignItemsHorizontallyWithPadding(float padding);
    // Items per row (columns) or per column (rows), terminated by 0.
    void alignItemsInColumns(int count, ...);
    void alignItemsInColumnsWithArray(const ValueVector& rows);
    void alignItemsInRows(int count, ...);
    void alignItemsInRowsWithArray(const ValueVector& columns);

    std::string getDescription() const override;
    using Layer::addChild;
    void removeChild(Node* child, bool cleanup = true) override;
    void onEnter() override;
    void onExit() override;
    void setOpacityModifyRGB(bool) override {}
    bool isOpacityModifyRGB() const override { return false; }

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

protected:
    Menu() = default;
    ~Menu() override = default;

private:
    friend class Node;

    bool _enabled = false;
    State _state = State::WAITING;
    MenuItem* _selectedItem = nullptr;
    const Camera* _selectedWithCamera = nullptr;
};

} // namespace kite
