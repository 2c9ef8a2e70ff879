#include "ui/LayoutManager.h"
#include "2d/Node.h"
#include "base/AutoreleasePool.h"
#include "ui/LayoutParameter.h"
#include "ui/LayoutProtocol.h"

#include <gtest/gtest.h>

#include <string>

namespace kite::test {

namespace {

using ui::LayoutParameter;
using ui::LinearLayoutParameter;
using ui::Margin;
using ui::RelativeLayoutParameter;
using Gravity = LinearLayoutParameter::LinearGravity;
using Align = RelativeLayoutParameter::RelativeAlign;

// A node that answers the managers as a widget does, with one parameter.
class Child : public Node, public ui::LayoutParameterProtocol {
public:
    // The parameter must not be null. It is retained here and released in the destructor, so the
    // child can keep it after the pool has let go of it.
    static Child* create(Size size, Vec2 anchor, LayoutParameter* parameter)
    {
        auto* child = Node::createNode<Child>();
        child->setContentSize(size);
        child->setAnchorPoint(anchor);
        child->_parameter = parameter;
        parameter->retain();
        return child;
    }
    ~Child() override { _parameter->release(); }
    LayoutParameter* getLayoutParameter() const override { return _parameter; }

private:
    LayoutParameter* _parameter = nullptr;
};

class Container : public ui::LayoutProtocol {
public:
    explicit Container(Size size) : _size(size) {}
    // No manager is supplied, since the tests make the one they want and hand it the container
    // directly.
    ui::LayoutManager* createLayoutManager() override { return nullptr; }
    Size getLayoutContentSize() const override { return _size; }
    // The order of this list matters: linear managers stack in it, and the relative manager visits
    // in it on each pass.
    const Vector<Node*>& getLayoutElements() const override { return elements; }
    void doLayout() override {}

    Vector<Node*> elements;

private:
    Size _size;
};

LinearLayoutParameter* linear(Gravity gravity, Margin margin = {})
{
    LinearLayoutParameter* parameter = LinearLayoutParameter::create();
    parameter->setGravity(gravity);
    parameter->setMargin(margin);
    return parameter;
}

RelativeLayoutParameter* relative(Align align, const std::string& name, const std::string& to, Margin margin = {})
{
    RelativeLayoutParameter* parameter = RelativeLayoutParameter::create();
    parameter->setAlign(align);
    parameter->setRelativeName(name);
    parameter->setRelativeToWidgetName(to);
    parameter->setMargin(margin);
    return parameter;
}

class LayoutManagerTest : public ::testing::Test {
protected:
    Child* add(Container& container, Size size, Vec2 anchor, LayoutParameter* parameter)
    {
        Child* child = Child::create(size, anchor, parameter);
        container.elements.pushBack(child);
        return child;
    }

    AutoreleasePool pool;
};

TEST_F(LayoutManagerTest, VerticalStacksDownwardsAndCountsBottomMargins)
{
    Container container(Size(200, 100));
    Child* first = add(container, Size(40, 20), Vec2(0, 0), linear(Gravity::NONE));
    Child* second = add(container, Size(40, 20), Vec2(0, 0), linear(Gravity::NONE));
    ui::LinearVerticalLayoutManager::create()->doLayout(&container);
    // Each child's bottom left corner is placed: 100 - 20 = 80, then 80 - 20 = 60.
    EXPECT_EQ(first->getPosition(), Vec2(0, 80));
    EXPECT_EQ(second->getPosition(), Vec2(0, 60));

    // The fourth value is the bottom margin. It leaves the first child where it was and pushes the
    // next one down: 80 - 5 - 20 = 55.
    first->getLayoutParameter()->setMargin(Margin(0, 0, 0, 5));
    ui::LinearVerticalLayoutManager::create()->doLayout(&container);
    EXPECT_EQ(second->getPosition(), Vec2(0, 55));
}

// A child's right margin keeps the next one away, after its own left
// margin: a row of widths and gaps that add up to the row ends at its edge.
TEST_F(LayoutManagerTest, HorizontalCountsLeftAndRightMargins)
{
    Container container(Size(110, 50));
    Child* children[3];
    // The order is left, top, right, bottom. The first child ends at 30 and keeps 10 free; the
    // second adds its own 5 and starts at 45, ends at 75 and keeps 5 free; the third starts at 80
    // and ends at 110. Neighbouring margins add up and do not overlap.
    const Margin margins[] = {Margin(0, 0, 10, 0), Margin(5, 0, 5, 0), Margin()};
    for (size_t i = 0; i < 3; ++i) {
        children[i] = add(container, Size(30, 10), Vec2(0, 0), linear(Gravity::BOTTOM, margins[i]));
    }
    ui::LinearHorizontalLayoutManager::create()->doLayout(&container);
    EXPECT_EQ(children[0]->getPosition(), Vec2(0, 0));
    EXPECT_EQ(children[1]->getPosition(), Vec2(45, 0));
    EXPECT_EQ(children[2]->getPosition(), Vec2(80, 0));
    EXPECT_EQ(children[2]->getBoundingBox().getMaxX(), 110.0f);
}

// The gravity of each direction, and the other direction's gravity placing
// like NONE.
TEST_F(LayoutManagerTest, GravityTable)
{
    // The anchor is in the middle, so a child against an edge lies 10 from it: y is 40 at the top,
    // 10 at the bottom and 25 in the middle, and x is 190 at the right. The margin (3, 4, 0, 0)
    // gives x = 10 + 3 and y = 50 - 10 - 4. Gravity along the stacking direction has no effect,
    // because there the order of the children decides.
    struct Case {
        bool vertical;
        Gravity gravity;
        Margin margin;
        Vec2 expected;
    };
    // Container 200 x 50, child 20 x 20 with anchor (0.5, 0.5).
    const Case cases[] = {
        {false, Gravity::CENTER_VERTICAL, {}, Vec2(10, 25)},
        {false, Gravity::BOTTOM, {}, Vec2(10, 10)},
        {false, Gravity::NONE, {}, Vec2(10, 40)},
        {false, Gravity::TOP, Margin(3, 4, 0, 0), Vec2(13, 36)},
        {false, Gravity::CENTER_HORIZONTAL, {}, Vec2(10, 40)},
        {true, Gravity::CENTER_VERTICAL, {}, Vec2(10, 40)},
        {true, Gravity::RIGHT, {}, Vec2(190, 40)},
        {true, Gravity::CENTER_HORIZONTAL, {}, Vec2(100, 40)},
        {true, Gravity::LEFT, Margin(3, 4, 0, 0), Vec2(13, 36)},
        {true, Gravity::BOTTOM, {}, Vec2(10, 40)},
    };
    for (const Case& c : cases) {
        Container container(Size(200, 50));
        Child* child = add(container, Size(20, 20), Vec2(0.5f, 0.5f), linear(c.gravity, c.margin));
        if (c.vertical) {
            ui::LinearVerticalLayoutManager::create()->doLayout(&container);
        } else {
            ui::LinearHorizontalLayoutManager::create()->doLayout(&container);
        }
        EXPECT_EQ(child->getPosition(), c.expected)
            << (c.vertical ? "vertical" : "horizontal") << " gravity " << static_cast<int>(c.gravity);
    }
}

TEST_F(LayoutManagerTest, LinearManagersSkipChildrenOfOtherKindsAndPlainNodes)
{
    Container container(Size(100, 100));
    // A plain node does not answer the parameter protocol at all, while the next child answers
    // with a relative parameter. Both must be passed over, each for its own reason.
    Node* plain = Node::create();
    plain->setPosition(Vec2(7, 7));
    container.elements.pushBack(plain);
    Child* other = add(container, Size(10, 10), Vec2(0, 0), relative(Align::NONE, "", ""));
    other->setPosition(Vec2(5, 5));
    Child* placed = add(container, Size(10, 10), Vec2(0, 0), linear(Gravity::NONE));
    ui::LinearVerticalLayoutManager::create()->doLayout(&container);
    EXPECT_EQ(plain->getPosition(), Vec2(7, 7));
    EXPECT_EQ(other->getPosition(), Vec2(5, 5));
    // The skipped children take up no room either: the linear one lands at 100 - 10 = 90, as if it
    // came first.
    EXPECT_EQ(placed->getPosition(), Vec2(0, 90));
}

// Container 200 x 100; anchor widget "a" 40 x 20, anchor (0, 0), at the
// centre: x 80..120, y 40..60. The placed widget is 10 x 10 with anchor
// (0.5, 0.5) and margin (1, 2, 3, 4).
TEST_F(LayoutManagerTest, RelativeAlignTable)
{
    struct Case {
        Align align;
        Vec2 expected;
    };
    const Margin m(1, 2, 3, 4);
    // Each expected value is the place without margins plus or minus the margin that applies. For
    // ABOVE_LEFT the left edges meet, 80 + 5, and the widget rests on the top of "a", 60 + 5; the
    // left margin adds 1 and the bottom margin 4. For LEFT_OF_TOP it is 80 - 5 less the right
    // margin 3, and 60 - 5 less the top margin 2. On an axis that is centred no margin counts. The
    // value past the last alignment gives the origin, without margins or anchor.
    const Case cases[] = {
        {Align::NONE, Vec2(5 + 1, 95 - 2)},
        {Align::PARENT_TOP_LEFT, Vec2(5 + 1, 95 - 2)},
        {Align::PARENT_TOP_CENTER, Vec2(100, 95 - 2)},
        {Align::PARENT_TOP_RIGHT, Vec2(195 - 3, 95 - 2)},
        {Align::PARENT_LEFT_CENTER, Vec2(5 + 1, 50)},
        {Align::PARENT_CENTER, Vec2(100, 50)},
        {Align::PARENT_RIGHT_CENTER, Vec2(195 - 3, 50)},
        {Align::PARENT_BOTTOM_LEFT, Vec2(5 + 1, 5 + 4)},
        {Align::PARENT_BOTTOM_CENTER, Vec2(100, 5 + 4)},
        {Align::PARENT_BOTTOM_RIGHT, Vec2(195 - 3, 5 + 4)},
        {Align::ABOVE_LEFT, Vec2(85 + 1, 65 + 4)},
        {Align::ABOVE_CENTER, Vec2(100, 65 + 4)},
        {Align::ABOVE_RIGHT, Vec2(115 - 3, 65 + 4)},
        {Align::LEFT_OF_TOP, Vec2(75 - 3, 55 - 2)},
        {Align::LEFT_OF_CENTER, Vec2(75 - 3, 50)},
        {Align::LEFT_OF_BOTTOM, Vec2(75 - 3, 45 + 4)},
        {Align::RIGHT_OF_TOP, Vec2(125 + 1, 55 - 2)},
        {Align::RIGHT_OF_CENTER, Vec2(125 + 1, 50)},
        {Align::RIGHT_OF_BOTTOM, Vec2(125 + 1, 45 + 4)},
        {Align::BELOW_LEFT, Vec2(85 + 1, 35 - 2)},
        {Align::BELOW_CENTER, Vec2(100, 35 - 2)},
        {Align::BELOW_RIGHT, Vec2(115 - 3, 35 - 2)},
        {static_cast<Align>(22), Vec2(0, 0)},
    };
    for (const Case& c : cases) {
        Container container(Size(200, 100));
        // Listed before its anchor, so it waits for the second pass.
        Child* placed = add(container, Size(10, 10), Vec2(0.5f, 0.5f), relative(c.align, "b", "a", m));
        // Centred in the container, its corner lies at ((200 - 40) / 2, (100 - 20) / 2) = (80,
        // 40).
        add(container, Size(40, 20), Vec2(0, 0), relative(Align::PARENT_CENTER, "a", ""));
        ui::RelativeLayoutManager::create()->doLayout(&container);
        EXPECT_EQ(placed->getPosition(), c.expected) << "align " << static_cast<int>(c.align);
    }
}

TEST_F(LayoutManagerTest, RelativeUnknownNamesGoToTheOriginAndCyclesStayPut)
{
    Container container(Size(200, 100));
    Child* lost =
        add(container, Size(10, 10), Vec2(0, 0), relative(Align::BELOW_LEFT, "x", "nobody", Margin(3, 2, 0, 0)));
    Child* one = add(container, Size(10, 10), Vec2(0, 0), relative(Align::ABOVE_LEFT, "one", "two"));
    Child* two = add(container, Size(10, 10), Vec2(0, 0), relative(Align::ABOVE_LEFT, "two", "one"));
    // The starting positions all differ from what a layout would give, so a child that was moved
    // can be told from one that was left alone.
    lost->setPosition(Vec2(50, 50));
    one->setPosition(Vec2(11, 12));
    two->setPosition(Vec2(13, 14));
    ui::RelativeLayoutManager::create()->doLayout(&container);
    // A name that is not found counts as a place at the origin, and the margins still apply: 0 + 3
    // and 0 - 2. The cycle is different: each of the two waits for the other to be placed, so
    // neither is, and the layout has to end all the same.
    EXPECT_EQ(lost->getPosition(), Vec2(3, -2));
    EXPECT_EQ(one->getPosition(), Vec2(11, 12));
    EXPECT_EQ(two->getPosition(), Vec2(13, 14));
}

TEST_F(LayoutManagerTest, RelativeChainResolvesOverPasses)
{
    Container container(Size(100, 100));
    // Listed in the worst order, each child before the one it depends on. The first pass can place
    // only "a", at (0, 90); the next places "b" at its right edge, 10, and one more places "c" at
    // 20.
    Child* third = add(container, Size(10, 10), Vec2(0, 0), relative(Align::RIGHT_OF_TOP, "c", "b"));
    Child* second = add(container, Size(10, 10), Vec2(0, 0), relative(Align::RIGHT_OF_TOP, "b", "a"));
    add(container, Size(10, 10), Vec2(0, 0), relative(Align::PARENT_TOP_LEFT, "a", ""));
    ui::RelativeLayoutManager::create()->doLayout(&container);
    EXPECT_EQ(second->getPosition(), Vec2(10, 90));
    EXPECT_EQ(third->getPosition(), Vec2(20, 90));
}

TEST_F(LayoutManagerTest, ClonesCopyContentsButNotThePlacedFlag)
{
    RelativeLayoutParameter* source = relative(Align::BELOW_CENTER, "me", "you", Margin(1, 2, 3, 4));
    // The flag records the progress of a layout and is no part of the description. A clone that
    // took it over would look placed before any manager had given it a position.
    source->setPlaced(true);
    auto* copy = dynamic_cast<RelativeLayoutParameter*>(source->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getAlign(), Align::BELOW_CENTER);
    EXPECT_EQ(copy->getRelativeName(), "me");
    EXPECT_EQ(copy->getRelativeToWidgetName(), "you");
    EXPECT_TRUE(copy->getMargin().equals(Margin(1, 2, 3, 4)));
    EXPECT_FALSE(copy->isPlaced());
    EXPECT_EQ(copy->getLayoutType(), LayoutParameter::Type::RELATIVE);

    auto* linearCopy =
        dynamic_cast<LinearLayoutParameter*>(linear(Gravity::CENTER_VERTICAL, Margin(5, 0, 0, 0))->clone());
    ASSERT_NE(linearCopy, nullptr);
    EXPECT_EQ(linearCopy->getGravity(), Gravity::CENTER_VERTICAL);
    EXPECT_EQ(linearCopy->getMargin().left, 5);

    // Copying from a parameter of another class keeps only the margin.
    linearCopy->copyProperties(source);
    // The gravity is the copy's own, since a relative parameter has none to give; the 4 is the
    // bottom value of the source's margin (1, 2, 3, 4).
    EXPECT_EQ(linearCopy->getGravity(), Gravity::CENTER_VERTICAL);
    EXPECT_EQ(linearCopy->getMargin().bottom, 4);
    // Copying from itself changes nothing.
    linearCopy->copyProperties(linearCopy);
    EXPECT_EQ(linearCopy->getMargin().bottom, 4);
}

} // namespace

} // namespace kite::test
