#pragma once

#include "renderer/RenderCommand.h"

#include <functional>

namespace kite {

// Runs a function at its place in the draw order: state changes that must
// happen between two draws, and clears.
class CallbackCommand : public RenderCommand {
public:
    CallbackCommand() : RenderCommand(Type::CALLBACK_COMMAND) {}

    // Sets the global order only.
    void init(float globalOrder) { _globalOrder = globalOrder; }
    using RenderCommand::init;

    // Runs the callback when there is one.
    void execute()
    {
        if (func) {
            func();
        }
    }

    std::function<void()> func;
};

} // namespace kite
