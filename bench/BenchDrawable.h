#pragma once

#include "base/Director.h"
#include "renderer/Renderer.h"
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

// A renderer over a width x height drawable, with the director's projection
// at one point a pixel while the object lives.
class BenchStage {
public:
    BenchStage(int width, int height)
    {
        kite::Mat4 projection;
        kite::Mat4::createOrthographicOffCenter(0, static_cast<float>(width), 0, static_cast<float>(height), -1024,
                                                1024, &projection);
        kite::Director* director = kite::Director::getInstance();
        director->pushMatrix(kite::MatrixStackType::MATRIX_STACK_PROJECTION);
        director->loadMatrix(kite::MatrixStackType::MATRIX_STACK_PROJECTION, projection);
        renderer.init();
        renderer.setViewPort(0, 0, width, height);
    }
    ~BenchStage() { kite::Director::getInstance()->popMatrix(kite::MatrixStackType::MATRIX_STACK_PROJECTION); }
    BenchStage(const BenchStage&) = delete;
    BenchStage& operator=(const BenchStage&) = delete;

    kite::Renderer renderer;
};
