/*
 * Moves, slides, scales or spins the two scenes past each other. Each onEnter calls the base
 * first, then puts the scenes in their starting state, and then runs the actions, with
 * finishAction last in just one sequence so that the transition ends once. The move and slide
 * families share an onEnter each: subclasses override initScenes for the starting place and, for
 * slides, action for the direction and sceneOrder for the drawing order. In a slide, the start of
 * the in scene and the movement must cancel out, or it will not come to rest at the origin.
 */
#include "2d/TransitionMoves.h"

#include "2d/EaseActions.h"
#include "2d/MoveActions.h"
#include "2d/RotateActions.h"
#include "2d/ScaleActions.h"
#include "2d/Sequence.h"
#include "2d/Spawn.h"
#include "2d/TimingActions.h"
#include "base/Director.h"

namespace kite {

namespace {

using Actions = Vector<FiniteTimeAction*>;

Size windowSize()
{
    return Director::getInstance()->getWindowSize();
}

// How far the slides move: the window less half a point.
constexpr float kSlideShortfall = 0.5f;
// Shared by the moves, the slides and the shrink-grow, so a change here alters the feel of them
// all.
constexpr float kMoveEaseRate = 2.0f;

} // namespace

TransitionRotoZoom* TransitionRotoZoom::create(float duration, Scene* scene)
{
    return createTransition<TransitionRotoZoom>(duration, scene);
}

void TransitionRotoZoom::onEnter()
{
    TransitionScene::onEnter();
    // The start scale must match the ScaleBy factor below: its reverse multiplies by 1000, and
    // 0.001 * 1000 brings the in scene back to 1.
    _inScene->setScale(0.001f);
    _outScene->setScale(1.0f);
    _inScene->setAnchorPoint(Vec2(0.5f, 0.5f));
    _outScene->setAnchorPoint(Vec2(0.5f, 0.5f));
    const float half = _duration / 2;
    ActionInterval* rotoZoom = Sequence::create(Actions{
        Spawn::create(Actions{ScaleBy::create(half, 0.001f), RotateBy::create(half, 720)}), DelayTime::create(half)});
    _outScene->runAction(rotoZoom);
    // Reversing the sequence also reverses its order. With a duration of 2 the out scene shrinks
    // for 1 second and waits for 1, while the in scene waits for 1 and grows for 1.
    _inScene->runAction(Sequence::create(Actions{rotoZoom->reverse(), finishAction()}));
}

TransitionJumpZoom* TransitionJumpZoom::create(float duration, Scene* scene)
{
    return createTransition<TransitionJumpZoom>(duration, scene);
}

void TransitionJumpZoom::onEnter()
{
    TransitionScene::onEnter();
    const Size window = windowSize();
    _inScene->setScale(0.5f);
    // One window width to the right, which the jump of minus one width brings back to x 0.
    _inScene->setPosition(window.width, 0);
    _inScene->setAnchorPoint(Vec2(0.5f, 0.5f));
    _outScene->setAnchorPoint(Vec2(0.5f, 0.5f));
    const float quarter = _duration / 4;
    // Each scene runs its own jump: one action object cannot run on two
    // targets at once.
    JumpBy* jump = JumpBy::create(quarter, Vec2(-window.width, 0), window.width / 4, 2);
    // In a window 800 wide the scene makes two hops, each 200 high, while travelling 800 to the
    // left.
    ActionInterval* jumpZoomOut = Sequence::create(Actions{ScaleTo::create(quarter, 0.5f), jump});
    ActionInterval* jumpZoomIn = Sequence::create(Actions{jump->clone(), ScaleTo::create(quarter, 1.0f)});
    _outScene->runAction(jumpZoomOut);
    // The out scene is done after two quarters, scaling and then jumping. The in scene waits that
    // long, then jumps and scales in the other two, so the scenes never move at the same time.
    _inScene->runAction(Sequence::create(Actions{DelayTime::create(_duration / 2), jumpZoomIn, finishAction()}));
}

TransitionMoveInL* TransitionMoveInL::create(float duration, Scene* scene)
{
    return createTransition<TransitionMoveInL>(duration, scene);
}

// initScenes and action are virtual, so this one method serves the subclasses that come from other
// sides.
void TransitionMoveInL::onEnter()
{
    TransitionScene::onEnter();
    initScenes();
    _inScene->runAction(Sequence::create(Actions{easeActionWithAction(action()), finishAction()}));
}

ActionInterval* TransitionMoveInL::action()
{
    // The goal is absolute, so the same action suits a start on any side and a subclass need only
    // override initScenes.
    return MoveTo::create(_duration, Vec2(0, 0));
}

ActionInterval* TransitionMoveInL::easeActionWithAction(ActionInterval* action)
{
    return EaseOut::create(action, kMoveEaseRate);
}

void TransitionMoveInL::initScenes()
{
    // In a window 480 wide the scene starts at x -480, just outside the left edge.
    _inScene->setPosition(-windowSize().width, 0);
}

TransitionMoveInR* TransitionMoveInR::create(float duration, Scene* scene)
{
    return createTransition<TransitionMoveInR>(duration, scene);
}

void TransitionMoveInR::initScenes()
{
    _inScene->setPosition(windowSize().width, 0);
}

TransitionMoveInT* TransitionMoveInT::create(float duration, Scene* scene)
{
    return createTransition<TransitionMoveInT>(duration, scene);
}

void TransitionMoveInT::initScenes()
{
    _inScene->setPosition(0, windowSize().height);
}

TransitionMoveInB* TransitionMoveInB::create(float duration, Scene* scene)
{
    return createTransition<TransitionMoveInB>(duration, scene);
}

void TransitionMoveInB::initScenes()
{
    _inScene->setPosition(0, -windowSize().height);
}

TransitionSlideInL* TransitionSlideInL::create(float duration, Scene* scene)
{
    return createTransition<TransitionSlideInL>(duration, scene);
}

void TransitionSlideInL::onEnter()
{
    TransitionScene::onEnter();
    initScenes();
    // action is called once per scene because each needs an action object of its own. Both move by
    // the same amount with the same easing, which keeps the scenes edge to edge.
    _inScene->runAction(easeActionWithAction(action()));
    _outScene->runAction(Sequence::create(Actions{easeActionWithAction(action()), finishAction()}));
}

ActionInterval* TransitionSlideInL::easeActionWithAction(ActionInterval* action)
{
    return EaseOut::create(action, kMoveEaseRate);
}

ActionInterval* TransitionSlideInL::action()
{
    // The move is relative, so it fits both scenes. In a window 480 wide the in scene goes from
    // -479.5 to 0 and the out scene from 0 to 479.5.
    return MoveBy::create(_duration, Vec2(windowSize().width - kSlideShortfall, 0));
}

void TransitionSlideInL::initScenes()
{
    _inScene->setPosition(-(windowSize().width - kSlideShortfall), 0);
}

void TransitionSlideInL::sceneOrder()
{
    // The scenes overlap by the half point of shortfall, and this flag decides which of them
    // covers the other there.
    _isInSceneOnTop = false;
}

TransitionSlideInR* TransitionSlideInR::create(float duration, Scene* scene)
{
    return createTransition<TransitionSlideInR>(duration, scene);
}

ActionInterval* TransitionSlideInR::action()
{
    // The sign is the opposite of the start in initScenes: 479.5 - 479.5 = 0 for a width of 480.
    return MoveBy::create(_duration, Vec2(-(windowSize().width - kSlideShortfall), 0));
}

void TransitionSlideInR::initScenes()
{
    _inScene->setPosition(windowSize().width - kSlideShortfall, 0);
}

void TransitionSlideInR::sceneOrder()
{
    _isInSceneOnTop = true;
}

TransitionSlideInT* TransitionSlideInT::create(float duration, Scene* scene)
{
    return createTransition<TransitionSlideInT>(duration, scene);
}

ActionInterval* TransitionSlideInT::action()
{
    // The scenes move down, from a start above the window. With a height of 320 the in scene goes
    // from y 319.5 to 0.
    return MoveBy::create(_duration, Vec2(0, -(windowSize().height - kSlideShortfall)));
}

void TransitionSlideInT::initScenes()
{
    _inScene->setPosition(0, windowSize().height - kSlideShortfall);
}

void TransitionSlideInT::sceneOrder()
{
    _isInSceneOnTop = false;
}

TransitionSlideInB* TransitionSlideInB::create(float duration, Scene* scene)
{
    return createTransition<TransitionSlideInB>(duration, scene);
}

ActionInterval* TransitionSlideInB::action()
{
    // The scenes move up, and initScenes places the in scene below the window by the same
    // distance.
    return MoveBy::create(_duration, Vec2(0, windowSize().height - kSlideShortfall));
}

void TransitionSlideInB::initScenes()
{
    _inScene->setPosition(0, -(windowSize().height - kSlideShortfall));
}

void TransitionSlideInB::sceneOrder()
{
    _isInSceneOnTop = true;
}

TransitionShrinkGrow* TransitionShrinkGrow::create(float duration, Scene* scene)
{
    return createTransition<TransitionShrinkGrow>(duration, scene);
}

void TransitionShrinkGrow::onEnter()
{
    TransitionScene::onEnter();
    _inScene->setScale(0.001f);
    _outScene->setScale(1.0f);
    // The scenes scale about different points, two thirds across for the in scene and one third
    // for the out scene. The float divisor matters, since 2 / 3 in integers would be 0.
    _inScene->setAnchorPoint(Vec2(2 / 3.0f, 0.5f));
    _outScene->setAnchorPoint(Vec2(1 / 3.0f, 0.5f));
    _inScene->runAction(easeActionWithAction(ScaleTo::create(_duration, 1.0f)));
    // Both scalings last the whole duration, and the out scene's sequence ends the transition. It
    // stops at 0.01 rather than 0, so a tiny picture remains until then.
    _outScene->runAction(
        Sequence::create(Actions{easeActionWithAction(ScaleTo::create(_duration, 0.01f)), finishAction()}));
}

ActionInterval* TransitionShrinkGrow::easeActionWithAction(ActionInterval* action)
{
    return EaseOut::create(action, kMoveEaseRate);
}

} // namespace kite
