#pragma once

#include "base/Size.h"

namespace kite {
class Sprite;
}

// The size of the whole texture a sprite draws from, not of the frame it
// shows: the views place their bubbles and icons by the image files' sizes.
kite::Size spriteTextureSize(const kite::Sprite* sprite);
