#include "2d/ActionManager.h"

namespace kite {

void ActionManager::update(float)
{
    // No action kinds exist yet, so there is never a running action to step.
}

} // namespace kite
