/*
 * Sends touches through the window's GLView into a Menu and checks which items react, then checks
 * the positions the menu's alignment methods compute. LoggingItem writes its selected, unselected
 * and activate calls to the fixture's log, and joined turns that log into one string, so a single
 * comparison covers both the calls and their order. A menu has to be added to the stage's scene
 * before touches reach it, which menuOf does. A touch needs its began phase before it can move,
 * end or be cancelled.
 */
#include "../base/EventStage.h"

#include "2d/Menu.h"
#include "2d/MenuItem.h"
#include "base/EventListenerTouch.h"
#include "platform/GLView.h"

#include <gtest/gtest.h>

namespace kite::test {

namespace {

// An item that logs its selected, unselected and activate calls.
class LoggingItem : public MenuItem {
public:
    static LoggingItem* create(const std::string& name, std::vector<std::string>* log, const Size& size)
    {
        auto* item = Node::createNode<LoggingItem>();
        // The callback looks up the log and the name when it runs, so both may be set after it is
        // installed. A test that calls setCallback replaces this logging.
        item->initWithCallback([item](Ref*) { item->_log->push_back(item->getName() + " activate"); });
        item->setName(name);
        item->_log = log;
        item->setContentSize(size);
        return item;
    }
    void selected() override
    {
        MenuItem::selected();
        _log->push_back(getName() + " selected");
    }
    void unselected() override
    {
        MenuItem::unselected();
        _log->push_back(getName() + " unselected");
    }

private:
    std::vector<std::string>* _log = nullptr;
};

// A menu over the 960 x 600 view, its origin at the centre; touches go in
// as the window gives them, in view points (y down).
class MenuTest : public ::testing::Test {
protected:
    LoggingItem* item(const std::string& name, float x, float y, const Size& size = Size(100, 40))
    {
        LoggingItem* made = LoggingItem::create(name, &log, size);
        made->setPosition(x, y);
        return made;
    }
    Menu* menuOf(std::initializer_list<MenuItem*> items)
    {
        Menu* menu = Menu::createWithArray(Vector<MenuItem*>(items));
        stage.scene->addChild(menu);
        return menu;
    }
    // A GL point of the menu's space (origin at the window's centre).
    void touch(const char* phase, float x, float y)
    {
        // The id stays the same for all phases, so a later moved, ended or cancelled belongs to
        // the touch that began.
        intptr_t id = 1;
        // The menu's origin is the middle of the 960 × 600 view and y is flipped: the point (0,
        // 100) becomes (480, 200) in view coordinates.
        float viewX = 480 + x;
        float viewY = 300 - y;
        GLView* view = stage.director->getOpenGLView();
        const std::string p = phase;
        if (p == "began") {
            view->handleTouchesBegin(1, &id, &viewX, &viewY);
        } else if (p == "moved") {
            view->handleTouchesMove(1, &id, &viewX, &viewY);
        } else if (p == "ended") {
            view->handleTouchesEnd(1, &id, &viewX, &viewY);
        } else {
            // Whatever is not began, moved or ended is sent as a cancel, so a misspelt phase would
            // cancel the touch.
            view->handleTouchesCancel(1, &id, &viewX, &viewY);
        }
    }
    std::string joined() const
    {
        std::string out;
        for (const std::string& line : log) {
            out += (out.empty() ? "" : ", ") + line;
        }
        return out;
    }

    EventStage stage;
    std::vector<std::string> log;
};

TEST_F(MenuTest, ATouchMovingFromItemToItemActivatesWhereItEnds)
{
    menuOf({item("A", 0, 0), item("B", 0, 100)});
    touch("began", 0, 0);
    // This point is 50 away from both items, which are only 40 high, so neither holds the touch on
    // the way.
    touch("moved", 0, 50);
    touch("moved", 0, 100);
    touch("ended", 0, 100);
    // The item is unselected before it activates, so its callback runs with the pressed look
    // already gone.
    EXPECT_EQ(joined(), "A selected, A unselected, B selected, B unselected, B activate");
}

TEST_F(MenuTest, ATouchEndingOffEveryItemActivatesNothing)
{
    Menu* menu = menuOf({item("A", 0, 0)});
    touch("began", 0, 0);
    EXPECT_EQ(menu->getState(), Menu::State::TRACKING_TOUCH);
    touch("moved", 300, 0);
    touch("ended", 300, 0);
    EXPECT_EQ(joined(), "A selected, A unselected");
    EXPECT_EQ(menu->getState(), Menu::State::WAITING);

    // The log is emptied so that the second touch is judged by its own calls only.
    log.clear();
    touch("began", 0, 0);
    touch("cancelled", 0, 0);
    EXPECT_EQ(joined(), "A selected, A unselected") << "cancelled: no activation";
}

TEST_F(MenuTest, TouchesOutsideItemsPassBelowAndTouchesOnItemsAreSwallowed)
{
    int below = 0;
    auto* listener = EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [&below](Touch*, Event*) {
        ++below;
        return true;
    };
    // This listener belongs to the scene and the menu is the scene's child, so the menu is asked
    // first and the listener hears only what the menu refuses.
    stage.dispatcher->addEventListenerForNode(listener, stage.scene);
    menuOf({item("A", 0, 0)});
    touch("began", 300, 200);
    touch("ended", 300, 200);
    EXPECT_EQ(below, 1);
    touch("began", 0, 0);
    touch("ended", 0, 0);
    EXPECT_EQ(below, 1) << "claimed by the menu";
    // The listener's lambda refers to the local counter, so it has to be gone before the test
    // returns.
    stage.dispatcher->removeEventListener(listener);
}

TEST_F(MenuTest, HitTestingSkipsHiddenAndDisabledItemsAndPrefersTheFirstChild)
{
    LoggingItem* hidden = item("hidden", 0, 0);
    LoggingItem* disabled = item("disabled", 0, 0);
    hidden->setVisible(false);
    disabled->setEnabled(false);
    // All four items share one spot. The hidden and the disabled one come first in the list, so
    // either would win if it were not skipped, and of the two left the earlier child takes the
    // touch.
    menuOf({hidden, disabled, item("first", 0, 0), item("second", 0, 0)});
    touch("began", 0, 0);
    touch("ended", 0, 0);
    EXPECT_EQ(joined(), "first selected, first unselected, first activate");
}

TEST_F(MenuTest, ADisabledMenuOrAHiddenAncestorRefusesTouches)
{
    Menu* menu = menuOf({item("A", 0, 0)});
    menu->setEnabled(false);
    touch("began", 0, 0);
    touch("ended", 0, 0);
    menu->setEnabled(true);
    // The menu is enabled again before its parent is hidden, so each of the two reasons for
    // refusing is tested alone.
    stage.scene->setVisible(false);
    touch("began", 0, 0);
    touch("ended", 0, 0);
    stage.scene->setVisible(true);
    EXPECT_EQ(joined(), "");
}

TEST_F(MenuTest, AnItemMayRemoveItsMenuWhileItActivates)
{
    Menu* menu = nullptr;
    LoggingItem* closer = item("closer", 0, 0);
    // The menu is made from this item and does not exist yet, so the callback captures the
    // variable and reads it when the item activates.
    closer->setCallback([&menu](Ref*) { menu->removeFromParent(); });
    menu = menuOf({closer});
    // Our own reference keeps the menu alive after its removal, so its parent and count can still
    // be read.
    menu->retain();
    const unsigned before = menu->getReferenceCount();
    touch("began", 0, 0);
    touch("ended", 0, 0);
    EXPECT_EQ(menu->getParent(), nullptr);
    EXPECT_EQ(menu->getReferenceCount(), before - 1) << "the scene's reference went; nothing else";
    menu->release();
}

TEST_F(MenuTest, AlignmentNumbers)
{
    // The starting positions of 9, 9 differ from every expected result, so an item left unplaced
    // would show.
    Menu* column = menuOf({item("a", 9, 9, Size(50, 20)), item("b", 9, 9, Size(50, 20))});
    column->alignItemsVertically();
    // Two heights of 20 and a gap of 5 make 45, so the column starts at 22.5 and the first centre
    // lies 10 below, at 12.5.
    EXPECT_EQ(column->getChildren().at(0)->getPosition(), Vec2(0, 12.5f));
    EXPECT_EQ(column->getChildren().at(1)->getPosition(), Vec2(0, -12.5f));
    column->alignItemsHorizontallyWithPadding(10);
    // Two widths of 50 and the gap of 10 make 110, from -55 to 55, which puts the centres at -30
    // and 30.
    EXPECT_EQ(column->getChildren().at(0)->getPosition(), Vec2(-30, 0));
    EXPECT_EQ(column->getChildren().at(1)->getPosition(), Vec2(30, 0));

    Menu* grid = menuOf({item("a", 0, 0, Size(20, 20)), item("b", 0, 0, Size(20, 20)), item("c", 0, 0, Size(20, 10))});
    grid->setContentSize(Size(300, 200));
    // The numbers are the items per row, ended by 0, and must add up to the number of items: a row
    // of two and a row of one.
    grid->alignItemsInColumns(2, 1, 0);
    // Rows of 20 and 10 with a gap of 5: 35 high, from y = 17 down.
    EXPECT_EQ(grid->getChildren().at(0)->getPosition(), Vec2(-50, 7));
    EXPECT_EQ(grid->getChildren().at(1)->getPosition(), Vec2(50, 7));
    EXPECT_EQ(grid->getChildren().at(2)->getPosition(), Vec2(0, -13));

    // Columns of two and one items: widths 20 and 20, 10 apart, so 50 wide;
    // items 5 apart as measured.
    grid->alignItemsInRows(2, 1, 0);
    // The columns span -25 to 25, so the first is centred at -15. Its y is the column's height, 20
    // + 5 + 20 = 45, less half the menu's 200, and the next item lies 20 + 5 lower.
    EXPECT_EQ(grid->getChildren().at(0)->getPosition(), Vec2(-15, 45 - 100));
    EXPECT_EQ(grid->getChildren().at(1)->getPosition(), Vec2(-15, 45 - 100 - 25));
    EXPECT_EQ(grid->getChildren().at(2)->getPosition(), Vec2(15, 10 - 100)) << "the second column starts 20 + 10 on";
}

} // namespace

} // namespace kite::test
