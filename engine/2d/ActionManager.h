#pragma once

#include "base/Ref.h"

namespace kite {

// Steps every running action once per frame. The director owns the one
// instance and registers its update before every other per-frame update.
class ActionManager : public Ref {
public:
    ActionManager() = default;

    virtual void update(float dt);
};

} // namespace kite
