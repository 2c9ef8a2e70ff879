#pragma once

#include "2d/Layer.h"

struct LayerFactory;

// The table of the channel analysis: how busy each network's channel is.
class SSIDUtilizationTableLayer : public kite::Layer {
public:
    // Autoreleased; null when initialisation fails.
    static SSIDUtilizationTableLayer* create();

    // Shows the access-point list anew; the caller holds the state's
    // access-point lock.
    void reloadData() { ++reloadCount_; }
    unsigned reloadCount() const { return reloadCount_; }

protected:
    friend struct LayerFactory;
    SSIDUtilizationTableLayer() = default;

private:
    unsigned reloadCount_ = 0;
};
