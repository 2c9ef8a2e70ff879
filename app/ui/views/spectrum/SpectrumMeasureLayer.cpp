/*
 * Draws five labels in a corner of the plot and fits a dark box round them. Each frame goes
 * through the same steps: test the settings, refill the labels under the access-point mutex, stop
 * if they are all empty, then create the box if there is none and lay everything out. Layout has
 * to follow the text update because positions are measured from the labels' current bounding
 * boxes. The labels last from init to the destructor, while the box exists only from a shown frame
 * to the next hidden one.
 */
#include "ui/views/spectrum/SpectrumMeasureLayer.h"

#include "2d/Label.h"
#include "2d/LayerColor.h"
#include "records/StateLock.h"
#include "state/AppState.h"
#include "ui/views/common/LayerFactory.h"
#include "ui/views/common/ViewLabels.h"
#include "ui/views/guide/ChannelGuideGeometry.h"
#include "ui/views/spectrum/SpectrumMeasureTexts.h"

#include <algorithm>

namespace {

// Measures for one device class, copied into the members by init. The corner offset counts
// leftwards and downwards from the layer's top right corner. For class 0 it becomes 62 + 2 = 64
// and 5 + 2 = 7.
struct ClassSizes {
    float lineGap;
    float outerInset; // the same on every side
    float fontSize;
    kite::Vec2 cornerOffset;
};
// By device class; the inset is added to the corner offset.
constexpr std::array<ClassSizes, 4> classSizes{{
    {2.0f, 2.0f, 12.0f, {62.0f, 5.0f}},
    {3.0f, 1.0f, 12.0f, {72.0f, 5.0f}},
    {3.0f, 2.0f, 16.0f, {72.0f, 10.0f}},
    {3.0f, 2.0f, 16.0f, {62.0f, 10.0f}},
}};
constexpr std::array<float, 4> boxMargin{4.0f, 2.0f, 4.0f, 2.0f};
constexpr kite::Color4B boxColour{26, 26, 26, 166};
constexpr kite::Color4B textColour{192, 192, 192, 255};
constexpr int left = 0, top = 1, right = 2, bottom = 3;

} // namespace

// Gives back the references taken by retain in init and draw. Label entries can still be null here
// when init stopped early.
SpectrumMeasureLayer::~SpectrumMeasureLayer()
{
    if (background_)
        background_->release();
    for (kite::Label*& label : labels_) {
        if (label)
            label->release();
        label = nullptr;
    }
}

SpectrumMeasureLayer* SpectrumMeasureLayer::create() { return create(*AppState::getInstance()); }

SpectrumMeasureLayer* SpectrumMeasureLayer::create(AppState& state)
{
    return LayerFactory::make<SpectrumMeasureLayer>(state);
}

bool SpectrumMeasureLayer::init()
{
    if (!kite::Layer::init())
        return false;
    // A class outside the table is not an error: the members keep their defaults, so font size,
    // line gap and box margins stay 0.
    const int32_t deviceClass = state_->displayClass;
    if (deviceClass >= 0 && deviceClass < static_cast<int32_t>(classSizes.size())) {
        const ClassSizes& sizes = classSizes[static_cast<size_t>(deviceClass)];
        lineGap_ = sizes.lineGap;
        fontSize_ = sizes.fontSize;
        cornerOffset_ = sizes.cornerOffset + kite::Vec2(sizes.outerInset, sizes.outerInset);
        backgroundMargin_ = boxMargin;
    }
    textColour_ = textColour;
    for (kite::Label*& label : labels_) {
        label = createViewLabel("XXXXXXXXXXXXXXXXXXXX", fontSize_);
        if (!label)
            return false;
        label->setTextColor(textColour_);
        // The layer holds its own reference besides the child list's, so the pointers in labels_
        // stay valid until the destructor releases them.
        label->retain();
        addChild(label, 0);
    }
    return true;
}

bool SpectrumMeasureLayer::isShown() const
{
    const SpectrumSettings& settings = state_->spectrumSettings;
    return settings.ssidInfoShown != 0 &&
           (settings.band == SpectrumBand::Ghz2p4 || settings.band == SpectrumBand::Ghz5);
}

void SpectrumMeasureLayer::draw(kite::Renderer*, const kite::Mat4&, uint32_t)
{
    if (!isShown()) {
        hide();
        return;
    }
    // updateTexts follows the pointers in the access-point list, so the lock has to span the whole
    // call.
    lockMutexPolling(state_->accessPointMutex);
    updateTexts();
    state_->accessPointMutex.unlock();
    // A model that cannot scan has nothing to say here: an empty box would
    // stand alone in the corner.
    const bool saysNothing = std::all_of(labels_.begin(), labels_.end(),
                                         [](const kite::Label* label) { return label->getString().empty(); });
    if (saysNothing) {
        hide();
        return;
    }
    // There is no box on the first shown frame or after a hide. Order -1 puts it behind the
    // labels, which are children at order 0.
    if (!background_) {
        background_ = kite::LayerColor::create(boxColour);
        background_->retain();
        addChild(background_, -1);
    }
    layOut();
    // Undoes the transparency that hide may have left on the labels.
    for (kite::Label* label : labels_)
        label->setOpacity(255);
}

// Can run on every hidden frame: once the box is gone, the null pointer skips its removal. The
// null also tells draw to build a new box. The labels stay children, so updateTexts can go on
// filling them while they are transparent.
void SpectrumMeasureLayer::hide()
{
    if (background_) {
        background_->removeFromParentAndCleanup(true);
        background_->release();
        background_ = nullptr;
    }
    for (kite::Label* label : labels_)
        label->setOpacity(0);
}

void SpectrumMeasureLayer::updateTexts()
{
    const SpectrumMeasureTexts texts = spectrumMeasureTexts(*state_, textColour_);
    labels_[network]->setString(texts.network);
    labels_[gradeCaption]->setString(texts.gradeCaption);
    labels_[grade]->setString(texts.grade);
    // Only the grade changes colour with the figures; the other labels keep the colour set in
    // init.
    labels_[grade]->setTextColor(texts.gradeColour);
    labels_[level]->setString(texts.level);
    labels_[snr]->setString(texts.snr);
}

// Lines 1 and 3 end at the same right edge; line 2 is put together from
// the right: level, grade, caption.
void SpectrumMeasureLayer::layOut()
{
    const kite::Size size = getContentSize();
    for (kite::Label* label : labels_) {
        // With the anchor at the top right, setPosition places that corner, so one label's left
        // edge can serve directly as the next one's right edge.
        label->setAnchorPoint({1.0f, 1.0f});
        label->setAlignment(kite::TextHAlignment::RIGHT, label->getVerticalAlignment());
    }
    const float rightEdge = size.width - cornerOffset_.x - backgroundMargin_[right];
    labels_[network]->setPosition(rightEdge, size.height - cornerOffset_.y - backgroundMargin_[top]);
    const float line2 = labels_[network]->getBoundingBox().getMinY() - lineGap_;
    labels_[level]->setPosition(rightEdge, line2);
    labels_[grade]->setPosition(labels_[level]->getBoundingBox().getMinX(), line2);
    labels_[gradeCaption]->setPosition(labels_[grade]->getBoundingBox().getMinX(), line2);
    labels_[snr]->setPosition(rightEdge, labels_[gradeCaption]->getBoundingBox().getMinY() - lineGap_);

    // Starts from a real label rather than an empty rectangle, which could pull the origin into
    // the union.
    kite::Rect united = labels_[0]->getBoundingBox();
    for (const kite::Label* label : labels_)
        united.merge(label->getBoundingBox());
    // Below the expanded channel guide's buttons over the box, the corner's
    // gap kept from them.
    const float depth = channelGuideDepth(*state_, size.width, size.height, united.getMinX() - backgroundMargin_[left],
                                          united.getMaxX() + backgroundMargin_[right]);
    // The union was measured before the move, so it is lowered by the same depth to keep the box
    // round the labels.
    if (depth > 0.0f) {
        for (kite::Label* label : labels_)
            label->setPositionY(label->getPositionY() - depth);
        united.origin.y -= depth;
    }
    // The box is placed by its top right corner, one margin beyond the texts. Texts covering 200 x
    // 46 with margins 4 and 2 give a box of 208 x 50.
    background_->setAnchorPoint({1.0f, 1.0f});
    background_->setIgnoreAnchorPointForPosition(false);
    background_->setPosition(united.getMaxX() + backgroundMargin_[right], united.getMaxY() + backgroundMargin_[top]);
    background_->setContentSize(kite::Size(united.size.width + backgroundMargin_[left] + backgroundMargin_[right],
                                           united.size.height + backgroundMargin_[top] + backgroundMargin_[bottom]));
}
