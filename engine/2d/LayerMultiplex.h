#pragma once

#include "2d/Layer.h"
#include "base/Vector.h"

#include <cstdarg>
#include <vector>

namespace kite {

// Holds several layers and shows exactly one of them as its child. Callers
// keep every index below the number of layers.
class LayerMultiplex : public Layer {
public:
    static LayerMultiplex* create();
    // The first layer, then further layers ending with a null pointer.
    static LayerMultiplex* create(Layer* layer, ...);
    static LayerMultiplex* createWithLayer(Layer* layer);
    static LayerMultiplex* createWithArray(const Vector<Layer*>& layers);

    bool init() override;
    bool initWithLayers(Layer* layer, va_list rest);
    // Shows the first layer; an empty array is a multiplex with none yet.
    bool initWithArray(const Vector<Layer*>& layers);
    std::string getDescription() const override;

    // Held, not shown.
    void addLayer(Layer* layer);
    void switchTo(int index);
    void switchTo(int index, bool cleanup);
    // Lets the shown layer go for good.
    void switchToAndReleaseCurrent(int index);

    int getEnabledLayer() const { return static_cast<int>(_enabledLayer); }
    // Each retained; a slot let go by switchToAndReleaseCurrent is null.
    const std::vector<Layer*>& getLayers() const { return _layers; }

protected:
    friend class Node;

    LayerMultiplex() = default;
    ~LayerMultiplex() override;

private:
    unsigned _enabledLayer = 0;
    std::vector<Layer*> _layers;
};

} // namespace kite
