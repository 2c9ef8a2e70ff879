#pragma once

#include "2d/Sprite.h"

// The sprite of an image file, or an empty sprite when the image cannot be
// loaded, so that a missing picture leaves a blank in the toolbar rather
// than no node at all.
inline kite::Sprite* spriteOrEmpty(const char* file)
{
    kite::Sprite* sprite = kite::Sprite::create(file);
    return sprite ? sprite : kite::Sprite::create();
}
