#pragma once

#include "base/Ref.h"
#include "renderer/RenderCommand.h"

#include <vector>

namespace kite {

class Renderer;

// Hands out the ids of the renderer's render queues to group commands and
// takes them back, reusing the most recently released one first. Queue 0,
// the frame's main queue, is never handed out; queues are never destroyed.
class GroupCommandManager : public Ref {
public:
    explicit GroupCommandManager(Renderer* renderer) : _renderer(renderer) {}

    // A released id, else a new queue of the renderer.
    int acquireQueueID();
    void releaseQueueID(int queueID);

private:
    Renderer* _renderer;
    std::vector<int> _unusedIDs;
};

// Stands for a whole render queue, drawn at the group command's place in
// its parent's order (clipping, grids and render textures isolate their
// drawing this way). It holds its queue id from construction to
// destruction, taken from the director's renderer.
class GroupCommand : public RenderCommand {
public:
    GroupCommand();
    ~GroupCommand() override;

    // Sets the global order and renews the queue id (normally the same one).
    void init(float globalOrder);
    using RenderCommand::init;

    int getRenderQueueID() const { return _renderQueueID; }

private:
    static GroupCommandManager* manager();

    int _renderQueueID;
};

} // namespace kite
