#include "appkit/NativeWindow.h"

#include "metal/MetalLayer.h"

namespace appkit {

View::~View()
{
    if (_layer) {
        _layer->detachFromWindow();
        _layer->release();
    }
}

bool View::setLayer(mtl::MetalLayer* layer)
{
    if (layer == _layer) {
        return layer && layer->isAttached();
    }
    if (layer) {
        layer->retain();
    }
    if (_layer) {
        _layer->detachFromWindow();
        _layer->release();
    }
    _layer = layer;
    return _layer && _layer->attachToWindow(_display, _window);
}

} // namespace appkit
