/*
 * Tests a touch against a node's rectangle and keeps a list of held touches, each entry owning one
 * reference from hold until release or releaseAll.
 */
#include "ui/views/ViewTouches.h"

#include "2d/Node.h"
#include "base/Touch.h"

#include <algorithm>

bool touchIsOn(const kite::Node& node, const kite::Touch& touch)
{
    const kite::Vec2 p = node.convertToNodeSpace(touch.getLocation());
    const kite::Size size = node.getContentSize();
    return kite::Rect(0, 0, size.width, size.height).containsPoint(p);
}

void HeldTouches::hold(kite::Touch* touch)
{
    // A touch held twice has two entries and two references, and release gives back one of each.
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
    // The entry goes before the reference, so the list keeps no pointer to a touch that this
    // release may destroy.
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
