/*
 * Builds frame lists for frame animations and keeps the sum of their delay units, from which the
 * length of one loop follows. The factories share one allocation path and pass their arguments to
 * the init methods, and sprite frames are wrapped into animation frames of one unit each on the
 * way. Whatever changes the list here updates the sum with it, so the two agree as long as no
 * frame's own units are changed afterwards.
 */
#include "2d/Animation.h"

#include "2d/SpriteFrame.h"
#include "base/Director.h"
#include "base/Rect.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

namespace kite {

namespace {

template <typename Init>
Animation* makeAnimation(Init&& init)
{
    auto* animation = new (std::nothrow) Animation;
    if (!animation) {
        return nullptr;
    }
    // The result of init is not looked at, as the init methods used here return true in every
    // case.
    init(*animation);
    // The caller gets no reference of its own and must retain the animation to keep it.
    animation->autorelease();
    return animation;
}

} // namespace

Animation* Animation::create()
{
    return makeAnimation([](Animation& a) { a.init(); });
}

Animation* Animation::create(const Vector<AnimationFrame*>& frames, float delayPerUnit, unsigned int loops)
{
    return makeAnimation([&](Animation& a) { a.initWithAnimationFrames(frames, delayPerUnit, loops); });
}

Animation* Animation::createWithSpriteFrames(const Vector<SpriteFrame*>& frames, float delay, unsigned int loops)
{
    return makeAnimation([&](Animation& a) { a.initWithSpriteFrames(frames, delay, loops); });
}

bool Animation::init()
{
    _loops = 1;
    _delayPerUnit = 0;
    return true;
}

bool Animation::initWithAnimationFrames(const Vector<AnimationFrame*>& frames, float delayPerUnit, unsigned int loops)
{
    _delayPerUnit = delayPerUnit;
    _loops = loops;
    setFrames(frames);
    return true;
}

bool Animation::initWithSpriteFrames(const Vector<SpriteFrame*>& frames, float delay, unsigned int loops)
{
    Vector<AnimationFrame*> made(static_cast<int64_t>(frames.size()));
    for (SpriteFrame* frame : frames) {
        made.pushBack(AnimationFrame::create(frame, 1, ValueMap()));
    }
    return initWithAnimationFrames(made, delay, loops);
}

void Animation::setFrames(const Vector<AnimationFrame*>& frames)
{
    // A copy first: frames may be this animation's own list.
    Vector<AnimationFrame*> kept = frames;
    // The sum is rebuilt from zero: frames of 1, 2 and 1 units give 4, which at 0.25 seconds per
    // unit makes a loop of one second.
    _totalDelayUnits = 0;
    for (AnimationFrame* frame : kept) {
        _totalDelayUnits += frame->getDelayUnits();
    }
    _frames = std::move(kept);
}

void Animation::addSpriteFrame(SpriteFrame* frame)
{
    _frames.pushBack(AnimationFrame::create(frame, 1, ValueMap()));
    _totalDelayUnits += 1;
}

void Animation::addSpriteFrameWithFile(const std::string& filename)
{
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(filename);
    if (!texture) {
        return;
    }
    const Size size = texture->getContentSize();
    addSpriteFrame(SpriteFrame::createWithTexture(texture, Rect(0, 0, size.width, size.height)));
}

void Animation::addSpriteFrameWithTexture(Texture2D* texture, const Rect& rect)
{
    addSpriteFrame(SpriteFrame::createWithTexture(texture, rect));
}

Animation* Animation::clone() const
{
    // Going through create adds up the units afresh from the frames' current values. The restore
    // flag is not among its arguments and is copied separately.
    Animation* copy = create(_frames, _delayPerUnit, _loops);
    if (copy) {
        copy->setRestoreOriginalFrame(_restoreOriginalFrame);
    }
    return copy;
}

} // namespace kite
