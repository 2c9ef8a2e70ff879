#pragma once

#include "2d/Layer.h"
#include "renderer/backend/Types.h"
#include "ui/views/common/PlotClip.h"
#include "ui/views/spectrum/SpectrumComputation.h"
#include "ui/views/spectrum/SpectrumDrawing.h"

#include <array>
#include <optional>
#include <vector>

class AppState;
namespace kite {
class DrawNode;
class Sprite;
class Texture2D;
namespace backend {
class ProgramState;
}
} // namespace kite

// The spectrum plot of one band: the chosen traces as polylines or dots,
// a marker on each trace's highest points, and the density heat map behind
// them through two sprites (A smooth, B sharp through the heat-map
// program), all clipped to the plot. It computes the traces itself every
// frame while holding the state's trace mutex.
struct LayerFactory;

class RssiLayer : public kite::Layer, private HeatMapTarget {
public:
    static RssiLayer* create();
    // The same over a given state, for views that do not use the shared one.
    static RssiLayer* create(AppState& state);

    bool init() override;
    void update(float dt) override;
    void draw(kite::Renderer* renderer, const kite::Mat4& transform, uint32_t flags) override;
    void visit(kite::Renderer* renderer, const kite::Mat4& parentTransform, uint32_t parentFlags) override;
    using kite::Layer::visit;

    void setShowsSubGHzBand(bool on) { computation_.setShows(BandSlot::SubGhz, on); }
    void setShows24GHzBand(bool on) { computation_.setShows(BandSlot::Ghz2p4, on); }
    void setShows5GHzBand(bool on) { computation_.setShows(BandSlot::Ghz5, on); }
    void setShows6EBand(bool on) { computation_.setShows(BandSlot::Ghz6, on); }
    bool showsSubGHzBand() const { return computation_.shows(BandSlot::SubGhz); }
    bool shows24GHzBand() const { return computation_.shows(BandSlot::Ghz2p4); }
    bool shows5GHzBand() const { return computation_.shows(BandSlot::Ghz5); }
    bool shows6EBand() const { return computation_.shows(BandSlot::Ghz6); }

    // One drawing pass; callers hold traceMutex.
    void redrawTraces();

    kite::DrawNode* traceNode() const { return traces_; }
    const std::vector<kite::Sprite*>& peakMarkers() const { return markers_; }
    kite::Sprite* heatMapSprite(size_t which) const { return heatMaps_[which]; }
    uint8_t traceFlags() const { return cache_.flags(); }

protected:
    friend struct LayerFactory;
    explicit RssiLayer(AppState& state);
    ~RssiLayer() override;

private:
    void blank(const HeatMapTexels& texels) override;
    void upload(const HeatMapTexels& texels, int32_t columns, int32_t rows) override;
    void initHeatMap(size_t which, const uint8_t* texels);
    void initHeatMapProgram();
    void placeHeatMaps();
    void drawBand(SpectrumBandData& band, bool changed);
    // The drawn height of the peak icon, measured from its image once it
    // loads; 0 until then.
    float markerHeight();
    kite::Sprite* createPeakMarker();
    void trimMarkers(size_t used);

    AppState* state_ = nullptr;
    SpectrumComputation computation_;
    TraceDrawCache cache_;
    kite::DrawNode* traces_ = nullptr;
    std::vector<kite::Sprite*> markers_;
    std::optional<float> markerHeight_;
    std::array<kite::Sprite*, 2> heatMaps_{};
    kite::backend::ProgramState* program_ = nullptr;
    kite::backend::UniformLocation textureLocation_;
    kite::backend::UniformLocation textureSizeLocation_;
    kite::backend::UniformLocation matrixLocation_;
    PlotClip clip_;
};
