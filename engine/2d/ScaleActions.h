#pragma once

#include "2d/Action.h"

namespace kite {

// Scales the target to given factors on X, Y and Z; the forms without Z
// take 1 for it, so they leave the target at Z scale 1.
class ScaleTo : public ActionInterval {
public:
    static ScaleTo* create(float duration, float scale);
    static ScaleTo* create(float duration, float scaleX, float scaleY);
    static ScaleTo* create(float duration, float scaleX, float scaleY, float scaleZ);
    bool initWithDuration(float duration, float scaleX, float scaleY, float scaleZ);

    void startWithTarget(Node* target) override;
    void update(float t) override;
    ScaleTo* clone() const override;
    ScaleTo* reverse() const override { return nullptr; }

protected:
    float _startScaleX = 1;
    float _startScaleY = 1;
    float _startScaleZ = 1;
    // ScaleBy keeps its factors here.
    float _endScaleX = 1;
    float _endScaleY = 1;
    float _endScaleZ = 1;
    float _deltaX = 0;
    float _deltaY = 0;
    float _deltaZ = 0;
};

// Multiplies the target's scale by given factors.
class ScaleBy : public ScaleTo {
public:
    static ScaleBy* create(float duration, float scale);
    static ScaleBy* create(float duration, float scaleX, float scaleY);
    static ScaleBy* create(float duration, float scaleX, float scaleY, float scaleZ);

    void startWithTarget(Node* target) override;
    ScaleBy* clone() const override;
    ScaleBy* reverse() const override;
};

} // namespace kite
