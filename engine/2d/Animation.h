#pragma once

#include "2d/Action.h"
#include "2d/AnimationFrame.h"
#include "base/Vector.h"

#include <string>

namespace kite {

struct Rect;
class Texture2D;

// An ordered list of animation frames with the seconds each delay unit
// lasts and how many times the list plays.
class Animation : public Ref, public Clonable {
public:
    static Animation* create();
    static Animation* create(const Vector<AnimationFrame*>& frames, float delayPerUnit, unsigned int loops = 1);
    // One frame of one delay unit per sprite frame.
    static Animation* createWithSpriteFrames(const Vector<SpriteFrame*>& frames, float delay = 0,
                                             unsigned int loops = 1);

    bool init();
    bool initWithAnimationFrames(const Vector<AnimationFrame*>& frames, float delayPerUnit, unsigned int loops);
    bool initWithSpriteFrames(const Vector<SpriteFrame*>& frames, float delay, unsigned int loops);

    // Each appends a frame of one delay unit without user info.
    void addSpriteFrame(SpriteFrame* frame);
    // A frame over the whole texture the texture cache gives for the file.
    void addSpriteFrameWithFile(const std::string& filename);
    // A frame over rect (in points) of the texture.
    void addSpriteFrameWithTexture(Texture2D* texture, const Rect& rect);

    // Shares the frame objects.
    Animation* clone() const override;

    // Seconds of one loop.
    float getDuration() const { return _totalDelayUnits * _delayPerUnit; }
    float getTotalDelayUnits() const { return _totalDelayUnits; }
    float getDelayPerUnit() const { return _delayPerUnit; }
    void setDelayPerUnit(float delayPerUnit) { _delayPerUnit = delayPerUnit; }
    const Vector<AnimationFrame*>& getFrames() const { return _frames; }
    void setFrames(const Vector<AnimationFrame*>& frames);
    bool getRestoreOriginalFrame() const { return _restoreOriginalFrame; }
    void setRestoreOriginalFrame(bool restore) { _restoreOriginalFrame = restore; }
    unsigned int getLoops() const { return _loops; }
    void setLoops(unsigned int loops) { _loops = loops; }

private:
    float _totalDelayUnits = 0;
    float _delayPerUnit = 0;
    Vector<AnimationFrame*> _frames;
    bool _restoreOriginalFrame = false;
    unsigned int _loops = 1;
};

} // namespace kite
