#pragma once

#include "2d/Layer.h"
#include "base/Vector.h"
#include "renderer/CallbackCommand.h"
#include "ui/views/waterfall/WaterfallTexels.h"

#include <memory>

namespace kite {
class Sprite;
class Texture2D;
} // namespace kite
class WaterfallComputation;

// The spectrogram of the band it shows: one sprite per texture, painted
// from the band's sweep history whenever the band's waterfall is marked for
// redrawing, stacked from the top edge down, with peak icons along the
// cursors and its children clipped to its own rectangle. A texture starts
// small and doubles as rows arrive, drawn as one of full height would be.
struct LayerFactory;

class WaterfallLayer : public kite::Layer, private WaterfallTarget {
public:
    // Autoreleased; null when initialisation fails.
    static WaterfallLayer* create();

    void setShowsSubGHzBand(bool shows);
    void setShows24GHzBand(bool shows);
    void setShows5GHzBand(bool shows);
    void setShows6EBand(bool shows);
    bool getShowsSubGHzBand() const;
    bool getShows24GHzBand() const;
    bool getShows5GHzBand() const;
    bool getShows6EBand() const;

    bool init() override;
    // Lays the texture sprites out, then, under the trace lock, rebuilds the
    // flagged band's textures and places the peak icons.
    void update(float dt) override;
    void visit(kite::Renderer* renderer, const kite::Mat4& parentTransform, uint32_t parentFlags) override;
    // The sprites draw the textures.
    void draw(kite::Renderer*, const kite::Mat4&, uint32_t) override {}

    // Callers hold the trace lock.
    void rebuildTextures();
    void updatePeakMarkers();
    // An icon as the peak step makes it: bottom centre on the peak, half size.
    static kite::Sprite* createPeakIcon();

    // Clip on and off in the renderer that runs the layer's commands.
    void beginScissor(kite::Renderer* renderer);
    void endScissor(kite::Renderer* renderer);

    const kite::Vector<kite::Sprite*>& textureSprites() const { return textureSprites_; }
    const kite::Vector<kite::Sprite*>& peakIcons() const { return peakIcons_; }
    int64_t rowPeriodMs() const;
    int64_t timeSpanMs() const;

protected:
    friend struct LayerFactory;
    WaterfallLayer();
    ~WaterfallLayer() override;

private:
    // Grows the texture to hold the rows before it uploads them.
    void upload(uint32_t texture, const uint32_t* texels, int32_t width, int32_t height) override;
    static bool allocate(kite::Texture2D& texture, uint32_t rows);
    void setExtent(uint32_t texture, waterfall::Extent extent) override;
    void layOut();

    std::unique_ptr<WaterfallComputation> computation_;
    kite::Vector<kite::Sprite*> textureSprites_;
    kite::Vector<kite::Sprite*> peakIcons_;
    kite::CallbackCommand scissorBeginCommand_;
    kite::CallbackCommand scissorEndCommand_;
};
