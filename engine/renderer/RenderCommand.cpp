#include "renderer/RenderCommand.h"

#include "2d/Camera.h"

#include <cstdio>

namespace kite {

void RenderCommand::init(float globalOrder, const Mat4& modelViewTransform, uint32_t flags)
{
    _globalOrder = globalOrder;
    if (flags & FLAGS_RENDER_AS_3D) {
        if (const Camera* camera = Camera::getVisitingCamera()) {
            _depth = camera->getDepthInView(modelViewTransform);
        }
        _is3D = true;
    } else {
        _is3D = false;
        _depth = 0.0f;
    }
}

void RenderCommand::setBlending(const BlendFunc& blendFunc)
{
    backend::BlendDescriptor& blend = _pipelineDescriptor.blendDescriptor;
    // The source replacing the destination is the same picture without
    // blending, which a software rasteriser draws without reading the
    // destination back.
    blend.blendEnabled = !(blendFunc == BlendFunc::DISABLE);
    blend.sourceRGBBlendFactor = blend.sourceAlphaBlendFactor = blendFunc.src;
    blend.destinationRGBBlendFactor = blend.destinationAlphaBlendFactor = blendFunc.dst;
}

void RenderCommand::printOrder() const
{
    std::printf("Command Depth: %f\n", _globalOrder);
}

} // namespace kite
