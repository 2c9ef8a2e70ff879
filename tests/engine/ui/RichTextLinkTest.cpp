/*
 * Checks how links in a rich text get onto its labels and images and what a touch does with them.
 * linkedWidget puts a wrapping widget on the scene with a handler that adds each URL to opened;
 * the test adds elements, calls rebuildLayout, sends touches and compares the list. Elements must
 * be laid out before a touch, since the link sits on the placed renderer and not on the element.
 * Images are tested in both layout modes because these treat size, colour and link differently.
 * The last test covers which URLs count as web links.
 */
#include "RichTextStage.h"

#include "TestImages.h"

#include "2d/Sprite.h"
#include "2d/SpriteFrame.h"
#include "2d/SpriteFrameCache.h"
#include "renderer/TextureCache.h"
#include "ui/RichTextLinkListener.h"

namespace kite::test {

namespace {

using ui::ListenerComponent;
using ui::RichElementText;
using ui::RichText;

class RichTextLinkTest : public WidgetStage {
protected:
    // The texture cache is shared by the whole process. Two tests make a dot.png of different
    // sizes, so a texture left behind could be mistaken for a later one.
    ~RichTextLinkTest() override { Director::getInstance()->getTextureCache()->removeAllTextures(); }

    // A wrapping widget at GL (100, 100) whose first element is the link
    // "go" (20 x 20 points, so covering 100..120 on both axes).
    FixedPitchRichText* linkedWidget(float width = 200)
    {
        FixedPitchRichText* widget = FixedPitchRichText::wrapping(width);
        // With the anchor at zero the position is the lower left corner, so a label placed at x,y
        // starts at 100 + x, 100 + y.
        widget->setAnchorPoint(Vec2::ZERO);
        widget->setPosition(Vec2(100, 100));
        widget->setLinkHandler([this](const std::string& url) { opened.push_back(url); });
        stage.scene->addChild(widget);
        return widget;
    }

    // Sends several touches in a single event, which began and ended with their one point cannot
    // do.
    void touches(EventTouch::EventCode code, const std::vector<std::pair<int, Vec2>>& points)
    {
        std::vector<Touch*> list;
        for (const auto& [id, point] : points) {
            auto* touch = new Touch;
            // Points are given with y upwards, while a touch counts y down from the top of the
            // view, hence the subtraction.
            touch->setTouchInfo(id, point.x, EventStage::kViewHeight - point.y);
            list.push_back(touch);
        }
        EventTouch event;
        event.setEventCode(code);
        event.setTouches(list);
        stage.dispatcher->dispatchEvent(&event);
        for (Touch* touch : list) {
            // Drops the reference from new. This has to wait until the dispatch is over, because
            // the event refers to the touches while it runs.
            touch->release();
        }
    }
    void tap(float x, float y)
    {
        began(x, y);
        ended(x, y);
    }

    std::vector<std::string> opened;
};

TEST_F(RichTextLinkTest, ALinkOpensWhenTheTouchBeganAndEndedOnIt)
{
    FixedPitchRichText* widget = linkedWidget();
    widget->pushBackElement(textElement("go", 20, RichElementText::FLAG_URL, "https://scout.example/site"));
    widget->pushBackElement(textElement("plain"));
    widget->rebuildLayout();

    tap(110, 110);
    EXPECT_EQ(opened, (std::vector<std::string>{"https://scout.example/site"}));
    opened.clear();

    // The view's projection brings a touch back within a few float steps
    // of its point, so the corners are probed just inside.
    tap(119.999f, 119.999f);
    tap(100.001f, 100.001f);
    EXPECT_EQ(opened.size(), 2u) << "the corners belong to the link";
    opened.clear();

    // The link ends at 120: x 130 is on the plain text to its right, and y 121 is one point above
    // it.
    tap(130, 110);
    tap(110, 121);
    EXPECT_TRUE(opened.empty()) << "outside, and on the plain text beside it";

    began(160, 110);
    ended(110, 110);
    began(110, 110);
    ended(160, 110);
    began(110, 110);
    // The cancel ends the touch, so the ended event after it has no beginning on the link to go
    // with.
    cancelled(110, 110);
    ended(110, 110);
    EXPECT_TRUE(opened.empty()) << "a drag onto it, a drag off it and a cancelled touch open nothing";

    touches(EventTouch::EventCode::BEGAN, {{1, Vec2(105, 105)}, {2, Vec2(115, 115)}});
    touches(EventTouch::EventCode::ENDED, {{1, Vec2(105, 105)}, {2, Vec2(115, 115)}});
    // Each touch is judged by itself, so one event opens the link twice.
    EXPECT_EQ(opened.size(), 2u) << "two touches ending inside in one event";
}

TEST_F(RichTextLinkTest, ALinkSplitOverTwoRowsGivesEachLabelTheSameUrl)
{
    FixedPitchRichText* widget = linkedWidget(65);
    widget->pushBackElement(textElement("hello world", 20, RichElementText::FLAG_URL, "https://a.example"));
    widget->rebuildLayout();
    // In 65 points the text breaks after 'hello ', which puts that label at y 120 to 140 on the
    // stage and 'world' at 100 to 120.
    ASSERT_EQ(widget->placed(), (std::vector<std::string>{"hello @0,20", "world@0,0"}));
    for (Node* label : widget->getProtectedChildren()) {
        auto* link = dynamic_cast<ListenerComponent*>(label->getComponent(ListenerComponent::COMPONENT_NAME));
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(link->getUrl(), "https://a.example");
    }
    // The first tap hits the upper row, the second the lower one.
    tap(110, 130);
    tap(110, 110);
    EXPECT_EQ(opened, (std::vector<std::string>{"https://a.example", "https://a.example"}));
}

TEST_F(RichTextLinkTest, AWrappedImageAlwaysCarriesALinkAndAHandlerMayRemoveTheWidget)
{
    TestImages images;
    const std::string path = images.solid("dot.png", 8, 8, "(255, 0, 0, 255)");
    FixedPitchRichText* widget = linkedWidget();
    // No URL is given, yet in a wrapping widget the image still gets a link, and a tap calls the
    // handler with an empty string.
    widget->pushBackElement(ui::RichElementImage::create(0, Color3B(255, 255, 255), 255, path));
    widget->pushBackElement(ui::RichElementImage::create(0, Color3B(255, 255, 255), 255, images.folder / "none.png"));
    widget->rebuildLayout();
    ASSERT_EQ(widget->getProtectedChildren().size(), 1u) << "an image that cannot load adds nothing";
    EXPECT_EQ(widget->getProtectedChildren().at(0)->getContentSize(), Size(8, 8));

    widget->setLinkHandler([this, widget](const std::string& url) {
        // The brackets make an empty URL visible in the list.
        opened.push_back("[" + url + "]");
        // Takes the widget off the scene while the touch on its own image is still being handled,
        // so the code calling the handler must cope with the link's node leaving the scene.
        widget->removeFromParent();
    });
    tap(104, 104);
    EXPECT_EQ(opened, (std::vector<std::string>{"[]"}));
    EXPECT_EQ(widget->getParent(), nullptr);
}

TEST_F(RichTextLinkTest, UnwrappedImagesAreSizedColouredAndLinkedOnlyWithAWantedSize)
{
    TestImages images;
    const std::string path = images.solid("dot.png", 8, 4, "(255, 255, 255, 255)");
    FixedPitchRichText* widget = FixedPitchRichText::create();
    auto* natural = ui::RichElementImage::create(0, Color3B(10, 20, 30), 200, path, "https://natural.example");
    auto* wide = ui::RichElementImage::create(0, Color3B(10, 20, 30), 200, path, "https://wide.example");
    // Sets the width alone, which is enough to count as a wanted size; the height stays at the
    // image's 4.
    wide->setWidth(40);
    widget->pushBackElement(natural);
    widget->pushBackElement(wide);
    widget->rebuildLayout();
    ASSERT_EQ(widget->getProtectedChildren().size(), 2u);
    Node* first = widget->getProtectedChildren().at(0);
    Node* second = widget->getProtectedChildren().at(1);
    EXPECT_EQ(first->getContentSize(), Size(8, 4));
    EXPECT_EQ(first->getColor(), Color3B(255, 255, 255)) << "keeps its own colour";
    EXPECT_EQ(first->getComponent(ListenerComponent::COMPONENT_NAME), nullptr);
    // The opacity is applied without a wanted size too, unlike the colour and the link.
    EXPECT_EQ(first->getOpacity(), 200);
    EXPECT_EQ(second->getContentSize(), Size(40, 4));
    EXPECT_EQ(second->getScaleX(), 1.0f) << "the scale is folded into the content size";
    EXPECT_EQ(second->getColor(), Color3B(10, 20, 30));
    auto* link = dynamic_cast<ListenerComponent*>(second->getComponent(ListenerComponent::COMPONENT_NAME));
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->getUrl(), "https://wide.example");
    // 8 + 40 wide, and as tall as the one row of 4.
    EXPECT_EQ(widget->getContentSize(), Size(48, 4));
}

TEST_F(RichTextLinkTest, SpriteFrameImagesLoadInBothModes)
{
    TestImages images;
    const std::string path = images.solid("sheet.png", 16, 16, "(0, 255, 0, 255)");
    // The frame is a 6 x 5 part of a 16 x 16 sheet, so the size checked below tells the frame from
    // the whole image.
    SpriteFrameCache::getInstance()->addSpriteFrame(SpriteFrame::create(path, Rect(0, 0, 6, 5)), "leaf");
    for (bool wrapping : {false, true}) {
        SCOPED_TRACE(wrapping ? "wrapping" : "unwrapped");
        FixedPitchRichText* widget = wrapping ? FixedPitchRichText::wrapping(100) : FixedPitchRichText::create();
        // The resource type makes "leaf" the name of a cached frame instead of a file path.
        widget->pushBackElement(ui::RichElementImage::create(0, Color3B(255, 255, 255), 255, "leaf", "",
                                                             ui::Widget::TextureResType::SPRITE_FRAME));
        widget->rebuildLayout();
        ASSERT_EQ(widget->getProtectedChildren().size(), 1u);
        EXPECT_EQ(widget->getProtectedChildren().at(0)->getContentSize(), Size(6, 5));
    }
    // The frame cache is shared as well, so "leaf" must not stay for later tests.
    SpriteFrameCache::getInstance()->removeSpriteFrames();
}

TEST_F(RichTextLinkTest, WithoutAHandlerOnlyWebLinksGoToThePlatform)
{
    // The scheme is compared without regard to case, and the rest of the address does not matter.
    for (const char* web : {"http://a.example", "https://a.example/x?y=1", "HTTPS://A.EXAMPLE"}) {
        EXPECT_TRUE(RichText::isWebURL(web)) << web;
    }
    for (const char* other : {"file:///etc/passwd", "mailto:a@b.example", "javascript:alert(1)", "https:x",
                              "www.example.com", "", "ftp://a.example", "httpx://a"}) {
        EXPECT_FALSE(RichText::isWebURL(other)) << other;
    }
    RichText* widget = RichText::create();
    // No handler is set on this widget, so the URL's scheme is what matters for this call.
    widget->openUrl("file:///etc/passwd");
}

} // namespace

} // namespace kite::test
