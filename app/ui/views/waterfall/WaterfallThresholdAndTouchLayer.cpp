/*
 * Turns touches and arrow keys into changes of two shared settings in the app state, the colour
 * thresholds and the display span, and draws the thresholds back from that state. Touch handlers
 * first settle in dragMode_ what a gesture means, and later moves act on it: one finger shifts a
 * threshold and marks the waterfalls dirty, two fingers step the span. draw() reads the settings
 * afresh, so markers, boxes and colour bar follow changes made elsewhere too. Drag and drawing use
 * the same scale from levelRange() and plot(), which keeps a dragged marker under the finger.
 * init() must succeed before the rest runs, since the handlers and draw() use its child nodes
 * unchecked.
 */
#include "ui/views/waterfall/WaterfallThresholdAndTouchLayer.h"

#include "2d/DrawNode.h"
#include "2d/Label.h"
#include "2d/Sprite.h"
#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "base/EventListenerKeyboard.h"
#include "base/EventListenerTouch.h"
#include "base/Touch.h"
#include "platform/GLView.h"
#include "records/Decibels.h"
#include "records/Format.h"
#include "records/StateLock.h"
#include "records/Time.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "services/Localization.h"
#include "state/AppState.h"
#include "ui/views/common/ColorMap.h"
#include "ui/views/common/DisplayTimeSpans.h"
#include "ui/views/common/LayerFactory.h"
#include "ui/views/common/SpriteTextureSize.h"
#include "ui/views/common/ValueBox.h"
#include "ui/views/common/ViewHost.h"
#include "ui/views/common/ViewLabels.h"
#include "ui/views/overlay/ScalingPopoverLayer.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// One image holds the bubble's shapes in its quarters; placeMarker() picks the quarter by where
// the threshold lies.
constexpr const char* thresholdBubbleImage = "WhiteBubbleTextureMap.png";
// Indexed by the app state's displayClass, so the order of the entries matters.
constexpr std::array<float, 4> thresholdFontSizes{14.0f, 12.0f, 16.0f, 16.0f};
// Vertical travel of both fingers together, in layer units, that makes one step of the display
// window.
constexpr float thresholdPinchStep = 100.0f;
constexpr int64_t keyPopoverMs = 1500;
// The frame timer and the clock the popover reads may differ by a frame.
constexpr float popoverEndSlack = 0.05f;

// A dBm value is relative to 1 mW, so its linear form is in milliwatts and the factor 0.001 makes
// it watts: 30 dBm is 1000 mW, shown as 1 W.
std::string thresholdText(float dbm, bool watts)
{
    return watts ? formatWithSIPrefixAuto(false, dbToLinear(dbm) * 0.001f) + "W" : formatFixed(2, dbm) + "dBm";
}

// The table is packed as three bytes per entry, so entry i starts at byte 3 * i, and i must stay
// below the table's entry count.
kite::Color4F entry(const uint8_t* colours, int i, float alpha)
{
    const uint8_t* c = colours + 3 * i;
    return {c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, alpha};
}

} // namespace

WaterfallThresholdAndTouchLayer::~WaterfallThresholdAndTouchLayer()
{
    // Balances the retain() calls of init(). The casts give the list's elements one common type,
    // which the braces need.
    for (kite::Node* node : {static_cast<kite::Node*>(lowerMarker_), static_cast<kite::Node*>(upperMarker_),
                             static_cast<kite::Node*>(lowerLabel_), static_cast<kite::Node*>(upperLabel_),
                             static_cast<kite::Node*>(drawNode_)})
        if (node)
            node->release();
}

WaterfallThresholdAndTouchLayer* WaterfallThresholdAndTouchLayer::create()
{
    return create(*AppState::getInstance(), nullptr);
}

WaterfallThresholdAndTouchLayer* WaterfallThresholdAndTouchLayer::create(AppState& state, ViewHost* host)
{
    return LayerFactory::make<WaterfallThresholdAndTouchLayer>(state, host);
}

// Without a host of its own the layer looks up the running one at each call, so the result can
// differ between calls and callers must check it for null.
ViewHost* WaterfallThresholdAndTouchLayer::host() const { return host_ ? host_ : runningViewHost(); }

bool WaterfallThresholdAndTouchLayer::init()
{
    if (!FrameTimedLayer::init())
        return false;
    auto* touches = kite::EventListenerTouchOneByOne::create();
    // Touches claimed here still go on to other listeners, so a tap that hits no marker is not
    // lost to them.
    touches->setSwallowTouches(false);
    touches->onTouchBegan = [this](kite::Touch* t, kite::Event* e) { return onTouchBegan(t, e); };
    touches->onTouchMoved = [this](kite::Touch* t, kite::Event* e) { onTouchMoved(t, e); };
    touches->onTouchEnded = [this](kite::Touch* t, kite::Event* e) { onTouchEnded(t, e); };
    touches->onTouchCancelled = [this](kite::Touch* t, kite::Event* e) { onTouchCancelled(t, e); };
    auto* keys = kite::EventListenerKeyboard::create();
    keys->onKeyPressed = [this](kite::EventKeyboard::KeyCode key, kite::Event* e) { onKeyPressed(key, e); };
    keys->onKeyReleased = [](kite::EventKeyboard::KeyCode, kite::Event*) {};
    kite::EventDispatcher* dispatcher = kite::Director::getInstance()->getEventDispatcher();
    dispatcher->addEventListenerForNode(touches, this);
    dispatcher->addEventListenerForNode(keys, this);

    // A class outside the table keeps the default fontSize_ of the header.
    const int32_t deviceClass = state_->displayClass;
    if (deviceClass >= 0 && deviceClass < static_cast<int32_t>(thresholdFontSizes.size()))
        fontSize_ = thresholdFontSizes[static_cast<size_t>(deviceClass)];
    drawNode_ = kite::DrawNode::create(2.0f);
    drawNode_->retain();
    addChild(drawNode_);
    // The sample is only measured, not added as a child. Its width plus a quarter (80 becomes 100)
    // gives the value boxes a fixed size, so they don't jump as the digits change during a drag.
    if (kite::Label* sample = createViewLabel("-00000.00dBm", fontSize_))
        templateSize_ = kite::Size(sample->getContentSize().width * 1.25f, sample->getContentSize().height);
    lowerLabel_ = createViewLabel("-00.00 dBm", fontSize_);
    upperLabel_ = createViewLabel("-00.00 dBm", fontSize_);
    if (!lowerLabel_ || !upperLabel_)
        return false;
    for (kite::Label* label : {lowerLabel_, upperLabel_}) {
        label->retain();
        label->setTextColor({255, 255, 255, 255});
        addChild(label);
    }
    lowerMarker_ = kite::Sprite::create(thresholdBubbleImage);
    upperMarker_ = kite::Sprite::create(thresholdBubbleImage);
    if (!lowerMarker_ || !upperMarker_)
        return false;
    const kite::Size t = spriteTextureSize(lowerMarker_);
    for (kite::Sprite* marker : {lowerMarker_, upperMarker_}) {
        marker->retain();
        marker->setPosition(100.0f, 100.0f);
        marker->setTextureRect({t.width / 2, t.height / 2, t.width / 2, t.height / 2});
        addChild(marker);
    }
    // Colours until the first draw(), which replaces them with the two ends of the current colour
    // scheme.
    lowerMarker_->setColor({255, 0, 255});
    upperMarker_->setColor({255, 127, 0});
    return true;
}

void WaterfallThresholdAndTouchLayer::onExit()
{
    FrameTimedLayer::onExit();
    // Once the layer has left the scene the end of a held touch may not arrive here; left in the
    // list, it would make the next single finger count as a pinch.
    activeTouches_.releaseAll();
}

kite::Rect WaterfallThresholdAndTouchLayer::plot() const
{
    if (plotRect_.equals(kite::Rect::ZERO)) {
        const kite::Size size = getContentSize();
        return {0.0f, 0.0f, size.width, size.height};
    }
    return plotRect_;
}

void WaterfallThresholdAndTouchLayer::levelRange(float& lo, float& hi) const
{
    const HardwareInfo& hardware = state_->hardware;
    // The first flag set wins, in the order 2.4, 5, 6 GHz and sub-GHz, so with several set only
    // one band's range is used.
    const AmplitudeRange* range = shows24GHzBand_    ? &hardware.range2p4GHz
                                  : shows5GHzBand_   ? &hardware.range5GHz
                                  : shows6EBand_     ? &hardware.range6GHz
                                  : showsSubGHzBand_ ? &hardware.subGhzRange
                                                     : nullptr;
    if (!range) {
        lo = 0.0f;
        hi = 1.0f;
        return;
    }
    const float offset = state_->attenuationOffset();
    lo = range->minimum + offset;
    hi = range->maximum + offset;
}

void WaterfallThresholdAndTouchLayer::hidePopover()
{
    if (ViewHost* h = host())
        if (ScalingPopoverLayer* popover = h->scalingPopover())
            popover->hide();
}

bool WaterfallThresholdAndTouchLayer::onTouchBegan(kite::Touch* touch, kite::Event*)
{
    // While an action runs on the layer no new gesture starts; touches already held go on.
    if (getNumberOfRunningActions() > 0)
        return false;
    if (!touchIsOn(*this, *touch))
        return false;
    const kite::Vec2 p = convertToNodeSpace(touch->getLocation());
    activeTouches_.hold(touch);
    // The second finger turns a marker drag into a pinch. A third is held but changes no mode, and
    // onTouchMoved() ignores moves while three are down.
    if (activeTouches_.size() == 2) {
        dragMode_ = WaterfallDragMode::Pinch;
        pinchTravel_ = {};
        state_->touchActive = true;
    } else if (activeTouches_.size() == 1) {
        // The upper marker is tested first, so where both bubbles overlap it is the one taken.
        dragMode_ = upperMarker_->getBoundingBox().containsPoint(p)   ? WaterfallDragMode::UpperMarker
                    : lowerMarker_->getBoundingBox().containsPoint(p) ? WaterfallDragMode::LowerMarker
                                                                      : WaterfallDragMode::None;
        state_->touchActive = dragMode_ != WaterfallDragMode::None;
    }
    return true;
}

void WaterfallThresholdAndTouchLayer::onTouchMoved(kite::Touch* touch, kite::Event*)
{
    if (!activeTouches_.holds(touch))
        return;
    if (activeTouches_.size() == 2) {
        const kite::Vec2 a = convertToNodeSpace(activeTouches_[0]->getLocation());
        const kite::Vec2 a0 = convertToNodeSpace(activeTouches_[0]->getPreviousLocation());
        const kite::Vec2 b = convertToNodeSpace(activeTouches_[1]->getLocation());
        const kite::Vec2 b0 = convertToNodeSpace(activeTouches_[1]->getPreviousLocation());
        // Sums distances without sign, so fingers moving apart add up instead of cancelling: one
        // going up 30 and the other down 30 make 60. Only y triggers a step.
        pinchTravel_.x += std::fabs(a.x - a0.x) + std::fabs(b.x - b0.x);
        pinchTravel_.y += std::fabs(a.y - a0.y) + std::fabs(b.y - b0.y);
        // The travel decides when to step, the last move alone decides which way. Travel beyond
        // the step is dropped: 120 gives one step and starts again from 0, not from 20.
        if (pinchTravel_.y >= thresholdPinchStep) {
            // Fingers spreading show a shorter window.
            stepDisplayWindow((b - a).lengthSquared() > (b0 - a0).lengthSquared());
            pinchTravel_.y = 0.0f;
        }
        return;
    }
    if (activeTouches_.size() != 1)
        return;
    // The change since the touch's previous position is applied, not the position itself, so a
    // marker gripped off its centre doesn't jump to the finger.
    const float dy = convertToNodeSpace(touch->getLocation()).y - convertToNodeSpace(touch->getPreviousLocation()).y;
    float lo = 0.0f;
    float hi = 1.0f;
    levelRange(lo, hi);
    // Layer units per dB: a plot 400 high over -100 to 0 dBm gives 4, so a move of 20 shifts the
    // threshold by 5 dB. An empty plot gives 0 and an empty range infinity or not a number; both
    // are refused, as dy / k would be useless.
    const float k = plot().size.height / (hi - lo);
    if (k == 0.0f || !std::isfinite(k))
        return;
    SpectrumSettings& settings = state_->spectrumSettings;
    // A drag keeps its marker on the plot's level scale: past the axis the
    // colours would all run to one end, and a drag back would first have to
    // undo what the pointer travelled off the window. A threshold stored
    // beyond the scale comes back onto it with the first move.
    const float bottom = std::max(std::min(lo, hi), -waterfallThresholdLimitDbm);
    const float top = std::min(std::max(lo, hi), waterfallThresholdLimitDbm);
    const auto moved = [&](float threshold) { return std::clamp(threshold + dy / k, bottom, top); };
    if (dragMode_ == WaterfallDragMode::UpperMarker) {
        settings.waterfallHighDbm = moved(settings.waterfallHighDbm);
        // The dragged threshold pushes the other along, which keeps low at or below high: with low
        // at -60, dragging high from -55 to -70 leaves both at -70.
        if (settings.waterfallLowDbm > settings.waterfallHighDbm)
            settings.waterfallLowDbm = settings.waterfallHighDbm;
    } else if (dragMode_ == WaterfallDragMode::LowerMarker) {
        settings.waterfallLowDbm = moved(settings.waterfallLowDbm);
        if (settings.waterfallLowDbm > settings.waterfallHighDbm)
            settings.waterfallHighDbm = settings.waterfallLowDbm;
    } else {
        // Reached by a finger that hit no marker, and by the one left over from a pinch, since
        // dragMode_ stays Pinch until the last finger lifts.
        return;
    }
    // The waterfalls repaint with the new colour scale.
    lockMutexPolling(state_->traceMutex);
    // The thresholds are written before the mark. The mutex is unlocked by hand, so a return added
    // between lock and unlock would leave it held.
    state_->markWaterfallsDirty();
    state_->traceMutex.unlock();
}

void WaterfallThresholdAndTouchLayer::onTouchEnded(kite::Touch* touch, kite::Event*)
{
    activeTouches_.release(touch);
    // The popover belongs to the pinch, so it goes as soon as fewer than two fingers remain.
    if (activeTouches_.size() <= 1)
        hidePopover();
    if (activeTouches_.empty()) {
        dragMode_ = WaterfallDragMode::None;
        state_->touchActive = false;
    }
}

void WaterfallThresholdAndTouchLayer::onTouchCancelled(kite::Touch* touch, kite::Event*)
{
    activeTouches_.release(touch);
    if (activeTouches_.empty()) {
        dragMode_ = WaterfallDragMode::None;
        state_->touchActive = false;
    }
}

void WaterfallThresholdAndTouchLayer::onKeyPressed(kite::EventKeyboard::KeyCode key, kite::Event* event)
{
    if (!event || event->getType() != kite::Event::Type::KEYBOARD)
        return;
    if (key != kite::EventKeyboard::KeyCode::KEY_UP && key != kite::EventKeyboard::KeyCode::KEY_DOWN)
        return;
    // False means no popover was shown, so there is none to time out.
    if (!stepDisplayWindow(key == kite::EventKeyboard::KeyCode::KEY_UP))
        return;
    // Each press that shows the popover restarts its time. The callback of an earlier press then
    // only causes a draw, because draw() compares with the latest time.
    lastKeyTime_ = monotonicMillis();
    // The popover is hidden by the first frame drawn after its time: one is
    // asked for then, whatever else changes.
    scheduleOnce([](float) { kite::Director::setNeedsDraw(); },
                 static_cast<float>(keyPopoverMs) / 1000.0f + popoverEndSlack, "key popover ends");
}

bool WaterfallThresholdAndTouchLayer::stepDisplayWindow(bool shorter)
{
    // The span is stored in milliseconds but stepped in whole seconds: 90000 ms looks up the
    // neighbour of 90.
    const int64_t seconds = state_->displaySpanMs / 1000;
    const int64_t step = shorter ? shorterDisplaySpan(seconds) : longerDisplaySpan(seconds);
    state_->displaySpanMs = step * 1000;
    pinchTravel_.y = 0.0f;
    ViewHost* h = host();
    // The new span is already stored here; without a host only the popover and the reload request
    // are left out.
    if (!h)
        return false;
    ScalingPopoverLayer* popover = h->scalingPopover();
    if (popover) {
        const double first = static_cast<double>(displayTimeSpans.front().seconds);
        const double last = static_cast<double>(displayTimeSpans.back().seconds);
        // Maps the first span to 100 and the last to 0, linear in seconds. Were they 60 and 10800,
        // a step of 5430 would give 100 + 5370 * 100 / -10740 = 50.
        const long percent = std::lround(100.0 + (static_cast<double>(step) - first) * 100.0 / (first - last));
        popover->setTimeSteps(false);
        popover->setAmplitudeSteps(false);
        popover->setTimeCount(0);
        popover->setAmplitudeCount(100);
        popover->setAmplitudeIndex(static_cast<unsigned>(percent));
        popover->setTimeText("");
        popover->setAmplitudeText(localize("SCALING_DURATION_TITLE") + " " + formatDuration(step));
        popover->show();
    }
    // Asked for after displaySpanMs has changed, and also when the host has no popover.
    h->requestHistoryReload();
    return popover != nullptr;
}

void WaterfallThresholdAndTouchLayer::placeMarker(kite::Sprite* marker, float y, const kite::Rect& p)
{
    // A threshold off the plot parks its bubble in the nearer right corner with another shape. The
    // anchor is chosen so that the bubble lies inside the plot, where the clipping of visit()
    // leaves it visible; within the plot it is centred on the level.
    const kite::Size t = spriteTextureSize(marker);
    if (y < p.getMinY()) {
        marker->setTextureRect({t.width / 2, 0, t.width / 2, t.height / 2});
        marker->setAnchorPoint({1.0f, 0.0f});
        marker->setPosition(p.getMaxX(), p.getMinY());
    } else if (y > p.getMaxY()) {
        marker->setTextureRect({0, 0, t.width / 2, t.height / 2});
        marker->setAnchorPoint({1.0f, 1.0f});
        marker->setPosition(p.getMaxX(), p.getMaxY());
    } else {
        marker->setTextureRect({t.width / 2, t.height / 2, t.width / 2, t.height / 2});
        marker->setAnchorPoint({1.0f, 0.5f});
        marker->setPosition(p.getMaxX(), y);
    }
}

// The threshold's line across the plot, its value box (the lower one hangs
// below its line, the upper one stands on it) and the box's brackets.
void WaterfallThresholdAndTouchLayer::drawThreshold(bool lower, float y, const kite::Rect& p,
                                                    const kite::Color4F& colour)
{
    const float tW = templateSize_.width;
    const float tH = templateSize_.height;
    const float x0 = p.getMaxX() - (tW + spriteTextureSize(upperMarker_).height);
    const float tick = p.size.width / 100.0f;
    // The line stops at the plot's edge when the threshold lies beyond it, while the label still
    // shows the true value.
    const float yc = std::clamp(y, p.getMinY(), p.getMaxY());
    float yb;
    // Near an edge both boxes make room for each other. With the plot from 0 to 400 and boxes 20
    // high, thresholds both at 10 put the lower box at 0 and the upper at 20; both at 395 put them
    // at 360 and 380; both at 200, at 180 and 200.
    if (lower)
        yb = yc < tH ? p.getMinY() : (yc > p.getMaxY() - tH ? p.getMaxY() - 2.0f * tH : yc - tH);
    else
        yb = yc < tH ? tH : (yc > p.getMaxY() - tH ? p.getMaxY() - tH : yc);
    drawValueBox(*drawNode_, {x0, yb, tW, tH, yc, p.getMaxX(), tick},
                 kite::Color4F(0.1f, 0.1f, 0.1f, 0.55f * labelFade_), colour);
    kite::Label* label = lower ? lowerLabel_ : upperLabel_;
    label->setOpacity(255);
    label->setAnchorPoint({0.5f, 0.5f});
    label->setPosition(x0 + tW / 2.0f, yb + tH / 2.0f);
}

void WaterfallThresholdAndTouchLayer::drawColourBar(float yL, float yU, const kite::Rect& p, const uint8_t* colours)
{
    const float bx = p.getMaxX() - spriteTextureSize(lowerMarker_).width / 2.0f;
    const float alpha = 0.65f * labelFade_;
    const kite::Color4F c0 = entry(colours, 0, alpha);
    const kite::Color4F cN = entry(colours, 255, alpha);
    // With the lower threshold at or above the top, every level on the plot falls below the scale,
    // so one rectangle of the first entry is enough; the next case is its mirror with the last
    // entry.
    if (yL >= p.getMaxY()) {
        drawNode_->drawSolidRect({bx, 0}, {p.getMaxX(), p.getMaxY()}, c0);
        return;
    }
    if (yU <= 0.0f) {
        drawNode_->drawSolidRect({bx, 0}, {p.getMaxX(), p.getMaxY()}, cN);
        return;
    }
    if (yU < p.getMaxY())
        drawNode_->drawSolidRect({bx, yU}, {p.getMaxX(), p.getMaxY()}, cN);
    // Equal thresholds leave no ramp between them, only the two plain areas.
    if (yU != yL) {
        // One strip per colour entry: with yL 100 and yU 355 a strip is 1 high and entry 10 covers
        // 110 to 111.
        const float d = (yU - yL) / 255.0f;
        for (int i = 0; i < 256; ++i)
            drawNode_->drawSolidRect({bx, yL + static_cast<float>(i) * d},
                                     {p.getMaxX(), yL + static_cast<float>(i + 1) * d}, entry(colours, i, alpha));
    }
    if (yL > 0.0f)
        drawNode_->drawSolidRect({bx, 0}, {p.getMaxX(), yL}, c0);
}

void WaterfallThresholdAndTouchLayer::draw(kite::Renderer*, const kite::Mat4&, uint32_t)
{
    // Zero means no key popover is waiting. It is cleared before hiding, so this runs once per
    // showing and doesn't close a popover that a later pinch opens.
    if (lastKeyTime_ != 0 && monotonicMillis() >= lastKeyTime_ + keyPopoverMs) {
        lastKeyTime_ = 0;
        hidePopover();
    }
    const kite::Rect p = plot();
    const ColorMap map = ColorMap::waterfallRamp(state_->spectrumSettings.waterfallColorScheme, 256);
    // Points into map, which therefore has to live until drawColourBar() at the end has read it.
    const uint8_t* colours = map.data();
    lowerMarker_->setColor({colours[0], colours[1], colours[2]});
    // Entry 255, the last of 256, starts at byte 3 * 255 = 765.
    upperMarker_->setColor({colours[765], colours[766], colours[767]});

    float lo = 0.0f;
    float hi = 1.0f;
    levelRange(lo, hi);
    const float k = p.size.height / (hi - lo);
    // Makes y = level * k + base, with lo on the plot's lower edge. For -100 to 0 dBm on a plot
    // from 0 to 400, k is 4 and base 400, so -25 dBm lies at 300.
    const float base = p.getMinY() - lo * k;
    const float upper = state_->spectrumSettings.waterfallHighDbm;
    // Settings stored with low above high are drawn as if low were equal to high; the stored
    // values stay as they are.
    const float lower = std::min(upper, state_->spectrumSettings.waterfallLowDbm);
    const float yL = lower * k + base;
    const float yU = upper * k + base;
    placeMarker(lowerMarker_, yL, p);
    placeMarker(upperMarker_, yU, p);

    // The shapes of the previous frame are dropped before the early return below, otherwise they
    // would stay on screen after the fade.
    drawNode_->clear();
    // A drag holds the fade at 1; afterwards each frame takes off its own duration, so the fade
    // takes the same time at any frame rate.
    if (dragMode_ == WaterfallDragMode::LowerMarker || dragMode_ == WaterfallDragMode::UpperMarker)
        labelFade_ = 1.0f;
    else if (labelFade_ > 0.0f)
        labelFade_ -= lastDeltaTime_;
    // The last subtraction can go below 0, so this also keeps a negative fade from reaching the
    // conversion to an 8-bit alpha.
    if (!(labelFade_ > 0.0f)) {
        lowerLabel_->setOpacity(0);
        upperLabel_->setOpacity(0);
        return;
    }
    const bool watts = state_->commonSettings.units != PowerUnits::dBm;
    const kite::Color4B text{255, 255, 255, static_cast<uint8_t>(labelFade_ * 255.0f)};
    lowerLabel_->setString(thresholdText(lower, watts));
    upperLabel_->setString(thresholdText(upper, watts));
    lowerLabel_->setTextColor(text);
    upperLabel_->setTextColor(text);
    // Takes the colours set on the markers earlier in this draw, so lines and bubbles match in the
    // same frame.
    drawThreshold(true, yL, p, kite::Color4F(lowerMarker_->getColor(), labelFade_));
    drawThreshold(false, yU, p, kite::Color4F(upperMarker_->getColor(), labelFade_));
    drawColourBar(yL, yU, p, colours);
}

void WaterfallThresholdAndTouchLayer::visit(kite::Renderer* renderer, const kite::Mat4& parentTransform,
                                            uint32_t parentFlags)
{
    // The renderer is given the commands' addresses, so they are members that outlive this call.
    // Their order does the clipping: scissor on, then whatever the layer and its children queue,
    // then scissor off.
    clipOn_.init(getGlobalZOrder());
    clipOn_.func = [this, renderer] {
        renderer->setScissorTest(true);
        if (kite::GLView* view = kite::Director::getInstance()->getOpenGLView()) {
            // The plot is in the layer's coordinates, so the layer's position is added for the
            // scissor rectangle.
            const kite::Rect p = plot();
            view->setScissorInPoints(p.origin.x + getPositionX(), p.origin.y + getPositionY(), p.size.width,
                                     p.size.height);
        }
    };
    renderer->addCommand(&clipOn_);
    kite::Node::visit(renderer, parentTransform, parentFlags);
    // Must follow the visit with the same global order as clipOn_; otherwise the scissor would
    // also cut what is drawn after this layer.
    clipOff_.init(getGlobalZOrder());
    clipOff_.func = [renderer] { renderer->setScissorTest(false); };
    renderer->addCommand(&clipOff_);
}
