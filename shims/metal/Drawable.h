#pragma once

#include "metal/Object.h"
#include "metal/Texture.h"

#include <cstdint>

namespace mtl {

class MetalLayer;

// One frame's target from the layer: an offscreen texture of the layer's
// drawable size, shown in the window when presented.
class Drawable : public Object {
public:
    Texture* texture() const { return _texture; }
    MetalLayer* layer() const { return _layer; }
    // Shows the texture in the layer's window; nothing without a window.
    void present();

    // The number of the frame the texture holds, as its drawer numbered it
    // when it was last presented; 0 when what it holds is unknown (a new
    // texture, or one the layer drew over at present).
    uint64_t contentFrame() const;
    // Numbers the frame drawn into the texture, and says which part of it
    // differs from the frame presented before (rows from the top; null for
    // all of it): present then copies only that part into the window.
    // Unset, the frame is unnumbered and shown whole.
    void setFrame(uint64_t number, const Region* changed);
    bool isPresented() const { return _presented; }

private:
    friend class MetalLayer;
    Drawable(MetalLayer* layer, Texture* texture);
    ~Drawable() override;

    MetalLayer* _layer;
    Texture* _texture;
    bool _presented = false;
    uint64_t _frame = 0;
    bool _partial = false;
    Region _changed;
};

} // namespace mtl
