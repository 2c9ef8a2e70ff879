/*
 * Lays the controls and readouts over the power plot (ground markers, trigger level and position
 * markers, measurement table) and feeds touches on them to gesture_. The fixed nodes are built
 * once in init, each kept with a reference of its own; draw then places, colours or hides them
 * from AppState and gesture_, and makes the measurement rows on demand. The touch handlers track
 * held touches in activeTouches_ and pass movements to gesture_, whose mode and dragged values the
 * next draw reads. The fades advance inside draw by lastDeltaTime_, so drawing also changes state.
 * draw and the touch handlers use the nodes without null checks and rely on init having succeeded.
 */
#include "ui/views/power/PowerUIAndTouchLayer.h"

#include "2d/DrawNode.h"
#include "2d/Label.h"
#include "2d/LayerColor.h"
#include "2d/MoveActions.h"
#include "2d/Sprite.h"
#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "base/EventListenerTouch.h"
#include "base/Touch.h"
#include "records/Decibels.h"
#include "records/Format.h"
#include "renderer/BlendFunc.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "services/Localization.h"
#include "state/AppState.h"
#include "state/StateLocks.h"
#include "ui/views/common/LayerFactory.h"
#include "ui/views/common/SpriteTextureSize.h"
#include "ui/views/common/ValueBox.h"
#include "ui/views/common/ViewHost.h"
#include "ui/views/common/ViewLabels.h"
#include "ui/views/cursors/CursorsLayer.h"
#include "ui/views/power/PowerMeasureTexts.h"

#include <algorithm>

namespace {

constexpr const char* powerBubbleImage = "WhiteBubbleTextureMap.png";
constexpr const char* positionImage = "PositionAndDelayIcon.png";
constexpr const char* sidewaysPositionImage = "PositionAndDelayIconSideways.png";
// Indexed by displayClass in init; a class outside 0 to 3 leaves fontSize_ as it was.
constexpr std::array<float, 4> powerFontSizes{14.0f, 12.0f, 16.0f, 16.0f};
constexpr kite::Color3B readoutCyan{0, 255, 255};
constexpr kite::Color3B readoutWhite{255, 255, 255};
constexpr kite::Color4B readoutBoxColour{26, 26, 26, 166};
// drawPositionLabel finds the backing box among the label's children by this tag, as no member
// points to it.
constexpr int positionBoxTag = 123;
// Shares of the marker image's width that keep their shape at the left and right ends. The middle,
// 1 - 0.1857 - 0.0571 = 0.7572 of the width, stretches to fit the channel's label.
constexpr float markerLeftCap = 0.1857f;
constexpr float markerRightCap = 0.0571f;

// Makes a label only to measure it: the label is neither retained nor added to a node. The size is
// zero when no label can be made.
kite::Size templateSize(const char* text, float fontSize)
{
    kite::Label* label = createViewLabel(text, fontSize);
    return label ? label->getContentSize() : kite::Size::ZERO;
}

} // namespace

PowerUIAndTouchLayer::PowerUIAndTouchLayer(AppState& state, ViewHost* host)
    : state_(&state), host_(host), gesture_(state), clip_(*this)
{}

// Gives back the references taken with retain in init, addSprite, addLabel and drawMeasurements.
// The single nodes are checked for null because init can return false before making them all and
// measurementBox_ exists only while there are rows; the two label lists hold complete pairs only,
// so they need no check.
PowerUIAndTouchLayer::~PowerUIAndTouchLayer()
{
    for (kite::Node* node : {static_cast<kite::Node*>(groundMarkers_[0]), static_cast<kite::Node*>(groundMarkers_[1]),
                             static_cast<kite::Node*>(groundLabels_[0]), static_cast<kite::Node*>(groundLabels_[1]),
                             static_cast<kite::Node*>(triggerBubble_), static_cast<kite::Node*>(dragBubble_),
                             static_cast<kite::Node*>(dragLevelLabel_), static_cast<kite::Node*>(levelDrawNode_),
                             static_cast<kite::Node*>(positionTopIcon_), static_cast<kite::Node*>(triggerPositionIcon_),
                             static_cast<kite::Node*>(dragPositionIcon_), static_cast<kite::Node*>(positionLabel_),
                             static_cast<kite::Node*>(measurementBox_)})
        if (node)
            node->release();
    for (kite::Label* label : nameLabels_)
        label->release();
    for (kite::Label* label : valueLabels_)
        label->release();
}

PowerUIAndTouchLayer* PowerUIAndTouchLayer::create() { return create(*AppState::getInstance(), nullptr); }

PowerUIAndTouchLayer* PowerUIAndTouchLayer::create(AppState& state, ViewHost* host)
{
    return LayerFactory::make<PowerUIAndTouchLayer>(state, host);
}

ViewHost* PowerUIAndTouchLayer::host() const { return host_ ? host_ : runningViewHost(); }

// The returned sprite carries a reference for the caller's member besides the one from being a
// child, so the destructor must release it. The position is a placeholder until draw places the
// sprite. Returns null if the sprite can't be created.
kite::Sprite* PowerUIAndTouchLayer::addSprite(const char* file, const kite::Color3B& colour)
{
    kite::Sprite* sprite = kite::Sprite::create(file);
    if (!sprite)
        return nullptr;
    sprite->retain();
    sprite->setPosition(100.0f, 100.0f);
    sprite->setColor(colour);
    addChild(sprite);
    return sprite;
}

kite::Label* PowerUIAndTouchLayer::addLabel(const std::string& text, float size)
{
    kite::Label* label = createViewLabel(text, size);
    if (!label)
        return nullptr;
    label->retain();
    addChild(label);
    return label;
}

// Unlike addSprite this neither retains nor adds the marker; init does both.
kite::Sprite* PowerUIAndTouchLayer::createGroundMarker()
{
    kite::Sprite* marker = kite::Sprite::create("groundLabel.png");
    if (!marker)
        return nullptr;
    marker->setCenterRectNormalized(kite::Rect(markerLeftCap, 0.0f, 1.0f - markerLeftCap - markerRightCap, 1.0f));
    marker->setBlendFunc(kite::BlendFunc::ALPHA_NON_PREMULTIPLIED);
    return marker;
}

// Any node that can't be made ends init with false, and the destructor then releases what was
// already stored. The touch listener is registered last, so no touch arrives before the nodes that
// targetsAt tests exist.
bool PowerUIAndTouchLayer::init()
{
    if (!FrameTimedLayer::init())
        return false;
    const int32_t deviceClass = state_->displayClass;
    if (deviceClass >= 0 && deviceClass < static_cast<int32_t>(powerFontSizes.size()))
        fontSize_ = powerFontSizes[static_cast<size_t>(deviceClass)];

    for (int c = 0; c < channelCount; ++c) {
        kite::Sprite* marker = createGroundMarker();
        if (!marker)
            return false;
        marker->retain();
        marker->setOpacity(0);
        addChild(marker);
        groundMarkers_[static_cast<size_t>(c)] = marker;
        // The end widths must be taken here, while the marker still has its natural size:
        // drawGroundMarkers later resizes it to the label, and a share of that width would be
        // wrong. Both channels use the same image, so the second pass stores the same values.
        markerLeftInset_ = marker->getContentSize().width * markerLeftCap;
        markerRightInset_ = marker->getContentSize().width * markerRightCap;
        // Keeps the text inside the marker: at most 0.79 * 0.95 = 0.7505 of its height. For a
        // marker 20 high the limit is 15.01, so a font size of 16 is cut to 15.01 and one of 12
        // stays.
        const float labelSize = std::min(fontSize_, marker->getContentSize().height * 0.79f * 0.95f);
        kite::Label* label = addLabel(groundLabelText(c), labelSize);
        if (!label)
            return false;
        label->setOpacity(0);
        groundLabels_[static_cast<size_t>(c)] = label;
    }
    // The boxes and columns are sized from these sample texts instead of the current values, so
    // they don't jump as digits change. The wide size serves the level box and the position label,
    // the narrow one the measurement columns.
    wideTemplateSize_ = templateSize("-00000.00dBm", fontSize_);
    wideTemplateSize_.width *= 1.25f;
    narrowTemplateSize_ = templateSize("-00.00mdBm", fontSize_);

    dragBubble_ = addSprite(powerBubbleImage, {255, 127, 0});
    positionTopIcon_ = addSprite(positionImage, readoutCyan);
    triggerPositionIcon_ = addSprite(positionImage, readoutCyan);
    dragPositionIcon_ = addSprite(positionImage, readoutCyan);
    if (!dragBubble_ || !positionTopIcon_ || !triggerPositionIcon_ || !dragPositionIcon_)
        return false;
    // The bubble image holds its variants in quarters. The one at (w/2, h/2) is for a level inside
    // the plot; placeTriggerLevelMarker switches to another when the level leaves it.
    const kite::Size bubble = spriteTextureSize(dragBubble_);
    dragBubble_->setTextureRect({bubble.width / 2, bubble.height / 2, bubble.width / 2, bubble.height / 2});
    const kite::Size icon = spriteTextureSize(positionTopIcon_);
    positionTopIcon_->setAnchorPoint({0.5f, 1.0f});
    // The icon image is split in two: the half from y = 0 is the fixed icon at the top edge, the
    // other half the two icons that move with the trigger position.
    positionTopIcon_->setTextureRect({0, 0, icon.width, icon.height / 2});
    for (kite::Sprite* s : {triggerPositionIcon_, dragPositionIcon_})
        s->setTextureRect({0, icon.height / 2, icon.width, icon.height / 2});

    const kite::Size size = getContentSize();
    positionLabel_ = addLabel("0.00s", fontSize_);
    if (!positionLabel_)
        return false;
    positionLabel_->setAnchorPoint({0.5f, 1.0f});
    positionLabel_->setPosition(size.width * 0.5f + wideTemplateSize_.width * 0.5f, size.height);
    kite::LayerColor* box = kite::LayerColor::create({26, 26, 26, 140});
    box->setAnchorPoint({0.5f, 0.5f});
    box->setContentSize(wideTemplateSize_);
    box->setTag(positionBoxTag);
    // As a child at order -1 the box is drawn behind the text and moves with it; the cascading
    // opacity below makes both fade together.
    positionLabel_->addChild(box, -1);
    positionLabel_->setCascadeOpacityEnabled(true);

    triggerBubble_ = addSprite(powerBubbleImage, {255, 0, 255});
    if (!triggerBubble_)
        return false;
    triggerBubble_->setTextureRect({bubble.width / 2, bubble.height / 2, bubble.width / 2, bubble.height / 2});
    levelDrawNode_ = kite::DrawNode::create(2.0f);
    levelDrawNode_->retain();
    addChild(levelDrawNode_);
    dragLevelLabel_ = addLabel("-00.00 dBm", fontSize_);
    if (!dragLevelLabel_)
        return false;
    dragLevelLabel_->setTextColor({255, 255, 255, 255});

    auto* listener = kite::EventListenerTouchOneByOne::create();
    // Touches are not swallowed, so listeners behind this layer still get them.
    listener->setSwallowTouches(false);
    listener->onTouchBegan = [this](kite::Touch* t, kite::Event* e) { return onTouchBegan(t, e); };
    listener->onTouchMoved = [this](kite::Touch* t, kite::Event* e) { onTouchMoved(t, e); };
    listener->onTouchEnded = [this](kite::Touch* t, kite::Event* e) { onTouchEnded(t, e); };
    listener->onTouchCancelled = [this](kite::Touch* t, kite::Event* e) { onTouchCancelled(t, e); };
    kite::Director::getInstance()->getEventDispatcher()->addEventListenerForNode(listener, this);
    return true;
}

// Touches still held at exit are let go here, so they don't count as down when the layer is
// entered again.
void PowerUIAndTouchLayer::onExit()
{
    FrameTimedLayer::onExit();
    activeTouches_.releaseAll();
}

// The clip has to enclose the whole visit, so that it covers the child nodes as well as this
// layer's own draw. Each begin needs its end.
void PowerUIAndTouchLayer::visit(kite::Renderer* renderer, const kite::Mat4& parentTransform, uint32_t parentFlags)
{
    clip_.begin(renderer);
    kite::Node::visit(renderer, parentTransform, parentFlags);
    clip_.end(renderer);
}

// Channel 0 is the live one and 1 the reference; any other index counts as hidden.
bool PowerUIAndTouchLayer::isChannelVisible(int channel) const
{
    if (channel == 0)
        return state_->liveChannel.settings.visible != 0;
    if (channel == 1)
        return state_->referenceChannel.settings.visible != 0;
    return false;
}

float PowerUIAndTouchLayer::channelOffset(int channel) const
{
    return gesture_.offsetPoints(channel, getContentSize().height);
}

void PowerUIAndTouchLayer::setChannelOffset(int channel, float points)
{
    gesture_.setOffsetPoints(channel, points, getContentSize().height);
}

kite::Color3B PowerUIAndTouchLayer::channelColor(int channel) const
{
    if (channel != 0 && channel != 1)
        return {0, 0, 0};
    const auto& c = (channel == 0 ? state_->liveChannel : state_->referenceChannel).settings.color;
    return {c[0], c[1], c[2]};
}

std::string PowerUIAndTouchLayer::groundLabelText(int channel)
{
    return localize(channel == 0 ? "POWER_UI_GROUND_LABEL_RF" : "POWER_UI_GROUND_LABEL_REF");
}

// Touches.

PowerTouchTargets PowerUIAndTouchLayer::targetsAt(kite::Vec2 p) const
{
    // The markers and the bubble are children of this layer, so their bounding boxes compare
    // directly with p. The cursors sit in another layer, so p goes through world space into that
    // layer's coordinates. Without a host or a cursors layer, cursor keeps its default.
    PowerTouchTargets targets;
    for (size_t c = 0; c < groundMarkers_.size(); ++c)
        targets.groundMarker[c] = groundMarkers_[c]->getBoundingBox().containsPoint(p);
    targets.triggerBubble = triggerBubble_->getBoundingBox().containsPoint(p);
    if (ViewHost* h = host())
        if (CursorsLayer* cursors = h->cursorsLayer())
            targets.cursor = cursors->isNearCursor(cursors->convertToNodeSpace(convertToWorldSpace(p)));
    return targets;
}

// Returning false refuses the touch, so its moves and end don't come here; that happens while an
// action runs on this layer or when the touch is off it. The touch is held before gesture_.begin,
// so the count passed includes it: 1 for the first finger, 2 for the second.
bool PowerUIAndTouchLayer::onTouchBegan(kite::Touch* touch, kite::Event*)
{
    if (getNumberOfRunningActions() > 0)
        return false;
    if (!touchIsOn(*this, *touch))
        return false;
    activeTouches_.hold(touch);
    gesture_.begin(activeTouches_.size(), targetsAt(convertToNodeSpace(touch->getLocation())), host());
    return true;
}

// Two held touches act only in pinch mode and a single one drags. In other cases, such as three
// fingers, nothing moves but the preview is still updated.
void PowerUIAndTouchLayer::onTouchMoved(kite::Touch* touch, kite::Event*)
{
    if (!activeTouches_.holds(touch))
        return;
    if (activeTouches_.size() == 2 && gesture_.mode() == PowerDragMode::Pinch) {
        const kite::Touch* a = activeTouches_[0];
        const kite::Touch* b = activeTouches_[1];
        gesture_.pinch(convertToNodeSpace(a->getLocation()), convertToNodeSpace(a->getPreviousLocation()),
                       convertToNodeSpace(b->getLocation()), convertToNodeSpace(b->getPreviousLocation()), host());
    } else if (activeTouches_.size() == 1) {
        const kite::Vec2 delta =
            convertToNodeSpace(touch->getLocation()) - convertToNodeSpace(touch->getPreviousLocation());
        // The clamp keeps the array index valid whatever is stored: -1 reads marker 0, and 5 reads
        // the last one.
        const int channel = std::clamp(state_->powerSettings.selectedChannel, 0, channelCount - 1);
        gesture_.drag(delta, getContentSize(), groundMarkers_[static_cast<size_t>(channel)]->getContentSize().height);
    }
    gesture_.updatePreview(activeTouches_.size());
}

// release is false for a touch that wasn't held, and such a touch must not end the gesture. The
// size passed on is the number of touches still down after this one.
void PowerUIAndTouchLayer::onTouchEnded(kite::Touch* touch, kite::Event*)
{
    if (activeTouches_.release(touch))
        gesture_.end(activeTouches_.size(), host());
}

void PowerUIAndTouchLayer::onTouchCancelled(kite::Touch* touch, kite::Event*)
{
    if (activeTouches_.release(touch))
        gesture_.cancel(activeTouches_.size());
}

// Drawing.

float PowerUIAndTouchLayer::levelY(float level) const
{
    // Maps the range, shifted by the attenuation offset, onto the layer's height and then adds the
    // live channel's offset. With a range of -60 to 40, a height of 500 and no channel offset, a
    // level of -10 lies at 50 * 500 / 100 = 250; an attenuation offset of 10 lowers it to 40 * 5 =
    // 200. The result can lie outside the layer, which placeTriggerLevelMarker handles.
    const AmplitudeRange range = state_->hardware.powerRange;
    const float height = getContentSize().height;
    return (level - (state_->attenuationOffset() + range.minimum)) * height / (range.maximum - range.minimum) +
           channelOffset(0);
}

// Marker 0 is the bubble of the set trigger level, marker 1 the one that follows a drag and also
// gets a value box. A level outside the plot parks the bubble in the right-hand corner, with
// another quarter of the image and the anchor moved to that corner so the bubble stays wholly
// visible. alpha affects marker 1 only.
void PowerUIAndTouchLayer::placeTriggerLevelMarker(const kite::Color3B& colour, int marker, float level, float alpha)
{
    const kite::Size size = getContentSize();
    const float W = size.width;
    const float H = size.height;
    const float y = levelY(level);
    kite::Sprite* bubble = marker == 0 ? triggerBubble_ : dragBubble_;
    bubble->setColor(colour);
    const kite::Size t = spriteTextureSize(bubble);
    if (y < 0.0f) {
        bubble->setTextureRect({t.width / 2, 0, t.width / 2, t.height / 2});
        bubble->setAnchorPoint({1.0f, 0.0f});
        bubble->setPosition(W, 0.0f);
    } else if (y > H) {
        bubble->setTextureRect({0, 0, t.width / 2, t.height / 2});
        bubble->setAnchorPoint({1.0f, 1.0f});
        bubble->setPosition(W, H);
    } else {
        bubble->setTextureRect({t.width / 2, t.height / 2, t.width / 2, t.height / 2});
        bubble->setAnchorPoint({1.0f, 0.5f});
        bubble->setPosition(W, y);
    }
    if (marker != 1)
        return;

    bubble->setOpacity(static_cast<uint8_t>(alpha * 255.0f));
    levelDrawNode_->clear();
    // A level in dBm is relative to one milliwatt, so the factor 0.001 turns the linear value into
    // watts: 0 dBm gives 1 * 0.001 W, one milliwatt.
    const std::string text = state_->commonSettings.units != PowerUnits::dBm
                                 ? formatWithSIPrefixAuto(false, dbToLinear(level) * 0.001f) + "W"
                                 : formatFixed(2, level) + "dBm";
    dragLevelLabel_->setString(text);
    // drawTriggerLevel hides the label by setting its opacity to 0, so this must be raised again;
    // the fade itself is carried by the text colour's alpha.
    dragLevelLabel_->setOpacity(255);
    dragLevelLabel_->setTextColor({255, 255, 255, static_cast<uint8_t>(alpha * 255.0f)});

    const float tW = wideTemplateSize_.width;
    const float tH = wideTemplateSize_.height;
    const float x0 = W - (tW + t.height);
    const float yc = std::clamp(y, 0.0f, H);
    // The box hangs just under the level line but stays inside the layer. With H = 400 and tH =
    // 20, a level at 200 puts its bottom at 180, one at 10 puts it at 0, and one at 395 puts it at
    // 380.
    const float yb = yc < tH ? 0.0f : (yc > H - tH / 2.0f ? H - tH : yc - tH);
    drawValueBox(*levelDrawNode_, {x0, yb, tW, tH, yc, W - bubble->getContentSize().width, W / 100.0f},
                 kite::Color4F(0.1f, 0.1f, 0.1f, 0.55f * alpha), kite::Color4F(colour, alpha));
    dragLevelLabel_->setPosition(x0 + tW / 2.0f, yb + tH / 2.0f);
}

void PowerUIAndTouchLayer::placeTriggerPositionMarker(const kite::Color3B& colour, int marker, float position)
{
    const kite::Size size = getContentSize();
    kite::Sprite* icon = marker == 0 ? triggerPositionIcon_ : dragPositionIcon_;
    icon->setColor(colour);
    const float seconds = powerPlotSeconds(*state_);
    // Time zero lies in the middle, and a positive position moves the icon left. With a width of
    // 800 and 10 seconds across, position 2 gives 400 - 80 * 2 = 240. Position 6 gives -80, so the
    // sideways icon is shown at the left edge; position -6 gives 880, which is held at 800 below.
    const float x = size.width / 2.0f - (size.width / seconds) * position;
    const float bh = positionTopIcon_->getBoundingBox().size.height;
    // Choosing the image again resets its rectangle, which changes the
    // frame for nothing when the image stays.
    const auto show = [icon](const char* image) {
        if (kite::Director::getInstance()->getTextureCache()->addImage(image) != icon->getTexture())
            icon->setTexture(image);
    };
    if (x < 0.0f) {
        show(sidewaysPositionImage);
        // The texture size must be read after show, because the two images need not have the same
        // size.
        const kite::Size t = spriteTextureSize(icon);
        icon->setTextureRect({0, 0, t.width / 2, t.height});
        icon->setAnchorPoint({0.0f, 0.5f});
        icon->setPosition(0.0f, size.height - bh);
        return;
    }
    show(positionImage);
    const kite::Size t = spriteTextureSize(icon);
    icon->setTextureRect({0, t.height / 2, t.width, t.height / 2});
    icon->setAnchorPoint({0.5f, 1.0f});
    icon->setPosition(std::min(x, size.width), size.height - bh);
}

// The level markers appear only with the power trigger source and outside rolling mode. The drag
// marker is fully opaque during a drag and then loses lastDeltaTime_ per draw, so it is gone one
// second after release; from the next draw on, its label and box are cleared too.
void PowerUIAndTouchLayer::drawTriggerLevel(bool connected, bool rolling)
{
    if (rolling || state_->powerSettings.triggerPower != TriggerSource::power) {
        triggerBubble_->setOpacity(0);
        dragBubble_->setOpacity(0);
        dragLevelLabel_->setOpacity(0);
        levelDrawNode_->clear();
        return;
    }
    placeTriggerLevelMarker(connected ? channelColor(0) : readoutWhite, 0, state_->powerSettings.analogLevel, 1.0f);
    triggerBubble_->setOpacity(255);
    if (gesture_.mode() == PowerDragMode::TriggerLevel) {
        levelMarkerFade_ = 1.0f;
    } else if (levelMarkerFade_ > 0.0f) {
        levelMarkerFade_ = std::max(0.0f, levelMarkerFade_ - lastDeltaTime_);
    } else {
        dragBubble_->setOpacity(0);
        dragLevelLabel_->setOpacity(0);
        levelDrawNode_->clear();
        return;
    }
    placeTriggerLevelMarker(readoutWhite, 1, gesture_.dragTriggerLevel(), levelMarkerFade_);
}

// In rolling mode the position markers are shown only while the run is paused or captured. After a
// drag, the dragged icon fades at twice the elapsed time, so it takes half a second.
void PowerUIAndTouchLayer::drawTriggerPosition(bool connected, bool rolling, bool held)
{
    if (rolling && !held) {
        for (kite::Node* node :
             {static_cast<kite::Node*>(positionTopIcon_), static_cast<kite::Node*>(triggerPositionIcon_),
              static_cast<kite::Node*>(dragPositionIcon_), static_cast<kite::Node*>(positionLabel_)})
            node->setOpacity(0);
        return;
    }
    const kite::Size size = getContentSize();
    const kite::Color3B colour = connected ? readoutCyan : readoutWhite;
    positionTopIcon_->setOpacity(255);
    positionTopIcon_->setPosition(size.width / 2.0f, size.height);
    positionTopIcon_->setColor(colour);
    triggerPositionIcon_->setOpacity(255);
    placeTriggerPositionMarker(colour, 0, state_->powerSettings.triggerPosition);

    bool placed = true;
    if (gesture_.mode() == PowerDragMode::TriggerPosition)
        positionMarkerFade_ = 1.0f;
    else if (positionMarkerFade_ > 0.0f)
        positionMarkerFade_ = std::max(0.0f, positionMarkerFade_ - 2.0f * lastDeltaTime_);
    else
        placed = false;
    if (placed) {
        dragPositionIcon_->setOpacity(static_cast<uint8_t>(positionMarkerFade_ * 255.0f));
        placeTriggerPositionMarker(readoutWhite, 1, gesture_.dragTriggerPosition());
    } else {
        dragPositionIcon_->setOpacity(0);
    }
    drawPositionLabel();
}

// The label fades in over half a second while the trigger position is dragged and out over the
// same time afterwards. Its early return must not apply during a drag, when the fade may still be
// at 0.
void PowerUIAndTouchLayer::drawPositionLabel()
{
    const bool dragging = gesture_.mode() == PowerDragMode::TriggerPosition;
    if (!dragging && positionLabelFade_ <= 0.0f) {
        positionLabel_->setOpacity(0);
        return;
    }
    const kite::Size size = getContentSize();
    positionLabel_->setString(formatWithSIPrefixAuto(false, gesture_.dragTriggerPosition()) + "s");
    if (kite::Node* box = positionLabel_->getChildByTag(positionBoxTag)) {
        // The box is centred by its anchor point, which a layer otherwise ignores when positioned.
        // It is centred again on each draw because the label's size follows its text.
        box->setIgnoreAnchorPointForPosition(false);
        const kite::Size label = positionLabel_->getContentSize();
        box->setPosition(label.width / 2.0f, label.height / 2.0f);
    }
    if (dragging) {
        positionLabelFade_ += 2.0f * lastDeltaTime_;
        positionLabel_->setColor(readoutCyan);
    } else {
        positionLabelFade_ -= 2.0f * lastDeltaTime_;
        positionLabel_->setColor(readoutWhite);
    }
    // The clamp must come before the conversion to a byte: a fade of 1.02 would give 260, which
    // doesn't fit.
    positionLabelFade_ = std::clamp(positionLabelFade_, 0.0f, 1.0f);
    positionLabel_->setOpacity(static_cast<uint8_t>(positionLabelFade_ * 255.0f));
    if (positionLabel_->getPositionY() != size.height)
        positionLabel_->setPositionY(size.height);
    // The label stands on the opposite side of the centre from the icon: a positive position moves
    // the icon left, so the label goes right.
    const float side = gesture_.dragTriggerPosition() < 0.0f ? -1.0f : 1.0f;
    const float x =
        size.width / 2.0f + side * (wideTemplateSize_.width / 2.0f + positionTopIcon_->getContentSize().width / 2.0f);
    // A new slide starts only when none is running; otherwise each draw would restart the
    // half-second move. If the side changes during a slide, the label finishes it first and then
    // turns back. The action runs on the label, not on this layer, so it doesn't block
    // onTouchBegan.
    if (positionLabel_->getPositionX() != x && positionLabel_->getNumberOfRunningActions() == 0)
        positionLabel_->runAction(kite::MoveTo::create(0.5f, kite::Vec2(x, size.height)));
}

std::vector<std::string> PowerUIAndTouchLayer::measurementNames() const
{
    return powerMeasurementNames(state_->powerSettings.measurementSlots);
}

std::vector<std::string> PowerUIAndTouchLayer::measurementValues() const
{
    // Only the copy is made under the locks; the texts are formatted after they are released, so
    // the device thread isn't kept waiting for that.
    std::array<float, powerMeasurementCodes> block;
    {
        // The device thread writes the block under the power lock.
        StateLocks locks(*state_, StateLocks::trace | StateLocks::power, StateLocks::Views::unchanged);
        block = state_->powerMeasurements;
    }
    return powerMeasurementValues(state_->powerSettings.measurementSlots, block,
                                  {state_->attenuationOffset(), state_->commonSettings.units != PowerUnits::dBm});
}

// Keeps one name label and one value label per row, reusing them between draws, adding pairs when
// rows appear and removing them from the end when rows go. Both lists of texts are read with the
// same index, so they must have the same length.
void PowerUIAndTouchLayer::drawMeasurements()
{
    const std::vector<std::string> names = measurementNames();
    const std::vector<std::string> values = measurementValues();
    const size_t rows = names.size();
    if (rows == 0 && measurementBox_) {
        measurementBox_->removeFromParentAndCleanup(true);
        measurementBox_->release();
        measurementBox_ = nullptr;
    }
    if (rows > 0) {
        if (!measurementBox_) {
            measurementBox_ = kite::LayerColor::create(readoutBoxColour);
            measurementBox_->retain();
            addChild(measurementBox_);
        }
        const kite::Size size = getContentSize();
        const float f = fontSize_;
        const float top = size.height - positionTopIcon_->getContentSize().height;
        // x is the seam between the columns: names end there and values begin there, through their
        // anchors of 1 and 0. The space to its right fits the narrow sample text and the trigger
        // bubble.
        const float x = size.width - (narrowTemplateSize_.width + triggerBubble_->getContentSize().width);
        const kite::Color3B colour = channelColor(0);
        float y = top;
        float total = 0.0f;
        float widestName = 0.0f;
        float widestValue = 0.0f;
        for (size_t i = 0; i < rows; ++i) {
            if (i == nameLabels_.size()) {
                kite::Label* name = addLabel(names[i], f);
                kite::Label* value = addLabel(values[i], f);
                if (!name || !value) {
                    // If either label is missing, the other is dropped too, so the two lists keep
                    // equal lengths and an index means the same row in both.
                    for (kite::Label* made : {name, value})
                        if (made)
                            made->removeFromParentAndCleanup(true), made->release();
                    break;
                }
                name->setAnchorPoint({1.0f, 1.0f});
                value->setAnchorPoint({0.0f, 1.0f});
                nameLabels_.push_back(name);
                valueLabels_.push_back(value);
            }
            kite::Label* name = nameLabels_[i];
            kite::Label* value = valueLabels_[i];
            name->setString(names[i]);
            value->setString(values[i]);
            for (kite::Label* label : {name, value}) {
                label->setPosition(x, y);
                label->setColor(colour);
            }
            widestName = std::max(widestName, name->getContentSize().width);
            widestValue = std::max(widestValue, value->getContentSize().width);
            const float row = f / 3.0f + std::max(name->getContentSize().height, value->getContentSize().height);
            total += row;
            y -= row;
        }
        measurementBox_->setAnchorPoint({0.0f, 1.0f});
        measurementBox_->setIgnoreAnchorPointForPosition(false);
        // Leaves a third of the font size around the text. With f = 12, names up to 40 wide and
        // values up to 60, the box starts at x - 44 and is 8 + 100 = 108 wide, ending at x + 64,
        // which is 4 past the widest value.
        measurementBox_->setPosition(x - widestName - f / 3.0f, top + f / 3.0f);
        measurementBox_->setContentSize({2.0f * f / 3.0f + widestValue + widestName, total + f / 3.0f});
    }
    while (nameLabels_.size() > rows) {
        for (std::vector<kite::Label*>* labels : {&nameLabels_, &valueLabels_}) {
            kite::Label* label = labels->back();
            labels->pop_back();
            label->removeFromParentAndCleanup(true);
            label->release();
        }
    }
}

void PowerUIAndTouchLayer::drawGroundMarkers()
{
    const int cursor = state_->powerSettings.selectedChannel;
    for (int c = 0; c < channelCount; ++c) {
        kite::Sprite* marker = groundMarkers_[static_cast<size_t>(c)];
        kite::Label* label = groundLabels_[static_cast<size_t>(c)];
        const uint8_t opacity = isChannelVisible(c) ? 255 : 0;
        marker->setOpacity(opacity);
        label->setOpacity(opacity);
        const float y = channelOffset(c);
        marker->setColor(channelColor(c));
        marker->setAnchorPoint({0.0f, 0.0f});
        marker->setPosition(0.0f, y);
        const std::string text = groundLabelText(c);
        if (label->getString() != text)
            label->setString(text);
        const float labelWidth = label->getContentSize().width;
        const float markerHeight = marker->getContentSize().height;
        // The width is the two unstretched ends plus the label, so the stretched middle is exactly
        // as wide as the text, which is centred over it below.
        marker->setContentSize({markerLeftInset_ + markerRightInset_ + labelWidth, markerHeight});
        label->setAnchorPoint({0.5f, 0.5f});
        // The text centre sits at 0.605 of the marker's height, a little above the middle: 12.1
        // for a marker 20 high.
        label->setPosition(markerLeftInset_ + labelWidth / 2.0f, y + markerHeight * 1.21f * 0.5f);
        const bool selected = c == cursor;
        // Order 3 puts the selected channel's marker and label above the other's, whose order is 0
        // or 1, when the two overlap.
        marker->setLocalZOrder(selected ? 3 : c);
        label->setLocalZOrder(selected ? 3 : c);
        label->setColor(selected ? readoutWhite : kite::Color3B{192, 192, 192});
    }
}

void PowerUIAndTouchLayer::draw(kite::Renderer*, const kite::Mat4&, uint32_t)
{
    const bool connected = state_->deviceConnected;
    const bool rolling = state_->isRollingPowerMode();
    const bool held = isPausedOrCaptured(state_->runState);
    drawTriggerLevel(connected, rolling);
    drawTriggerPosition(connected, rolling, held);
    // Set after the two trigger calls because they can give an icon another texture, and the
    // blending has to hold for the one finally shown.
    for (kite::Sprite* s : {triggerBubble_, dragBubble_, positionTopIcon_, triggerPositionIcon_, dragPositionIcon_})
        s->setBlendFunc(kite::BlendFunc::ALPHA_NON_PREMULTIPLIED);
    drawMeasurements();
    drawGroundMarkers();
}
