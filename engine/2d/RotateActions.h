#pragma once

#include "2d/Action.h"
#include "base/Vec3.h"

namespace kite {

// Turns the target to an angle the shorter way from where it stands when
// the action starts. In 3-D mode all three Euler angles turn; otherwise
// the two Z rotations, as one rotation while they agree.
class RotateTo : public ActionInterval {
public:
    static RotateTo* create(float duration, float angle);
    static RotateTo* create(float duration, float angleX, float angleY);
    static RotateTo* create(float duration, const Vec3& angle3D);
    bool initWithDuration(float duration, float angleX, float angleY);
    bool initWithDuration(float duration, const Vec3& angle3D);

    void startWithTarget(Node* target) override;
    void update(float t) override;
    RotateTo* clone() const override;

    // Reduces start modulo 360 and sets difference to the shorter turn
    // from it to destination.
    static void calculateAngles(float& start, float& difference, float destination);

private:
    bool _is3D = false;
    Vec3 _destination;
    Vec3 _start;
    Vec3 _difference;
};

// Turns the target by an angle from wherever it stands at the start.
class RotateBy : public ActionInterval {
public:
    static RotateBy* create(float duration, float delta);
    static RotateBy* create(float duration, float deltaX, float deltaY);
    static RotateBy* create(float duration, const Vec3& delta3D);
    bool initWithDuration(float duration, float deltaX, float deltaY);
    bool initWithDuration(float duration, const Vec3& delta3D);

    void startWithTarget(Node* target) override;
    void update(float t) override;
    RotateBy* clone() const override;
    RotateBy* reverse() const override;

private:
    static RotateBy* createInMode(float duration, const Vec3& delta, bool is3D);

    bool _is3D = false;
    Vec3 _delta;
    Vec3 _start;
};

} // namespace kite
