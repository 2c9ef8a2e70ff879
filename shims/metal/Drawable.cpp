/*
 * Ties a layer's texture to one frame, retaining both, and passes the frame's number and changed
 * region to the layer at present.
 */
#include "metal/Drawable.h"

#include "metal/MetalLayer.h"
#include "metal/Texture.h"

namespace mtl {

Drawable::Drawable(MetalLayer* layer, Texture* texture) : _layer(layer), _texture(texture)
{
    _layer->retain();
    _texture->retain();
}

Drawable::~Drawable()
{
    _texture->release();
    _layer->release();
}

void Drawable::present()
{
    _presented = true;
    if (_partial) {
        _layer->present(_texture, _frame, &_changed);
    } else {
        _layer->present(_texture, _frame, nullptr);
    }
}

uint64_t Drawable::contentFrame() const
{
    // Looked up by texture in the layer, not taken from _frame, which is this drawable's own
    // number.
    return _layer->contentFrameOf(_texture);
}

void Drawable::setFrame(uint64_t number, const Region* changed)
{
    _frame = number;
    _partial = changed != nullptr;
    if (changed) {
        _changed = *changed;
    }
}

} // namespace mtl
