#pragma once

#include "base/Size.h"
#include "base/Types.h"

#include <cstdint>
#include <string>

namespace kite {

enum class TextHAlignment : int32_t { LEFT = 0, CENTER = 1, RIGHT = 2 };
enum class TextVAlignment : int32_t { TOP = 0, CENTER = 1, BOTTOM = 2 };

// A request to draw a text with a system font: what labels hand to the
// texture, and the texture to the platform text renderer.
struct FontDefinition {
    std::string fontName;
    int fontSize = 0;
    TextHAlignment alignment = TextHAlignment::CENTER;
    TextVAlignment vertAlignment = TextVAlignment::TOP;
    // 0 on a side lets the text decide that side.
    Size dimensions;
    Color3B fontFillColor = Color3B::WHITE;
    uint8_t fontAlpha = 255;

    bool shadowEnabled = false;
    Size shadowOffset;
    float shadowBlur = 0.0f;
    float shadowOpacity = 0.0f;

    bool strokeEnabled = false;
    Color3B strokeColor = Color3B::BLACK;
    uint8_t strokeAlpha = 255;
    float strokeSize = 0.0f;

    bool enableWrap = true;
    // The label's overflow: 0 none, 1 clamp, 2 shrink, 3 grow height.
    int overflow = 0;
};

} // namespace kite
