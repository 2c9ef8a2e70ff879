#pragma once

#include "2d/Layer.h"

struct LayerFactory;

// The panel shown while the application connects to an instrument. The
// main scene fades it in and out; its opacity carries to what it shows.
class ConnectionPopoverLayer : public kite::Layer {
public:
    // Autoreleased; null when initialisation fails.
    static ConnectionPopoverLayer* create();

    bool init() override;

protected:
    friend struct LayerFactory;
    ConnectionPopoverLayer() = default;
};
