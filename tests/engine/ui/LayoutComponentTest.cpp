/*
 * Checks how a layout component turns margins, edges, percents and stretching into the position
 * and size of the node that owns it. A setter stores a rule and may move the node at once;
 * refreshLayout() applies the rules again after the parent has changed and goes on to the
 * children's components. The fixture gives each test a parent of 200 x 100 with an owner of 20 x
 * 10 bound to a component. The switch of the whole layout system is shared by all components, so
 * the fixture turns it back on after each test.
 */
#include "ui/LayoutComponent.h"
#include "2d/Node.h"
#include "base/AutoreleasePool.h"
#include "ui/Widget.h"
#include "ui/WidgetUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kite::test {

namespace {

using ui::LayoutComponent;
using HEdge = LayoutComponent::HorizontalEdge;
using VEdge = LayoutComponent::VerticalEdge;

class LayoutComponentTest : public ::testing::Test {
protected:
    LayoutComponentTest()
    {
        // The pool is a member, so it is in place before this body makes the first node and lasts
        // until the test is over. The owner gets its parent before the component is bound, and its
        // middle anchor is why half its size, 10 and 5, turns up in the sums below.
        parent = Node::create();
        parent->setContentSize(Size(200, 100));
        owner = Node::create();
        owner->setContentSize(Size(20, 10));
        owner->setAnchorPoint(Vec2(0.5f, 0.5f));
        parent->addChild(owner);
        component = LayoutComponent::bindLayoutComponent(owner);
    }
    // Done here and not only in the test that turns it off, so that a test left early cannot
    // switch layout off for those that follow.
    ~LayoutComponentTest() override { ui::WidgetUtils::setLayoutSystemActive(true); }

    AutoreleasePool pool;
    Node* parent = nullptr;
    Node* owner = nullptr;
    LayoutComponent* component = nullptr;
};

TEST_F(LayoutComponentTest, IsFiledUnderItsNameOnce)
{
    ASSERT_NE(component, nullptr);
    EXPECT_EQ(owner->getComponent("__ui_layout"), component);
    EXPECT_EQ(LayoutComponent::bindLayoutComponent(owner), component);
}

TEST_F(LayoutComponentTest, MarginsFollowThePositionAndARightPinFollowsTheParent)
{
    component->setPosition(Vec2(50, 50));
    // The owner spans x 40 to 60 in a parent 200 wide. That leaves 40 on the left and 200 - 60 =
    // 140 on the right, and the percent is 50 / 200 = 0.25.
    EXPECT_FLOAT_EQ(component->getLeftMargin(), 40);
    EXPECT_FLOAT_EQ(component->getRightMargin(), 140);
    EXPECT_FLOAT_EQ(component->getPositionPercentX(), 0.25f);
    component->setHorizontalEdge(HEdge::RIGHT);
    parent->setContentSize(Size(300, 100));
    component->refreshLayout();
    // The right margin of 140 is kept when the parent grows. Half the owner's width comes on top
    // because of the middle anchor, which gives 150.
    EXPECT_FLOAT_EQ(owner->getPositionX(), 300 - (140 + 10));
}

TEST_F(LayoutComponentTest, CentredStretchBetweenMarginsNeverGoesNegative)
{
    // The margins take 20 of only 15 points. The width would be -5 and is held at 0, and the owner
    // then sits at the left margin, 10.
    parent->setContentSize(Size(15, 100));
    component->setHorizontalEdge(HEdge::CENTER);
    component->setStretchWidthEnabled(true);
    component->setLeftMargin(10);
    component->setRightMargin(10);
    component->refreshLayout();
    EXPECT_EQ(owner->getContentSize().width, 0);
    EXPECT_FLOAT_EQ(owner->getPositionX(), 10);
}

TEST_F(LayoutComponentTest, EdgesAndPercentsExcludeEachOther)
{
    component->setPositionPercentXEnabled(true);
    component->setHorizontalEdge(HEdge::LEFT);
    // An edge and a percent would both decide the same position, so switching one on clears the
    // other. The following lines show it in both directions and on both axes.
    EXPECT_FALSE(component->isPositionPercentXEnabled());
    component->setPositionPercentXEnabled(true);
    EXPECT_EQ(component->getHorizontalEdge(), HEdge::NONE);
    component->setVerticalEdge(VEdge::TOP);
    component->setPositionPercentYEnabled(true);
    EXPECT_EQ(component->getVerticalEdge(), VEdge::NONE);

    component->setStretchWidthEnabled(true);
    component->setPercentWidthEnabled(true);
    EXPECT_FALSE(component->isStretchWidthEnabled());
    component->setPercentContentSizeEnabled(true);
    EXPECT_TRUE(component->isPercentContentSizeEnabled());
    component->setStretchHeightEnabled(true);
    // Stretching the height takes the percent away from that axis alone, and this is enough for
    // the question about both axes to be answered with false.
    EXPECT_FALSE(component->isPercentContentSizeEnabled());
}

TEST_F(LayoutComponentTest, PercentOnlySkipsEdgesButKeepsPercentsWithoutStretching)
{
    component->setPosition(Vec2(50, 50));
    component->setPercentOnlyEnabled(true);
    component->setHorizontalEdge(HEdge::LEFT);
    component->setLeftMargin(0);
    component->setPercentWidthEnabled(true);
    component->setPercentWidth(0.5f);
    // Puts the size back, so that the check sees what the refresh does and not what the setter may
    // have done before it. With a percent of 0.5 applied the width would be 100.
    owner->setContentSize(Size(20, 10));
    component->refreshLayout();
    EXPECT_EQ(owner->getPosition(), Vec2(50, 50));
    EXPECT_EQ(owner->getContentSize(), Size(20, 10));

    // NONE still applies the percents...
    component->setHorizontalEdge(HEdge::NONE);
    component->setPositionPercentXEnabled(true);
    component->setPositionPercentX(0.1f);
    component->refreshLayout();
    // The percents are of the parent's width: 0.1 * 200 = 20 for the position and 0.5 * 200 = 100
    // for the size.
    EXPECT_FLOAT_EQ(owner->getPositionX(), 20);
    EXPECT_FLOAT_EQ(owner->getContentSize().width, 100);
    // ...but not the stretch.
    component->setStretchWidthEnabled(true);
    // If this were still applied the width would be 180. It stays at 20, so neither the percent
    // nor the stretch takes part.
    component->setPercentWidth(0.9f);
    owner->setContentSize(Size(20, 10));
    component->refreshLayout();
    EXPECT_EQ(owner->getContentSize().width, 20);
}

TEST_F(LayoutComponentTest, SizeUnderAParentWithoutWidthKeepsTheWidthUnlessAPercentOrStretchApplies)
{
    parent->setContentSize(Size(0, 100));
    component->setSize(Size(30, 20));
    // No percent can be worked out from a width of 0, so it stays 0 instead of becoming infinite.
    // The height still gives 20 / 100 = 0.2.
    EXPECT_EQ(component->getPercentWidth(), 0);
    EXPECT_EQ(owner->getContentSize(), Size(30, 20));
    EXPECT_FLOAT_EQ(component->getPercentHeight(), 0.2f);
    component->setStretchWidthEnabled(true);
    component->setSize(Size(30, 20));
    // With the stretch on, the width of 0 prevails over the 30 asked for. Adding the CENTER edge
    // below lets the 30 through again, and switching the percent on brings the 0 back.
    EXPECT_EQ(owner->getContentSize().width, 0);
    component->setHorizontalEdge(HEdge::CENTER);
    component->setSize(Size(30, 20));
    EXPECT_EQ(owner->getContentSize().width, 30);
    component->setPercentWidthEnabled(true);
    component->setSize(Size(30, 20));
    EXPECT_EQ(owner->getContentSize().width, 0);
}

TEST_F(LayoutComponentTest, APercentThatIsNotFiniteLeavesPlaceAndSizeAsTheyWere)
{
    component->setPositionPercentXEnabled(true);
    component->setPositionPercentYEnabled(true);
    component->setPercentContentSizeEnabled(true);
    component->setPositionPercentX(0.25f);
    component->setPositionPercentY(0.5f);
    component->setPercentContentSize(Vec2(0.1f, 0.2f));
    // Both values spread through any sum they enter, so they must be refused before they are
    // stored. The last good percents stay in force: (0.25 * 200, 0.5 * 100) = (50, 50) for the
    // position and (0.1 * 200, 0.2 * 100) = (20, 20) for the size.
    for (const float percent : {std::nanf(""), std::numeric_limits<float>::infinity()}) {
        component->setPositionPercentX(percent);
        component->setPositionPercentY(percent);
        component->setPercentContentSize(Vec2(percent, percent));
        EXPECT_EQ(owner->getPosition(), Vec2(50, 50)) << percent;
        EXPECT_EQ(owner->getContentSize(), Size(20, 20)) << percent;
        EXPECT_FLOAT_EQ(component->getPositionPercentX(), 0.25f);
        EXPECT_FLOAT_EQ(component->getPercentHeight(), 0.2f);
    }
}

TEST_F(LayoutComponentTest, MovingTheAnchorKeepsTheBox)
{
    component->setPosition(Vec2(50, 50));
    const Rect before = owner->getBoundingBox();
    component->setAnchorPosition(Vec2(0, 0));
    EXPECT_EQ(owner->getBoundingBox(), before);
    // To keep the box where it is, the position moves by the change of anchor times the size: 50 -
    // 0.5 * 20 = 40 and 50 - 0.5 * 10 = 45.
    EXPECT_EQ(owner->getPosition(), Vec2(40, 45));
}

TEST_F(LayoutComponentTest, ARefreshWalksDownTheTreeUnlessTheSystemIsOff)
{
    Node* child = Node::create();
    owner->addChild(child);
    LayoutComponent* inner = LayoutComponent::bindLayoutComponent(child);
    inner->setPercentContentSizeEnabled(true);
    inner->setPercentContentSize(Vec2(0.5f, 0.5f));
    owner->setContentSize(Size(40, 40));
    // Only the outer component is refreshed; the child reaches half of 40 x 40 because the refresh
    // goes on to its component.
    component->refreshLayout();
    EXPECT_EQ(child->getContentSize(), Size(20, 20));

    ui::WidgetUtils::setLayoutSystemActive(false);
    owner->setContentSize(Size(80, 80));
    component->refreshLayout();
    EXPECT_EQ(child->getContentSize(), Size(20, 20));
    // Back on before the next step, so that what keeps the child at 20 x 20 there is the
    // component's own switch and not the system's.
    ui::WidgetUtils::setLayoutSystemActive(true);

    component->setActiveEnabled(false);
    component->refreshLayout();
    EXPECT_EQ(child->getContentSize(), Size(20, 20));
}

// A widget whose layout-component switch is on keeps its size percent in
// the component, and the utilities' pass resizes it with its parent.
TEST_F(LayoutComponentTest, AWidgetSizedByPercentThroughItsComponentFollowsItsParent)
{
    ui::Widget* frame = ui::Widget::create();
    frame->ignoreContentAdaptWithSize(false);
    frame->setContentSize(Size(200, 100));
    ui::Widget* child = ui::Widget::create();
    child->ignoreContentAdaptWithSize(false);
    frame->addChild(child);
    // Comes before the percent is set, so that the percent is stored in the component, where the
    // layout pass looks for it.
    child->setLayoutComponentEnabled(true);
    child->setSizePercent(Vec2(0.5f, 0.25f));
    EXPECT_EQ(child->getContentSize(), Size(100, 25));
    frame->setContentSize(Size(100, 40));
    // The pass works from the stored percents and the parent's new size: 0.5 * 100 = 50 and 0.25 *
    // 40 = 10.
    ui::WidgetUtils::doLayout(frame);
    EXPECT_EQ(child->getContentSize(), Size(50, 10));
    EXPECT_EQ(child->getSizePercent(), Vec2(0.5f, 0.25f));
}

} // namespace

} // namespace kite::test
