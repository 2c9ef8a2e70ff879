#pragma once

#include "metal/Object.h"

namespace mtl {

class MetalLayer;
class Texture;

// One frame's target from the layer: an offscreen texture of the layer's
// drawable size, shown in the window when presented.
class Drawable : public Object {
public:
    Texture* texture() const { return _texture; }
    MetalLayer* layer() const { return _layer; }
    // Shows the texture in the layer's window; nothing without a window.
    void present();
    bool isPresented() const { return _presented; }

private:
    friend class MetalLayer;
    Drawable(MetalLayer* layer, Texture* texture);
    ~Drawable() override;

    MetalLayer* _layer;
    Texture* _texture;
    bool _presented = false;
};

} // namespace mtl
