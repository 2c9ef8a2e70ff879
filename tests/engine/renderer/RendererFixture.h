#pragma once

// A renderer on the recording device, with what its tests draw: program
// states of two programs, textures, and quads that stand for sprites.

#include "TestDevice.h"

#include "base/AutoreleasePool.h"
#include "base/Mat4.h"
#include "renderer/CallbackCommand.h"
#include "renderer/QuadCommand.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/Vertex.h"
#include "renderer/backend/ProgramState.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kite::test {

// One textured quad and the command that draws it, as a sprite holds them.
struct TestSprite {
    V3F_C4B_T2F_Quad quad{};
    QuadCommand command;

    // A unit quad at (x, y), corner colours by their order.
    explicit TestSprite(float x = 0, float y = 0)
    {
        quad.tl.vertices = Vec3(x, y + 1, 0);
        quad.bl.vertices = Vec3(x, y, 0);
        quad.tr.vertices = Vec3(x + 1, y + 1, 0);
        quad.br.vertices = Vec3(x + 1, y, 0);
    }
};

class RendererFixture : public ::testing::Test {
protected:
    RendererFixture()
    {
        renderer.init();
        programA = keep(new backend::ProgramState("program A vertex", "program A fragment"));
        programB = keep(new backend::ProgramState("program B vertex", "program B fragment"));
        textureA = keep(new Texture2D);
        textureB = keep(new Texture2D);
    }
    ~RendererFixture() override
    {
        for (Ref* object : held) {
            object->release();
        }
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    }

    template <typename T>
    T* keep(T* object)
    {
        held.push_back(object);
        return object;
    }

    TestCommandBuffer* commands() const { return gpu.device->lastCommandBuffer; }
    CallLog& calls() const { return gpu.device->calls; }
    const std::vector<TestDraw>& draws() const { return commands()->draws; }

    // A sprite drawn with the program state and texture, queued.
    TestSprite& sprite(Texture2D* texture, backend::ProgramState* state = nullptr,
                       const BlendFunc& blend = BlendFunc::ALPHA_PREMULTIPLIED, float globalOrder = 0)
    {
        sprites.push_back(std::make_unique<TestSprite>(static_cast<float>(sprites.size()), 0.0f));
        TestSprite& added = *sprites.back();
        added.command.getPipelineDescriptor().programState = state ? state : programA;
        added.command.init(globalOrder, texture, blend, &added.quad, 1, Mat4::IDENTITY, 0);
        renderer.addCommand(&added.command);
        return added;
    }

    // A callback command that appends name to the order log when drawn.
    CallbackCommand& marker(const std::string& name, float globalOrder = 0)
    {
        return marker(name, globalOrder, Mat4::IDENTITY, 0);
    }
    // The same with node flags and a transform, made transparent or not.
    CallbackCommand& marker(const std::string& name, float globalOrder, const Mat4& transform, uint32_t flags,
                            bool transparent = true)
    {
        callbacks.push_back(std::make_unique<CallbackCommand>());
        CallbackCommand& added = *callbacks.back();
        added.init(globalOrder, transform, flags);
        added.setTransparent(transparent);
        added.func = [this, name] { order.push_back(name); };
        renderer.addCommand(&added);
        return added;
    }

    InstalledTestDevice gpu;
    Renderer renderer;
    std::vector<Ref*> held;
    backend::ProgramState* programA = nullptr;
    backend::ProgramState* programB = nullptr;
    Texture2D* textureA = nullptr;
    Texture2D* textureB = nullptr;
    std::vector<std::unique_ptr<TestSprite>> sprites;
    std::vector<std::unique_ptr<CallbackCommand>> callbacks;
    std::vector<std::string> order;
};

} // namespace kite::test
