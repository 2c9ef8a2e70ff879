/*
 * Puts a recording device, an event stage and a renderer under each drawing test. A test queues
 * draw commands, calls render, then reads the result through draws, calls or contents. Reflections
 * are registered before renderer.init, so a program looked up from then on finds its attributes
 * and uniforms.
 */
#pragma once

// The drawable nodes' tests on the recording device: a director over a
// windowless 960 x 600 view in the 2D projection, a renderer of their own,
// and the reflection of the built-in programs they draw with.

#include "../base/EventStage.h"
#include "../renderer/TestDevice.h"

#include "renderer/Renderer.h"
#include "renderer/backend/Buffer.h"
#include "renderer/backend/BuiltinShaders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace kite::test {

class DrawingStage : public ::testing::Test {
protected:
    DrawingStage()
    {
        using namespace backend::BuiltinShaders;
        const Reflection positionColor = Reflection()
                                             .attribute("a_position", 0)
                                             .attribute("a_color", 1)
                                             .attribute("a_texCoord", 2)
                                             .value("u_MVPMatrix", UniformKind::MAT4)
                                             .value("u_alpha", UniformKind::FLOAT);
        for (const char* source : {colorVertex, drawNodeTriangleVertex, drawNodePointVertex}) {
            gpu.device->reflections[source] = positionColor;
        }
        gpu.device->reflections[textureColorVertex] = Reflection()
                                                          .attribute("a_position", 0)
                                                          .attribute("a_color", 1)
                                                          .attribute("a_texCoord", 2)
                                                          .value("u_MVPMatrix", UniformKind::MAT4);
        gpu.device->reflections[textureColorFragment] = Reflection().texture("u_texture", 0);
        renderer.init();
    }
    // The pool is emptied in the body because members die only after it, so objects released here
    // still have a live renderer, stage and device.
    ~DrawingStage() override { stage.pool.clear(); }

    CallLog& calls() const { return gpu.device->calls; }
    const std::vector<TestDraw>& draws() const { return gpu.device->lastCommandBuffer->draws; }

    // Draws what was queued and starts the next frame's list.
    void render()
    {
        gpu.device->lastCommandBuffer->draws.clear();
        renderer.render();
    }

    // Copies a buffer out as values of T, which must be trivially copyable. A short buffer leaves
    // the rest zeroed: 8 bytes read as 3 floats give two values and a 0.
    template <typename T>
    static std::vector<T> contents(const backend::Buffer* buffer, std::size_t count)
    {
        const auto& bytes = static_cast<const TestBuffer*>(buffer)->bytes;
        std::vector<T> values(count);
        std::memcpy(values.data(), bytes.data(), std::min(bytes.size(), count * sizeof(T)));
        return values;
    }

    // Order matters: the device is built first and destroyed last, around the stage and the
    // renderer.
    InstalledTestDevice gpu;
    EventStage stage;
    Renderer renderer;
};

} // namespace kite::test
