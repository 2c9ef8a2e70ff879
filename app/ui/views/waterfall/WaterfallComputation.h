#pragma once

#include "records/SpectrumBand.h"
#include "ui/views/waterfall/WaterfallPeaks.h"
#include "ui/views/waterfall/WaterfallTexels.h"

#include <array>

class AppState;

// The per-frame work behind the waterfall layer for the bands it shows, in
// the order 2.4 GHz, 5 GHz, 6 GHz, sub-GHz: the texture rebuild of a band
// flagged for it, and the peak markers along the cursors. Callers hold
// traceMutex.
class WaterfallComputation {
public:
    static constexpr std::array<BandSlot, bandSlotCount> passOrder{BandSlot::Ghz2p4, BandSlot::Ghz5, BandSlot::Ghz6,
                                                                   BandSlot::SubGhz};

    explicit WaterfallComputation(uint32_t rowsPerTexture);

    void setShows(BandSlot band, bool shows) { shows_[slotIndex(band)] = shows; }
    bool shows(BandSlot band) const { return shows_[slotIndex(band)]; }

    // Rebuilds the textures of every shown band whose waterfall is marked
    // for redrawing on a layer layerPixels window pixels high, and clears
    // the mark.
    void rebuildTextures(AppState& state, float layerPixels, WaterfallTarget& target);

    // Recomputes the waterfall peak markers of state for a layer of
    // width x height points and returns the icons to show; with the
    // cursors hidden, none, and the markers keep their values.
    // pixelsPerPoint: the device pixels per point along the height, which
    // the vertical cursors' icons step by (0: no steps).
    std::vector<PeakIcon> updatePeakMarkers(AppState& state, float width, float height,
                                            float pixelsPerPoint = 0.0f) const;

    int64_t rowPeriodMs() const { return timing_.rowPeriodMs; }
    int64_t timeSpanMs() const { return timing_.timeSpanMs; }
    const WaterfallTexels& texels() const { return texels_; }

private:
    std::array<bool, bandSlotCount> shows_{true, true, true, true};
    waterfall::Timing timing_{waterfall::minimumRowPeriodMs, 0};
    WaterfallTexels texels_;
};

// Points per sweep of a band's waterfall: its stored point count (the
// band's default while none is stored), never more than the band buffer or
// a texture row holds.
int32_t waterfallPoints(int32_t pointCount, BandSlot band, int32_t capacity);
