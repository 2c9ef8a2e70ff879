#pragma once

#include "base/Types.h"
#include "renderer/Vertex.h"

#include <cstdint>

namespace kite {

// The vertex colour of a drawn quad: the colour with the opacity as alpha,
// its channels multiplied by opacity / 255 (truncated) for premultiplied
// textures.
inline Color4B quadColor(const Color3B& color, uint8_t opacity, bool premultiply)
{
    if (!premultiply) {
        return Color4B(color.r, color.g, color.b, opacity);
    }
    return Color4B(static_cast<uint8_t>(color.r * opacity / 255), static_cast<uint8_t>(color.g * opacity / 255),
                   static_cast<uint8_t>(color.b * opacity / 255), opacity);
}

inline void setQuadColor(V3F_C4B_T2F_Quad& quad, const Color4B& color)
{
    quad.bl.colors = quad.br.colors = quad.tl.colors = quad.tr.colors = color;
}

} // namespace kite
