#pragma once

namespace kite {

class Sprite;

namespace ui {

// Gives the sprite the plain textured shader or its grey-scale variant
// (luminance 0.2126 R + 0.7152 G + 0.0722 B, alpha kept), reading alpha
// from the second texture when its texture has a separate one.
void installTexturedShader(Sprite* sprite, bool grey);

} // namespace ui
} // namespace kite
