#pragma once

namespace kite::ui {

// Where a scroll bar runs, along its direction, in points. The measures
// are the inner container's and the view's extents, out the amount the
// content is pulled past an edge (0 inside), margin the room kept free at
// each end of the bar's travel.
struct ScrollBarGeometry {
    // Pulling the content d points past an edge shortens the bar as if the
    // content were 20 d longer.
    static float length(float innerMeasure, float viewMeasure, float out, float marginForLength);
    // The bar's lower end; the travel ratio is 0 with the content's start
    // (bottom or left) at the view's, 1 with its far end there.
    static float position(float innerMeasure, float viewMeasure, float innerPosition, float out, float length,
                          float marginForLength);
};

} // namespace kite::ui
