/*
 * Drives actions over time and lets a script engine take their updates in place of the native
 * code. startWithTarget() resets the progress state; each step() of an interval then turns elapsed
 * time into a progress from 0 to 1 and offers it to the script before update(). An instant has the
 * single progress 1, and its update() marks it done.
 */
#include "2d/Action.h"

#include "base/ScriptSupport.h"
#include "base/StringUtils.h"

#include <algorithm>
#include <cmath>

namespace kite {

namespace {

// The script kind whose engine takes action updates.
constexpr int kScriptKindForActions = 2;
constexpr int kActionEventUpdate = 0;

} // namespace

// The script kind is read once here, so an engine installed later does not affect an existing
// action.
Action::Action()
{
    ScriptEngine* engine = ScriptEngineManager::installedEngine();
    _scriptType = engine ? engine->getScriptKind() : 0;
}

std::string Action::description() const
{
    return StringUtils::format("<Action | Tag = %d", _tag);
}

void Action::startWithTarget(Node* target)
{
    _owner = target;
    _target = target;
}

bool Action::sendUpdateEventToScript(float progress, Action* action)
{
    if (_scriptType != kScriptKindForActions) {
        return false;
    }
    return ScriptEngineManager::sendActionEventToScript(action, kActionEventUpdate, &progress);
}

void Action::updateUnlessScripted(Action* action, float progress)
{
    if (!sendUpdateEventToScript(progress, action)) {
        action->update(progress);
    }
}

bool ActionInterval::initWithDuration(float duration)
{
    _duration = duration;
    _elapsed = 0;
    _firstTick = true;
    _done = false;
    return true;
}

void ActionInterval::startWithTarget(Node* target)
{
    FiniteTimeAction::startWithTarget(target);
    _elapsed = 0;
    _firstTick = true;
    _done = false;
}

void ActionInterval::step(float dt)
{
    if (_firstTick) {
        _firstTick = false;
        _elapsed = 0;
    } else {
        // The first step's dt is dropped, so an action begins at progress 0 however long the frame
        // before it was.
        _elapsed += dt;
    }
    // 0/0 (no duration, nothing elapsed) counts as finished.
    float progress = _elapsed / _duration;
    // NaN is handled before the clamps. With a duration of 2 and 3 elapsed, 1.5 becomes 1.
    progress = std::isnan(progress) ? 1.0f : std::min(progress, 1.0f);
    progress = std::max(progress, 0.0f);
    if (sendUpdateEventToScript(progress, this)) {
        return;
    }
    update(progress);
    _done = _elapsed >= _duration;
}

void ActionInstant::startWithTarget(Node* target)
{
    FiniteTimeAction::startWithTarget(target);
    _done = false;
}

void ActionInstant::step(float)
{
    updateUnlessScripted(this, 1.0f);
}

void ActionInstant::update(float)
{
    _done = true;
}

} // namespace kite
