#pragma once

#include "2d/Action.h"
#include "2d/AnimationFrame.h"

#include <vector>

namespace kite {

class Animation;
class EventCustom;
class Sprite;

// Plays an animation on a sprite: switches the sprite's frame as the
// frames' start times pass, and announces frames with user info through a
// custom event named kFrameDisplayedEventName.
class Animate : public ActionInterval {
public:
    static constexpr const char* kFrameDisplayedEventName = "KiteAnimationFrameDisplayedNotification";

    static Animate* create(Animation* animation);
    bool initWithAnimation(Animation* animation);
    ~Animate() override;

    Animation* getAnimation() const { return _animation; }
    void setAnimation(Animation* animation);
    // Progress within one loop (0..1) at which each frame starts.
    const std::vector<float>& getSplitTimes() const { return _splitTimes; }

    Animate* clone() const override;
    Animate* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

private:
    // The target when it is a sprite; frames are only shown on sprites.
    Sprite* sprite() const;
    // Sets the frame on the sprite, keeping the sprite's blend function.
    static void showFrame(Sprite* sprite, SpriteFrame* frame);
    void announce(const AnimationFrame& frame);

    std::vector<float> _splitTimes;
    int _nextFrame = 0;
    SpriteFrame* _origFrame = nullptr;
    unsigned int _executedLoops = 0;
    Animation* _animation = nullptr;
    EventCustom* _frameDisplayedEvent = nullptr;
    AnimationFrame::DisplayedEventInfo _frameDisplayedEventInfo;
};

} // namespace kite
