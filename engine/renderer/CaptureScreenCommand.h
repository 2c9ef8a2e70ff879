#pragma once

#include "renderer/RenderCommand.h"

#include <functional>

namespace kite {

// Reads the finished frame back and hands its RGBA rows, top first, to the
// callback (with null pixels when no memory for them was available).
class CaptureScreenCallbackCommand : public RenderCommand {
public:
    CaptureScreenCallbackCommand() : RenderCommand(Type::CAPTURE_SCREEN_COMMAND) {}

    // Lets the window's drawable be read back, then sets the global order.
    void init(float globalOrder);

    std::function<void(const unsigned char* pixels, int width, int height)> func;
};

} // namespace kite
