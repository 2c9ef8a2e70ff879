#pragma once

#include "2d/Scene.h"

namespace kite {

// A scene that shows the change from one scene to another. The director
// neither exits the scene a transition leaves (the transition does) nor
// enters the scene a transition hands over to (the transition did).
class TransitionScene : public Scene {
public:
    static TransitionScene* create();

protected:
    friend class Node;

    TransitionScene() = default;
};

} // namespace kite
