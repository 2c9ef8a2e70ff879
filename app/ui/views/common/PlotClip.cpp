/*
 * Queues the commands that switch the scissor around a layer's drawing, so begin has to come
 * before the children queue theirs and end after them.
 */
#include "ui/views/common/PlotClip.h"

#include "2d/Node.h"
#include "base/Director.h"
#include "platform/GLView.h"
#include "renderer/Renderer.h"

PlotClip::PlotClip(const kite::Node& layer, float extraHeight) : layer_(layer), extraHeight_(extraHeight) {}

void PlotClip::begin(kite::Renderer* renderer)
{
    begin_.init(layer_.getGlobalZOrder());
    // Runs when the renderer reaches the command, after begin has returned, so this object and the
    // layer must still exist then.
    begin_.func = [this, renderer] {
        renderer->setScissorTest(true);
        if (kite::GLView* view = kite::Director::getInstance()->getOpenGLView()) {
            const kite::Vec2 corner = layer_.getPosition();
            const kite::Size size = layer_.getContentSize();
            view->setScissorInPoints(corner.x, corner.y, size.width, size.height + extraHeight_);
        }
    };
    renderer->addCommand(&begin_);
}

void PlotClip::end(kite::Renderer* renderer)
{
    end_.init(layer_.getGlobalZOrder());
    end_.func = [renderer] { renderer->setScissorTest(false); };
    renderer->addCommand(&end_);
}
