/*
 * Keeps cell nodes attached for the rows that meet the view and parks the rest for reuse. The
 * table registers itself as its own scroll delegate, so offset changes arrive in
 * scrollViewDidScroll, which turns the view's edges into a first and a last row, parks cells
 * outside that span and fetches the missing ones. Row starts in _cellPositions carry the geometry:
 * updateCellPositions must run before updateContentSize, and the container must have its new size
 * before top-down cells are placed. _usedCells and _usedIndices describe the same attached rows
 * and change together, while _layoutPending postpones the layout after a removal.
 */
#include "extension/TableView.h"

#include "base/Touch.h"

#include <algorithm>

namespace kite::extension {

TableView::~TableView() = default;

TableView* TableView::create(TableViewDataSource* dataSource, const Size& viewSize, Node* container)
{
    auto* table = new (std::nothrow) TableView;
    if (!table) {
        return nullptr;
    }
    if (!table->initWithViewSize(viewSize, container)) {
        delete table;
        return nullptr;
    }
    // Until here the table is in no autorelease pool, which is why the failure path above deletes
    // it directly. Positions come before the content size, which reads the last of them; as
    // _oldDirection is still NONE, that first sizing also sets the starting offset.
    table->autorelease();
    table->setDataSource(dataSource);
    table->updateCellPositions();
    table->updateContentSize();
    return table;
}

TableView* TableView::create()
{
    return create(nullptr, Size::ZERO);
}

bool TableView::initWithViewSize(const Size& viewSize, Node* container)
{
    if (!ScrollView::initWithViewSize(viewSize, container)) {
        return false;
    }
    _usedIndices.clear();
    _fillOrder = VerticalFillOrder::BOTTOM_UP;
    setDirection(Direction::VERTICAL);
    // The qualified call is needed because TableView::setDelegate hides the base one and stores
    // the user's delegate in a separate field. Scroll reports reach the table first and are passed
    // on at the end of scrollViewDidScroll.
    ScrollView::setDelegate(this);
    return true;
}

void TableView::setVerticalFillOrder(VerticalFillOrder order)
{
    if (order == _fillOrder) {
        return;
    }
    _fillOrder = order;
    if (!_usedCells.empty()) {
        reloadData();
    }
}

// A missing data source or a negative count gives 0. isRow is then false for any index, which
// keeps the methods it guards from using a null _dataSource.
int64_t TableView::rowCount() const
{
    const int64_t count = _dataSource ? _dataSource->numberOfCellsInTableView(const_cast<TableView*>(this)) : 0;
    return std::max<int64_t>(count, 0);
}

bool TableView::isRow(int64_t idx) const
{
    return idx >= 0 && idx < rowCount();
}

void TableView::reloadData()
{
    // Forgetting the direction makes updateContentSize put the offset back to the start. Clearing
    // the pending flag keeps a scroll report during the rebuild from starting refreshLayout as
    // well.
    _oldDirection = Direction::NONE;
    _layoutPending = false;
    for (TableViewCell* cell : _usedCells) {
        if (cell == _touchedCell) {
            unhighlightTouchedCell();
        }
        if (_tableViewDelegate) {
            _tableViewDelegate->tableCellWillRecycle(this, cell);
        }
        _freeCells.pushBack(cell);
        cell->reset();
        if (cell->getParent() == _container) {
            _container->removeChild(cell, false);
        }
    }
    _usedIndices.clear();
    _usedCells.clear();
    updateCellPositions();
    updateContentSize();
    if (rowCount() > 0) {
        scrollViewDidScroll(this);
    }
}

TableViewCell* TableView::cellAtIndex(int64_t idx)
{
    // The set answers for rows without a cell, so the linear search runs just for attached ones.
    if (_usedIndices.count(idx) == 0) {
        return nullptr;
    }
    const auto found = std::find_if(_usedCells.begin(), _usedCells.end(),
                                    [idx](const TableViewCell* cell) { return cell->getIdx() == idx; });
    return found == _usedCells.end() ? nullptr : *found;
}

void TableView::updateCellAtIndex(int64_t idx)
{
    if (!isRow(idx)) {
        return;
    }
    // The old cell is parked before the data source is asked, so dequeueCell may hand the same
    // node back to be refilled. The index is set before addCellIfNecessary, which records the
    // number it reads from the cell.
    if (TableViewCell* attached = cellAtIndex(idx)) {
        moveCellOutOfSight(attached);
    }
    TableViewCell* cell = _dataSource->tableCellAtIndex(this, idx);
    setIndexForCell(idx, cell);
    addCellIfNecessary(cell);
}

void TableView::insertCellAtIndex(int64_t idx)
{
    // The row is already in the data, so appending to 5 rows passes index 5 against a count of 6.
    // Shifting the later cells leaves idx without a cell, and the scroll pass in refreshLayout
    // then fetches one.
    if (!isRow(idx)) {
        return;
    }
    for (TableViewCell* cell : _usedCells) {
        if (cell->getIdx() >= idx) {
            cell->setIdx(cell->getIdx() + 1);
        }
    }
    collectUsedIndices();
    refreshLayout();
}

void TableView::removeCellAtIndex(int64_t idx)
{
    if (!isRow(idx)) {
        return;
    }
    if (TableViewCell* cell = cellAtIndex(idx)) {
        moveCellOutOfSight(cell);
    }
    // With cells 1 to 4 attached, removing row 2 parks its cell and turns 3 and 4 into 2 and 3.
    // The data source still holds the old row here, so measuring now would use stale sizes; the
    // flag leaves that to refreshLayout.
    for (TableViewCell* cell : _usedCells) {
        if (cell->getIdx() > idx) {
            cell->setIdx(cell->getIdx() - 1);
        }
    }
    collectUsedIndices();
    _layoutPending = true;
}

void TableView::collectUsedIndices()
{
    _usedIndices.clear();
    for (const TableViewCell* cell : _usedCells) {
        _usedIndices.insert(cell->getIdx());
    }
    _usedCellsDirty = true;
}

void TableView::refreshLayout()
{
    // Cleared first because the steps below can lead back into scrollViewDidScroll, which would
    // otherwise call refreshLayout again.
    _layoutPending = false;
    const int64_t count = rowCount();
    // Collected first, since moveCellOutOfSight erases from _usedCells and would upset a loop
    // running over it.
    std::vector<TableViewCell*> gone;
    for (TableViewCell* cell : _usedCells) {
        if (cell->getIdx() >= count) {
            gone.push_back(cell);
        }
    }
    for (TableViewCell* cell : gone) {
        moveCellOutOfSight(cell);
    }
    const float oldHeight = _container->getContentSize().height;
    updateCellPositions();
    updateContentSize();
    for (TableViewCell* cell : _usedCells) {
        setIndexForCell(cell->getIdx(), cell);
    }
    // A top-down table grows and shrinks at its top edge in the
    // container's space; moving the container by the change keeps the rows
    // above the changed one where the user saw them.
    const float grown = _container->getContentSize().height - oldHeight;
    // If a 20-point row is inserted into a 60-point table at offset -35, the height becomes 80 and
    // the offset asked for is -55. The content's top edge stays at 25 in the view.
    if (!horizontal() && _fillOrder == VerticalFillOrder::TOP_DOWN && grown != 0.0f) {
        setContentOffset(getContentOffset() - Vec2(0.0f, grown), false);
    } else {
        scrollViewDidScroll(this);
    }
}

TableViewCell* TableView::dequeueCell()
{
    if (_freeCells.empty()) {
        return nullptr;
    }
    TableViewCell* cell = _freeCells.at(0);
    // Takes a reference before the erase drops the queue's own, so the cell survives until the
    // autorelease pool drains.
    cell->retain();
    cell->autorelease();
    _freeCells.erase(0);
    return cell;
}

void TableView::updateCellPositions()
{
    const int64_t count = rowCount();
    // One entry more than there are rows: sizes 10, 20 and 30 give 0, 10, 30, 60. The last entry
    // is the content length and also the end of the last row, so the search can read mid + 1.
    _cellPositions.resize(static_cast<size_t>(count + 1), 0.0f);
    if (count <= 0) {
        return;
    }
    float position = 0.0f;
    for (int64_t i = 0; i < count; ++i) {
        _cellPositions[static_cast<size_t>(i)] = position;
        const Size size = _dataSource->tableCellSizeForIndex(this, i);
        position += horizontal() ? size.width : size.height;
    }
    _cellPositions[static_cast<size_t>(count)] = position;
}

void TableView::updateContentSize()
{
    const int64_t count = rowCount();
    Size size = Size::ZERO;
    if (count > 0) {
        const float length = _cellPositions[static_cast<size_t>(count)];
        size = horizontal() ? Size(length, getViewSize().height) : Size(getViewSize().width, length);
    }
    setContentSize(size);
    // The offset is reset just when the direction differs from the one last applied, so an
    // insertion or removal keeps the user's place. A vertical table starts at the container's
    // lowest permitted position.
    if (_oldDirection != getDirection()) {
        setContentOffset(horizontal() ? Vec2::ZERO : Vec2(0.0f, minContainerOffset().y), false);
        _oldDirection = getDirection();
    }
}

Vec2 TableView::rawOffsetFromIndex(int64_t idx) const
{
    const float position = _cellPositions[static_cast<size_t>(idx)];
    return horizontal() ? Vec2(position, 0.0f) : Vec2(0.0f, position);
}

Vec2 TableView::offsetFromIndex(int64_t idx)
{
    Vec2 offset = rawOffsetFromIndex(idx);
    const Size size = _dataSource->tableCellSizeForIndex(this, idx);
    if (_fillOrder == VerticalFillOrder::TOP_DOWN) {
        // Rows are measured from the top but nodes are placed by their lower edge. With heights
        // 10, 20 and 30 in a 60-point container, row 0 lands at y 50 and row 2 at 0. In a
        // horizontal table this aligns cells with the container's top.
        offset.y = _container->getContentSize().height - offset.y - size.height;
    }
    return offset;
}

int64_t TableView::rawIndexFromOffset(Vec2 offset) const
{
    // The positions may lag behind a data source that changed since.
    const int64_t rows = std::min(rowCount(), static_cast<int64_t>(_cellPositions.size()) - 1);
    const float value = horizontal() ? offset.x : offset.y;
    int64_t low = 0;
    int64_t high = rows - 1;
    while (high >= low) {
        const int64_t mid = low + (high - low) / 2;
        const float start = _cellPositions[static_cast<size_t>(mid)];
        const float end = _cellPositions[static_cast<size_t>(mid + 1)];
        // Both ends count, so a value on a border belongs to whichever row is probed first: with
        // starts 0, 10, 30 and end 60, the value 30 gives row 1.
        if (value >= start && value <= end) {
            return mid;
        }
        if (value < start) {
            high = mid - 1;
        } else {
            low = mid + 1;
        }
    }
    // A value before the first row leaves low at 0 and gives row 0; one past the last row gives
    // -1. An empty table also gives 0 here, which indexFromOffset turns into -1.
    return low <= 0 ? 0 : -1;
}

int64_t TableView::indexFromOffset(Vec2 offset)
{
    const int64_t maxIdx = rowCount() - 1;
    if (_fillOrder == VerticalFillOrder::TOP_DOWN) {
        offset.y = _container->getContentSize().height - offset.y;
    }
    int64_t idx = rawIndexFromOffset(offset);
    if (idx != -1) {
        idx = std::max<int64_t>(idx, 0);
        if (idx > maxIdx) {
            idx = -1;
        }
    }
    return idx;
}

void TableView::setIndexForCell(int64_t idx, TableViewCell* cell)
{
    cell->setAnchorPoint(Vec2::ZERO);
    cell->setPosition(offsetFromIndex(idx));
    cell->setIdx(idx);
}

void TableView::addCellIfNecessary(TableViewCell* cell)
{
    // A data source that hands back a parked cell without dequeuing it
    // takes it out of the queue all the same.
    _freeCells.eraseObject(cell);
    if (cell->getParent() != _container) {
        _container->addChild(cell);
    }
    _usedCells.pushBack(cell);
    _usedIndices.insert(cell->getIdx());
    _usedCellsDirty = true;
}

void TableView::moveCellOutOfSight(TableViewCell* cell)
{
    if (cell == _touchedCell) {
        unhighlightTouchedCell();
    }
    if (_tableViewDelegate) {
        _tableViewDelegate->tableCellWillRecycle(this, cell);
    }
    // Joins the free queue before leaving _usedCells, so a list holds the cell throughout. Its row
    // number is read for _usedIndices before reset runs.
    _freeCells.pushBack(cell);
    _usedCells.eraseObject(cell);
    _usedCellsDirty = true;
    _usedIndices.erase(cell->getIdx());
    cell->reset();
    if (cell->getParent() == _container) {
        _container->removeChild(cell, false);
    }
}

void TableView::scrollViewDidScroll(ScrollView*)
{
    if (_layoutPending) {
        refreshLayout();
        return;
    }
    const int64_t count = rowCount();
    if (count == 0) {
        return;
    }
    // The trimming loops below look at the two ends of _usedCells, so the cells must be in row
    // order; fetched cells are appended at the back whatever their row.
    if (_usedCellsDirty) {
        _usedCellsDirty = false;
        std::sort(_usedCells.begin(), _usedCells.end(),
                  [](const TableViewCell* a, const TableViewCell* b) { return a->getIdx() < b->getIdx(); });
    }
    const int64_t maxIdx = std::max<int64_t>(count - 1, 0);
    const Size& viewSize = getViewSize();
    const float viewHeight = viewSize.height / _container->getScaleY();
    // Top-down example at scale 1: rows of 10, 20 and 30, view height 25, container at y -35. The
    // top edge is 35 + 25 = 60, mirrored to 0, so row 0 is first; the bottom edge is 35, mirrored
    // to 25, so row 1 is last.
    Vec2 offset = -getContentOffset();
    if (_fillOrder == VerticalFillOrder::TOP_DOWN) {
        offset.y += viewHeight;
    }
    int64_t startIdx = indexFromOffset(offset);
    if (startIdx == -1) {
        // An edge past the end of the content finds no row and falls back to the last one.
        startIdx = count - 1;
    }
    offset.y += _fillOrder == VerticalFillOrder::TOP_DOWN ? -viewHeight : viewHeight;
    offset.x += viewSize.width / _container->getScaleX();
    int64_t endIdx = indexFromOffset(offset);
    if (endIdx == -1) {
        endIdx = count - 1;
    }
    while (!_usedCells.empty() && _usedCells.front()->getIdx() < startIdx) {
        moveCellOutOfSight(_usedCells.front());
    }
    while (!_usedCells.empty()) {
        const int64_t idx = _usedCells.back()->getIdx();
        if (idx <= endIdx || idx > maxIdx) {
            break;
        }
        moveCellOutOfSight(_usedCells.back());
    }
    for (int64_t i = startIdx; i <= endIdx; ++i) {
        if (_usedIndices.count(i) == 0) {
            updateCellAtIndex(i);
        }
    }
    if (_tableViewDelegate) {
        _tableViewDelegate->scrollViewDidScroll(this);
    }
}

void TableView::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (_layoutPending) {
        refreshLayout();
    }
    ScrollView::visit(renderer, parentTransform, parentFlags);
}

void TableView::unhighlightTouchedCell()
{
    // The field is cleared before the delegate is called, so a callback that reloads the table
    // finds no touched cell and the cell is not unhighlighted twice.
    TableViewCell* cell = _touchedCell;
    _touchedCell = nullptr;
    if (cell && _tableViewDelegate) {
        _tableViewDelegate->tableCellUnhighlight(this, cell);
    }
}

bool TableView::onTouchBegan(Touch* touch, Event* event)
{
    if (!isVisible() || !hasVisibleParents() || !_container) {
        return false;
    }
    // The base call comes first because the number of tracked touches is read afterwards. A second
    // finger means a pinch, so it ends the highlight and with it the chance of a tap.
    const bool claimed = ScrollView::onTouchBegan(touch, event);
    if (_touches.size() == 1) {
        const int64_t row = indexFromOffset(_container->convertTouchToNodeSpace(touch));
        _touchedCell = row == -1 ? nullptr : cellAtIndex(row);
        if (_touchedCell && _tableViewDelegate) {
            _tableViewDelegate->tableCellHighlight(this, _touchedCell);
        }
    } else {
        unhighlightTouchedCell();
    }
    return claimed;
}

void TableView::onTouchMoved(Touch* touch, Event* event)
{
    ScrollView::onTouchMoved(touch, event);
    // Dropping the touched cell once the finger counts as dragging also means that onTouchEnded
    // reports no tap.
    if (_touchedCell && isTouchMoved()) {
        unhighlightTouchedCell();
    }
}

void TableView::onTouchEnded(Touch* touch, Event* event)
{
    if (!isVisible() || !hasVisibleParents()) {
        return;
    }
    // The local copy is needed because unhighlightTouchedCell clears the field before the tap is
    // reported.
    if (TableViewCell* cell = _touchedCell) {
        Rect box = getBoundingBox();
        if (const Node* parent = getParent()) {
            box.origin = parent->convertToWorldSpace(box.origin);
        }
        // A touch let go outside the table ends the highlight but is no tap.
        unhighlightTouchedCell();
        if (box.containsPoint(touch->getLocation()) && _tableViewDelegate) {
            _tableViewDelegate->tableCellTouched(this, cell);
        }
    }
    ScrollView::onTouchEnded(touch, event);
}

void TableView::onTouchCancelled(Touch* touch, Event* event)
{
    ScrollView::onTouchCancelled(touch, event);
    unhighlightTouchedCell();
}

} // namespace kite::extension
