/*
 * Picks one of four built-in fragment shaders by grey and by separate alpha, and installs it on a
 * sprite. The choice follows the texture at the time of the call, so set the texture first.
 */
#include "ui/TexturedShader.h"

#include "2d/Sprite.h"
#include "renderer/Texture2D.h"
#include "renderer/backend/BuiltinShaders.h"
#include "renderer/backend/ProgramState.h"

#include <new>

namespace kite::ui {

void installTexturedShader(Sprite* sprite, bool grey)
{
    using namespace backend::BuiltinShaders;
    const bool separateAlpha = sprite->getTexture() && sprite->getTexture()->hasAlphaTexture();
    const char* fragment = separateAlpha ? (grey ? etc1AlphaGrayFragment : etc1AlphaFragment)
                                         : (grey ? grayScaleFragment : textureColorFragment);
    auto* state = new (std::nothrow) backend::ProgramState(textureColorVertex, fragment);
    sprite->setProgramState(state);
    if (state) {
        // Drops the reference held since creation; the sprite keeps its own.
        state->release();
    }
}

} // namespace kite::ui
