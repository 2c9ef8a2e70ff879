/*
 * Runs the computation band by band in passOrder: updateTraces refreshes the traces, then fills
 * and hands over the heat map of a band marked for it, and sampleCursors reads levels from the
 * results. The bands share one heatMap_, so a target must use the texels during the call, before
 * the next band overwrites them.
 */
#include "ui/views/spectrum/SpectrumComputation.h"

#include "state/AppState.h"
#include "ui/views/cursors/TraceCursors.h"
#include "ui/views/spectrum/SpectrumTraces.h"

void SpectrumComputation::updateTraces(AppState& state, HeatMapTarget* target)
{
    const SpectrumSettings& settings = state.spectrumSettings;
    for (BandSlot slot : passOrder) {
        if (!shows(slot))
            continue;
        SpectrumBandData& band = state.bands[slotIndex(slot)];
        const TraceWindows windows{settings.holdTimeSeconds, settings.decayAmount, settings.averageTimeSeconds,
                                   state.hardware.sweepPeriodSeconds[slotIndex(slot)]};
        updateBandTraces(band, windows);
        // Without a target fill is not called, so heatMapRebuild stays set for a later call that
        // has one.
        if (!target || !band.heatMapRebuild)
            continue;
        switch (heatMap_.fill(band, settings.heatMapColorScheme)) {
        case HeatMapTexels::Outcome::Blank:
            target->blank(heatMap_);
            break;
        case HeatMapTexels::Outcome::Filled:
            target->upload(heatMap_, band.heatMapColumns, band.heatMapRows);
            break;
        case HeatMapTexels::Outcome::Skipped:
            break;
        }
    }
}

void SpectrumComputation::sampleCursors(AppState& state, float height) const
{
    for (BandSlot slot : passOrder) {
        if (shows(slot))
            sampleTraceCursors(state, state.bands[slotIndex(slot)], height);
    }
}
