#pragma once

// The grid and transition tests on the recording device: the director over
// a windowless 960 x 600 view, its own renderer on the device, and the
// reflection of the textured program the grids draw with.

#include "../../base/EventStage.h"
#include "../../renderer/TestDevice.h"

#include "base/Director.h"
#include "renderer/Renderer.h"
#include "renderer/backend/BuiltinShaders.h"

#include <gtest/gtest.h>

namespace kite::test {

class EffectStage : public ::testing::Test {
protected:
    explicit EffectStage(EventStage::Mode mode = EventStage::Mode::RUNNING) : stage(mode) {}

    static TestDevice* reflectingDevice(TestDevice* device)
    {
        using namespace backend::BuiltinShaders;
        device->reflections[textureVertex] =
            Reflection().attribute("a_position", 0).attribute("a_texCoord", 1).value("u_MVPMatrix", UniformKind::MAT4);
        device->reflections[textureFragment] = Reflection().texture("u_texture", 0);
        return device;
    }

    Renderer* renderer() const { return stage.director->getRenderer(); }
    CallLog& calls() const { return gpu.device->calls; }

    InstalledTestDevice gpu;
    TestDevice* device = reflectingDevice(gpu.device);
    EventStage stage;
};

} // namespace kite::test
