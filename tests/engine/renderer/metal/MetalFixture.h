#pragma once

// The Metal backend over a headless layer (EGL surfaceless on llvmpipe):
// the layer is handed to the device once per process, as the window does,
// and every test starts a frame state of its own.

#include "renderer/backend/Buffer.h"
#include "renderer/backend/Device.h"
#include "renderer/backend/metal/CommandBufferMTL.h"
#include "renderer/backend/metal/DeviceMTL.h"

#include "../../../support/SavePNG.h"

#include "metal/CommandBuffer.h"
#include "metal/Device.h"
#include "metal/MetalLayer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace kite::test {

// The layer of the whole test program; made at the start, handed to the
// device, and at the end the device is uninstalled, which empties the
// caches, so nothing of the backend outlives the program.
class MetalEnvironment : public ::testing::Environment {
public:
    static ::mtl::MetalLayer* layer() { return _layer; }

    void SetUp() override
    {
        _layer = ::mtl::MetalLayer::make();
        ::mtl::Device* device = ::mtl::createSystemDefaultDevice();
        _layer->setDevice(device);
        if (device) {
            device->release();
        }
        backend::DeviceMTL::setMetalLayer(_layer);
    }

    void TearDown() override
    {
        ::mtl::waitForAllCommandBuffers();
        backend::DeviceMTL::clearCurrentDrawable();
        backend::Device::setInstance(nullptr);
        backend::DeviceMTL::setMetalLayer(nullptr);
        _layer->release();
        _layer = nullptr;
    }

private:
    static inline ::mtl::MetalLayer* _layer = nullptr;
};

class MetalFixture : public ::testing::Test {
protected:
    static ::mtl::MetalLayer* layer() { return MetalEnvironment::layer(); }

    void SetUp() override
    {
        ASSERT_NE(layer()->device(), nullptr) << "no OpenGL 4.5 core context through EGL";
        setDrawableSize(8, 8);
        device = backend::Device::getInstance();
        ASSERT_NE(device, nullptr);
    }

    void TearDown() override
    {
        releaseHeldCompletions();
        backend::DeviceMTL::clearCurrentDrawable();
    }

    static void releaseHeldCompletions()
    {
        ::mtl::testing::setHoldCompletions(false);
        while (::mtl::testing::heldCompletionCount() > 0) {
            ::mtl::testing::releaseHeldCompletion();
        }
        ::mtl::waitForAllCommandBuffers();
    }

    static void setDrawableSize(double width, double height)
    {
        layer()->setDrawableSize({width, height});
        backend::DeviceMTL::clearCurrentDrawable();
    }

    backend::Device* device = nullptr;
};

} // namespace kite::test
