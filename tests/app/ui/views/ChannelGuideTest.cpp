/*
 * Checks how a plan number and a plot width become rows of channel buttons, and what choosing a
 * channel does to the guide layer, its popover and the shared AppState. The geometry tests call
 * free functions on plain numbers, where 1000 points stand for 100 MHz from 2400 MHz, or 10 points
 * per MHz. The layer tests share one AppState and a RecordingHost: they change the state or send a
 * touch, draw the layer, then read the buttons, the popover, the state's selection fields and the
 * requests the host recorded. A change needs that draw before its result is checked, so the order
 * of steps matters.
 */
#include "ViewResources.h"

#include "2d/DrawNode.h"
#include "2d/Label.h"
#include "2d/LayerColor.h"
#include "2d/Sprite.h"
#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "base/EventKeyboard.h"
#include "base/Touch.h"
#include "radio/ChannelGuide.h"
#include "state/AppState.h"
#include "ui/views/guide/ChannelGuideButton.h"
#include "ui/views/guide/ChannelGuideGeometry.h"
#include "ui/views/guide/ChannelGuideLayer.h"
#include "ui/views/guide/ChannelGuidePopoverLayer.h"
#include "ui/views/spectrum/SpectrumMeasureLayer.h"

#include <cstring>
#include <memory>
#include <vector>

namespace kite::test {
namespace {

using Request = RecordingHost::SettingsRequest;

TEST(ChannelGuideGeometryTest, ButtonsOfThe24GHz20MHzPlan)
{
    // The arguments after the plan are the width, the top edge, the row height, the gap and the
    // room for the rows. Rows go down from the top edge: row 0 starts at 400 - 5 = 395, and row 1
    // a row and a gap lower, at 355.
    const auto places = channelButtonPlaces(3, 1000.0f, 400.0f, 35.0f, 5.0f, 400.0f);
    ASSERT_EQ(places.size(), 13u);
    EXPECT_EQ(places[0].channel, 1);
    // Channel 1 of this plan spans 2402 ... 2422 MHz (20 MHz wide).
    EXPECT_FLOAT_EQ(places[0].x, 20.0f) << "2402 MHz at 0.02 W";
    EXPECT_FLOAT_EQ(places[0].x + places[0].width, 220.0f) << "2422 MHz at 0.22 W";
    EXPECT_EQ(places[0].row, 0);
    EXPECT_FLOAT_EQ(places[0].top, 395.0f);
    EXPECT_EQ(places[1].row, 1);
    EXPECT_FLOAT_EQ(places[1].top, 400.0f - 35.0f - 10.0f);
    // Channel 6 starts at 2427 MHz, past channel 1's end at 2422 MHz, so it can share the top row
    // without covering it.
    EXPECT_EQ(places[5].channel, 6);
    EXPECT_EQ(places[5].row, 0);

    // For this plan the button is wider than the channel. The range is in kHz and one point is 100
    // kHz, so the 1000 kHz added adds 10 points to the width.
    const auto custom = channelButtonPlaces(7, 1000.0f, 400.0f, 35.0f, 5.0f, 400.0f);
    ASSERT_FALSE(custom.empty());
    float lo = 0, hi = 0;
    ChannelGuide::frequencyRange(7, custom[0].channel, &lo, &hi);
    EXPECT_FLOAT_EQ(custom[0].width, (hi - lo + 1000.0f) / 100.0f) << "0.5 MHz wider on each side";
    // A plan number of 0 gives no places, not an error.
    EXPECT_TRUE(channelButtonPlaces(0, 1000.0f, 400.0f, 35.0f, 5.0f, 400.0f).empty());
}

TEST(ChannelGuideGeometryTest, RowsShortenToFitTheRoomWithTheirGapsInProportion)
{
    // The 2.4 GHz plan's five rows in the short spectrum of the narrowest
    // window, over a layer that also covers the waterfall below.
    const int rows = ChannelGuide::labelRowCount(3);
    ASSERT_GT(rows, 1);
    // Five rows have six gaps, counting one above the first and one below the last: 5 * 35 + 6 * 5
    // = 205 points. With that much room or more the rows keep their full height.
    const float natural = static_cast<float>(rows) * 35.0f + static_cast<float>(rows + 1) * 5.0f;
    const struct {
        float room;
        // In 100 points the rows shrink by 100 / 205, to about 17.07 high with gaps of about 2.44.
        // With no room they still come back as 13 places, with zero height.
        float rowHeight;
    } cases[] = {{400.0f, 35.0f}, {natural, 35.0f}, {100.0f, 35.0f * 100.0f / natural}, {0.0f, 0.0f}};
    for (const auto& c : cases) {
        const auto places = channelButtonPlaces(3, 1000.0f, 400.0f, 35.0f, 5.0f, c.room);
        ASSERT_EQ(places.size(), 13u);
        float lowest = 400.0f;
        for (const ChannelButtonPlace& place : places) {
            EXPECT_FLOAT_EQ(place.height, c.rowHeight) << "room " << c.room;
            lowest = std::min(lowest, place.top - place.height);
        }
        const float gap = 5.0f * c.rowHeight / 35.0f;
        EXPECT_FLOAT_EQ(places[0].top, 400.0f - gap) << "room " << c.room << ": the first row a gap below the top";
        // With ample room the last row ends at 400 - 205 + 5 = 200, counted from the layer's top
        // and not from its bottom.
        EXPECT_NEAR(lowest, 400.0f - std::min(c.room, natural) + gap, 1e-3f)
            << "room " << c.room << ": the last row ends a gap inside";
    }
}

TEST(ChannelGuideGeometryTest, NearestChannelAndTexts)
{
    // 120 points are 2412 MHz, the centre of channel 1. 990 points are 2499 MHz, above the whole
    // plan, and still give its last channel, 13. Without a plan the answer is -1.
    EXPECT_EQ(nearestChannel(3, 120.0f, 1000.0f), 1);
    EXPECT_EQ(nearestChannel(3, 990.0f, 1000.0f), 13);
    EXPECT_EQ(nearestChannel(0, 100.0f, 1000.0f), -1);
    EXPECT_EQ(channelRangeText(2401.0f, 2423.0f), "2401MHz - 2423MHz");
}

// Puts a 1000 x 400 guide into the stage's scene and draws it once, so a test starts from a layer
// that has already seen the state. The zoom capability is on by default; a test that wants it off
// clears it before selecting.
class ChannelGuideTest : public ViewLayerStage {
protected:
    ChannelGuideTest()
    {
        state->displayClass = 3;
        state->deviceConnected = true;
        state->hardware.supportsRssiZoom = 1;
        guide = ChannelGuideLayer::create(*state, &host);
        // A failed create leaves the pointer null, and each test asserts on it first, so it fails
        // there and not with a crash in this constructor.
        if (guide) {
            guide->setContentSize(Size(1000, 400));
            stage.scene->addChild(guide);
            guide->draw(&renderer, Mat4::IDENTITY, 0);
        }
    }
    ~ChannelGuideTest() override
    {
        // The vector holds the reference that new gave each touch, so a touch stays valid for the
        // whole test, however many calls it is passed to.
        for (Touch* t : touches)
            t->release();
    }
    void draw() { guide->draw(&renderer, Mat4::IDENTITY, 0); }
    // Takes a point with y up, as the scene counts it, and stores it with y down from the top of
    // the 600 point window: {120, 200} is stored as y 400. The id is the touch's index, so the
    // first touch of a test has id 0.
    Touch* touchAt(Vec2 p)
    {
        auto* t = new Touch;
        t->setTouchInfo(static_cast<int>(touches.size()), p.x, 600 - p.y);
        touches.push_back(t);
        return t;
    }
    // Chooses a channel as a user would: the first draw lays out the buttons, the tap picks the
    // one whose tag is the channel, and the second draw brings the popover and the state up to
    // date. A channel outside the plan taps nothing.
    void select(int channel)
    {
        state->spectrumSettings.channelGuideExpanded = 1;
        draw();
        for (ChannelGuideButton* button : guide->channelButtons())
            if (button->getTag() == channel)
                guide->onButtonTapped(button);
        draw();
    }

    std::unique_ptr<AppState> state = std::make_unique<AppState>();
    RecordingHost host;
    ChannelGuideLayer* guide = nullptr;
    std::vector<Touch*> touches;
};

TEST_F(ChannelGuideTest, TheGuideSwitchesBetweenIconButtonsAndHighlight)
{
    ASSERT_NE(guide, nullptr);
    EXPECT_TRUE(guide->channelButtons().empty()) << "off by default";
    EXPECT_EQ(guide->expandIcon()->getOpacity(), 255);
    state->spectrumSettings.channelGuideExpanded = 1;
    draw();
    ASSERT_EQ(guide->channelButtons().size(), 13u);
    ChannelGuideButton* first = guide->channelButtons()[0];
    EXPECT_EQ(first->getTag(), 1);
    EXPECT_EQ(first->title()->getString(), "1");
    EXPECT_FLOAT_EQ(first->getPositionX(), 20.0f);
    EXPECT_FLOAT_EQ(first->getContentSize().width, 200.0f);
    EXPECT_FLOAT_EQ(first->getContentSize().height, 35.0f);

    guide->onButtonTapped(first);
    draw();
    EXPECT_EQ(guide->selectedChannel(), 1);
    // The buttons give way to the highlight once a channel is chosen, so first must not be used
    // after this draw.
    EXPECT_TRUE(guide->channelButtons().empty());
    ASSERT_NE(guide->popover(), nullptr);
    EXPECT_EQ(guide->popover()->rangeLabel()->getString(), "2402MHz - 2422MHz");
    EXPECT_EQ(guide->popover()->titleLabel()->getString(), "2.4 GHz 20 MHz Channel 1");
    EXPECT_TRUE(state->channelGuideSelectionActive);
    EXPECT_GT(guide->drawNode()->getTriangles().count, 0) << "the plot around the channel is dimmed";

    // Folding the guide drops the selection too, with no need to dismiss the popover first.
    state->spectrumSettings.channelGuideExpanded = 0;
    draw();
    EXPECT_EQ(guide->popover(), nullptr);
    EXPECT_FALSE(state->channelGuideSelectionActive);
    state->spectrumSettings.band = SpectrumBand::SubGhz;
    draw();
    EXPECT_EQ(guide->expandIcon()->getOpacity(), 0) << "no plan for the sub-GHz band";
}

TEST_F(ChannelGuideTest, TheNetworkReadOutHangsBelowTheButtonsOverIt)
{
    ASSERT_NE(guide, nullptr);
    SiteEvaluationTarget& target = state->siteEvaluationTarget;
    target.selector = 0;
    target.bssid = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
    target.ssidLength = 6;
    // The name is copied without a terminating zero, so ssidLength has to match the six bytes.
    std::memcpy(target.ssid.data(), "Office", 6);
    SpectrumMeasureLayer* readOut = SpectrumMeasureLayer::create(*state);
    ASSERT_NE(readOut, nullptr);
    readOut->setContentSize(guide->getContentSize());
    stage.scene->addChild(readOut);
    // Lists the channels whose buttons the read-out's box touches. It compares the two bounding
    // boxes without converting them, which needs both layers to have the same size and place in
    // the scene, and it needs a background, so the read-out must have been drawn.
    const auto overlapped = [&] {
        std::vector<int> channels;
        const Rect box = readOut->background()->getBoundingBox();
        for (ChannelGuideButton* button : guide->channelButtons())
            if (box.intersectsRect(button->getBoundingBox()))
                channels.push_back(button->getTag());
        return channels;
    };

    readOut->draw(&renderer, Mat4::IDENTITY, 0);
    ASSERT_NE(readOut->background(), nullptr);
    const float folded = readOut->background()->getBoundingBox().getMaxY();
    // Expanded, the 13 channels' rows cover the corner: the box moves below
    // the buttons over it, and back when the guide folds.
    state->spectrumSettings.channelGuideExpanded = 1;
    // Both layers draw after each change, the guide first, so the box is compared with buttons
    // made from the same state.
    draw();
    readOut->draw(&renderer, Mat4::IDENTITY, 0);
    // Without any buttons the empty overlap below would prove nothing.
    ASSERT_EQ(guide->channelButtons().size(), 13u);
    EXPECT_EQ(overlapped(), std::vector<int>{});
    EXPECT_LT(readOut->background()->getBoundingBox().getMaxY(), folded);
    state->spectrumSettings.channelGuideExpanded = 0;
    draw();
    readOut->draw(&renderer, Mat4::IDENTITY, 0);
    EXPECT_FLOAT_EQ(readOut->background()->getBoundingBox().getMaxY(), folded);
}

TEST_F(ChannelGuideTest, TheZoomIsRequestedOnlyOnceADragEnds)
{
    ASSERT_NE(guide, nullptr);
    select(1);
    EXPECT_TRUE(state->channelSelectionActive);
    EXPECT_FLOAT_EQ(state->selectionStartMHz, 2402.0f);
    EXPECT_FLOAT_EQ(state->selectionEndMHz, 2422.0f);
    EXPECT_EQ(state->selectedChannels, (std::vector<uint16_t>{1}));
    ASSERT_EQ(host.requests, (std::vector<Request>{{true, false, false}}));

    Touch* t = touchAt({120, 200});
    ASSERT_TRUE(guide->onTouchBegan(t, nullptr));
    // This bypasses touchAt, so y is already counted downwards: 400 is the 200 where the touch
    // began. The id stays 0 because it is the same finger.
    t->setTouchInfo(0, 366, 400); // channel 6's centre on the widened band
    guide->onTouchMoved(t, nullptr);
    // The selection follows the finger even in the middle of a drag; the request waits for the
    // touch to end and the draw after it.
    draw();
    EXPECT_EQ(guide->selectedChannel(), 6);
    EXPECT_EQ(host.requests.size(), 1u) << "nothing sent while dragging";
    guide->onTouchEnded(t, nullptr);
    draw();
    EXPECT_EQ(host.requests.size(), 2u);
    EXPECT_FLOAT_EQ(state->selectionStartMHz, 2427.0f);

    // Dismissing clears the guide's selection at once, before any draw. The end of the zoom and
    // its request are checked after the draw that follows.
    guide->popover()->dismiss();
    EXPECT_EQ(guide->selectedChannel(), -1);
    draw();
    EXPECT_FALSE(state->channelSelectionActive) << "closing ends the zoom";
    EXPECT_TRUE(state->selectedChannels.empty());
    EXPECT_EQ(host.requests.size(), 3u);
    draw();
    EXPECT_EQ(host.requests.size(), 3u) << "no change, nothing sent";
}

TEST_F(ChannelGuideTest, The80211bPlanNamesItsChannelInThePopover)
{
    ASSERT_NE(guide, nullptr);
    // Another plan for the same band: its channel 1 is 22 MHz wide, not 20.
    state->spectrumSettings.guide24 = 1;
    select(1);
    ASSERT_NE(guide->popover(), nullptr);
    EXPECT_EQ(guide->popover()->rangeLabel()->getString(), "2401MHz - 2423MHz");
    EXPECT_EQ(guide->popover()->titleLabel()->getString(), "802.11b Channel 1");
    EXPECT_EQ(guide->popover()->getAnchorPoint(), Vec2(0, 0.5f)) << "no room left of channel 1";
    // Channel 1 ends at 2423 MHz, or 230 points, and the popover starts 2 points beyond. With its
    // anchor on the left edge it extends to the right from there.
    EXPECT_FLOAT_EQ(guide->popover()->getPositionX(), 230.0f + 2.0f);
}

TEST_F(ChannelGuideTest, WithoutTheCapabilityTheSelectionIsOnlyShown)
{
    ASSERT_NE(guide, nullptr);
    state->hardware.supportsRssiZoom = 0;
    select(3);
    // Two flags are kept apart: this one says a channel is highlighted in the guide, the next that
    // the zoom follows it. Without the capability the first is set alone and the host hears
    // nothing.
    EXPECT_TRUE(state->channelGuideSelectionActive);
    EXPECT_FALSE(state->channelSelectionActive);
    EXPECT_TRUE(host.requests.empty());
}

TEST_F(ChannelGuideTest, PlotTouchesPassThroughWithoutASelection)
{
    ASSERT_NE(guide, nullptr);
    state->spectrumSettings.channelGuideExpanded = 1;
    draw();
    // Open buttons alone do not claim the plot; returning false leaves the touch to the views
    // below.
    EXPECT_FALSE(guide->onTouchBegan(touchAt({500, 200}), nullptr));
}

TEST_F(ChannelGuideTest, ThePopoverClosesNearItsButtonAndKeepsOtherTouches)
{
    ASSERT_NE(guide, nullptr);
    select(11);
    ChannelGuidePopoverLayer* popover = guide->popover();
    ASSERT_NE(popover, nullptr);
    EXPECT_EQ(popover->getAnchorPoint(), Vec2(1, 0.5f)) << "left of a channel near the right edge";
    // The popover's lower left corner in the scene. The touches are placed from it, so the test
    // does not depend on where the popover hangs.
    const Vec2 origin = popover->convertToWorldSpace(Vec2::ZERO);
    EXPECT_TRUE(popover->onTouchBegan(touchAt(origin + Vec2(12, 12)), nullptr)) << "kept, not closing";
    EXPECT_EQ(guide->selectedChannel(), 11);
    // A touch outside the popover is refused and does not close it.
    EXPECT_FALSE(popover->onTouchBegan(touchAt(origin + Vec2(-5, -5)), nullptr));
    const Rect close = popover->closeButton()->getBoundingBox();
    // The close button's box is in the popover's own coordinates, hence the added origin. The
    // point lies 0.4 of a button width left of its edge, so the button must react to touches
    // beyond what it draws.
    const Vec2 nearClose = origin + Vec2(close.getMinX() - close.size.width * 0.4f, close.getMidY());
    EXPECT_TRUE(popover->onTouchBegan(touchAt(nearClose), nullptr));
    EXPECT_EQ(guide->selectedChannel(), -1);
    // The popover leaves the scene within the touch itself, with no draw in between.
    EXPECT_EQ(popover->getParent(), nullptr);
}

// Escape closes the popover as its close button does, from the keyboard.
TEST_F(ChannelGuideTest, EscapeClosesThePopover)
{
    ASSERT_NE(guide, nullptr);
    select(11);
    ChannelGuidePopoverLayer* popover = guide->popover();
    ASSERT_NE(popover, nullptr);
    // Makes sure that the missing parent at the end is the work of Escape.
    ASSERT_NE(popover->getParent(), nullptr);
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    EventKeyboard down(EventKeyboard::KeyCode::KEY_ESCAPE, true);
    dispatcher->dispatchEvent(&down);
    EventKeyboard up(EventKeyboard::KeyCode::KEY_ESCAPE, false);
    // Press and release are both sent before the check, so the test does not settle which of them
    // closes the popover.
    dispatcher->dispatchEvent(&up);
    EXPECT_EQ(popover->getParent(), nullptr);
    EXPECT_EQ(guide->selectedChannel(), -1);
}

} // namespace
} // namespace kite::test
