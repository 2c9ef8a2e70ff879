/*
 * Shows alerts on a test stage and checks where their parts lie, how they fade, and what they
 * report to the delegate. The fixture builds an alert, attaches a recording delegate and shows it;
 * tests then find the parts by tag, advance the clock or tap, and compare the geometry or the
 * recorded indices. Expected heights are added up from the same row, gap and margin values the
 * layout uses. Two tests stand outside the fixture: one needs a stage with no running scene, the
 * other checks only the static metrics and row count.
 */
#include "../menus/MenuStage.h"

#include "2d/Label.h"
#include "2d/Scene.h"
#include "base/EventListenerTouch.h"
#include "ui/Button.h"
#include "ui/ScrollView.h"
#include "ui/dialogs/AlertViewDelegate.h"
#include "ui/dialogs/AlertViewLayer.h"

#include <string>
#include <vector>

namespace {

using kite::Size;
using kite::Vec2;
using kite::ui::Button;
using menus_test::MenuStage;

// Keeps the reported indices in order, so a test can tell one answer from two equal ones, which a
// single last-index field could not.
struct Answers : AlertViewDelegate {
    void alertViewButtonClicked(AlertViewLayer*, int index) override { indices.push_back(index); }
    std::vector<int> indices;
};

class AlertViewLayerTest : public MenuStage {
protected:
    // The delegate is set before show(). The returned pointer is not retained, so a test that
    // looks at the alert after it has left the scene must retain it first.
    AlertViewLayer* shown(const std::string& title, const std::string& message, const std::string& cancel,
                          const std::vector<std::string>& others)
    {
        AlertViewLayer* alert = AlertViewLayer::create(title, message, cancel, others);
        alert->setDelegate(&answers);
        alert->show();
        return alert;
    }
    static kite::Node* content(AlertViewLayer* alert) { return alert->getChildByTag(AlertViewLayer::kContentTag); }
    // Buttons carry their index as tag, with -1 for the cancel button. The result is null when
    // there is no such child or it is not a button.
    static Button* button(AlertViewLayer* alert, int index)
    {
        return dynamic_cast<Button*>(content(alert)->getChildByTag(index));
    }

    Answers answers;
    // Content width, button gap and row height for device class 3: 384 less 30 is 354. They must
    // change together with that class's row in the metrics test at the end.
    static constexpr float W = 384.0f - 30.0f;
    static constexpr float G = 4.0f;
    static constexpr float R = 32.0f;
};

TEST_F(AlertViewLayerTest, ButtonsShareTheFirstRowAndTheRestTakeFullRows)
{
    struct Place {
        int index;
        Vec2 anchor;
        float x;
        float topBelowFirstRow; // how far below the first row's top
        float width;
    };
    struct Case {
        std::string cancel;
        std::vector<std::string> others;
        int rows;
        std::vector<Place> places;
    };
    // (354 - 4) / 2 = 175, so the right button of a pair starts at 175 + 4 = 179, which is (W + G)
    // / 2.
    const float half = (W - G) / 2.0f;
    // A lone button takes the whole row, two share it, and a third goes to a full row below. With
    // A, B and C the content is 32 + 4 + 32 = 68 high, and C's top is at 68 - 36 = 32, so its
    // bottom rests on 0.
    const std::vector<Case> cases{
        {"Cancel", {}, 1, {{-1, Vec2(0, 1), 0, 0, W}}},
        {"", {"OK"}, 1, {{0, Vec2(0.5f, 1), W / 2, 0, W}}},
        {"Cancel", {"Yes"}, 1, {{-1, Vec2(0, 1), 0, 0, half}, {0, Vec2(0, 1), (W + G) / 2, 0, half}}},
        {"",
         {"A", "B", "C"},
         2,
         {{0, Vec2(0, 1), 0, 0, half}, {1, Vec2(0, 1), (W + G) / 2, 0, half}, {2, Vec2(0.5f, 1), W / 2, R + G, W}}},
        {"", {}, 0, {}},
    };
    for (const Case& c : cases) {
        AlertViewLayer* alert = shown("", "", c.cancel, c.others);
        ASSERT_EQ(alert->getParent(), stage.scene);
        kite::Node* layer = content(alert);
        ASSERT_NE(layer, nullptr);
        // There is one gap fewer than there are rows; without the guard, no rows would give a
        // height of -4.
        const float height = c.rows * R + (c.rows > 0 ? (c.rows - 1) * G : 0.0f);
        EXPECT_EQ(layer->getContentSize(), Size(W, height)) << c.others.size();
        EXPECT_EQ(layer->getChildrenCount(), static_cast<ssize_t>(c.places.size()));
        for (const Place& p : c.places) {
            Button* b = button(alert, p.index);
            ASSERT_NE(b, nullptr) << p.index;
            EXPECT_EQ(b->getAnchorPoint(), p.anchor) << p.index;
            EXPECT_EQ(b->getPosition(), Vec2(p.x, height - p.topBelowFirstRow)) << p.index;
            EXPECT_EQ(b->getContentSize(), Size(p.width, R)) << p.index;
        }
        const kite::Node* panel = alert->getChildByTag(AlertViewLayer::kBackgroundTag);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->getContentSize(), Size(384, 10 + height + 15));
        const kite::Node* spotlight = alert->getChildByTag(AlertViewLayer::kSpotlightTag);
        ASSERT_NE(spotlight, nullptr);
        // 1.25 times the panel's diagonal, where 25 is the 10 and 15 of margin. One row gives a
        // 384 x 57 panel and a side of about 485.3; the square root is why this is compared with a
        // tolerance.
        const float side = 1.25f * std::sqrt(384.0f * 384.0f + (25 + height) * (25 + height));
        EXPECT_NEAR(spotlight->getContentSize().width, side, 1e-3);
        EXPECT_EQ(alert->getLocalZOrder(), 100);
        // Clears the scene for the next case. The alert is not retained, so it must not be used
        // after this.
        alert->removeFromParent();
    }
}

TEST_F(AlertViewLayerTest, TitleAndMessageStackWithTheirGaps)
{
    AlertViewLayer* alert = shown("Title", "A message", "", {"OK"});
    kite::Node* layer = content(alert);
    ASSERT_EQ(layer->getChildrenCount(), 3);
    // The children are taken by position, so this also fixes their order: title, message, then
    // buttons.
    auto* title = dynamic_cast<kite::Label*>(layer->getChildren().at(0));
    auto* scroll = dynamic_cast<kite::ui::ScrollView*>(layer->getChildren().at(1));
    ASSERT_NE(title, nullptr);
    ASSERT_NE(scroll, nullptr);
    const float titleHeight = title->getContentSize().height;
    const float messageHeight = scroll->getInnerContainerSize().height;
    EXPECT_GT(titleHeight, 0.0f);
    EXPECT_GT(messageHeight, 0.0f);
    const float height = titleHeight + 8 + messageHeight + 8 + R;
    EXPECT_EQ(layer->getContentSize().height, height);
    EXPECT_EQ(title->getPosition(), Vec2(W / 2, height));
    // Measured to the bottom edge of the message: what remains below it is the 8 gap and the 32
    // button row, so y comes to 40.
    EXPECT_EQ(scroll->getPosition(), Vec2(0, height - titleHeight - 8 - messageHeight));
    EXPECT_FALSE(scroll->isScrollBarEnabled());
    EXPECT_EQ(button(alert, 0)->getPosition().y, R);
}

TEST_F(AlertViewLayerTest, EmptyTitleLeavesNoLabelAndNoGap)
{
    AlertViewLayer* alert = shown("", "Only a message", "", {});
    kite::Node* layer = content(alert);
    ASSERT_EQ(layer->getChildrenCount(), 1);
    auto* scroll = dynamic_cast<kite::ui::ScrollView*>(layer->getChildren().at(0));
    ASSERT_NE(scroll, nullptr);
    // With no title and no buttons, neither 8 gap may remain, so the content is exactly as high as
    // the message.
    EXPECT_EQ(layer->getContentSize().height, scroll->getInnerContainerSize().height);
}

TEST_F(AlertViewLayerTest, MessageLongerThanTheWindowScrollsInsideTheAvailableHeight)
{
    std::string text;
    // 120 sentences of 38 characters make 4560, far more than fits in a window 600 high.
    for (int i = 0; i < 120; ++i) {
        text += "A long message line that keeps going. ";
    }
    AlertViewLayer* alert = shown("Title", text, "Cancel", {"OK"});
    kite::Node* layer = content(alert);
    // The content stops at 600 - 25 = 575, so that with its margins the panel fills the window
    // height and goes no further.
    EXPECT_EQ(layer->getContentSize().height, 600.0f - 10 - 15);
    auto* scroll = dynamic_cast<kite::ui::ScrollView*>(layer->getChildren().at(1));
    ASSERT_NE(scroll, nullptr);
    EXPECT_LT(scroll->getContentSize().height, scroll->getInnerContainerSize().height);
    EXPECT_TRUE(scroll->isScrollBarEnabled());
    EXPECT_TRUE(scroll->isBounceEnabled());
    EXPECT_EQ(alert->getChildByTag(AlertViewLayer::kBackgroundTag)->getContentSize().height, 600.0f);
}

TEST_F(AlertViewLayerTest, FadesInAndShowsOnce)
{
    AlertViewLayer* alert = shown("T", "", "Cancel", {});
    EXPECT_EQ(alert->getOpacity(), 0);
    advance(0.4f);
    // The layer itself stops at 127 while its content and spotlight go on to 255, so their
    // opacities are checked separately.
    EXPECT_EQ(alert->getOpacity(), 127);
    EXPECT_EQ(content(alert)->getOpacity(), 255);
    EXPECT_EQ(alert->getChildByTag(AlertViewLayer::kSpotlightTag)->getOpacity(), 255);
    const ssize_t children = alert->getChildrenCount();
    const ssize_t inScene = stage.scene->getChildrenCount();
    // A repeated show() must neither build the parts again nor add the alert a second time, hence
    // both counts are taken before it.
    alert->show();
    EXPECT_EQ(alert->getChildrenCount(), children);
    EXPECT_EQ(stage.scene->getChildrenCount(), inScene);
}

// A second press while the alert fades out (or the main scene closing its
// alerts meanwhile) must not confirm again.
TEST_F(AlertViewLayerTest, ActsOncePerConfirmation)
{
    AlertViewLayer* alert = shown("Delete?", "", "Cancel", {"Delete"});
    // The alert leaves the scene after its fade, and getParent() is still read then, so the test
    // needs its own reference.
    alert->retain();
    advance(0.4f);
    tapCentreOf(button(alert, 0));
    EXPECT_EQ(answers.indices, (std::vector<int>{0}));
    // Only part of the way into the fade out, so the button is still there to be tapped a second
    // time.
    advance(0.1f);
    tapCentreOf(button(alert, 0));
    // The second way in: a direct dismissal with another index must not add an answer to the 0
    // already given.
    alert->dismiss(AlertViewLayer::kCancelIndex);
    EXPECT_EQ(answers.indices, (std::vector<int>{0}));
    EXPECT_TRUE(alert->isDismissed());
    advance(0.4f);
    EXPECT_EQ(alert->getParent(), nullptr) << "removed after the fade";
    alert->release();
}

TEST_F(AlertViewLayerTest, BlocksTouchesBelowIt)
{
    AlertViewLayer* alert = shown("T", "", "Cancel", {});
    advance(0.4f);
    int below = 0;
    auto* listener = kite::EventListenerTouchOneByOne::create();
    // The node has no size and the listener tests no position, so any touch that gets past the
    // alert is counted, wherever it lands.
    listener->onTouchBegan = [&](kite::Touch*, kite::Event*) {
        ++below;
        return true;
    };
    kite::Node* under = kite::Node::create();
    stage.scene->addChild(under, 0);
    stage.dispatcher->addEventListenerForNode(listener, under);
    tap(5, 5);
    EXPECT_EQ(below, 0);
    // The touch in the corner is swallowed and nothing more: it neither answers the alert nor
    // closes it.
    EXPECT_TRUE(answers.indices.empty());
    EXPECT_EQ(alert->getParent(), stage.scene);
}

TEST(AlertViewWithoutScene, ShowsNothingAndNeverTellsTheDelegate)
{
    // Declared before the stage so that it is destroyed after it.
    kite::test::InstalledTestDevice gpu;
    EventStage stage(EventStage::Mode::NOT_RUNNING);
    AlertViewLayer* alert = AlertViewLayer::create("T", "M", "Cancel", {});
    ASSERT_NE(alert, nullptr);
    Answers answers;
    alert->setDelegate(&answers);
    alert->show();
    EXPECT_EQ(alert->getParent(), nullptr);
    // With no scene to go into, show() leaves the alert without any parts as well as without a
    // parent.
    EXPECT_EQ(alert->getChildrenCount(), 0);
    EXPECT_TRUE(answers.indices.empty());
}

TEST(AlertViewMetrics, ByDeviceClass)
{
    kite::test::InstalledTestDevice gpu;
    EventStage stage;
    struct Case {
        int cls;
        float width, bottom, title, message, button, titleGap, buttonGap, row;
    };
    for (const Case& c : {Case{0, 480, 10, 16, 16, 14, 5, 8, 30}, Case{1, 384, 10, 14, 14, 11, 10, 5, 32},
                          Case{2, 288, 15, 18, 16, 16, 8, 4, 32}, Case{3, 384, 15, 18, 16, 16, 8, 4, 32}}) {
        const AlertViewLayer::Metrics m = AlertViewLayer::metricsForClass(c.cls);
        EXPECT_EQ(m.panelWidth, c.width) << c.cls;
        EXPECT_EQ(m.marginBottom, c.bottom) << c.cls;
        EXPECT_EQ(m.titleFontSize, c.title) << c.cls;
        EXPECT_EQ(m.messageFontSize, c.message) << c.cls;
        EXPECT_EQ(m.buttonFontSize, c.button) << c.cls;
        EXPECT_EQ(m.titleGap, c.titleGap) << c.cls;
        EXPECT_EQ(m.buttonGap, c.buttonGap) << c.cls;
        EXPECT_EQ(m.rowHeight, c.row) << c.cls;
    }
    // The first two buttons share a row and each further one adds its own, so five buttons need 1
    // + 3 = 4 rows.
    for (const auto& [buttons, rows] : std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {2, 1}, {3, 2}, {5, 4}}) {
        EXPECT_EQ(AlertViewLayer::buttonRows(buttons), rows) << buttons;
    }
}

} // namespace
