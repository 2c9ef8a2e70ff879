#include "renderer/backend/BuiltinShaders.h"

namespace kite::backend::BuiltinShaders {

// A 3D line drawn as one corner of a band of two triangles, its width in
// points on the screen whatever the perspective: GL's own wide lines are one
// pixel in a core profile. Each corner carries both ends of its segment:
// a_position is the first end (w: 0 for a corner at the first end, 1 at the
// second), a_other the second (w: the offset across the line in points,
// signed by its side). u_pointToNdc is twice the pixels a point covers over
// the viewport's pixels, on each axis.
//
// An end behind the near plane (z < -w) is moved along the segment onto it
// before anything is divided by w, so the band never reaches through the
// eye's plane, where w changes sign and the projection turns over. A segment
// wholly behind it collapses outside the view. The offset across is scaled
// by the corner's own w, so it stays the same number of pixels after the
// division at any depth.
const char* const lineBand3DVertex = R"(
attribute vec4 a_position;
attribute vec4 a_other;
attribute vec4 a_color;

uniform mat4 u_MVPMatrix;
uniform vec2 u_pointToNdc;

varying vec4 v_fragmentColor;

void main()
{
    vec4 first = u_MVPMatrix * vec4(a_position.xyz, 1.0);
    vec4 second = u_MVPMatrix * vec4(a_other.xyz, 1.0);
    float firstInside = first.z + first.w;
    float secondInside = second.z + second.w;
    v_fragmentColor = a_color;
    if (firstInside < 0.0 && secondInside < 0.0) {
        gl_Position = vec4(2.0, 2.0, 2.0, 1.0);
    } else {
        if (firstInside < 0.0) {
            first = mix(first, second, firstInside / (firstInside - secondInside));
        } else if (secondInside < 0.0) {
            second = mix(second, first, secondInside / (secondInside - firstInside));
        }
        vec4 corner = a_position.w > 0.5 ? second : first;
        vec2 along = (second.xy / second.w - first.xy / first.w) / u_pointToNdc;
        float span = length(along);
        vec2 across = span > 0.0 ? vec2(-along.y, along.x) / span : vec2(0.0);
        gl_Position = vec4(corner.xy + across * a_other.w * u_pointToNdc * corner.w, corner.z, corner.w);
    }
}
)";

} // namespace kite::backend::BuiltinShaders
