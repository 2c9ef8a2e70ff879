/*
 * Keeps an integer value and draws it as a ball on a bar that a progress image fills. Loading a
 * bar image, changing the size or switching nine-slice mode marks renderers dirty; adaptRenderers
 * later fits them, and updateVisualSlider places the ball and cuts the progress to the value. A
 * touch goes the other way: its point becomes a position along the bar, then a fraction of the
 * bar's length, then a clamped integer that is stored, drawn and reported. Both directions depend
 * on _barLength, which is set when the bar is fitted.
 */
#include "ui/Slider.h"

#include "2d/Camera.h"
#include "2d/Sprite.h"
#include "base/ObjectFactory.h"
#include "base/Touch.h"
#include "ui/Scale9Sprite.h"
#include "ui/TexturedShader.h"
#include "ui/WidgetCallbacks.h"
#include "ui/WidgetUtils.h"

#include <algorithm>
#include <cmath>

namespace kite::ui {

namespace {

const ObjectFactory::TypeEntry sliderType("Slider", &Slider::createInstance);

// Where both extents are positive, the scale that stretches texture over
// size; otherwise 1 (an image without size cannot be stretched).
void stretchOver(Sprite* sprite, const Size& size, const Size& texture)
{
    if (texture.width <= 0.0f || texture.height <= 0.0f) {
        sprite->setScale(1.0f);
        return;
    }
    sprite->setScaleX(size.width / texture.width);
    sprite->setScaleY(size.height / texture.height);
}

} // namespace

Slider::Slider()
{
    setTouchEnabled(true);
}

Slider* Slider::create()
{
    return createNode<Slider>();
}

Slider* Slider::create(const std::string& barTextureName, const std::string& normalBallTextureName,
                       TextureResType resType)
{
    Slider* slider = create();
    if (slider) {
        slider->loadBarTexture(barTextureName, resType);
        slider->loadSlidBallTextureNormal(normalBallTextureName, resType);
    }
    return slider;
}

Ref* Slider::createInstance()
{
    return create();
}

bool Slider::init()
{
    return Widget::init();
}

void Slider::initRenderer()
{
    _barRenderer = Scale9Sprite::createEmpty();
    _progressBarRenderer = Scale9Sprite::createEmpty();
    _barRenderer->setScale9Enabled(false);
    _progressBarRenderer->setScale9Enabled(false);
    // The progress grows rightwards from the bar's left end.
    _progressBarRenderer->setAnchorPoint(Vec2(0.0f, 0.5f));
    addProtectedChild(_barRenderer, -2, -1);
    addProtectedChild(_progressBarRenderer, -2, -1);

    _slidBallNormalRenderer = Sprite::create();
    _slidBallPressedRenderer = Sprite::create();
    _slidBallDisabledRenderer = Sprite::create();
    _slidBallPressedRenderer->setVisible(false);
    _slidBallDisabledRenderer->setVisible(false);
    // One holder carries the three ball images, so a single setPosition moves them together, and
    // colour and opacity reach them through it. Its z order of -1 puts it above the two bars at
    // -2.
    _slidBallRenderer = Node::create();
    _slidBallRenderer->addChild(_slidBallNormalRenderer);
    _slidBallRenderer->addChild(_slidBallPressedRenderer);
    _slidBallRenderer->addChild(_slidBallDisabledRenderer);
    _slidBallRenderer->setCascadeColorEnabled(true);
    _slidBallRenderer->setCascadeOpacityEnabled(true);
    addProtectedChild(_slidBallRenderer, -1, -1);
}

// Images.

void Slider::loadInto(Sprite* sprite, const std::string& fileName, TextureResType type)
{
    if (type == TextureResType::SPRITE_FRAME) {
        sprite->setSpriteFrame(fileName);
    } else {
        sprite->setTexture(fileName);
    }
}

void Slider::loadBarTexture(const std::string& fileName, TextureResType resType)
{
    _textureFile = fileName;
    _barTexType = resType;
    if (fileName.empty()) {
        _barRenderer->resetRenderState();
    } else {
        loadInto(_barRenderer, fileName, resType);
    }
    adoptRendererSizeIfUnset(_barRenderer->getContentSize());
    setupBarTexture();
}

void Slider::loadBarTexture(SpriteFrame* spriteFrame)
{
    _barRenderer->setSpriteFrame(spriteFrame);
    setupBarTexture();
}

void Slider::setupBarTexture()
{
    refreshDisplayedColors();
    _barRendererAdaptDirty = true;
    _progressBarRendererDirty = true;
    applyRendererSize(_barRenderer->getContentSize());
    _barTextureSize = _barRenderer->getContentSize();
    _originalBarRect = _barRenderer->getTextureRect();
}

void Slider::loadProgressBarTexture(const std::string& fileName, TextureResType resType)
{
    _progressBarTextureFile = fileName;
    _progressBarTexType = resType;
    if (fileName.empty()) {
        _progressBarRenderer->resetRenderState();
    } else {
        loadInto(_progressBarRenderer, fileName, resType);
    }
    setupProgressBarTexture();
}

void Slider::loadProgressBarTexture(SpriteFrame* spriteFrame)
{
    _progressBarRenderer->setSpriteFrame(spriteFrame);
    setupProgressBarTexture();
}

void Slider::setupProgressBarTexture()
{
    refreshDisplayedColors();
    _progressBarRendererDirty = true;
    // updateVisualSlider later crops the renderer's rectangle, so the whole image's size and
    // rectangle are kept here; each new crop starts from them and not from the last one.
    _progressBarTextureSize = _progressBarRenderer->getContentSize();
    _originalProgressBarRect = _progressBarRenderer->getTextureRect();
}

void Slider::loadBall(Sprite* sprite, const std::string& fileName, TextureResType type)
{
    if (fileName.empty()) {
        sprite->init();
    } else {
        loadInto(sprite, fileName, type);
    }
    refreshDisplayedColors();
}

void Slider::loadSlidBallTextures(const std::string& normal, const std::string& pressed, const std::string& disabled,
                                  TextureResType texType)
{
    loadSlidBallTextureNormal(normal, texType);
    loadSlidBallTexturePressed(pressed, texType);
    loadSlidBallTextureDisabled(disabled, texType);
}

void Slider::loadSlidBallTextureNormal(const std::string& normal, TextureResType resType)
{
    _slidBallNormalTextureFile = normal;
    _ballNTexType = resType;
    loadBall(_slidBallNormalRenderer, normal, resType);
}

void Slider::loadSlidBallTexturePressed(const std::string& pressed, TextureResType resType)
{
    _slidBallPressedTextureFile = pressed;
    _ballPTexType = resType;
    loadBall(_slidBallPressedRenderer, pressed, resType);
    // Lets showPressedLook choose between swapping in this image and enlarging the normal ball.
    _isSliderBallPressedTextureLoaded = !pressed.empty();
}

void Slider::loadSlidBallTextureDisabled(const std::string& disabled, TextureResType resType)
{
    _slidBallDisabledTextureFile = disabled;
    _ballDTexType = resType;
    loadBall(_slidBallDisabledRenderer, disabled, resType);
    _isSliderBallDisabledTexturedLoaded = !disabled.empty();
}

void Slider::loadSlidBallTextureNormal(SpriteFrame* spriteFrame)
{
    _slidBallNormalRenderer->setSpriteFrame(spriteFrame);
    refreshDisplayedColors();
}

void Slider::loadSlidBallTexturePressed(SpriteFrame* spriteFrame)
{
    _slidBallPressedRenderer->setSpriteFrame(spriteFrame);
    refreshDisplayedColors();
}

void Slider::loadSlidBallTextureDisabled(SpriteFrame* spriteFrame)
{
    _slidBallDisabledRenderer->setSpriteFrame(spriteFrame);
    refreshDisplayedColors();
}

// Nine-slice scaling.

void Slider::setScale9Enabled(bool enabled)
{
    if (_scale9Enabled == enabled) {
        return;
    }
    _scale9Enabled = enabled;
    _barRenderer->setScale9Enabled(enabled);
    _progressBarRenderer->setScale9Enabled(enabled);
    if (enabled) {
        // ignoreContentAdaptWithSize overwrites _prevIgnoreSize, so the setting in force before
        // nine-slice is saved first and put back afterwards. Switching the mode off can then
        // restore it.
        const bool ignoreBefore = _ignoreSize;
        ignoreContentAdaptWithSize(false);
        _prevIgnoreSize = ignoreBefore;
    } else {
        // _scale9Enabled is already false here, so the check in ignoreContentAdaptWithSize does
        // not refuse a true value.
        ignoreContentAdaptWithSize(_prevIgnoreSize);
    }
    // The setters pass insets to the renderers only in nine-slice mode, so insets stored while it
    // was off are applied now.
    setCapInsetsBarRenderer(_capInsetsBarRenderer);
    setCapInsetProgressBarRenderer(_capInsetsProgressBarRenderer);
    _barRendererAdaptDirty = true;
    _progressBarRendererDirty = true;
}

void Slider::setCapInsets(const Rect& capInsets)
{
    setCapInsetsBarRenderer(capInsets);
    setCapInsetProgressBarRenderer(capInsets);
}

void Slider::setCapInsetsBarRenderer(const Rect& capInsets)
{
    _capInsetsBarRenderer = WidgetUtils::restrictCapInsetRect(capInsets, _barRenderer->getContentSize());
    if (_scale9Enabled) {
        _barRenderer->setTextureRect(_originalBarRect, _barRenderer->isTextureRectRotated(), _barTextureSize);
        _barRenderer->setCapInsets(_capInsetsBarRenderer);
    }
}

void Slider::setCapInsetProgressBarRenderer(const Rect& capInsets)
{
    _capInsetsProgressBarRenderer =
        WidgetUtils::restrictCapInsetRect(capInsets, _progressBarRenderer->getContentSize());
    if (_scale9Enabled) {
        // In plain mode updateVisualSlider leaves the progress cropped to the value. The whole
        // rectangle is put back before the insets are set, or they would divide only the part left
        // showing.
        _progressBarRenderer->setTextureRect(_originalProgressBarRect, _progressBarRenderer->isTextureRectRotated(),
                                             _progressBarTextureSize);
        _progressBarRenderer->setCapInsets(_capInsetsProgressBarRenderer);
    }
}

void Slider::ignoreContentAdaptWithSize(bool ignore)
{
    // Nine-slice images stretch to the widget's size, so following the image's size is refused
    // while that mode is on. The refusal leaves _prevIgnoreSize unchanged too.
    if (_scale9Enabled && ignore) {
        return;
    }
    Widget::ignoreContentAdaptWithSize(ignore);
    _prevIgnoreSize = ignore;
}

Node* Slider::getVirtualRenderer()
{
    return _barRenderer;
}

Size Slider::getVirtualRendererSize() const
{
    // The bar alone gives the slider its natural size; the ball and the progress do not count.
    return _barRenderer->getContentSize();
}

// Fitting.

void Slider::onSizeChanged()
{
    Widget::onSizeChanged();
    _barRendererAdaptDirty = true;
    _progressBarRendererDirty = true;
}

void Slider::adaptRenderers()
{
    // The bar goes first: it sets _barLength, which updateVisualSlider needs when the progress is
    // fitted after it.
    if (_barRendererAdaptDirty) {
        barRendererScaleChangedWithSize();
        _barRendererAdaptDirty = false;
    }
    if (_progressBarRendererDirty) {
        progressBarRendererScaleChangedWithSize();
        _progressBarRendererDirty = false;
    }
}

void Slider::barRendererScaleChangedWithSize()
{
    const Size& size = getContentSize();
    _barLength = size.width;
    if (_unifySize) {
        _barRenderer->setPreferredSize(size);
    } else if (_ignoreSize) {
        _barRenderer->setScale(1.0f);
    } else if (_scale9Enabled) {
        _barRenderer->setPreferredSize(size);
        _barRenderer->setScale(1.0f);
    } else {
        stretchOver(_barRenderer, size, _barTextureSize);
    }
    _barRenderer->setPosition(Vec2(size.width * 0.5f, size.height * 0.5f));
    updateVisualSlider();
}

void Slider::progressBarRendererScaleChangedWithSize()
{
    const Size& size = getContentSize();
    if (_unifySize) {
        _progressBarRenderer->setPreferredSize(size);
    } else if (_ignoreSize) {
        // The bar stays at scale 1 in this case, but a plain progress image is still stretched, so
        // that when full it spans the slider's width.
        if (!_scale9Enabled) {
            // An image without width scales by 1 rather than by infinity.
            stretchOver(_progressBarRenderer, size, _progressBarTextureSize);
        }
    } else if (_scale9Enabled) {
        _progressBarRenderer->setPreferredSize(size);
        _progressBarRenderer->setScale(1.0f);
    } else {
        if (_progressBarTextureSize.width <= 0.0f || _progressBarTextureSize.height <= 0.0f) {
            _progressBarRenderer->setScale(1.0f);
            return;
        }
        stretchOver(_progressBarRenderer, size, _progressBarTextureSize);
    }
    _progressBarRenderer->setPosition(Vec2(0.0f, size.height * 0.5f));
    updateVisualSlider();
}

// Value.

void Slider::setPercent(int percent)
{
    // With a maximum of 100, 130 becomes 100 and -5 becomes 0. The comparison follows the
    // clamping, so asking for 130 while the value is 100 neither redraws nor reports.
    percent = std::max(0, std::min(percent, _maxPercent));
    if (percent == _percent) {
        return;
    }
    _percent = percent;
    updateVisualSlider();
    percentChangedEvent(EventType::ON_PERCENTAGE_CHANGED);
}

void Slider::updateVisualSlider()
{
    // A maximum of 0 has no fractions: the slider shows empty.
    const float ratio =
        _maxPercent > 0 ? static_cast<float>(static_cast<double>(_percent) / static_cast<double>(_maxPercent)) : 0.0f;
    // At 25 of 100 on a bar 200 wide, the ratio is 0.25 and the ball goes to 50. In nine-slice
    // mode the progress is resized to 50. In plain mode an image 80 wide keeps its left 20, which
    // the fitted scale of 200 / 80 = 2.5 stretches to 50 as well.
    const float position = _barLength * ratio;
    const float middle = getContentSize().height * 0.5f;
    _slidBallRenderer->setPosition(Vec2(position, middle));
    if (_scale9Enabled) {
        _progressBarRenderer->setPreferredSize(Size(position, getContentSize().height));
    } else {
        Rect rect = _originalProgressBarRect;
        rect.size.width = _progressBarTextureSize.width * ratio;
        _progressBarRenderer->setTextureRect(rect, _progressBarRenderer->isTextureRectRotated(), rect.size);
    }
}

float Slider::getPercentWithBallPos(const Vec2& point) const
{
    if (_barLength <= 0.0f) {
        return 0.0f;
    }
    // The camera that the touch hit is preferred; a call made outside a touch falls back to the
    // visiting camera and then to the default one.
    const Camera* camera = _hittedByCamera ? _hittedByCamera : Camera::getVisitingCamera();
    if (!camera) {
        camera = Camera::getDefaultCamera();
    }
    Vec3 hit;
    // The return value is not used, since a drag may leave the slider and still needs a value. The
    // base version is called by name because this class's own hitTest does not write the hit
    // point.
    Widget::hitTest(point, camera, &hit);
    return static_cast<float>(_maxPercent) * (hit.x / _barLength);
}

int Slider::percentAt(const Vec2& point) const
{
    // On a bar 200 wide with a maximum of 100, a hit at 75.9 gives 37.95 and becomes 37, while one
    // at 230 gives 115 and becomes 100.
    const float value = getPercentWithBallPos(point);
    // NaN would pass through the clamp, and converting it to int is undefined, so it becomes 0, as
    // do infinities.
    if (!std::isfinite(value)) {
        return 0;
    }
    // Clamping before the truncation toward zero gives the same value and
    // keeps the conversion in range.
    return static_cast<int>(std::clamp(value, 0.0f, static_cast<float>(std::max(0, _maxPercent))));
}

void Slider::percentChangedEvent(EventType event)
{
    // A listener may release the slider, and the second callback is read from it after the first
    // has run, so it is held until both are done.
    RetainedDuring guard(this);
    callCopy(_eventCallback, static_cast<Ref*>(this), event);
    callCopy(_ccEventCallback, static_cast<Ref*>(this), 0);
}

// Touch.

bool Slider::hitTest(const Vec2& point, const Camera* camera, Vec3*) const
{
    // The point is tested in each node's own space, which undoes position and scale, so a
    // stretched bar is hit where it is drawn. The ball is tested separately because it can stick
    // out past the bar.
    const auto inside = [&](const Node* node) {
        const Rect rect(0, 0, node->getContentSize().width, node->getContentSize().height);
        return isScreenPointInRect(point, camera, node->getWorldToNodeTransform(), rect, nullptr);
    };
    return inside(_slidBallNormalRenderer) || inside(_barRenderer);
}

void Slider::takeTouchedPercent(int percent)
{
    // percentAt has already clamped the value. Finger moves that stay within one step end here, so
    // listeners hear of changed values and not of every move.
    if (percent == _percent) {
        return;
    }
    _percent = percent;
    updateVisualSlider();
    percentChangedEvent(EventType::ON_PERCENTAGE_CHANGED);
}

bool Slider::onTouchBegan(Touch* touch, Event* event)
{
    RetainedDuring guard(this);
    const bool accepted = Widget::onTouchBegan(touch, event);
    if (_hitted) {
        // A press anywhere on the bar moves the value there at once, so a change is reported
        // before the ball-down event.
        takeTouchedPercent(percentAt(_touchBeganPosition));
        percentChangedEvent(EventType::ON_SLIDEBALL_DOWN);
    }
    return accepted;
}

void Slider::onTouchMoved(Touch* touch, Event*)
{
    RetainedDuring guard(this);
    // The point need not be over the slider: beyond either end of the bar the value stays at 0 or
    // at the maximum.
    _touchMovePosition = touch->getLocation();
    takeTouchedPercent(percentAt(_touchMovePosition));
}

void Slider::onTouchEnded(Touch* touch, Event* event)
{
    RetainedDuring guard(this);
    Widget::onTouchEnded(touch, event);
    // The release point is not turned into a value; the last press or move has decided it.
    percentChangedEvent(EventType::ON_SLIDEBALL_UP);
}

void Slider::onTouchCancelled(Touch* touch, Event* event)
{
    RetainedDuring guard(this);
    Widget::onTouchCancelled(touch, event);
    percentChangedEvent(EventType::ON_SLIDEBALL_CANCEL);
}

// Looks.

void Slider::setBallShader(bool grey)
{
    installTexturedShader(_slidBallNormalRenderer, grey);
}

void Slider::showNormalLook()
{
    _slidBallNormalRenderer->setVisible(true);
    _slidBallPressedRenderer->setVisible(false);
    _slidBallDisabledRenderer->setVisible(false);
    setBallShader(false);
    _slidBallNormalRenderer->setScale(_sliderBallNormalTextureScaleX, _sliderBallNormalTextureScaleY);
}

void Slider::showPressedLook()
{
    setBallShader(false);
    if (_isSliderBallPressedTextureLoaded) {
        _slidBallNormalRenderer->setVisible(false);
        _slidBallPressedRenderer->setVisible(true);
        _slidBallDisabledRenderer->setVisible(false);
    } else {
        // Computed from the stored scale and not the current one, so repeated presses do not add
        // up: the defaults give 1 + 0.1 = 1.1 each time.
        _slidBallNormalRenderer->setScale(_sliderBallNormalTextureScaleX + _zoomScale,
                                          _sliderBallNormalTextureScaleY + _zoomScale);
    }
}

void Slider::showDisabledLook()
{
    if (_isSliderBallDisabledTexturedLoaded) {
        _slidBallNormalRenderer->setVisible(false);
        _slidBallDisabledRenderer->setVisible(true);
    } else {
        // Without a disabled image the normal ball is drawn grey. The other two looks install the
        // plain shader again, which undoes this.
        setBallShader(true);
    }
    _slidBallNormalRenderer->setScale(_sliderBallNormalTextureScaleX, _sliderBallNormalTextureScaleY);
    _slidBallPressedRenderer->setVisible(false);
}

// Cloning.

Widget* Slider::createCloneInstance()
{
    return create();
}

void Slider::copyClassProperties(Widget* model)
{
    auto* source = dynamic_cast<Slider*>(model);
    if (!source || source == this) {
        return;
    }
    _prevIgnoreSize = source->_prevIgnoreSize;
    setScale9Enabled(source->_scale9Enabled);
    source->_barRenderer->copyTo(_barRenderer);
    // The copied image brings its own size and rectangle, so the reference values are read again
    // and the bar is marked for fitting.
    setupBarTexture();
    source->_progressBarRenderer->copyTo(_progressBarRenderer);
    // Initialising from the frame centred the anchor again.
    _progressBarRenderer->setAnchorPoint(Vec2(0.0f, 0.5f));
    setupProgressBarTexture();
    loadSlidBallTextureNormal(source->_slidBallNormalRenderer->getSpriteFrame());
    loadSlidBallTexturePressed(source->_slidBallPressedRenderer->getSpriteFrame());
    loadSlidBallTextureDisabled(source->_slidBallDisabledRenderer->getSpriteFrame());
    setPercent(source->_percent);
    _maxPercent = source->_maxPercent;
    // The sprite frame overloads called above leave these flags alone, so they are copied
    // separately; without them the clone would zoom or grey its normal ball instead of showing the
    // copied images.
    _isSliderBallPressedTextureLoaded = source->_isSliderBallPressedTextureLoaded;
    _isSliderBallDisabledTexturedLoaded = source->_isSliderBallDisabledTexturedLoaded;
    _eventCallback = source->_eventCallback;
    _ccEventCallback = source->_ccEventCallback;
}

} // namespace kite::ui
