#pragma once

#include "2d/Layer.h"

#include <array>

class AppState;
struct LayerFactory;
namespace kite {
class Label;
class LayerColor;
} // namespace kite

// The figures of the network selected for measurement, in the top right
// corner of the 2.4 and 5 GHz spectrum plots: name and BSSID, grade and
// level, and the two signal-to-noise figures, on a dark box. It decides
// every frame whether it shows (the SSID-info switch and the band) and then
// rebuilds its texts under the access-point lock; hidden, it drops the box
// and makes the texts transparent.
class SpectrumMeasureLayer : public kite::Layer {
public:
    // Autoreleased; null when initialisation fails.
    static SpectrumMeasureLayer* create();
    // The same over a given state, for views that do not use the shared one.
    static SpectrumMeasureLayer* create(AppState& state);

    bool init() override;
    void draw(kite::Renderer* renderer, const kite::Mat4& transform, uint32_t flags) override;

    // Fills the labels from the state; the caller holds the access-point lock.
    void updateTexts();

    kite::LayerColor* background() const { return background_; }
    kite::Label* networkLabel() const { return labels_[network]; }
    kite::Label* gradeCaptionLabel() const { return labels_[gradeCaption]; }
    kite::Label* gradeLabel() const { return labels_[grade]; }
    kite::Label* levelLabel() const { return labels_[level]; }
    kite::Label* snrLabel() const { return labels_[snr]; }

protected:
    friend struct LayerFactory;
    explicit SpectrumMeasureLayer(AppState& state) : state_(&state) {}
    ~SpectrumMeasureLayer() override;

private:
    enum LabelIndex { network, gradeCaption, grade, level, snr, labelCount };

    bool isShown() const;
    void layOut();
    void hide();

    AppState* state_;
    float fontSize_ = 0.0f;
    float lineGap_ = 0.0f;
    kite::Color4B textColour_{0, 0, 0, 0};
    kite::Vec2 cornerOffset_;
    // Space between the texts and the edge of the box (left, top, right, bottom).
    std::array<float, 4> backgroundMargin_{};
    kite::LayerColor* background_ = nullptr;
    std::array<kite::Label*, labelCount> labels_{};
};
