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
    _layer->present(_texture);
}

} // namespace mtl
