/*
 * Checks the order in which queued commands run and the render state they run under. Markers
 * append their names to a shared log when drawn, so comparing the log with the order of adding
 * shows how the lists of a queue are sorted. Other tests cover how commands break up sprite
 * batches, how a group's queue is drawn in its parent's sequence, and how clear becomes a queued
 * pass. Commands are queued by pointer, so they have to stay alive until render has run.
 */
#include "RendererFixture.h"

#include "../base/DirectorStage.h"

#include "2d/Camera.h"
#include "renderer/CaptureScreenCommand.h"
#include "renderer/GroupCommand.h"

namespace kite::test {

namespace {

using backend::CullMode;

Mat4 at(float z)
{
    Mat4 transform;
    Mat4::createTranslation(0, 0, z, &transform);
    return transform;
}

class RenderQueueTest : public RendererFixture {};

TEST_F(RenderQueueTest, ListsDrawInOrderAndSortOnlyWhereOrderMatters)
{
    DirectorGuard guard;
    const Camera* camera = Camera::create();
    // A command works out its depth in init, so the camera must be set before the 3D markers are
    // made and may be gone again by the time they are drawn.
    Camera::setVisitingCamera(camera);
    marker("zero 1");
    marker("positive 5 first", 5);
    marker("clear", -10000);
    marker("negative -1", -1);
    marker("positive 2", 2);
    marker("positive 5 second", 5);
    // The camera sits at the origin looking down -z: depth is minus z.
    for (float depth : {3.0f, 10.0f, 7.0f}) {
        // Added at depths 3, 10 and 7, these must come out as 10, 7, 3, since blending needs the
        // farthest drawn first.
        marker("transparent " + std::to_string(static_cast<int>(depth)), 0, at(-depth),
               RenderCommand::FLAGS_RENDER_AS_3D);
    }
    marker("opaque", 0, at(-1), RenderCommand::FLAGS_RENDER_AS_3D, false);
    marker("zero 2");
    Camera::setVisitingCamera(nullptr);

    const RenderQueue& queue = renderer.getRenderQueue(0);
    EXPECT_EQ(queue.size(), 11u);
    EXPECT_EQ(queue.getSubQueue(RenderQueue::TRANSPARENT_3D).size(), 3u);
    EXPECT_EQ(queue.getSubQueue(RenderQueue::OPAQUE_3D).size(), 1u);
    // Eleven commands occupy indices 0 to 10, so 11 is the first one past the end and gives null.
    EXPECT_EQ(queue.getCommand(11), nullptr);
    EXPECT_EQ(queue.getCommand(0), queue.getSubQueue(RenderQueue::NEGATIVE_Z).front());

    renderer.render();
    // Negative orders come first, then opaque 3D, transparent 3D, order zero and positive orders.
    // The two markers of order 5 keep the sequence in which they were added, so that sort must be
    // stable.
    EXPECT_EQ(order, (std::vector<std::string>{"clear", "negative -1", "opaque", "transparent 10", "transparent 7",
                                               "transparent 3", "zero 1", "zero 2", "positive 2", "positive 5 first",
                                               "positive 5 second"}));
    EXPECT_EQ(queue.size(), 0u) << "render empties the queues";

    order.clear();
    renderer.render();
    EXPECT_TRUE(order.empty()) << "a second render draws only what was added since";
}

TEST_F(RenderQueueTest, TheThreeDListsDrawWithDepthAndAThreeDCommandOfPositiveOrderDoesNot)
{
    std::vector<std::string> states;
    auto recordState = [&](CallbackCommand& command, const std::string& name) {
        // The marker is already queued when its function is replaced, and the new one still runs
        // because the queue points at the same object. The name is captured by value, as the
        // parameter is gone by the time render calls the function.
        command.func = [&, name] {
            states.push_back(name + (renderer.getDepthTest() ? " depth" : "") +
                             (renderer.getDepthWrite() ? " write" : "") +
                             (renderer.getCullMode() == CullMode::BACK ? " cull" : ""));
        };
    };
    recordState(marker("", 0, Mat4::IDENTITY, RenderCommand::FLAGS_RENDER_AS_3D, false), "opaque");
    recordState(marker("", 0, Mat4::IDENTITY, RenderCommand::FLAGS_RENDER_AS_3D), "transparent");
    // A nonzero global order outweighs the 3D flag: this command lands in the positive list and
    // gets neither depth nor culling.
    recordState(marker("", 5, Mat4::IDENTITY, RenderCommand::FLAGS_RENDER_AS_3D), "3D at 5");
    EXPECT_EQ(renderer.getRenderQueue(0).getSubQueue(RenderQueue::POSITIVE_Z).size(), 1u);

    renderer.render();
    // Transparent commands test depth but do not write it, so one transparent surface cannot hide
    // another drawn later.
    EXPECT_EQ(states, (std::vector<std::string>{"opaque depth write cull", "transparent depth cull", "3D at 5"}));
    EXPECT_FALSE(renderer.getDepthTest());
    EXPECT_FALSE(renderer.getRenderPassDescriptor().depthTestEnabled) << "the pass follows the restored state";
}

TEST_F(RenderQueueTest, ACommandMadeThreeDWithoutAVisitingCameraKeepsItsDepth)
{
    DirectorGuard guard;
    CallbackCommand command;
    Camera* camera = Camera::create();
    Camera::setVisitingCamera(camera);
    command.init(0, at(-4), RenderCommand::FLAGS_RENDER_AS_3D);
    Camera::setVisitingCamera(nullptr);
    command.init(0, at(-9), RenderCommand::FLAGS_RENDER_AS_3D);
    EXPECT_TRUE(command.is3D());
    // The second init has no camera to measure against, so the 4 from the first init stays rather
    // than becoming 9.
    EXPECT_EQ(command.getDepth(), 4.0f);
    command.init(0, at(-9), 0);
    EXPECT_FALSE(command.is3D());
    // Without the 3D flag the depth is reset to 0, so a reused command carries no old depth into
    // sorting.
    EXPECT_EQ(command.getDepth(), 0.0f);
}

TEST_F(RenderQueueTest, ACallbackBetweenTwoSpritesSplitsTheirBatch)
{
    sprite(textureA);
    marker("between");
    sprite(textureA);
    renderer.render();
    EXPECT_EQ(calls().count("drawElements"), 2u);
    EXPECT_EQ(renderer.getDrawnBatches(), 2u);
    // The count is of indices: two quads of 6 give 12, although they have 8 corners.
    EXPECT_EQ(renderer.getDrawnVertices(), 12u);
}

TEST_F(RenderQueueTest, CustomCallbackAndCaptureCommandsFlushTheBatchFirst)
{
    sprite(textureA);
    CaptureScreenCallbackCommand capture;
    std::vector<int> captured;
    capture.func = [&](const unsigned char*, int width, int height) { captured = {width, height}; };
    capture.init(0);
    // This already holds after init, before the command is queued or rendered.
    EXPECT_FALSE(gpu.device->frameBufferOnly) << "a capture makes the drawable readable";
    renderer.addCommand(&capture);
    renderer.render();
    EXPECT_EQ(calls().only({"drawElements", "captureScreen"}),
              (std::vector<std::string>{"drawElements 3 0 6 0", "captureScreen"}));
    ASSERT_EQ(commands()->captures.size(), 1u);
    // The recording device only stores the capture callback, so the test calls it by hand; the
    // null pixels are fine because the function reads just the size.
    commands()->captures.front()(nullptr, 8, 4);
    EXPECT_EQ(captured, (std::vector<int>{8, 4}));
}

TEST_F(RenderQueueTest, AGroupDrawsItsQueueAtItsPlaceFromTheDefaultStateAndRestoresTheState)
{
    DirectorGuard guard;
    Renderer* directors = Director::getInstance()->getRenderer();
    std::vector<std::string> seen;
    auto probe = [&](const std::string& name) {
        auto command = std::make_unique<CallbackCommand>();
        command->func = [&, name, directors] {
            // The comparison is with NONE because the test sets FRONT; an empty suffix therefore
            // means depth off, writing off and no culling.
            seen.push_back(name + (directors->getDepthTest() ? " depth" : "") +
                           (directors->getDepthWrite() ? " write" : "") +
                           (directors->getCullMode() == CullMode::NONE ? "" : " cull"));
        };
        return command;
    };
    directors->setDepthTest(true);
    directors->setDepthWrite(true);
    directors->setCullMode(CullMode::FRONT);

    auto before = probe("before");
    auto inside = probe("inside");
    auto after = probe("after");
    GroupCommand group;
    group.init(1);
    before->init(0.5f);
    after->init(2);
    // Commands are added against their drawing order of 0.5, 1 and 2, so the result can only come
    // from sorting. What is added between pushGroup and popGroup goes to the group's queue and is
    // drawn where the group itself stands.
    directors->addCommand(after.get());
    directors->addCommand(&group);
    directors->pushGroup(group.getRenderQueueID());
    directors->addCommand(inside.get());
    directors->popGroup();
    directors->addCommand(before.get());
    directors->render();

    EXPECT_EQ(seen, (std::vector<std::string>{"before depth write cull", "inside", "after depth write cull"}));
    EXPECT_TRUE(directors->getDepthTest());
    EXPECT_TRUE(directors->getDepthWrite());
    EXPECT_EQ(directors->getCullMode(), CullMode::FRONT);
    directors->setDepthTest(false);
}

TEST_F(RenderQueueTest, GroupQueueIdsCirculate)
{
    DirectorGuard guard;
    int first = 0;
    {
        GroupCommand group;
        first = group.getRenderQueueID();
        EXPECT_NE(first, 0) << "the main queue is never handed out";
        group.init(3);
        EXPECT_EQ(group.getRenderQueueID(), first) << "init renews the same id";
        GroupCommand second;
        EXPECT_NE(second.getRenderQueueID(), first);
    }
    // Locals are destroyed in reverse order, so second gave back its id before group did. The id
    // of group is then the last one released, and it is handed out first.
    GroupCommand again;
    EXPECT_EQ(again.getRenderQueueID(), first) << "the last released id is reused first";
}

TEST_F(RenderQueueTest, ClearQueuesOnePassOfTheNamedBuffersAtItsOrder)
{
    marker("first drawn", -20000);
    renderer.clear(ClearFlag::DEPTH, Color4F(1, 0, 0, 1), 1.0f, 0, -10000);
    marker("after the clear", 0);
    // The flag is readable as soon as clear returns, while the pass itself waits in the queue
    // until render.
    EXPECT_EQ(renderer.getClearFlag(), ClearFlag::DEPTH);
    renderer.render();
    EXPECT_EQ(calls().only({"beginRenderPass"}), (std::vector<std::string>{"beginRenderPass 0 1 0"}));
    // The renderer's depth test is off here; the clear pass turns depth on for itself.
    EXPECT_TRUE(commands()->renderPass.depthTestEnabled) << "a depth clear needs a depth attachment";
    EXPECT_EQ(commands()->renderPass.clearDepthValue, 1.0f);
    EXPECT_EQ(renderer.getClearColor(), Color4F(0, 0, 0, 1)) << "a depth clear keeps the clear colour";

    // Emptying the log leaves just the second clear to be counted; the three numbers stand for
    // colour, depth and stencil.
    calls().clear();
    renderer.clear(ClearFlag::ALL, Color4F(0, 0.5f, 0, 1), 0.25f, 3, 0);
    renderer.render();
    EXPECT_EQ(calls().only({"beginRenderPass"}), (std::vector<std::string>{"beginRenderPass 1 1 1"}));
    const backend::RenderPassDescriptor& pass = commands()->renderPass;
    EXPECT_EQ(pass.clearColorValue, (std::array<float, 4>{0, 0.5f, 0, 1}));
    EXPECT_EQ(pass.clearStencilValue, 3.0f);
    EXPECT_TRUE(pass.stencilTestEnabled);
    EXPECT_EQ(renderer.getClearColor(), Color4F(0, 0.5f, 0, 1));
    EXPECT_EQ(renderer.getClearFlag(), ClearFlag::ALL);
    // The 0.25 and 3 passed to clear live in its pass alone, so the renderer's getters still give
    // their defaults.
    EXPECT_EQ(renderer.getClearDepth(), 0.0f);
    EXPECT_EQ(renderer.getClearStencil(), 0u);
}

TEST_F(RenderQueueTest, AClearNeverDrawnIsFreedWithTheRenderer)
{
    // Leak checking would report the command otherwise.
    renderer.clear(ClearFlag::COLOR, Color4F(1, 1, 1, 1), 1.0f, 0, 0);
    // This drops the first clear undrawn, which is why one pass is counted below and not two.
    renderer.clearQueues();
    renderer.clear(ClearFlag::COLOR, Color4F(1, 1, 1, 1), 1.0f, 0, 0);
    renderer.render();
    EXPECT_EQ(calls().count("beginRenderPass"), 1u);
}

} // namespace

} // namespace kite::test
