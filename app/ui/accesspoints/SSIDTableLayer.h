#pragma once

#include "2d/Layer.h"

struct LayerFactory;

// The table of the access points heard, one row per network.
class SSIDTableLayer : public kite::Layer {
public:
    // Autoreleased; null when initialisation fails.
    static SSIDTableLayer* create();

    // Shows the access-point list anew; the caller holds the state's
    // access-point lock.
    void reloadData() { ++reloadCount_; }
    unsigned reloadCount() const { return reloadCount_; }

protected:
    friend struct LayerFactory;
    SSIDTableLayer() = default;

private:
    unsigned reloadCount_ = 0;
};
