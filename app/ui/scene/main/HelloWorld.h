#pragma once

#include "2d/Scene.h"

namespace kite {
class Ref;
}

// A starter scene kept beside the main scene: a close button in the
// bottom-right corner, a title along the top and a picture in the middle.
// Nothing in the application shows it.
class HelloWorld : public kite::Scene {
public:
    // Autoreleased; null when initialisation fails.
    static HelloWorld* create();

    // Builds the children once the scene itself is made; a missing
    // resource is reported on standard output and its child left out.
    bool init() override;
    // Ends the director.
    void menuCloseCallback(kite::Ref* sender);

protected:
    HelloWorld() = default;
};
