/*
 * Turns a touch into the press, release and activation of one child item, and positions the
 * children on request. A touch is claimed only from the WAITING state; the item and camera found
 * then are kept for the moves that follow, and the end or cancellation of the touch returns the
 * menu to WAITING. The layout functions first measure the children and then place them in child
 * order, counting every child as an item. They run only when called, so they must be called again
 * after items are added or resized.
 */
#include "2d/Menu.h"

#include "2d/Camera.h"
#include "2d/MenuItem.h"
#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "base/EventListenerTouch.h"
#include "base/StringUtils.h"
#include "base/Touch.h"

#include <algorithm>
#include <cstdarg>

namespace kite {

namespace {

// The gaps of the row and column layouts: 5 between items of a row or
// column, 10 between the columns of alignItemsInRows.
constexpr int kItemGap = 5;
constexpr int kColumnGap = 10;

// Only the item's own scale counts, not its rotation or the scale of its ancestors.
float scaledHeight(const Node* item)
{
    return item->getContentSize().height * item->getScaleY();
}

float scaledWidth(const Node* item)
{
    return item->getContentSize().width * item->getScaleX();
}

// The integers up to a terminating 0.
ValueVector countsUntilZero(int first, va_list rest)
{
    ValueVector counts;
    // A first count of 0 gives an empty list without reading the variadic part.
    for (int count = first; count != 0; count = va_arg(rest, int)) {
        counts.emplace_back(count);
    }
    return counts;
}

} // namespace

Menu* Menu::create()
{
    return createWithArray(Vector<MenuItem*>());
}

Menu* Menu::create(MenuItem* item, ...)
{
    va_list rest;
    va_start(rest, item);
    const Vector<MenuItem*> items = MenuItem::itemsUntilNull(item, rest);
    va_end(rest);
    return createWithArray(items);
}

Menu* Menu::createWithItem(MenuItem* item)
{
    return create(item, nullptr);
}

Menu* Menu::createWithArray(const Vector<MenuItem*>& items)
{
    auto* menu = new (std::nothrow) Menu;
    if (!menu) {
        return nullptr;
    }
    if (!menu->initWithArray(items)) {
        delete menu;
        return nullptr;
    }
    menu->autorelease();
    return menu;
}

bool Menu::init()
{
    return initWithArray(Vector<MenuItem*>());
}

bool Menu::initWithArray(const Vector<MenuItem*>& items)
{
    if (!Layer::init()) {
        return false;
    }
    _enabled = true;
    const Size size = Director::getInstance()->getWindowSize();
    // With the anchor ignored, the position places the menu's own origin, here at the middle of
    // the window. In a window of 480 by 320 the origin is at (240, 160), so an item at (0, 0)
    // appears in the centre.
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setContentSize(size);
    setPosition(size.width * 0.5f, size.height * 0.5f);
    int z = 0;
    for (MenuItem* item : items) {
        // Rising z values keep the children in list order, which both the hit test and the layouts
        // follow.
        addChild(item, z++);
    }
    _selectedItem = nullptr;
    _state = State::WAITING;
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);

    auto* listener = EventListenerTouchOneByOne::create();
    // A touch that onTouchBegan accepts is kept from the listeners after this one; a refused touch
    // passes on to them.
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](Touch* touch, Event* event) { return onTouchBegan(touch, event); };
    listener->onTouchMoved = [this](Touch* touch, Event* event) { onTouchMoved(touch, event); };
    listener->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
    listener->onTouchCancelled = [this](Touch* touch, Event* event) { onTouchCancelled(touch, event); };
    getEventDispatcher()->addEventListenerForNode(listener, this);
    return true;
}

std::string Menu::getDescription() const
{
    return StringUtils::format("<Menu | Tag = %d>", getTag());
}

void Menu::removeChild(Node* child, bool cleanup)
{
    // The pointer is dropped before the child goes, so that later touch events do not call into a
    // removed item.
    if (child == _selectedItem) {
        _selectedItem = nullptr;
    }
    Node::removeChild(child, cleanup);
}

void Menu::onEnter()
{
    Layer::onEnter();
}

void Menu::onExit()
{
    // A press in progress is dropped here. If the state stayed at TRACKING_TOUCH, onTouchBegan
    // would refuse new touches once the menu is entered again.
    if (_state == State::TRACKING_TOUCH) {
        if (_selectedItem) {
            _selectedItem->unselected();
            _selectedItem = nullptr;
        }
        _state = State::WAITING;
    }
    Layer::onExit();
}

MenuItem* Menu::getItemForTouch(Touch* touch, const Camera* camera)
{
    const Vec2 location = touch->getLocation();
    for (Node* child : getChildren()) {
        auto* item = dynamic_cast<MenuItem*>(child);
        if (!item || !item->isVisible() || !item->isEnabled()) {
            continue;
        }
        const Size& size = item->getContentSize();
        // The test runs in the item's own space, where its area is a plain rectangle from (0, 0)
        // to its content size, so scale and rotation need no separate handling.
        if (isScreenPointInRect(location, camera, item->getWorldToNodeTransform(), Rect(0, 0, size.width, size.height),
                                nullptr)) {
            return item;
        }
    }
    return nullptr;
}

bool Menu::onTouchBegan(Touch* touch, Event*)
{
    const Camera* camera = Camera::getVisitingCamera();
    // The state check turns away a second finger while a first one is tracked. Without a visiting
    // camera the touch cannot be mapped to the items, so it is refused as well.
    if (_state != State::WAITING || !isVisible() || !_enabled || !camera) {
        return false;
    }
    // A node's own flag does not tell whether a parent is hidden, so the whole chain is walked.
    for (const Node* ancestor = getParent(); ancestor; ancestor = ancestor->getParent()) {
        if (!ancestor->isVisible()) {
            return false;
        }
    }
    _selectedItem = getItemForTouch(touch, camera);
    if (!_selectedItem) {
        return false;
    }
    _state = State::TRACKING_TOUCH;
    // Moves are tested with the camera the press began under, whichever camera is visiting by
    // then.
    _selectedWithCamera = camera;
    _selectedItem->selected();
    return true;
}

void Menu::onTouchMoved(Touch* touch, Event*)
{
    MenuItem* current = getItemForTouch(touch, _selectedWithCamera);
    if (current == _selectedItem) {
        return;
    }
    // The old item is released before the new one is pressed, so the menu holds at most one
    // pressed item. Sliding onto empty space leaves none, and a touch that ends there activates
    // nothing.
    if (_selectedItem) {
        _selectedItem->unselected();
    }
    _selectedItem = current;
    if (_selectedItem) {
        _selectedItem->selected();
    }
}

void Menu::onTouchEnded(Touch*, Event*)
{
    // The activation may take the menu off the stage.
    retain();
    if (_selectedItem) {
        // The order matters for label items: unselected starts a zoom back to the resting scale,
        // and activate then stops it and sets that scale at once, before the callback runs.
        _selectedItem->unselected();
        _selectedItem->activate();
    }
    _state = State::WAITING;
    _selectedWithCamera = nullptr;
    release();
}

void Menu::onTouchCancelled(Touch*, Event*)
{
    retain();
    if (_selectedItem) {
        _selectedItem->unselected();
    }
    _state = State::WAITING;
    release();
}

void Menu::alignItemsVertically()
{
    alignItemsVerticallyWithPadding(kItemGap);
}

void Menu::alignItemsVerticallyWithPadding(float padding)
{
    // Starting at minus one padding leaves one gap fewer than there are items. Heights 20 and 40
    // with padding 5 give 65, so y starts at 32.5 and the items' centres land at 22.5 and -12.5.
    float height = -padding;
    for (const Node* item : getChildren()) {
        height += scaledHeight(item) + padding;
    }
    float y = height / 2.0f;
    for (Node* item : getChildren()) {
        item->setPosition(0, y - scaledHeight(item) / 2.0f);
        y -= scaledHeight(item) + padding;
    }
}

void Menu::alignItemsHorizontally()
{
    alignItemsHorizontallyWithPadding(kItemGap);
}

void Menu::alignItemsHorizontallyWithPadding(float padding)
{
    float width = -padding;
    for (const Node* item : getChildren()) {
        width += scaledWidth(item) + padding;
    }
    // The row runs from left to right: widths 30 and 50 with padding 5 give 85, so x starts at
    // -42.5 and the centres land at -27.5 and 17.5.
    float x = -width / 2.0f;
    for (Node* item : getChildren()) {
        item->setPosition(x + scaledWidth(item) / 2.0f, 0);
        x += scaledWidth(item) + padding;
    }
}

void Menu::alignItemsInColumns(int count, ...)
{
    va_list rest;
    va_start(rest, count);
    const ValueVector rows = countsUntilZero(count, rest);
    va_end(rest);
    alignItemsInColumnsWithArray(rows);
}

void Menu::alignItemsInColumnsWithArray(const ValueVector& rows)
{
    // The first pass adds up the row heights, each being its tallest item at scale 1. A row counts
    // only once it is full and inRow carries over into the second pass, so the counts must add up
    // exactly to the number of children.
    int height = -kItemGap;
    size_t row = 0;
    int rowHeight = 0;
    int inRow = 0;
    for (const Node* item : getChildren()) {
        rowHeight = std::max(rowHeight, static_cast<int>(item->getContentSize().height));
        if (++inRow >= rows[row].toInt()) {
            height += rowHeight + kItemGap;
            inRow = 0;
            rowHeight = 0;
            ++row;
        }
    }

    const Size& size = getContentSize();
    row = 0;
    rowHeight = 0;
    int rowColumns = 0;
    float cellWidth = 0;
    float x = 0;
    // Rows 20 and 30 high measure 55, and the integer division starts y at 27. The first row's
    // centres are then at 17 and the second row's at -13.
    float y = static_cast<float>(height / 2);
    for (Node* item : getChildren()) {
        if (rowColumns == 0) {
            rowColumns = rows[row].toInt();
            // One cell more than there are columns leaves equal margins at both sides. For a width
            // of 480 and 3 columns a cell is 120, which puts the items at -120, 0 and 120 from the
            // menu's origin.
            cellWidth = size.width / static_cast<float>(rowColumns + 1);
            x = cellWidth;
        }
        const float itemHeight = item->getContentSize().height;
        rowHeight = std::max(rowHeight, static_cast<int>(itemHeight));
        // Half of the item's own height is taken off, so items of different heights line up at the
        // top of their row.
        item->setPosition(x - size.width / 2, y - itemHeight / 2);
        x += cellWidth;
        if (++inRow >= rowColumns) {
            y -= static_cast<float>(rowHeight + kItemGap);
            inRow = 0;
            rowColumns = 0;
            rowHeight = 0;
            ++row;
        }
    }
}

void Menu::alignItemsInRows(int count, ...)
{
    va_list rest;
    va_start(rest, count);
    const ValueVector columns = countsUntilZero(count, rest);
    va_end(rest);
    alignItemsInRowsWithArray(columns);
}

void Menu::alignItemsInRowsWithArray(const ValueVector& columns)
{
    // The sizes of each column are stored because placing its first item already needs the width
    // and height of the whole column. As with the rows, the counts must add up exactly to the
    // number of children.
    std::vector<int> columnWidths;
    std::vector<int> columnHeights;
    int width = -kColumnGap;
    int columnHeight = -kItemGap;
    size_t column = 0;
    int columnWidth = 0;
    int inColumn = 0;
    for (const Node* item : getChildren()) {
        const Size& itemSize = item->getContentSize();
        columnWidth = std::max(columnWidth, static_cast<int>(itemSize.width));
        columnHeight += static_cast<int>(itemSize.height + kItemGap);
        if (++inColumn >= columns[column].toInt()) {
            columnWidths.push_back(columnWidth);
            columnHeights.push_back(columnHeight);
            width += columnWidth + kColumnGap;
            inColumn = 0;
            columnWidth = 0;
            columnHeight = -kItemGap;
            ++column;
        }
    }

    // Placed with the gaps they were measured with, so the block stays
    // centred.
    const Size& size = getContentSize();
    column = 0;
    columnWidth = 0;
    int columnRows = 0;
    // x is the left edge of the current column. Columns 40 and 60 wide measure 110 with the gap,
    // so x starts at -55 and the centres land at -35 and 25.
    float x = static_cast<float>(-(width / 2));
    float y = 0;
    for (Node* item : getChildren()) {
        if (columnRows == 0) {
            columnRows = columns[column].toInt();
            y = static_cast<float>(columnHeights[column]);
        }
        const Size& itemSize = item->getContentSize();
        columnWidth = std::max(columnWidth, static_cast<int>(itemSize.width));
        item->setPosition(x + static_cast<float>(columnWidths[column] / 2), y - size.height / 2);
        y -= itemSize.height + kItemGap;
        if (++inColumn >= columnRows) {
            x += static_cast<float>(columnWidth + kColumnGap);
            inColumn = 0;
            columnRows = 0;
            columnWidth = 0;
            ++column;
        }
    }
}

} // namespace kite
