// The renderer's queues, the visit of a render queue and the dispatch of
// each command by its type.
#include "renderer/Renderer.h"

#include "base/RefHolding.h"
#include "renderer/CallbackCommand.h"
#include "renderer/CaptureScreenCommand.h"
#include "renderer/CustomCommand.h"
#include "renderer/GroupCommand.h"
#include "renderer/TrianglesCommand.h"
#include "renderer/Vertex.h"
#include "renderer/backend/CommandBuffer.h"
#include "renderer/backend/Device.h"

namespace kite {

Renderer::Renderer()
    : _verts(new V3F_C4B_T2F[TrianglesCommand::MAX_VERTICES]()),
      _indices(new unsigned short[TrianglesCommand::MAX_INDICES]()), _triangleBatches(INITIAL_BATCH_CAPACITY),
      _groupCommandManager(new GroupCommandManager(this))
{
    _queuedTriangles.reserve(64);
    // Queue 0 is the root that render visits. Its ID at the bottom of the group stack gives
    // addCommand a target while no group is open.
    _commandGroupStack.push_back(0);
    _renderGroups.emplace_back();
}

Renderer::~Renderer()
{
    _renderGroups.clear();
    releaseAndClear(_groupCommandManager);
    releaseAndClear(_commandBuffer);
}

void Renderer::init()
{
    // A second call changes nothing once there is a command buffer; after a call that found no
    // device, init can be tried again.
    if (_commandBuffer) {
        return;
    }
    backend::Device* device = backend::Device::getInstance();
    if (!device) {
        return;
    }
    _bufferPool.init();
    _vertexBuffer = _bufferPool.getVertexBuffer();
    _indexBuffer = _bufferPool.getIndexBuffer();
    _commandBuffer = device->newCommandBuffer();
}

void Renderer::beginFrame()
{
    if (_commandBuffer) {
        _commandBuffer->beginFrame();
    }
}

void Renderer::setChangedArea(const backend::ChangedPart& area, const std::vector<backend::ChangedPart>& parts)
{
    if (_commandBuffer) {
        _commandBuffer->setChangedArea(area, parts);
    }
}

void Renderer::endFrame()
{
    if (_commandBuffer) {
        _commandBuffer->endFrame();
    }
    // The rewind comes after the command buffer has ended its frame. The current pair is then
    // fetched again and the totals restart at 0, also when there is no command buffer.
    _bufferPool.rewind();
    _vertexBuffer = _bufferPool.getVertexBuffer();
    _indexBuffer = _bufferPool.getIndexBuffer();
    _queuedTotalVertexCount = 0;
    _queuedTotalIndexCount = 0;
}

void Renderer::addCommand(RenderCommand* command)
{
    addCommand(command, _commandGroupStack.back());
}

void Renderer::addCommand(RenderCommand* command, int renderQueueID)
{
    ++_addedCommands;
    // The ID is not checked: it must be 0 or come from createRenderQueue. The queue keeps only the
    // pointer, so the command must live until the queues are cleared.
    _renderGroups[renderQueueID].push_back(command);
}

void Renderer::pushGroup(int renderQueueID)
{
    _commandGroupStack.push_back(renderQueueID);
}

void Renderer::popGroup()
{
    // Each pop must match a push. Popping the root's 0 would leave addCommand without a queue to
    // read from the stack.
    _commandGroupStack.pop_back();
}

int Renderer::createRenderQueue()
{
    // Growing the vector may move the queues, so references to them, such as the one
    // visitRenderQueue holds while it runs, do not survive this call; IDs do. The first call
    // returns 1.
    _renderGroups.emplace_back();
    return static_cast<int>(_renderGroups.size()) - 1;
}

void Renderer::render()
{
    // Every queue is sorted before the visit starts, because group commands can lead from queue 0
    // to any other. A queue that no visited group command names is not drawn, yet clearQueues
    // empties it too.
    for (RenderQueue& queue : _renderGroups) {
        queue.sort();
    }
    visitRenderQueue(_renderGroups[0]);
    clearQueues();
}

void Renderer::clearQueues()
{
    for (RenderQueue& queue : _renderGroups) {
        queue.clear();
    }
    _queuedTriangles.clear();
    _queuedVertexCount = 0;
    _queuedIndexCount = 0;
    // The clear commands are freed last, when no queue points to them any more. The queues
    // themselves stay, so their IDs remain valid.
    _clearCommands.clear();
}

void Renderer::flush()
{
    drawBatchedTriangles();
}

void Renderer::clearDrawStats()
{
    _drawnBatches = 0;
    _drawnVertices = 0;
}

void Renderer::visitRenderQueue(RenderQueue& queue)
{
    visitCommandList(queue.getSubQueue(RenderQueue::NEGATIVE_Z));

    // The 3D lists need depth testing and back-face culling, while the lists around them use the
    // caller's state, which popState brings back before ZERO_Z.
    pushState();
    setDepthTest(true);
    setDepthWrite(true);
    setCullMode(backend::CullMode::BACK);
    visitCommandList(queue.getSubQueue(RenderQueue::OPAQUE_3D));
    // Transparent commands are still tested against the opaque depth but write none, so they do
    // not hide one another.
    setDepthWrite(false);
    visitCommandList(queue.getSubQueue(RenderQueue::TRANSPARENT_3D));
    popState();

    visitCommandList(queue.getSubQueue(RenderQueue::ZERO_Z));
    visitCommandList(queue.getSubQueue(RenderQueue::POSITIVE_Z));
}

void Renderer::visitCommandList(const std::vector<RenderCommand*>& commands)
{
    for (RenderCommand* command : commands) {
        processRenderCommand(command);
    }
    // Triangles still queued must be drawn before the caller changes the depth or cull state for
    // the next list, since the state is applied when a batch is drawn.
    flush();
}

void Renderer::processRenderCommand(RenderCommand* command)
{
    // The type selects the static_cast, so it must match the command's real class. Whatever is not
    // a triangles command flushes first, so that triangles queued earlier are drawn before it;
    // only triangles commands are left waiting, to be merged.
    switch (command->getType()) {
    case RenderCommand::Type::CUSTOM_COMMAND:
        flush();
        drawCustomCommand(static_cast<CustomCommand*>(command));
        break;
    case RenderCommand::Type::GROUP_COMMAND:
        processGroupCommand(static_cast<GroupCommand*>(command));
        break;
    case RenderCommand::Type::TRIANGLES_COMMAND:
        queueTrianglesCommand(static_cast<TrianglesCommand*>(command));
        break;
    case RenderCommand::Type::CALLBACK_COMMAND:
        flush();
        static_cast<CallbackCommand*>(command)->execute();
        break;
    case RenderCommand::Type::CAPTURE_SCREEN_COMMAND:
        flush();
        captureScreen(static_cast<CaptureScreenCallbackCommand*>(command));
        break;
    case RenderCommand::Type::UNKNOWN_COMMAND:
        break;
    }
}

void Renderer::processGroupCommand(GroupCommand* command)
{
    flush();
    pushState();
    setDepthTest(false);
    setDepthWrite(false);
    setCullMode(backend::CullMode::NONE);
    // This recurses when the group's queue holds further group commands, each level with its own
    // saved state. A queue must therefore not contain, even indirectly, a group command that names
    // itself.
    visitRenderQueue(_renderGroups[command->getRenderQueueID()]);
    popState();
}

void Renderer::drawCustomCommand(CustomCommand* command)
{
    // Both callbacks run even when nothing is drawn, for example without a device. This one runs
    // before beginCommandPass applies the state, so state it sets counts for this draw.
    if (const auto& before = command->getBeforeCallback()) {
        before();
    }
    // A command whose buffers the device did not make is not drawn.
    const bool indexed = command->getDrawType() == CustomCommand::DrawType::ELEMENT;
    const bool drawable = command->getVertexBuffer() && (!indexed || command->getIndexBuffer());
    // beginCommandPass is tested last because it opens the pass that endRenderPass closes below;
    // the cheaper checks must have succeeded by then.
    if (_commandBuffer && drawable && beginCommandPass(*command)) {
        _commandBuffer->setVertexBuffer(0, command->getVertexBuffer());
        _commandBuffer->setProgramState(command->getPipelineDescriptor().programState);
        _commandBuffer->setLineWidth(command->getLineWidth());
        if (indexed) {
            _commandBuffer->setIndexBuffer(command->getIndexBuffer());
            _commandBuffer->drawElements(command->getPrimitiveType(), command->getIndexFormat(),
                                         static_cast<uint32_t>(command->getIndexDrawCount()),
                                         static_cast<uint32_t>(command->getIndexDrawOffset()));
            // An indexed draw counts its indices, not its distinct vertices: a quad of 4 vertices
            // and 6 indices adds 6.
            _drawnVertices += static_cast<uint32_t>(command->getIndexDrawCount());
        } else {
            _commandBuffer->drawArrays(command->getPrimitiveType(),
                                       static_cast<uint32_t>(command->getVertexDrawStart()),
                                       static_cast<uint32_t>(command->getVertexDrawCount()));
            _drawnVertices += static_cast<uint32_t>(command->getVertexDrawCount());
        }
        ++_drawnBatches;
        _commandBuffer->endRenderPass();
    }
    if (const auto& after = command->getAfterCallback()) {
        after();
    }
}

void Renderer::captureScreen(CaptureScreenCallbackCommand* command)
{
    if (!_commandBuffer) {
        return;
    }
    // The lambda keeps its own copy of the function, so it does not depend on the command after
    // this call. Without a command buffer the callback is not called at all.
    auto callback = command->func;
    _commandBuffer->captureScreen([callback](const unsigned char* pixels, std::size_t width, std::size_t height) {
        if (callback) {
            callback(pixels, static_cast<int>(width), static_cast<int>(height));
        }
    });
}

void Renderer::pushState()
{
    // Only these three values are saved. Changes that a callback makes to the viewport, winding,
    // stencil or scissor state outlast the matching popState.
    _stateStack.push_back({getDepthTest(), getDepthWrite(), _cullMode});
}

void Renderer::popState()
{
    const SavedState& state = _stateStack.back();
    setDepthTest(state.depthTest);
    setDepthWrite(state.depthWrite);
    _cullMode = state.cullMode;
    // The entry is removed last, because state refers into the stack until here.
    _stateStack.pop_back();
}

} // namespace kite
