#include "metal/RenderCommandEncoder.h"

#include "metal/GLContext.h"
#include "metal/Texture.h"

#include "metal/GL.h"

namespace mtl {

RenderCommandEncoder::RenderCommandEncoder(const RenderPassDescriptor& descriptor) : _descriptor(descriptor)
{
    for (const ColorAttachment& attachment : _descriptor.colorAttachments) {
        if (attachment.texture) {
            attachment.texture->retain();
        }
    }
    for (Texture* texture : {_descriptor.depthAttachment.texture, _descriptor.stencilAttachment.texture}) {
        if (texture) {
            texture->retain();
        }
    }
}

RenderCommandEncoder::~RenderCommandEncoder()
{
    for (const ColorAttachment& attachment : _descriptor.colorAttachments) {
        if (attachment.texture) {
            attachment.texture->release();
        }
    }
    for (Texture* texture : {_descriptor.depthAttachment.texture, _descriptor.stencilAttachment.texture}) {
        if (texture) {
            texture->release();
        }
    }
    if (_framebuffer != 0) {
        glDeleteFramebuffers(1, &_framebuffer);
    }
}

void RenderCommandEncoder::execute()
{
    GLContext::shared()->makeCurrent(EGL_NO_SURFACE);
    glCreateFramebuffers(1, &_framebuffer);
    GLenum drawBuffers[RenderPassDescriptor::kColorAttachments] = {};
    for (int i = 0; i < RenderPassDescriptor::kColorAttachments; ++i) {
        const ColorAttachment& attachment = _descriptor.colorAttachments[i];
        drawBuffers[i] = attachment.texture ? GL_COLOR_ATTACHMENT0 + i : GL_NONE;
        if (attachment.texture) {
            glNamedFramebufferTexture(_framebuffer, GL_COLOR_ATTACHMENT0 + i, attachment.texture->glName(), 0);
        }
    }
    glNamedFramebufferDrawBuffers(_framebuffer, RenderPassDescriptor::kColorAttachments, drawBuffers);
    const DepthAttachment& depth = _descriptor.depthAttachment;
    const StencilAttachment& stencil = _descriptor.stencilAttachment;
    if (depth.texture && depth.texture == stencil.texture) {
        glNamedFramebufferTexture(_framebuffer, GL_DEPTH_STENCIL_ATTACHMENT, depth.texture->glName(), 0);
    } else {
        if (depth.texture) {
            glNamedFramebufferTexture(_framebuffer, GL_DEPTH_ATTACHMENT, depth.texture->glName(), 0);
        }
        if (stencil.texture) {
            glNamedFramebufferTexture(_framebuffer, GL_STENCIL_ATTACHMENT, stencil.texture->glName(), 0);
        }
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, _framebuffer);
    for (int i = 0; i < RenderPassDescriptor::kColorAttachments; ++i) {
        const ColorAttachment& attachment = _descriptor.colorAttachments[i];
        if (attachment.texture && attachment.loadAction == LoadAction::Clear) {
            const GLfloat colour[] = {static_cast<GLfloat>(attachment.clearColor.red),
                                      static_cast<GLfloat>(attachment.clearColor.green),
                                      static_cast<GLfloat>(attachment.clearColor.blue),
                                      static_cast<GLfloat>(attachment.clearColor.alpha)};
            glClearNamedFramebufferfv(_framebuffer, GL_COLOR, i, colour);
        }
    }
    if (depth.texture && depth.loadAction == LoadAction::Clear) {
        const auto value = static_cast<GLfloat>(depth.clearDepth);
        glDepthMask(GL_TRUE);
        glClearNamedFramebufferfv(_framebuffer, GL_DEPTH, 0, &value);
    }
    if (stencil.texture && stencil.loadAction == LoadAction::Clear) {
        const auto value = static_cast<GLint>(stencil.clearStencil);
        glStencilMask(0xFF);
        glClearNamedFramebufferiv(_framebuffer, GL_STENCIL, 0, &value);
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
}

} // namespace mtl
