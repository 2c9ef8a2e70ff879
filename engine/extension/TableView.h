#pragma once

#include "extension/ScrollView.h"
#include "extension/TableViewCell.h"

#include <cstdint>
#include <set>
#include <vector>

namespace kite::extension {

class TableView;

// Where a table's rows come from. The count is asked at every update and
// never cached.
class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual Size tableCellSizeForIndex(TableView* table, int64_t) { return cellSizeForTable(table); }
    virtual Size cellSizeForTable(TableView*) { return Size::ZERO; }
    // A cell for the row: a dequeued free cell refilled, or a new one.
    virtual TableViewCell* tableCellAtIndex(TableView* table, int64_t idx) = 0;
    virtual int64_t numberOfCellsInTableView(TableView* table) = 0;
};

// Hears taps, highlights and recycling of a table's cells, beside the
// scroll reports.
class TableViewDelegate : public ScrollViewDelegate {
public:
    // A tap that began on the cell ended inside the table.
    virtual void tableCellTouched(TableView* table, TableViewCell* cell) = 0;
    // A single touch began on the cell.
    virtual void tableCellHighlight(TableView*, TableViewCell*) {}
    // That touch became a drag, ended, was cancelled, or a second touch began.
    virtual void tableCellUnhighlight(TableView*, TableViewCell*) {}
    // Just before the cell is parked as free.
    virtual void tableCellWillRecycle(TableView*, TableViewCell*) {}
};

// A scrolling list of rows that holds cell nodes only for the rows that
// meet the view: rows scrolling out are detached into a queue of free
// cells that the data source reuses. Rows may differ in size; the start of
// every row is kept so the visible rows are found by binary search.
//
// Inserting or removing a row renumbers every attached cell at or after
// it. Once the data source holds the change (at once for an insertion; for
// a removal, which the caller reports before dropping the row from its
// data, at the next visit or scroll), the row positions, the content size,
// the cells' places and the set of shown rows are all recomputed, so the
// rows shown always match their data.
class TableView : public ScrollView, public ScrollViewDelegate {
public:
    enum class VerticalFillOrder : int32_t {
        TOP_DOWN = 0,
        BOTTOM_UP = 1,
    };

    static TableView* create(TableViewDataSource* dataSource, const Size& viewSize, Node* container = nullptr);
    // No data source and a zero view size; set them, then reloadData.
    static TableView* create();

    bool initWithViewSize(const Size& viewSize, Node* container = nullptr) override;

    void setDataSource(TableViewDataSource* dataSource) { _dataSource = dataSource; }
    TableViewDataSource* getDataSource() const { return _dataSource; }
    void setDelegate(TableViewDelegate* delegate) { _tableViewDelegate = delegate; }
    TableViewDelegate* getDelegate() const { return _tableViewDelegate; }

    // A different order reloads when cells are attached.
    void setVerticalFillOrder(VerticalFillOrder order);
    VerticalFillOrder getVerticalFillOrder() const { return _fillOrder; }

    // Rebuilds everything from the data source without destroying a cell
    // and puts the start of the content at the start of the view.
    void reloadData();
    // The row's attached cell, or null.
    TableViewCell* cellAtIndex(int64_t idx);
    // Replaces the row's cell with a fresh one from the data source.
    void updateCellAtIndex(int64_t idx);
    // After the data source inserted the row.
    void insertCellAtIndex(int64_t idx);
    // Before the data source removes the row.
    void removeCellAtIndex(int64_t idx);
    // The oldest free cell, autoreleased; null when none is free.
    TableViewCell* dequeueCell();

    // The rows found along the scrolling axis, -1 for none.
    int64_t indexFromOffset(Vec2 offset);
    Vec2 offsetFromIndex(int64_t idx);

    void scrollViewDidScroll(ScrollView* view) override;
    void scrollViewDidZoom(ScrollView*) override {}

    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Node::visit;

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

protected:
    friend class Node;

    TableView() = default;
    ~TableView() override;

    void updateCellPositions();
    void updateContentSize();
    Vec2 rawOffsetFromIndex(int64_t idx) const;
    int64_t rawIndexFromOffset(Vec2 offset) const;
    void moveCellOutOfSight(TableViewCell* cell);
    void setIndexForCell(int64_t idx, TableViewCell* cell);
    void addCellIfNecessary(TableViewCell* cell);
    // Positions, content size, the attached cells' places and the visible
    // set, from the data source as it is now.
    void refreshLayout();
    void unhighlightTouchedCell();
    int64_t rowCount() const;
    // Whether the data source has the row now.
    bool isRow(int64_t idx) const;
    bool horizontal() const { return getDirection() == Direction::HORIZONTAL; }
    // The rows usedIndices holds, taken again from the attached cells.
    void collectUsedIndices();

    TableViewCell* _touchedCell = nullptr;
    VerticalFillOrder _fillOrder = VerticalFillOrder::BOTTOM_UP;
    std::set<int64_t> _usedIndices;
    std::vector<float> _cellPositions;
    Vector<TableViewCell*> _usedCells;
    Vector<TableViewCell*> _freeCells;
    TableViewDataSource* _dataSource = nullptr;
    TableViewDelegate* _tableViewDelegate = nullptr;
    Direction _oldDirection = Direction::NONE;
    bool _usedCellsDirty = false;
    // A removal waits for the data source to drop the row.
    bool _layoutPending = false;
};

} // namespace kite::extension
