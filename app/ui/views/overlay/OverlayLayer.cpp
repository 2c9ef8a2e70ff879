/*
 * Draws legends over a plot, each a label on a darker bar: two band-edge texts along the bottom
 * and a set of axis labels at one side. On each draw, fade settles the common opacity,
 * drawBandEdges updates the bottom texts, and then one of the power range, the time axis or the
 * amplitude axis fills the axis pairs. takePair adds pairs as they are needed and trim removes the
 * surplus, so labels and bars are reused from frame to frame.
 */
#include "ui/views/overlay/OverlayLayer.h"

#include "2d/Label.h"
#include "2d/LayerColor.h"
#include "state/AppState.h"
#include "ui/views/common/LayerFactory.h"
#include "ui/views/common/ViewLabels.h"
#include "ui/views/overlay/OverlayAxis.h"

#include <algorithm>

namespace {

// Space between a label and the edge of its bar.
constexpr float barMarginLeft = 4.0f, barMarginTop = 2.0f, barMarginRight = 4.0f, barMarginBottom = 2.0f;
// Added to a label's size to get its bar: 8 points wider and 4 higher.
const kite::Size pad(barMarginLeft + barMarginRight, barMarginTop + barMarginBottom);
constexpr kite::Color4B barColour{26, 26, 26, 255};
constexpr kite::Color3B barTextGrey{166, 166, 166};
// A bar's opacity relative to its label's: fully faded in, the label has 255 and the bar 140.
constexpr float barShare = 0.55f;

// The caller owns a reference to the label and must release it; the result is null when the label
// can't be created. It starts transparent, so it stays unseen until a draw sets its opacity.
kite::Label* makeLabel(const std::string& text, float size)
{
    kite::Label* label = createViewLabel(text, size);
    if (label) {
        label->setColor(barTextGrey);
        label->setOpacity(0);
        label->retain();
    }
    return label;
}

kite::LayerColor* makeBar()
{
    kite::LayerColor* bar = kite::LayerColor::create(barColour, 0, 0);
    // A layer is otherwise placed by its bottom left corner, and the anchor points set while
    // drawing would have no effect on its position.
    bar->setIgnoreAnchorPointForPosition(false);
    bar->setOpacity(0);
    bar->retain();
    return bar;
}

// fade and share must lie in 0 to 1, so that the product fits the 8-bit result.
uint8_t opacityOf(float fade, float share = 1.0f) { return static_cast<uint8_t>(fade * 255.0f * share); }

} // namespace

OverlayLayer::~OverlayLayer()
{
    for (kite::Node* node : {static_cast<kite::Node*>(startLabel_), static_cast<kite::Node*>(stopLabel_),
                             static_cast<kite::Node*>(startBar_), static_cast<kite::Node*>(stopBar_)})
        if (node)
            node->release();
    dropAxis();
}

OverlayLayer* OverlayLayer::create() { return create(*AppState::getInstance()); }

OverlayLayer* OverlayLayer::create(AppState& state) { return LayerFactory::make<OverlayLayer>(state); }

bool OverlayLayer::init()
{
    if (!FrameTimedLayer::init())
        return false;
    const int32_t deviceClass = state_->displayClass;
    fontSize_ = deviceClass == 1 || deviceClass == 2 ? 12.0f : 10.0f;
    barInset_ = deviceClass == 1 ? 1.0f : 2.0f;
    startLabel_ = makeLabel("00003dbm", fontSize_);
    stopLabel_ = makeLabel("00004dbm", fontSize_);
    if (!startLabel_ || !stopLabel_)
        return false;
    startBar_ = makeBar();
    stopBar_ = makeBar();
    // Each bar lies just under its own label. All four are below zero, under the axis pairs, whose
    // order starts at 0.
    addChild(startLabel_, -1);
    addChild(stopLabel_, -3);
    addChild(startBar_, -2);
    addChild(stopBar_, -4);
    return true;
}

// False once the legends have faded out: everything is hidden and the axis
// labels are gone.
bool OverlayLayer::fade()
{
    if (state_->commonSettings.axisLegends) {
        // Each frame moves the fade by four times the frame's time, so a full fade takes a quarter
        // of a time unit: at 0.016 a frame the step is 0.064, and 16 frames go from 0 to 1.
        if (legendFade_ < 1.0f)
            legendFade_ = std::min(1.0f, legendFade_ + 4.0f * lastDeltaTime_);
        return true;
    }
    if (legendFade_ > 0.0f) {
        legendFade_ = std::max(0.0f, legendFade_ - 4.0f * lastDeltaTime_);
        // Still true in the frame that reaches 0, so that draw sets the opacities to 0 once more;
        // the next call clears the axis labels.
        return true;
    }
    legendFade_ = 0.0f;
    for (kite::Node* node : {static_cast<kite::Node*>(startLabel_), static_cast<kite::Node*>(stopLabel_),
                             static_cast<kite::Node*>(startBar_), static_cast<kite::Node*>(stopBar_)})
        node->setOpacity(0);
    dropAxis();
    return false;
}

void OverlayLayer::drawBandEdges()
{
    if (!showsBandEdgeLabels_) {
        for (kite::Node* node : {static_cast<kite::Node*>(startLabel_), static_cast<kite::Node*>(stopLabel_),
                                 static_cast<kite::Node*>(startBar_), static_cast<kite::Node*>(stopBar_)})
            node->setOpacity(0);
    } else {
        // labelsVisible_ hides the edge texts and bars only; the axis labels keep their opacity.
        const float f = labelsVisible_ ? 1.0f : 0.0f;
        startLabel_->setOpacity(opacityOf(legendFade_, f));
        stopLabel_->setOpacity(opacityOf(legendFade_, f));
        startBar_->setOpacity(opacityOf(legendFade_, barShare * f));
        stopBar_->setOpacity(opacityOf(legendFade_, barShare * f));
        const SubGhzRegion region = state_->spectrumSettings.subGhzRegion;
        const bool any = shows24GHzBand_ || shows5GHzBand_ || shows6EBand_ || showsSubGHzBand_;
        // With no band flag set, the labels keep the texts they had. With several set, the first
        // in the order below wins.
        if (any) {
            const SpectrumBand band = shows24GHzBand_  ? SpectrumBand::Ghz2p4
                                      : shows5GHzBand_ ? SpectrumBand::Ghz5
                                      : shows6EBand_   ? SpectrumBand::Ghz6
                                                       : SpectrumBand::SubGhz;
            const auto [start, stop] = bandEdgeTexts(band, region);
            startLabel_->setString(start);
            stopLabel_->setString(stop);
        }
    }
    // The layout comes after the texts, since each bar is sized from its label. It also runs while
    // the labels are hidden, so the positions follow the layer's size.
    const kite::Size size = getContentSize();
    startLabel_->setAnchorPoint({0.0f, 0.0f});
    startLabel_->setPosition(barMarginLeft, barMarginBottom);
    startBar_->setAnchorPoint({0.0f, 0.0f});
    startBar_->setPosition(barInset_, barInset_);
    startBar_->setContentSize(startLabel_->getContentSize() + pad);
    stopLabel_->setAnchorPoint({1.0f, 0.0f});
    stopLabel_->setPosition(size.width - barMarginRight, barMarginBottom);
    stopBar_->setAnchorPoint({1.0f, 0.0f});
    stopBar_->setPosition(size.width - barInset_, barInset_);
    stopBar_->setContentSize(stopLabel_->getContentSize() + pad);
}

// Makes sure that pair i exists and resets its colour and order. It appends at most one pair, so
// callers must ask for indices in rising order from 0 without gaps. False means that no label
// could be created.
bool OverlayLayer::takePair(size_t i)
{
    if (i == axisLabels_.size()) {
        kite::Label* label = makeLabel("00001dbm", fontSize_);
        if (!label)
            return false;
        // The pair now has two references, the parent's and the one from makeLabel; trim gives
        // back both.
        addChild(label);
        axisLabels_.push_back(label);
    }
    if (i == axisBars_.size()) {
        kite::LayerColor* bar = makeBar();
        addChild(bar);
        axisBars_.push_back(bar);
    }
    axisLabels_[i]->setColor(barTextGrey);
    // Pair i uses orders 2i for the bar and 2i + 1 for the label, so pair 3 has 6 and 7. A label
    // lies over its own bar, and a later pair covers an earlier one where they overlap.
    axisLabels_[i]->setLocalZOrder(static_cast<int>(2 * i + 1));
    axisBars_[i]->setLocalZOrder(static_cast<int>(2 * i));
    return true;
}

// Call this after the label's text is set, as the bar takes its size from it. A hidden pair is
// sized too, because draw reads the bar's height for the label limits of the next frame.
void OverlayLayer::showPair(size_t i, bool shown)
{
    axisLabels_[i]->setOpacity(shown ? opacityOf(legendFade_) : 0);
    axisBars_[i]->setOpacity(shown ? opacityOf(legendFade_, barShare) : 0);
    axisBars_[i]->setContentSize(axisLabels_[i]->getContentSize() + pad);
}

void OverlayLayer::trim(size_t count)
{
    while (axisLabels_.size() > count) {
        // The layer's own reference keeps the node alive through the removal, so the release must
        // come second.
        axisLabels_.back()->removeFromParentAndCleanup(true);
        axisLabels_.back()->release();
        axisLabels_.pop_back();
    }
    while (axisBars_.size() > count) {
        axisBars_.back()->removeFromParentAndCleanup(true);
        axisBars_.back()->release();
        axisBars_.pop_back();
    }
}

// Shows just the two ends of the range at the right edge, the low level in the bottom corner and
// the high one in the top corner, by means of the first two axis pairs.
void OverlayLayer::drawPowerRange(float lo, float hi)
{
    const kite::Size size = getContentSize();
    const bool watts = state_->commonSettings.units != PowerUnits::dBm;
    const std::string unit = watts ? " W" : " dBm";
    const float x = size.width - barMarginRight - barInset_;
    const struct {
        float level;
        kite::Vec2 anchor;
        float labelY;
        float barY;
    } ends[2] = {{lo, {1.0f, 0.0f}, barMarginBottom, 0.0f},
                 {hi, {1.0f, 1.0f}, size.height - barMarginTop, size.height}};
    for (size_t i = 0; i < 2; ++i) {
        if (!takePair(i))
            return;
        kite::Label* label = axisLabels_[i];
        kite::LayerColor* bar = axisBars_[i];
        const std::string text = axisLevelText(ends[i].level, 2, watts);
        // A NaN level gives an empty text, which must not be followed by a lone unit.
        label->setString(text.empty() ? text : text + unit);
        label->setAnchorPoint(ends[i].anchor);
        label->setPosition(x, ends[i].labelY);
        bar->setAnchorPoint(ends[i].anchor);
        bar->setPosition(size.width - barInset_, ends[i].barY);
        showPair(i, true);
    }
    // Removes the pairs left over from a longer axis drawn before.
    trim(2);
}

// Places one pair per label, centred on its height, at the right edge or the left one. The heights
// arrive already clamped, so nothing here checks them against the layer.
void OverlayLayer::drawAxis(const std::vector<AxisLabel>& labels, bool rightEdge)
{
    const kite::Size size = getContentSize();
    // Keeps the margins above and below the text when they differ; with both at 2 the shift is 0.
    const float barShift = (barMarginTop - barMarginBottom) / 2.0f;
    size_t placed = 0;
    for (size_t i = 0; i < labels.size(); ++i, ++placed) {
        if (!takePair(i))
            break;
        kite::Label* label = axisLabels_[i];
        kite::LayerColor* bar = axisBars_[i];
        label->setString(labels[i].text);
        if (rightEdge) {
            label->setAnchorPoint({1.0f, 0.5f});
            label->setPosition(size.width - barMarginRight - barInset_, labels[i].y);
            bar->setAnchorPoint({1.0f, 0.5f});
            bar->setPosition(size.width - barInset_, labels[i].y + barShift);
        } else {
            label->setAnchorPoint({0.0f, 0.5f});
            label->setPosition(barInset_ + barMarginLeft, labels[i].y);
            bar->setAnchorPoint({0.0f, 0.5f});
            bar->setPosition(barInset_, labels[i].y + barShift);
        }
        showPair(i, labels[i].shown);
    }
    // placed counts the finished pairs, so this removes surplus ones both after a shorter list and
    // after a label that could not be created.
    trim(placed);
}

void OverlayLayer::draw(kite::Renderer*, const kite::Mat4&, uint32_t)
{
    // Must come first: it sets the opacity used by everything below, and once the legends are gone
    // there is nothing to lay out.
    if (!fade())
        return;
    const kite::Size size = getContentSize();
    // Added to every level shown, so the texts and the label positions shift together.
    const float offset = state_->attenuationOffset();
    drawBandEdges();
    // Without band-edge labels the plot gets only the two ends of the instrument's power range,
    // never an axis.
    if (!showsBandEdgeLabels_) {
        const AmplitudeRange range = state_->hardware.powerRange;
        drawPowerRange(range.minimum + offset, range.maximum + offset);
        return;
    }
    // Label i keeps clear of the band-edge bar below and of the top edge,
    // by the height its bar had the frame before.
    const float bandBar = startBar_->getContentSize().height * (labelsVisible_ ? 1.0f : 0.0f);
    const AxisLimitsOf limits = [this, bandBar, size](size_t i) {
        // A label without a bar yet counts as having no height, so its limits settle one frame
        // later. With an inset of 2, a band bar of 16 and a label bar of 16, the lowest height is
        // 2 + 16 + 8 + 2 = 28; in a plot 400 high the highest is 400 - 12 = 388.
        const float half = i < axisBars_.size() ? axisBars_[i]->getContentSize().height / 2.0f : 0.0f;
        return AxisLimits{barInset_ + bandBar + half + barMarginBottom,
                          size.height - (half + barInset_ + barMarginTop)};
    };
    // The time axis takes the left edge and replaces the amplitude axis, as both use the same
    // pairs.
    if (showsTimeAxis_) {
        drawAxis(timeAxisLabels(state_->displaySpanMs, size.height, limits), false);
        return;
    }
    // Both ends get the same offset, so the scale in points per dB does not change; only the
    // values under the labels do.
    const float lo = state_->amplitudeBottom + offset;
    const float hi = state_->amplitudeTop + offset;
    const double step = state_->displayClass == 0 && state_->spectrumSettings.viewMode == ViewMode::both ? 20.0 : 10.0;
    drawAxis(amplitudeAxisLabels(lo, hi, size.height, step, state_->commonSettings.units != PowerUnits::dBm, limits),
             true);
}
