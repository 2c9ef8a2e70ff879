/*
 * Keeps an ordered list of widget items beside the scroll view's own children and lays them out in
 * one line. Edits to the items keep the selected index on the same item, and changes to items or
 * settings raise a dirty flag. doLayout() works only when the flag is up: it renumbers the z
 * orders, refreshes each item's linear parameter, sizes the inner container and then forces its
 * layout. Item positions may therefore be stale until the next doLayout().
 */
#include "ui/ListView.h"

#include "base/ObjectFactory.h"
#include "ui/LayoutParameter.h"

#include <cmath>

namespace kite::ui {

namespace {

const ObjectFactory::TypeEntry listViewType("ListView", &ListView::createInstance);

using LinearGravity = LinearLayoutParameter::LinearGravity;

} // namespace

ListView::ListView()
{
    setTouchEnabled(true);
}

ListView::~ListView()
{
    _items.clear();
    releaseModel();
}

ListView* ListView::create()
{
    return createNode<ListView>();
}

Ref* ListView::createInstance()
{
    return create();
}

bool ListView::init()
{
    if (!ScrollView::init()) {
        return false;
    }
    setDirection(Direction::VERTICAL);
    return true;
}

void ListView::setDirection(Direction direction)
{
    switch (direction) {
    case Direction::VERTICAL:
        setLayoutType(Type::VERTICAL);
        break;
    case Direction::HORIZONTAL:
        setLayoutType(Type::HORIZONTAL);
        break;
    // These two keep the current layout type, and under them neither margins nor an inner size are
    // computed from the items.
    case Direction::NONE:
    case Direction::BOTH:
        break;
    default:
        return;
    }
    ScrollView::setDirection(direction);
}

// Items.

void ListView::setItemModel(Widget* model)
{
    if (!model) {
        return;
    }
    // Retained before the old one is released, so that setting the current model again cannot drop
    // its last reference in between.
    model->retain();
    releaseModel();
    _model = model;
}

void ListView::releaseModel()
{
    if (_model) {
        _model->release();
        _model = nullptr;
    }
}

void ListView::pushBackDefaultItem()
{
    if (!_model) {
        return;
    }
    Widget* item = _model->clone();
    // The item is not listed yet, so its index is -1 and these margins are provisional; doLayout()
    // sets the final ones.
    remedyLayoutParameter(item);
    addChild(item);
    requestDoLayout();
}

void ListView::insertDefaultItem(int64_t index)
{
    if (!_model) {
        return;
    }
    insertCustomItem(_model->clone(), index);
}

void ListView::pushBackCustomItem(Widget* item)
{
    remedyLayoutParameter(item);
    addChild(item);
    requestDoLayout();
}

void ListView::insertCustomItem(Widget* item, int64_t index)
{
    if (!item || index < 0 || index > _items.size()) {
        return;
    }
    // The selection stays on the same item: with item 2 selected, inserting at 1 or 2 makes it 3,
    // while inserting at 3 leaves it.
    if (_curSelectedIndex != -1 && index <= _curSelectedIndex) {
        ++_curSelectedIndex;
    }
    _items.insert(index, item);
    onItemListChanged();
    // The base is called directly because this class's own addChild() would append the item to the
    // list again.
    ScrollView::addChild(item);
    remedyLayoutParameter(item);
    requestDoLayout();
}

void ListView::addChild(Node* child)
{
    addChild(child, child->getLocalZOrder(), child->getName());
}

void ListView::addChild(Node* child, int localZOrder)
{
    addChild(child, localZOrder, child->getName());
}

void ListView::addChild(Node* child, int localZOrder, int tag)
{
    ScrollView::addChild(child, localZOrder, tag);
    // Other nodes become children but not items: they have no index and do not count toward the
    // inner size.
    if (auto* widget = dynamic_cast<Widget*>(child)) {
        _items.pushBack(widget);
        onItemListChanged();
    }
}

void ListView::addChild(Node* child, int localZOrder, const std::string& name)
{
    ScrollView::addChild(child, localZOrder, name);
    if (auto* widget = dynamic_cast<Widget*>(child)) {
        _items.pushBack(widget);
        onItemListChanged();
    }
}

void ListView::removeChild(Node* child, bool cleanup)
{
    if (auto* widget = dynamic_cast<Widget*>(child)) {
        if (_curSelectedIndex != -1) {
            // Looked up before the erase below, while the item still has an index. With item 3
            // selected, removing item 1 moves the selection to 2 and removing item 3 clears it.
            const int64_t index = getIndex(widget);
            if (index != -1 && index < _curSelectedIndex) {
                --_curSelectedIndex;
            } else if (index == _curSelectedIndex) {
                _curSelectedIndex = -1;
            }
        }
        _items.eraseObject(widget);
        onItemListChanged();
    }
    ScrollView::removeChild(child, cleanup);
    requestDoLayout();
}

void ListView::removeAllChildren()
{
    removeAllChildrenWithCleanup(true);
}

void ListView::removeAllChildrenWithCleanup(bool cleanup)
{
    ScrollView::removeAllChildrenWithCleanup(cleanup);
    _curSelectedIndex = -1;
    _items.clear();
    onItemListChanged();
}

void ListView::removeItem(int64_t index)
{
    if (Widget* item = getItem(index)) {
        removeChild(item, true);
    }
}

void ListView::removeLastItem()
{
    // On an empty list this passes -1, which getItem() turns into null, so nothing is removed.
    removeItem(_items.size() - 1);
}

Widget* ListView::getItem(int64_t index) const
{
    if (index < 0 || index >= _items.size()) {
        return nullptr;
    }
    return _items.at(index);
}

int64_t ListView::getIndex(Widget* item) const
{
    return item ? _items.getIndex(item) : -1;
}

void ListView::onItemListChanged()
{
    markOutOfBoundaryDirty();
}

// Layout settings.

void ListView::setGravity(Gravity gravity)
{
    if (_gravity == gravity) {
        return;
    }
    _gravity = gravity;
    requestDoLayout();
}

void ListView::setItemsMargin(float margin)
{
    if (_itemsMargin == margin) {
        return;
    }
    _itemsMargin = margin;
    requestDoLayout();
}

void ListView::setInsets(float left, float top, float right, float bottom)
{
    if (left == _leftInset && top == _topInset && right == _rightInset && bottom == _bottomInset) {
        return;
    }
    _leftInset = left;
    _topInset = top;
    _rightInset = right;
    _bottomInset = bottom;
    requestDoLayout();
}

void ListView::setLeftInset(float inset)
{
    setInsets(inset, _topInset, _rightInset, _bottomInset);
}

void ListView::setTopInset(float inset)
{
    setInsets(_leftInset, inset, _rightInset, _bottomInset);
}

void ListView::setRightInset(float inset)
{
    setInsets(_leftInset, _topInset, inset, _bottomInset);
}

void ListView::setBottomInset(float inset)
{
    setInsets(_leftInset, _topInset, _rightInset, inset);
}

void ListView::setScrollDuration(float seconds)
{
    if (seconds >= 0.0f) {
        _scrollTime = seconds;
    }
}

// Placement.

void ListView::requestDoLayout()
{
    _innerContainerDoLayoutDirty = true;
}

void ListView::doLayout()
{
    if (!_innerContainerDoLayoutDirty) {
        return;
    }
    const int64_t count = _items.size();
    for (int64_t i = 0; i < count; ++i) {
        Widget* item = _items.at(i);
        // An item inserted in the middle is added to the container after the items that follow it,
        // so the z order is rewritten from the list order. A z order given to addChild() does not
        // survive this.
        item->setLocalZOrder(static_cast<int>(i));
        remedyLayoutParameter(item);
    }
    // The size has to be set first, because a vertical list is stacked down from the container's
    // top edge.
    updateInnerContainerSize();
    _innerContainer->forceDoLayout();
    _innerContainerDoLayoutDirty = false;
}

void ListView::remedyLayoutParameter(Widget* item)
{
    if (!item) {
        return;
    }
    auto* parameter = dynamic_cast<LinearLayoutParameter*>(item->getLayoutParameter());
    // A missing parameter or one of another kind is replaced by a new linear one; a linear one is
    // edited in place.
    const bool fresh = !parameter;
    if (fresh) {
        parameter = LinearLayoutParameter::create();
    }
    const int64_t index = getIndex(item);
    if (_direction == Direction::VERTICAL) {
        remedyVerticalLayoutParameter(parameter, index);
    } else if (_direction == Direction::HORIZONTAL) {
        remedyHorizontalLayoutParameter(parameter, index);
    }
    if (fresh) {
        item->setLayoutParameter(parameter);
    }
}

void ListView::remedyVerticalLayoutParameter(LinearLayoutParameter* parameter, int64_t itemIndex)
{
    switch (_gravity) {
    case Gravity::LEFT:
        parameter->setGravity(LinearGravity::LEFT);
        break;
    case Gravity::RIGHT:
        parameter->setGravity(LinearGravity::RIGHT);
        break;
    case Gravity::CENTER_HORIZONTAL:
        parameter->setGravity(LinearGravity::CENTER_HORIZONTAL);
        break;
    // A gravity meant for the other direction, such as the default CENTER_VERTICAL, leaves the
    // parameter's own gravity as it was.
    default:
        break;
    }
    const int64_t last = _items.size() - 1;
    // With a top inset of 10, a bottom inset of 20 and an items margin of 5, three items get top
    // margins 10, 5, 5 and bottom margins 0, 0, 20. A lone item counts as first and gets no bottom
    // margin; updateInnerContainerSize() still adds that inset.
    if (itemIndex == 0) {
        parameter->setMargin(Margin(_leftInset, _topInset, _rightInset, 0.0f));
    } else if (itemIndex == last) {
        parameter->setMargin(Margin(_leftInset, _itemsMargin, _rightInset, _bottomInset));
    } else {
        parameter->setMargin(Margin(_leftInset, _itemsMargin, _rightInset, 0.0f));
    }
}

void ListView::remedyHorizontalLayoutParameter(LinearLayoutParameter* parameter, int64_t itemIndex)
{
    switch (_gravity) {
    case Gravity::TOP:
        parameter->setGravity(LinearGravity::TOP);
        break;
    case Gravity::BOTTOM:
        parameter->setGravity(LinearGravity::BOTTOM);
        break;
    case Gravity::CENTER_VERTICAL:
        parameter->setGravity(LinearGravity::CENTER_VERTICAL);
        break;
    default:
        break;
    }
    const int64_t last = _items.size() - 1;
    // Here the left inset goes to the first item alone and the right inset to the last of two or
    // more.
    if (itemIndex == 0) {
        parameter->setMargin(Margin(_leftInset, _topInset, 0.0f, _bottomInset));
    } else if (itemIndex == last) {
        parameter->setMargin(Margin(_itemsMargin, _topInset, _rightInset, _bottomInset));
    } else {
        parameter->setMargin(Margin(_itemsMargin, _topInset, 0.0f, _bottomInset));
    }
}

void ListView::updateInnerContainerSize()
{
    const int64_t count = _items.size();
    const Size& view = getContentSize();
    if (_direction == Direction::VERTICAL) {
        float height = 0.0f;
        for (Widget* item : _items) {
            height += item->getContentSize().height;
        }
        // Three items 40 high with a margin of 5 and insets of 10 and 20 give 120 + 10 + 30 = 160.
        // An empty list skips this, as count - 1 would subtract a margin.
        if (count > 0) {
            height += static_cast<float>(count - 1) * _itemsMargin + _topInset + _bottomInset;
        }
        setInnerContainerSize(Size(view.width, height));
    } else if (_direction == Direction::HORIZONTAL) {
        float width = 0.0f;
        for (Widget* item : _items) {
            width += item->getContentSize().width;
        }
        if (count > 0) {
            width += static_cast<float>(count - 1) * _itemsMargin + _leftInset + _rightInset;
        }
        setInnerContainerSize(Size(width, view.height));
    }
}

void ListView::onSizeChanged()
{
    ScrollView::onSizeChanged();
    // The inner container takes its size across the line from the view, so a resized view needs a
    // new pass.
    requestDoLayout();
}

} // namespace kite::ui
