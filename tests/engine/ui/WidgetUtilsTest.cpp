/*
 * Checks the widget helpers one by one: fitting nine-slice insets into a texture, cutting UTF-8
 * text by character, searching a tree of widgets and converting a node's box to screen
 * coordinates. The first two work on plain values and need no fixture; the others build nodes, so
 * they run on the widget stage.
 */
#include "WidgetStage.h"

#include "ui/WidgetUtils.h"

namespace kite::test {

namespace {

using ui::WidgetUtils;

TEST(WidgetUtilsTest, CapInsetsThatDoNotFitCollapseToTheMiddle)
{
    struct Case {
        Rect insets;
        Size texture;
        Rect expected;
    };
    // Each axis is judged alone. In the first case the width 50 exceeds 20, so x becomes 20 / 2 =
    // 10 with width 1, while the height 50 fits into 100 and is kept. The second case collapses
    // both axes.
    const Case cases[] = {
        {Rect(0, 0, 50, 50), Size(20, 100), Rect(10, 0, 1, 50)},
        {Rect(2, 3, 50, 150), Size(20, 100), Rect(10, 50, 1, 1)},
        {Rect(2, 3, 4, 5), Size(20, 100), Rect(2, 3, 4, 5)},
        {Rect(2, 3, 4, 5), Size(0, 0), Rect(0, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        const Rect got = WidgetUtils::restrictCapInsetRect(c.insets, c.texture);
        EXPECT_TRUE(got.equals(c.expected))
            << got.origin.x << " " << got.origin.y << " " << got.size.width << " " << got.size.height;
    }
}

TEST(WidgetUtilsTest, SubstringsCountCodePoints)
{
    // Six bytes but three code points, so index 1 starts at the second byte. A length past the end
    // is cut short, a start at or past 3 gives an empty string, and so do bytes that are not valid
    // UTF-8.
    const std::string text = "a\xC3\xA9\xE2\x82\xAC"; // a, e acute, euro sign
    EXPECT_EQ(WidgetUtils::getSubStringOfUTF8String(text, 3, 1), "");
    EXPECT_EQ(WidgetUtils::getSubStringOfUTF8String(text, 1, 10), "\xC3\xA9\xE2\x82\xAC");
    EXPECT_EQ(WidgetUtils::getSubStringOfUTF8String(text, 0, 2), "a\xC3\xA9");
    EXPECT_EQ(WidgetUtils::getSubStringOfUTF8String(text, 4, 1), "");
    EXPECT_EQ(WidgetUtils::getSubStringOfUTF8String("\xFF\xFE", 0, 1), "");
}

class WidgetSearchTest : public WidgetStage {};

TEST_F(WidgetSearchTest, SearchesTestTheRootFirstThenWidgetChildrenDepthFirst)
{
    // The tag 5 occurs on the root and on a child, and the name deep occurs both inside the first
    // child and on a later sibling. A breadth-first search would find the sibling first.
    ui::Widget* root = ui::Widget::create();
    root->setTag(5);
    ui::Widget* a = ui::Widget::create();
    a->setTag(5);
    a->setName("a");
    ui::Widget* deep = ui::Widget::create();
    deep->setName("deep");
    deep->setActionTag(9);
    a->addChild(deep);
    Node* plain = Node::create();
    ui::Widget* hidden = ui::Widget::create();
    hidden->setName("hidden");
    plain->addChild(hidden);
    ui::Widget* b = ui::Widget::create();
    b->setName("deep");
    root->addChild(a);
    root->addChild(plain);
    root->addChild(b);

    EXPECT_EQ(WidgetUtils::seekWidgetByTag(root, 5), root);
    EXPECT_EQ(WidgetUtils::seekWidgetByName(root, "deep"), deep);
    EXPECT_EQ(WidgetUtils::seekWidgetByActionTag(root, 9), deep);
    EXPECT_EQ(WidgetUtils::seekWidgetByName(root, "hidden"), nullptr) << "non-widget subtrees are skipped";
    EXPECT_EQ(WidgetUtils::seekWidgetByName(nullptr, "a"), nullptr);
}

TEST_F(WidgetSearchTest, ABoxOverTheWholeWindowCoversTheWholeFrame)
{
    Node* node = Node::create();
    node->setContentSize(stage.director->getVisibleSize());
    stage.scene->addChild(node);
    const Rect box = WidgetUtils::convertBoundingBoxToScreen(node);
    EXPECT_TRUE(box.equals(Rect(0, 0, 960, 600)));

    node->setContentSize(Size(100, 50));
    node->setPosition(Vec2(10, 20));
    // Screen y counts downwards from the top: 600 - (20 + 50) = 530 is the top edge of the box.
    const Rect small = WidgetUtils::convertBoundingBoxToScreen(node);
    EXPECT_TRUE(small.equals(Rect(10, 530, 100, 50))) << "top-left origin";
}

} // namespace

} // namespace kite::test
