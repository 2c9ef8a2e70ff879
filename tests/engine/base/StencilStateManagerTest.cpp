/*
 * Runs stencil clips through the director's renderer on a recording device and compares, as text,
 * the stencil state that holds at chosen places in the draw order. Commands are only queued at
 * first; nothing in them runs until render() is called, so the notes and the current layer change
 * during that call. The clearing quads show up as draws in the device's last command buffer, where
 * their depth and stencil descriptors are read back. The expected strings follow from one rule:
 * each nested level takes the next bit of the stencil value.
 */
#include "DirectorStage.h"

#include "../renderer/TestDevice.h"

#include "base/StencilStateManager.h"
#include "renderer/CallbackCommand.h"
#include "renderer/Renderer.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

namespace kite::test {

namespace {

using backend::CompareFunction;
using backend::StencilOperation;

// The director's renderer on the recording device, and callback commands
// that note the stencil state at their place in the draw order.
class StencilStateManagerTest : public ::testing::Test {
protected:
    StencilStateManagerTest()
    {
        Director::getInstance()->setOpenGLView(HeadlessView::create(64, 64));
        renderer = Director::getInstance()->getRenderer();
        // Starts from depth writing on, so the notes can show that it is off while a shape is
        // drawn into the stencil and on again afterwards.
        renderer->setDepthWrite(true);
    }

    void queue(std::function<void()> function)
    {
        callbacks.push_back(std::make_unique<CallbackCommand>());
        callbacks.back()->func = std::move(function);
        // The renderer gets a bare pointer that it uses later, in render(), so the command has to
        // stay alive in callbacks until then.
        renderer->addCommand(callbacks.back().get());
    }

    // "<test> <compare> ref <r> read <m> write <w> ops <fail> <depth fail> <pass> <depth write>"
    void note(const std::string& name)
    {
        // The name is captured by copy because note() returns long before the callback runs. The
        // state is read inside the callback, since at queueing time it would still be the state
        // from before the whole frame.
        queue([this, name] {
            std::ostringstream line;
            line << name << (renderer->getStencilTest() ? " on " : " off ")
                 << number(renderer->getStencilCompareFunction()) << " ref " << renderer->getStencilReferenceValue()
                 << " read " << renderer->getStencilReadMask() << " write " << renderer->getStencilWriteMask()
                 << " ops " << number(renderer->getStencilFailureOperation())
                 << number(renderer->getStencilDepthFailureOperation()) << number(renderer->getStencilPassOperation())
                 << (renderer->getDepthWrite() ? " depth" : "");
            notes.push_back(line.str());
        });
    }

    // The calling order of a clipping node, with the content between.
    void clip(StencilStateManager& manager, const std::string& name, const std::function<void()>& content)
    {
        // Called at once, while beginContent and endClipping are wrapped in commands so that they
        // run between the draws around them. The callbacks hold the manager by reference, so it
        // must outlive render().
        manager.beginClipping(0);
        note(name + " stencil");
        queue([&manager] { manager.beginContent(); });
        note(name + " content");
        content();
        queue([&manager] { manager.endClipping(); });
    }

    // Draws are counted from zero in the last command buffer, and at() throws if there are fewer.
    // The noting callbacks draw nothing, so with these tests' clips draw n is the clearing quad of
    // the n-th clip.
    const backend::StencilDescriptor& quadStencil(std::size_t draw) const
    {
        return gpu.device->lastCommandBuffer->draws.at(draw).depthStencilState->getDepthStencilInfo().frontFaceStencil;
    }

    // Members are built in this order and destroyed in reverse, so the device is there before the
    // guard and outlives it.
    InstalledTestDevice gpu;
    DirectorGuard guard;
    Renderer* renderer = nullptr;
    // Held by pointer so that a command keeps its address when the vector grows.
    std::vector<std::unique_ptr<CallbackCommand>> callbacks;
    std::vector<std::string> notes;
};

// Compare functions: 0 never, 5 equal, 7 always; operations 0 keep, 1 zero, 2 replace.
TEST_F(StencilStateManagerTest, OneLevelClearsBitZeroDrawsTheShapeIntoItAndRestores)
{
    StencilStateManager manager;
    clip(manager, "outer", [] {});
    note("after");
    renderer->render();
    // While the shape is drawn, compare 0 fails for each pixel and the failure operation 2 writes
    // reference 1, so the shape marks bit 0 without colour. The content then passes only where the
    // bit equals 1, and its keep operations leave the mark alone.
    EXPECT_EQ(notes, (std::vector<std::string>{"outer stencil on 0 ref 1 read 1 write 1 ops 200",
                                               "outer content on 5 ref 1 read 1 write 1 ops 000 depth",
                                               "after off 7 ref 0 read 0 write 0 ops 000 depth"}));
    EXPECT_EQ(StencilStateManager::getCurrentLayer(), -1);

    ASSERT_EQ(gpu.device->lastCommandBuffer->draws.size(), 1u) << "the clearing quad";
    const backend::StencilDescriptor& quad = quadStencil(0);
    // A test that fails everywhere combined with zero on failure wipes the bit, and write mask 1
    // confines the wipe to bit 0.
    EXPECT_EQ(quad.stencilCompareFunction, CompareFunction::NEVER);
    EXPECT_EQ(quad.stencilFailureOperation, StencilOperation::ZERO);
    EXPECT_EQ(quad.writeMask, 1u);
    EXPECT_FALSE(gpu.device->lastCommandBuffer->draws[0].depthStencilState->getDepthStencilInfo().depthWriteEnabled);
}

TEST_F(StencilStateManagerTest, ANestedClipUsesTheNextBitAndRestoresTheOuterClip)
{
    StencilStateManager outer;
    StencilStateManager inner;
    clip(outer, "outer", [&] {
        clip(inner, "inner", [] {});
        note("outer again");
    });
    note("after");
    renderer->render();
    // The inner clip sits on layer 1, so its bit is 1 << 1 = 2. Its content compares with 2 | 1 =
    // 3 under read mask 3 and so needs both shapes, while write mask 2 keeps the outer bit intact
    // for "outer again".
    EXPECT_EQ(notes, (std::vector<std::string>{"outer stencil on 0 ref 1 read 1 write 1 ops 200",
                                               "outer content on 5 ref 1 read 1 write 1 ops 000 depth",
                                               "inner stencil on 0 ref 2 read 2 write 2 ops 200",
                                               "inner content on 5 ref 3 read 3 write 2 ops 000 depth",
                                               "outer again on 5 ref 1 read 1 write 1 ops 000 depth",
                                               "after off 7 ref 0 read 0 write 0 ops 000 depth"}));
}

TEST_F(StencilStateManagerTest, ClipsSideBySideReuseTheFirstBitAndANestedOneInTheSecondTakesTheNext)
{
    StencilStateManager first;
    StencilStateManager second;
    StencilStateManager nested;
    // This clip has given its layer back by the time the second one starts in the draw order, so
    // both work with bit 1 and only the nested clip moves on to bit 2.
    clip(first, "first", [] {});
    clip(second, "second", [&] { clip(nested, "nested", [] {}); });
    note("after");
    renderer->render();
    EXPECT_EQ(notes, (std::vector<std::string>{"first stencil on 0 ref 1 read 1 write 1 ops 200",
                                               "first content on 5 ref 1 read 1 write 1 ops 000 depth",
                                               "second stencil on 0 ref 1 read 1 write 1 ops 200",
                                               "second content on 5 ref 1 read 1 write 1 ops 000 depth",
                                               "nested stencil on 0 ref 2 read 2 write 2 ops 200",
                                               "nested content on 5 ref 3 read 3 write 2 ops 000 depth",
                                               "after off 7 ref 0 read 0 write 0 ops 000 depth"}));
    EXPECT_EQ(StencilStateManager::getCurrentLayer(), -1);
}

TEST_F(StencilStateManagerTest, AnInvertedClipSetsTheBitEverywhereAndClearsItUnderTheShape)
{
    StencilStateManager manager;
    manager.setInverted(true);
    manager.setAlphaThreshold(0.5f);
    EXPECT_EQ(manager.getAlphaThreshold(), 0.5f);
    clip(manager, "inverted", [] {});
    renderer->render();
    // The roles swap: the quad writes reference 1 everywhere and the shape's failure operation is
    // 1, zero, so the bit stays set only outside the shape.
    EXPECT_EQ(quadStencil(0).stencilFailureOperation, StencilOperation::REPLACE);
    EXPECT_EQ(notes.front(), "inverted stencil on 0 ref 1 read 1 write 1 ops 100");
}

TEST_F(StencilStateManagerTest, NestingDeeperThanTheStencilBitsDrawsUnclipped)
{
    // 33 levels: no layer is ever shifted by 32 or more.
    std::vector<std::unique_ptr<StencilStateManager>> managers(33);
    for (auto& manager : managers) {
        manager = std::make_unique<StencilStateManager>();
        manager->beginClipping(0);
        // The callback refers to the vector's element, which is valid because the vector has its
        // full size of 33 from the start and never grows.
        queue([&manager] { manager->beginContent(); });
    }
    EXPECT_EQ(StencilStateManager::getCurrentLayer(), -1) << "layers are claimed as the renderer runs";
    note("deepest");
    // Ends are queued from the innermost level outwards, mirroring the begins.
    for (auto it = managers.rbegin(); it != managers.rend(); ++it) {
        queue([manager = it->get()] { manager->endClipping(); });
    }
    note("after");
    renderer->render();
    ASSERT_EQ(gpu.device->lastCommandBuffer->draws.size(), 33u);
    for (std::size_t draw = 0; draw < 33; ++draw) {
        // Levels 0 to 7 own masks 1 to 128 (1u << 7 = 128). From draw 8 on the write mask is 0, so
        // those quads change nothing.
        const bool hasBit = draw < 8;
        EXPECT_EQ(quadStencil(draw).writeMask, hasBit ? 1u << draw : 0u) << draw;
        EXPECT_EQ(quadStencil(draw).stencilCompareFunction, CompareFunction::NEVER) << "no colour from quad " << draw;
    }
    // Reference and read mask 255 combine bits 0 to 7. The 25 deeper levels leave the state of the
    // eighth one in place, so the innermost content is still clipped by the first eight.
    EXPECT_EQ(notes, (std::vector<std::string>{"deepest on 5 ref 255 read 255 write 128 ops 000 depth",
                                               "after off 7 ref 0 read 0 write 0 ops 000 depth"}));
    // Levels without a bit must count down as well, or the 33 ends would not bring the layer back
    // to -1.
    EXPECT_EQ(StencilStateManager::getCurrentLayer(), -1);
}

} // namespace

} // namespace kite::test
