/*
 * Hides the change of scenes behind a fade, through a colour in one transition and between two
 * still pictures in the other. Each onEnter builds a layer, runs a sequence that swaps the scenes'
 * visibility and ends with finishAction, and adds the layer under kFadeLayerTag so that onExit can
 * find and remove it. If a needed layer or texture cannot be made, onEnter calls finish directly,
 * since no sequence would then end the transition.
 */
#include "2d/TransitionFade.h"

#include "2d/FadeActions.h"
#include "2d/LayerColor.h"
#include "2d/RenderTexture.h"
#include "2d/Sequence.h"
#include "2d/Sprite.h"
#include "base/Director.h"

namespace kite {

namespace {

using Actions = Vector<FiniteTimeAction*>;

// The scene drawn once into a window-sized texture centred in the window;
// null when the texture cannot be made.
RenderTexture* captureOf(Scene* scene)
{
    const Size window = Director::getInstance()->getWindowSize();
    RenderTexture* texture =
        RenderTexture::create(static_cast<int>(window.width), static_cast<int>(window.height),
                              backend::PixelFormat::RGBA8888, backend::PixelFormat::DEPTH24_STENCIL8);
    if (!texture) {
        return nullptr;
    }
    texture->getSprite()->setAnchorPoint(Vec2(0.5f, 0.5f));
    texture->setPosition(window.width / 2, window.height / 2);
    texture->setAnchorPoint(Vec2(0.5f, 0.5f));
    // The visit must stand between begin and end, so that the scene is drawn into the texture and
    // not to the screen.
    texture->begin();
    scene->visit();
    texture->end();
    return texture;
}

} // namespace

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
    // Alpha 0 makes the layer start out transparent; FadeIn then brings the colour up.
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
    // The in scene stays hidden until the colour covers the screen, when hideOutShowInAction swaps
    // the two.
    _inScene->setVisible(false);
    addChild(layer, 2, kFadeLayerTag);
    Node* fader = getChildByTag(kFadeLayerTag);
    // A duration of 2 seconds gives 1 second of fading in, the swap, and 1 second of fading out.
    const float half = _duration / 2;
    fader->runAction(
        Sequence::create(Actions{FadeIn::create(half), hideOutShowInAction(), FadeOut::create(half), finishAction()}));
}

void TransitionFade::onExit()
{
    TransitionScene::onExit();
    removeChildByTag(kFadeLayerTag, false);
}

TransitionCrossFade* TransitionCrossFade::create(float duration, Scene* scene)
{
    return createTransition<TransitionCrossFade>(duration, scene);
}

void TransitionCrossFade::onEnter()
{
    TransitionScene::onEnter();
    LayerColor* layer = LayerColor::create(Color4B(0, 0, 0, 0));
    // Each step runs only if the one before it succeeded, so the single test of outTexture below
    // covers the layer and both captures.
    RenderTexture* inTexture = layer ? captureOf(_inScene) : nullptr;
    RenderTexture* outTexture = inTexture ? captureOf(_outScene) : nullptr;
    if (!outTexture) {
        // Nothing to fade between: switch at once rather than hang.
        finish();
        return;
    }
    // The in picture lies at the bottom and is drawn without blending; the out picture above it
    // blends, so its falling opacity uncovers the one below.
    inTexture->getSprite()->setBlendFunc(BlendFunc::DISABLE);
    outTexture->getSprite()->setBlendFunc(BlendFunc::ALPHA_PREMULTIPLIED);
    layer->addChild(inTexture);
    layer->addChild(outTexture);
    inTexture->getSprite()->setOpacity(255);
    outTexture->getSprite()->setOpacity(255);
    // Only the out picture is animated. The live scenes swap visibility after the full fade, just
    // before the transition finishes.
    outTexture->getSprite()->runAction(
        Sequence::create(Actions{FadeTo::create(_duration, 0), hideOutShowInAction(), finishAction()}));
    addChild(layer, 2, TransitionFade::kFadeLayerTag);
}

void TransitionCrossFade::onExit()
{
    removeChildByTag(TransitionFade::kFadeLayerTag, false);
    TransitionScene::onExit();
}

// Left empty because the captures already hold the pictures of both scenes.
void TransitionCrossFade::draw(Renderer*, const Mat4&, uint32_t) {}

} // namespace kite
