/*
 * Asks the sprite's texture for its size, so the sprite needs a texture.
 */
#include "ui/views/common/SpriteTextureSize.h"

#include "2d/Sprite.h"
#include "renderer/Texture2D.h"

kite::Size spriteTextureSize(const kite::Sprite* sprite) { return sprite->getTexture()->getContentSize(); }
