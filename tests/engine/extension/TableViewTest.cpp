/*
 * Checks that a table view attaches cells for the rows in view, reuses them while scrolling, and
 * keeps rows and data together through touches, wheel turns and edits. `Rows` is data source and
 * delegate in one and writes what the table asks and reports to a single list, which tests empty
 * with take() and compare whole, so order counts. expectConsistent() works out the visible rows
 * from the offset and compares them with the attached cells. An inserted row goes into the data
 * before the table is told; a removed one leaves it after the table is told and before the next
 * frame.
 */
#include "ScrollStage.h"

#include "extension/TableView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kite;
using namespace kite::test;
using extension::TableView;
using extension::TableViewCell;

namespace {

// A cell that shows one value of the data.
class RowCell : public TableViewCell {
public:
    static RowCell* create() { return Node::createNode<RowCell>(); }
    int value = -1;
};

// Rows of 40 points holding the values of `rows`; records what the table
// asks and reports.
class Rows : public extension::TableViewDataSource, public extension::TableViewDelegate {
public:
    Size tableCellSizeForIndex(TableView*, int64_t) override { return Size(200, 40); }
    // Takes a free cell if the table has one and makes a new one otherwise, so `made` tells how
    // many cells a test really needed. The cast holds because the table's cells come from here.
    TableViewCell* tableCellAtIndex(TableView* table, int64_t idx) override
    {
        auto* cell = static_cast<RowCell*>(table->dequeueCell());
        if (!cell) {
            cell = RowCell::create();
            ++made;
        }
        cell->value = rows[static_cast<size_t>(idx)];
        heard.push_back("cell " + std::to_string(idx));
        return cell;
    }
    int64_t numberOfCellsInTableView(TableView*) override { return static_cast<int64_t>(rows.size()); }

    void tableCellTouched(TableView*, TableViewCell* cell) override { note("touched", cell); }
    void tableCellHighlight(TableView*, TableViewCell* cell) override { note("highlight", cell); }
    void tableCellUnhighlight(TableView*, TableViewCell* cell) override { note("unhighlight", cell); }
    void tableCellWillRecycle(TableView*, TableViewCell* cell) override { note("recycle", cell); }
    void scrollViewDidScroll(extension::ScrollView*) override { ++scrolls; }

    // The index is read during the report, so "recycle 0" also shows that a cell still knows its
    // row at that moment.
    void note(const std::string& what, TableViewCell* cell)
    {
        heard.push_back(what + " " + std::to_string(cell->getIdx()));
    }
    std::vector<std::string> take() { return std::exchange(heard, {}); }

    std::vector<int> rows;
    std::vector<std::string> heard;
    int made = 0;
    int scrolls = 0;
};

// A top-down table of 200 x 120 at (100, 100), set up as the application
// sets up its tables.
class TableViewTest : public ScrollStage {
protected:
    // Appends to the data, so a second table in the same test needs `data.rows` cleared first. Row
    // i holds 100 + i, which keeps values and indices apart in these small tables.
    void makeTable(int count)
    {
        for (int i = 0; i < count; ++i) {
            data.rows.push_back(100 + i);
        }
        table = TableView::create(&data, Size(200, 120));
        table->setVerticalFillOrder(TableView::VerticalFillOrder::TOP_DOWN);
        table->setDirection(extension::ScrollView::Direction::VERTICAL);
        table->setDelegate(&data);
        table->setPosition(Vec2(100, 100));
        table->setBounceable(true);
        table->setContentOffset(Vec2::ZERO, false);
        table->reloadData();
        stage.scene->addChild(table);
        data.take();
    }

    // Row -> the value its attached cell shows, for every attached cell.
    std::vector<std::pair<int64_t, int>> shown() const
    {
        std::vector<std::pair<int64_t, int>> result;
        // Looks two rows past the data, so that a cell left attached just beyond the end shows up.
        for (int64_t row = 0; row < static_cast<int64_t>(data.rows.size()) + 2; ++row) {
            if (auto* cell = static_cast<RowCell*>(table->cellAtIndex(row))) {
                result.emplace_back(row, cell->value);
            }
        }
        return result;
    }

    // Every attached cell shows its row's data at its row's place, and the
    // attached rows are exactly those that meet the view.
    void expectConsistent(const std::string& label)
    {
        const float height = 40.0f * static_cast<float>(data.rows.size());
        EXPECT_EQ(table->getContentSize(), Size(200, height)) << label;
        // The content's top edge in the view's space. With 10 rows at offset -140 it is 400 - 140
        // = 260, so row 3 spans 140 down to 100 and is the first to meet the 120 high view.
        const float top = height + table->getContentOffset().y;
        std::vector<std::pair<int64_t, int>> want;
        for (int64_t row = 0; row < static_cast<int64_t>(data.rows.size()); ++row) {
            // The row's top and bottom in the view's space, top-down.
            const float rowTop = top - 40.0f * static_cast<float>(row);
            const float rowBottom = rowTop - 40.0f;
            // A row that merely touches an edge of the view is not expected here. The table can
            // attach such a row, as it does at offset -240, so this check does not suit every
            // offset.
            if (rowBottom < 120.0f && rowTop > 0.0f) {
                want.emplace_back(row, data.rows[static_cast<size_t>(row)]);
            }
        }
        EXPECT_EQ(shown(), want) << label;
        for (const auto& [row, value] : shown()) {
            EXPECT_EQ(table->cellAtIndex(row)->getPosition(), table->offsetFromIndex(row)) << label << " row " << row;
            EXPECT_EQ(table->cellAtIndex(row)->getParent(), table->getContainer()) << label;
        }
    }

    Rows data;
    TableView* table = nullptr;
};

TEST_F(TableViewTest, TenRowsOfFortyInAView120HighShowTheFirstThreeFromTheTop)
{
    makeTable(10);
    EXPECT_EQ(table->getContentSize(), Size(200, 400));
    EXPECT_EQ(table->getContentOffset(), Vec2(0, -280));
    EXPECT_EQ(shown(), (std::vector<std::pair<int64_t, int>>{{0, 100}, {1, 101}, {2, 102}}));
    EXPECT_EQ(table->cellAtIndex(0)->getPosition(), Vec2(0, 360)) << "row 0 at the top of the content";
    EXPECT_EQ(table->getContainer()->getChildrenCount(), 3);
    EXPECT_EQ(table->indexFromOffset(Vec2(0, 400)), 0);
    EXPECT_EQ(table->indexFromOffset(Vec2(0, 280)), 2) << "the boundary at 120 meets row 2 first";
}

TEST_F(TableViewTest, ScrollingOneRowRecyclesTheTopCellIntoTheFirstNewRow)
{
    makeTable(10);
    TableViewCell* first = table->cellAtIndex(0);
    first->retain();
    table->setContentOffset(Vec2(0, -240));
    // The view now covers 40 to 160 points down from the content's top. Row 4 begins exactly at
    // 160 and is attached as well, so four cells are needed: row 0's goes to row 3 and a new one
    // is made for row 4.
    EXPECT_EQ(data.take(), (std::vector<std::string>{"recycle 0", "cell 3", "cell 4"}));
    EXPECT_EQ(shown(), (std::vector<std::pair<int64_t, int>>{{1, 101}, {2, 102}, {3, 103}, {4, 104}}));
    EXPECT_EQ(table->cellAtIndex(3), first) << "row 3 reuses row 0's former cell";
    EXPECT_EQ(data.made, 4);
    first->release();

    table->setContentOffset(Vec2(0, -40));
    table->setContentOffset(Vec2(0, -280));
    expectConsistent("scrolled down and back");
    EXPECT_EQ(data.made, 4) << "scrolling reuses cells and makes no more";
}

TEST_F(TableViewTest, AnEmptyTableHasNoCellsNoContentAndReportsNoScroll)
{
    makeTable(10);
    data.rows.clear();
    data.scrolls = 0;
    // The content shrinks to nothing without a scroll report, and the attached cells become free
    // ones that belong to no row.
    table->reloadData();
    EXPECT_EQ(table->getContainer()->getChildrenCount(), 0);
    EXPECT_EQ(table->getContentSize(), Size(0, 0));
    EXPECT_EQ(data.scrolls, 0);
    EXPECT_EQ(table->indexFromOffset(Vec2(0, 0)), -1);
    EXPECT_EQ(table->dequeueCell()->getIdx(), -1) << "the three cells wait as free cells";
}

TEST_F(TableViewTest, AnotherFillOrderReloadsTheRowsFromTheBottom)
{
    makeTable(10);
    table->setVerticalFillOrder(TableView::VerticalFillOrder::TOP_DOWN);
    EXPECT_TRUE(data.take().empty()) << "the same order changes nothing";
    // The change reloads by itself. Row 7 now lies at 7 * 40 = 280, and rows 7 to 9 fill the top
    // 120 points of the content.
    table->setVerticalFillOrder(TableView::VerticalFillOrder::BOTTOM_UP);
    ASSERT_NE(table->cellAtIndex(7), nullptr);
    EXPECT_EQ(table->cellAtIndex(7)->getPosition(), Vec2(0, 280)) << "the view shows the top of the content";
    EXPECT_EQ(table->cellAtIndex(9)->getPosition(), Vec2(0, 360));
}

TEST_F(TableViewTest, ATapHighlightsTheCellAndReportsItOnRelease)
{
    makeTable(10);
    // Row 1 spans 140..180 in GL points.
    began(150, 160);
    moved(151, 161);
    ended(151, 161);
    EXPECT_EQ(data.take(), (std::vector<std::string>{"highlight 1", "unhighlight 1", "touched 1"}));
}

TEST_F(TableViewTest, ADragOrACancelUnhighlightsWithoutATap)
{
    makeTable(10);
    began(150, 200);
    // Ten points pass the drag threshold, so the highlight goes at once and the release reports
    // nothing.
    moved(150, 210);
    EXPECT_EQ(data.take(), (std::vector<std::string>{"highlight 0", "unhighlight 0"}));
    ended(150, 210);
    EXPECT_TRUE(data.take().empty());

    began(150, 200);
    cancelled(150, 200);
    EXPECT_EQ(data.take(), (std::vector<std::string>{"highlight 0", "unhighlight 0"}));

    began(150, 200);
    // The second finger lands on row 1 but highlights nothing; it ends the first finger's
    // highlight, and neither release counts as a tap.
    began(200, 150, 1);
    EXPECT_EQ(data.take(), (std::vector<std::string>{"highlight 0", "unhighlight 0"})) << "a second touch";
    ended(150, 200);
    ended(200, 150, 1);
    EXPECT_TRUE(data.take().empty());
}

TEST_F(TableViewTest, ATouchLetGoJustOutsideTheTableEndsTheHighlightWithoutATap)
{
    makeTable(10);
    // Row 2 spans 100..140 in GL points; the release is 3 points below the
    // table, under the drag threshold.
    began(150, 101);
    ended(150, 98);
    EXPECT_EQ(data.take(), (std::vector<std::string>{"highlight 2", "unhighlight 2"}));
}

TEST_F(TableViewTest, ATouchBelowTheLastRowOfAShortTableHighlightsNothing)
{
    makeTable(2);
    // Two rows are 80 high, so the offset is 120 - 80 = 40 and the rows cover 140 to 220 in GL
    // points. The touch at 110 is inside the view but below them.
    EXPECT_EQ(table->getContentOffset(), Vec2(0, 40)) << "the content's top at the view's top";
    began(150, 110);
    ended(150, 110);
    EXPECT_TRUE(data.take().empty());
}

TEST_F(TableViewTest, RemovingAnAttachedRowMovesTheFollowingCellsUp)
{
    makeTable(10);
    // Rows 2 to 5 meet the view.
    table->setContentOffset(Vec2(0, -180));
    ASSERT_EQ(shown().size(), 4u);
    ASSERT_EQ(shown().front().first, 2);
    TableViewCell* four = table->cellAtIndex(4);
    TableViewCell* five = table->cellAtIndex(5);
    const float rowTwoOnScreen = table->cellAtIndex(2)->getPositionY() + table->getContentOffset().y;
    data.take();
    // Called while the data still holds row 3. The cells of rows 4 and 5 take the indices 3 and 4
    // at once; their positions are checked after the next frame, and by then the data must have
    // lost the row too.
    table->removeCellAtIndex(3);
    EXPECT_EQ(data.take(), (std::vector<std::string>{"recycle 3"}));
    EXPECT_EQ(table->cellAtIndex(3), four);
    EXPECT_EQ(table->cellAtIndex(4), five);
    data.rows.erase(data.rows.begin() + 3);
    frames(1);
    EXPECT_EQ(table->cellAtIndex(3)->getPosition(), table->offsetFromIndex(3));
    EXPECT_EQ(table->cellAtIndex(4)->getPosition(), table->offsetFromIndex(4));
    expectConsistent("after removing row 3");
    // Row 2 stays at 100 in the view: it was at 400 - 120 = 280 with offset -180, and is now at
    // 360 - 120 = 240, so the offset has to become -140.
    EXPECT_EQ(table->cellAtIndex(2)->getPositionY() + table->getContentOffset().y, rowTwoOnScreen)
        << "the rows above stay where they were";
    EXPECT_EQ(table->cellAtIndex(3), four);
}

TEST_F(TableViewTest, InsertingOrRemovingAboveInsideOrBelowTheViewKeepsRowsAndDataTogether)
{
    struct Case {
        bool insert;
        int64_t row;
    };
    // With rows 3 to 6 in view, rows 0 and 1 lie above it, row 4 inside and row 9 below.
    const Case cases[] = {{true, 1}, {true, 4}, {true, 9}, {false, 1}, {false, 4}, {false, 9}, {false, 0}};
    for (const Case& c : cases) {
        const std::string label = std::string(c.insert ? "insert " : "remove ") + std::to_string(c.row);
        data.rows.clear();
        makeTable(10);
        // Rows 3 to 6 meet the view.
        table->setContentOffset(Vec2(0, -140));
        expectConsistent(label + " before");
        // An insertion has to be right as soon as the call returns, a removal after one more
        // frame.
        if (c.insert) {
            data.rows.insert(data.rows.begin() + c.row, 500);
            table->insertCellAtIndex(c.row);
        } else {
            table->removeCellAtIndex(c.row);
            data.rows.erase(data.rows.begin() + c.row);
            frames(1);
        }
        expectConsistent(label);
        // The smallest offset shows the content's top, so rows that were out of view during the
        // edit are checked too.
        table->setContentOffset(Vec2(0, table->minContainerOffset().y));
        expectConsistent(label + ", then scrolled to the top");
        table->removeFromParent();
    }
}

TEST_F(TableViewTest, OutOfRangeRowsAreIgnored)
{
    makeTable(3);
    for (int64_t row : {int64_t{-1}, int64_t{3}, int64_t{40}}) {
        table->updateCellAtIndex(row);
        // With three rows, index 3 is one past the end: the data has no such row yet, so there is
        // nothing to insert.
        table->insertCellAtIndex(row);
        table->removeCellAtIndex(row);
    }
    EXPECT_TRUE(data.take().empty());
    expectConsistent("untouched");
}

TEST_F(TableViewTest, UpdatingARowReplacesItsCellInPlace)
{
    makeTable(10);
    data.rows[1] = 777;
    table->updateCellAtIndex(1);
    // The old cell is given back before the new one is asked for, so the data source can dequeue
    // it and makes no fourth.
    EXPECT_EQ(data.take(), (std::vector<std::string>{"recycle 1", "cell 1"}));
    expectConsistent("row 1 updated");
    EXPECT_EQ(data.made, 3) << "the old cell came back from the free queue";
}

} // namespace

namespace {

// A data source that keeps one cell per row of its own and hands it back
// without dequeuing.
class KeptRows : public extension::TableViewDataSource {
public:
    KeptRows()
    {
        for (auto& cell : cells) {
            cell = TableViewCell::create();
            // Keeps the cell alive while the table has it detached; the destructor gives the
            // reference back.
            cell->retain();
        }
    }
    ~KeptRows() override
    {
        for (auto* cell : cells) {
            cell->release();
        }
    }
    Size tableCellSizeForIndex(TableView*, int64_t) override { return Size(200, 40); }
    TableViewCell* tableCellAtIndex(TableView*, int64_t idx) override { return cells[static_cast<size_t>(idx)]; }
    int64_t numberOfCellsInTableView(TableView*) override { return 10; }

    TableViewCell* cells[10];
};

TEST_F(TableViewTest, ACellHandedBackWithoutDequeuingLeavesTheFreeQueue)
{
    KeptRows kept;
    table = TableView::create(&kept, Size(200, 120));
    table->setVerticalFillOrder(TableView::VerticalFillOrder::TOP_DOWN);
    stage.scene->addChild(table);
    // At -200 the view covers 80 to 200 points down, which leaves row 0 out; at -280 it returns,
    // and the source hands back the same cell without dequeuing it. Were that cell still in the
    // free queue, it would be attached and on offer at the same time.
    table->setContentOffset(Vec2(0, -200));
    table->setContentOffset(Vec2(0, -280));
    EXPECT_EQ(table->cellAtIndex(0), kept.cells[0]);
    // Empties the queue: what is left must be detached, belong to no row and be none of the three
    // cells in view.
    while (TableViewCell* free = table->dequeueCell()) {
        EXPECT_EQ(free->getParent(), nullptr);
        EXPECT_EQ(free->getIdx(), -1);
        EXPECT_NE(free, kept.cells[0]);
        EXPECT_NE(free, kept.cells[1]);
        EXPECT_NE(free, kept.cells[2]);
    }
}

// The wheel over the table scrolls it a step a notch within its content,
// the rows it shows following; a wheel elsewhere leaves it.
TEST_F(TableViewTest, TheWheelScrollsTheTableWithinItsContent)
{
    makeTable(10);
    const float step = extension::ScrollView::kDefaultWheelStep;
    // The turns build on one another. Offsets run from -280 at the top to 0 at the bottom, and the
    // wheel stops at both although the table may bounce. The last turn is left of the table, which
    // begins at x = 100, and would scroll up from 0 if it were heeded.
    const struct {
        const char* name;
        Vec2 at;
        float notches;
        float offset;
    } turns[] = {
        {"a notch down", {150, 150}, 1, -280 + step},
        {"a notch back up", {150, 150}, -1, -280},
        {"at the top", {150, 150}, -1, -280},
        {"to the bottom", {290, 210}, 20, 0},
        {"outside", {50, 150}, -3, 0},
    };
    for (const auto& turn : turns) {
        stage.wheel(turn.at.x, turn.at.y, turn.notches);
        EXPECT_EQ(table->getContentOffset(), Vec2(0, turn.offset)) << turn.name;
        expectConsistent(turn.name);
    }
    EXPECT_EQ(data.rows.size(), 10u);
}

} // namespace
