#pragma once

#include "ui/ResourceData.h"
#include "ui/Widget.h"

#include <functional>
#include <string>

namespace kite {

class Sprite;
class SpriteFrame;

namespace ui {

class Scale9Sprite;

// A horizontal slider: a bar, a progress image filling it from the left up
// to the value, and a ball at the value that is pressed and dragged. The
// value is an integer percent from 0 to a maximum (100 by default). Events
// go to the slider's callback and then to the generic widget callback,
// which always receives 0. The renderers are fitted lazily, so images,
// nine-slice and size can be set in any order.
class Slider : public Widget {
public:
    enum class EventType : int32_t {
        ON_PERCENTAGE_CHANGED = 0,
        ON_SLIDEBALL_DOWN = 1,
        ON_SLIDEBALL_UP = 2,
        ON_SLIDEBALL_CANCEL = 3,
    };
    using ccSliderCallback = std::function<void(Ref*, EventType)>;

    static Slider* create();
    static Slider* create(const std::string& barTextureName, const std::string& normalBallTextureName,
                          TextureResType resType = TextureResType::FILE);
    static Ref* createInstance();

    std::string getDescription() const override { return "Slider"; }
    bool init() override;

    void loadBarTexture(const std::string& fileName, TextureResType resType = TextureResType::FILE);
    void loadBarTexture(SpriteFrame* spriteFrame);
    void loadProgressBarTexture(const std::string& fileName, TextureResType resType = TextureResType::FILE);
    void loadProgressBarTexture(SpriteFrame* spriteFrame);
    void loadSlidBallTextures(const std::string& normal, const std::string& pressed = "",
                              const std::string& disabled = "", TextureResType texType = TextureResType::FILE);
    void loadSlidBallTextureNormal(const std::string& normal, TextureResType resType = TextureResType::FILE);
    void loadSlidBallTextureNormal(SpriteFrame* spriteFrame);
    void loadSlidBallTexturePressed(const std::string& pressed, TextureResType resType = TextureResType::FILE);
    void loadSlidBallTexturePressed(SpriteFrame* spriteFrame);
    void loadSlidBallTextureDisabled(const std::string& disabled, TextureResType resType = TextureResType::FILE);
    void loadSlidBallTextureDisabled(SpriteFrame* spriteFrame);

    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return _scale9Enabled; }
    void setCapInsets(const Rect& capInsets);
    void setCapInsetsBarRenderer(const Rect& capInsets);
    const Rect& getCapInsetsBarRenderer() const { return _capInsetsBarRenderer; }
    void setCapInsetProgressBarRenderer(const Rect& capInsets);
    const Rect& getCapInsetsProgressBarRenderer() const { return _capInsetsProgressBarRenderer; }

    // Clamped to 0 .. maximum; a change is reported.
    void setPercent(int percent);
    int getPercent() const { return _percent; }
    // Only stored: the value is neither clamped nor redrawn.
    void setMaxPercent(int percent) { _maxPercent = percent; }
    int getMaxPercent() const { return _maxPercent; }
    // The unrounded, unclamped value under a window point; 0 while the bar
    // has no length.
    float getPercentWithBallPos(const Vec2& point) const;

    void addEventListener(const ccSliderCallback& callback) { _eventCallback = callback; }

    void setZoomScale(float scale) { _zoomScale = scale; }
    float getZoomScale() const { return _zoomScale; }
    Sprite* getSlidBallNormalRenderer() const { return _slidBallNormalRenderer; }
    Sprite* getSlidBallPressedRenderer() const { return _slidBallPressedRenderer; }
    Sprite* getSlidBallDisabledRenderer() const { return _slidBallDisabledRenderer; }
    Node* getSlidBallRenderer() const { return _slidBallRenderer; }
    Scale9Sprite* getBarRenderer() const { return _barRenderer; }
    Scale9Sprite* getProgressBarRenderer() const { return _progressBarRenderer; }

    ResourceData getBarFile() const { return {static_cast<int>(_barTexType), _textureFile}; }
    ResourceData getProgressBarFile() const { return {static_cast<int>(_progressBarTexType), _progressBarTextureFile}; }
    ResourceData getBallNormalFile() const { return {static_cast<int>(_ballNTexType), _slidBallNormalTextureFile}; }
    ResourceData getBallPressedFile() const { return {static_cast<int>(_ballPTexType), _slidBallPressedTextureFile}; }
    ResourceData getBallDisabledFile() const { return {static_cast<int>(_ballDTexType), _slidBallDisabledTextureFile}; }

    bool hitTest(const Vec2& point, const Camera* camera, Vec3* hitPoint) const override;
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

    void ignoreContentAdaptWithSize(bool ignore) override;
    Node* getVirtualRenderer() override;
    Size getVirtualRendererSize() const override;

protected:
    Slider();
    ~Slider() override = default;

    void initRenderer() override;
    void onSizeChanged() override;
    void showNormalLook() override;
    void showPressedLook() override;
    void showDisabledLook() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copyClassProperties(Widget* model) override;

    void setupBarTexture();
    void setupProgressBarTexture();
    void barRendererScaleChangedWithSize();
    void progressBarRendererScaleChangedWithSize();
    void updateVisualSlider();
    void percentChangedEvent(EventType event);

private:
    friend class Node;

    // The value under a window point, truncated and clamped.
    int percentAt(const Vec2& point) const;
    // Stores a new value from a touch and reports it.
    void takeTouchedPercent(int percent);
    // Loads an image into a sprite by name: an empty name keeps the image.
    static void loadInto(Sprite* sprite, const std::string& fileName, TextureResType type);
    // An empty name empties the ball sprite.
    void loadBall(Sprite* sprite, const std::string& fileName, TextureResType type);
    // The plain or the grey textured shader on the normal ball.
    void setBallShader(bool grey);

    Scale9Sprite* _barRenderer = nullptr;
    Scale9Sprite* _progressBarRenderer = nullptr;
    Size _barTextureSize;
    Rect _originalBarRect;
    Size _progressBarTextureSize;
    Rect _originalProgressBarRect;
    Sprite* _slidBallNormalRenderer = nullptr;
    Sprite* _slidBallPressedRenderer = nullptr;
    Sprite* _slidBallDisabledRenderer = nullptr;
    Node* _slidBallRenderer = nullptr;
    float _barLength = 0.0f;
    int _percent = 0;
    int _maxPercent = 100;
    bool _scale9Enabled = false;
    bool _prevIgnoreSize = true;
    float _zoomScale = 0.1f;
    float _sliderBallNormalTextureScaleX = 1.0f;
    float _sliderBallNormalTextureScaleY = 1.0f;
    bool _isSliderBallPressedTextureLoaded = false;
    bool _isSliderBallDisabledTexturedLoaded = false;
    Rect _capInsetsBarRenderer;
    Rect _capInsetsProgressBarRenderer;
    ccSliderCallback _eventCallback;
    TextureResType _barTexType = TextureResType::FILE;
    TextureResType _progressBarTexType = TextureResType::FILE;
    TextureResType _ballNTexType = TextureResType::FILE;
    TextureResType _ballPTexType = TextureResType::FILE;
    TextureResType _ballDTexType = TextureResType::FILE;
    bool _barRendererAdaptDirty = true;
    bool _progressBarRendererDirty = true;
    std::string _textureFile;
    std::string _progressBarTextureFile;
    std::string _slidBallNormalTextureFile;
    std::string _slidBallPressedTextureFile;
    std::string _slidBallDisabledTextureFile;
};

} // namespace ui
} // namespace kite
