/*
 * Converts a frequency selection into a range of sweep bins and writes that range into a command.
 */
#include "protocols/ZoomSpan.h"

#include "protocols/WireFormat.h"
#include "state/AppState.h"

#include <algorithm>
#include <cmath>

ZoomSpan zoomSpanFor(const ZoomBand& band, bool selectionActive, float edgeA, float edgeB)
{
    if (!selectionActive)
        return {};
    const float lo = std::clamp(std::min(edgeA, edgeB), band.lowMHz, band.highMHz);
    const float hi = std::clamp(std::max(edgeA, edgeB), band.lowMHz, band.highMHz);
    // Written as a negation so that a NaN edge also gives an inactive span.
    if (!(hi > lo))
        return {};
    // With a 2400-2500 MHz band and scale 200, k is 2; edges 2410.3 and 2420.2 give bins 20 to 41,
    // a count of 21. Rounding outwards keeps partly covered bins.
    const float k = band.scale / (band.highMHz - band.lowMHz);
    const float first = std::floor((lo - band.lowMHz) * k);
    const float last = std::ceil((hi - band.lowMHz) * k);
    return {true, static_cast<uint16_t>(first), static_cast<uint16_t>(last - first)};
}

ZoomSpan zoomSpanFor(const ZoomBand& band, const AppState& state)
{
    return zoomSpanFor(band, state.channelSelectionActive.load(), state.selectionStartMHz.load(),
                       state.selectionEndMHz.load());
}

void writeZoomSpan(const ZoomSpan& span, uint8_t* flag, uint8_t* bins)
{
    *flag = span.active ? 1 : 0;
    wire::writeU16(bins, span.firstBin);
    wire::writeU16(bins + 2, span.binCount);
}
