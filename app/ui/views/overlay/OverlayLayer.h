#pragma once

#include "ui/views/common/FrameTimedLayer.h"

#include <string>
#include <vector>

class AppState;
struct AxisLabel;
struct LayerFactory;
namespace kite {
class Label;
class LayerColor;
} // namespace kite

// The axis legends over one plot: the amplitude labels along the right
// edge of a spectrum, the elapsed-time labels along the left edge of a
// waterfall, the two range labels of the power plot, and the band-edge
// frequencies in the bottom corners, each on a dark bar of its own. It
// fades with the axis-legends setting and lays its labels out every frame.
class OverlayLayer : public FrameTimedLayer {
public:
    static OverlayLayer* create();
    static OverlayLayer* create(AppState& state);

    bool init() override;
    void draw(kite::Renderer* renderer, const kite::Mat4& transform, uint32_t flags) override;

    void setShowsBandEdgeLabels(bool on) { showsBandEdgeLabels_ = on; }
    bool showsBandEdgeLabels() const { return showsBandEdgeLabels_; }
    void setShowsSubGHzBand(bool on) { showsSubGHzBand_ = on; }
    bool showsSubGHzBand() const { return showsSubGHzBand_; }
    void setShows24GHzBand(bool on) { shows24GHzBand_ = on; }
    bool shows24GHzBand() const { return shows24GHzBand_; }
    void setShows5GHzBand(bool on) { shows5GHzBand_ = on; }
    bool shows5GHzBand() const { return shows5GHzBand_; }
    void setShows6EBand(bool on) { shows6EBand_ = on; }
    bool shows6EBand() const { return shows6EBand_; }
    // How far the waterfall's time labels reach from the plot's left edge
    // at most (the widest, "37m 30s" or "1hr 45m", in its box): what the
    // on-screen log keeps clear of.
    static constexpr float timeAxisColumnWidth = 60.0f;
    void setShowsTimeAxis(bool on) { showsTimeAxis_ = on; }
    bool showsTimeAxis() const { return showsTimeAxis_; }
    void setLabelsVisible(bool on) { labelsVisible_ = on; }
    bool labelsVisible() const { return labelsVisible_; }

    float legendFade() const { return legendFade_; }
    kite::Label* startLabel() const { return startLabel_; }
    kite::Label* stopLabel() const { return stopLabel_; }
    kite::LayerColor* startBar() const { return startBar_; }
    kite::LayerColor* stopBar() const { return stopBar_; }
    const std::vector<kite::Label*>& axisLabels() const { return axisLabels_; }
    const std::vector<kite::LayerColor*>& axisBars() const { return axisBars_; }

protected:
    friend struct LayerFactory;
    explicit OverlayLayer(AppState& state) : state_(&state) {}
    ~OverlayLayer() override;

private:
    bool fade();
    void drawBandEdges();
    void drawPowerRange(float lo, float hi);
    void drawAxis(const std::vector<AxisLabel>& labels, bool rightEdge);
    bool takePair(size_t i);
    void showPair(size_t i, bool shown);
    void trim(size_t count);
    void dropAxis() { trim(0); }

    AppState* state_;
    float legendFade_ = 0.0f;
    bool showsBandEdgeLabels_ = true;
    bool showsSubGHzBand_ = false;
    bool shows24GHzBand_ = false;
    bool shows5GHzBand_ = false;
    bool shows6EBand_ = false;
    bool showsTimeAxis_ = false;
    bool labelsVisible_ = true;
    float fontSize_ = 10.0f;
    float barInset_ = 2.0f;
    kite::Label* startLabel_ = nullptr;
    kite::Label* stopLabel_ = nullptr;
    kite::LayerColor* startBar_ = nullptr;
    kite::LayerColor* stopBar_ = nullptr;
    std::vector<kite::Label*> axisLabels_;
    std::vector<kite::LayerColor*> axisBars_;
};
