/*
 * Shows a magnifier with a time row below it and an amplitude column to its left. Setters store a
 * value and raise dirty_; the next visit runs layOut once, moves the opacity one step and then
 * draws. layOut works outward from the magnifier's bounding box: it places the labels, fills the
 * row and column from one shared box pool or stretches a track and fill instead, and sizes the
 * background last from the results. It uses the children unchecked, so init must have succeeded
 * before the first visit.
 */
#include "ui/views/overlay/ScalingPopoverLayer.h"

#include "2d/Label.h"
#include "2d/Sprite.h"
#include "renderer/Texture2D.h"
#include "state/AppState.h"
#include "ui/views/common/LayerFactory.h"
#include "ui/views/common/SpriteTextureSize.h"
#include "ui/views/common/ViewLabels.h"

#include <algorithm>

namespace {

constexpr const char* boxImage = "ScalingPopoverBox.png";
constexpr int frontZ = 10;
// The slice centre of the stretched images: the middle third.
const kite::Rect middleThird(1.0f / 3.0f, 1.0f / 3.0f, 1.0f / 3.0f, 1.0f / 3.0f);

void setLook(kite::Sprite* sprite, const kite::Rect& rect)
{
    // Pooled boxes are reused between layouts, so a box whose look stays the same is not written
    // again.
    if (!sprite->getTextureRect().equals(rect))
        sprite->setTextureRect(rect);
}

} // namespace

ScalingPopoverLayer::~ScalingPopoverLayer()
{
    // Each of these holds a reference of its own besides the parent's. Any of them can be null
    // when init returned early.
    for (kite::Node* node : {static_cast<kite::Node*>(magnifier_), static_cast<kite::Node*>(background_),
                             static_cast<kite::Node*>(amplitudeLabel_), static_cast<kite::Node*>(timeLabel_),
                             static_cast<kite::Node*>(amplitudeTrack_), static_cast<kite::Node*>(timeTrack_),
                             static_cast<kite::Node*>(amplitudeFill_), static_cast<kite::Node*>(timeFill_)})
        if (node)
            node->release();
    for (kite::Sprite* box : boxPool_)
        box->release();
}

ScalingPopoverLayer* ScalingPopoverLayer::create() { return create(*AppState::getInstance()); }

ScalingPopoverLayer* ScalingPopoverLayer::create(AppState& state)
{
    return LayerFactory::make<ScalingPopoverLayer>(state);
}

// On success the caller's field owns one reference, which the destructor releases. On a missing
// image nothing is added or retained.
kite::Sprite* ScalingPopoverLayer::addImage(const char* file, int z)
{
    kite::Sprite* sprite = kite::Sprite::create(file);
    if (!sprite)
        return nullptr;
    sprite->retain();
    addChild(sprite, z);
    return sprite;
}

// The box image is a grid of two by two looks, each a quarter of it. With a 40 by 40 image, start
// is the 20 by 20 cell at (20, 0), current the one at (0, 20) and outside the one at (0, 0).
kite::Rect ScalingPopoverLayer::lookRect(ScalingBoxLook look) const
{
    const float w = boxSize_.width / 2.0f;
    const float h = boxSize_.height / 2.0f;
    switch (look) {
    case ScalingBoxLook::start:
        return {w, 0.0f, w, h};
    case ScalingBoxLook::current:
        return {0.0f, h, w, h};
    case ScalingBoxLook::outside:
        break;
    }
    return {0.0f, 0.0f, w, h};
}

bool ScalingPopoverLayer::init()
{
    if (!kite::Layer::init())
        return false;
    // Lets the layer's own opacity fade all children together, while layOut still hides single
    // children through theirs.
    setCascadeOpacityEnabled(true);
    const int32_t deviceClass = state_->displayClass;
    boxGap_ = deviceClass == 0 ? 0.0f : 2.0f;
    fontSize_ = deviceClass == 0 || deviceClass == 1 ? 14.0f : 17.0f;
    magnifier_ = addImage("magnifying-glass.png", frontZ);
    background_ = addImage("ScalingPopoverBackground.png", -1);
    if (!magnifier_ || !background_)
        return false;
    magnifier_->setAnchorPoint({0.5f, 0.5f});
    magnifier_->setIgnoreAnchorPointForPosition(false);
    background_->setCenterRectNormalized(middleThird);
    background_->setAnchorPoint({0.5f, 0.5f});
    // A provisional size; layOut replaces it once the label and row sizes are known.
    background_->setContentSize(magnifier_->getContentSize() * 1.5f);

    // The texts here are placeholders, since the first layOut sets both labels from timeText_ and
    // amplitudeText_.
    timeLabel_ = createViewLabel("T:20 Hz", fontSize_);
    amplitudeLabel_ = createViewLabel("A:20 dbM", fontSize_);
    if (!timeLabel_ || !amplitudeLabel_)
        return false;
    for (kite::Label* label : {timeLabel_, amplitudeLabel_}) {
        label->retain();
        label->setAnchorPoint({0.5f, 0.0f});
        addChild(label, frontZ);
    }

    amplitudeTrack_ = addImage(boxImage, frontZ);
    timeTrack_ = addImage(boxImage, frontZ);
    amplitudeFill_ = addImage(boxImage, frontZ);
    timeFill_ = addImage(boxImage, frontZ);
    if (!amplitudeTrack_ || !timeTrack_ || !amplitudeFill_ || !timeFill_)
        return false;
    // Must come before the lookRect calls, which halve boxSize_ and would otherwise return empty
    // rectangles.
    boxSize_ = spriteTextureSize(amplitudeTrack_);
    const kite::Rect startLook = lookRect(ScalingBoxLook::start);
    const kite::Rect currentLook = lookRect(ScalingBoxLook::current);
    for (kite::Sprite* track : {amplitudeTrack_, timeTrack_})
        track->setTextureRect(startLook);
    for (kite::Sprite* fill : {amplitudeFill_, timeFill_})
        fill->setTextureRect(currentLook);
    for (kite::Sprite* bar : {amplitudeTrack_, timeTrack_, amplitudeFill_, timeFill_})
        bar->setCenterRectNormalized(middleThird);
    // The anchors decide which way the bars grow: the amplitude fill climbs from its bottom end,
    // and the time fill extends leftwards from its right end. Both tracks stay centred on the
    // glass.
    amplitudeTrack_->setAnchorPoint({1.0f, 0.5f});
    timeTrack_->setAnchorPoint({0.5f, 1.0f});
    amplitudeFill_->setAnchorPoint({1.0f, 0.0f});
    timeFill_->setAnchorPoint({1.0f, 1.0f});
    placeAroundMagnifier();
    // Starts invisible, and as shown_ is false it stays so until show() is called.
    setOpacity(0);
    dirty_ = true;
    return true;
}

// Everything sits around the magnifier in the middle of the layer.
void ScalingPopoverLayer::placeAroundMagnifier()
{
    const kite::Size size = getContentSize();
    magnifier_->setPosition(size.width / 2.0f, size.height / 2.0f);
    background_->setPosition(size.width / 2.0f, size.height / 2.0f);
    // Read only after the magnifier has been moved, because everything below is placed from this
    // box.
    const kite::Rect glass = magnifier_->getBoundingBox();
    timeLabel_->setPosition(glass.getMaxX(), glass.getMaxY());
    amplitudeLabel_->setPosition(glass.getMinX(), glass.getMaxY());
    amplitudeTrack_->setPosition(glass.getMinX(), glass.getMidY());
    timeTrack_->setPosition(glass.getMidX(), glass.getMinY());
    // In bar form the row and column layouts move the fills again, to the ends of their tracks.
    amplitudeFill_->setPosition(glass.getMinX(), glass.getMinY());
    timeFill_->setPosition(glass.getMaxX(), glass.getMinY());
}

// Only marks the layout as stale, so it can also run before init has created the children.
void ScalingPopoverLayer::setContentSize(const kite::Size& size)
{
    kite::Layer::setContentSize(size);
    markDirty();
}

// These setters mark the popover dirty even for an unchanged value; several calls before a visit
// still cost a single layout.
void ScalingPopoverLayer::setTimeSteps(bool steps) { timeSteps_ = steps, markDirty(); }
void ScalingPopoverLayer::setAmplitudeSteps(bool steps) { amplitudeSteps_ = steps, markDirty(); }
void ScalingPopoverLayer::setTimeCount(unsigned count) { timeCount_ = count, markDirty(); }
void ScalingPopoverLayer::setTimeIndex(unsigned index) { timeIndex_ = index, markDirty(); }
void ScalingPopoverLayer::setTimeStartIndex(unsigned index) { timeStartIndex_ = index, markDirty(); }
void ScalingPopoverLayer::setAmplitudeCount(unsigned count) { amplitudeCount_ = count, markDirty(); }
void ScalingPopoverLayer::setAmplitudeIndex(unsigned index) { amplitudeIndex_ = index, markDirty(); }
void ScalingPopoverLayer::setAmplitudeStartIndex(unsigned index) { amplitudeStartIndex_ = index, markDirty(); }

void ScalingPopoverLayer::setTimeText(const std::string& text)
{
    if (text != timeText_)
        timeText_ = text, markDirty();
}

void ScalingPopoverLayer::setAmplitudeText(const std::string& text)
{
    if (text != amplitudeText_)
        amplitudeText_ = text, markDirty();
}

// Returns plain pointers without extra references; a later layout may trim the boxes behind them.
std::vector<kite::Sprite*> ScalingPopoverLayer::stepBoxes() const
{
    return {boxPool_.begin(), boxPool_.begin() + static_cast<std::ptrdiff_t>(boxesInUse_)};
}

void ScalingPopoverLayer::visit(kite::Renderer* renderer, const kite::Mat4& parentTransform, uint32_t parentFlags)
{
    // Laying out before the draw keeps a changed popover from showing one frame of old positions.
    if (dirty_) {
        layOut();
        dirty_ = false;
    }
    // The fade advances once per visit, so its speed follows the frame rate and not elapsed time.
    setOpacity(scalingPopoverFade(getOpacity(), shown_));
    kite::Node::visit(renderer, parentTransform, parentFlags);
}

// Callers pass the number of boxes already used, so i is at most the pool's size and the pool
// grows by one box at a time. A failed creation leaves the pool as it was.
kite::Sprite* ScalingPopoverLayer::boxFromPool(size_t i)
{
    if (i < boxPool_.size())
        return boxPool_[i];
    kite::Sprite* box = kite::Sprite::create(boxImage, lookRect(ScalingBoxLook::outside));
    if (!box)
        return nullptr;
    box->retain();
    addChild(box, frontZ);
    boxPool_.push_back(box);
    return box;
}

void ScalingPopoverLayer::trimPool(size_t used)
{
    // Drops boxes from the back, so those just laid out at the front survive. Going from 16 time
    // and 6 amplitude boxes to the 6 alone removes 16, and former time boxes then serve the
    // column.
    while (boxPool_.size() > used) {
        kite::Sprite* box = boxPool_.back();
        boxPool_.pop_back();
        box->removeFromParentAndCleanup(true);
        box->release();
    }
    boxesInUse_ = used;
}

// The row's width.
float ScalingPopoverLayer::layOutTimeRow(const kite::Rect& glass, size_t& boxes)
{
    const float bw = boxSize_.width / 2.0f;
    const float bh = boxSize_.height / 2.0f;
    if (!timeSteps_) {
        const float length = glass.size.width * 0.75f;
        timeTrack_->setPosition(glass.getMidX(), glass.getMinY());
        timeTrack_->setContentSize({length, bh});
        // layOut calls this only with timeCount_ above 0, so the divisor is never zero. Index 10
        // of 16 on a 120 point track fills 75 points; the clamp holds an index beyond the count to
        // the full track.
        const float filled =
            std::clamp(static_cast<float>(timeIndex_) / static_cast<float>(timeCount_) * length, 0.0f, length);
        timeFill_->setPosition(glass.getMidX() + length / 2.0f, glass.getMinY());
        timeFill_->setContentSize({filled, bh});
        return length;
    }
    // One gap fewer than boxes: 16 boxes 10 wide with gaps of 2 give 12 * 16 - 2 = 190, so the row
    // starts 95 left of the glass's middle.
    const float width = (bw + boxGap_) * static_cast<float>(timeCount_) - boxGap_;
    float x = glass.getMidX() - width / 2.0f;
    for (unsigned i = 0; i < timeCount_; ++i, x += bw + boxGap_) {
        kite::Sprite* box = boxFromPool(boxes);
        if (!box)
            break;
        ++boxes;
        setLook(box, lookRect(scalingBoxLook(i, timeIndex_, timeStartIndex_)));
        // Set on every pass, because this box may have stood in the amplitude column before, with
        // another anchor.
        box->setAnchorPoint({0.0f, 1.0f});
        box->setPosition(x, glass.getMinY());
    }
    return width;
}

// The column's height.
float ScalingPopoverLayer::layOutAmplitudeColumn(const kite::Rect& glass, size_t& boxes)
{
    const float bw = boxSize_.width / 2.0f;
    const float bh = boxSize_.height / 2.0f;
    if (!amplitudeSteps_) {
        const float length = glass.size.height * 0.75f;
        amplitudeTrack_->setPosition(glass.getMinX(), glass.getMidY());
        amplitudeTrack_->setContentSize({bw, length});
        // The same rule as for the time bar, with amplitudeCount_ above 0 ensured by layOut.
        const float filled = std::clamp(
            static_cast<float>(amplitudeIndex_) / static_cast<float>(amplitudeCount_) * length, 0.0f, length);
        amplitudeFill_->setPosition(glass.getMinX(), glass.getMidY() - length / 2.0f);
        amplitudeFill_->setContentSize({bw, filled});
        return length;
    }
    const float height = (bh + boxGap_) * static_cast<float>(amplitudeCount_) - boxGap_;
    // The column's centre lies a sixth of the glass's height above its middle. For a glass 120
    // high and a column of 70, the lowest box starts 15 below the middle: 20 - 35.
    float y = glass.getMidY() + glass.size.height / 6.0f - height / 2.0f;
    for (unsigned i = 0; i < amplitudeCount_; ++i, y += bh + boxGap_) {
        kite::Sprite* box = boxFromPool(boxes);
        if (!box)
            break;
        ++boxes;
        setLook(box, lookRect(scalingBoxLook(i, amplitudeIndex_, amplitudeStartIndex_)));
        // Anchored at the bottom right, the boxes stand left of the glass with step 0 lowest.
        box->setAnchorPoint({1.0f, 0.0f});
        box->setPosition(glass.getMinX(), y);
    }
    return height;
}

void ScalingPopoverLayer::layOut()
{
    placeAroundMagnifier();
    const kite::Rect glass = magnifier_->getBoundingBox();
    timeLabel_->setString(timeText_);
    amplitudeLabel_->setString(amplitudeText_);
    // A count of 0 hides the label through its opacity alone, so its size still enters the panel
    // below.
    timeLabel_->setOpacity(timeCount_ > 0 ? 255 : 0);
    amplitudeLabel_->setOpacity(amplitudeCount_ > 0 ? 255 : 0);

    // One counter runs through both calls, time first, which gives the order stepBoxes() promises.
    // A row drawn as a bar takes no boxes, and trimPool then removes what is left over.
    size_t boxes = 0;
    const float rowWidth = timeCount_ > 0 ? layOutTimeRow(glass, boxes) : 0.0f;
    const float columnHeight = amplitudeCount_ > 0 ? layOutAmplitudeColumn(glass, boxes) : 0.0f;
    trimPool(boxes);

    // Measured after setString, so that the panel fits the new texts.
    const kite::Size timeSize = timeLabel_->getContentSize();
    const kite::Size amplitudeSize = amplitudeLabel_->getContentSize();
    const float labelWidth = std::max(timeSize.width, amplitudeSize.width);
    const float labelHeight = std::max(timeSize.height, amplitudeSize.height);
    const bool timeRow = timeCount_ > 0;
    const float bh = boxSize_.height / 2.0f;
    // With a glass of 80 by 80, labels of 60 by 20, boxes 10 high, a row of 190 and a column of
    // 70, the panel is max(140, 190) + 20 = 210 wide and max(110, 70) + 20 = 130 high.
    kite::Size panel = magnifier_->getContentSize() + kite::Size(labelWidth, labelHeight);
    if (timeRow)
        panel.height += bh;
    panel.width = std::max(panel.width, rowWidth) + 2.0f * margin_.width;
    panel.height = std::max(panel.height, columnHeight) + 2.0f * margin_.height;
    background_->setContentSize(panel);
    const kite::Size size = getContentSize();
    // The labels extend the content upwards and the time row extends it downwards, so the panel's
    // centre moves by half of each. Labels 20 high and boxes 10 high move it up by 10 - 5 = 5.
    background_->setPosition(size.width / 2.0f,
                             size.height / 2.0f + labelHeight / 2.0f - (timeRow ? boxSize_.height / 4.0f : 0.0f));

    // Bars are kept and made transparent in step form, unlike the step boxes, which are removed.
    const uint8_t timeBar = !timeSteps_ && timeCount_ > 0 ? 255 : 0;
    const uint8_t amplitudeBar = !amplitudeSteps_ && amplitudeCount_ > 0 ? 255 : 0;
    timeTrack_->setOpacity(timeBar);
    timeFill_->setOpacity(timeBar);
    amplitudeTrack_->setOpacity(amplitudeBar);
    amplitudeFill_->setOpacity(amplitudeBar);
}
