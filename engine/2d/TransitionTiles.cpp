/*
 * Builds transitions in which a grid effect cuts a scene into tiles or strips. Entering points the
 * proxy at the out scene and runs an effect on it; the sequence then calls finish, and the base
 * class takes over from there. Subclasses vary only the effect, its easing, the drawing order or,
 * for the split pair, the scene the proxy shows. The proxy must be entered before an action runs
 * on it, which is why each onEnter calls enterWithOutSceneInProxy first.
 */
#include "2d/TransitionTiles.h"

#include "2d/EaseActions.h"
#include "2d/GridActions.h"
#include "2d/InstantActions.h"
#include "2d/NodeGrid.h"
#include "2d/Sequence.h"
#include "2d/TileEffects.h"
#include "base/Director.h"
#include "base/RefHolding.h"

namespace kite {

namespace {

using Actions = Vector<FiniteTimeAction*>;

constexpr float kTileRows = 12.0f;
constexpr unsigned kSplitStrips = 3;
constexpr float kSplitEaseRate = 3.0f;

} // namespace

TransitionGridScene::TransitionGridScene()
{
    _gridProxy = NodeGrid::create();
    if (_gridProxy) {
        // The proxy is never added as a child, so this reference is what keeps it alive until the
        // destructor.
        _gridProxy->retain();
    }
}

TransitionGridScene::~TransitionGridScene()
{
    // The proxy's actions call back into this transition; none may outlive it.
    if (_gridProxy) {
        _gridProxy->stopAllActions();
    }
    releaseAndClear(_gridProxy);
}

Size TransitionGridScene::tileGridSize()
{
    const Size window = Director::getInstance()->getWindowSize();
    // The cast drops the fraction: a 960 by 640 window gives 1.5 * 12 = 18 columns, and 1136 by
    // 640 gives 21.3, hence 21.
    const auto columns = static_cast<int>((window.width / window.height) * kTileRows);
    return Size(static_cast<float>(columns), kTileRows);
}

void TransitionGridScene::enterWithOutSceneInProxy()
{
    TransitionScene::onEnter();
    _gridProxy->setTarget(_outScene);
    // Scene::onEnter reaches children only, so the proxy has to be entered by hand.
    _gridProxy->onEnter();
}

void TransitionGridScene::runOnProxy(ActionInterval* effect)
{
    // The ease is a virtual hook that returns the effect unchanged unless overridden. finish only
    // schedules the handover, which leaves StopGrid to run as the last step.
    _gridProxy->runAction(Sequence::create(Actions{easeActionWithAction(effect), finishAction(), StopGrid::create()}));
}

void TransitionGridScene::onExit()
{
    // The proxy lets go of its scene before the base class sends the out scene its onExit.
    _gridProxy->setTarget(nullptr);
    _gridProxy->onExit();
    TransitionScene::onExit();
}

void TransitionGridScene::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    // Skips TransitionScene::draw, which would visit the out scene directly and so draw it a
    // second time without the grid.
    Scene::draw(renderer, transform, flags);
    if (_isInSceneOnTop) {
        _gridProxy->visit(renderer, transform, flags);
        _inScene->visit(renderer, transform, flags);
    } else {
        _inScene->visit(renderer, transform, flags);
        _gridProxy->visit(renderer, transform, flags);
    }
}

TransitionTurnOffTiles* TransitionTurnOffTiles::create(float duration, Scene* scene)
{
    return createTransition<TransitionTurnOffTiles>(duration, scene);
}

void TransitionTurnOffTiles::onEnter()
{
    enterWithOutSceneInProxy();
    runOnProxy(TurnOffTiles::create(_duration, tileGridSize()));
}

void TransitionTurnOffTiles::sceneOrder()
{
    // The out scene is drawn last, so its remaining tiles cover the in scene until they vanish.
    _isInSceneOnTop = false;
}

TransitionSplitCols* TransitionSplitCols::create(float duration, Scene* scene)
{
    return createTransition<TransitionSplitCols>(duration, scene);
}

void TransitionSplitCols::onEnter()
{
    enterWithOutSceneInProxy();
    ActionInterval* split = action();
    // The scenes are swapped while the strips are apart, and the reversed split closes them again.
    // Each half takes _duration / 2, so a 1 second transition spends 0.5 seconds on each.
    // runOnProxy puts the ease around the whole sequence, not around each half.
    ActionInterval* apartThenTogether =
        Sequence::create(Actions{split, CallFunc::create([this] { switchTargetToInscene(); }), split->reverse()});
    runOnProxy(apartThenTogether);
}

void TransitionSplitCols::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    Scene::draw(renderer, transform, flags);
    // Visiting the in scene as well would show it whole behind strips that are still moving.
    _gridProxy->visit(renderer, transform, flags);
}

ActionInterval* TransitionSplitCols::easeActionWithAction(ActionInterval* action)
{
    return EaseInOut::create(action, kSplitEaseRate);
}

ActionInterval* TransitionSplitCols::action()
{
    return SplitCols::create(_duration / 2, kSplitStrips);
}

void TransitionSplitCols::switchTargetToInscene()
{
    _gridProxy->setTarget(_inScene);
}

TransitionSplitRows* TransitionSplitRows::create(float duration, Scene* scene)
{
    return createTransition<TransitionSplitRows>(duration, scene);
}

ActionInterval* TransitionSplitRows::action()
{
    // This effect is the sole difference from the column version; entering, easing, swapping and
    // drawing are inherited.
    return SplitRows::create(_duration / 2, kSplitStrips);
}

TransitionFadeTR* TransitionFadeTR::create(float duration, Scene* scene)
{
    return createTransition<TransitionFadeTR>(duration, scene);
}

void TransitionFadeTR::onEnter()
{
    enterWithOutSceneInProxy();
    // actionWithSize is the hook the other fades override; they keep this onEnter and the drawing
    // order.
    runOnProxy(actionWithSize(tileGridSize()));
}

ActionInterval* TransitionFadeTR::actionWithSize(const Size& size)
{
    return FadeOutTRTiles::create(_duration, size);
}

void TransitionFadeTR::sceneOrder()
{
    _isInSceneOnTop = false;
}

TransitionFadeBL* TransitionFadeBL::create(float duration, Scene* scene)
{
    return createTransition<TransitionFadeBL>(duration, scene);
}

ActionInterval* TransitionFadeBL::actionWithSize(const Size& size)
{
    return FadeOutBLTiles::create(_duration, size);
}

TransitionFadeUp* TransitionFadeUp::create(float duration, Scene* scene)
{
    return createTransition<TransitionFadeUp>(duration, scene);
}

ActionInterval* TransitionFadeUp::actionWithSize(const Size& size)
{
    return FadeOutUpTiles::create(_duration, size);
}

TransitionFadeDown* TransitionFadeDown::create(float duration, Scene* scene)
{
    return createTransition<TransitionFadeDown>(duration, scene);
}

ActionInterval* TransitionFadeDown::actionWithSize(const Size& size)
{
    return FadeOutDownTiles::create(_duration, size);
}

} // namespace kite
