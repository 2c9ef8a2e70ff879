#include "2d/TransitionFade.h"

#include "2d/FadeActions.h"
#include "2d/LayerColor.h"
#include "2d/Sequence.h"

namespace kite {

TransitionFade* TransitionFade::create(float duration, Scene* scene)
{
    return create(duration, scene, Color3B(0, 0, 0));
}

TransitionFade* TransitionFade::create(float duration, Scene* scene, const Color3B& color)
{
    return createTransition<TransitionFade>(
        [&](TransitionFade& transition) { return transition.initWithDuration(duration, scene, color); });
}

bool TransitionFade::initWithDuration(float duration, Scene* scene)
{
    return initWithDuration(duration, scene, Color3B(0, 0, 0));
}

bool TransitionFade::initWithDuration(float duration, Scene* scene, const Color3B& color)
{
    _color = Color4B(color.r, color.g, color.b, 0);
    return TransitionScene::initWithDuration(duration, scene);
}

void TransitionFade::onEnter()
{
    TransitionScene::onEnter();
    LayerColor* layer = LayerColor::create(_color);
    if (!layer) {
        // Without the colour there is nothing to fade through: switch at once.
        finish();
        return;
    }
    _inScene->setVisible(false);
    addChild(layer, 2, kFadeLayerTag);
    Node* fader = getChildByTag(kFadeLayerTag);
    const float half = _duration / 2;
    fader->runAction(Sequence::create(Vector<FiniteTimeAction*>{FadeIn::create(half), hideOutShowInAction(),
                                                                FadeOut::create(half), finishAction()}));
}

void TransitionFade::onExit()
{
    TransitionScene::onExit();
    removeChildByTag(kFadeLayerTag, false);
}

} // namespace kite
