/*
 * Runs the flip transitions from one shared onEnter, which reads the differences between them from
 * the Style that each class returns. It builds two sequences of equal length, one per scene, and
 * the in scene's sequence ends the transition.
 */
#include "2d/TransitionFlips.h"

#include "2d/CameraActions.h"
#include "2d/InstantActions.h"
#include "2d/ScaleActions.h"
#include "2d/Sequence.h"
#include "2d/Spawn.h"
#include "2d/TimingActions.h"

namespace kite {

namespace {

using Actions = Vector<FiniteTimeAction*>;
using Orientation = TransitionScene::Orientation;

// The out scene shrinks to this scale and the in scene starts from it, so their sizes match at the
// swap.
constexpr float kZoomedOutScale = 0.5f;

} // namespace

void TransitionFlipScene::onEnter()
{
    TransitionScene::onEnter();
    _inScene->setVisible(false);
    const Style flip = style();
    // The in scene ends face on either way: 270 + 90 = 360, or 90 - 90 = 0. The out scene starts
    // at 0 and ends a quarter turn away.
    const bool up = _orientation == flip.turningUp;
    const float inAngleZ = up ? 270.0f : 90.0f;
    const float deltaZ = up ? 90.0f : -90.0f;
    const float half = _duration / 2;
    ActionInterval* inCamera = OrbitCamera::create(half, 1, 0, inAngleZ, deltaZ, flip.inAngleX, 0);
    ActionInterval* outCamera = OrbitCamera::create(half, 1, 0, 0, deltaZ, flip.outAngleX, 0);

    // The in scene waits out the first half, so its turn begins as the out scene's ends.
    Actions inActions{DelayTime::create(half)};
    Actions outActions;
    if (flip.zoom) {
        _inScene->setScale(kZoomedOutScale);
        inActions.pushBack(Spawn::create(Actions{inCamera, ScaleTo::create(half, 1), Show::create()}));
        if (flip.showAgain) {
            inActions.pushBack(Show::create());
        }
        outActions.pushBack(Spawn::create(Actions{outCamera, ScaleTo::create(half, kZoomedOutScale)}));
    } else {
        inActions.pushBack(Show::create());
        inActions.pushBack(inCamera);
        outActions.pushBack(outCamera);
    }
    inActions.pushBack(finishAction());
    // The out scene is hidden after its quarter turn, then the delay fills its sequence up to the
    // whole duration.
    outActions.pushBack(Hide::create());
    outActions.pushBack(DelayTime::create(half));
    _inScene->runAction(Sequence::create(inActions));
    _outScene->runAction(Sequence::create(outActions));
}

TransitionFlipScene::Style TransitionFlipX::style() const
{
    return {Orientation::RIGHT_OVER, 0, 0, false, false};
}

TransitionFlipScene::Style TransitionFlipY::style() const
{
    // The same X angle of 90 for both scenes is what sets this flip apart from TransitionFlipX.
    return {Orientation::UP_OVER, 90, 90, false, false};
}

TransitionFlipScene::Style TransitionFlipAngular::style() const
{
    // The scenes tilt by opposite X angles, -45 for the in scene and 45 for the out scene.
    return {Orientation::RIGHT_OVER, -45, 45, false, false};
}

TransitionFlipScene::Style TransitionZoomFlipX::style() const
{
    return {Orientation::RIGHT_OVER, 0, 0, true, false};
}

TransitionFlipScene::Style TransitionZoomFlipY::style() const
{
    return {Orientation::UP_OVER, 90, 90, true, false};
}

TransitionFlipScene::Style TransitionZoomFlipAngular::style() const
{
    return {Orientation::RIGHT_OVER, -45, 45, true, true};
}

} // namespace kite
