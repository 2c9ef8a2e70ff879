/*
 * Allocates, builds and queues one command, returning false at the first step that fails.
 */
#include "controller/CommandQueue.h"

#include "controller/DeviceControllerState.h"
#include "usb/AccessoryCommunication.h"

#include <cstdlib>

bool queueCommand(DeviceControllerState& controller, int size, const std::function<int(uint8_t*, unsigned)>& build,
                  int tag)
{
    AccessoryCommunication* link = controller.communication;
    // Testing the size before the cast below keeps a negative one from turning into a huge size_t
    // for malloc.
    if (size < 1 || !link)
        return false;
    auto* buffer = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size)));
    if (!buffer)
        return false;
    const int length = build(buffer, static_cast<unsigned>(size));
    if (length < 1 || !link->queueWrite(buffer, length, tag, true)) {
        std::free(buffer);
        return false;
    }
    return true;
}
