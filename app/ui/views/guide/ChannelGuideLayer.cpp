/*
 * Shows the channel guide over a plot, either as rows of channel buttons or as one highlighted
 * channel with a popover. Touches, taps and the popover's closing only change selectedChannel_,
 * flags or the settings. The next draw() compares these with the cached values and, on a
 * difference, rebuilds the children for one of four cases: no plan, buttons, highlight or folded.
 * It then publishes the selection in AppState and, between drags, asks the host to apply it to the
 * instrument.
 */
#include "ui/views/guide/ChannelGuideLayer.h"

#include "2d/DrawNode.h"
#include "2d/Label.h"
#include "2d/Sprite.h"
#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "base/EventListenerTouch.h"
#include "base/Touch.h"
#include "radio/ChannelGuide.h"
#include "records/StateLock.h"
#include "renderer/Texture2D.h"
#include "state/AppState.h"
#include "ui/views/common/LayerFactory.h"
#include "ui/views/common/SpriteTextureSize.h"
#include "ui/views/common/ViewHost.h"
#include "ui/views/common/ViewTouches.h"
#include "ui/views/guide/ChannelGuideButton.h"
#include "ui/views/guide/ChannelGuideGeometry.h"

#include <algorithm>
#include <array>
#include <string>

namespace {

const kite::Color4F shade(0.1f, 0.1f, 0.1f, 0.65f);
const kite::Color4F outline(1.0f, 1.0f, 1.0f, 1.0f);

// The channels are compared as int, so a selection of -1 matches none.
bool isInPlan(int plan, int channel)
{
    const std::vector<uint16_t> channels = ChannelGuide::channels(plan);
    return std::find(channels.begin(), channels.end(), channel) != channels.end();
}

} // namespace

ChannelGuideLayer::ChannelGuideLayer(AppState& state, ViewHost* host) : state_(&state), host_(host), clip_(*this, 1.0f)
{}

// Gives back the layer's own references. The icon, draw node and popover may be null after a
// failed init() or with no highlight shown; the button list holds no nulls.
ChannelGuideLayer::~ChannelGuideLayer()
{
    for (kite::Node* node : {static_cast<kite::Node*>(expandIcon_), static_cast<kite::Node*>(drawNode_),
                             static_cast<kite::Node*>(popover_)})
        if (node)
            node->release();
    for (ChannelGuideButton* button : channelButtons_)
        button->release();
}

ChannelGuideLayer* ChannelGuideLayer::create() { return create(*AppState::getInstance(), nullptr); }

ChannelGuideLayer* ChannelGuideLayer::create(AppState& state, ViewHost* host)
{
    return LayerFactory::make<ChannelGuideLayer>(state, host);
}

// A host given at creation wins; otherwise the running one is looked up at each call, and the
// result may be null.
ViewHost* ChannelGuideLayer::host() const { return host_ ? host_ : runningViewHost(); }

bool ChannelGuideLayer::init()
{
    if (!kite::Layer::init())
        return false;
    selectedChannel_ = -1;
    dragging_ = false;
    expandIcon_ = kite::Sprite::create("ExpandShrinkIcon.png");
    if (!expandIcon_)
        return false;
    // The layer uses its children through plain pointers, so it holds a reference of its own to
    // each.
    expandIcon_->retain();
    expandIcon_->setAnchorPoint({0.0f, 1.0f});
    // The z orders put the buttons (1) under the shading (2), then the icon (10), with the popover
    // (100) on top.
    addChild(expandIcon_, 10);
    drawNode_ = kite::DrawNode::create(2.0f);
    drawNode_->retain();
    addChild(drawNode_, 2);

    kite::EventDispatcher* dispatcher = kite::Director::getInstance()->getEventDispatcher();
    auto* plot = kite::EventListenerTouchOneByOne::create();
    plot->setSwallowTouches(true);
    plot->onTouchBegan = [this](kite::Touch* t, kite::Event* e) { return onTouchBegan(t, e); };
    plot->onTouchMoved = [this](kite::Touch* t, kite::Event* e) { onTouchMoved(t, e); };
    plot->onTouchEnded = [this](kite::Touch* t, kite::Event* e) { onTouchEnded(t, e); };
    plot->onTouchCancelled = [this](kite::Touch* t, kite::Event* e) { onTouchCancelled(t, e); };
    dispatcher->addEventListenerForNode(plot, this);
    // The icon has a listener of its own because it must work when the plot takes no touches, for
    // example to unfold the guide.
    auto* icon = kite::EventListenerTouchOneByOne::create();
    icon->setSwallowTouches(true);
    icon->onTouchBegan = [this](kite::Touch* t, kite::Event* e) { return onIconTouchBegan(t, e); };
    icon->onTouchEnded = [this](kite::Touch* t, kite::Event* e) { onIconTouchEnded(t, e); };
    dispatcher->addEventListenerForNode(icon, expandIcon_);
    return true;
}

int ChannelGuideLayer::currentGuideType() const { return ::currentGuideType(*state_); }

// Only the selection is reset. The popover is still in its own call here; the next draw() sees the
// change, drops it through clearHighlight() and brings the buttons back.
void ChannelGuideLayer::channelGuidePopoverDidClose(ChannelGuidePopoverLayer*) { selectedChannel_ = -1; }

// Touches over the plot.

bool ChannelGuideLayer::takesPlotTouch() const
{
    const int plan = currentGuideType();
    return state_->spectrumSettings.channelGuideExpanded && selectedChannel_ >= 0 && plan != 0 &&
           !ChannelGuide::channels(plan).empty();
}

void ChannelGuideLayer::selectNearest(kite::Touch* touch)
{
    const int plan = currentGuideType();
    const int nearest = nearestChannel(plan, convertToNodeSpace(touch->getLocation()).x, getContentSize().width);
    const std::vector<uint16_t> channels = ChannelGuide::channels(plan);
    // nearestChannel() gives -1 when it finds nothing; that is below the first channel, so the old
    // selection stays.
    if (!channels.empty() && nearest >= channels.front())
        selectedChannel_ = nearest;
}

bool ChannelGuideLayer::onTouchBegan(kite::Touch* touch, kite::Event*)
{
    if (getNumberOfRunningActions() > 0)
        return false;
    if (!touchIsOn(*this, *touch) || !takesPlotTouch())
        return false;
    selectNearest(touch);
    dragging_ = true;
    return true;
}

void ChannelGuideLayer::onTouchMoved(kite::Touch* touch, kite::Event*)
{
    dragging_ = true;
    // Checked again on each move, because draw() clears the selection when the plan or band
    // changes during a drag.
    if (takesPlotTouch())
        selectNearest(touch);
}

void ChannelGuideLayer::onTouchEnded(kite::Touch*, kite::Event*)
{
    dragging_ = false;
    // draw() has already cached the last channel of the drag, and updateZoomRequest() held back
    // while dragging. Without this flag the next draw() would return early and the final channel
    // would never be sent.
    refreshRequested_ = true;
}

void ChannelGuideLayer::onTouchCancelled(kite::Touch*, kite::Event*) { dragging_ = false; }

bool ChannelGuideLayer::onIconTouchBegan(kite::Touch* touch, kite::Event*)
{
    if (getNumberOfRunningActions() > 0)
        return false;
    // Without a plan the icon is fully transparent, so it must not take touches either.
    return touchIsOn(*expandIcon_, *touch) && currentGuideType() != 0;
}

void ChannelGuideLayer::onIconTouchEnded(kite::Touch*, kite::Event*)
{
    uint8_t& visible = state_->spectrumSettings.channelGuideExpanded;
    visible = visible ? 0 : 1;
    // Unfolding starts with the buttons, not with a channel highlighted before the guide was
    // folded.
    if (visible)
        selectedChannel_ = -1;
}

void ChannelGuideLayer::onButtonTapped(ChannelGuideButton* button)
{
    // The tag is the channel that showChannelButtons() stored. The tapped button is not removed
    // here but in the next draw(), which swaps the buttons for the highlight.
    if (state_->spectrumSettings.channelGuideExpanded)
        selectedChannel_ = button->getTag();
}

// Drawing.

void ChannelGuideLayer::setButtonRoom(float room)
{
    // An unchanged room costs nothing, so it can be passed in every frame. A new one needs the
    // flag, as draw() keeps no cached copy of it to compare.
    if (room == buttonRoom_)
        return;
    buttonRoom_ = room;
    refreshRequested_ = true;
}

// Lays out the buttons, reusing those that exist in list order and making more as needed, and
// returns how many are in use. The caller removes the rest: going from 13 channels to 11 returns
// 11, and draw() then drops two.
int ChannelGuideLayer::showChannelButtons()
{
    const int plan = currentGuideType();
    if (plan == 0 || !state_->spectrumSettings.channelGuideExpanded)
        return 0;
    const kite::Size size = getContentSize();
    const GuideButtonSizes sizes = guideButtonSizes(state_->displayClass);
    // A buttonRoom_ of 0 or less means the whole layer; a larger value is capped at the layer's
    // height.
    const float room = channelGuideRoom(*state_, buttonRoom_ > 0.0f ? std::min(buttonRoom_, size.height) : size.height);
    const std::vector<ChannelButtonPlace> places =
        channelButtonPlaces(plan, size.width, size.height, sizes.rowHeight, sizes.rowGap, room);
    size_t made = 0;
    for (const ChannelButtonPlace& place : places) {
        if (made == channelButtons_.size()) {
            ChannelGuideButton* button =
                ChannelGuideButton::create([this](ChannelGuideButton* b) { onButtonTapped(b); });
            if (!button)
                break;
            button->retain();
            // Anchored at its top left corner, so that place.x and place.top serve directly as its
            // position.
            button->setAnchorPoint({0.0f, 1.0f});
            addChild(button, 1);
            channelButtons_.push_back(button);
        }
        ChannelGuideButton* button = channelButtons_[made++];
        // A shortened row shrinks its numbers alike.
        const float font = (plan == 7 || plan == 8 ? sizes.smallFont : sizes.font) *
                           (sizes.rowHeight > 0.0f ? place.height / sizes.rowHeight : 1.0f);
        button->setTitle(std::to_string(place.channel), font);
        button->setTag(place.channel);
        button->setContentSize({place.width, place.height});
        button->setPosition(place.x, place.top);
    }
    return static_cast<int>(made);
}

void ChannelGuideLayer::removeButtonsFrom(size_t count)
{
    while (channelButtons_.size() > count) {
        ChannelGuideButton* button = channelButtons_.back();
        channelButtons_.pop_back();
        // Detached from the layer first, so that the release below can be the last reference.
        button->removeFromParentAndCleanup(true);
        button->release();
    }
}

void ChannelGuideLayer::clearHighlight()
{
    drawNode_->clear();
    if (popover_) {
        popover_->removeFromParentAndCleanup(true);
        popover_->release();
        // Reset so that neither the destructor nor the next call releases it again.
        popover_ = nullptr;
    }
}

// Rebuilds the highlight from nothing: everything outside the channel is shaded and a popover is
// set beside it. The old highlight goes even when the selection turns out not to belong to the
// plan.
void ChannelGuideLayer::highlightSelectedChannel()
{
    clearHighlight();
    const int plan = currentGuideType();
    if (selectedChannel_ < 0 || plan == 0 || !isInPlan(plan, selectedChannel_))
        return;
    float lo = 0.0f;
    float hi = 0.0f;
    ChannelGuide::frequencyRange(plan, selectedChannel_, &lo, &hi);
    const GuideBand band = guideBand(plan);
    const kite::Size size = getContentSize();
    const float s = size.width / (band.stopKhz - band.startKhz);
    const float xl = (lo - band.startKhz) * s;
    const float xh = (hi - band.startKhz) * s;
    // The rectangles reach 10 points past the layer on both sides, so their outer upright edges
    // fall outside it. At a width of 1000 over 2.4 to 2.5 GHz, a channel from 2401 to 2423 MHz
    // leaves 10 to 230 unshaded.
    drawNode_->drawSolidRect({-10.0f, 0.0f}, {xl, size.height}, shade);
    drawNode_->drawRect({-10.0f, 0.0f}, {xl, size.height}, outline);
    drawNode_->drawSolidRect({xh, 0.0f}, {size.width + 10.0f, size.height}, shade);
    drawNode_->drawRect({xh, 0.0f}, {size.width + 10.0f, size.height}, outline);

    popover_ = ChannelGuidePopoverLayer::create(*state_);
    if (!popover_)
        return;
    popover_->retain();
    popover_->setDelegate(this);
    addChild(popover_, 100);
    popover_->setIgnoreAnchorPointForPosition(false);
    popover_->setChannel(plan, static_cast<uint16_t>(selectedChannel_), lo / 1000.0f, hi / 1000.0f);
    const float y = size.height / 2.0f;
    // Read after setChannel(), so that any size the content gives the popover is counted.
    const float pw = popover_->getContentSize().width;
    // The left side is tried first, then the right, each with a gap of 2 points. With the channel
    // at 10 to 230, a width of 1000 and a popover 200 wide, the left lacks room (10 < 202) and the
    // right has it (1000 >= 432), so it starts at 232. If neither side fits, it lies over the plot
    // from the left edge.
    if (xl >= pw + 2.0f) {
        popover_->setAnchorPoint({1.0f, 0.5f});
        popover_->setPosition(xl - 2.0f, y);
    } else if (size.width >= xh + 2.0f + pw) {
        popover_->setAnchorPoint({0.0f, 0.5f});
        popover_->setPosition(xh + 2.0f, y);
    } else {
        popover_->setAnchorPoint({0.0f, 0.5f});
        popover_->setPosition(0.0f, y);
    }
}

// The instrument sweeps only the selected channel while one is shown; the
// change goes out once no drag is in progress.
void ChannelGuideLayer::updateZoomRequest(bool highlighted)
{
    if (dragging_ || !state_->deviceConnected || !state_->hardware.supportsRssiZoom)
        return;
    // Read before the flag is overwritten below, to tell whether there is a selection to undo.
    const bool wasActive = state_->channelSelectionActive;
    std::vector<uint16_t> channels;
    float lowMHz = 0.0f;
    float highMHz = 0.0f;
    if (highlighted) {
        const int plan = currentGuideType();
        float lo = 0.0f;
        float hi = 0.0f;
        ChannelGuide::frequencyRange(plan, selectedChannel_, &lo, &hi);
        lowMHz = lo * 0.001f;
        highMHz = hi * 0.001f;
        channels = ChannelGuide::coveredChannels(plan, static_cast<uint16_t>(selectedChannel_));
    }
    // The mutex guards selectedChannels. The list is built beforehand, so the lock lasts just for
    // the move.
    lockMutexPolling(state_->accessPointMutex);
    state_->selectedChannels = std::move(channels);
    state_->accessPointMutex.unlock();
    state_->selectionStartMHz = lowMHz;
    state_->selectionEndMHz = highMHz;
    state_->channelSelectionActive = highlighted;
    // Clearing a selection needs a request as much as making one does; with none before or after,
    // nothing is sent. The request comes last, so the host finds the new range already in the
    // state.
    if (wasActive || highlighted)
        if (ViewHost* h = host())
            h->requestSettingsChange(true, false, false);
}

// Does its work only when something has changed; the icon's position is the exception and follows
// the layer's height every frame.
void ChannelGuideLayer::draw(kite::Renderer*, const kite::Mat4&, uint32_t)
{
    const kite::Size size = getContentSize();
    expandIcon_->setPosition(0.0f, size.height);
    const kite::Size t = spriteTextureSize(expandIcon_);
    const SpectrumSettings& settings = state_->spectrumSettings;
    const bool visible = settings.channelGuideExpanded != 0;
    const bool planChanged = settings.guide24 != cachedGuide24_ || settings.guide5 != cachedGuide5_ ||
                             settings.guide6 != cachedGuide6E_ || settings.band != cachedBand_;
    if (!refreshRequested_ && !planChanged && visible == cachedGuideVisible_ &&
        selectedChannel_ == cachedSelectedChannel_)
        return;
    // A channel number has meaning only within its plan, so a change of plan or band drops it
    // before the cases below look at it.
    if (planChanged)
        selectedChannel_ = -1;

    const int plan = currentGuideType();
    bool highlighted = false;
    if (plan == 0) {
        expandIcon_->setOpacity(0);
        removeButtonsFrom(0);
        clearHighlight();
    } else if (visible) {
        expandIcon_->setOpacity(255);
        // The texture holds two icons side by side, the right half for the unfolded guide and the
        // left for the folded one. With a texture 64 wide, this shows 32 to 64.
        expandIcon_->setTextureRect({t.width / 2, 0, t.width / 2, t.height});
        if (selectedChannel_ < 0) {
            // The buttons are updated before the surplus is removed, so those still needed are
            // kept rather than made again.
            removeButtonsFrom(static_cast<size_t>(showChannelButtons()));
            clearHighlight();
        } else {
            highlightSelectedChannel();
            removeButtonsFrom(0);
            highlighted = true;
        }
    } else {
        expandIcon_->setOpacity(255);
        expandIcon_->setTextureRect({0, 0, t.width / 2, t.height});
        removeButtonsFrom(0);
        clearHighlight();
    }
    // channelGuideDepth() reads this and reports 0 while a channel is highlighted.
    state_->channelGuideSelectionActive = highlighted;
    updateZoomRequest(highlighted);

    refreshRequested_ = false;
    cachedGuide24_ = settings.guide24;
    cachedGuide5_ = settings.guide5;
    cachedGuide6E_ = settings.guide6;
    cachedBand_ = settings.band;
    cachedGuideVisible_ = visible;
    // Cached after the possible reset above, so that the reset itself does not cause another
    // rebuild in the next frame.
    cachedSelectedChannel_ = selectedChannel_;
}

void ChannelGuideLayer::visit(kite::Renderer* renderer, const kite::Mat4& parentTransform, uint32_t parentFlags)
{
    // The clip is opened and closed around the whole visit, so it covers the children as well as
    // the layer; the two calls must stay paired.
    clip_.begin(renderer);
    kite::Node::visit(renderer, parentTransform, parentFlags);
    clip_.end(renderer);
}
