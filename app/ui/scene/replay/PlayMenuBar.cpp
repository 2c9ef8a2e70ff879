/*
 * Draws the replay bar, a track with a range, a play marker, time labels and a pause button, and
 * lets a touch drag the markers. On each pass update() turns the window and selection times in
 * AppState into a track and marker positions, from which labels, tints and the range strip follow;
 * records of what was last shown let unchanged parts be skipped. During a drag the touch owns the
 * marker positions, until endDrag() writes times back to the state and requests a reload. Fixed
 * positions come from layout(), which must run before the rest.
 */
#include "ui/scene/replay/PlayMenuBar.h"

#include "2d/DrawNode.h"
#include "2d/Sprite.h"
#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "base/EventListenerTouch.h"
#include "base/Touch.h"
#include "records/Format.h"
#include "services/Localization.h"
#include "state/AppState.h"
#include "ui/Button.h"
#include "ui/Text.h"
#include "ui/scene/toolbar/SpriteOrEmpty.h"
#include "ui/views/common/DevicePixels.h"
#include "ui/views/common/ViewHost.h"
#include "ui/views/common/ViewLabels.h"

#include <algorithm>
#include <ctime>
#include <new>

namespace {

const kite::Color4F trackColour{0.25f, 0.25f, 0.25f, 1.0f};
const kite::Color4F playingRangeColour{0.125f, 0.71f, 1.0f, 1.0f};
const kite::Color4F pausedRangeColour{112.0f / 255.0f, 100.0f / 255.0f, 25.0f / 255.0f, 1.0f};
const kite::Color4F clearColour{0.0f, 0.0f, 0.0f, 0.0f};
const kite::Color4F shadeColour{0.05f, 0.05f, 0.05f, 0.5f};
const kite::Color3B playingTint{255, 255, 255};
const kite::Color3B pausedTint{209, 188, 49};
constexpr float rangeInset = 40.0f;
// Between a track end label and a marker standing at that end.
constexpr float endLabelSpacing = 2.0f;

float labelFontSize(int32_t deviceClass)
{
    switch (deviceClass) {
    case 0:
        return 8.0f;
    case 1:
        return 9.0f;
    default:
        return 12.0f;
    }
}

// The end of a capture as month/day/year hour:minute, local time.
std::string captureEndText(int64_t endMs)
{
    const std::time_t seconds = static_cast<std::time_t>(endMs / 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[32];
    std::strftime(text, sizeof text, "%m/%d/%y %H:%M", &local);
    return text;
}

template <typename T>
T* adopt(kite::Node* parent, T* node)
{
    node->setCascadeOpacityEnabled(true);
    parent->addChild(node);
    return node;
}

} // namespace

// The non-throwing new yields null when memory runs out, and a bar whose init() fails is deleted,
// so the caller gets a ready bar or null. The bar is autoreleased and must not be deleted by the
// caller.
PlayMenuBar* PlayMenuBar::create()
{
    auto* bar = new (std::nothrow) PlayMenuBar;
    if (bar && bar->init()) {
        bar->autorelease();
        return bar;
    }
    delete bar;
    return nullptr;
}

// Creates the parts and the touch listener but leaves their placing to layout(), which the first
// update() runs because needsLayout_ is set here.
bool PlayMenuBar::init()
{
    if (!kite::Layer::init())
        return false;
    const int32_t deviceClass = AppState::getInstance()->displayClass;
    const float fontSize = labelFontSize(deviceClass);
    setCascadeOpacityEnabled(true);
    labelGap_ = deviceClass >= 2 ? kite::Size(20.0f, 5.0f) : kite::Size(15.0f, 5.0f);

    background_ = adopt(this, kite::ui::Button::create("BlankIcon.png"));
    // The button serves as a backdrop, so it takes no touches itself; the listener below handles
    // the bar's area.
    background_->setEnabled(false);
    background_->setTouchEnabled(false);
    background_->ignoreContentAdaptWithSize(false);
    background_->setAnchorPoint({0.0f, 0.0f});
    background_->setPosition({0.0f, 0.0f});
    trackNode_ = adopt(this, kite::DrawNode::create(2.0f));
    rangeNode_ = adopt(this, kite::DrawNode::create(2.0f));
    startMarker_ = adopt(this, spriteOrEmpty("TimeBarFrom.png"));
    endMarker_ = adopt(this, spriteOrEmpty("TimeBarFrom.png"));
    playMarker_ = adopt(this, spriteOrEmpty("TimeBarAt.png"));
    if (deviceClass == 1)
        playMarker_->setScale(0.9f);
    for (kite::Sprite*& marker : displayMarkers_)
        marker = adopt(this, spriteOrEmpty("TimeBarDisplay.png"));
    playButton_ = adopt(this, kite::ui::Button::create("TimeBarPause.png"));
    playButton_->addTouchEventListener([this](kite::Ref*, kite::ui::Widget::TouchEventType type) {
        if (type == kite::ui::Widget::TouchEventType::ENDED)
            togglePause();
    });
    // Index 0 and 1 are the track's ends, 2 and 3 the range's ends and 4 the range's length. The
    // texts given here are placeholders that updateLabels() replaces.
    for (size_t i = 0; i < labels_.size(); ++i)
        labels_[i] = adopt(this, kite::ui::Text::create(i == 0 ? "5:20" : "7:10", regularFontFile, fontSize));
    updatePlayButton(AppState::getInstance()->replayPaused != 0);

    needsLayout_ = true;
    scheduleUpdate();
    auto* listener = kite::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](kite::Touch* touch, kite::Event*) {
        // -1 means that no touch is followed. A second finger is refused until the first one ends
        // or is cancelled, as the drag fields describe a single touch.
        if (touchId_ != -1)
            return false;
        if (!beginDrag(convertToNodeSpace(touch->getLocation())))
            return false;
        touchId_ = touch->getID();
        return true;
    };
    listener->onTouchMoved = [this](kite::Touch* touch, kite::Event*) {
        if (touch->getID() == touchId_)
            moveDrag(touch->getDelta().x, convertToNodeSpace(touch->getLocation()).x);
    };
    listener->onTouchEnded = [this](kite::Touch* touch, kite::Event*) {
        if (touch->getID() == touchId_)
            endDrag();
    };
    listener->onTouchCancelled = [this](kite::Touch* touch, kite::Event*) {
        if (touch->getID() == touchId_)
            cancelDrag();
    };
    getEventDispatcher()->addEventListenerForNode(listener, this);
    return true;
}

float PlayMenuBar::rangeStartX() const { return rangeStartX_; }
float PlayMenuBar::rangeEndX() const { return rangeEndX_; }
float PlayMenuBar::playX() const { return playX_; }

ReplayTrack PlayMenuBar::trackFor(int64_t windowStart, int64_t windowEnd) const
{
    const float width = getContentSize().width - rightMargin_ - trackX_;
    return ReplayTrack{replayTrackStart(windowStart, windowEnd), windowEnd, trackX_, width};
}

float PlayMenuBar::clampToTrack(float x) const
{
    // The inner max keeps the upper bound from falling below the lower one on a bar too narrow for
    // a track; std::clamp requires that order.
    return std::clamp(x, track_.x, std::max(track_.x, track_.x + track_.width));
}

void PlayMenuBar::layout()
{
    const kite::Size size = getContentSize();
    const int32_t deviceClass = AppState::getInstance()->displayClass;
    background_->setContentSize(size);
    // Built up in two steps: first the outer margin, which places the button, then the button and
    // a gap on top, which end the track. On a bar of 1000 with margin 15, a button of 30 and a gap
    // of 20, the track ends at 935.
    rightMargin_ = deviceClass >= 2 ? 15.0f : 10.0f;
    playButton_->setAnchorPoint({1.0f, 0.5f});
    playButton_->setPosition({size.width - rightMargin_, size.height / 2.0f});
    rightMargin_ += playButton_->getContentSize().width + labelGap_.width;
    track_.x = trackX_;
    track_.width = size.width - rightMargin_ - trackX_;

    const float bandLow = (size.height - markerHeight_) / 2.0f;
    const float bandHigh = (size.height + markerHeight_) / 2.0f;
    const float trackEnd = size.width - rightMargin_;
    trackNode_->clear();
    trackNode_->drawSolidRect({trackX_, bandLow}, {trackEnd, bandHigh}, trackColour);
    rangeNode_->clear();
    rangeNode_->drawSolidRect({trackX_ + rangeInset, bandLow}, {trackEnd - rangeInset, bandHigh}, playingRangeColour);

    const float mid = size.height / 2.0f;
    for (kite::Sprite* marker : {startMarker_, endMarker_}) {
        marker->setAnchorPoint({0.5f, 0.5f});
        marker->setPositionY(mid);
    }
    for (kite::Sprite* marker : displayMarkers_) {
        marker->setAnchorPoint({0.5f, 1.0f});
        marker->setPositionY(bandLow);
    }
    playMarker_->setAnchorPoint({0.5f, 0.0f});
    playMarker_->setPositionY(bandLow);

    // The track's end labels stand clear of a range marker (and the display
    // marker hanging below it) standing at that end, as they do while the
    // range follows the track's ends.
    float markerHalf = 0.0f;
    for (kite::Sprite* marker : {startMarker_, endMarker_, displayMarkers_[0], displayMarkers_[1]})
        markerHalf = std::max(markerHalf, marker->getBoundingBox().size.width / 2.0f);
    markerHalf += endLabelSpacing;
    const float below = bandLow - labelGap_.height;
    labelBelowY_ = below;
    // Above the range markers, which stand taller than the track.
    const float markerTop = mid + startMarker_->getBoundingBox().size.height / 2.0f;
    labelAboveY_ = std::max(bandHigh, markerTop) + labelGap_.height;
    labels_[0]->setPositionX(trackX_ + markerHalf);
    // An anchor with y 0 tells that the label stands above the track; it is placed again on the
    // side it had, at the new height.
    placeStartLabel(labels_[0]->getAnchorPoint().y == 0.0f);
    labels_[1]->setAnchorPoint({1.0f, 1.0f});
    labels_[1]->setPosition({trackEnd - markerHalf, below});
    for (size_t i = 2; i < labels_.size(); ++i) {
        labels_[i]->setAnchorPoint({0.5f, 0.0f});
        labels_[i]->setPositionY(bandHigh + labelGap_.height);
    }
    needsLayout_ = false;
}

bool PlayMenuBar::beginDrag(const kite::Vec2& local)
{
    if (getNumberOfRunningActions() > 0)
        return false;
    const kite::Size size = getContentSize();
    if (!kite::Rect(0.0f, 0.0f, size.width, size.height).containsPoint(local))
        return false;
    const AppState& state = *AppState::getInstance();
    // The window at the start of the drag. update() keeps the track on it while a marker is held,
    // and endDrag() uses it to turn positions into times, even if the window in the state has
    // moved on.
    snapshotStart_ = state.windowStart;
    snapshotEnd_ = state.windowEnd;
    drag_ = Drag::None;
    const float bandLow = (size.height - markerHeight_) / 2.0f;
    // Tested first, so the play marker wins where it covers a range marker. It can be dragged
    // whether or not the range is being edited.
    if (playMarker_->getBoundingBox().containsPoint(local)) {
        drag_ = Drag::Play;
    } else if (state.rangeEditing) {
        if (startMarker_->getBoundingBox().containsPoint(local))
            drag_ = Drag::RangeStart;
        else if (endMarker_->getBoundingBox().containsPoint(local))
            drag_ = Drag::RangeEnd;
        else if (kite::Rect(trackX_, bandLow - markerHeight_, track_.width, 3.0f * markerHeight_)
                     .containsPoint(local)) {
            // The area reaches one marker height beyond the strip on both sides: with markers of
            // 20 on a bar of 100 the strip runs from 40 to 60 and the area from 20 to 80.
            drag_ = Drag::WholeRange;
            rangeWidth_ = rangeEndX() - rangeStartX();
        }
    }
    // True even when no marker was hit: the listener then swallows the touch, and moves and
    // release find drag_ at None.
    return true;
}

void PlayMenuBar::moveDrag(float dx, float localX)
{
    const float left = track_.x;
    const float right = track_.x + track_.width;
    switch (drag_) {
    case Drag::None:
        break;
    case Drag::RangeStart:
        // Moves made while the finger is past the track's ends are dropped; otherwise a marker
        // stopped at the end would start back before the finger has returned to it.
        if (localX < left || localX > right)
            break;
        rangeStartX_ = clampToTrack(rangeStartX_ + dx);
        // A start dragged past the end takes the end along, so the range never turns round: from
        // 100 and 200, a move of 150 gives 250 and 250. Dragging the end does the same the other
        // way.
        rangeEndX_ = std::max(rangeEndX_, rangeStartX_);
        break;
    case Drag::RangeEnd:
        if (localX < left || localX > right)
            break;
        rangeEndX_ = clampToTrack(rangeEndX_ + dx);
        rangeStartX_ = std::min(rangeStartX_, rangeEndX_);
        break;
    case Drag::Play:
        playX_ = clampToTrack(playX_ + dx);
        break;
    // Both ends move by dx and stop at the ends of the track. The min and max keep the range from
    // growing past the width it had when the drag began: 100 to 300 moved by -30 becomes 70 to
    // 270.
    case Drag::WholeRange: {
        const float start = clampToTrack(rangeStartX_ + dx);
        const float end = clampToTrack(rangeEndX_ + dx);
        if (dx < 0.0f) {
            rangeStartX_ = start;
            rangeEndX_ = std::min(end, start + rangeWidth_);
        } else {
            rangeEndX_ = end;
            rangeStartX_ = std::max(start, end - rangeWidth_);
        }
        break;
    }
    }
    // update() does not place the markers while one is held, so the move has to show them itself.
    showMarkers();
}

void PlayMenuBar::endDrag()
{
    if (drag_ != Drag::None) {
        AppState& state = *AppState::getInstance();
        // The positions were dragged on the track of the snapshot, so they are read back on that
        // one and not on the window as it is now.
        const ReplayTrack snapshot = trackFor(snapshotStart_, snapshotEnd_);
        const ReplayRelease r =
            releaseReplayMarkers(snapshot, rangeStartX(), rangeEndX(), playX(), state.windowStart, state.windowEnd);
        state.selectionStart = r.rangeStart;
        state.selectionEnd = r.rangeEnd;
        state.playPosition = r.play;
        // All three times are written whichever marker moved, but the follow flags change just for
        // the kind that was dragged.
        if (drag_ == Drag::Play) {
            state.followPlayPosition = r.playFollows;
        } else {
            state.followWindowStart = r.rangeStartFollows;
            state.followWindowEnd = r.rangeEndFollows;
        }
        if (ViewHost* host = runningViewHost())
            host->requestHistoryReload();
    }
    drag_ = Drag::None;
    // Cleared even when no marker was held, or the listener would refuse the touches that come
    // after.
    touchId_ = -1;
}

// Writes nothing to the state, unlike endDrag(), so the next update() puts the markers back where
// the state has them.
void PlayMenuBar::cancelDrag()
{
    drag_ = Drag::None;
    touchId_ = -1;
}

void PlayMenuBar::togglePause()
{
    AppState& state = *AppState::getInstance();
    state.replayPaused = state.replayPaused == 0 ? 1 : 0;
    updatePlayButton(state.replayPaused != 0);
}

void PlayMenuBar::updatePlayButton(bool paused)
{
    playButton_->loadTextures(paused ? "TimeBarPlay.png" : "TimeBarPause.png", "", "");
    playButton_->setColor(paused ? pausedTint : playingTint);
    shownPaused_ = paused;
}

void PlayMenuBar::update(float)
{
    // A new layout moves the track under everything drawn from it.
    if (needsLayout_) {
        layout();
        // An emptied record equals nothing, so the steps below draw everything again on the new
        // layout.
        labelsShown_.reset();
        tintShown_.reset();
        rangeShown_.reset();
    }
    const AppState& state = *AppState::getInstance();
    // A drag works on the window as it was when the drag began, so that its
    // markers and labels mean what its release will write.
    track_ =
        drag_ == Drag::None ? trackFor(state.windowStart, state.windowEnd) : trackFor(snapshotStart_, snapshotEnd_);
    const bool captureOpen = state.captureReplayMode;
    // The order matters: placing the markers needs the track set above, and the labels and the
    // strip read the positions it leaves.
    if (drag_ == Drag::None)
        placeMarkers();
    updateLabels(captureOpen, state.rangeEditing);
    const bool paused = state.replayPaused >= 1 && state.replayPaused <= 3;
    tint(paused);
    drawRange(state.rangeEditing, paused);
}

void PlayMenuBar::placeMarkers()
{
    const AppState& state = *AppState::getInstance();
    rangeStartX_ = track_.xOf(state.selectionStart);
    rangeEndX_ = track_.xOf(state.selectionEnd);
    playX_ = track_.xOf(state.playPosition);
    showMarkers();
}

void PlayMenuBar::showMarkers()
{
    // The clock moves the markers by fractions of a pixel on every pass (on
    // a day-long track the play marker crawls 0.007 px a second): each
    // stands on the nearest whole device pixel, so that a frame is drawn
    // only when one of them moves on screen.
    const float pixels = devicePixelsPerPoint(*this);
    // The rounding is for the screen alone. rangeStartX_, rangeEndX_ and playX_ keep their exact
    // values, so drag steps smaller than a pixel add up.
    const auto shown = [pixels](float x) { return onDevicePixel(x, pixels); };
    startMarker_->setPositionX(shown(rangeStartX_));
    endMarker_->setPositionX(shown(rangeEndX_));
    playMarker_->setPositionX(shown(playX_));
    // The first display marker stands at the track's start once the range
    // reaches it, just inside it otherwise; the second follows the end.
    const bool atStart = rangeStartX_ <= track_.x;
    displayMarkers_[0]->setAnchorPoint({atStart ? 0.5f : 0.0f, 1.0f});
    displayMarkers_[0]->setPositionX(shown(atStart ? track_.x : rangeStartX_));
    displayMarkers_[1]->setPositionX(shown(rangeEndX_));
}

void PlayMenuBar::updateLabels(bool captureOpen, bool editing)
{
    const int64_t start = track_.start;
    const int64_t end = track_.end;
    // While a drag runs the markers say where the touch put them.
    const int64_t rangeStart = track_.timeAt(rangeStartX());
    const int64_t rangeEnd = track_.timeAt(rangeEndX());
    // Gathers what the labels depend on, to be compared with the last set. Times are kept in whole
    // seconds, so texts are not rebuilt for changes too small to show.
    LabelsShown shown;
    shown.captureOpen = captureOpen;
    // A start of 0 or less means that there is no window to measure; the -1 keeps that case apart
    // from a real length, and the label shows dashes.
    shown.windowSeconds = start <= 0 ? -1 : (end - start) / 1000;
    shown.captureEnd = captureOpen && start > 0 ? end : 0;
    shown.editing = editing;
    if (editing) {
        // Counted back from the track's end: with the end at 600,000 ms, a range from 480,000 to
        // 570,000 gives 120 s, 30 s and a length of 90 s.
        shown.toRangeStart = (end - rangeStart) / 1000;
        shown.toRangeEnd = (end - rangeEnd) / 1000;
        shown.rangeLength = (rangeEnd - rangeStart) / 1000;
        // Where the markers stand on screen, so that the labels move with
        // them, pixel by pixel.
        shown.rangeStartX = startMarker_->getPositionX();
        shown.rangeEndX = endMarker_->getPositionX();
        // No text uses it, but the play marker can cover the label of the range's end, so its
        // moves must lead to a new check below.
        shown.playX = playMarker_->getPositionX();
    }
    if (labelsShown_ == shown)
        return;
    labelsShown_ = shown;

    // A replay records nothing (the link holds its data until Live): the
    // track's start says so, above the track, where only the play marker
    // passes; while the range is edited its labels take that place.
    if (captureOpen)
        labels_[0]->setString(LOCALIZE("CAPTURE_REPLAY_NOT_RECORDING"));
    else
        labels_[0]->setString(start <= 0 ? "--:--" : formatDuration(shown.windowSeconds));
    placeStartLabel(captureOpen && !editing);
    labels_[1]->setString(captureOpen && start > 0 ? captureEndText(end) : "0s");
    if (!editing)
        return;
    labels_[2]->setString(formatDuration(shown.toRangeStart));
    labels_[2]->setPositionX(shown.rangeStartX);
    labels_[3]->setString(formatDuration(shown.toRangeEnd));
    labels_[3]->setPositionX(shown.rangeEndX);
    labels_[4]->setString(formatDuration(shown.rangeLength));
    labels_[4]->setPositionX((shown.rangeStartX + shown.rangeEndX) / 2.0f);

    // Each label is shown or hidden once a frame: a label hidden and shown
    // again within a frame would change the screen for nothing.
    const auto covers = [](const kite::Node* over, const kite::Node* label) {
        return over->isVisible() && over->getBoundingBox().intersectsRect(label->getBoundingBox());
    };
    // Overlaps are settled by rank. The label of the range's start stays, that of its end gives
    // way to it and to the play marker, and the length gives way to the start and to the end,
    // unless the end is hidden itself. This has to follow the new texts and positions, because
    // they decide the boxes.
    const bool endShown = !covers(labels_[2], labels_[3]) && !covers(playMarker_, labels_[3]);
    labels_[3]->setVisible(endShown);
    labels_[4]->setVisible(!covers(labels_[2], labels_[4]) && !(endShown && covers(labels_[3], labels_[4])));
}

void PlayMenuBar::placeStartLabel(bool above)
{
    // The anchor is the edge that faces the track, so the text extends away from it at either
    // height. layout() reads it back to learn the side.
    labels_[0]->setAnchorPoint({0.0f, above ? 0.0f : 1.0f});
    labels_[0]->setPositionY(above ? labelAboveY_ : labelBelowY_);
}

void PlayMenuBar::tint(bool paused)
{
    // The play button is also turned by its own press.
    if (paused != shownPaused_)
        updatePlayButton(paused);
    // Kept apart from shownPaused_: a press changes the button at once, and the markers follow
    // here on the next pass. After a layout the record is empty and the markers are coloured
    // again.
    if (tintShown_ == paused)
        return;
    tintShown_ = paused;
    const kite::Color3B colour = paused ? pausedTint : playingTint;
    for (kite::Node* marker : {static_cast<kite::Node*>(startMarker_), static_cast<kite::Node*>(endMarker_),
                               static_cast<kite::Node*>(playMarker_), static_cast<kite::Node*>(displayMarkers_[0]),
                               static_cast<kite::Node*>(displayMarkers_[1])})
        marker->setColor(colour);
}

void PlayMenuBar::drawRange(bool editing, bool paused)
{
    const kite::Size size = getContentSize();
    // Unedited, the strip spans the whole track whatever the range; edited,
    // it is shaded up to the markers where they stand on screen.
    const float startX = startMarker_->getPositionX();
    const float endX = endMarker_->getPositionX();
    // The marker positions count just while editing; otherwise they are recorded as 0, so that
    // moving markers do not cause the plain strip to be drawn again.
    const RangeShown shown{
        editing, paused, track_.x, track_.width, size.height, editing ? startX : 0.0f, editing ? endX : 0.0f};
    if (rangeShown_ == shown)
        return;
    rangeShown_ = shown;
    // The range markers and their labels are hidden through opacity. Visibility is left to
    // updateLabels(), which uses it to settle overlaps.
    const uint8_t opacity = editing ? 255 : 0;
    for (kite::Node* node : {static_cast<kite::Node*>(startMarker_), static_cast<kite::Node*>(endMarker_),
                             static_cast<kite::Node*>(labels_[2]), static_cast<kite::Node*>(labels_[3]),
                             static_cast<kite::Node*>(labels_[4])})
        node->setOpacity(opacity);
    const float low = (size.height - markerHeight_) / 2.0f;
    const float high = (size.height + markerHeight_) / 2.0f;
    const float right = track_.x + track_.width;
    rangeNode_->clear();
    if (!editing) {
        // The plain strip stops short of both ends: a track from 20 to 820 gives a strip from 60
        // to 780.
        rangeNode_->drawSolidRect({track_.x + rangeInset, low}, {right - rangeInset, high},
                                  paused ? pausedRangeColour : playingRangeColour);
        return;
    }
    rangeNode_->drawSolidRect({track_.x, low}, {startX, high}, shadeColour);
    // With alpha 0 this part leaves the track's own grey to show between the two shaded ones.
    rangeNode_->drawSolidRect({startX, low}, {endX, high}, clearColour);
    rangeNode_->drawSolidRect({endX, low}, {right, high}, shadeColour);
}
