/*
 * Draws the replay track with its range, play position and time labels, and turns drags on it into
 * times in AppState. On each frame update() settles the track, then the markers, and only then the
 * labels and the strip, which read the marker positions. A drag moves the markers directly,
 * measured against the window saved when it began; its release converts their positions to times,
 * while a cancel writes nothing. Labels, tint and strip each remember what they last showed and do
 * nothing while that still holds.
 */
#include "ui/scene/ReplayTimeBar.h"

#include "2d/DrawNode.h"
#include "2d/Sprite.h"
#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "base/EventListenerTouch.h"
#include "base/Touch.h"
#include "records/Format.h"
#include "state/AppState.h"
#include "ui/Button.h"
#include "ui/Text.h"
#include "ui/scene/SpriteOrEmpty.h"
#include "ui/views/ViewHost.h"
#include "ui/views/ViewLabels.h"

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
// Cut from both ends of the strip when the range is not being edited: a track from 10 to 410 gets
// a strip from 50 to 370.
constexpr float rangeInset = 40.0f;
// Between a track end label and a marker standing at that end.
constexpr float endLabelSpacing = 2.0f;

// Any class other than 0 and 1 gets the largest size.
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
    // AppState's times are in milliseconds, time_t here in whole seconds; the division drops the
    // rest.
    const std::time_t seconds = static_cast<std::time_t>(endMs / 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    // The format gives 14 characters, as in 12/31/25 23:59, so the text and its terminator fit
    // well within 32.
    char text[32];
    std::strftime(text, sizeof text, "%m/%d/%y %H:%M", &local);
    return text;
}

// Adds the node as a child with cascading opacity, so that fading the bar or its container fades
// what is inside it too. Returns the node with its own type, ready to be stored in a member.
template <typename T>
T* adopt(kite::Node* parent, T* node)
{
    node->setCascadeOpacityEnabled(true);
    parent->addChild(node);
    return node;
}

} // namespace

PlayMenuBar* PlayMenuBar::create()
{
    auto* bar = new (std::nothrow) PlayMenuBar;
    if (bar && bar->init()) {
        // The caller gets an autoreleased bar and must add it to a parent or retain it to keep it.
        // When init() fails the bar is deleted and null returned.
        bar->autorelease();
        return bar;
    }
    delete bar;
    return nullptr;
}

bool PlayMenuBar::init()
{
    if (!kite::Layer::init())
        return false;
    const int32_t deviceClass = AppState::getInstance()->displayClass;
    const float fontSize = labelFontSize(deviceClass);
    setCascadeOpacityEnabled(true);
    _labelGap = deviceClass >= 2 ? kite::Size(20.0f, 5.0f) : kite::Size(15.0f, 5.0f);

    _background = adopt(this, kite::ui::Button::create("BlankIcon.png"));
    _background->setEnabled(false);
    _background->setTouchEnabled(false);
    _background->ignoreContentAdaptWithSize(false);
    _background->setAnchorPoint({0.0f, 0.0f});
    _background->setPosition({0.0f, 0.0f});
    _trackNode = adopt(this, kite::DrawNode::create(2.0f));
    _rangeNode = adopt(this, kite::DrawNode::create(2.0f));
    _startMarker = adopt(this, spriteOrEmpty("TimeBarFrom.png"));
    _endMarker = adopt(this, spriteOrEmpty("TimeBarFrom.png"));
    _playMarker = adopt(this, spriteOrEmpty("TimeBarAt.png"));
    if (deviceClass == 1)
        _playMarker->setScale(0.9f);
    // Taken by reference to the pointer, so the loop fills the array itself.
    for (kite::Sprite*& marker : _displayMarkers)
        marker = adopt(this, spriteOrEmpty("TimeBarDisplay.png"));
    _playButton = adopt(this, kite::ui::Button::create("TimeBarPause.png"));
    _playButton->addTouchEventListener([this](kite::Ref*, kite::ui::Widget::TouchEventType type) {
        if (type == kite::ui::Widget::TouchEventType::ENDED)
            togglePause();
    });
    // The texts are placeholders: the first update() replaces those of the two end labels, and
    // editing the range replaces the others.
    for (size_t i = 0; i < _labels.size(); ++i)
        _labels[i] = adopt(this, kite::ui::Text::create(i == 0 ? "5:20" : "7:10", regularFontFile, fontSize));
    updatePlayButton(AppState::getInstance()->replayPaused != 0);

    // The layout is left to the first update(), when the content size given by the owner is known.
    _needsLayout = true;
    scheduleUpdate();
    auto* listener = kite::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](kite::Touch* touch, kite::Event*) {
        // One touch at a time: -1 means no touch is held, and a second finger is refused until the
        // first ends or is cancelled. The handlers below compare the id for the same reason.
        if (_touchId != -1)
            return false;
        if (!beginDrag(convertToNodeSpace(touch->getLocation())))
            return false;
        _touchId = touch->getID();
        return true;
    };
    listener->onTouchMoved = [this](kite::Touch* touch, kite::Event*) {
        if (touch->getID() == _touchId)
            moveDrag(touch->getDelta().x, convertToNodeSpace(touch->getLocation()).x);
    };
    listener->onTouchEnded = [this](kite::Touch* touch, kite::Event*) {
        if (touch->getID() == _touchId)
            endDrag();
    };
    listener->onTouchCancelled = [this](kite::Touch* touch, kite::Event*) {
        if (touch->getID() == _touchId)
            cancelDrag();
    };
    getEventDispatcher()->addEventListenerForNode(listener, this);
    return true;
}

// While a drag runs, the marker positions are the only record of the range and play position;
// AppState still holds the old times until the release.
float PlayMenuBar::rangeStartX() const { return _startMarker->getPositionX(); }
float PlayMenuBar::rangeEndX() const { return _endMarker->getPositionX(); }
float PlayMenuBar::playX() const { return _playMarker->getPositionX(); }

ReplayTrack PlayMenuBar::trackFor(int64_t windowStart, int64_t windowEnd) const
{
    // With a content width of 500, a right margin of 75 and the track starting at 10, the track is
    // 415 wide.
    const float width = getContentSize().width - _rightMargin - _trackX;
    return ReplayTrack{replayTrackStart(windowStart, windowEnd), windowEnd, _trackX, width};
}

float PlayMenuBar::clampToTrack(float x) const
{
    // std::clamp needs its upper bound to be no less than its lower one. On a bar too narrow for a
    // track the width is negative, and the max then pins x to the track's start.
    return std::clamp(x, _track.x, std::max(_track.x, _track.x + _track.width));
}

void PlayMenuBar::layout()
{
    const kite::Size size = getContentSize();
    const int32_t deviceClass = AppState::getInstance()->displayClass;
    _background->setContentSize(size);
    // Set afresh on each layout, because the play button's width is added to it below. The button
    // is placed with the bare margin first; with a margin of 15, a button 40 wide and a gap of 20,
    // the track then ends 75 short of the right edge.
    _rightMargin = deviceClass >= 2 ? 15.0f : 10.0f;
    _playButton->setAnchorPoint({1.0f, 0.5f});
    _playButton->setPosition({size.width - _rightMargin, size.height / 2.0f});
    _rightMargin += _playButton->getContentSize().width + _labelGap.width;
    _track.x = _trackX;
    _track.width = size.width - _rightMargin - _trackX;

    // The band is centred and one marker height tall: for a bar 60 high and markers of 10 it runs
    // from 25 to 35.
    const float bandLow = (size.height - _markerHeight) / 2.0f;
    const float bandHigh = (size.height + _markerHeight) / 2.0f;
    const float trackEnd = size.width - _rightMargin;
    _trackNode->clear();
    _trackNode->drawSolidRect({_trackX, bandLow}, {trackEnd, bandHigh}, trackColour);
    _rangeNode->clear();
    _rangeNode->drawSolidRect({_trackX + rangeInset, bandLow}, {trackEnd - rangeInset, bandHigh}, playingRangeColour);

    const float mid = size.height / 2.0f;
    for (kite::Sprite* marker : {_startMarker, _endMarker}) {
        marker->setAnchorPoint({0.5f, 0.5f});
        marker->setPositionY(mid);
    }
    // Display markers hang below the band by their top edge, whereas the play marker rises from
    // the band's lower edge.
    for (kite::Sprite* marker : _displayMarkers) {
        marker->setAnchorPoint({0.5f, 1.0f});
        marker->setPositionY(bandLow);
    }
    _playMarker->setAnchorPoint({0.5f, 0.0f});
    _playMarker->setPositionY(bandLow);

    // The track's end labels stand clear of a range marker (and the display
    // marker hanging below it) standing at that end, as they do while the
    // range follows the track's ends.
    float markerHalf = 0.0f;
    // The bounding box takes in a marker's scale. If the widest is 20, the labels start 10 + 2 =
    // 12 inside the track's ends.
    for (kite::Sprite* marker : {_startMarker, _endMarker, _displayMarkers[0], _displayMarkers[1]})
        markerHalf = std::max(markerHalf, marker->getBoundingBox().size.width / 2.0f);
    markerHalf += endLabelSpacing;
    const float below = bandLow - _labelGap.height;
    _labels[0]->setAnchorPoint({0.0f, 1.0f});
    _labels[0]->setPosition({_trackX + markerHalf, below});
    _labels[1]->setAnchorPoint({1.0f, 1.0f});
    _labels[1]->setPosition({trackEnd - markerHalf, below});
    // Only the height is fixed here; updateLabels() sets x from the markers while the range is
    // edited.
    for (size_t i = 2; i < _labels.size(); ++i) {
        _labels[i]->setAnchorPoint({0.5f, 0.0f});
        _labels[i]->setPositionY(bandHigh + _labelGap.height);
    }
    _needsLayout = false;
}

bool PlayMenuBar::beginDrag(const kite::Vec2& local)
{
    // No drag starts while the bar itself is being animated.
    if (getNumberOfRunningActions() > 0)
        return false;
    const kite::Size size = getContentSize();
    if (!kite::Rect(0.0f, 0.0f, size.width, size.height).containsPoint(local))
        return false;
    const AppState& state = *AppState::getInstance();
    // The window can move on while the finger is down, so the drag keeps the bounds it started
    // with; update() and endDrag() both build their track from them.
    _snapshotStart = state.windowStart;
    _snapshotEnd = state.windowEnd;
    _drag = Drag::None;
    const float bandLow = (size.height - _markerHeight) / 2.0f;
    // The play marker is tested first and wins where it overlaps a range marker. It can be dragged
    // at any time, the range only while it is being edited.
    if (_playMarker->getBoundingBox().containsPoint(local)) {
        _drag = Drag::Play;
    } else if (state.rangeEditing) {
        if (_startMarker->getBoundingBox().containsPoint(local))
            _drag = Drag::RangeStart;
        else if (_endMarker->getBoundingBox().containsPoint(local))
            _drag = Drag::RangeEnd;
        else if (kite::Rect(_trackX, bandLow - _markerHeight, _track.width, 3.0f * _markerHeight)
                     .containsPoint(local)) {
            _drag = Drag::WholeRange;
            _rangeWidth = rangeEndX() - rangeStartX();
        }
    }
    // A touch inside the bar is claimed even when it grabs nothing; the drag then stays None,
    // moves nothing and writes nothing at its end.
    return true;
}

void PlayMenuBar::moveDrag(float dx, float localX)
{
    const float left = _track.x;
    const float right = _track.x + _track.width;
    switch (_drag) {
    case Drag::None:
        break;
    case Drag::RangeStart:
        // Movement is ignored while the finger is beyond the track's ends, and the marker waits
        // where it was.
        if (localX < left || localX > right)
            break;
        _startMarker->setPositionX(clampToTrack(rangeStartX() + dx));
        // The start pushes the end along rather than passing it: with the end at 120, a start
        // dragged to 130 takes the end to 130 too. RangeEnd does the same the other way round.
        if (rangeStartX() > rangeEndX())
            _endMarker->setPositionX(rangeStartX());
        break;
    case Drag::RangeEnd:
        if (localX < left || localX > right)
            break;
        _endMarker->setPositionX(clampToTrack(rangeEndX() + dx));
        if (rangeEndX() < rangeStartX())
            _startMarker->setPositionX(rangeEndX());
        break;
    case Drag::Play:
        _playMarker->setPositionX(clampToTrack(playX() + dx));
        break;
    case Drag::WholeRange: {
        const float start = clampToTrack(rangeStartX() + dx);
        const float end = clampToTrack(rangeEndX() + dx);
        if (dx < 0.0f) {
            _startMarker->setPositionX(start);
            _endMarker->setPositionX(std::min(end, start + _rangeWidth));
        } else {
            _endMarker->setPositionX(end);
            _startMarker->setPositionX(std::max(start, end - _rangeWidth));
        }
        break;
    }
    }
}

void PlayMenuBar::endDrag()
{
    if (_drag != Drag::None) {
        AppState& state = *AppState::getInstance();
        // Positions are turned into times with the window they were drawn against. The live bounds
        // are passed as well, since the window may have moved since the drag began.
        const ReplayTrack snapshot = trackFor(_snapshotStart, _snapshotEnd);
        const ReplayRelease r =
            releaseReplayMarkers(snapshot, rangeStartX(), rangeEndX(), playX(), state.windowStart, state.windowEnd);
        state.selectionStart = r.rangeStart;
        state.selectionEnd = r.rangeEnd;
        state.playPosition = r.play;
        // All three times are written after any drag, but the follow flags only for what was
        // dragged: moving the play marker leaves the range's flags alone, and the reverse.
        if (_drag == Drag::Play) {
            state.followPlayPosition = r.playFollows;
        } else {
            state.followWindowStart = r.rangeStartFollows;
            state.followWindowEnd = r.rangeEndFollows;
        }
        // Without a running view host there is nothing to reload, and the new times simply stay in
        // AppState.
        if (ViewHost* host = runningViewHost())
            host->requestHistoryReload();
    }
    _drag = Drag::None;
    _touchId = -1;
}

// Nothing is written to AppState, so the next update() puts the markers back where its times say.
void PlayMenuBar::cancelDrag()
{
    _drag = Drag::None;
    _touchId = -1;
}

void PlayMenuBar::togglePause()
{
    AppState& state = *AppState::getInstance();
    // Any non-zero value becomes 0 and only 0 becomes 1, so a state of 2 is resumed by one press.
    state.replayPaused = state.replayPaused == 0 ? 1 : 0;
    updatePlayButton(state.replayPaused != 0);
}

void PlayMenuBar::updatePlayButton(bool paused)
{
    _playButton->loadTextures(paused ? "TimeBarPlay.png" : "TimeBarPause.png", "", "");
    _playButton->setColor(paused ? pausedTint : playingTint);
    // Remembered so that tint() reloads the button only when the state differs from what it shows.
    _shownPaused = paused;
}

void PlayMenuBar::update(float)
{
    // A new layout moves the track under everything drawn from it.
    if (_needsLayout) {
        layout();
        // Empty records match nothing, which forces the labels, tint and strip to be done again at
        // the new geometry.
        _labelsShown.reset();
        _tintShown.reset();
        _rangeShown.reset();
    }
    const AppState& state = *AppState::getInstance();
    // A drag works on the window as it was when the drag began, so that its
    // markers and labels mean what its release will write.
    _track =
        _drag == Drag::None ? trackFor(state.windowStart, state.windowEnd) : trackFor(_snapshotStart, _snapshotEnd);
    const bool captureOpen = state.captureReplayMode;
    // Skipped during a drag, or the times in AppState would pull the markers out from under the
    // finger.
    if (_drag == Drag::None)
        placeMarkers();
    updateLabels(captureOpen, state.rangeEditing);
    const bool paused = state.replayPaused >= 1 && state.replayPaused <= 3;
    tint(paused);
    drawRange(state.rangeEditing, paused);
}

void PlayMenuBar::placeMarkers()
{
    const AppState& state = *AppState::getInstance();
    _startMarker->setPositionX(_track.xOf(state.selectionStart));
    _endMarker->setPositionX(_track.xOf(state.selectionEnd));
    _playMarker->setPositionX(_track.xOf(state.playPosition));
    // The first display marker stands at the track's start once the range
    // reaches it, just inside it otherwise; the second follows the end.
    const bool atStart = rangeStartX() <= _track.x;
    // The anchor changes with the position: centred on the track's start, or with its left edge on
    // the range start when that lies further in.
    _displayMarkers[0]->setAnchorPoint({atStart ? 0.5f : 0.0f, 1.0f});
    _displayMarkers[0]->setPositionX(atStart ? _track.x : rangeStartX());
    _displayMarkers[1]->setPositionX(rangeEndX());
}

void PlayMenuBar::updateLabels(bool captureOpen, bool editing)
{
    const int64_t start = _track.start;
    const int64_t end = _track.end;
    // While a drag runs the markers say where the touch put them.
    const int64_t rangeStart = _track.timeAt(rangeStartX());
    const int64_t rangeEnd = _track.timeAt(rangeEndX());
    LabelsShown shown;
    shown.captureOpen = captureOpen;
    // A window start of 0 or less means there is no start time; -1 stands for that in the record,
    // and the label shows dashes, or nothing in capture replay.
    shown.windowSeconds = start <= 0 ? -1 : (end - start) / 1000;
    shown.captureEnd = captureOpen && start > 0 ? end : 0;
    shown.editing = editing;
    // The range fields keep their defaults when not editing, so marker movement then causes no
    // label work.
    if (editing) {
        // Counted back from the window's end: with the end at 600000 ms and the range start at
        // 420000 ms the label gives 180 seconds.
        shown.toRangeStart = (end - rangeStart) / 1000;
        shown.toRangeEnd = (end - rangeEnd) / 1000;
        shown.rangeLength = (rangeEnd - rangeStart) / 1000;
        shown.rangeStartX = rangeStartX();
        shown.rangeEndX = rangeEndX();
        shown.playX = playX();
    }
    if (_labelsShown == shown)
        return;
    _labelsShown = shown;

    if (start <= 0)
        _labels[0]->setString(captureOpen ? "" : "--:--");
    else
        _labels[0]->setString(captureOpen ? "" : formatDuration(shown.windowSeconds));
    _labels[1]->setString(captureOpen && start > 0 ? captureEndText(end) : "0s");
    // The range labels need no hiding here, as drawRange() sets their opacity to 0 when editing
    // stops.
    if (!editing)
        return;
    _labels[2]->setString(formatDuration(shown.toRangeStart));
    _labels[2]->setPositionX(shown.rangeStartX);
    _labels[3]->setString(formatDuration(shown.toRangeEnd));
    _labels[3]->setPositionX(shown.rangeEndX);
    _labels[4]->setString(formatDuration(shown.rangeLength));
    _labels[4]->setPositionX((shown.rangeStartX + shown.rangeEndX) / 2.0f);

    // Each label is shown or hidden once a frame: a label hidden and shown
    // again within a frame would change the screen for nothing.
    const auto covers = [](const kite::Node* over, const kite::Node* label) {
        // Compares the boxes as they now stand, so texts and positions must be set before it is
        // used. Something hidden covers nothing.
        return over->isVisible() && over->getBoundingBox().intersectsRect(label->getBoundingBox());
    };
    // The range start's label has priority and stays. The end's label gives way to it and to the
    // play marker, and the length label gives way to the start's label and to the end's only if
    // that one is shown.
    const bool endShown = !covers(_labels[2], _labels[3]) && !covers(_playMarker, _labels[3]);
    _labels[3]->setVisible(endShown);
    _labels[4]->setVisible(!covers(_labels[2], _labels[4]) && !(endShown && covers(_labels[3], _labels[4])));
}

void PlayMenuBar::tint(bool paused)
{
    // The play button is also turned by its own press.
    if (paused != _shownPaused)
        updatePlayButton(paused);
    // Holds no value after a new layout, so the markers are coloured again even if the paused
    // state is the same.
    if (_tintShown == paused)
        return;
    _tintShown = paused;
    const kite::Color3B colour = paused ? pausedTint : playingTint;
    for (kite::Node* marker : {static_cast<kite::Node*>(_startMarker), static_cast<kite::Node*>(_endMarker),
                               static_cast<kite::Node*>(_playMarker), static_cast<kite::Node*>(_displayMarkers[0]),
                               static_cast<kite::Node*>(_displayMarkers[1])})
        marker->setColor(colour);
}

void PlayMenuBar::drawRange(bool editing, bool paused)
{
    const kite::Size size = getContentSize();
    // Unedited, the strip spans the whole track whatever the range.
    const RangeShown shown{editing,
                           paused,
                           _track.x,
                           _track.width,
                           size.height,
                           editing ? rangeStartX() : 0.0f,
                           editing ? rangeEndX() : 0.0f};
    if (_rangeShown == shown)
        return;
    _rangeShown = shown;
    const uint8_t opacity = editing ? 255 : 0;
    // The range markers and their three labels are hidden by opacity alone; visibility is left to
    // updateLabels(), which uses it to settle overlaps.
    for (kite::Node* node : {static_cast<kite::Node*>(_startMarker), static_cast<kite::Node*>(_endMarker),
                             static_cast<kite::Node*>(_labels[2]), static_cast<kite::Node*>(_labels[3]),
                             static_cast<kite::Node*>(_labels[4])})
        node->setOpacity(opacity);
    const float low = (size.height - _markerHeight) / 2.0f;
    const float high = (size.height + _markerHeight) / 2.0f;
    const float right = _track.x + _track.width;
    _rangeNode->clear();
    if (!editing) {
        _rangeNode->drawSolidRect({_track.x + rangeInset, low}, {right - rangeInset, high},
                                  paused ? pausedRangeColour : playingRangeColour);
        return;
    }
    // While editing, the parts outside the range are shaded and the range itself stays clear,
    // letting the track show through. With a range from 100 to 250 on a track from 10 to 410, the
    // shades cover 10 to 100 and 250 to 410.
    _rangeNode->drawSolidRect({_track.x, low}, {rangeStartX(), high}, shadeColour);
    _rangeNode->drawSolidRect({rangeStartX(), low}, {rangeEndX(), high}, clearColour);
    _rangeNode->drawSolidRect({rangeEndX(), low}, {right, high}, shadeColour);
}
