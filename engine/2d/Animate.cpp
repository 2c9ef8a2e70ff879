/*
 * Plays an animation on a sprite by turning interval progress into frame changes. Initialisation
 * computes the fraction of a loop at which each frame begins; update maps overall progress to a
 * position within the current loop and shows the frames that have come due. The index of the next
 * frame and the loop count carry over between updates and are reset at each start. Frames with
 * user info are also announced through the event dispatcher.
 */
#include "2d/Animate.h"

#include "2d/Animation.h"
#include "2d/Sprite.h"
#include "2d/SpriteFrame.h"
#include "base/Director.h"
#include "base/EventCustom.h"
#include "base/EventDispatcher.h"
#include "base/RefHolding.h"
#include "console/Log.h"

#include <algorithm>
#include <cmath>

namespace kite {

Animate* Animate::create(Animation* animation)
{
    return createWith<Animate>([animation](Animate& a) { return a.initWithAnimation(animation); });
}

bool Animate::initWithAnimation(Animation* animation)
{
    if (!animation) {
        log("Animate::initWithAnimation: argument Animation must be non-nullptr");
        return false;
    }
    const float single = animation->getDuration();
    // The interval covers the loops together, which is why update multiplies progress by the loop
    // count.
    ActionInterval::initWithDuration(single * static_cast<float>(animation->getLoops()));
    _nextFrame = 0;
    setAnimation(animation);
    releaseAndClear(_origFrame);
    _executedLoops = 0;

    // Each frame starts at the share of the loop's delay units before it.
    // Counting in delay units gives the same fractions as counting in
    // seconds, and stays finite when the loop lasts no time; with no delay
    // units at all every frame starts at once.
    const float totalUnits = animation->getTotalDelayUnits();
    _splitTimes.clear();
    _splitTimes.reserve(static_cast<size_t>(animation->getFrames().size()));
    float accumulated = 0;
    for (AnimationFrame* frame : animation->getFrames()) {
        // Delay units of 1, 2 and 1 total 4 and give start fractions 0, 0.25 and 0.75.
        _splitTimes.push_back(totalUnits > 0 ? accumulated / totalUnits : 0.0f);
        accumulated += frame->getDelayUnits();
    }
    return true;
}

Animate::~Animate()
{
    releaseAndClear(_animation);
    releaseAndClear(_origFrame);
    releaseAndClear(_frameDisplayedEvent);
}

void Animate::setAnimation(Animation* animation)
{
    assignRetained(_animation, animation);
}

Sprite* Animate::sprite() const
{
    return dynamic_cast<Sprite*>(_target);
}

void Animate::showFrame(Sprite* sprite, SpriteFrame* frame)
{
    // Saved and put back so that changing the frame leaves the sprite's blend function as it was.
    const BlendFunc blend = sprite->getBlendFunc();
    sprite->setSpriteFrame(frame);
    sprite->setBlendFunc(blend);
}

void Animate::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    releaseAndClear(_origFrame);
    Sprite* shown = sprite();
    if (shown && _animation->getRestoreOriginalFrame()) {
        assignRetained(_origFrame, shown->getSpriteFrame());
    }
    _nextFrame = 0;
    _executedLoops = 0;
}

void Animate::stop()
{
    // Must come before the base stop, which clears the target that sprite() reads.
    Sprite* shown = sprite();
    if (_animation->getRestoreOriginalFrame() && shown && _origFrame) {
        showFrame(shown, _origFrame);
    }
    ActionInterval::stop();
}

void Animate::update(float t)
{
    // Progress 1 skips the wrapping, since fmod would turn it into 0 and the last frames would not
    // be reached. With 2 loops, t = 0.75 scales to 1.5: loop 1 begins, the frame index is reset
    // and t becomes 0.5.
    if (t < 1.0f) {
        const float scaled = t * static_cast<float>(_animation->getLoops());
        const auto loopNumber = static_cast<unsigned int>(scaled);
        if (loopNumber > _executedLoops) {
            _nextFrame = 0;
            ++_executedLoops;
        }
        t = std::fmod(scaled, 1.0f);
    }
    Sprite* shown = sprite();
    if (!shown) {
        return;
    }
    // The split times were taken at initialisation; frames added to the
    // animation since then have none and are not shown.
    const Vector<AnimationFrame*>& frames = _animation->getFrames();
    const auto count = static_cast<int>(std::min(static_cast<size_t>(frames.size()), _splitTimes.size()));
    for (int i = _nextFrame; i < count; ++i) {
        // A long step can pass several start fractions; those frames are then set and announced in
        // order, and the last one remains visible.
        if (_splitTimes[static_cast<size_t>(i)] > t) {
            break;
        }
        AnimationFrame* frame = frames.at(i);
        showFrame(shown, frame->getSpriteFrame());
        if (!frame->getUserInfo().empty()) {
            announce(*frame);
        }
        _nextFrame = i + 1;
    }
}

void Animate::announce(const AnimationFrame& frame)
{
    // Created on first use, then reused until the destructor releases it.
    if (!_frameDisplayedEvent) {
        _frameDisplayedEvent = new EventCustom(kFrameDisplayedEventName);
    }
    _frameDisplayedEventInfo.target = _target;
    // Points at the frame's own data, and the next announcement overwrites this structure, so a
    // listener that needs the values later must copy them.
    _frameDisplayedEventInfo.userInfo = &frame.getUserInfo();
    _frameDisplayedEvent->setUserData(&_frameDisplayedEventInfo);
    Director::getInstance()->getEventDispatcher()->dispatchEvent(_frameDisplayedEvent);
}

Animate* Animate::clone() const
{
    // The animation is cloned too, so the copy does not share it.
    return create(_animation->clone());
}

Animate* Animate::reverse() const
{
    const Vector<AnimationFrame*>& frames = _animation->getFrames();
    Vector<AnimationFrame*> reversed(frames.size());
    for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
        reversed.pushBack((*it)->clone());
    }
    Animation* animation = Animation::create(reversed, _animation->getDelayPerUnit(), _animation->getLoops());
    if (!animation) {
        return nullptr;
    }
    // Creation takes only frames, delay and loops, so this setting has to be carried over
    // separately.
    animation->setRestoreOriginalFrame(_animation->getRestoreOriginalFrame());
    return create(animation);
}

} // namespace kite
