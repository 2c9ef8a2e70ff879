/*
 * Circulates render queue ids between group commands and the manager, which asks the renderer for
 * a new queue only when no released id is waiting.
 */
#include "renderer/GroupCommand.h"

#include "base/Director.h"
#include "renderer/Renderer.h"

namespace kite {

int GroupCommandManager::acquireQueueID()
{
    if (!_unusedIDs.empty()) {
        const int id = _unusedIDs.back();
        _unusedIDs.pop_back();
        return id;
    }
    return _renderer->createRenderQueue();
}

void GroupCommandManager::releaseQueueID(int queueID)
{
    _unusedIDs.push_back(queueID);
}

GroupCommandManager* GroupCommand::manager()
{
    return Director::getInstance()->getRenderer()->getGroupCommandManager();
}

GroupCommand::GroupCommand() : RenderCommand(Type::GROUP_COMMAND), _renderQueueID(manager()->acquireQueueID()) {}

GroupCommand::~GroupCommand()
{
    // The manager is looked up again here, so the director's renderer must outlive every group
    // command.
    manager()->releaseQueueID(_renderQueueID);
}

void GroupCommand::init(float globalOrder)
{
    _globalOrder = globalOrder;
    GroupCommandManager* groups = manager();
    // Releasing first puts the id on top of the stack, where acquireQueueID takes it straight
    // back.
    groups->releaseQueueID(_renderQueueID);
    _renderQueueID = groups->acquireQueueID();
}

} // namespace kite
