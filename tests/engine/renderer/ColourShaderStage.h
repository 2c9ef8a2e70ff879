#pragma once

// The director's renderer on the recording device, with the built-in
// position-and-colour shader reflected as the debug drawers use it, for
// tests that queue commands and draw one frame at a time.

#include "../base/DirectorStage.h"
#include "TestDevice.h"

#include "base/Director.h"
#include "renderer/Renderer.h"
#include "renderer/backend/BuiltinShaders.h"

#include <gtest/gtest.h>

#include <vector>

namespace kite::test {

class ColourShaderStage : public ::testing::Test {
protected:
    ColourShaderStage()
    {
        gpu.device->reflections[backend::BuiltinShaders::colorVertex] =
            Reflection().value("u_MVPMatrix", UniformKind::MAT4).attribute("a_position", 0).attribute("a_color", 1);
        renderer = Director::getInstance()->getRenderer();
        renderer->init();
    }

    // Draws what is queued as one frame; the draws the device has seen.
    const std::vector<TestDraw>& renderFrame()
    {
        renderer->beginFrame();
        renderer->render();
        renderer->endFrame();
        return gpu.device->lastCommandBuffer->draws;
    }

    DirectorGuard guard;
    InstalledTestDevice gpu;
    Renderer* renderer = nullptr;
};

} // namespace kite::test
