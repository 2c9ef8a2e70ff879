/*
 * Drives PickerViewMenu through the menu controller, with one struct acting as both data source
 * and delegate: it hands out numbered rows and keeps what each close reports. open() adds a picker
 * above a toolbar menu, sets its rows and waits until it rests, and close() hides it and waits
 * again. In between, the tests turn wheels by call, tap or drag and read the rows back. Movement
 * takes stage time, so advance() has to run before a result is read, while frame() is enough for a
 * layout.
 */
#include "../../../support/MenusOnScene.h"
#include "../menus/MenuStage.h"

#include "2d/DrawNode.h"
#include "ui/Layout.h"
#include "ui/ListView.h"
#include "ui/Text.h"
#include "ui/dialogs/PickerViewDataSource.h"
#include "ui/dialogs/PickerViewDelegate.h"
#include "ui/dialogs/PickerViewMenu.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

using kite::Rect;
using kite::Size;
using kite::Vec2;
using kite::ui::ListView;
using menus_test::MenuStage;

// Columns of the given row counts; rows titled "<column>.<row>", the odd
// ones red.
struct CountedColumns : PickerViewDataSource, PickerViewDelegate {
    int numberOfComponents() override { return static_cast<int>(counts.size()); }
    // The column is not checked and must lie within counts.
    int numberOfRowsInComponent(int column) override { return counts[static_cast<size_t>(column)]; }
    std::string titleForRow(int column, int row) override { return std::to_string(column) + "." + std::to_string(row); }
    // Even rows ask the base class for its default colour, so only the odd ones carry a colour of
    // their own.
    int colorForRow(int, int row) override { return row % 2 ? 0xff0000 : PickerViewDataSource::colorForRow(0, 0); }
    // Every close adds one entry, so the length also shows how often the delegate was told. An
    // empty entry means that nothing was chosen.
    void pickerViewMenuDidClose(PickerViewMenu* picker) override { closed.push_back(picker->getSelectedRows()); }

    std::vector<int> counts;
    std::vector<std::vector<int>> closed;
};

class PickerViewMenuTest : public MenuStage {
protected:
    void SetUp() override
    {
        kite::test::showMenusOn(stage.scene);
        // The toolbar menu the pickers open over.
        controller->showMenu(0, Rect(400, 0, 100, 75));
        advance(0.5f);
    }
    // The picker tells its delegate when it leaves, so it goes while the
    // delegate lives.
    void TearDown() override { controller->removeAllMenus(); }

    // Pushed as the menus push their pickers, with the rows set after.
    PickerViewMenu* open(const std::vector<int>& counts, const std::vector<int>& selected)
    {
        // Filled before the picker gets its source, so it cannot read the counts of an earlier
        // picker in the same test.
        rows.counts = counts;
        PickerViewMenu* picker = PickerViewMenu::create();
        picker->setDataSource(&rows);
        picker->setDelegate(&rows);
        controller->addMenu(picker, Rect::ZERO);
        picker->setSelectedRows(selected);
        // The frame lays the picker out; the 0.6 seconds then cover the opening and the
        // half-second scroll, so a test starts with wheels at rest.
        frame();
        advance(0.6f);
        return picker;
    }
    void close()
    {
        controller->hideTopMenu(true);
        // Covers the closing, so a test can read the delegate's entry right after this helper.
        advance(0.6f);
    }

    CountedColumns rows;
};

TEST_F(PickerViewMenuTest, WheelsBandAndListsFollowTheGeometry)
{
    PickerViewMenu* picker = open({8, 3}, {0, 0});
    ASSERT_EQ(picker->getNumberOfComponents(), 2);
    const float F = 16.0f;
    // Five rows of 1.5 * 16 = 24 plus 3 each make 135. The picker adds 5 above and below, which
    // gives 145.
    const float H = 5 * (1.5f * F + 3);
    EXPECT_EQ(picker->getContentSize(), Size(288, H + 10));
    // left edge, wheel, middle edge, wheel, right edge; 12, 6 and 12 wide.
    const auto& frames = picker->getColumnsLayout()->getChildren();
    ASSERT_EQ(frames.size(), 5);
    // What the margins and the three edges leave is shared by the two wheels: 248 / 2 = 124.
    const float wheel = (288 - 10 - 12 - 12 - 6) / 2.0f;
    for (ssize_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames.at(i)->getContentSize().height, H) << i;
        // Odd places hold the wheels. Of the even ones, the edge between the wheels is half as
        // wide as the outer two.
        EXPECT_EQ(frames.at(i)->getContentSize().width, i % 2 ? wheel : (i == 2 ? 6.0f : 12.0f)) << i;
    }
    ASSERT_EQ(picker->getColumnLists().size(), 2);
    for (int c = 0; c < 2; ++c) {
        ListView* list = picker->getColumnLists().at(c);
        // The lists belong to the picker, not to the columns layout, so their positions are in the
        // picker's space: x is 17 for the first and 17 + 124 + 6 = 147 for the second. Their order
        // of 30 draws them over the band at 20.
        EXPECT_EQ(list->getParent(), picker);
        EXPECT_EQ(list->getLocalZOrder(), 30);
        EXPECT_EQ(list->getTag(), c);
        EXPECT_EQ(list->getPosition(), Vec2(5 + 12 + c * (wheel + 6), 5));
        EXPECT_EQ(list->getContentSize(), Size(wheel, H));
        EXPECT_EQ(list->getItemsMargin(), F / 4);
    }
    EXPECT_EQ(picker->getSelectionBand()->getLocalZOrder(), 20);
    auto* second = dynamic_cast<kite::ui::Text*>(picker->getColumnLists().at(0)->getItems().at(1)->getChildByTag(1));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->getString(), "0.1");
    EXPECT_EQ(second->getTextColor(), kite::Color4B(255, 0, 0, 255));
}

// Closed untouched, a picker chooses nothing (its menu keeps the value it
// opened on); a touch on a wheel, or a wheel turned, makes the rows in the
// band the choice, even those it opened on.
TEST_F(PickerViewMenuTest, OpensOnTheGivenRowsClampedAndReportsOnlyAChoiceOnClose)
{
    PickerViewMenu* picker = open({10, 4, 0}, {6, 9, 2});
    // Row 6 exists among ten, row 9 of four is cut to the last row, 3, and a column without rows
    // reports 0.
    EXPECT_EQ(picker->getCurrentRows(), (std::vector<int>{6, 3, 0}));
    close();
    ASSERT_EQ(rows.closed.size(), 1u);
    EXPECT_TRUE(rows.closed[0].empty()) << "no choice";

    picker = open({10, 4, 0}, {6, 9, 2});
    turnAndChoose(picker, {6, 3, 0});
    close();
    ASSERT_EQ(rows.closed.size(), 2u);
    EXPECT_EQ(rows.closed[1], (std::vector<int>{6, 3, 0})) << "a tap on the band chooses the rows there";

    picker = open({10, 4, 0}, {6, 9, 2});
    // Only the middle wheel is turned, yet the report holds the rows of all three columns.
    picker->selectRow(1, 1, false);
    close();
    ASSERT_EQ(rows.closed.size(), 3u);
    EXPECT_EQ(rows.closed[2], (std::vector<int>{6, 1, 0})) << "a wheel turned without a touch chooses too";
}

TEST_F(PickerViewMenuTest, NoColumnsStillShowOneEmptyWheel)
{
    PickerViewMenu* picker = open({}, {});
    // Left edge, one wheel and right edge. The wheel is only a frame here: no list belongs to it.
    EXPECT_EQ(picker->getColumnsLayout()->getChildrenCount(), 3);
    EXPECT_TRUE(picker->getColumnLists().empty());
    close();
    ASSERT_EQ(rows.closed.size(), 1u);
    EXPECT_TRUE(rows.closed[0].empty());
}

TEST_F(PickerViewMenuTest, NewRowsOnABuiltPickerScrollThereInHalfASecond)
{
    PickerViewMenu* picker = open({12}, {1});
    // The rows of a picker still waiting for its layout would be taken up by that layout; only one
    // already laid out scrolls to them.
    ASSERT_FALSE(picker->isLayoutDirty());
    picker->setSelectedRows({7});
    advance(0.1f);
    EXPECT_NE(picker->getCurrentRows(), (std::vector<int>{7})) << "on its way";
    advance(0.5f);
    EXPECT_EQ(picker->getCurrentRows(), (std::vector<int>{7}));
    // Row 40 of twelve is dropped here, whereas a row too large at opening is cut to the last one.
    picker->setSelectedRows({40});
    advance(0.6f);
    EXPECT_EQ(picker->getCurrentRows(), (std::vector<int>{7})) << "beyond the rows: ignored";
}

TEST_F(PickerViewMenuTest, ReloadPutsEveryColumnBackToItsFirstRow)
{
    PickerViewMenu* picker = open({9, 9}, {4, 5});
    ASSERT_EQ(picker->getCurrentRows(), (std::vector<int>{4, 5}));
    rows.counts = {9, 9, 2};
    picker->reloadAllComponents();
    // No time is advanced, so the wheels have to jump to row 0 and not scroll there.
    frame();
    EXPECT_EQ(picker->getNumberOfComponents(), 3);
    EXPECT_EQ(picker->getCurrentRows(), (std::vector<int>{0, 0, 0}));
}

TEST_F(PickerViewMenuTest, TapOnAnotherRowCentresIt)
{
    PickerViewMenu* picker = open({9}, {4});
    ListView* list = picker->getColumnLists().at(0);
    // Row 5 lies next to the centred row 4, so it is within the five visible rows and can be
    // touched.
    tapCentreOf(list->getItems().at(5));
    advance(0.6f);
    EXPECT_EQ(picker->getCurrentRows(), (std::vector<int>{5}));
    // Now the row is already in the band, and a second tap must leave it there.
    tapCentreOf(list->getItems().at(5));
    advance(0.6f);
    EXPECT_EQ(picker->getCurrentRows(), (std::vector<int>{5}));
    EXPECT_EQ(controller->getMenus().size(), 2u) << "a touch on the picker does not close it";
}

// Two rows in a wheel five rows tall: after a slow drag that pulls them up
// and lets go, the wheel does not rest with its last row off the band.
TEST_F(PickerViewMenuTest, ShortColumnComesBackToItsLastRowAfterABounce)
{
    PickerViewMenu* picker = open({2}, {1});
    ListView* list = picker->getColumnLists().at(0);
    const kite::Size size = list->getContentSize();
    const Vec2 start = list->convertToWorldSpace(Vec2(size.width / 2, size.height / 2));
    send(kite::EventTouch::EventCode::BEGAN, start.x, start.y);
    for (int i = 1; i <= 20; ++i) {
        // Twenty moves of 4 in 0.4 seconds pull the rows up by 80, well past the end of a column
        // of two.
        advance(0.02f);
        send(kite::EventTouch::EventCode::MOVED, start.x, start.y + 4.0f * i);
    }
    // The finger rests before it lifts, so the release adds no throw of its own.
    advance(0.3f);
    send(kite::EventTouch::EventCode::ENDED, start.x, start.y + 80.0f);
    advance(3.0f);
    EXPECT_EQ(picker->getCurrentRows(), (std::vector<int>{1}));
    kite::ui::Widget* last = list->getItems().at(1);
    // The row number alone could be right while the wheel rests askew, so the row's centre is
    // compared with the wheel's, where the drag began.
    const Vec2 centre =
        last->convertToWorldSpace(Vec2(last->getContentSize().width / 2, last->getContentSize().height / 2));
    EXPECT_NEAR(centre.y, start.y, 1.0f) << "the last row rests in the band";
}

TEST(PickerTapRule, StillOrShortAndNear)
{
    struct Case {
        bool moved;
        int64_t ms;
        float offset;
        bool tap;
    };
    // An unmoved touch is a tap however long it lasts, even after 5000 ms and at an offset of 100.
    // A moved one must end in under 200 ms and less than 4 away in either direction, so exactly
    // 200 ms or exactly 4 is a drag.
    for (const Case& c : {Case{false, 5000, 100, true}, Case{true, 199, 3.9f, true}, Case{true, 199, -3.9f, true},
                          Case{true, 200, 1, false}, Case{true, 100, 4, false}, Case{true, 100, -4, false}}) {
        EXPECT_EQ(PickerViewMenu::isTap(c.moved, c.ms, c.offset), c.tap) << c.moved << " " << c.ms << " " << c.offset;
    }
}

} // namespace
