/*
 * Sets up, checks and copies the two touch listener kinds. Neither has a general event callback,
 * so touches reach them only when the dispatcher calls their public callbacks directly.
 */
#include "base/EventListenerTouch.h"

#include "base/EventListenerIDs.h"

namespace kite {

EventListenerTouchOneByOne* EventListenerTouchOneByOne::create()
{
    return createWith<EventListenerTouchOneByOne>();
}

bool EventListenerTouchOneByOne::init()
{
    // With the null callback getOnEvent stays empty, so it must not be called for touch listeners.
    return EventListener::init(Type::TOUCH_ONE_BY_ONE, listener_id::TOUCH_ONE_BY_ONE, nullptr);
}

bool EventListenerTouchOneByOne::checkAvailable()
{
    // Required because a touch is claimed only through the result of onTouchBegan; the other three
    // callbacks may be empty.
    return static_cast<bool>(onTouchBegan);
}

EventListenerTouchOneByOne* EventListenerTouchOneByOne::clone()
{
    auto* copy = create();
    if (copy) {
        copy->onTouchBegan = onTouchBegan;
        copy->onTouchMoved = onTouchMoved;
        copy->onTouchEnded = onTouchEnded;
        copy->onTouchCancelled = onTouchCancelled;
        // Copies the pointers of touches in progress, so the copy starts out holding the same
        // claims as the original.
        copy->claimedTouches = claimedTouches;
        copy->_needSwallow = _needSwallow;
    }
    return copy;
}

EventListenerTouchAllAtOnce* EventListenerTouchAllAtOnce::create()
{
    return createWith<EventListenerTouchAllAtOnce>();
}

bool EventListenerTouchAllAtOnce::init()
{
    return EventListener::init(Type::TOUCH_ALL_AT_ONCE, listener_id::TOUCH_ALL_AT_ONCE, nullptr);
}

bool EventListenerTouchAllAtOnce::checkAvailable()
{
    // No claiming takes place here, so a callback for one phase alone is enough.
    return onTouchesBegan || onTouchesMoved || onTouchesEnded || onTouchesCancelled;
}

EventListenerTouchAllAtOnce* EventListenerTouchAllAtOnce::clone()
{
    auto* copy = create();
    if (copy) {
        copy->onTouchesBegan = onTouchesBegan;
        copy->onTouchesMoved = onTouchesMoved;
        copy->onTouchesEnded = onTouchesEnded;
        copy->onTouchesCancelled = onTouchesCancelled;
    }
    return copy;
}

} // namespace kite
