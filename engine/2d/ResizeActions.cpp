/*
 * Animates a node's content size, towards a fixed size or by a fixed change. Both actions read the
 * target's size when started, and each update sets start plus change times t, so a size set
 * elsewhere meanwhile is overwritten.
 */
#include "2d/ResizeActions.h"

#include "2d/Node.h"

namespace kite {

ResizeTo* ResizeTo::create(float duration, const Size& finalSize)
{
    return createWith<ResizeTo>([&](ResizeTo& a) { return a.initWithDuration(duration, finalSize); });
}

bool ResizeTo::initWithDuration(float duration, const Size& finalSize)
{
    ActionInterval::initWithDuration(duration);
    _finalSize = finalSize;
    return true;
}

void ResizeTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (target) {
        _initialSize = target->getContentSize();
        // The change depends on the size found at the start: from width 100 to 150 it is 50, so t
        // = 0.5 gives 125.
        _sizeDelta = _finalSize - _initialSize;
    }
}

void ResizeTo::update(float t)
{
    if (_target) {
        _target->setContentSize(_initialSize + _sizeDelta * t);
    }
}

ResizeTo* ResizeTo::clone() const
{
    // Passes on the final size alone; the copy measures its own start.
    return create(_duration, _finalSize);
}

ResizeBy* ResizeBy::create(float duration, const Size& deltaSize)
{
    return createWith<ResizeBy>([&](ResizeBy& a) { return a.initWithDuration(duration, deltaSize); });
}

bool ResizeBy::initWithDuration(float duration, const Size& deltaSize)
{
    ActionInterval::initWithDuration(duration);
    _sizeDelta = deltaSize;
    return true;
}

void ResizeBy::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (target) {
        _startSize = target->getContentSize();
    }
}

void ResizeBy::update(float t)
{
    if (_target) {
        _target->setContentSize(_startSize + _sizeDelta * t);
    }
}

ResizeBy* ResizeBy::clone() const
{
    return create(_duration, _sizeDelta);
}

ResizeBy* ResizeBy::reverse() const
{
    // Undoes the change from whatever size the target has when the reversed action starts.
    return create(_duration, _sizeDelta * -1.0f);
}

} // namespace kite
