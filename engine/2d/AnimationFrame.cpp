/*
 * Makes animation frames, each holding a reference to its sprite frame until the frame is replaced
 * or destroyed, and a copy of its user info.
 */
#include "2d/AnimationFrame.h"

#include "2d/SpriteFrame.h"
#include "base/RefHolding.h"

namespace kite {

AnimationFrame* AnimationFrame::create(SpriteFrame* spriteFrame, float delayUnits, const ValueMap& userInfo)
{
    auto* frame = new (std::nothrow) AnimationFrame;
    if (!frame) {
        return nullptr;
    }
    frame->initWithSpriteFrame(spriteFrame, delayUnits, userInfo);
    frame->autorelease();
    return frame;
}

bool AnimationFrame::initWithSpriteFrame(SpriteFrame* spriteFrame, float delayUnits, const ValueMap& userInfo)
{
    setSpriteFrame(spriteFrame);
    _delayUnits = delayUnits;
    _userInfo = userInfo;
    return true;
}

AnimationFrame::~AnimationFrame()
{
    releaseAndClear(_spriteFrame);
}

void AnimationFrame::setSpriteFrame(SpriteFrame* frame)
{
    assignRetained(_spriteFrame, frame);
}

AnimationFrame* AnimationFrame::clone() const
{
    // A frame without a sprite frame clones to another without one. The user info is copied by
    // value, so the two frames' maps can change independently.
    SpriteFrame* copy = _spriteFrame ? _spriteFrame->clone() : nullptr;
    return create(copy, _delayUnits, _userInfo);
}

} // namespace kite
