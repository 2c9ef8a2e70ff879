#pragma once

#include "2d/Layer.h"

struct LayerFactory;

// The access-point shapes drawn over the spectrum for the networks of the
// chosen bands.
class SSIDLayer : public kite::Layer {
public:
    // Autoreleased; null when initialisation fails.
    static SSIDLayer* create();

    void setShows24GHzNetworks(bool on) { shows24GHzNetworks_ = on; }
    bool shows24GHzNetworks() const { return shows24GHzNetworks_; }
    void setShows5GHzNetworks(bool on) { shows5GHzNetworks_ = on; }
    bool shows5GHzNetworks() const { return shows5GHzNetworks_; }

protected:
    friend struct LayerFactory;
    SSIDLayer() = default;

private:
    bool shows24GHzNetworks_ = false;
    bool shows5GHzNetworks_ = false;
};
