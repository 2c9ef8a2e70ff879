#pragma once

#include "records/SpectrumBand.h"
#include "ui/views/spectrum/HeatMapTexels.h"

#include <array>

class AppState;

// Where the spectrum view's heat-map texels go: its two heat-map textures.
class HeatMapTarget {
public:
    virtual ~HeatMapTarget() = default;
    // Both buffers were zeroed: upload the textures whole and hide them.
    virtual void blank(const HeatMapTexels& texels) = 0;
    // The first columns x rows texels of both buffers are new.
    virtual void upload(const HeatMapTexels& texels, int32_t columns, int32_t rows) = 0;
};

// The per-frame computation behind the spectrum view for the bands it
// shows: traces and peaks of each band, its heat-map texels, and the trace
// levels at the vertical cursors. Bands are handled in the order 2.4 GHz,
// 5 GHz, 6 GHz, sub-GHz; where one result serves them all (the textures,
// the cursor read-out) the last band wins.
class SpectrumComputation {
public:
    static constexpr std::array<BandSlot, bandSlotCount> passOrder{BandSlot::Ghz2p4, BandSlot::Ghz5, BandSlot::Ghz6,
                                                                   BandSlot::SubGhz};

    void setShows(BandSlot band, bool shows) { shows_[slotIndex(band)] = shows; }
    bool shows(BandSlot band) const { return shows_[slotIndex(band)]; }

    // Recomputes the traces of every shown band whose sweeps changed and,
    // with a target, rebuilds and hands over its heat map when marked for
    // it. Callers hold traceMutex.
    void updateTraces(AppState& state, HeatMapTarget* target);

    // Writes the cursor read-out block from every shown band for a plot
    // height points high. Callers hold traceMutex.
    void sampleCursors(AppState& state, float height) const;

    const HeatMapTexels& heatMap() const { return heatMap_; }

private:
    std::array<bool, bandSlotCount> shows_{true, true, true, true};
    HeatMapTexels heatMap_;
};
