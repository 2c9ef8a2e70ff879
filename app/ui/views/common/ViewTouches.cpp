/*
 * Helps view layers with touches: a hit test in a node's own space, a catch distance, and a list
 * of held touches. Each entry of the list owns one retain, given back by release, releaseAll or
 * the destructor.
 */
#include "ui/views/common/ViewTouches.h"

#include "2d/Node.h"
#include "base/Director.h"
#include "base/Touch.h"
#include "platform/Device.h"
#include "platform/GLView.h"

#include <algorithm>

bool touchIsOn(const kite::Node& node, const kite::Touch& touch)
{
    const kite::Vec2 p = node.convertToNodeSpace(touch.getLocation());
    const kite::Size size = node.getContentSize();
    return kite::Rect(0, 0, size.width, size.height).containsPoint(p);
}

float touchSlop()
{
    const kite::GLView* view = kite::Director::getInstance()->getOpenGLView();
    const float frameWidth = view ? view->getFrameSize().width : 0.0f;
    const float designWidth = view ? view->getDesignResolutionSize().width : 0.0f;
    // Converts frame pixels to design points, or leaves them as they are without a view. At 160
    // dpi, a frame 2000 wide and a design 1000 wide give 160 * 0.123 * 0.5 = 9.84 points.
    const float scale = frameWidth > 0.0f ? designWidth / frameWidth : 1.0f;
    return static_cast<float>(kite::Device::getDPI()) * 0.123f * scale;
}

void HeldTouches::hold(kite::Touch* touch)
{
    // A touch held twice is stored and retained twice, and release undoes one of them.
    touch->retain();
    touches_.push_back(touch);
}

bool HeldTouches::holds(const kite::Touch* touch) const
{
    return std::find(touches_.begin(), touches_.end(), touch) != touches_.end();
}

bool HeldTouches::release(kite::Touch* touch)
{
    const auto found = std::find(touches_.begin(), touches_.end(), touch);
    if (found == touches_.end())
        return false;
    touches_.erase(found);
    touch->release();
    return true;
}

void HeldTouches::releaseAll()
{
    for (kite::Touch* touch : touches_)
        touch->release();
    touches_.clear();
}
