#include "ui/scene/replay/PlayMenuBar.h"

#include "../views/ViewResources.h"
#include "ReplayTimes.h"

#include "2d/Sprite.h"
#include "records/Format.h"
#include "services/Localization.h"
#include "state/AppState.h"
#include "ui/Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

using kite::test::ViewLayerStage;

using kite::test::hour;
using kite::test::now;

class ReplayTimeBarTest : public ViewLayerStage {
protected:
    ReplayTimeBarTest()
    {
        state.windowStart = now - 4 * hour;
        state.windowEnd = now;
        state.selectionStart = now - 4 * hour;
        state.selectionEnd = now;
        // Away from the range markers: the play marker is hit first.
        state.playPosition = now - 2 * hour;
        state.rangeEditing = true;
        state.replayPaused = 0;
        bar = PlayMenuBar::create();
        bar->setContentSize({600.0f, 75.0f});
        stage.scene->addChild(bar);
        bar->update(0.0f);
    }
    ~ReplayTimeBarTest() override
    {
        state.rangeEditing = false;
        state.replayPaused = 0;
        state.followWindowStart = true;
        state.followWindowEnd = true;
        state.followPlayPosition = true;
    }

    kite::Vec2 at(float x) const { return {x, 37.5f}; }

    // The texts of the bar's labels on screen.
    std::vector<std::string> shownTexts() const
    {
        std::vector<std::string> texts;
        for (kite::Node* child : bar->getChildren())
            if (auto* text = dynamic_cast<kite::ui::Text*>(child); text && text->isVisible())
                texts.push_back(text->getString());
        return texts;
    }
    bool shows(const std::string& text) const
    {
        const std::vector<std::string> texts = shownTexts();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }

    AppState& state = *AppState::getInstance();
    PlayMenuBar* bar = nullptr;
};

// While a capture replays the link records nothing: the track's start says
// so in place of the window's length, clear of the range's markers near the
// start, and says it no more back at Live.
TEST_F(ReplayTimeBarTest, AReplaySaysOnTheTrackThatNothingIsRecorded)
{
    const std::string notRecording = localize("CAPTURE_REPLAY_NOT_RECORDING");
    ASSERT_NE(notRecording, "CAPTURE_REPLAY_NOT_RECORDING");
    state.rangeEditing = false;
    bar->update(0.0f);
    EXPECT_FALSE(shows(notRecording));

    state.captureReplayMode = true;
    state.windowStart = now - 6 * hour;
    state.selectionStart = now - 6 * hour + 15 * 60'000;
    bar->update(0.0f);
    EXPECT_TRUE(shows(notRecording));
    const kite::Node* line = nullptr;
    for (kite::Node* child : bar->getChildren())
        if (auto* text = dynamic_cast<kite::ui::Text*>(child); text && text->getString() == notRecording)
            line = text;
    ASSERT_NE(line, nullptr);
    const kite::Rect lineBox = line->getBoundingBox();
    EXPECT_LE(lineBox.getMaxY(), bar->getContentSize().height);
    for (kite::Node* child : bar->getChildren()) {
        if (dynamic_cast<kite::Sprite*>(child) && child->isVisible()) {
            EXPECT_FALSE(child->getBoundingBox().intersectsRect(lineBox))
                << "a marker at " << child->getPositionX() << " covers the line";
        }
    }

    state.captureReplayMode = false;
    bar->update(0.0f);
    EXPECT_FALSE(shows(notRecording));
}

TEST_F(ReplayTimeBarTest, FourHourWindowSitsAtTheEndOfASixHourTrack)
{
    const ReplayTrack& track = bar->track();
    EXPECT_EQ(track.end - track.start, 6 * hour);
    const float right = track.x + track.width;
    EXPECT_FLOAT_EQ(bar->rangeEndX(), right);
    EXPECT_NEAR(bar->rangeStartX(), track.x + track.width / 3.0f, 1e-3);
}

TEST_F(ReplayTimeBarTest, ReleasingTheEndMarkerShortOfTheEndStopsItFollowing)
{
    const ReplayTrack track = bar->track();
    const float right = track.x + track.width;
    ASSERT_TRUE(bar->beginDrag(at(bar->rangeEndX())));
    ASSERT_EQ(bar->drag(), PlayMenuBar::Drag::RangeEnd);
    bar->moveDrag(-0.02f * track.width, right - 0.02f * track.width);
    bar->endDrag();
    EXPECT_FALSE(state.followWindowEnd);
    EXPECT_NEAR(static_cast<double>(now - state.selectionEnd), 0.02 * 6 * hour, 200.0);

    // Back to the end: following again.
    bar->update(0.0f);
    ASSERT_TRUE(bar->beginDrag(at(bar->rangeEndX())));
    bar->moveDrag(track.width, right);
    bar->endDrag();
    EXPECT_TRUE(state.followWindowEnd);
    EXPECT_EQ(state.selectionEnd, now);
    EXPECT_EQ(bar->drag(), PlayMenuBar::Drag::None);
}

// A pass redraws the bar only when what it shows moved: a step of the
// range and a clock set back (the timeline starting again at the new time)
// both reach the labels on the next pass.
TEST_F(ReplayTimeBarTest, TheDurationTextsFollowARangeStepAndAClockSetBack)
{
    EXPECT_TRUE(shows(formatDuration(4 * hour / 1000))) << "the range's length";
    state.selectionStart = now - 3 * hour;
    bar->update(0.0f);
    EXPECT_TRUE(shows(formatDuration(3 * hour / 1000)));
    EXPECT_FALSE(shows(formatDuration(4 * hour / 1000)));
    const std::vector<std::string> stepped = shownTexts();
    bar->update(0.0f);
    EXPECT_EQ(shownTexts(), stepped) << "an unchanged pass keeps the texts";

    // Out of the range's editing its labels are clear and wait; back in,
    // they show the range as it is now.
    state.rangeEditing = false;
    bar->update(0.0f);
    state.selectionStart = now - 2 * hour;
    bar->update(0.0f);
    state.rangeEditing = true;
    bar->update(0.0f);
    EXPECT_TRUE(shows(formatDuration(2 * hour / 1000)));
    EXPECT_FALSE(shows(formatDuration(3 * hour / 1000)));

    // The clock set back a day: a window of its first ten minutes.
    const int64_t back = now - 24 * hour;
    state.windowStart = state.selectionStart = back - 10 * kite::test::minute;
    state.windowEnd = state.selectionEnd = state.playPosition = back;
    bar->update(0.0f);
    const ReplayTrack& track = bar->track();
    EXPECT_EQ(track.end, back);
    EXPECT_TRUE(shows(formatDuration((track.end - track.start) / 1000))) << "the track's length";
    EXPECT_TRUE(shows(formatDuration(10 * kite::test::minute / 1000)));
    EXPECT_FALSE(shows(formatDuration(2 * hour / 1000)));
}

TEST_F(ReplayTimeBarTest, PlayButtonTogglesThePauseAndBack)
{
    bar->togglePause();
    EXPECT_EQ(state.replayPaused, 1);
    bar->togglePause();
    EXPECT_EQ(state.replayPaused, 0);
}

// The markers' tint follows the pause, set from the state as from a press.
TEST_F(ReplayTimeBarTest, TheMarkersTakeThePausedTintAndBack)
{
    const auto tinted = [this] {
        int count = 0;
        for (kite::Node* child : bar->getChildren())
            if (dynamic_cast<kite::Sprite*>(child) && child->getColor() == kite::Color3B(209, 188, 49))
                ++count;
        return count;
    };
    EXPECT_EQ(tinted(), 0);
    state.replayPaused = 1;
    bar->update(0.0f);
    EXPECT_EQ(tinted(), 5) << "every marker";
    bar->update(0.0f);
    EXPECT_EQ(tinted(), 5);
    state.replayPaused = 0;
    bar->update(0.0f);
    EXPECT_EQ(tinted(), 0);
}

TEST_F(ReplayTimeBarTest, CancelledDragWritesNothing)
{
    const int64_t before = state.playPosition;
    ASSERT_TRUE(bar->beginDrag(at(bar->playX())));
    ASSERT_EQ(bar->drag(), PlayMenuBar::Drag::Play);
    bar->moveDrag(-100.0f, bar->playX() - 100.0f);
    bar->cancelDrag();
    EXPECT_EQ(state.playPosition, before);
    // A touch outside the bar is refused.
    EXPECT_FALSE(bar->beginDrag({700.0f, 10.0f}));
}

// The markers stand on whole pixels, but a drag of the play marker writes
// the range back from where the clock put it: on a day-long track half a
// pixel is more than a minute.
TEST_F(ReplayTimeBarTest, APlayMarkerDragLeavesTheRangeWhereTheClockPutIt)
{
    state.windowStart = now - 24 * hour;
    state.selectionStart = now - 17 * hour - 123'457;
    state.selectionEnd = now - 3 * hour - 654'321;
    state.followWindowStart = false;
    state.followWindowEnd = false;
    bar->update(0.0f);
    const int64_t start = state.selectionStart;
    const int64_t end = state.selectionEnd;
    ASSERT_TRUE(bar->beginDrag(at(bar->playX())));
    ASSERT_EQ(bar->drag(), PlayMenuBar::Drag::Play);
    bar->moveDrag(-30.0f, bar->playX() - 30.0f);
    bar->endDrag();
    EXPECT_NEAR(static_cast<double>(state.selectionStart - start), 0.0, 1000.0);
    EXPECT_NEAR(static_cast<double>(state.selectionEnd - end), 0.0, 1000.0);
}

TEST_F(ReplayTimeBarTest, ADragKeepsTheTrackOfItsStartWhileTheLiveWindowMoves)
{
    ASSERT_TRUE(bar->beginDrag(at(bar->playX())));
    state.windowEnd = now + 10 * kite::test::minute; // ten minutes of live data meanwhile
    bar->update(0.0f);
    EXPECT_EQ(bar->track().end, now);
    bar->endDrag();
    bar->update(0.0f);
    EXPECT_EQ(bar->track().end, now + 10 * kite::test::minute);
}

} // namespace

// With the range at the track's ends (as it follows them), the end labels
// ("0s" and the track's length) stand clear of every marker: a marker
// standing over a label hid it.
TEST_F(ReplayTimeBarTest, TheTracksEndLabelsStandClearOfTheMarkersAtTheEnds)
{
    state.selectionStart = state.windowStart = now - 6 * hour;
    bar->update(0.0f);
    std::vector<kite::Rect> markers;
    std::vector<std::pair<std::string, kite::Rect>> labels;
    for (kite::Node* child : bar->getChildren()) {
        if (!child->isVisible())
            continue;
        if (auto* text = dynamic_cast<kite::ui::Text*>(child))
            labels.emplace_back(text->getString(), text->getBoundingBox());
        else if (dynamic_cast<kite::Sprite*>(child))
            markers.push_back(child->getBoundingBox());
    }
    const ReplayTrack& track = bar->track();
    int endLabels = 0;
    for (const auto& [text, box] : labels) {
        const bool atAnEnd =
            std::abs(box.getMinX() - track.x) < 20.0f || std::abs(box.getMaxX() - (track.x + track.width)) < 20.0f;
        if (!atAnEnd || box.getMaxY() > 37.5f)
            continue;
        ++endLabels;
        for (const kite::Rect& marker : markers)
            EXPECT_FALSE(box.intersectsRect(marker)) << text;
    }
    EXPECT_EQ(endLabels, 2);
}
