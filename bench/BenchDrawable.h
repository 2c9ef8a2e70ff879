#pragma once

#include "renderer/backend/Device.h"
#include "renderer/backend/metal/DeviceMTL.h"

#include "metal/CommandBuffer.h"
#include "metal/Device.h"
#include "metal/MetalLayer.h"

#include <benchmark/benchmark.h>

// The GPU backend over EGL surfaceless (llvmpipe) drawing into a drawable of
// the given size for the object's lifetime; without an OpenGL 4.5 core
// context the benchmark is skipped and ready() is false. Frames the
// benchmark draws are presented and waited for by endFrame().
class BenchDrawable {
public:
    BenchDrawable(benchmark::State& state, int width, int height) : layer_(::mtl::MetalLayer::make())
    {
        ::mtl::Device* gpu = ::mtl::createSystemDefaultDevice();
        if (!gpu) {
            state.SkipWithError("no OpenGL 4.5 core context through EGL");
            return;
        }
        layer_->setDevice(gpu);
        gpu->release();
        layer_->setDrawableSize({static_cast<double>(width), static_cast<double>(height)});
        kite::backend::DeviceMTL::setMetalLayer(layer_);
        ready_ = true;
    }
    ~BenchDrawable()
    {
        if (ready_) {
            endFrame();
            kite::backend::Device::setInstance(nullptr);
            kite::backend::DeviceMTL::setMetalLayer(nullptr);
        }
        layer_->release();
    }
    BenchDrawable(const BenchDrawable&) = delete;
    BenchDrawable& operator=(const BenchDrawable&) = delete;

    bool ready() const { return ready_; }

    static void endFrame()
    {
        ::mtl::waitForAllCommandBuffers();
        kite::backend::DeviceMTL::clearCurrentDrawable();
    }

private:
    ::mtl::MetalLayer* layer_;
    bool ready_ = false;
};
