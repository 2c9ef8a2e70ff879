// Translating the built-in programs' GLSL for the GPU and compiling it: the
// one-time cost the shader and program caches pay at start-up, once per
// distinct source. Runs on whatever OpenGL 4.5 device EGL gives (llvmpipe
// headless).

#include <benchmark/benchmark.h>

#include <map>
#include <set>
#include <string>
#include <utility>

#include "glslopt/Translator.h"
#include "metal/Device.h"
#include "metal/MetalLayer.h"
#include "metal/RenderPipeline.h"
#include "renderer/backend/BuiltinShaders.h"
#include "renderer/backend/Device.h"
#include "renderer/backend/ShaderModule.h"
#include "renderer/backend/metal/DeviceMTL.h"
#include "renderer/backend/metal/ShaderModuleMTL.h"

namespace {

using kite::backend::ShaderStage;

using Sources = std::set<std::pair<ShaderStage, std::string>>;

// Every distinct (stage, source) of the built-in programs, as the shader
// cache keeps them.
Sources builtinSources()
{
    Sources sources;
    for (const kite::backend::BuiltinProgramSources& program : kite::backend::builtinPrograms) {
        sources.emplace(ShaderStage::VERTEX, program.vertexShader);
        sources.emplace(ShaderStage::FRAGMENT, program.fragmentShader);
    }
    return sources;
}

// The window's layer and the backend device over it, for the whole run.
kite::backend::Device* backendDevice()
{
    static kite::backend::Device* const device = [] {
        mtl::MetalLayer* layer = mtl::MetalLayer::make();
        if (mtl::Device* metal = mtl::createSystemDefaultDevice()) {
            layer->setDevice(metal);
            metal->release();
        }
        kite::backend::DeviceMTL::setMetalLayer(layer);
        return kite::backend::Device::getInstance();
    }();
    return device;
}

void BM_TranslateBuiltins(benchmark::State& state)
{
    const auto sources = builtinSources();
    for (auto _ : state) {
        for (const auto& [stage, source] : sources) {
            glslopt::Context* context = glslopt::initialize(glslopt::Target::Metal);
            glslopt::Shader* shader = glslopt::optimize(
                context, stage == ShaderStage::VERTEX ? glslopt::ShaderType::Vertex : glslopt::ShaderType::Fragment,
                source.c_str(), 0);
            benchmark::DoNotOptimize(glslopt::getOutput(shader));
            glslopt::shaderDelete(shader);
            glslopt::cleanup(context);
        }
    }
    state.counters["sources"] = static_cast<double>(sources.size());
}
BENCHMARK(BM_TranslateBuiltins)->Unit(benchmark::kMillisecond);

// The device, or null with the benchmark marked skipped.
kite::backend::Device* deviceFor(benchmark::State& state)
{
    kite::backend::Device* device = backendDevice();
    if (!device || !kite::backend::DeviceMTL::getMetalLayer()->device()) {
        state.SkipWithError("no OpenGL 4.5 core context through EGL");
        return nullptr;
    }
    return device;
}

void BM_TranslateAndCompileBuiltins(benchmark::State& state)
{
    kite::backend::Device* device = deviceFor(state);
    if (!device) {
        return;
    }
    const auto sources = builtinSources();
    for (auto _ : state) {
        for (const auto& [stage, source] : sources) {
            kite::backend::ShaderModule* module = device->newShaderModule(stage, source);
            benchmark::DoNotOptimize(module);
            module->release();
        }
    }
    state.counters["sources"] = static_cast<double>(sources.size());
}
BENCHMARK(BM_TranslateAndCompileBuiltins)->Unit(benchmark::kMillisecond);

// The whole one-time cost: every distinct source translated and compiled,
// then each of the sixteen programs linked into a pipeline state, where
// the GL driver does most of its compiling.
void BM_BuildBuiltinPrograms(benchmark::State& state)
{
    kite::backend::Device* device = deviceFor(state);
    if (!device) {
        return;
    }
    mtl::Device* metal = kite::backend::DeviceMTL::getMetalLayer()->device();
    const auto sources = builtinSources();
    for (auto _ : state) {
        std::map<std::pair<ShaderStage, std::string>, kite::backend::ShaderModuleMTL*> modules;
        for (const auto& key : sources) {
            modules[key] = static_cast<kite::backend::ShaderModuleMTL*>(device->newShaderModule(key.first, key.second));
        }
        for (const kite::backend::BuiltinProgramSources& program : kite::backend::builtinPrograms) {
            mtl::RenderPipelineDescriptor descriptor;
            descriptor.vertexFunction = modules.at({ShaderStage::VERTEX, program.vertexShader})->getMTLFunction();
            descriptor.fragmentFunction = modules.at({ShaderStage::FRAGMENT, program.fragmentShader})->getMTLFunction();
            std::string error;
            mtl::RenderPipelineState* pipeline = metal->newRenderPipelineStateWithDescriptor(descriptor, error);
            if (!pipeline) {
                state.SkipWithError(error.c_str());
                break;
            }
            pipeline->release();
        }
        for (const auto& entry : modules) {
            entry.second->release();
        }
    }
    state.counters["programs"] = static_cast<double>(std::size(kite::backend::builtinPrograms));
}
BENCHMARK(BM_BuildBuiltinPrograms)->Unit(benchmark::kMillisecond);

} // namespace
