/*
 * Applies one change to the target node when update runs: visibility, removal, flipping, position
 * or a callback. The create functions hand an initialiser to createWith, and update first lets
 * ActionInstant::update do its part, then acts on _target. Most of the actions use _target
 * unchecked, so they need a target before update is called.
 */
#include "2d/InstantActions.h"

#include "2d/Flippable.h"
#include "2d/Node.h"
#include "console/Log.h"

namespace kite {

namespace {

// The flip actions' common body: the sprite operation, or a logged refusal.
void flip(Node* target, const char* action, void (Flippable::*setFlipped)(bool), bool flipped)
{
    // A null target also fails the cast, so it ends in the logged refusal instead of a call
    // through null.
    if (auto* flippable = dynamic_cast<Flippable*>(target)) {
        (flippable->*setFlipped)(flipped);
        return;
    }
    log("%s::update error: target is not a Sprite!", action);
}

} // namespace

Show* Show::create()
{
    return createWith<Show>([](Show&) { return true; });
}

void Show::update(float progress)
{
    ActionInstant::update(progress);
    _target->setVisible(true);
}

// Defined here and not in the header because Hide is declared after Show there.
ActionInstant* Show::reverse() const
{
    return Hide::create();
}

Hide* Hide::create()
{
    return createWith<Hide>([](Hide&) { return true; });
}

void Hide::update(float progress)
{
    ActionInstant::update(progress);
    _target->setVisible(false);
}

ActionInstant* Hide::reverse() const
{
    return Show::create();
}

ToggleVisibility* ToggleVisibility::create()
{
    return createWith<ToggleVisibility>([](ToggleVisibility&) { return true; });
}

void ToggleVisibility::update(float progress)
{
    ActionInstant::update(progress);
    // Reads the state at the moment it runs, so running it twice brings back the first state.
    _target->setVisible(!_target->isVisible());
}

RemoveSelf* RemoveSelf::create(bool cleanup)
{
    return createWith<RemoveSelf>([cleanup](RemoveSelf& a) { return a.init(cleanup); });
}

bool RemoveSelf::init(bool cleanup)
{
    _cleanup = cleanup;
    return true;
}

void RemoveSelf::update(float progress)
{
    ActionInstant::update(progress);
    // Kept as the last step, since removal may drop the last reference to the target.
    _target->removeFromParentAndCleanup(_cleanup);
}

FlipX* FlipX::create(bool flip)
{
    return createWith<FlipX>([flip](FlipX& a) { return a.initWithFlipX(flip); });
}

bool FlipX::initWithFlipX(bool flip)
{
    _flip = flip;
    return true;
}

void FlipX::update(float progress)
{
    ActionInstant::update(progress);
    // The name passed along only labels the log line.
    flip(_target, "FlipX", &Flippable::setFlippedX, _flip);
}

FlipY* FlipY::create(bool flip)
{
    return createWith<FlipY>([flip](FlipY& a) { return a.initWithFlipY(flip); });
}

bool FlipY::initWithFlipY(bool flip)
{
    _flip = flip;
    return true;
}

void FlipY::update(float progress)
{
    ActionInstant::update(progress);
    flip(_target, "FlipY", &Flippable::setFlippedY, _flip);
}

Place* Place::create(const Vec2& position)
{
    // The lambda holds the position by reference, so createWith has to run it before this call
    // returns; initWithPosition then stores a copy.
    return createWith<Place>([&position](Place& a) { return a.initWithPosition(position); });
}

bool Place::initWithPosition(const Vec2& position)
{
    _position = position;
    return true;
}

void Place::update(float progress)
{
    ActionInstant::update(progress);
    _target->setPosition(_position);
}

CallFunc* CallFunc::create(const std::function<void()>& function)
{
    return createWith<CallFunc>([&function](CallFunc& a) { return a.initWithFunction(function); });
}

bool CallFunc::initWithFunction(const std::function<void()>& function)
{
    _function = function;
    return true;
}

void CallFunc::update(float progress)
{
    ActionInstant::update(progress);
    // execute is virtual, so CallFuncN inherits this update and replaces only the call itself.
    execute();
}

void CallFunc::execute()
{
    // Calling an empty std::function would throw std::bad_function_call.
    if (_function) {
        _function();
    }
}

CallFuncN* CallFuncN::create(const std::function<void(Node*)>& function)
{
    return createWith<CallFuncN>([&function](CallFuncN& a) { return a.initWithFunction(function); });
}

// Takes a different parameter type, so it hides the base initialiser instead of overriding it. The
// base's _function stays unset, and the execute below does not look at it.
bool CallFuncN::initWithFunction(const std::function<void(Node*)>& function)
{
    _functionN = function;
    return true;
}

void CallFuncN::execute()
{
    if (_functionN) {
        _functionN(_target);
    }
}

} // namespace kite
